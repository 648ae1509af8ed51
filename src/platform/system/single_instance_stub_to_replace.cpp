// Placeholder so that the tree links while the lock is written; removed by it.
#include "platform/system/single_instance.h"
#include <QLockFile>
namespace platform {
SingleInstance::SingleInstance(const QString& name) : path_(name) {}
SingleInstance::~SingleInstance() = default;
bool SingleInstance::TryAcquire() { return true; }
QString SingleInstance::LockPath() const { return path_; }
}  // namespace platform
