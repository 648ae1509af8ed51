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

// The head of the file, read in large blocks as the scan gets to them. A normal header needs
// one read; the scan can only run further on a file full of chunks before its data.
class Head {
public:
    Head(int fd, uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

    // The n bytes at pos; null when the file ends before them.
    const uint8_t* At(uint64_t pos, size_t n) {
        if (pos + n > fileSize_)
            return nullptr;
        while (buf_.size() < pos + n) {
            const size_t old = buf_.size();
            const size_t add = size_t(std::min<uint64_t>(kBlock, fileSize_ - old));
            buf_.resize(old + add);
            if (!ReadAt(fd_, old, buf_.data() + old, add)) {
                buf_.resize(old);
                return nullptr;
            }
        }
        return buf_.data() + pos;
    }

    // Copies the n bytes at pos, from what was read already when it holds them; false when
    // the file ends before them.
    bool Copy(uint64_t pos, void* out, size_t n) {
        if (pos + n <= buf_.size()) {
            std::memcpy(out, buf_.data() + pos, n);
            return true;
        }
        return pos + n <= fileSize_ && ReadAt(fd_, pos, out, n);
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    int fd_;
    uint64_t fileSize_;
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

// The data chunk found by following the RIFF chunks' sizes: its body's offset and size field.
// False when the file is no RIFF/WAVE or no data chunk is reached.
bool WalkChunks(Head& head, uint64_t fileSize, uint64_t& offset, uint32_t& size) {
    const uint8_t* riff = head.At(0, 12);
    if (!riff || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t chunk[8];
        if (!head.Copy(pos, chunk, 8))
            return false;
        const uint32_t chunkSize = GetLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            offset = pos + 8;
            size = chunkSize;
            return true;
        }
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    return false;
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
    WalkChunks(head, fileSize, offset, sizeField);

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
