#pragma once
// WAV files built chunk by chunk, for tests of the readers: any format fields, extra chunks,
// odd sizes and size fields that lie.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace soundtest {

class WavBytes {
public:
    // "RIFF", a size field (patched by Bytes() unless given) and "WAVE".
    WavBytes();
    // A "fmt " chunk of `size` bytes (16 or more; the rest zero). Block align and byte rate
    // follow channels and bits unless given.
    WavBytes& Fmt(int channels, quint32 rate, int bits, quint32 size = 16, int blockAlign = -1);
    // Any chunk; an odd-sized body gets its pad byte.
    WavBytes& Chunk(const QByteArray& id, const QByteArray& body);
    // The "data" chunk id and its size field; the samples follow with Samples().
    WavBytes& DataHeader(quint32 sizeField);
    WavBytes& Samples(const QByteArray& samples);
    QByteArray Bytes() const { return bytes_; }
    // Writes the file; false when it cannot be written.
    [[nodiscard]] bool Write(const QString& path) const;

private:
    QByteArray bytes_;
};

// Interleaved samples of a sine of the given peak (on the sample type's own scale, i.e. at
// most 127 for 8 bits), the same on every channel.
QByteArray ToneSamples(int channels, quint32 rate, int bits, double seconds, int peak,
                       double hz = 440.0);

// A whole canonical PCM WAV of a tone.
[[nodiscard]] bool WriteTone(const QString& path, int channels, quint32 rate, int bits,
                             double seconds, int peak);

}  // namespace soundtest
