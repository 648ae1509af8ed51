#pragma once
// Generated music-like tracks for the encoder benchmarks.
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
    const quint32 frames = quint32(seconds) * kTrackRate;
    const quint32 dataBytes = frames * 4;
    QByteArray header;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) header.append(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](quint16 v) { header.append(char(v & 0xFF)).append(char(v >> 8)); };
    header.append("RIFF");
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(kTrackRate);
    u32(kTrackRate * 4);
    u16(4);
    u16(16);
    header.append("data");
    u32(dataBytes);
    if (f.write(header) != header.size()) return false;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-800, 800);
    QByteArray block;
    double phaseL = 0, phaseR = 0;
    for (quint32 done = 0; done < frames;) {
        const quint32 n = std::min<quint32>(65536, frames - done);
        block.resize(qsizetype(n) * 4);
        for (quint32 i = 0; i < n; ++i) {
            const double t = double(done + i) / kTrackRate;
            phaseL += 2 * M_PI * (220 + 180 * std::sin(t * 0.7)) / kTrackRate;
            phaseR += 2 * M_PI * (330 + 150 * std::sin(t * 1.3)) / kTrackRate;
            const qint16 l = qint16(9000 * std::sin(phaseL) + noise(random));
            const qint16 r = qint16(9000 * std::sin(phaseR) + noise(random));
            char* p = block.data() + qsizetype(i) * 4;
            p[0] = char(l & 0xFF); p[1] = char((l >> 8) & 0xFF);
            p[2] = char(r & 0xFF); p[3] = char((r >> 8) & 0xFF);
        }
        if (f.write(block) != block.size()) return false;
        done += n;
    }
    return true;
}

}  // namespace bench
