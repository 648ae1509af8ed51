/*
 * Builds WAV recordings for the track tests. Stretches turns a plan of loud and quiet stretches
 * into a per-frame sample function, FramesOf gives the plan's frame count, and WriteRecording
 * writes a header from Header and then the samples, frame by frame.
 */
#include "track_fixtures.h"

#include "support/wav_fixtures.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

namespace tracktest {

namespace {
void Put16(QByteArray& b, uint16_t v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
}  // namespace

QByteArray Header(const Layout& l, int64_t dataBytes) {
    // A layout with dataSizeField of zero or more writes that size instead of the real one, so a
    // header can disagree with its data.
    const uint32_t size = uint32_t(l.dataSizeField >= 0 ? l.dataSizeField : dataBytes);
    // The 36 is 4 bytes for WAVE, 24 for the fmt chunk with its 16-byte body, and 8 for the data
    // chunk header.
    return testsupport::WavBytes()
        .RiffSize(uint32_t(36 + l.between.size()) + size)
        .Fmt(l.channels, l.rate, l.bits, 16, l.blockAlign)
        .Samples(l.between)
        .DataHeader(size)
        .Bytes();
}

bool WriteRecording(const QString& path, const Layout& l, int64_t frames, const Samples& samples) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const int bytesPerSample = l.bits / 8;
    const int64_t dataBytes = frames * l.channels * bytesPerSample;
    if (f.write(Header(l, dataBytes)) < 0) return false;
    QByteArray block;
    block.reserve(1 << 20);
    for (int64_t i = 0; i < frames; ++i) {
        const auto [left, right] = samples(i);
        for (int c = 0; c < l.channels; ++c) {
            const int v = c == 0 ? left : right;
            if (l.bits == 16) Put16(block, uint16_t(int16_t(v)));
            else block.append(char(uint8_t(std::lround(v / 256.0) + 128)));
        }
        // Writing in 1 MiB blocks keeps memory bounded; a short write fails the whole recording.
        if (block.size() >= (1 << 20)) {
            if (f.write(block) != block.size()) return false;
            block.clear();
        }
    }
    // With zero frames only the header is written, and the empty write still counts as success.
    return f.write(block) == block.size();
}

Samples Stretches(const std::vector<Stretch>& plan, uint32_t rate, int peak, double hz) {
    std::vector<std::pair<int64_t, bool>> ends;
    int64_t at = 0;
    for (const Stretch& s : plan) {
        // Ends are cumulative: kSongs at 8000 Hz gives 40000, 360000, 440000, 1160000 and 1200000.
        at += int64_t(std::llround(s.seconds * rate));
        ends.emplace_back(at, s.loud);
    }
    return [ends, rate, peak, hz](int64_t frame) {
        bool loud = false;
        for (const auto& [end, l] : ends)
            if (frame < end) {
                loud = l;
                break;
            }
        int v;
        if (loud) {
            v = int(std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(frame) / rate)));
        } else {
            // Deterministic hiss: a small pseudo-random value from the frame number.
            const uint32_t h = uint32_t(frame) * 2654435761u;
            // h >> 23 is 0 to 511, so the result lies between -150 and 150.
            v = int(h >> 23) % 301 - 150;
        }
        return std::pair{v, v};
    };
}

int64_t FramesOf(const std::vector<Stretch>& plan, uint32_t rate) {
    int64_t n = 0;
    // This uses the same rounding as Stretches, so the count equals the plan's last end.
    for (const Stretch& s : plan) n += int64_t(std::llround(s.seconds * rate));
    return n;
}

}  // namespace tracktest
