#pragma once
// The process's peak resident memory and the thread's processor time, for tests that hold a
// step to a budget: start them, run the step, read how far each went.
#include <QtGlobal>

namespace testsupport {

class PeakMemory {
public:
    // Resets the peak to the present resident size (Linux: /proc/self/clear_refs).
    PeakMemory();
    // Whether the peak could be reset and read on this system.
    bool Available() const { return start_ >= 0; }
    // How many bytes the peak rose since the constructor.
    qint64 RiseBytes() const;

private:
    qint64 start_ = -1;
};

// The calling thread's processor time since construction: a step's own work, whatever else
// the machine is doing.
class ThreadCpuClock {
public:
    ThreadCpuClock();
    qint64 ElapsedMs() const;

private:
    qint64 startNs_ = 0;
};

}  // namespace testsupport
