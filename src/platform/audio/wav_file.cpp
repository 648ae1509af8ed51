#include "platform/audio/wav_file.h"

#include "platform/audio/wav_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace audio {

namespace {

// Reads exactly n bytes at pos; false at the end of the file or on an error.
bool ReadAt(int fd, uint64_t pos, void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(pos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        pos += uint64_t(r);
        n -= size_t(r);
    }
    return true;
}

// The file read through one window of a fixed size: the scan moves forward through it and a
// look elsewhere moves the window. However far a scan runs, memory stays one window.
class Head {
public:
    Head(int fd, uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

    // The n bytes at pos (n at most a window); null when the file ends before them.
    const uint8_t* At(uint64_t pos, size_t n) {
        if (n > kWindow || pos > fileSize_ || n > fileSize_ - pos)
            return nullptr;
        if (pos < start_ || pos + n > start_ + buf_.size()) {
            const size_t want = size_t(std::min<uint64_t>(kWindow, fileSize_ - pos));
            buf_.resize(want);
            if (!ReadAt(fd_, pos, buf_.data(), want)) {
                buf_.clear();
                start_ = 0;
                return nullptr;
            }
            start_ = pos;
        }
        return buf_.data() + (pos - start_);
    }

    // Copies the n bytes at pos; false when the file ends before them.
    bool Copy(uint64_t pos, void* out, size_t n) {
        const uint8_t* p = At(pos, n);
        if (!p)
            return false;
        std::memcpy(out, p, n);
        return true;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;
    int fd_;
    uint64_t fileSize_;
    uint64_t start_ = 0;
    std::vector<uint8_t> buf_;
};

struct Scan {
    uint32_t formatTag = 0, channels = 0, sampleRate = 0, blockAlign = 0, bits = 0;
    uint64_t dataOffset = 0;  // just after the data size field
    uint32_t dataSize = 0;
};

bool Reject(std::string* why, const char* reason) {
    if (why)
        *why = reason;
    return false;
}

// The tolerant header scan every reader of recordings has always used. It decides whether a
// file is accepted.
bool ScanHeader(Head& head, Scan& s, std::string* why) {
    constexpr const char* kCut = "the header is cut short";
    // The format chunk: the first of at most 100 four-byte groups that reads "fmt ". Without
    // one the format fields are read after the 100th group, where the checks normally fail.
    uint64_t pos = 0;
    for (int group = 0; group < 100; ++group) {
        const uint8_t* g = head.At(pos, 4);
        if (!g)
            return Reject(why, kCut);
        pos += 4;
        if (std::memcmp(g, "fmt ", 4) == 0)
            break;
    }
    // Chunk size (skipped), format tag, channels, rate, byte rate (ignored), block align, bits.
    const uint8_t* f = head.At(pos, 20);
    if (!f)
        return Reject(why, kCut);
    s.formatTag = GetLe16(f + 4);
    s.channels = GetLe16(f + 6);
    s.sampleRate = GetLe32(f + 8);
    s.blockAlign = GetLe16(f + 16);
    s.bits = GetLe16(f + 18);
    pos += 20;
    if (s.channels != 1 && s.channels != 2)
        return Reject(why, "not 1 or 2 channels");
    if (s.bits != 8 && s.bits != 16)
        return Reject(why, "not 8 or 16 bits per sample");

    // The data chunk, byte by byte: each attempt reads up to 100 bytes looking for a "d" and
    // then the 3 bytes after it. "ata" there finds the chunk. Otherwise a "d" late in the
    // attempt (or none at all, counted as 101) rejects the file, and an early one starts a new
    // attempt just after that "d".
    for (;;) {
        int count = 0;
        for (;;) {
            if (count == 100) {
                count = 101;
                break;
            }
            const uint8_t* b = head.At(pos, 1);
            if (!b)
                return Reject(why, kCut);
            ++pos;
            ++count;
            if (*b == 'd')
                break;
        }
        const uint8_t* rest = head.At(pos, 3);
        if (!rest)
            return Reject(why, kCut);
        if (std::memcmp(rest, "ata", 3) == 0) {
            pos += 3;
            break;
        }
        if (count > 90)
            return Reject(why, "no data chunk");
    }
    const uint8_t* size = head.At(pos, 4);
    if (!size)
        return Reject(why, kCut);
    s.dataSize = GetLe32(size);
    s.dataOffset = pos + 4;
    return true;
}

// What following the RIFF chunks' sizes found.
enum class Walk {
    Found,     // a data chunk: its body's offset and size field
    NoData,    // the chunks run exactly to the end of the file and none is a data chunk
    Unknown,   // no RIFF/WAVE header, or a chunk size that runs past the end or stops short
};

// Reads one 8-byte chunk header per chunk: the time follows the number of chunks, never the
// bytes inside them.
Walk WalkChunks(Head& head, uint64_t fileSize, uint64_t& offset, uint32_t& size) {
    const uint8_t* riff = head.At(0, 12);
    if (!riff || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Walk::Unknown;
    uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t chunk[8];
        if (!head.Copy(pos, chunk, 8))
            return Walk::Unknown;
        const uint32_t chunkSize = GetLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            offset = pos + 8;
            size = chunkSize;
            return Walk::Found;
        }
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    // The last chunk ends at the file's end (its pad byte may be missing).
    return pos == fileSize || pos == fileSize + 1 ? Walk::NoData : Walk::Unknown;
}

}  // namespace

std::optional<WavLayout> ReadWavLayout(const std::string& path, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Reject(why, "the file cannot be opened");
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Reject(why, "the file cannot be read");
        return std::nullopt;
    }
    const uint64_t fileSize = uint64_t(st.st_size);

