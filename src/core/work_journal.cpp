#include "core/work_journal.h"

#include "core/files.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <optional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// A journal is made under a name no start reads ("new-"), locked, and only then renamed to the
// name a start reads ("job-"): a start that finds a journal it can lock knows its job has ended,
// one way or the other.
constexpr char kJournalPrefix[] = "job-";
constexpr char kMakingPrefix[] = "new-";

// The folder's entries (a journal made or removed) on the disk.
void SyncJournalFolder() {
    const int folder = ::open(QFile::encodeName(WorkJournalFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The first bytes of a journal, enough for every name a job makes (a few hundred at most).
QByteArray ReadJournal(int fd) {
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// What tells one file from any other that ever stands at its name: the device, the inode and
// the moment the file was born. The inode alone does not: a file system gives the inode of a file
// just removed to the next file made, often at once. Written as "#device:inode:seconds.nanos".
// A file system that keeps no birth time gives no such identity; its files are named without one
// and are never removed by a start, which cannot tell them from a later file that took the inode.
std::optional<QByteArray> IdentityOf(int dirfd, const char* path, int flags) {
    struct statx info {};
    if (::statx(dirfd, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
    if (!S_ISREG(info.stx_mode) || !(info.stx_mask & STATX_INO)) return std::nullopt;
    QByteArray id = "#" + QByteArray::number(quint64(info.stx_dev_major)) + ',' +
                    QByteArray::number(quint64(info.stx_dev_minor)) + ':' + QByteArray::number(quint64(info.stx_ino));
    if (info.stx_mask & STATX_BTIME)
        id += ':' + QByteArray::number(qint64(info.stx_btime.tv_sec)) + '.' +
              QByteArray::number(quint64(info.stx_btime.tv_nsec));
    return id;
}

bool HasBirthTime(const QByteArray& identity) { return identity.count(':') == 2; }

// In place of an identity: the name is the job's own, whatever stands there (see Own).
constexpr char kOwnedName[] = "%";

// The settings store's copy names beside a file: "<name>.tmp", then ".tmp.2" to ".tmp.9", each
// used when the ones before it are taken (settings::detail::CopyName and kCopyNames).
constexpr int kStoreCopyNames = 9;

// Removes the regular file at a name of the job's own, and the store's copy beside it under any
// of its copy names; never what a link points to, nor a folder.
void RemoveOwnedName(const QByteArray& name, int& removed) {
    QList<QByteArray> paths{name, name + ".tmp"};
    for (int n = 2; n <= kStoreCopyNames; ++n) paths.append(name + ".tmp." + QByteArray::number(n));
    for (const QByteArray& path : paths) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) &&
            ::unlink(path.constData()) == 0 && path == name)
            ++removed;
    }
}

// A journal is a run of records, each a name (an absolute path) and the identity of the file the
// job made there, each ended by a NUL. A record the kill cut short is no record.
void RemoveNamedFiles(const QByteArray& journal, int& removed) {
    QList<QByteArray> entries = journal.split('\0');
    entries.removeLast();  // empty, or an entry cut short by the kill: never a whole one
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QByteArray& name = entries.at(i);
        const QByteArray& identity = entries.at(i + 1);
        if (!name.startsWith('/') || (!identity.startsWith('#') && identity != kOwnedName)) continue;
        ++i;
        if (identity == kOwnedName) {
            RemoveOwnedName(name, removed);
            continue;
        }
        if (!HasBirthTime(identity)) continue;
        // Only the very file the job made: not a link, a folder, or a file made there since.
        if (IdentityOf(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW) != identity) continue;
        if (::unlink(name.constData()) == 0) ++removed;
    }
}

// Whether every name the journal holds lies in `folder` (ending in "/") or below it.
bool AllNamesUnder(const QByteArray& journal, const QByteArray& folder) {
    QList<QByteArray> entries = journal.split('\0');
    entries.removeLast();
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
        if (!entries.at(i).startsWith(folder)) return false;
    return true;
}

}  // namespace

QString WorkJournalFolder() { return UserDataFolder() + QStringLiteral("Unfinished/"); }

WorkJournal::~WorkJournal() { End(); }

bool WorkJournal::End() {
    if (fd_ < 0) return true;
    // Removed while still locked: a start that gets the lock after this finds no journal at the
    // name. Unlocked first, a start could lock it in between and remove the files just finished.
    const bool removed = ::unlink(QFile::encodeName(journal_).constData()) == 0 || errno == ENOENT;
    error_ = removed ? 0 : errno;
    if (!removed) {
        // Still there and soon unlocked: the next start will take the named files for a killed
        // run's. The caller keeps what those files would replace.
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    SyncJournalFolder();
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool WorkJournal::Open() {
    const QString folder = WorkJournalFolder();
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray making = base + kMakingPrefix + "XXXXXX";
        const int fd = ::mkostemp(making.data(), O_CLOEXEC | O_APPEND);
        if (fd < 0) {
            error_ = errno;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // A start holds it and removes it; anything else means no lock here, and a journal
            // no lock holds would be taken for a killed run's.
            if (error == EWOULDBLOCK || error == EINTR) continue;
            ::unlink(making.constData());
            error_ = error;
            return false;
        }
        const QByteArray name = base + kJournalPrefix + making.right(6);
        if (RenameNoReplace(making.constData(), name.constData()) == 0) {
            fd_ = fd;
            journal_ = QFile::decodeName(name);
            SyncJournalFolder();
            return true;
        }
        const int error = errno;
        // ENOENT: a start removed it before the lock; any other name is still ours to remove.
        if (error != ENOENT) ::unlink(making.constData());
        ::close(fd);
        if (error != ENOENT && error != EEXIST) {
            error_ = error;
            return false;
        }
    }
    error_ = EAGAIN;
    return false;
}

bool WorkJournal::Add(const QString& path, int fd) {
    error_ = 0;
    errno = 0;
    const std::optional<QByteArray> identity = IdentityOf(fd, "", AT_EMPTY_PATH);
    if (!identity) {
        error_ = errno ? errno : EINVAL;
        return false;
    }
    return Write(QFile::encodeName(path) + '\0' + *identity + '\0');
}

bool WorkJournal::Own(const QString& path) {
    error_ = 0;
    return Write(QFile::encodeName(path) + '\0' + kOwnedName + '\0');
}

bool WorkJournal::Write(const QByteArray& record) {
    if (fd_ < 0 && !Open()) return false;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
        error_ = errno;
        return false;
    }
    // On the disk before the job writes into the file: a power cut then leaves no half file the
    // next start does not know of.
    if (!WriteWhole(fd_, record) || ::fdatasync(fd_) != 0) {
        error_ = errno ? errno : EIO;
        // A record cut short would run into the next one.
        if (::ftruncate(fd_, end) == 0) ::fdatasync(fd_);
        return false;
    }
    return true;
}

int WorkJournal::Create(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? name.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    // Made without a name, named in the journal, and only then linked at its name, which fails
    // when the name is taken: the file never stands at its name unknown to the journal.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        Add(path, fd);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        int linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) linked = ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
        if (linked == 0) return fd;
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // A file system that makes no unnamed files: made at its name, exclusively, then named. A
    // kill in between leaves it behind, empty.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (made >= 0) Add(path, made);
    return made;
}

int RemoveUnfinishedWork(const QString& onlyUnder) {
    QByteArray under = QFile::encodeName(onlyUnder);
    if (!under.isEmpty() && !under.endsWith('/')) under += '/';
    const QDir folder(WorkJournalFolder());
    int removed = 0;
    const QStringList entries =
        folder.entryList({QLatin1String(kJournalPrefix) + '*', QLatin1String(kMakingPrefix) + '*'},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QByteArray path = QFile::encodeName(folder.absoluteFilePath(entry));
        // Not blocking: whatever else may stand at such a name is not waited for.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // The job of a journal still locked runs in another process: its files are not left over.
        // A journal is locked before it gets its name and removed before it is unlocked, so one
        // this start can lock and still finds at its name is a killed run's; one no longer there
        // belongs to a job that ended while this start opened it, and its files are whole.
        struct stat held {};
        struct stat linked {};
        const bool leftOver = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                              S_ISREG(held.st_mode) && ::lstat(path.constData(), &linked) == 0 &&
                              held.st_dev == linked.st_dev && held.st_ino == linked.st_ino;
        if (leftOver && entry.startsWith(QLatin1String(kJournalPrefix))) {
            const QByteArray journal = ReadJournal(fd);
            // Another program's files are left to its own start: a job of it that ended without
            // removing its journal may have left files it still uses.
            if (!under.isEmpty() && !AllNamesUnder(journal, under)) {
                ::close(fd);
                continue;
            }
            RemoveNamedFiles(journal, removed);
        }
        if (leftOver) {
            // Removed before the lock goes, as a job does.
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace core
