/*
 * Turns a WaveSummary into what the waveform page shows and scrolls. PaintWave rasterises one
 * pixel column per 15 units. PictureDiffers answers the same per-pixel question from the summary
 * without reading the image. LoadingText and ScrollFor derive the loading label and the scroll
 * bar's range.
 */
#include "tracks/wave_picture.h"

#include "core/files.h"
#include "core/numbers.h"
#include "tracks/wave_units.h"

#include <algorithm>
#include <cmath>

namespace tracks {

QImage PaintWave(const WaveSummary& summary, const WaveColors& colors) {
    const int width = std::max(1, summary.ColumnCount());
    QImage image(width, kPictureRows, QImage::Format_RGB32);
    // An image that could not be allocated has no scan lines to paint into.
    if (image.isNull() || !image.bits()) return QImage();
    image.fill(colors.background);
    if (summary.ColumnCount() == 0) return image;
    auto row = [&](int y, QRgb rgb) {
        if (y < 0 || y >= kPictureRows) return;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + width, rgb);
    };
    // Lines are drawn first and the trace after, so where a column's run crosses a guide or the
    // centre line the trace colour wins. The rows are: centre 95, guides 57 and 133.
    row(CentreRow(), colors.foreground.rgb());
    row(UpperGuideRow(), colors.guide.rgb());
    row(LowerGuideRow(), colors.guide.rgb());
    const QRgb fg = colors.foreground.rgb();
    for (int c = 0; c < width; ++c) {
        const UnitExtent& run = summary.columns[size_t(c)];
        const int top = std::max(0, int(run.top));
        // A run reaching past the picture is cut to rows 0…190, and a run with top > bottom paints
        // nothing.
        const int bottom = std::min(kPictureRows - 1, int(run.bottom));
        for (int y = top; y <= bottom; ++y) reinterpret_cast<QRgb*>(image.scanLine(y))[c] = fg;
    }
    return image;
}

bool PictureDiffers(const WaveSummary& summary, int64_t x, int64_t noiseY) {
    // Out-of-range probes count as different, like the centre and guide rows, so they are never
    // taken as background. Example: x 31, noiseY 900 → column 2, row 60.
    if (x < 0 || x >= summary.waveWidth || noiseY < 0 || noiseY >= kInnerHeight) return true;
    const int rowY = ToPixels(double(noiseY));
    if (rowY == CentreRow() || rowY == UpperGuideRow() || rowY == LowerGuideRow()) return true;
    const UnitExtent& run = summary.columns[size_t(x / kTwipsPerPixel)];
    return rowY >= run.top && rowY <= run.bottom;
}

QString LoadingText(double done, double elapsedSeconds) {
    const float percent = float(done * 100);
    if (percent <= 0) return QStringLiteral("Loading wave image...");
    // Example: done 0.25 after 10 s → 25 %, so floor(75) × (10 / 25) = 30 s left.
    const double remaining = std::floor(100 - percent) * (elapsedSeconds / percent);
    return QStringLiteral("Loading wave image... ") + core::FormatDuration(int(core::CInt(remaining))) +
           QStringLiteral(" remaining.");
}

ScrollSetup ScrollFor(int32_t waveWidth, double viewportWidth) {
    ScrollSetup s;
    if (waveWidth > viewportWidth - 300) {
        // 300 s at 50 units is 15,000 wide → step 1, maximum 6,765; 24 h at 20 units is 1,728,000
        // → step 58, maximum about 29,651. At the maximum the picture's right end sits 150 units
        // inside the viewport, as its left end does at value 0.
        s.scrollStep = waveWidth / 30000 + 1;
        s.maximum = int(core::CInt((waveWidth - viewportWidth + 300) / s.scrollStep));
        s.enabled = true;
        // Both changes stay at least 1, or the view could never follow the play line.
        s.smallChange = std::max(1, s.maximum / 50);
        s.largeChange = std::max(1, s.maximum / 10);
    }
    return s;
}

}  // namespace tracks
