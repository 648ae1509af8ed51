// Shell operations: opening documents, shell-execute with its error table, the critical-error box,
// and moving/copying files without ever losing one.
#include "core/files.h"
#include "common/message_box.h"
#include "common/shell.h"
#include "support/fake_messages.h"
#include "support/fake_shell.h"
#include "support/queued_call.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

#include <optional>

using namespace common;
using core::IsFolderWritable;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Lists only files, hidden ones included, sorted by name. A leftover temporary or dot-file from a
// copy therefore shows up in the comparisons, while subfolders are ignored.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

// The fake shell records every path it is asked to open. An empty path returns 1 without reaching
// the shell. A successful open gives a value above 32 and a refused open gives 32 or less, so
// callers judge the result against 32.
TEST(Shell, OpeningGoesThroughTheShell) {
    testsupport::FakeShell shell;
    EXPECT_EQ(ShellOpenFile(""), 1);
    EXPECT_TRUE(shell.opened.isEmpty());

    EXPECT_GT(ShellOpenFile("/music/a.mp3"), 32);
    // OpenDocument ends up in the same record as ShellOpenFile, after the file opened before it,
    // so a URL takes the same route as a local document.
    OpenDocument("https://example.org/help");
    EXPECT_EQ(shell.opened, QStringList({"/music/a.mp3", "https://example.org/help"}));

    shell.openResult = false;
    EXPECT_LE(ShellOpenFile("/no/such/file.mp3"), 32);
}

// Each BrowseForFolder call takes the next queued answer from the fake. Once the queue is empty
// the result is an empty string, which is how a cancelled choice reads. Titles are recorded in
// call order.
TEST(Shell, BrowseForFolderAsksTheShell) {
    testsupport::FakeShell shell;
    shell.folderAnswers = {"/music/out"};
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a folder"), "/music/out");
    EXPECT_EQ(BrowseForFolder(nullptr, "Again"), "");  // cancelled
    EXPECT_EQ(shell.browseTitles, QStringList({"Choose a folder", "Again"}));
}

// The parameter text becomes a list of arguments. Double quotes group "echo a; rm x" into one
// argument and are dropped. Single quotes are kept as ordinary characters, and the trailing space
// adds no empty argument. A bare program name is looked up on the PATH.
TEST(Shell, ShellExecuteStartsProgramsWithAnArgumentVector) {
    testsupport::FakeShell shell;
    EXPECT_TRUE(ShellExecuteWithErrors("sh", 1, "-c \"echo a; rm x\" 'q' ", "", "open", nullptr));
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, QStandardPaths::findExecutable("sh"));
    EXPECT_EQ(shell.started[0].args, QStringList({"-c", "echo a; rm x", "'q'"}));

    // An absolute program path is used as given, and empty parameters give an empty argument list
    // rather than one empty argument.
    EXPECT_TRUE(ShellExecuteWithErrors("/bin/sh", 1, "", "", "", nullptr));
    EXPECT_EQ(shell.started[1].program, "/bin/sh");
    EXPECT_TRUE(shell.started[1].args.isEmpty());
}

// Each row sets whether the fake's open and start succeed, runs a call that must fail, and checks
// the number and text that LastShellError keeps afterwards. A name not on the PATH and a missing
// file both give 53. A missing folder, in the path or as working folder, gives 76. A failed start
// gives 75. A document the shell cannot open, and an unclosed quote in the parameters, give
// numbers counted from base.
TEST(Shell, ShellExecuteErrorTable) {
    testsupport::TempHome home;
    testsupport::FakeShell shell;
    // The unsigned constant is reinterpreted as a signed 32-bit value before widening to long, so
    // base is negative and the expected numbers are small offsets from it.
    const long base = static_cast<int32_t>(0x80040418u);
    WriteFile(home.File("notes.txt"), "x");

    struct Case { QString file, params, folder; bool openWorks, startWorks; long number; QString text; };
    const Case cases[] = {
        {"no-such-program-pw", "", "", true, true, 53, "File not found"},
        {home.File("missing.exe"), "", "", true, true, 53, "File not found"},
        {home.File("nofolder/x.exe"), "", "", true, true, 76, "Path not found"},
        {"sh", "", home.File("nofolder"), true, true, 76, "Path not found"},
        {"sh", "", "", true, false, 75, "Path/file access error"},
        {home.File("notes.txt"), "", "", false, true, base + 31,
         "No application is associated with this file type."},
        {"sh", "\"open", "", true, true, base + 1,
         "An error occurred occurred whilst trying to open or print the selected file."},
    };
    for (const auto& c : cases) {
        shell.openResult = c.openWorks;
        shell.startResult = c.startWorks;
        // The file name is streamed into each failure message so a failing row can be told apart
        // from the others.
        EXPECT_FALSE(ShellExecuteWithErrors(c.file, 0, c.params, c.folder, "open", nullptr)) << c.file.toStdString();
        EXPECT_EQ(LastShellError().number, c.number) << c.file.toStdString();
        EXPECT_EQ(LastShellError().description, c.text) << c.file.toStdString();
    }
    // With opening allowed, a document that is no program goes to the shell's open list instead of
    // being started, and the call reports success.
    shell.openResult = true;
    EXPECT_TRUE(ShellExecuteWithErrors(home.File("notes.txt"), 1, "", "", "open", nullptr));
    EXPECT_EQ(shell.opened.last(), home.File("notes.txt"));
}

