/*
 * Reads a recording's WAV layout and reduces its samples to a waveform summary.
 * ReadRecordingLayout rejects rates and lengths the picture cannot take, and DrawRefusal gives the
 * user's reason for limits. SummarizeRecording reads the data sequentially through one block
 * buffer. For each waveform unit from 0 to waveWidth it finds the frames with the largest and
 * smallest L + R, turns them into y positions with PointY, and then groups units into pixel
 * columns with BuildColumns.
 */
#include "tracks/wave_file.h"

#include "core/numbers.h"
#include "platform/audio/wav_file.h"
#include "tracks/wave_units.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tracks {

namespace {

bool ReadAt(int fd, int64_t pos, uint8_t* out, int64_t n) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, out, size_t(n), off_t(pos));
        if (r < 0 && errno == EINTR) continue;
        // End of file before n bytes fails the read, so a file shorter than its layout fails the
        // summary.
        if (r <= 0) return false;
        out += r;
        pos += r;
        n -= r;
    }
    return true;
}

// The frame with the largest and the one with the smallest L + R seen so far in a unit.
struct Extremes {
    // The sentinels make the first Add set both the maximum and the minimum frame.
    int maxSum = INT_MIN, maxL = 0, maxR = 0;
    int minSum = INT_MAX, minL = 0, minR = 0;
    void Add(int l, int r) {
        const int sum = l + r;
        // The whole frame is kept, not each channel's extreme: of (100, −50) and (40, 40), the
        // maximum is (40, 40), sum 80.
        if (sum > maxSum) { maxSum = sum; maxL = l; maxR = r; }
        if (sum < minSum) { minSum = sum; minL = l; minR = r; }
    }
};

inline int S16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
// 8-bit samples are unsigned around 128; scaled to the 16-bit range so the drawing matches.
inline int U8(const uint8_t* p) { return (int(p[0]) - 128) * 256; }

template <int Channels, int Bits>
void ScanFrames(const uint8_t* p, int64_t n, Extremes& e) {
    constexpr int kAlign = Channels * Bits / 8;
    for (int64_t i = 0; i < n; ++i, p += kAlign) {
        int l, r;
        if constexpr (Bits == 16) {
            l = S16(p);
            // Mono copies the sample to both channels, so PointY averages one value with itself.
            r = Channels == 2 ? S16(p + 2) : l;
        } else {
            l = U8(p);
            r = Channels == 2 ? U8(p + 1) : l;
        }
        e.Add(l, r);
    }
}

void ScanAny(const RecordingLayout& layout, const uint8_t* p, int64_t n, Extremes& e) {
    // Bits other than 16 take the 8-bit loop, and channels other than 2 take the mono loop.
    if (layout.bits == 16) {
        if (layout.channels == 2) ScanFrames<2, 16>(p, n, e);
        else ScanFrames<1, 16>(p, n, e);
    } else {
        if (layout.channels == 2) ScanFrames<2, 8>(p, n, e);
        else ScanFrames<1, 8>(p, n, e);
    }
}

}  // namespace

std::optional<RecordingLayout> ReadRecordingLayout(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // The one reader decides (channels, bits, the data chunk, a cut header, rate and block
    // align) and cuts a size past the end of the file to the whole frames it holds.
    const std::optional<audio::WavLayout> wav = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
    // Keeps the rate within int32_t for the cast below.
    if (!wav || wav->sampleRate > uint32_t(INT32_MAX)) return std::nullopt;
    RecordingLayout layout;
    layout.channels = wav->channels;
    layout.bits = wav->bits;
    layout.blockAlign = wav->blockAlign;
    layout.sampleRate = int32_t(wav->sampleRate);
    layout.dataOffset = wav->dataOffset;
    layout.frames = wav->frames;
    // A length that rounds to 0 s would give a picture 0 units wide.
    const int64_t seconds = core::CInt(double(layout.frames) / layout.sampleRate);
    if (seconds <= 0 || seconds > INT32_MAX / 50) return std::nullopt;
    layout.seconds = int32_t(seconds);
    return layout;
}

// An empty string means the waveform can be drawn; the rate is checked before the length.
QString DrawRefusal(const RecordingLayout& layout) {
    if (layout.sampleRate < kLowestDrawnRate)
        return QStringLiteral("Its sample rate, %1 Hz, is below the lowest the waveform can show (%2 Hz).")
            .arg(layout.sampleRate)
            .arg(kLowestDrawnRate);
    if (layout.seconds > kLongestDrawnSeconds)
        return QStringLiteral("It lasts longer than %1 hours, more than the waveform can show.")
            .arg(kLongestDrawnSeconds / 3600);
    return QString();
}

