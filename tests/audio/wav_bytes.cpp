/*
 * Builds WAV files byte by byte in a little-endian buffer. The constructor writes the RIFF header
 * with a zero size. Fmt, Chunk, DataHeader and Samples append in the order they are called and
 * return the builder for chaining. Write patches the RIFF size into a copy, so bytes_ and Bytes()
 * keep the zero. ToneSamples makes sine samples, and WriteTone joins them into a canonical file.
 */
#include "wav_bytes.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace soundtest {

namespace {

void Put16(QByteArray& b, quint16 v) {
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
    Put32(bytes_, 0);
    bytes_.append("WAVE");
}

// Example: 2 channels of 16 bits give align 4 and a byte rate of 44100 × 4 = 176400. A size of 18
// appends 2 zero bytes after the 16 standard ones. The format tag is always 1.
WavBytes& WavBytes::Fmt(int channels, quint32 rate, int bits, quint32 size, int blockAlign) {
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    bytes_.append("fmt ");
    Put32(bytes_, size);
    Put16(bytes_, 1);
    Put16(bytes_, quint16(channels));
    Put32(bytes_, rate);
    Put32(bytes_, rate * quint32(align));
    Put16(bytes_, quint16(align));
    Put16(bytes_, quint16(bits));
    bytes_.append(QByteArray(int(size) - 16, '\0'));
    return *this;
}

WavBytes& WavBytes::Chunk(const QByteArray& id, const QByteArray& body) {
    bytes_.append(id);
    Put32(bytes_, quint32(body.size()));
    bytes_.append(body);
    // Example: a 5-byte body takes 8 + 5 + 1 = 14 bytes, while its size field still says 5.
    if (body.size() % 2)
        bytes_.append('\0');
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

bool WavBytes::Write(const QString& path) const {
    QByteArray out = bytes_;
    // The RIFF size counts everything after its own 8 header bytes.
    const quint32 riff = qToLittleEndian(quint32(out.size() - 8));
    out.replace(4, 4, reinterpret_cast<const char*>(&riff), 4);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

QByteArray ToneSamples(int channels, quint32 rate, int bits, double seconds, int peak,
                       double hz) {
    // Frames are truncated: 0.5 s at 44100 Hz gives 22050.
    const auto frames = qint64(seconds * rate);
    QByteArray out;
    out.reserve(int(frames * channels * bits / 8));
    for (qint64 i = 0; i < frames; ++i) {
        const auto v = std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            // 8-bit samples are unsigned around 128, so v = -100 is stored as 28. 16-bit samples
            // are signed little-endian.
            if (bits == 8)
                out.append(char(quint8(128 + v)));
            else
                Put16(out, quint16(qint16(v)));
        }
    }
    return out;
}

bool WriteTone(const QString& path, int channels, quint32 rate, int bits, double seconds,
               int peak) {
    const QByteArray samples = ToneSamples(channels, rate, bits, seconds, peak);
    return WavBytes()
        .Fmt(channels, rate, bits)
        .DataHeader(quint32(samples.size()))
        .Samples(samples)
        .Write(path);
}

}  // namespace soundtest
