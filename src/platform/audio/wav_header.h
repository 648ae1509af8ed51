#pragma once
// The canonical 44-byte PCM WAV header the recorder writes.
#include <array>
#include <cstdint>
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

}  // namespace audio
