#include "platform/system/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

namespace {

// The user's runtime folder (XDG_RUNTIME_DIR); the user's temporary folder when there is none.
QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name)
    : path_(QDir(RuntimeFolder()).filePath(name + QStringLiteral(".lock"))) {
    lock_ = std::make_unique<QLockFile>(path_);
    // A lock is never stale by age while its process lives; a dead holder's lock is taken over.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryAcquire() {
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    // A lock left by a process that has ended is removed and taken.
    if (lock_->error() == QLockFile::LockFailedError && lock_->removeStaleLockFile())
        return lock_->tryLock(0);
    return false;
}

QString SingleInstance::LockPath() const { return path_; }

}  // namespace platform
