#include "platform/system/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariant>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
// The login manager answers at once; a hanging bus must not freeze the window for long.
constexpr int kCallTimeoutMs = 2000;
}  // namespace

SleepInhibitor::SleepInhibitor(const QString& who, const QString& why) : who_(who), why_(why) {}

SleepInhibitor::~SleepInhibitor() { Release(); }

bool SleepInhibitor::Acquire() {
    if (fd_ >= 0) return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who_ << why_ << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (!descriptor.isValid()) return false;
    // The descriptor object closes its own copy; the block lasts while ours stays open. Close on
    // exec: a program started meanwhile must not keep the block alive after Release().
    fd_ = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

void SleepInhibitor::Release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool SleepInhibitor::IsHeld() const { return fd_ >= 0; }

}  // namespace platform
