#pragma once
// One running copy of a program per user: a lock file of the program's own in the user's
// runtime folder, held until the process ends (a crash releases it too).
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
public:
    // `name` is the program's own lock name ("platterwise"); another program's lock never
    // collides with it.
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    // True when this process now holds the lock; false when another live process holds it.
    bool TryAcquire();
    QString LockPath() const;

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};

}  // namespace platform
