#pragma once
// Keeps the machine from suspending while a recording or a disc write runs: a "sleep" block
// inhibitor taken from the login manager over the system bus. Best effort: without a system
// bus Acquire() answers false and nothing else changes.
#include <QString>

namespace platform {

class SleepInhibitor {
public:
    SleepInhibitor(const QString& who, const QString& why);
    ~SleepInhibitor();  // releases
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool Acquire();   // idempotent; true when the inhibitor is held
    void Release();   // idempotent
    bool IsHeld() const;

private:
    QString who_, why_;
    int fd_ = -1;
};

}  // namespace platform
