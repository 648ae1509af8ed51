/*
 * Records files the program made, each with a fingerprint of its state on disk, and later tells
 * whether the file at a path is still that one. Describe builds the fingerprint with statx: device
 * and inode, plus size and modification time for a full version, plus birth time when the file
 * system reports it. MadeFiles::Note keeps the full version, while NoteGrowing keeps only the
 * identity so that appending does not count as a change. Holds describes the path again and
 * compares. The free functions sort names that are in the way, clear a name and list names for a
 * message box.
 */
#include "core/made_files.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// AT_SYMLINK_NOFOLLOW describes a link as itself, and a link, not being a regular file, gives
// nullopt. An identity reads like "8,1:1234", and a full version like "8,1:1234:4096:100.5".
std::optional<QByteArray> Describe(const QString& path, bool withContents) {
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.stx_mode)) return std::nullopt;
    QByteArray version = QByteArray::number(quint64(info.stx_dev_major)) + ',' +
                         QByteArray::number(quint64(info.stx_dev_minor)) + ':' +
                         QByteArray::number(quint64(info.stx_ino));
    if (withContents)
        version += ':' + QByteArray::number(quint64(info.stx_size)) + ':' +
                   QByteArray::number(qint64(info.stx_mtime.tv_sec)) + '.' +
                   QByteArray::number(quint64(info.stx_mtime.tv_nsec));
    // Birth time is appended only when reported, so a new file that reuses a freed inode still
    // differs from the old one.
    if (info.stx_mask & STATX_BTIME)
        version += ':' + QByteArray::number(qint64(info.stx_btime.tv_sec)) + '.' +
                   QByteArray::number(quint64(info.stx_btime.tv_nsec));
    return version;
}

}  // namespace

std::optional<QByteArray> FileVersion(const QString& path) { return Describe(path, true); }
std::optional<QByteArray> FileIdentity(const QString& path) { return Describe(path, false); }

// A path that cannot be described is forgotten, and Holds then answers false for it.
void MadeFiles::Note(const QString& path) {
    if (const std::optional<QByteArray> version = FileVersion(path)) versions_.insert(path, Made{*version, false});
    else versions_.remove(path);
}

void MadeFiles::NoteGrowing(const QString& path) {
    if (const std::optional<QByteArray> identity = FileIdentity(path)) versions_.insert(path, Made{*identity, true});
    else versions_.remove(path);
}

bool MadeFiles::Holds(const QString& path) const {
    const auto found = versions_.constFind(path);
    if (found == versions_.constEnd()) return false;
    // A missing or non-regular file gives nullopt, which never equals a stored value.
    return (found->growing ? FileIdentity(path) : FileVersion(path)) == found->version;
}

NamesInTheWay LookAtNames(const QStringList& paths, const std::function<bool(const QString&)>& ours) {
    NamesInTheWay found;
    for (const QString& path : paths) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        // Names that do not exist are skipped.
        if (::lstat(native.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Only the first folder found is kept, with its errno; later folders are passed over.
            if (found.blocked.isEmpty()) {
                found.blocked = path;
                // The reason a removal gives for it: unlink never removes a folder.
                found.blockedError = ::unlink(native.constData()) != 0 ? errno : 0;
            }
            continue;
        }
        // Files the caller does not claim as its own are gathered in theirs.
        if (!ours(path)) found.theirs << path;
    }
    return found;
}

int ClearName(const QString& path) {
    // A name that is already gone also counts as success (0); otherwise the errno of the failed
    // unlink is returned.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return 0;
    return errno;
}

QString NamesForBox(const QStringList& paths) {
    // Shows at most ten file names, one per line: for 13 paths, ten names and then "(and 3 more)".
    constexpr int kNamesShown = 10;
    QStringList names;
    for (const QString& path : paths.mid(0, kNamesShown)) names << QFileInfo(path).fileName();
    QString text = names.join(QStringLiteral("\r\n"));
    if (paths.size() > kNamesShown)
        text += QStringLiteral("\r\n(and ") + QString::number(paths.size() - kNamesShown) + QStringLiteral(" more)");
    return text;
}

}  // namespace core
