/*
 * Turns the program's special-folder numbers into Qt's standard locations and builds its data,
 * recording and program folders; asking for the data or recording folder creates any missing level
 * each time.
 */
#include "core/paths.h"

#include "core/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace core {

namespace {

// Creates one folder level when it is missing; failures are left to the caller's later use.
void EnsureFolder(const QString& path) {
    if (!FolderExists(path)) QDir().mkpath(path);
}

}  // namespace

QString GetSpecialFolderPath(int folderNumber) {
    QStandardPaths::StandardLocation location;
    switch (folderNumber) {
    case CSIDL_APPDATA: location = QStandardPaths::GenericDataLocation; break;
    case CSIDL_DESKTOP: location = QStandardPaths::DesktopLocation; break;
    case CSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; break;
    case CSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; break;
    default: return QString();
    }
    QString path = QStandardPaths::writableLocation(location);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString UserDataFolder() {
    const QString base = AddBackslash(GetSpecialFolderPath(CSIDL_APPDATA));
    const QString folder = base + QStringLiteral("Quorvane/Media Platterwise/");
    EnsureFolder(base + QStringLiteral("Quorvane"));
    EnsureFolder(base + QStringLiteral("Quorvane/Media Platterwise"));
    return folder;
}

QString TemporaryFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString parent = AddBackslash(base) + QStringLiteral("Quorvane/Media Platterwise");
    const QString folder = parent + QStringLiteral("/Recordings");
    // Only the parent chain is made here, with default permissions; the last level is left to
    // mkdir below, so it is created 0700. Any mkdir error other than EEXIST is ignored, and the
    // path is still returned.
    QDir().mkpath(parent);
    const QByteArray native = QFile::encodeName(folder);
    // Created private from the start; an existing one is made private again.
    if (::mkdir(native.constData(), 0700) != 0 && errno == EEXIST) ::chmod(native.constData(), 0700);
    return folder + QLatin1Char('/');
}

bool IsTemporaryFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    // canonicalFilePath resolves links and "..", and it is empty for a path that does not exist,
    // so a missing folder never matches. This call also creates the private folder.
    const QString own = QFileInfo(TemporaryFolder()).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(folder).canonicalFilePath() == own;
}

QString ProgramFolder() { return AddBackslash(QCoreApplication::applicationDirPath()); }

}  // namespace core
