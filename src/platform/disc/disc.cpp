/*
 * Converts CD PCM byte counts to blocks, rounding up to whole 2,352-byte sectors with a 300-block
 * floor, and shows block counts as H:MM:SS.
 */
#include "platform/disc/disc.h"

namespace disc {

int64_t BlocksForBytes(int64_t pcmBytes) {
    const int64_t blocks = (pcmBytes + kSectorBytes - 1) / kSectorBytes;
    return blocks < kMinTrackBlocks ? kMinTrackBlocks : blocks;
}

QString TimeHelper::TimeText() const {
    const int64_t seconds = blocks_ / kBlocksPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace disc
