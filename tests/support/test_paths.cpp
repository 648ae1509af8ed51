#include "support/test_paths.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace testsupport {

TempHome::TempHome()
    : oldData_(qgetenv("XDG_DATA_HOME")), oldCache_(qgetenv("XDG_CACHE_HOME")),
      oldHome_(qgetenv("HOME")) {
    QDir(dir_.path()).mkpath("data");
    QDir(dir_.path()).mkpath("cache");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath("cache")));
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome() {
    qputenv("XDG_DATA_HOME", oldData_);
    qputenv("XDG_CACHE_HOME", oldCache_);
    qputenv("HOME", oldHome_);
}

}  // namespace testsupport
