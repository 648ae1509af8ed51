#pragma once
// Sources of PCM for the player. A WAV file is read straight from the file; everything else
// (MP3, WMA, ...) is decoded with the FFmpeg libraries to 16-bit stereo at 44100 Hz. Either
// way only a small piece of the sound is held in memory at a time.
#include <pulse/sample.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // The layout of the samples Read() hands out.
    virtual pa_sample_spec Spec() const = 0;
    // Length in seconds, from the file's header or the container; 0 when unknown.
    virtual double LengthSeconds() const = 0;
    // Fills up to `bytes` (whole frames) and answers how many were filled; fewer than asked
    // only at the end of the sound.
    virtual size_t Read(uint8_t* out, size_t bytes) = 0;
    // Goes to the given second; reading then continues from there.
    virtual void Seek(double seconds) = 0;
};

// Opens a file for playing; null with *error set when it holds no playable sound.
std::unique_ptr<PcmSource> OpenPcmSource(const std::string& path, std::string* error);

}  // namespace audio
