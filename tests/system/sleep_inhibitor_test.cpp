// The sleep inhibitor against a stand-in login manager on a private bus: what it asks for, what
// it makes of a grant, a refusal and silence, and that the block ends with Release(), with the
// inhibitor, and regardless of programs started while it was held.
#include "platform/system/sleep_inhibitor.h"
#include "common/message_box.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_paths.h"
#include "wizard/record_page.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

extern char** environ;

namespace {

const QString kWho = QStringLiteral("platterwise");
const QString kWhy = QStringLiteral("Recording side A");

// Children leave with the test, even when it dies without cleaning up.
void DieWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}

// A bus daemon of its own, set up like a system bus that lets everyone own any name.
class PrivateBus {
public:
    ~PrivateBus() { Stop(daemon_); }

    // Empty on success, else what went wrong.
    QString Start() {
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) return QStringLiteral("dbus-daemon not found: run scripts/install-deps.sh");
        QFile config(dir_.filePath(QStringLiteral("system.conf")));
        if (!config.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the bus config");
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <type>system</type>\n"
                         "  <listen>unix:path=%1</listen>\n"
                         "  <auth>EXTERNAL</auth>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow user=\"*\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "    <allow send_destination=\"*\"/>\n"
                         "    <allow receive_sender=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n")
                         .arg(dir_.filePath(QStringLiteral("system_bus_socket")))
                         .toUtf8());
        config.close();
        DieWithParent(daemon_);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(program, {QStringLiteral("--config-file=") + config.fileName(),
                                QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
        const QDeadlineTimer deadline(5000);
        while (!daemon_.canReadLine()) {
            if (deadline.hasExpired() || !daemon_.waitForReadyRead(deadline.remainingTime()))
                return QStringLiteral("dbus-daemon printed no address");
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return {};
    }

    QString Address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// The stand-in login manager, answering every Inhibit call one way, and what it tells.
class FakeLoginManager {
public:
    ~FakeLoginManager() { Stop(process_); }

    // Starts it and waits until it owns the login manager's name.
    bool Start(const QString& busAddress, const QString& answer) {
        DieWithParent(process_);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(PW_FAKE_LOGIN_MANAGER), {busAddress, answer});
        return WaitFor(QStringLiteral("ready"), 10000).has_value();
    }

    // The next report of this kind within ms (the fields after its name), or nothing.
    std::optional<QStringList> WaitFor(const QString& kind, int ms) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (process_.canReadLine())
                lines_.append(QString::fromUtf8(process_.readLine()).chopped(1).split(QLatin1Char('\t')));
            for (qsizetype i = 0; i < lines_.size(); ++i) {
                if (lines_[i].first() == kind) return lines_.takeAt(i).mid(1);
            }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return std::nullopt;
            process_.waitForReadyRead(int(deadline.remainingTime()));
        }
    }

private:
    QProcess process_;
    QList<QStringList> lines_;  // reports read and not taken yet
};

// A program started the plain POSIX way: it inherits every descriptor not marked close-on-exec.
class Child {
public:
    explicit Child(const char* program, const char* argument) {
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
        if (::posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;  // ended and reaped
        return pid_ > 0;
    }

private:
    pid_t pid_ = -1;
};

// Qt opens the system bus connection once, on the first use of QDBusConnection::systemBus() in
// the process, from DBUS_SYSTEM_BUS_ADDRESS, and keeps it for good. So the variable is set before
// any test touches the bus, and one private bus serves every test of the process.
class SleepInhibitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus_ = new PrivateBus;
        error_ = bus_->Start();
        if (!error_.isEmpty()) return;
        oldAddress_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->Address().toUtf8());
        // The process's system bus must be ours, not a real one opened earlier.
        const auto busId = [](const QDBusConnection& connection) {
            const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
            return reply.arguments().value(0).toString();
        };
        const QDBusConnection direct =
            QDBusConnection::connectToBus(bus_->Address(), QStringLiteral("sleep-inhibitor-test"));
        const QString id = busId(direct);
        if (id.isEmpty() || id != busId(QDBusConnection::systemBus()))
            error_ = QStringLiteral("the system bus connection does not reach the private bus");
    }

    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(QStringLiteral("sleep-inhibitor-test"));
        if (error_.isEmpty()) qputenv("DBUS_SYSTEM_BUS_ADDRESS", oldAddress_);
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }

    static QString Address() { return bus_->Address(); }

