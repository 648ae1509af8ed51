#pragma once
// Waveform units: every position on the waveform page (picture, marks, play line, scrolling,
// the detection window) is in twips, 15 to a screen pixel, kept as doubles. The picture is
// rasterised at the pixel size, several units to a column.
#include <cmath>
#include <cstdint>

namespace tracks {

inline constexpr int kTwipsPerPixel = 15;

// The one conversion from units to pixels for placement, painting and hit tests: the pixel
// that holds the unit (whole part, so negative positions left of an origin stay consistent).
inline int ToPixels(double twips) { return int(std::floor(twips / kTwipsPerPixel)); }
inline double ToTwips(double pixels) { return pixels * kTwipsPerPixel; }

// The waveform picture: inner height 2865 units (191 rows); its border lies outside, so its
// width and scale width are both the drawn width.
inline constexpr int kInnerHeight = 2865;
inline constexpr double kMid = kInnerHeight / 2.0;  // 1432.5
inline constexpr int kPictureRows = kInnerHeight / kTwipsPerPixel;  // 191
// The guide lines lie a fifth of the height above and below the centre line.
inline constexpr double kGuideOffset = kInnerHeight / 5.0;  // 573
// The viewport (picSlider): 8535 × 2895 units.
inline constexpr int kViewportWidth = 8535;
inline constexpr int kViewportHeight = 2895;
// A tab picture is 91 × 24 pixels; the length text sits 120 units into it, the delete button
// 1000 units.
inline constexpr int kTabWidthPixels = 91;
inline constexpr int kTabHeightPixels = 24;
inline constexpr double kTabWidth = kTabWidthPixels * kTwipsPerPixel;
inline constexpr double kLabelOffset = 120;
inline constexpr double kDeleteOffset = 1000;

// Rows of the centre line and of the two guide lines.
inline int CentreRow() { return ToPixels(kMid); }
inline int UpperGuideRow() { return ToPixels(kMid - kGuideOffset); }
inline int LowerGuideRow() { return ToPixels(kMid + kGuideOffset); }

// Units per second for a recording of `seconds`: 50, 35 above 600 s, 20 above 1800 s.
inline int16_t DrawScaleFor(int64_t seconds) {
    if (seconds > 1800) return 20;
    if (seconds > 600) return 35;
    return 50;
}

}  // namespace tracks
