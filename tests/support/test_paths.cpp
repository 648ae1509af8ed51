#include "support/test_paths.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace testsupport {

namespace {

// The home and the per-user folders a test may reach through the environment: the program's
// data and cache, the Save In default under the home (~/Music), and the sound client's cookie
// (under the configuration folder).
constexpr const char* kMoved[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

}  // namespace

TempHome::TempHome() {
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
