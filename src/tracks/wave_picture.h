#pragma once
// The drawn recording: its persistent picture, the scroll bar's set-up and the probe that
// detection uses, all from the per-unit summaries.
#include "tracks/wave_file.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>

namespace tracks {

struct WaveColors {
    QColor background = Qt::white;
    QColor foreground = Qt::black;  // the trace and the centre line
    QColor guide = QColor(240, 240, 240);
};

// ⌈waveWidth / 15⌉ × 191 pixels: background, the centre line, the two guide lines, then each
// column's run of the trace. A null image when the picture cannot be allocated.
QImage PaintWave(const WaveSummary& summary, const WaveColors& colors = {});

// Whether the picture differs from its background at unit x on the row of noiseY (units from
// the top): past the picture's width, a row outside the picture, the trace's run in that
// column, or the centre or a guide line. The same answer as reading the painted picture.
bool PictureDiffers(const WaveSummary& summary, int64_t x, int64_t noiseY);

// The loading label after `done` (0…1) of the read in `elapsedSeconds`: the remaining time
// estimated from the whole percents left.
QString LoadingText(double done, double elapsedSeconds);

// The scroll bar under the viewport for a picture `waveWidth` units wide.
struct ScrollSetup {
    bool enabled = false;
    int32_t scrollStep = 1;
    int maximum = 1;
    int smallChange = 1;
    int largeChange = 1;
};
// viewportWidth is the viewport's inner width in units.
ScrollSetup ScrollFor(int32_t waveWidth, double viewportWidth);
// The picture's left edge for a scroll value.
inline double PictureLeft(int32_t scrollStep, int value) {
    return 150.0 - double(scrollStep) * value;
}

}  // namespace tracks
