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
    // Where the home's folder is made. A test that saves many times can ask for a file system in
    // memory (/dev/shm, when there is one that may be written), where a save's sync costs nothing
    // and a busy disk makes it wait for nothing; without one its home is the usual one.
    enum class On { Disk, Memory };

    explicit TempHome(On on = On::Disk);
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
