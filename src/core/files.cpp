#include "core/files.h"

#include "core/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

int g_versionOverride = 0;

QString WithoutTrailingSeparators(const QString& path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

}  // namespace

int GetWindowsMajorVersion() { return g_versionOverride ? g_versionOverride : 6; }

void SetWindowsMajorVersionForTesting(int version) { g_versionOverride = version; }

bool IsNotNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return true;
    return !std::isfinite(value + 1.0);
}

QString GetFileNameFromPath(const QString& path) {
    const auto cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString FormatDuration(int seconds) {
    int s = seconds;
    QString text;
    bool hours = false;
    if (s >= 3600) {
        const int h = s / 3600;
        if (s % 3600 == 0) return QString::number(h) + QStringLiteral(":00:00");
        text = QString::number(h) + QLatin1Char(':');
        s %= 3600;
        hours = true;
    }
    if (s == 60) return text + (hours ? QStringLiteral("01:00") : QStringLiteral("1:00"));
    if (s <= 60) {
        text += hours ? QStringLiteral("00:") : QStringLiteral("0:");
    } else {
        const int minutes = s / 60;
        if (hours && minutes < 10) text += QLatin1Char('0');
        text += QString::number(minutes) + QLatin1Char(':');
        s %= 60;
    }
    if (s < 1) text += QStringLiteral("00");
    else if (s < 10) text += QLatin1Char('0') + QString::number(s);
    else text += QString::number(s);
    return text;
}

QString FormatFileSize(double byteCount) {
    // Fixed point with four decimals: the value counts ten-thousandths of a byte.
    int64_t ticks = CInt(byteCount * 10000.0);
    static const char* const units[] = {" bytes", " KB", " MB", " GB"};
    int unit = 0;
    constexpr int64_t kLimit = int64_t(1024) * 10000;
    while (unit < 3 && ticks > kLimit) {
        // ticks / 1024 kept to four decimals, an exact half to the even neighbour.
        int64_t quotient = ticks / 1024;
        const int64_t twiceRest = 2 * (ticks % 1024);
        if (twiceRest > 1024 || (twiceRest == 1024 && (quotient & 1))) ++quotient;
        ticks = quotient;
        ++unit;
    }
    // RoundTo(v, 2) on the exact decimal value: floor(v * 100 + 0.5) in hundredths.
    const int64_t shifted = ticks + 50;
    int64_t hundredths = shifted / 100;
    if (shifted % 100 != 0 && shifted < 0) --hundredths;
    const bool negative = hundredths < 0;
    const int64_t magnitude = negative ? -hundredths : hundredths;
    QString text = QString::number(magnitude / 100);
    const int64_t fraction = magnitude % 100;
    if (fraction != 0) {
        text += QLocale().decimalPoint();  // the system's separator: the text is for display
        text += QString::number(fraction / 10);
        if (fraction % 10 != 0) text += QString::number(fraction % 10);
    }
    if (negative) text.prepend(QLatin1Char('-'));
    return text + QLatin1String(units[unit]);
}

double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::floor(value * scale + 0.5) / scale;
}

QString AddBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

bool IsFolderWritable(const QString& folder) {
    if (folder.isEmpty() || !FolderExists(folder)) return false;
    // A new file with a unique name, created exclusively: a file of the user's (or the CD
    // program's test marker "test.txt") is never opened, emptied or removed by the probe.
    QTemporaryFile probe(AddBackslash(folder) + QStringLiteral(".writetest-XXXXXX.tmp"));
    probe.setAutoRemove(true);
    if (!probe.open()) return false;
    const QByteArray line("This is a test to see if this folder is writeable.\r\n");
    const bool written = probe.write(line) == line.size() && probe.flush();
    probe.close();
    const bool removed = probe.remove();
    return written && removed;
}

bool FolderExists(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    return ::stat(QFile::encodeName(WithoutTrailingSeparators(path)).constData(), &info) == 0;
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file counts, and it is looked at before it is opened: opening a FIFO for
    // reading waits for a writer, and opening a device may act on the device.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Whether it can be read. Without waiting, should the path have become a FIFO since the look.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

void DeleteFileQuietly(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    QFile::remove(path);
}

bool WriteWhole(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Renames without replacing a file that exists at the destination (fails with EEXIST then).
int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the flag: a hard link fails when the name is taken.
    if (::link(from, to) == 0) {
        ::unlink(from);  // both names hold the file; the old one goes
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    struct stat existing {};
    if (::lstat(to, &existing) == 0) { errno = EEXIST; return -1; }
    return ::rename(from, to);
}

int RemoveLeftovers(const QString& folder, const QString& prefix, const QString& except) {
    if (folder.isEmpty() || prefix.isEmpty()) return 0;
    const QDir dir(folder);
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(prefix)) continue;  // the filter ignores letter case
        if (!except.isEmpty() && entry.fileName().startsWith(except)) continue;
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                              : QFile::remove(entry.absoluteFilePath());
        if (gone) ++removed;
    }
    return removed;
}

bool PathStorable(const QString& path, StoredForm storedForm) {
    // A name whose bytes are no UTF-8 reads back with replacement characters, which name
    // another folder; text with unpaired surrogates cannot be written as UTF-8 at all.
    if (path.contains(QChar::ReplacementCharacter) || !path.isValidUtf16()) return false;
    if (QFile::decodeName(QFile::encodeName(path)) != path) return false;
    return storedForm(path) == path;
}

QString GetShortPath(const QString& path) {
    // Paths have no separate short form here: an existing path is its own short form.
    if (path.isEmpty() || !QFileInfo::exists(path)) return QString();
    return path;
}

}  // namespace core