private:
    static inline PrivateBus* bus_ = nullptr;
    static inline QString error_;
    static inline QByteArray oldAddress_;
};

TEST_F(SleepInhibitorTest, AsksForASleepBlockAndHoldsOnlyWhatIsGranted) {
    struct Case {
        const char* name;
        const char* answer;
        bool held;
    };
    const Case cases[] = {
        {"granted", "grant", true},
        {"refused", "refuse", false},
        {"never answered", "silent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoginManager fake;
        ASSERT_TRUE(fake.Start(Address(), QString::fromLatin1(c.answer)));
        platform::SleepInhibitor inhibitor(kWho, kWhy);

        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(inhibitor.Acquire(), c.held);
        // The window waits for this call: silence costs the 2 s timeout and not more.
        EXPECT_LT(clock.elapsed(), 3500);
        EXPECT_EQ(inhibitor.IsHeld(), c.held);

        const auto call = fake.WaitFor(QStringLiteral("inhibit"), 2000);
        ASSERT_TRUE(call.has_value()) << "the login manager was not asked";
        EXPECT_EQ(call->join(QLatin1Char('|')).toStdString(), "sleep|platterwise|Recording side A|block");
        EXPECT_FALSE(fake.WaitFor(QStringLiteral("rejected"), 0).has_value());
    }
}

TEST_F(SleepInhibitorTest, BlockLastsUntilReleaseOrDestruction) {
    enum class End { Release, Destroy };
    struct Case {
        const char* name;
        End end;
        bool childStartedWhileHeld;
    };
    const Case cases[] = {
        {"Release()", End::Release, false},
        {"destroyed", End::Destroy, false},
        // The child still runs after Release(); it must not have a copy of the descriptor.
        {"Release() while a program started meanwhile runs", End::Release, true},
        {"destroyed while a program started meanwhile runs", End::Destroy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoginManager fake;
        ASSERT_TRUE(fake.Start(Address(), QStringLiteral("grant")));
        auto inhibitor = std::make_unique<platform::SleepInhibitor>(kWho, kWhy);
        ASSERT_TRUE(inhibitor->Acquire());
        ASSERT_TRUE(fake.WaitFor(QStringLiteral("inhibit"), 2000).has_value());
        EXPECT_TRUE(inhibitor->Acquire());  // held already: asks nothing more

        std::optional<Child> child;
        if (c.childStartedWhileHeld) {
            child.emplace("sleep", "5");
            ASSERT_TRUE(child->Running());
        }
        EXPECT_FALSE(fake.WaitFor(QStringLiteral("released"), 300).has_value())
            << "the block ended while held";

        if (c.end == End::Release) {
            inhibitor->Release();
            EXPECT_FALSE(inhibitor->IsHeld());
            inhibitor->Release();  // again: nothing more to do
        } else {
            inhibitor.reset();
        }
        EXPECT_TRUE(fake.WaitFor(QStringLiteral("released"), 2000).has_value())
            << "the block outlived the inhibitor";
        if (child) {
            EXPECT_TRUE(child->Running());
        }
        EXPECT_FALSE(fake.WaitFor(QStringLiteral("inhibit"), 0).has_value()) << "asked twice";
    }
}

// The recording page takes the sleep block as Record starts the take and gives it back as Stop
// ends it.
TEST_F(SleepInhibitorTest, TheRecordPageHoldsTheBlockFromRecordToStop) {
    FakeLoginManager fake;
    ASSERT_TRUE(fake.Start(Address(), QStringLiteral("grant")));
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    host.session.Recording.RecordDirectory = home.Path() + "/";
    host.session.Recording.RecordLimit = 10 * 60;
    host.ShowOnly(pagehost::Page::Record);
    wizard::RecordPage page(host);

    page.cmdRec_Click();
    ASSERT_TRUE(fake.WaitFor(QStringLiteral("inhibit"), 2000).has_value()) << "Record took no block";
    EXPECT_TRUE(page.StandbyGuardInstalled());
    EXPECT_FALSE(fake.WaitFor(QStringLiteral("released"), 300).has_value()) << "the block ended mid-take";

    messages.answers = {common::vbYes};
    page.cmdStop_Click();
    EXPECT_TRUE(fake.WaitFor(QStringLiteral("released"), 2000).has_value()) << "Stop kept the block";
    EXPECT_FALSE(page.StandbyGuardInstalled());
}

}  // namespace
