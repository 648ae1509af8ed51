#include "support/wav_fixtures.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace testsupport {

namespace {

constexpr quint32 kRate = 44100;
constexpr quint32 kFrameBytes = 4;    // 16-bit stereo
constexpr quint32 kBlockFrames = 16384;
constexpr qint64 kReadBlock = 65536;  // even: a block never splits a sample

void Put16(QByteArray& b, quint16 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(QByteArray& b, quint32 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}

}  // namespace

QByteArray WavHeader(quint32 dataBytes, quint16 formatTag, quint16 bits) {
    QByteArray h;
    h.append("RIFF");
    Put32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    Put32(h, 16);
    Put16(h, formatTag);
    Put16(h, 2);
    Put32(h, kRate);
    Put32(h, kRate * kFrameBytes);
    Put16(h, kFrameBytes);
    Put16(h, bits);
    h.append("data");
    Put32(h, dataBytes);
    return h;
}

bool WriteToneWav(const QString& path, double seconds, int peak, double hz) {
    const auto frames = static_cast<quint32>(seconds * kRate);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header = WavHeader(frames * kFrameBytes);
    if (f.write(header) != header.size())
        return false;
    std::vector<qint16> block;
    for (quint32 start = 0; start < frames; start += kBlockFrames) {
        const quint32 n = std::min(kBlockFrames, frames - start);
        block.assign(size_t(n) * 2, 0);
        if (peak != 0) {
            for (quint32 i = 0; i < n; ++i) {
                const double t = double(start + i) / kRate;
                const auto s = static_cast<qint16>(
                    std::lround(peak * std::sin(2 * std::numbers::pi * hz * t)));
                block[2 * i] = block[2 * i + 1] = qToLittleEndian(s);
            }
        }
        const auto bytes = qint64(block.size() * sizeof(qint16));
        if (f.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
            return false;
    }
    f.close();
    return f.error() == QFileDevice::NoError;
}

bool WriteSilenceWav(const QString& path, double seconds) {
    return WriteToneWav(path, seconds, 0);
}

WavFields ReadWav(const QString& path) {
    WavFields w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    w.fileSize = f.size();
    const QByteArray h = f.read(44);
    if (h.size() < 44)
        return w;
    const auto* p = reinterpret_cast<const uchar*>(h.constData());
    w.riff = h.mid(0, 4);
    w.riffSize = qFromLittleEndian<quint32>(p + 4);
    w.wave = h.mid(8, 4);
    w.fmt = h.mid(12, 4);
    w.fmtSize = qFromLittleEndian<quint32>(p + 16);
    w.tag = qFromLittleEndian<quint16>(p + 20);
    w.channels = qFromLittleEndian<quint16>(p + 22);
    w.rate = qFromLittleEndian<quint32>(p + 24);
    w.byteRate = qFromLittleEndian<quint32>(p + 28);
    w.blockAlign = qFromLittleEndian<quint16>(p + 32);
    w.bits = qFromLittleEndian<quint16>(p + 34);
    w.data = h.mid(36, 4);
    w.dataSize = qFromLittleEndian<quint32>(p + 40);

    for (qint64 pos = 12; pos + 8 <= w.fileSize;) {
        if (!f.seek(pos))
            break;
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            break;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("data")) {
            w.dataChunkAt = pos;
            w.dataChunkSize = size;
            break;
        }
        pos += 8 + qint64(size) + (size & 1);
    }

    if (!f.seek(w.dataChunkAt >= 0 ? w.dataChunkAt + 8 : 44))
        return w;
    QByteArray carry;
    for (;;) {
        QByteArray block = carry + f.read(kReadBlock);
        if (block.size() < 2)
            break;
        const qsizetype whole = block.size() & ~qsizetype(1);
        for (qsizetype i = 0; i < whole; i += 2)
            w.maxSample = std::max(
                w.maxSample, std::abs(int(qFromLittleEndian<qint16>(block.constData() + i))));
        carry = block.mid(whole);
    }
    return w;
}

}  // namespace testsupport
