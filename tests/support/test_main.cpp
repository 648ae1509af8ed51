// Test entry: one QApplication on the offscreen platform for every test program.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A test given one of several private sound servers by CTest ("id:N,slots:1" for its group)
// talks to server N of PW_PULSE_SERVERS's list. A sound test run without that (a ctest without
// the resource file) waits for the server named by PULSE_SERVER to be free, holding a lock on it
// for its whole run, so no two of them ever share a server.
void UseTheSoundServerGiven(const char* program) {
    const QByteArray given = qgetenv("CTEST_RESOURCE_GROUP_0_SOUND");
    if (given.startsWith("id:")) {
        const int id = given.mid(3, given.indexOf(',') - 3).toInt();
        const QList<QByteArray> servers = qgetenv("PW_PULSE_SERVERS").split(';');
        if (id >= 0 && id < servers.size() && !servers.at(id).isEmpty()) qputenv("PULSE_SERVER", servers.at(id));
        return;
    }
    // The sound test programs are test_<folder>_sound.
    if (!QByteArray(program).endsWith("_sound") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) return;
    const QByteArray lock = "/tmp/platterwise-sound-" +
                            QByteArray::number(qHash(qgetenv("PULSE_SERVER")), 16) + ".lock";
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::flock(fd, LOCK_EX);  // released as the process ends
}

}  // namespace

int main(int argc, char** argv) {
    UseTheSoundServerGiven(argv[0]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep tests away from the real per-user folders.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName("platterwise-tests");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
