#pragma once
// The canonical 44-byte PCM WAV header, and a RIFF chunk walk that finds the format and the
// sample data of a WAV file for playing it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace audio {

constexpr int kWavHeaderSize = 44;

inline void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLe16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The RIFF and data size fields for dataBytes of samples. The fields are 32 bits wide: sizes
// that do not fit are held at the largest value instead of wrapping round to a small one.
inline uint32_t RiffSizeField(uint64_t dataBytes) {
    uint64_t v = dataBytes + 36;
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
inline uint32_t DataSizeField(uint64_t dataBytes) {
    return dataBytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(dataBytes);
}

inline std::array<uint8_t, kWavHeaderSize> MakeWavHeader(int channels, uint32_t sampleRate,
                                                         int bits, uint64_t dataBytes) {
    std::array<uint8_t, kWavHeaderSize> h{};
    const uint32_t blockAlign = static_cast<uint32_t>(bits / 8 * channels);
    auto* p = h.data();
    std::memcpy(p, "RIFF", 4);
    PutLe32(p + 4, RiffSizeField(dataBytes));
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    PutLe32(p + 16, 16);
    PutLe16(p + 20, 1);
    PutLe16(p + 22, static_cast<uint32_t>(channels));
    PutLe32(p + 24, sampleRate);
    PutLe32(p + 28, sampleRate * blockAlign);
    PutLe16(p + 32, blockAlign);
    PutLe16(p + 34, static_cast<uint32_t>(bits));
    std::memcpy(p + 36, "data", 4);
    PutLe32(p + 40, DataSizeField(dataBytes));
    return h;
}

struct WavInfo {
    uint32_t formatTag = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;
    uint32_t bits = 0;
    uint64_t dataOffset = 0;  // byte offset of the first sample
    uint64_t dataBytes = 0;   // whole frames only
};

// Walks the chunks of an open RIFF/WAVE file of fileSize bytes. A data size that is 0, held
// at the largest value or reaches past the end of the file means "up to the end of the file"
// (a capture that was never finished, or one longer than the size field can count).
inline bool ParseWav(std::FILE* f, uint64_t fileSize, WavInfo& info) {
    uint8_t riff[12];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(riff, 1, 12, f) != 12)
        return false;
    if (riff[0] != 'R' || riff[1] != 'I' || riff[2] != 'F' || riff[3] != 'F' || riff[8] != 'W' ||
        riff[9] != 'A' || riff[10] != 'V' || riff[11] != 'E')
        return false;
    bool haveFormat = false;
    uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t chunk[8];
        if (fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8)
            return false;
        const uint32_t size = GetLe32(chunk + 4);
        const uint64_t body = pos + 8;
        if (chunk[0] == 'f' && chunk[1] == 'm' && chunk[2] == 't' && chunk[3] == ' ') {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, f) != 16)
                return false;
            info.formatTag = GetLe16(fmt);
            info.channels = GetLe16(fmt + 2);
            info.sampleRate = GetLe32(fmt + 4);
            info.blockAlign = GetLe16(fmt + 12);
            info.bits = GetLe16(fmt + 14);
            haveFormat = true;
        } else if (chunk[0] == 'd' && chunk[1] == 'a' && chunk[2] == 't' && chunk[3] == 'a') {
            if (!haveFormat || info.blockAlign == 0)
                return false;
            const uint64_t available = fileSize - body;
            uint64_t bytes = size;
            if (size == 0 || size == 0xFFFFFFFFu || bytes > available)
                bytes = available;
            info.dataOffset = body;
            info.dataBytes = bytes - bytes % info.blockAlign;
            return true;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

}  // namespace audio
