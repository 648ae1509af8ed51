// The program's own lock: a second holder is refused, another program's lock never collides,
// and the lock of a process that has ended is taken over.
#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A private runtime folder for the test's life; afterwards the variable is as it was (unset when
// it was unset, not set to nothing).
struct RuntimeDir {
    RuntimeDir() : wasSet(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old(qgetenv("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    ~RuntimeDir() {
        if (wasSet) qputenv("XDG_RUNTIME_DIR", old);
        else qunsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir dir;
    bool wasSet;
    QByteArray old;
};

}  // namespace

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
    RuntimeDir runtime;
    auto first = std::make_unique<platform::SingleInstance>("platterwise");
    EXPECT_TRUE(first->LockPath().startsWith(runtime.dir.path() + "/"));
    EXPECT_TRUE(first->LockPath().contains("platterwise"));
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->TryAcquire());  // holding it already

    platform::SingleInstance second("platterwise");
    EXPECT_FALSE(second.TryAcquire());
    // The CD program's lock is its own.
    platform::SingleInstance other("discwright");
    EXPECT_NE(other.LockPath(), first->LockPath());
    EXPECT_TRUE(other.TryAcquire());

    first.reset();
    EXPECT_TRUE(second.TryAcquire());
}

TEST(SingleInstance, LockOfAProcessThatEndedIsTakenOver) {
    RuntimeDir runtime;
    // A process id that no longer exists: a child that has already ended.
    QProcess child;
    child.start("true", {});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    platform::SingleInstance lock("platterwise");
    {
        QFile f(lock.LockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(deadPid) + "\n" + QFile::encodeName(QCoreApplication::applicationName()) +
                "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    EXPECT_TRUE(lock.TryAcquire());
}
