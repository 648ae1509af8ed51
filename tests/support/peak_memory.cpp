/*
 * Measures peak resident memory: the constructor resets the kernel's high-water mark through
 * clear_refs and records VmHWM, and RiseBytes reads VmHWM again and subtracts.
 */
#include "support/peak_memory.h"

#include <QFile>

namespace testsupport {

namespace {

// A field of /proc/self/status in bytes, -1 when it cannot be read.
qint64 StatusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field + ':')) continue;
        bool ok = false;
        // Example: "VmHWM:\t  2048 kB" trims to "2048 kB", whose first word 2048 converts to
        // 2097152 bytes.
        const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

}  // namespace

PeakMemory::PeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return;
    clear.close();
    start_ = StatusBytes("VmHWM");
}

qint64 PeakMemory::RiseBytes() const {
    const qint64 peak = StatusBytes("VmHWM");
    // When either reading failed, the rise is 0 rather than negative.
    return start_ < 0 || peak < 0 ? 0 : peak - start_;
}

}  // namespace testsupport
