#pragma once
// Generated WAV fixtures (16-bit stereo 44100 Hz with the canonical 44-byte header) and a reader
// that gives back a file's header fields, for checking what the recorder writes.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testsupport {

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
