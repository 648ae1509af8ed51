#include "common/shell.h"

#include "common/message_box.h"
#include "core/files.h"
#include "core/process.h"
#include "core/work_journal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

using core::AddBackslash;
using core::GetFileNameFromPath;
using core::RenameNoReplace;
using core::SplitCommandLine;

namespace {

class RealShell : public ShellService {
public:
    QString BrowseForFolder(QWidget* owner, const QString& title) override {
        return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    }
    bool OpenUrl(const QString& target) override {
        if (target.isEmpty()) return false;
        const QUrl url = target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))
                             ? QUrl(target)
                             : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
        return QDesktopServices::openUrl(url);
    }
    bool StartDetached(const QString& program, const QStringList& args) override {
        return QProcess::startDetached(program, args);
    }
};

RealShell g_realShell;
ShellService* g_shell = nullptr;
ShellError g_lastShellError;

// The shell's failure code turned into the error number and text callers read back.
ShellError ShellErrorFor(int result) {
    const long base = static_cast<int32_t>(0x80040418u);
    switch (result) {
    case 0:
    case 8: return {7, QStringLiteral("Out of memory")};
    case 2: return {53, QStringLiteral("File not found")};
    case 3: return {76, QStringLiteral("Path not found")};
    case 5: return {75, QStringLiteral("Path/file access error")};
    case 11: return {base + 11, QStringLiteral("The executable file is invalid or corrupt")};
    case 26: return {75, QStringLiteral("A sharing violation occurred.")};
    case 27: return {base + 27, QStringLiteral("This file type does not have a valid file association.")};
    case 28: return {286, QStringLiteral("The file could not be opened due to time out. Please try again in a moment.")};
    case 29: return {285, QStringLiteral("The file could not be opened because the DDE transaction failed. Please try again in a moment.")};
    case 30: return {285, QStringLiteral("The file could not be opened because the target application is busy. Please try again in a moment.")};
    case 31: return {base + 31, QStringLiteral("No application is associated with this file type.")};
    case 32: return {48, QStringLiteral("The specified dynamic-link library was not found.")};
    default:
        return {base + result, QStringLiteral("An error occurred occurred whilst trying to open or print the selected file.")};
    }
}

// The shell's result code for a request: above 32 is success.
int ShellExecuteResult(const QString& file, const QString& parameters, const QString& workingFolder) {
    if (file.isEmpty()) return 2;
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) return 3;

    const QFileInfo info(file);
    QString program;
    if (file.contains(QLatin1Char('/'))) {
        if (!info.exists()) return info.dir().exists() ? 2 : 3;
        if (info.isFile() && info.isExecutable()) program = info.absoluteFilePath();
    } else if (info.exists() && !(info.isFile() && info.isExecutable())) {
        // A document in the current folder.
    } else {
        program = QStandardPaths::findExecutable(file);
        if (program.isEmpty() && !info.exists()) return 2;
    }

    if (program.isEmpty()) {
        // A document or folder: the desktop opens it with its default application.
        if (!parameters.isEmpty()) return 31;
        return Shell().OpenUrl(info.absoluteFilePath()) ? 42 : 31;
    }

    QString ignoredProgram;
    QStringList args;
    if (!parameters.trimmed().isEmpty()) {
        // The parameters are read as one argument vector, never handed to a shell.
        if (!SplitCommandLine(QStringLiteral("x ") + parameters, ignoredProgram, args)) return 1;
    }
    return Shell().StartDetached(program, args) ? 42 : 5;
}

// ---- file move and copy ----------------------------------------------------------------------

enum class Step { Done, Skipped, Cancelled, Failed };

struct FileJob {
    QProgressDialog* progress;
    FileOperationHandler* handler;
    int error = 0;
};

class ReplaceBox : public FileOperationHandler {
public:
    bool ConfirmReplace(const QString& fileName) override {
        const QString prompt = QStringLiteral("The folder already contains a file named \"%1\".\n\n"
                                              "Would you like to replace the existing file?")
                                   .arg(fileName);
        return MsgBoxPositioned(prompt, vbYesNo | vbExclamation, QStringLiteral("Confirm File Replace")) == vbYes;
    }
};

// Six letters and digits for a temporary name.
QByteArray RandomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(6, 'x');
    for (char& c : out) c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return out;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies `source` to a new temporary file in the destination's folder and renames it over the
