#pragma once
// The one reader of WAV headers in the program: the player, the waveform page and the track
// splitter all decide with it whether a recording can be read, and where its samples are.
#include <cstdint>
#include <optional>
#include <string>

namespace audio {

struct WavLayout {
    uint16_t formatTag = 0;
    int channels = 0;      // 1 or 2
    uint32_t sampleRate = 0;
    int bits = 0;          // 8 or 16
    int blockAlign = 0;    // bytes of one frame: channels × bits / 8
    int64_t dataOffset = 0;  // 0-based offset of the first sample byte
    int64_t dataBytes = 0;   // whole frames only
    int64_t frames = 0;
};

// Reads the header of the file at `path` (a few positioned reads, never the whole file).
// Nothing, with a short reason in *why, when the file is not a WAV recording this program can
// read.
std::optional<WavLayout> ReadWavLayout(const std::string& path, std::string* why = nullptr);

}  // namespace audio
