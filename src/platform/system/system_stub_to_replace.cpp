// Placeholder so that the tree links while the system layer is written; removed by it.
#include "platform/system/single_instance.h"
#include "platform/system/sleep_inhibitor.h"
#include <QLockFile>
namespace platform {
SingleInstance::SingleInstance(const QString& name) : path_(name) {}
SingleInstance::~SingleInstance() = default;
bool SingleInstance::TryAcquire() { return true; }
QString SingleInstance::LockPath() const { return path_; }
SleepInhibitor::SleepInhibitor(const QString& who, const QString& why) : who_(who), why_(why) {}
SleepInhibitor::~SleepInhibitor() { Release(); }
bool SleepInhibitor::Acquire() { return false; }
void SleepInhibitor::Release() {}
bool SleepInhibitor::IsHeld() const { return fd_ >= 0; }
}  // namespace platform