// destination, so the destination is either the old file or the whole new one; the copy gets
// `mode`. Reads and writes in slices so the progress window stays responsive and can cancel
// between them.
Step CopyIntoPlace(const QByteArray& source, const QByteArray& destination, bool replace, mode_t mode,
                   FileJob& job) {
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) { job.error = errno; return Step::Failed; }
    struct stat sourceInfo {};
    if (::fstat(in, &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) {
        job.error = S_ISDIR(sourceInfo.st_mode) ? EISDIR : errno;
        ::close(in);
        return Step::Failed;
    }
    const int slash = destination.lastIndexOf('/');
    // A short name of its own: a name near the file system's limit plus a suffix would not fit.
    // The copy is named in the job's journal before it stands at its name, so that the next
    // start removes it when this run is killed before the copy is whole, whatever folder it was
    // made in; a file that took the name first is not the job's and is never named.
    core::WorkJournal journal;
    QByteArray tempName;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tempName = destination.left(slash + 1) + ".platterwise-copy-" + RandomSuffix();
        out = journal.Create(QFile::decodeName(tempName), 0600);
        if (out >= 0) break;
        if (errno != EEXIST) break;
    }
    if (out < 0) { job.error = errno; ::close(in); return Step::Failed; }

    auto fail = [&](int error, Step step) {
        job.error = error;
        ::close(in);
        ::close(out);
        ::unlink(tempName.constData());
        return step;
    };

    static constexpr qsizetype kSlice = 1 << 20;
    QByteArray buffer(kSlice, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), kSlice);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno, Step::Failed);
        }
        if (got == 0) break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t put = ::write(out, buffer.constData() + sent, size_t(got - sent));
            if (put < 0) {
                if (errno == EINTR) continue;
                return fail(errno, Step::Failed);
            }
            sent += put;
        }
        QCoreApplication::processEvents();
        if (job.progress->wasCanceled()) return fail(0, Step::Cancelled);
    }
    ::fchmod(out, mode);
    if (::fsync(out) != 0) return fail(errno, Step::Failed);
    ::close(in);
    if (::close(out) != 0) {
        job.error = errno;
        ::unlink(tempName.constData());
        return Step::Failed;
    }
    int placed;
    if (replace) {
        placed = ::rename(tempName.constData(), destination.constData());
    } else {
        // A file that appeared meanwhile is not replaced without the question.
        placed = RenameNoReplace(tempName.constData(), destination.constData());
    }
    if (placed != 0) {
        job.error = errno;
        ::unlink(tempName.constData());
        return Step::Failed;
    }
    return Step::Done;
}

Step MoveOrCopyOne(const QString& sourcePath, const QString& folder, int operation, FileJob& job) {
    const QString targetPath = AddBackslash(folder) + GetFileNameFromPath(sourcePath);
    const QByteArray source = QFile::encodeName(sourcePath);
    const QByteArray target = QFile::encodeName(targetPath);

    struct stat sourceInfo {};
    if (::stat(source.constData(), &sourceInfo) != 0) { job.error = errno; return Step::Failed; }
    struct stat folderInfo {};
    if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0) { job.error = errno; return Step::Failed; }
    if (!S_ISDIR(folderInfo.st_mode)) { job.error = ENOTDIR; return Step::Failed; }

    bool replace = false;
    // A new file keeps the source's permissions; a file replaced keeps those its owner gave it,
    // as writing into it would.
    const mode_t sourceMode = sourceInfo.st_mode & 07777;
    mode_t mode = sourceMode;
    struct stat targetInfo {};
    if (::lstat(target.constData(), &targetInfo) == 0) {
        struct stat followed {};
        const bool reached = ::stat(target.constData(), &followed) == 0;
        // The file already is where it should go: nothing to do, nothing to lose.
        if (reached && SameFile(sourceInfo, followed)) return Step::Done;
        if (S_ISDIR(targetInfo.st_mode)) { job.error = EISDIR; return Step::Failed; }
        if (!job.handler->ConfirmReplace(GetFileNameFromPath(sourcePath))) return Step::Skipped;
        if (job.progress->wasCanceled()) return Step::Cancelled;
        replace = true;
        if (reached && S_ISREG(followed.st_mode)) mode = followed.st_mode & 0777;
    }

    if (operation == FO_MOVE) {
        // The file takes its mode before it is renamed into place, so that it is never seen
        // there with another; a failed rename gives the source its own back.
        const bool remoded = mode != sourceMode && ::chmod(source.constData(), mode) == 0;
        int moved;
        if (replace) {
            moved = ::rename(source.constData(), target.constData());
        } else {
            moved = RenameNoReplace(source.constData(), target.constData());
        }
        if (moved == 0) return Step::Done;
        const int renameError = errno;
        if (remoded) ::chmod(source.constData(), sourceMode);
        if (renameError != EXDEV) { job.error = renameError; return Step::Failed; }
        // Another file system: the source goes only after its copy is complete in place.
        const Step copied = CopyIntoPlace(source, target, replace, mode, job);
        if (copied != Step::Done) return copied;
        if (::unlink(source.constData()) != 0) { job.error = errno; return Step::Failed; }
        return Step::Done;
    }
    return CopyIntoPlace(source, target, replace, mode, job);
}

}  // namespace

