#include "support/test_paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace testsupport {

namespace {

// The name pattern of a home's folder: Qt's own in the usual temporary folder, or the same name in
// memory when asked for and there is a memory file system that may be written.
QString FolderPattern(TempHome::On on) {
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty()) program = QStringLiteral("qt_temp");
    const QString name = program + QStringLiteral("-XXXXXX");
    if (on == TempHome::On::Memory && QFileInfo(QStringLiteral("/dev/shm")).isDir() &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return QDir(QStringLiteral("/dev/shm")).filePath(name);
    return QDir::temp().filePath(name);
}

// The home and the per-user folders a test may reach through the environment: the program's
// data and cache, the Save In default under the home (~/Music), and the sound client's cookie
// (under the configuration folder).
constexpr const char* kMoved[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

}  // namespace

TempHome::TempHome(On on) : dir_(FolderPattern(on)) {
    for (const char* name : kMoved)
        old_.append(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    QDir(dir_.path()).mkpath("data");
    QDir(dir_.path()).mkpath("cache");
    QDir(dir_.path()).mkpath("config");
    qputenv("HOME", QFile::encodeName(dir_.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath("cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome() {
    for (qsizetype i = 0; i < old_.size(); ++i) {
        if (old_.at(i)) qputenv(kMoved[i], *old_.at(i));
        else qunsetenv(kMoved[i]);
    }
}

}  // namespace testsupport