// The prompt is built from the component name and the details, each block separated by a CRLF
// pair, under a fixed title. The box is shown unpositioned with style 16.
TEST(Shell, CriticalErrorBoxTexts) {
    testsupport::FakeMessages messages;
    ShowCriticalError("StartSplitTracks", "(53) File not found");
    ASSERT_EQ(messages.shown.size(), 1);
    const auto& r = messages.shown[0];
    EXPECT_EQ(r.title, "Critical Error");
    EXPECT_EQ(r.style, 16);
    EXPECT_FALSE(r.positioned);
    EXPECT_EQ(r.prompt,
              "Media Platterwise experenced a critical error. Platterwise will try to continue, but if "
              "problems continue, please restart your computer.\r\n\r\nComponent: StartSplitTracks\r\n\r\n"
              "Details:\r\n(53) File not found\r\n\r\nIf you continue to experence this problem, please "
              "contact Quorvane Technical Support, providing the information in this message.");
}

// Each test gets a fresh temporary home with empty src and dst folders, and a fake message box
// that records every box and answers from a queue. The members exist before SetUp runs, so the
// home is there when the folders are made.
class FileMoveCopy : public ::testing::Test {
protected:
    void SetUp() override {
        src = home.File("src");
        dst = home.File("dst");
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    QString src, dst;
};

// A move removes the source and a copy keeps it. The copy carries the source's 0640 permissions
// over. No box is shown because nothing needed replacing.
TEST_F(FileMoveCopy, MovesAndCopiesIntoTheFolder) {
    WriteFile(src + "/1.wav", "one");
    WriteFile(src + "/2.wav", "two");
    ::chmod(QFile::encodeName(src + "/2.wav").constData(), 0640);

    EXPECT_EQ(ShellFileOperation({src + "/1.wav"}, dst, FO_MOVE, 0, "Please Wait..."), "");
    EXPECT_FALSE(QFileInfo::exists(src + "/1.wav"));
    EXPECT_EQ(ReadFile(dst + "/1.wav"), "one");

    EXPECT_EQ(ShellFileOperation({src + "/2.wav"}, dst, FO_COPY, 0, "Please Wait..."), "");
    EXPECT_EQ(ReadFile(src + "/2.wav"), "two");
    EXPECT_EQ(ReadFile(dst + "/2.wav"), "two");
    EXPECT_EQ(QFileInfo(dst + "/2.wav").permissions(), QFileInfo(src + "/2.wav").permissions());
    EXPECT_EQ(Entries(dst), QStringList({"1.wav", "2.wav"}));  // no temporary left behind
    EXPECT_TRUE(messages.shown.isEmpty());
}

// With source and destination the same file, with or without a trailing slash, both operations
// return success. The content must stay intact rather than be lost by copying a file onto itself.
TEST_F(FileMoveCopy, OntoItselfIsDoneAlready) {
    WriteFile(src + "/a.wav", "precious");
    for (int op : {FO_MOVE, FO_COPY}) {
        EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, src, op, 0, "Please Wait..."), "") << op;
        EXPECT_EQ(ReadFile(src + "/a.wav"), "precious") << op;
        EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, src + "/", op, 0, "Please Wait..."), "") << op;
        EXPECT_EQ(ReadFile(src + "/a.wav"), "precious") << op;
    }
    EXPECT_EQ(Entries(src), QStringList({"a.wav"}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Answering No for a.wav still lets b.wav through. The call returns "Move canceled." for a copy as
// well as a move. The question is a Yes/No box, read from the low three style bits, and names the
// file.
TEST_F(FileMoveCopy, ExistingDestinationIsReplacedOnlyAfterYes) {
    for (int op : {FO_MOVE, FO_COPY}) {
        WriteFile(src + "/a.wav", "new");
        WriteFile(src + "/b.wav", "bee");
        WriteFile(dst + "/a.wav", "old");
        messages.shown.clear();
        messages.answers = {vbNo};
        // Kept the old file: reported as aborted, while the other file still goes.
        EXPECT_EQ(ShellFileOperation({src + "/a.wav", src + "/b.wav"}, dst, op, 0, "Please Wait..."),
                  "Move canceled.") << op;
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].style & 7, int(vbYesNo));
        EXPECT_TRUE(messages.shown[0].prompt.contains("a.wav"));
        EXPECT_EQ(ReadFile(dst + "/a.wav"), "old") << op;
        EXPECT_EQ(ReadFile(src + "/a.wav"), "new") << op;  // skipped: the source stays
        EXPECT_EQ(ReadFile(dst + "/b.wav"), "bee") << op;
        // Clearing b.wav leaves only a.wav in dst, which the Yes pass's listing check depends on
        // and the next loop round starts from.
        QFile::remove(dst + "/b.wav");

        messages.answers = {vbYes};
        // After Yes the new content replaces the old, and the source survives only for a copy.
        EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, dst, op, 0, "Please Wait..."), "") << op;
        EXPECT_EQ(ReadFile(dst + "/a.wav"), "new") << op;
        EXPECT_EQ(QFileInfo::exists(src + "/a.wav"), op == FO_COPY) << op;
        EXPECT_EQ(Entries(dst), QStringList({"a.wav"}));
    }
}

