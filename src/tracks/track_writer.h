#pragma once
// Writing the track files of a split: a 44-byte PCM header, then the track's frames copied from
// the recording in bounded pieces (copy_file_range where the file systems allow it, else
// positioned reads and writes through one buffer), silence where a track reaches past the data.
// Also the track list file and the syncs that must precede deleting the recording.
#include "platform/audio/wav_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace core { class WorkJournal; }

namespace tracks {

// A failure of the split: the system's error number and its text; number 0 is success.
struct SplitError {
    int number = 0;
    QString description;
    explicit operator bool() const { return number != 0; }
    static SplitError FromErrno(int number);
};

// The 44-byte header of a PCM WAV file of `frames` frames (data size = frames × block align;
// sizes past 32 bits are held at the largest value the fields hold).
QByteArray WaveHeader(int channels, int32_t rate, int bits, int64_t frames);
// Writes that header at the current position of `fd` (the head of a fresh track file); 0, or
// the errno of the failed write.
int WriteWaveHeader(int fd, int channels, int32_t rate, int bits, int64_t frames);

enum class CopyMethod {
    Auto,       // copy_file_range, falling back to reads and writes where it is refused
    ReadWrite,  // positioned reads and writes only
};

// Makes `file`, which must not exist yet (a file or link standing at the name is someone else's
// and fails the write with EEXIST), through `journal` when one is given, and writes into it: the
// header, then `frames` frames from frame `startFrame` of the recording open on
// `sourceFd` (layout `source`), in pieces of at most `chunkBytes`. Frames past the recording's
// data are silence (0, or 128 for 8-bit), so the file is always 44 + data size bytes. Every write
// and the close are checked.
// `*made` (when given) tells whether the file was made, whole or not.
SplitError WriteTrackFile(int sourceFd, const audio::WavLayout& source, const QString& file,
                          int64_t startFrame, int64_t frames, int64_t chunkBytes,
                          CopyMethod method = CopyMethod::Auto, core::WorkJournal* journal = nullptr,
                          bool* made = nullptr);

// Flushes each file's data and then the folder's entries to the disk.
SplitError SyncFiles(const QStringList& files, const QString& folder);

// Writes the track list (Tracks, then Track<n>\Filename and Name) through the settings store
// into the settings file at `xmlPath` (a new one holds nothing yet). False when a write failed.
bool WriteRecordingXml(const QString& xmlPath, const QString& folder, int trackCount);

// Deletes "Track 1.wav" … "Track <upTo>.wav" in the folder (a link and not its target); false when
// one existed and could not be removed: the removals stop there, and its path and the removal's
// errno are given when asked for.
bool DeleteTrackFiles(const QString& folder, int upTo, QString* failedPath = nullptr, int* failedError = nullptr);

}  // namespace tracks
