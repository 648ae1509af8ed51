#pragma once
// A private home for one test: the home itself and the per-user data, cache and configuration
// folders point into a temporary folder for the test's life, so tests never touch the real
// user's files.
#include <QByteArray>
#include <QString>
#include <QList>
#include <QTemporaryDir>
#include <optional>

namespace testsupport {

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString Path() const { return dir_.path(); }
    // A file path inside the temporary folder.
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    // The variables as they were (nothing where one was not set), in the order the .cpp moves them.
    QList<std::optional<QByteArray>> old_;
};

}  // namespace testsupport