// A FileOperationHandler passed last is asked ConfirmReplace with the bare file name instead of a
// box being shown. Replies are used in order: false keeps a.wav and true replaces b.wav. One
// refusal is enough for the cancel text even though the second file was replaced.
TEST_F(FileMoveCopy, TheCallersHandlerAnswersTheReplaceQuestionWithoutABox) {
    struct Answers : FileOperationHandler {
        QList<bool> replies;
        QStringList asked;
        bool ConfirmReplace(const QString& fileName) override {
            asked << fileName;
            // replies must hold one entry for each question the operation asks.
            return replies.takeFirst();
        }
    } handler;
    WriteFile(src + "/a.wav", "new");
    WriteFile(src + "/b.wav", "bee");
    WriteFile(dst + "/a.wav", "old");
    WriteFile(dst + "/b.wav", "old bee");
    handler.replies = {false, true};
    EXPECT_EQ(ShellFileOperation({src + "/a.wav", src + "/b.wav"}, dst, FO_COPY, 0, "Please Wait...", &handler),
              "Move canceled.");
    EXPECT_EQ(handler.asked, QStringList({"a.wav", "b.wav"}));
    EXPECT_EQ(ReadFile(dst + "/a.wav"), "old");
    EXPECT_EQ(ReadFile(dst + "/b.wav"), "bee");
    EXPECT_TRUE(messages.shown.isEmpty());

    // Without a handler the box asks, with its title and the file's name.
    messages.answers = {vbYes};
    EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, dst, FO_COPY, 0, "Please Wait..."), "");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Confirm File Replace");
    EXPECT_EQ(messages.shown[0].prompt, "The folder already contains a file named \"a.wav\".\n\n"
                                        "Would you like to replace the existing file?");
    EXPECT_EQ(messages.shown[0].style, int(vbYesNo | vbExclamation));
    EXPECT_EQ(ReadFile(dst + "/a.wav"), "new");
}

// Failures come back as an error number in text form. A missing source and a missing destination
// folder both give "2", and a folder occupying the destination name gives "21". The source file
// stays where it was.
TEST_F(FileMoveCopy, FailuresReportTheErrorNumberAndKeepTheSource) {
    EXPECT_EQ(ShellFileOperation({src + "/missing.wav"}, dst, FO_MOVE, 0, "Please Wait..."), "2");
    WriteFile(src + "/a.wav", "keep");
    EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, home.File("nofolder"), FO_MOVE, 0, "Please Wait..."), "2");
    QDir().mkpath(dst + "/a.wav");  // a folder in the way
    EXPECT_EQ(ShellFileOperation({src + "/a.wav"}, dst, FO_COPY, 0, "Please Wait..."), "21");
    EXPECT_EQ(ReadFile(src + "/a.wav"), "keep");
}

