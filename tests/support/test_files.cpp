/*
 * Test helpers for files: whole-file write and read, a per-process file size cap set through
 * RLIMIT_FSIZE, and a FIFO watched by a background thread. FileSizeLimit saves the soft limit and
 * the SIGXFSZ handler in its constructor and puts both back in Lift(), which the destructor also
 * calls; the set_ flag makes a second Lift() do nothing. FifoWatch's thread polls the FIFO every
 * millisecond until the destructor sets stop_ and joins it.
 */
#include "support/test_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    before_ = limit.rlim_cur;
    // Only the soft limit changes and the hard limit stays as read, so Lift() can raise the soft
    // one back without privileges.
    limit.rlim_cur = rlim_t(bytes);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    EXPECT_TRUE(set_) << "the file size limit could not be set";
}

void FileSizeLimit::Lift() {
    if (!set_) return;
    set_ = false;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(before_);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ::signal(SIGXFSZ, oldHandler_);
}

FifoWatch::FifoWatch(const QString& path) : path_(QFile::encodeName(path)) {
    EXPECT_EQ(::mkfifo(path_.constData(), 0600), 0) << path.toStdString();
    watch_ = std::thread([this] {
        while (!stop_) {
            // Opening the writing end without waiting works only while a reader holds the FIFO.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                seen_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

FifoWatch::~FifoWatch() {
    stop_ = true;
    watch_.join();
}

}  // namespace testsupport
