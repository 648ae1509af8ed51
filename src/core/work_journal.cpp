#include "core/work_journal.h"

#include "core/files.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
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

// Names are kept as the file system's bytes, each ended by a NUL: a name may hold any other byte.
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

void RemoveNamedFiles(const QByteArray& journal, int& removed) {
    QList<QByteArray> names = journal.split('\0');
    names.removeLast();  // empty, or a name cut short by the kill: never a whole name
    for (const QByteArray& name : names) {
        if (!name.startsWith('/')) continue;
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(name.constData()) == 0) ++removed;
    }
}

}  // namespace

QString WorkJournalFolder() { return UserDataFolder() + QStringLiteral("Unfinished/"); }

WorkJournal::~WorkJournal() { End(); }

void WorkJournal::End() {
    if (fd_ < 0) return;
    // Removed while still locked: a start that gets the lock after this finds no journal at the
    // name. Unlocked first, a start could lock it in between and remove the files just finished.
    ::unlink(QFile::encodeName(journal_).constData());
    SyncJournalFolder();
    ::close(fd_);
    fd_ = -1;
    lastEntry_ = -1;
}

bool WorkJournal::Open() {
    const QString folder = WorkJournalFolder();
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray making = base + kMakingPrefix + "XXXXXX";
        const int fd = ::mkostemp(making.data(), O_CLOEXEC | O_APPEND);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // A start holds it and removes it; anything else means no lock here, and a journal
            // no lock holds would be taken for a killed run's.
            if (error == EWOULDBLOCK || error == EINTR) continue;
            ::unlink(making.constData());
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
        if (error != ENOENT && error != EEXIST) return false;
    }
    return false;
}

bool WorkJournal::Add(const QString& path) {
    if (fd_ < 0 && !Open()) return false;
    lastEntry_ = -1;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return false;
    QByteArray entry = QFile::encodeName(path);
    entry.append('\0');
    // On the disk before the file is made: a power cut then leaves no file the next start
    // does not know of.
    if (!WriteWhole(fd_, entry) || ::fdatasync(fd_) != 0) {
        // A name cut short would run into the next one.
        if (::ftruncate(fd_, end) == 0) ::fdatasync(fd_);
        return false;
    }
    lastEntry_ = end;
    return true;
}

void WorkJournal::WithdrawLast() {
    if (fd_ < 0 || lastEntry_ < 0) return;
    if (::ftruncate(fd_, lastEntry_) == 0) ::fdatasync(fd_);
    lastEntry_ = -1;
}

int RemoveUnfinishedWork() {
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
        if (leftOver) {
            if (entry.startsWith(QLatin1String(kJournalPrefix))) RemoveNamedFiles(ReadJournal(fd), removed);
            // Removed before the lock goes, as a job does.
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace core
