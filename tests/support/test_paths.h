#pragma once
// A private home for one test: per-user data, cache and runtime folders point into a temporary
// folder for the test's life, so tests never touch the real user's files.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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
    QByteArray oldData_, oldCache_, oldHome_;
};

}  // namespace testsupport
