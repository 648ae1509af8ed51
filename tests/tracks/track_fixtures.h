#pragma once
// Recordings for the waveform tests: any PCM layout, samples from a function, written in blocks.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace tracktest {

struct Layout {
    int channels = 2;
    int bits = 16;
    uint32_t rate = 44100;
    int blockAlign = -1;        // -1: channels × bits / 8
    int64_t dataSizeField = -1; // -1: the bytes written
    QByteArray between;         // bytes between the format chunk and "data"
};

// The header for `dataBytes` of samples.
QByteArray Header(const Layout& layout, int64_t dataBytes);

// A sample pair for a frame (16-bit range; 8-bit files store value / 256 + 128). Mono files
// store the left value.
using Samples = std::function<std::pair<int, int>(int64_t frame)>;

// Writes frames from `samples`; false when the file cannot be written.
[[nodiscard]] bool WriteRecording(const QString& path, const Layout& layout, int64_t frames,
                                  const Samples& samples);

// The same value on both channels.
inline Samples Constant(int value) {
    return [value](int64_t) { return std::pair{value, value}; };
}

// Stretches of a loud tone between stretches of quiet hiss, for detection.
struct Stretch {
    double seconds;
    bool loud;
};
// A 100 Hz tone at `peak` in loud stretches, hiss of ±150 elsewhere.
Samples Stretches(const std::vector<Stretch>& plan, uint32_t rate, int peak = 10000,
                  double hz = 100.0);
int64_t FramesOf(const std::vector<Stretch>& plan, uint32_t rate);

}  // namespace tracktest