TEST_F(FileMoveCopy, MoveAcrossFileSystemsCopiesThenRemoves) {
    // /dev/shm is a separate memory file system on Linux.
    if (!QFileInfo("/dev/shm").isDir() || !IsFolderWritable("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    // The device numbers decide whether src and /dev/shm share a file system. The test runs only
    // when they differ, so the move has to cross file systems.
    struct stat a {}, b {};
    ::stat(QFile::encodeName(src).constData(), &a);
    ::stat("/dev/shm", &b);
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "test folder already on /dev/shm";
    QTemporaryDir other("/dev/shm/pw-test-XXXXXX");
    ASSERT_TRUE(other.isValid());
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');  // more than one copy slice
    WriteFile(src + "/big.wav", big);
    WriteFile(other.path() + "/old.wav", "old");

    EXPECT_EQ(ShellFileOperation({src + "/big.wav"}, other.path(), FO_MOVE, 0, "Please Wait..."), "");
    EXPECT_EQ(ReadFile(other.path() + "/big.wav"), big);
    EXPECT_FALSE(QFileInfo::exists(src + "/big.wav"));

    // Moving back onto an existing file across file systems: replaced after Yes, keeping the
    // permissions the replaced file had.
    WriteFile(src + "/old.wav", "older");
    ASSERT_EQ(::chmod(QFile::encodeName(src + "/old.wav").constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other.path() + "/old.wav").constData(), 0644), 0);
    messages.answers = {vbYes};
    EXPECT_EQ(ShellFileOperation({other.path() + "/old.wav"}, src, FO_MOVE, 0, "Please Wait..."), "");
    EXPECT_EQ(ReadFile(src + "/old.wav"), "old");
    struct stat placed {};
    ASSERT_EQ(::stat(QFile::encodeName(src + "/old.wav").constData(), &placed), 0);
    // Masking with 07777 compares the permission and special bits only, leaving out the file-type
    // bits in st_mode.
    EXPECT_EQ(placed.st_mode & 07777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(other.path() + "/old.wav"));
    EXPECT_EQ(Entries(src), QStringList({"old.wav"}));

    // Cancelled in the middle of such a copy: the file that was to replace another stays where
    // it was, as it was, its own permissions included.
    WriteFile(other.path() + "/big.wav", big);
    ASSERT_EQ(::chmod(QFile::encodeName(other.path() + "/big.wav").constData(), 0644), 0);
    WriteFile(src + "/big.wav", "older");
    ASSERT_EQ(::chmod(QFile::encodeName(src + "/big.wav").constData(), 0600), 0);
    messages.answers = {vbYes};
    // After the question, at the copy's first look at the window.
    std::optional<testsupport::QueuedCall> cancel;
    // The hook builds the QueuedCall inside the answer to the question rather than cancelling
    // there. This differs from CancelLeavesTheRestUndone, so the cancel reaches the progress
    // dialog after Yes, during the copy.
    messages.onShow = [&cancel](const MessageRequest&) {
        cancel.emplace([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w)) p->cancel();
        });
    };
    EXPECT_EQ(ShellFileOperation({other.path() + "/big.wav"}, src, FO_MOVE, 0, "Please Wait..."),
              "Move canceled.");
    // The hook is cleared so no later box, shown while the fixture still lives, calls a lambda
    // referring to the local cancel.
    messages.onShow = nullptr;
    EXPECT_EQ(ReadFile(src + "/big.wav"), "older");
    EXPECT_EQ(ReadFile(other.path() + "/big.wav"), big);
    struct stat kept {};
    ASSERT_EQ(::stat(QFile::encodeName(other.path() + "/big.wav").constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0644u);
    // The listing shows that no partial or temporary copy of big.wav was left in src beside the
    // two kept files.
    EXPECT_EQ(Entries(src), QStringList({"big.wav", "old.wav"}));
}

// Here the hook cancels the progress dialog directly while the question box is still open, and
// checks that the dialog carries the title passed in. Even with Yes answered, 1.wav is not
// replaced, 2.wav is not moved, and dst gains nothing.
TEST_F(FileMoveCopy, CancelLeavesTheRestUndone) {
    WriteFile(src + "/1.wav", "one");
    WriteFile(src + "/2.wav", "two");
    WriteFile(dst + "/1.wav", "old");
    // The user cancels the progress window while the replace question is open.
    messages.onShow = [](const MessageRequest&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w)) {
                EXPECT_EQ(p->windowTitle(), "Please Wait...");
                p->cancel();
            }
    };
    messages.answers = {vbYes};
    EXPECT_EQ(ShellFileOperation({src + "/1.wav", src + "/2.wav"}, dst, FO_MOVE, 0, "Please Wait..."),
              "Move canceled.");
    EXPECT_EQ(ReadFile(dst + "/1.wav"), "old");
    EXPECT_EQ(ReadFile(src + "/1.wav"), "one");
    EXPECT_EQ(ReadFile(src + "/2.wav"), "two");
    EXPECT_EQ(Entries(dst), QStringList({"1.wav"}));
}
