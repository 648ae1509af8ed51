// Test entry: one QApplication on the offscreen platform for every test program.
#include "support/leftover_checks.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A test given one of several private sound servers by CTest ("id:N,slots:1" for its group; the
// build names the resource file) talks to server N of PW_PULSE_SERVERS's list. Run by hand, it
// uses PULSE_SERVER as it is.
void UseTheSoundServerGiven() {
    const QByteArray given = qgetenv("CTEST_RESOURCE_GROUP_0_SOUND");
    if (!given.startsWith("id:")) return;
    const int id = given.mid(3, given.indexOf(',') - 3).toInt();
    const QList<QByteArray> servers = qgetenv("PW_PULSE_SERVERS").split(';');
    if (id >= 0 && id < servers.size() && !servers.at(id).isEmpty()) qputenv("PULSE_SERVER", servers.at(id));
}

}  // namespace

int main(int argc, char** argv) {
    UseTheSoundServerGiven();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep tests away from the real per-user folders.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName("platterwise-tests");
    ::testing::InitGoogleMock(&argc, argv);
    testsupport::InstallLeftoverChecks();
    return RUN_ALL_TESTS();
}
