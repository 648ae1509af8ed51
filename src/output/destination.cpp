#include "output/destination.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace output {

namespace {

// The path without every separator at its end; the root stays "/".
QString WithoutTrailingSeparators(const QString& path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    return p;
}

}  // namespace

QString RemoveSlash(const QString& temp) {
    if (temp.endsWith(QLatin1Char('/')) || temp.endsWith(QLatin1Char('\\'))) return temp.left(temp.size() - 1);
    return temp;
}

bool SameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString SaveInPath(const QString& saveIn) {
    const QString upper = core::UCase(saveIn);
    if (upper == "DOCUMENTS") return core::GetSpecialFolderPath(core::CSIDL_PERSONAL);
    if (upper == "MUSIC") return core::GetSpecialFolderPath(core::CSIDL_MYMUSIC);
    if (upper == "DESKTOP") return core::GetSpecialFolderPath(core::CSIDL_DESKTOP);
    return saveIn;
}

DestinationCheck CheckDestination(const QString& saveIn) {
    DestinationCheck r;
    if (saveIn.isEmpty()) {
        r.prompt = QStringLiteral("Please choose a location to save the finished files.");
        r.title = QStringLiteral("Save In");
        return r;
    }
    QString path = SaveInPath(saveIn);
    const QString crlf = QStringLiteral("\r\n");
    // The folder goes into the settings file and the track list, one line each.
    if (!core::PathStorable(path, settings::StoredValue)) {
        r.prompt = path + crlf +
                   QStringLiteral("This folder's name holds a line break or characters that cannot be saved.") +
                   crlf + QStringLiteral("Please choose another.");
        r.title = QStringLiteral("Folder name not supported");
        return r;
    }
    // A FIFO or a device is no folder either, and is only looked at, never opened. Trailing
    // separators do not make a file a folder: "notes.txt/" names the file, as the folder test
    // below takes it.
    const QString named = WithoutTrailingSeparators(path);
    const QFileInfo info(named);
    if (core::FileExists(named) || (info.exists() && !info.isDir() && !info.isFile())) {
        r.prompt = path + crlf + QStringLiteral("This is a file. Please select a folder.");
        r.title = QStringLiteral("Save In");
        return r;
    }
    path = core::AddBackslash(path);
    if (!core::FolderExists(path)) {
        r.prompt = RemoveSlash(path) + crlf + QStringLiteral("This location cannot be found.") +
                   crlf + QStringLiteral("Please choose another.");
        r.title = QStringLiteral("Folder not found");
        return r;
    }
    if (!core::IsFolderWritable(path)) {
        r.prompt = RemoveSlash(path) + crlf +
                   QStringLiteral("This location exists, but you cannot write files to it.") +
                   crlf + QStringLiteral("Please choose another.");
        r.title = QStringLiteral("Folder Read-Only");
        return r;
    }
    // A relative path is fixed now, so the playlists and "Open the folder" find the same place.
    r.accepted = true;
    r.folder = core::AddBackslash(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    return r;
}

}  // namespace output
