#pragma once
// WAV fixtures: the one builder of WAV bytes (chunk by chunk, any format fields, extra chunks, odd
// sizes and size fields that lie), the generated tones every test folder uses, and a reader that
// gives back a file's header fields, for checking what the recorder writes.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testsupport {

class WavBytes {
public:
    // "RIFF", its size field and "WAVE". The size field is the bytes after it, patched by Bytes()
    // and Write(), unless RiffSize() gave one.
    WavBytes();
    WavBytes& RiffSize(quint32 size);
    // A "fmt " chunk of `size` bytes (16 or more; the rest zero). Block align and byte rate
    // follow channels and bits unless given.
    WavBytes& Fmt(int channels, quint32 rate, int bits, quint32 size = 16, int blockAlign = -1,
                  quint16 formatTag = 1);
    // Any chunk; an odd-sized body gets its pad byte.
    WavBytes& Chunk(const QByteArray& id, const QByteArray& body);
    // The "data" chunk id and its size field; the samples follow with Samples().
    WavBytes& DataHeader(quint32 sizeField);
    // Bytes as they are: samples, or anything between chunks.
    WavBytes& Samples(const QByteArray& samples);
    QByteArray Bytes() const;
    // Writes the file; false when it cannot be written.
    [[nodiscard]] bool Write(const QString& path) const;

private:
    QByteArray bytes_;
    bool riffGiven_ = false;
};

// Interleaved samples of a sine of the given peak (on the sample type's own scale, i.e. at
// most 127 for 8 bits), the same on every channel.
QByteArray ToneSamples(int channels, quint32 rate, int bits, double seconds, int peak,
                       double hz = 440.0);

// A whole canonical PCM WAV of a tone.
[[nodiscard]] bool WriteTone(const QString& path, int channels, quint32 rate, int bits,
                             double seconds, int peak);

// The 44-byte header of a stereo 44100 Hz file with dataBytes of samples. The format tag and
// the bits per sample can be set to make headers a reader must refuse; the other fields stay
// those of 16-bit stereo.
QByteArray WavHeader(quint32 dataBytes, quint16 formatTag = 1, quint16 bits = 16);

// A sine of the given peak amplitude, the same on both channels, written in blocks. False when
// the file cannot be written.
[[nodiscard]] bool WriteToneWav(const QString& path, double seconds, int peak, double hz = 440.0);
// The same format, every sample zero.
[[nodiscard]] bool WriteSilenceWav(const QString& path, double seconds);

struct WavFields {
    // The fields at their places in the 44-byte header.
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    quint16 tag = 0, channels = 0, blockAlign = 0, bits = 0;
    qint64 fileSize = 0;
    // The first "data" chunk met walking the chunks after "WAVE": where its id stands (-1 when
    // there is none) and the size it gives.
    qint64 dataChunkAt = -1;
    quint32 dataChunkSize = 0;
    int maxSample = 0;  // largest absolute sample in the data chunk (from byte 44 without one)
};
// Reads the header fields and scans the samples in blocks. A missing file gives empty fields;
// a file shorter than the header gives only its size.
WavFields ReadWav(const QString& path);

}  // namespace testsupport
