#pragma once
// What the split cuts: each mark as a start and a length in whole seconds, and the size of the
// pieces the copy moves at a time.
#include "pagehost/session.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tracks {

// One track of the split, in whole seconds (64-bit: nothing here bounds a recording's length).
struct TrackSpan {
    int64_t startSeconds = 0;
    int64_t lengthSeconds = 0;
};

// A mark as the plan reads it, in waveform units: as the waveform page hands it on.
using MarkSpan = pagehost::MarkRange;

// Each mark's start and length ÷ drawScale, each rounded on its own (halves to even), in index
// order. A negative result (a mark left of the picture) counts as 0.
std::vector<TrackSpan> PlanTracks(const std::vector<MarkSpan>& marks, int drawScale);

inline constexpr int64_t kDefaultChunkBytes = 16777216;
inline constexpr int64_t kMaxChunkBytes = 64LL << 20;

// The copy's piece size from Advanced\Bitesize: its leading number, rounded; a value that is not
// a positive number of bytes means the default, and a larger one than 64 MiB is held there, so
// the copy always progresses and never holds more than one bounded piece.
int64_t ChunkBytesFrom(const QString& bitesize);

// "Track " & n & ".wav" in the folder (which ends in "/").
QString TrackFileName(const QString& folder, int n);

}  // namespace tracks
