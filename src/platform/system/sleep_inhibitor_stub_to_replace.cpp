// Placeholder so that the tree links while the inhibitor is written; removed by it.
#include "platform/system/sleep_inhibitor.h"
namespace platform {
SleepInhibitor::SleepInhibitor(const QString& who, const QString& why) : who_(who), why_(why) {}
SleepInhibitor::~SleepInhibitor() { Release(); }
bool SleepInhibitor::Acquire() { return false; }
void SleepInhibitor::Release() {}
bool SleepInhibitor::IsHeld() const { return fd_ >= 0; }
}  // namespace platform
