#pragma once
// Small files for tests: write given bytes, read a file back whole.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace testsupport {

// Writes the bytes, replacing the file; a file that cannot be written fails the test.
void WriteFile(const QString& path, const QByteArray& bytes);
// The file's bytes, or "<missing>" when it cannot be read (so a missing file never equals an
// empty one).
QByteArray ReadFile(const QString& path);

// A full disk for this process, also when it runs as root: while the object lives, no file may
// grow past `bytes` (the write that would fails with EFBIG instead of raising SIGXFSZ). Lift()
// ends it early, as freeing room on the disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void Lift();

private:
    bool set_ = false;
    unsigned long long before_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// A FIFO made at `path` and watched, while this object lives, for anyone who opens it for
// reading. Such a reader waits for a writer; the watch then opens the writing end and closes it
// again, so the reader goes on (it reads an empty file) and the code that opened it fails its
// test instead of hanging it.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Whether a reader was seen since the watch began.
    bool OpenedForReading() const { return seen_; }

private:
    QByteArray path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread watch_;
};

}  // namespace testsupport
