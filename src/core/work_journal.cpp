#include "core/work_journal.h"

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

}  // namespace

QString WorkJournalFolder() { return UserDataFolder() + QStringLiteral("Unfinished/"); }

WorkJournal::~WorkJournal() { End(); }

void WorkJournal::End() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    QFile::remove(journal_);
    SyncJournalFolder();
}

bool WorkJournal::Add(const QString& path) {
    if (fd_ < 0) {
        const QString folder = WorkJournalFolder();
        QDir().mkpath(folder);
        QByteArray name = QFile::encodeName(folder) + "job-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
        if (fd_ < 0) return false;
        journal_ = QFile::decodeName(name);
        // Held while the job runs: a start that does not share this run's single-instance lock
        // (another session's runtime folder) sees that the journal's job is still under way.
        ::flock(fd_, LOCK_EX | LOCK_NB);
        SyncJournalFolder();
    }
    QByteArray entry = QFile::encodeName(path);
    entry.append('\0');
    // On the disk before the file is made: a power cut then leaves no file the next start
    // does not know of.
    return WriteWhole(fd_, entry) && ::fdatasync(fd_) == 0;
}

int RemoveUnfinishedWork() {
    const QDir folder(WorkJournalFolder());
    int removed = 0;
    const QFileInfoList journals =
        folder.entryInfoList({QStringLiteral("job-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& journal : journals) {
        QFile file(journal.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The job of a journal still locked runs in another process: its files are not left over.
        if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        const QByteArray bytes = file.read(1 << 20);  // a job names a few hundred files at most
        QList<QByteArray> names = bytes.split('\0');
        names.removeLast();  // empty, or a name cut short by the kill: never a whole name
        for (const QByteArray& name : names) {
            if (!name.startsWith('/')) continue;
            struct stat st {};
            if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (::unlink(name.constData()) == 0) ++removed;
        }
        QFile::remove(journal.absoluteFilePath());
        file.close();
    }
    return removed;
}

}  // namespace core