ShellService& Shell() { return g_shell ? *g_shell : g_realShell; }
void SetShellService(ShellService* service) { g_shell = service; }

QString BrowseForFolder(QWidget* owner, const QString& title) {
    return Shell().BrowseForFolder(owner, title);
}

void OpenDocument(const QString& target) {
    if (target.isEmpty()) return;
    Shell().OpenUrl(target);
}

int ShellOpenFile(const QString& path) {
    if (path.isEmpty()) return 1;
    if (Shell().OpenUrl(path)) return 42;
    // The shell's codes: 2 for a missing file, 31 when nothing could open it.
    return QFileInfo::exists(path) ? 31 : 2;
}

FileOperationHandler& ReplaceQuestionBox() {
    static ReplaceBox box;
    return box;
}

QString ShellFileOperation(const QStringList& sources, const QString& destination, int operation,
                           int flags, const QString& progressTitle, FileOperationHandler* handler) {
    Q_UNUSED(flags);
    if (operation != FO_MOVE && operation != FO_COPY) return QString::number(EINVAL);

    QProgressDialog progress(QStringLiteral("Please Wait..."), QStringLiteral("Cancel"), 0,
                             int(sources.size()), MainWindow());
    progress.setWindowTitle(progressTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    FileJob job{&progress, handler ? handler : &ReplaceQuestionBox()};
    // A file left where it was because the user kept the existing one counts as an aborted
    // operation: the caller must not take it for delivered. The other files still go.
    bool anyAborted = false;
    for (int i = 0; i < sources.size(); ++i) {
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) return QStringLiteral("Move canceled.");
        if (sources[i].isEmpty()) continue;
        const Step step = MoveOrCopyOne(sources[i], destination, operation, job);
        if (step == Step::Cancelled) return QStringLiteral("Move canceled.");
        if (step == Step::Failed) return QString::number(job.error);
        if (step == Step::Skipped) anyAborted = true;
        progress.setValue(i + 1);
    }
    if (anyAborted || progress.wasCanceled()) return QStringLiteral("Move canceled.");
    return QString();
}

ShellError LastShellError() { return g_lastShellError; }

bool ShellExecuteWithErrors(const QString& file, int windowStyle, const QString& parameters,
                            const QString& workingFolder, const QString& verb, QWidget* owner) {
    Q_UNUSED(windowStyle);
    Q_UNUSED(verb);
    Q_UNUSED(owner);
    int result = 0;
    try {
        result = ShellExecuteResult(file, parameters, workingFolder);
    } catch (...) {
        result = 0;
    }
    if (result > 32) return true;
    g_lastShellError = ShellErrorFor(result);
    return false;
}

void ShowCriticalError(const QString& component, const QString& details) {
    // Lines separated by CR LF, as every other multi-line prompt of the programs.
    const QString prompt =
        QStringLiteral("Media Platterwise experenced a critical error. Platterwise will try to continue, "
                       "but if problems continue, please restart your computer.\r\n\r\nComponent: ") +
        component + QStringLiteral("\r\n\r\nDetails:\r\n") + details +
        QStringLiteral("\r\n\r\nIf you continue to experence this problem, please contact Quorvane Technical "
                       "Support, providing the information in this message.");
    MessageRequest request;
    request.prompt = prompt;
    request.style = vbCritical;
    request.title = QStringLiteral("Critical Error");
    request.positioned = false;
    request.positionMode = -1;
    request.owner = QApplication::activeWindow();
    Messages().Show(request);
}

}  // namespace common
