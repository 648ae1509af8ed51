/*
 * Writes generated stereo 16-bit WAV files whose content keeps an encoder busy the way music
 * would. WriteTrack writes a header sized for the whole length first, then fills the data in
 * blocks of up to 65,536 frames, so the file never has to be held in memory at once. Each channel
 * is a sine wave whose pitch slides slowly, with random noise added. The seed fixes the noise, so
 * the same seed always yields the same file.
 */
#pragma once
// Generated music-like tracks for the encoder benchmarks.
#include "platform/audio/wav_header.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

namespace bench {

constexpr int kTrackRate = 44100;

// A gliding tone on each channel with some noise, written in blocks: the encoder gets music-like
// work, not silence.
inline bool WriteTrack(const QString& path, int seconds, unsigned seed) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The frame count is seconds × 44,100; 180 s gives 7,938,000 frames. The data size is widened
    // to 64 bits before the × 4 (two channels of two bytes), so that product cannot overflow.
    const quint32 frames = quint32(seconds) * kTrackRate;
    const auto header = audio::MakeWavHeader(2, kTrackRate, 16, uint64_t(frames) * 4);
    if (f.write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) != qint64(header.size()))
        return false;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-800, 800);
    QByteArray block;
    double phaseL = 0, phaseR = 0;
    for (quint32 done = 0; done < frames;) {
        // Each block is at most 65,536 frames (256 KiB). The last block holds whatever is left, so
        // the data always ends exactly at the frame count the header declares.
        const quint32 n = std::min<quint32>(65536, frames - done);
        block.resize(qsizetype(n) * 4);
        for (quint32 i = 0; i < n; ++i) {
            const double t = double(done + i) / kTrackRate;
            // The left pitch glides between 40 and 400 Hz and the right between 180 and 480 Hz.
            // Each phase adds up that frame's step, so a pitch change never makes the wave jump.
            phaseL += 2 * M_PI * (220 + 180 * std::sin(t * 0.7)) / kTrackRate;
            phaseR += 2 * M_PI * (330 + 150 * std::sin(t * 1.3)) / kTrackRate;
            // The peak is 9000 plus at most 800 of noise, so every sample stays within ±9,800 and
            // fits a qint16 without wrapping.
            const qint16 l = qint16(9000 * std::sin(phaseL) + noise(random));
            const qint16 r = qint16(9000 * std::sin(phaseR) + noise(random));
            char* p = block.data() + qsizetype(i) * 4;
            // Each sample is stored low byte first, left then right, which is the little-endian
            // interleaved layout WAV expects.
            p[0] = char(l & 0xFF); p[1] = char((l >> 8) & 0xFF);
            p[2] = char(r & 0xFF); p[3] = char((r >> 8) & 0xFF);
        }
        if (f.write(block) != block.size()) return false;
        done += n;
    }
    return true;
}

}  // namespace bench
