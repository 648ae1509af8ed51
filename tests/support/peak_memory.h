#pragma once
// The process's peak resident memory, for tests that hold a step to a memory budget: reset the
// peak, run the step, read how far the peak rose above where it started.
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

}  // namespace testsupport