int PointY(int left, int right) {
    // Each channel is rounded on its own, then the average is rounded. Example: 3500 and 700 give
    // kMid − 100 and kMid − 20, so kMid − 60.
    const double yl = kMid - double(core::CInt(left / 35.0));
    const double yr = kMid - double(core::CInt(right / 35.0));
    return int(core::CInt((yl + yr) / 2));
}

void WaveSummary::BuildColumns() {
    // The ceiling of waveWidth ÷ kTwipsPerPixel, so a partial last column still gets one; units
    // beyond it are skipped.
    const int count = int((int64_t(waveWidth) + kTwipsPerPixel - 1) / kTwipsPerPixel);
    // Starting at the opposite extremes lets the first unit of a column set its top and bottom.
    columns.assign(size_t(std::max(0, count)), UnitExtent{INT16_MAX, INT16_MIN});
    for (int64_t x = 0; x < int64_t(units.size()); ++x) {
        const int64_t c = x / kTwipsPerPixel;
        if (c >= count) break;
        UnitExtent& col = columns[size_t(c)];
        const UnitExtent& u = units[size_t(x)];
        col.top = std::min<int16_t>(col.top, int16_t(ToPixels(u.top)));
        col.bottom = std::max<int16_t>(col.bottom, int16_t(ToPixels(u.bottom)));
    }
}

std::optional<WaveSummary> SummarizeRecording(const QString& path, const RecordingLayout& layout,
                                              int drawScale, int32_t waveWidth,
                                              const ReadProgress& progress, int64_t blockBytes) {
    if (drawScale <= 0 || waveWidth < 0 || layout.blockAlign <= 0 || layout.sampleRate <= 0)
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every return, including a failed read.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    const int align = layout.blockAlign;
    // The buffer holds whole frames, at least one even when blockBytes is smaller than a frame.
    const int64_t blockFrames = std::max<int64_t>(1, blockBytes / align);
    std::vector<uint8_t> buffer(size_t(blockFrames * align));
    int64_t bufFirst = 0, bufEnd = 0;  // frames held by the buffer
    const int64_t lastFrame =
        std::min(layout.frames, FirstFrameOfUnit(int64_t(waveWidth) + 1, layout.sampleRate, drawScale));

    WaveSummary summary;
    summary.waveWidth = waveWidth;
    // Units run from 0 to waveWidth inclusive, hence one more than the width.
    summary.units.resize(size_t(waveWidth) + 1);
    for (int64_t x = 0; x <= waveWidth; ++x) {
        int64_t first = FirstFrameOfUnit(x, layout.sampleRate, drawScale);
        // Every unit scans at least one frame, even where a unit covers less than a frame.
        int64_t end = std::max(first + 1, FirstFrameOfUnit(x + 1, layout.sampleRate, drawScale));
        Extremes e;
        // A unit reaching past the data gets a zero sample; one that starts past it scans no
        // frames and draws as silence.
        if (end > layout.frames) {
            e.Add(0, 0);  // frames past the data are silence
            end = layout.frames;
        }
        for (int64_t f = first; f < end;) {
            // The buffer refills starting at f, so reads move forward through the file in order.
            if (f < bufFirst || f >= bufEnd) {
                bufFirst = f;
                bufEnd = std::min(layout.frames, f + blockFrames);
                if (!ReadAt(fd, layout.dataOffset + bufFirst * align, buffer.data(),
                            (bufEnd - bufFirst) * align))
                    return std::nullopt;
                if (progress && lastFrame > 0) progress(std::min(1.0, double(bufFirst) / lastFrame));
            }
            const int64_t n = std::min(end, bufEnd) - f;
            ScanAny(layout, buffer.data() + (f - bufFirst) * align, n, e);
            f += n;
        }
        UnitExtent& u = summary.units[size_t(x)];
        // Top comes from the frame with the largest sum, bottom from the one with the smallest.
        u.top = int16_t(PointY(e.maxL, e.maxR));
        u.bottom = int16_t(PointY(e.minL, e.minR));
    }
    if (progress) progress(1.0);
    summary.BuildColumns();
    return summary;
}

}  // namespace tracks
