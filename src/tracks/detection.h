#pragma once
// Automatic track detection: windows along a noise line a little above the centre; a window in
// which the picture differs from its background anywhere is sound. A pure function of the
// picture's probe and the settings.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tracks {

struct DetectionSettings {
    // Height of the noise line above the centre, in units.
    double hiss = 25;
    // Whole part of Samples × DrawScale; the window is one unit wider.
    int64_t silenceWindow = 25;
    // Shortest track in seconds.
    int64_t minTrackLength = 35;
    int drawScale = 50;
};

// The settings as stored (Hiss, Samples, MinTrackLength texts, each taken by its leading
// number and its whole part) for the drawing's scale.
DetectionSettings DetectionSettingsFrom(const QString& hiss, const QString& samples,
                                        const QString& minTrackLength, int drawScale);

// The row detection probes: half the picture's inner height less Hiss, rounded.
int64_t NoiseY(double hiss);

struct DetectedTrack {
    double start = 0;
    double end = 0;
};

// Whether the picture differs from its background at unit x on the noise line.
using Probe = std::function<bool(int64_t x)>;

// The tracks found on a picture `width` units wide: a track starts with the first window that
// has sound and ends with the first silent window after it, and counts only when it is longer
// than minTrackLength × drawScale units. A track open at the end ends 20 units before the end
// of the last window. Empty when nothing was found.
std::vector<DetectedTrack> FindTracks(int64_t width, const DetectionSettings& settings,
                                      const Probe& differs);

}  // namespace tracks
