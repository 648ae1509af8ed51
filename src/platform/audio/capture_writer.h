#pragma once
// The disk side of a capture: the sound server's thread hands the sound to a bounded buffer
// and returns, and a thread of its own writes the buffer to the WAV file. A slow disk then
// never holds up the sound thread (nor the window, which takes the sound thread's lock to read
// the levels). The sound thread never waits for room either: a disk that falls a whole buffer
// behind ends the take (End::TooSlow), with everything taken until then in the file.
//
// The file's header follows the sound about once a second. When the disk refuses more data or
// the file disappears, the file is finished at once (true header, whole frames) and the writer
// ends by itself; a capture that only measures levels (a monitor) instead stops writing and
// goes on taking sound.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// The system's write(2), or a stand-in a test wraps (a slow disk).
using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t n)>;

// Writes all of n bytes through `write` unless the system refuses; answers how many were
// written and leaves the reason in errno when that is fewer (ENOSPC for a write that took none).
size_t WriteAll(const WriteFunction& write, int fd, const void* data, size_t n);

class CaptureWriter {
public:
    enum class End { None, WriteFailed, FileRemoved, StreamLost, TooSlow };

    // Takes over fd, whose 44-byte header is written already; -1 writes nothing (a monitor
    // without a file). The sound has frames of frameBytes, bytesPerSecond of them a second.
    CaptureWriter(int fd, bool monitor, size_t frameBytes, size_t bytesPerSecond,
                  WriteFunction write, size_t capacity = kDefaultCapacity);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Sound thread: appends whole frames and returns at once. Sound that finds the buffer full is
    // dropped and the writer then ends by itself once it wrote what it holds (End::TooSlow).
    // False once the writer takes no more sound (it ended by itself).
    bool Push(const void* data, size_t n);
    // Sound thread: the stream is gone; the writer writes what it holds, finishes the file and
    // ends.
    void StreamLost();
    // The caller's stop: writes what the buffer holds, finishes the file and joins the thread.
    // Idempotent. False when the file could not be finished completely.
    bool Finish();
    // The same stop without waiting: the writer takes no more sound and finishes the file on
    // its own thread; Done() tells when it has, and Finish() then returns at once.
    void RequestFinish();
    // The writer's thread has ended: the file is finished (or was never there).
    bool Done() const { return done_.load(); }

    // False once the writer ended by itself (and its file is finished).
    bool Running() const { return !ended_.load(); }
    // How the writer ended by itself; None while it runs or after Finish.
    End HowEnded() const { return how_.load(); }
    int Errno() const { return errno_.load(); }
    // Sample bytes the system took (whole frames).
    uint64_t DataBytes() const { return dataBytes_.load(); }

    static constexpr size_t kDefaultCapacity = 4 << 20;  // some 24 s of CD sound

private:
    void Run();
    // Writes n bytes at the end of the file; false (with errno_) when the system refused.
    bool WriteOut(const uint8_t* p, size_t n);
    // Finishes the file with what it holds; true when that worked.
    bool CloseFile();
    bool FileGone();
    void EndBySelf(End how, int err);

    int fd_;
    const bool monitor_;
    const size_t frameBytes_;
    const size_t bytesPerSecond_;
    WriteFunction write_;

    std::mutex mu_;
    std::condition_variable dataReady_;  // writer waits for sound or a stop
    std::vector<uint8_t> ring_;
    uint64_t head_ = 0;  // bytes ever pushed
    uint64_t tail_ = 0;  // bytes ever taken out
    bool stop_ = false;        // drain and finish
    bool streamLost_ = false;  // the same, then end by itself
    bool behind_ = false;      // the buffer was full: write what it holds, then end by itself

    std::atomic<bool> ended_{false};
    std::atomic<bool> done_{false};
    std::atomic<End> how_{End::None};
    std::atomic<int> errno_{0};
    std::atomic<uint64_t> dataBytes_{0};
    uint64_t fileBytes_ = 0;    // sample bytes written, whole frames or not
    uint64_t headerBytes_ = 0;  // the data size the header tells now
    bool finishedOk_ = true;
    std::thread thread_;
};

}  // namespace audio