    Head head(fd, fileSize);
    // A RIFF file whose chunks are all accounted for and hold no data chunk has no sound, however
    // long its other chunks are: refused before the byte scan would read through all of them.
    uint64_t walkOffset = 0;
    uint32_t walkSize = 0;
    const Walk walk = WalkChunks(head, fileSize, walkOffset, walkSize);
    if (walk == Walk::NoData) {
        Reject(why, "no data chunk");
        return std::nullopt;
    }
    Scan scan;
    if (!ScanHeader(head, scan, why))
        return std::nullopt;
    if (scan.sampleRate == 0) {
        Reject(why, "the sample rate is 0");
        return std::nullopt;
    }
    if (scan.blockAlign == 0) {
        Reject(why, "the block align is 0");
        return std::nullopt;
    }
    if (scan.blockAlign != scan.channels * scan.bits / 8) {
        Reject(why, "the block align does not match the channels and bits");
        return std::nullopt;
    }

    // The scan decides whether the file is accepted; where the samples are comes from the
    // chunk walk when it reaches a data chunk. The two differ only when the letters "data"
    // stand inside an earlier chunk (a text in an information list): the scan stops at them,
    // the walk steps over that chunk by its size and finds the real one. A file the walk
    // cannot follow (no RIFF header, a chunk size that lies) keeps the scan's answer.
    uint64_t offset = scan.dataOffset;
    uint32_t sizeField = scan.dataSize;
    if (walk == Walk::Found) {
        offset = walkOffset;
        sizeField = walkSize;
    }

    // A size of 0 or held at the largest value (a capture never finished, or one longer than
    // the field counts), or one past the end of the file, means "to the end of the file".
    const uint64_t available = fileSize > offset ? fileSize - offset : 0;
    uint64_t bytes = sizeField;
    if (sizeField == 0 || sizeField == 0xFFFFFFFFu || bytes > available)
        bytes = available;
    bytes -= bytes % scan.blockAlign;

    WavLayout w;
    w.formatTag = uint16_t(scan.formatTag);
    w.channels = int(scan.channels);
    w.sampleRate = scan.sampleRate;
    w.bits = int(scan.bits);
    w.blockAlign = int(scan.blockAlign);
    w.dataOffset = int64_t(offset);
    w.dataBytes = int64_t(bytes);
    w.frames = int64_t(bytes / scan.blockAlign);
    if (why)
        why->clear();
    return w;
}

}  // namespace audio
