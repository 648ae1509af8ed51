#include "core/made_files.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace core {

std::optional<QByteArray> FileVersion(const QString& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.stx_mode)) return std::nullopt;
    QByteArray version = QByteArray::number(quint64(info.stx_dev_major)) + ',' +
                         QByteArray::number(quint64(info.stx_dev_minor)) + ':' +
                         QByteArray::number(quint64(info.stx_ino)) + ':' + QByteArray::number(quint64(info.stx_size)) +
                         ':' + QByteArray::number(qint64(info.stx_mtime.tv_sec)) + '.' +
                         QByteArray::number(quint64(info.stx_mtime.tv_nsec));
    if (info.stx_mask & STATX_BTIME)
        version += ':' + QByteArray::number(qint64(info.stx_btime.tv_sec)) + '.' +
                   QByteArray::number(quint64(info.stx_btime.tv_nsec));
    return version;
}

void MadeFiles::Note(const QString& path) {
    if (const std::optional<QByteArray> version = FileVersion(path)) versions_.insert(path, *version);
}

bool MadeFiles::Holds(const QString& path) const {
    const auto found = versions_.constFind(path);
    return found != versions_.constEnd() && FileVersion(path) == *found;
}

}  // namespace core
