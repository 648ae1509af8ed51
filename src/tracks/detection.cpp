/*
 * Turns the stored detection texts into whole-number settings and scans a picture's noise line in
 * fixed windows through a caller's probe, so the scan itself reads no picture.
 * DetectionSettingsFrom feeds FindTracks, and NoiseY gives the row the probe tests.
 */
#include "tracks/detection.h"

#include "core/numbers.h"
#include "tracks/wave_units.h"

#include <algorithm>
#include <cmath>

namespace tracks {

namespace {
// Whole part of a setting, held inside 64 bits whatever was typed.
int64_t WholePart(double v) {
    // NaN becomes 0 and the whole part is clamped to ±1e15, so the cast to 64 bits is always
    // defined: 2.7 gives 2 and −0.5 gives −1.
    if (std::isnan(v)) return 0;
    const double w = std::floor(v);
    constexpr double kLimit = 1e15;
    return int64_t(std::clamp(w, -kLimit, kLimit));
}
}  // namespace

DetectionSettings DetectionSettingsFrom(const QString& hiss, const QString& samples,
                                        const QString& minTrackLength, int drawScale) {
    DetectionSettings s;
    s.hiss = double(WholePart(core::Val(hiss)));
    s.silenceWindow = WholePart(core::Val(samples) * drawScale);
    s.minTrackLength = WholePart(core::Val(minTrackLength));
    s.drawScale = drawScale;
    return s;
}

int64_t NoiseY(double hiss) { return core::CInt(kMid - hiss); }

std::vector<DetectedTrack> FindTracks(int64_t width, const DetectionSettings& settings,
                                      const Probe& differs) {
    std::vector<DetectedTrack> found;
    // A window of at least one unit, or x would never advance.
    const int64_t w = std::max<int64_t>(0, settings.silenceWindow);
    // In 64 bits: a 16-bit product overflows from 656 s at 50 units per second.
    const double minUnits = double(settings.minTrackLength) * settings.drawScale;
    bool inTrack = false;
    int64_t trackStart = 0;
    int64_t x = 0;
    // Windows never overlap: each pass probes x to x+w, then steps w+1, so a track's end x+w+1 is
    // the end of its first silent window. At scale 50 with a 35 s minimum, a track needs more than
    // 1750 units.
    while (width > x) {
        bool silent = true;
        for (int64_t j = 0; j <= w; ++j) {
            if (differs(x + j)) {
                silent = false;
                break;
            }
        }
        if (!silent && !inTrack) {
            inTrack = true;
            trackStart = x;
        }
        if (silent && inTrack) {
            if (double((x + w + 1) - trackStart) > minUnits)
                found.push_back({double(trackStart), double(x + w + 1)});
            inTrack = false;
        }
        x += w + 1;
    }
    if (inTrack && double((x - 20) - trackStart) > minUnits)
        found.push_back({double(trackStart), double(x - 20)});
    return found;
}

}  // namespace tracks
