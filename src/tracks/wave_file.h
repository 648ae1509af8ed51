#pragma once
// Reading a recording for the waveform: the header, and per-unit extremes of its samples read
// in large sequential blocks (never sample by sample, never the whole file mapped).
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tracks {

struct RecordingLayout {
    int channels = 0;       // 1 or 2
    int bits = 0;           // 8 or 16
    int blockAlign = 0;     // channels × bits / 8
    int32_t sampleRate = 0;
    int64_t dataOffset = 0; // 0-based offset of the first sample byte
    int64_t frames = 0;     // whole frames present in the file
    int32_t seconds = 0;    // frames ÷ rate, rounded half to even; never 0
};

// The recording's layout; nothing when it cannot be opened or its header is refused: a
// channel count or sample size the drawing does not know, no data chunk, a cut header, a rate
// or block align of 0, a block align that is not channels × bits / 8, or a length that rounds
// to 0 seconds.
std::optional<RecordingLayout> ReadRecordingLayout(const QString& path);

// The lowest sample rate the waveform page draws: no sound card records below it, and a rate of
// a few Hz would make every byte of the file a second of picture.
inline constexpr int32_t kLowestDrawnRate = 8000;
// The longest recording the page draws. Its picture then holds 24 h × 20 units ÷ 15 = 115,200
// columns of 191 rows, about 90 MB, and its summaries under 10 MB: far longer than any profile
// records, and within what the page may take of memory.
inline constexpr int32_t kLongestDrawnSeconds = 24 * 3600;

// Why the waveform page cannot draw a recording of this layout, as a line for the user; empty
// when it can. Decided from the header alone, before anything is read or allocated.
QString DrawRefusal(const RecordingLayout& layout);

// The point of a frame (both channels as 16-bit values): the average of each channel's height
// above the centre, in units from the top of the picture.
int PointY(int left, int right);

// The trace's extent in one unit (y grows downwards: top ≤ bottom).
struct UnitExtent {
    int16_t top = 0;
    int16_t bottom = 0;
};

// Per-unit extremes of a recording: unit X (0…waveWidth) owns frames ⌊X·rate/drawScale⌋ up to
// ⌊(X+1)·rate/drawScale⌋; its top and bottom are the points of its frames with the largest and
// smallest L + R. Frames past the data count as silence.
struct WaveSummary {
    int32_t waveWidth = 0;
    std::vector<UnitExtent> units;     // waveWidth + 1
    // Per pixel column (⌈waveWidth / 15⌉): the rows from the highest top to the lowest bottom.
    std::vector<UnitExtent> columns;

    int ColumnCount() const { return int(columns.size()); }
    // Fills `columns` from `units`.
    void BuildColumns();
};

// The frames unit x owns start here (64-bit: rate × units overflows 32 bits).
inline int64_t FirstFrameOfUnit(int64_t x, int32_t rate, int drawScale) {
    return x * rate / drawScale;
}

// Called now and then during a long read with the fraction done (0…1).
using ReadProgress = std::function<void(double done)>;

// Reads the samples of `layout` in blocks of `blockBytes`. Nothing when a read fails.
std::optional<WaveSummary> SummarizeRecording(const QString& path, const RecordingLayout& layout,
                                              int drawScale, int32_t waveWidth,
                                              const ReadProgress& progress = {},
                                              int64_t blockBytes = 8 << 20);

}  // namespace tracks
