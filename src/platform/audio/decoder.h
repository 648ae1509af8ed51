#pragma once
// Sources of PCM for the players. A WAV file is read straight from the file; everything else
// (MP3, WMA, ...) is decoded with the FFmpeg libraries. Either way only a small piece of the
// sound is held in memory at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

enum class SampleType { U8, S16LE };

// The layout of interleaved PCM samples.
struct PcmFormat {
    SampleType type = SampleType::S16LE;
    int channels = 2;
    uint32_t rate = 44100;

    int SampleBytes() const { return type == SampleType::U8 ? 1 : 2; }
    int FrameBytes() const { return SampleBytes() * channels; }
    bool operator==(const PcmFormat&) const = default;
};

// What an audio CD holds: 16-bit stereo at 44100 Hz.
inline constexpr PcmFormat kCdFormat{SampleType::S16LE, 2, 44100};

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // The layout of the samples Read() hands out.
    virtual PcmFormat Format() const = 0;
    // Length in seconds, from the file's header or the container; 0 when unknown.
    virtual double LengthSeconds() const = 0;
    // Fills up to `bytes` (whole frames) and answers how many were filled; fewer than asked
    // only at the end of the sound.
    virtual size_t Read(uint8_t* out, size_t bytes) = 0;
    // Goes to the given second; reading then continues from there.
    virtual void Seek(double seconds) = 0;
};

// Opens a file for playing; null with *error set when it holds no playable sound. Without a
// target a WAV file comes out as stored and anything else as 16-bit stereo at 44100 Hz; with
// one, every file comes out in exactly that format.
std::unique_ptr<PcmSource> OpenPcmSource(const std::string& path, std::string* error,
                                         const PcmFormat* target = nullptr);

}  // namespace audio
