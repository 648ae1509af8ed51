/*
 * Measures a step against budgets: the process's peak resident size, reset and then read from
 * /proc/self/status, and the calling thread's own processor time. Each object takes its starting
 * value when it is constructed and reports the difference on request.
 */
#include "support/budgets.h"

#include <QFile>

#include <ctime>

namespace testsupport {

namespace {

// A field of /proc/self/status in bytes, -1 when it cannot be read.
qint64 StatusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field + ':')) continue;
        bool ok = false;
        // The value follows the colon as a number and a unit, as in "VmHWM:  20480 kB", which
        // gives 20480 * 1024 = 20971520 bytes.
        const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

qint64 ThreadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

ThreadCpuClock::ThreadCpuClock() : startNs_(ThreadCpuNs()) {}

qint64 ThreadCpuClock::ElapsedMs() const { return (ThreadCpuNs() - startNs_) / 1000000; }

PeakMemory::PeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // A failed reset leaves start_ at -1, so Available() is false and RiseBytes() gives 0.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return;
    clear.close();
    start_ = StatusBytes("VmHWM");
}

qint64 PeakMemory::RiseBytes() const {
    const qint64 peak = StatusBytes("VmHWM");
    return start_ < 0 || peak < 0 ? 0 : peak - start_;
}

}  // namespace testsupport
