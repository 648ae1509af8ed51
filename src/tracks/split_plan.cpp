/*
 * Turns the waveform page's marks into whole-second track spans and the copy's piece size into a
 * bounded byte count, and builds each track's file name.
 */
#include "tracks/split_plan.h"

#include "core/numbers.h"

#include <cmath>

namespace tracks {

std::vector<TrackSpan> PlanTracks(const std::vector<MarkSpan>& marks, int drawScale) {
    std::vector<TrackSpan> plan;
    plan.reserve(marks.size());
    const double scale = drawScale > 0 ? drawScale : 1;
    for (const MarkSpan& m : marks) {
        TrackSpan t;
        // Example: left 340 and width 560 at drawScale 100 give 3.4 and 5.6, so start 3 s and
        // length 6 s.
        t.startSeconds = std::max<int64_t>(0, core::CInt(m.left / scale));
        t.lengthSeconds = std::max<int64_t>(0, core::CInt(m.width / scale));
        plan.push_back(t);
    }
    return plan;
}

int64_t ChunkBytesFrom(const QString& bitesize) {
    const double v = core::Val(bitesize);
    // NaN fails `v > 0`, so it falls to the default with zero, negatives and text that reads as no
    // number.
    if (!(v > 0) || !std::isfinite(v)) return kDefaultChunkBytes;
    if (v >= double(kMaxChunkBytes)) return kMaxChunkBytes;
    const int64_t bytes = core::CInt(v);
    // A value below one half, such as "0.3", rounds to 0 bytes and so also means the default.
    return bytes > 0 ? bytes : kDefaultChunkBytes;
}

QString TrackFileName(const QString& folder, int n) {
    return folder + QStringLiteral("Track ") + QString::number(n) + QStringLiteral(".wav");
}

}  // namespace tracks
