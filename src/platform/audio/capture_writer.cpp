#include "platform/audio/capture_writer.h"

#include "platform/audio/wav_header.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace audio {

namespace {

// The most one write call takes: large writes, but the buffer's room comes back in steps.
constexpr size_t kMaxWrite = 256 * 1024;
// How often the writer looks whether its file still has a name.
constexpr auto kGoneCheck = std::chrono::milliseconds(500);
constexpr auto kIdleWake = std::chrono::milliseconds(200);

// Writes the header's two size fields in place for dataBytes of samples; this needs no new
// room on the disk.
bool WriteSizeFields(int fd, uint64_t dataBytes) {
    uint8_t field[4];
    PutLe32(field, RiffSizeField(dataBytes));
    bool ok = ::pwrite(fd, field, 4, 4) == 4;
    PutLe32(field, DataSizeField(dataBytes));
    ok = ::pwrite(fd, field, 4, 40) == 4 && ok;
    return ok;
}

// Makes the header tell the true sizes of dataBytes of samples and closes the file. Anything
// after the last whole frame (a write cut short) is cut off, so the file is exactly what its
// header says.
bool FinishWav(int fd, uint64_t dataBytes) {
    bool ok = ::ftruncate(fd, static_cast<off_t>(kWavHeaderSize + dataBytes)) == 0;
    ok = WriteSizeFields(fd, dataBytes) && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

size_t WriteAll(const WriteFunction& write, int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            break;
        }
        done += size_t(w);
    }
    return done;
}

CaptureWriter::CaptureWriter(int fd, bool monitor, size_t frameBytes, size_t bytesPerSecond,
                             WriteFunction write, size_t capacity)
    : fd_(fd),
      monitor_(monitor),
      frameBytes_(frameBytes),
      bytesPerSecond_(bytesPerSecond),
      write_(write ? std::move(write) : WriteFunction(::write)),
      ring_(capacity - capacity % frameBytes) {
    thread_ = std::thread([this] {
        Run();
        done_ = true;
    });
}

CaptureWriter::~CaptureWriter() {
    Finish();
}

bool CaptureWriter::Push(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t cap = ring_.size();
    {
        std::lock_guard lock(mu_);
        // The sound thread never waits for the disk: it holds the sound server's loop lock, which
        // the window takes for every level and volume call. A disk that fell a whole buffer
        // behind ends the take as a full disk does; what the buffer holds still goes to the file.
        if (ended_.load() || stop_ || behind_)
            return !ended_.load();
        while (n > 0) {
            size_t k = std::min(n, size_t(cap - (head_ - tail_)));
            k -= k % frameBytes_;
            if (k == 0) {
                behind_ = true;
                break;
            }
            // The free room may wrap round the end of the ring.
            const size_t at = size_t(head_ % cap);
            const size_t first = std::min(k, cap - at);
            std::memcpy(ring_.data() + at, p, first);
            std::memcpy(ring_.data(), p + first, k - first);
            head_ += k;
            p += k;
            n -= k;
        }
    }
    dataReady_.notify_one();
    return !ended_.load();
}

void CaptureWriter::StreamLost() {
    {
        std::lock_guard lock(mu_);
        streamLost_ = true;
    }
    dataReady_.notify_all();
}

void CaptureWriter::RequestFinish() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    dataReady_.notify_all();
}

bool CaptureWriter::Finish() {
    RequestFinish();
    if (thread_.joinable())
        thread_.join();
    return finishedOk_;
}

void CaptureWriter::Run() {
    const size_t cap = ring_.size();
    auto lastCheck = std::chrono::steady_clock::now();
    std::unique_lock lock(mu_);
    for (;;) {
        dataReady_.wait_for(lock, kIdleWake,
                            [&] { return head_ != tail_ || stop_ || streamLost_ || behind_; });
        const auto now = std::chrono::steady_clock::now();
        if (fd_ >= 0 && now - lastCheck >= kGoneCheck) {
            lastCheck = now;
            lock.unlock();
            const bool gone = FileGone();
            if (gone && !monitor_) {
                EndBySelf(End::FileRemoved, 0);
                return;
            }
            if (gone)
                CloseFile();
            lock.lock();
        }
        if (head_ != tail_) {
            const size_t at = size_t(tail_ % cap);
            const size_t n = std::min({size_t(head_ - tail_), cap - at, kMaxWrite});
            const uint8_t* p = ring_.data() + at;
            // The sound thread only fills free room, so these bytes stay as they are.
            lock.unlock();
            const bool ok = fd_ < 0 || WriteOut(p, n);
            if (!ok && !monitor_) {
                EndBySelf(End::WriteFailed, errno_.load());
                return;
            }
            if (!ok)
                CloseFile();  // a monitor goes on without its file
            lock.lock();
            tail_ += n;
            continue;
        }
        if (behind_ && !stop_) {
            lock.unlock();
            EndBySelf(End::TooSlow, 0);
            return;
        }
        if (stop_ || streamLost_) {
            const bool lost = streamLost_ && !stop_;
            lock.unlock();
            if (lost) {
                EndBySelf(End::StreamLost, 0);
            } else {
                finishedOk_ = CloseFile();
            }
            return;
        }
    }
}

bool CaptureWriter::WriteOut(const uint8_t* p, size_t n) {
    const size_t written = WriteAll(write_, fd_, p, n);
    fileBytes_ += written;
    const bool ok = written == n;
    if (!ok) errno_ = errno;
    // Only whole frames count, so the header never promises more than the file holds.
    const uint64_t bytes = fileBytes_ - fileBytes_ % frameBytes_;
    dataBytes_ = bytes;
    // The header follows the sound about once a second, so a recording stays readable up to
    // its last second even when the program never finishes it (a crash, a power cut).
    if (ok && bytes - headerBytes_ >= bytesPerSecond_) {
        WriteSizeFields(fd_, bytes);
        headerBytes_ = bytes;
    }
    return ok;
}

bool CaptureWriter::CloseFile() {
    if (fd_ < 0)
        return true;
    const bool ok = FinishWav(fd_, dataBytes_.load());
    fd_ = -1;
    return ok;
}

bool CaptureWriter::FileGone() {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

void CaptureWriter::EndBySelf(End how, int err) {
    CloseFile();
    errno_ = err;
    how_ = how;
    {
        std::lock_guard lock(mu_);
        ended_ = true;
    }
}

}  // namespace audio
