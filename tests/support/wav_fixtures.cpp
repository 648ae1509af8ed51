/*
 * Builds and inspects WAV files for tests. WavBytes appends chunks to one buffer in call order, so
 * callers choose the layout, wrong sizes included; Bytes() patches the RIFF size from the buffer
 * length unless RiffSize() fixed it. The tone writers produce sine samples either all in memory
 * (ToneSamples, WriteTone) or block by block straight to the file (WriteToneWav). ReadWav reads
 * the fixed 44-byte header fields, walks the chunk list for the first data chunk, and scans its
 * 16-bit samples for the largest magnitude.
 */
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
// 16384 frames of 4 bytes make 64 KiB per write in WriteToneWav.
constexpr quint32 kBlockFrames = 16384;
constexpr qint64 kReadBlock = 65536;  // even: a block never splits a sample

void Put16(QByteArray& b, quint16 v) {
    // WAV fields are little-endian whatever the host is; the converted value is then appended byte
    // by byte.
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(QByteArray& b, quint32 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}

}  // namespace

WavBytes::WavBytes() {
    bytes_.append("RIFF");
    // A placeholder size, overwritten at offset 4 by RiffSize() or by Bytes().
    Put32(bytes_, 0);
    bytes_.append("WAVE");
}

WavBytes& WavBytes::RiffSize(quint32 size) {
    const quint32 le = qToLittleEndian(size);
    bytes_.replace(4, 4, reinterpret_cast<const char*>(&le), 4);
    riffGiven_ = true;
    return *this;
}

WavBytes& WavBytes::Fmt(int channels, quint32 rate, int bits, quint32 size, int blockAlign, quint16 formatTag) {
    // Derived when not given: 2 channels of 16 bits give 4 bytes per frame, and at 44100 Hz a byte
    // rate of 176400.
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    bytes_.append("fmt ");
    Put32(bytes_, size);
    Put16(bytes_, formatTag);
    Put16(bytes_, quint16(channels));
    Put32(bytes_, rate);
    Put32(bytes_, rate * quint32(align));
    Put16(bytes_, quint16(align));
    Put16(bytes_, quint16(bits));
    // A size above 16 pads the chunk body with zeros; for example, 18 adds two zero bytes.
    bytes_.append(QByteArray(int(size) - 16, '\0'));
    return *this;
}

WavBytes& WavBytes::Chunk(const QByteArray& id, const QByteArray& body) {
    bytes_.append(id);
    Put32(bytes_, quint32(body.size()));
    bytes_.append(body);
    // Chunks start on even offsets; the size field keeps the odd body length, and the pad byte is
    // not counted in it.
    if (body.size() % 2) bytes_.append('\0');
    return *this;
}

WavBytes& WavBytes::DataHeader(quint32 sizeField) {
    bytes_.append("data");
    Put32(bytes_, sizeField);
    return *this;
}

WavBytes& WavBytes::Samples(const QByteArray& samples) {
    bytes_.append(samples);
    return *this;
}

QByteArray WavBytes::Bytes() const {
    if (riffGiven_) return bytes_;
    QByteArray out = bytes_;
    // The RIFF size counts everything after "RIFF" and the field itself; a 44-byte header with 100
    // data bytes gives 136.
    const quint32 riff = qToLittleEndian(quint32(out.size() - 8));
    out.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
    return out;
}

bool WavBytes::Write(const QString& path) const {
    const QByteArray out = Bytes();
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

QByteArray ToneSamples(int channels, quint32 rate, int bits, double seconds, int peak, double hz) {
    const auto frames = qint64(seconds * rate);
    QByteArray out;
    out.reserve(int(frames * channels * bits / 8));
    for (qint64 i = 0; i < frames; ++i) {
        // Each value is lround(peak × sin(2π·hz·i/rate)), repeated on every channel of the frame.
        const auto v = std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            // 8-bit WAV samples are unsigned with 128 as silence, so -127..127 maps to 1..255.
            if (bits == 8) out.append(char(quint8(128 + v)));
            else Put16(out, quint16(qint16(v)));
        }
    }
    return out;
}

bool WriteTone(const QString& path, int channels, quint32 rate, int bits, double seconds, int peak) {
    const QByteArray samples = ToneSamples(channels, rate, bits, seconds, peak);
    return WavBytes().Fmt(channels, rate, bits).DataHeader(quint32(samples.size())).Samples(samples).Write(path);
}

// RiffSize is given so the header claims 36 + dataBytes even though no samples follow; 36 is
// "WAVE", the 24-byte fmt chunk and the data chunk header. Block align is passed as 4, so an odd
// bits value still gives a byte rate of 176400.
QByteArray WavHeader(quint32 dataBytes, quint16 formatTag, quint16 bits) {
    // The other fields stay those of 16-bit stereo, whatever the tag and the bits say.
    return WavBytes()
        .RiffSize(36 + dataBytes)
        .Fmt(2, kRate, bits, 16, int(kFrameBytes), formatTag)
        .DataHeader(dataBytes)
        .Bytes();
}

bool WriteToneWav(const QString& path, double seconds, int peak, double hz) {
    // Truncates toward zero: 1.5 s gives 66150 frames, or 264600 data bytes.
    const auto frames = static_cast<quint32>(seconds * kRate);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header = WavHeader(frames * kFrameBytes);
    if (f.write(header) != header.size())
        return false;
    std::vector<qint16> block;
    for (quint32 start = 0; start < frames; start += kBlockFrames) {
        // The last block holds the remainder: 20000 frames give one block of 16384, then one of
        // 3616.
        const quint32 n = std::min(kBlockFrames, frames - start);
        block.assign(size_t(n) * 2, 0);
        // Silence skips the sine and writes the zeros that assign left.
        if (peak != 0) {
            for (quint32 i = 0; i < n; ++i) {
                const double t = double(start + i) / kRate;
                const auto s = static_cast<qint16>(
                    std::lround(peak * std::sin(2 * std::numbers::pi * hz * t)));
                // Both channels get the same value, stored little-endian so the raw buffer can be
                // written as it is.
                block[2 * i] = block[2 * i + 1] = qToLittleEndian(s);
            }
        }
        const auto bytes = qint64(block.size() * sizeof(qint16));
        if (f.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
            return false;
    }
    // Closing flushes buffered data; error() then reports any failure the earlier writes did not
    // show.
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
    // A file shorter than 44 bytes keeps only fileSize; the other fields stay at their defaults.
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

    // Starts right after "WAVE"; each step skips an id, a size field, the body and its pad byte,
    // so a 17-byte chunk at 36 moves pos to 62.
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

    // Without a data chunk, the samples are taken to begin at byte 44, the end of the canonical
    // header.
    if (!f.seek(w.dataChunkAt >= 0 ? w.dataChunkAt + 8 : 44))
        return w;
    QByteArray carry;
    for (;;) {
        // carry holds an odd byte left from the previous read, so a sample split across reads is
        // still decoded whole.
        QByteArray block = carry + f.read(kReadBlock);
        // Fewer than 2 bytes means the end of the file, so a final odd byte is never counted.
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
