// A stand-in for the login manager on a private bus, for the sleep inhibitor's tests. It owns
// org.freedesktop.login1, serves Manager.Inhibit and tells on stdout, one tab-separated line
// per event, what it was asked and when a granted block ended:
//   ready                                  the name is ours; calls may come
//   inhibit <what> <who> <why> <mode>      Inhibit was called with these arguments
//   rejected <interface>.<member>(<sig>)   any other call; answered with an error
//   released                               every copy of a granted descriptor is closed
// Usage: fake_login_manager <bus address> grant|refuse|silent
//   grant   answers with the write end of a pipe and watches the read end: read() gives 0 once
//           the last copy of the write end is closed, wherever it lives
//   refuse  answers with org.freedesktop.DBus.Error.AccessDenied
//   silent  never answers
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

enum class Answer { Grant, Refuse, Silent };

void Say(const QStringList& fields) {
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Manager : public QDBusVirtualObject {
public:
    explicit Manager(Answer answer) : answer_(answer) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Manager\">"
            "<method name=\"Inhibit\">"
            "<arg name=\"what\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"who\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"why\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"mode\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"fd\" type=\"h\" direction=\"out\"/>"
            "</method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (message.interface() != kInterface || message.member() != QLatin1String("Inhibit") ||
            message.signature() != QLatin1String("ssss")) {
            Say({QStringLiteral("rejected"), QStringLiteral("%1.%2(%3)").arg(message.interface(),
                                                                                message.member(),
                                                                                message.signature())});
            connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                     QStringLiteral("expected Inhibit(ssss)")));
            return true;
        }
        const QVariantList args = message.arguments();
        Say({QStringLiteral("inhibit"), args[0].toString(), args[1].toString(), args[2].toString(),
             args[3].toString()});
        switch (answer_) {
        case Answer::Grant:
            Grant(message, connection);
            break;
        case Answer::Refuse:
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("Permission denied")));
            break;
        case Answer::Silent:
            break;  // the caller waits for its own timeout
        }
        return true;
    }

private:
    void Grant(const QDBusMessage& message, const QDBusConnection& connection) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("pipe failed")));
            return;
        }
        {
            // The descriptor object and the outgoing message hold copies of their own; once the
            // reply is out, only the caller's copies keep the write end open.
            const QDBusUnixFileDescriptor writeEnd(ends[1]);
            ::close(ends[1]);
            connection.send(message.createReply(QVariant::fromValue(writeEnd)));
        }
        const int readEnd = ends[0];
        auto* watch = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
        QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, readEnd] {
            char buffer[64];
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            if (n > 0) return;  // nobody is meant to write; ignore it
            Say({QStringLiteral("released")});
            watch->setEnabled(false);
            ::close(readEnd);
            watch->deleteLater();
        });
    }

    Answer answer_;
};

}  // namespace

int main(int argc, char** argv) {
    // Leave with the test that started us, even when it dies without cleaning up.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Answer answer = Answer::Grant;
    if (args.size() == 3 && args[2] == QLatin1String("grant")) {
        answer = Answer::Grant;
    } else if (args.size() == 3 && args[2] == QLatin1String("refuse")) {
        answer = Answer::Refuse;
    } else if (args.size() == 3 && args[2] == QLatin1String("silent")) {
        answer = Answer::Silent;
    } else {
        std::fprintf(stderr, "usage: fake_login_manager <bus address> grant|refuse|silent\n");
        return 2;
    }

    QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("login1"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to %s: %s\n", qPrintable(args[1]),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        std::fprintf(stderr, "the bus does not pass file descriptors\n");
        return 1;
    }
    Manager manager(answer);
    if (!bus.registerVirtualObject(kPath, &manager)) {
        std::fprintf(stderr, "cannot serve %s\n", qPrintable(kPath));
        return 1;
    }
    // The fake of the test before may still be leaving the bus: wait a little for the name.
    const QDeadlineTimer deadline(5000);
    while (!bus.registerService(kService)) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "%s stays taken\n", qPrintable(kService));
            return 1;
        }
        QThread::msleep(20);
    }
    Say({QStringLiteral("ready")});
    return app.exec();
}
