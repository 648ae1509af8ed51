/*
 * Writes a split's track files, the track list, and the syncs. WriteTrackFile creates each file
 * exclusively, writes the WAV header, and copies the frames with CopyRange. Where the kernel
 * refuses that, it goes on with ReadWrite from the same offset, then pads with WriteSilence. Each
 * step passes an errno that becomes a SplitError. SyncFiles, WriteRecordingXml and
 * DeleteTrackFiles are separate steps the caller orders.
 */
#include "tracks/track_writer.h"

#include "core/work_journal.h"
#include "platform/audio/wav_header.h"
#include "settings/settings_store.h"
#include "settings/tracklist/track_list.h"
#include "tracks/split_plan.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tracks {

namespace {

// Closes the descriptor on every path; Close() reports the close's own failure.
class Fd {
public:
    // A negative descriptor from a failed open is held but never closed.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int Close() {
        // fd_ is cleared before the close so the destructor never closes the number a second time,
        // even when this close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, const char* data, int64_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that moves no bytes would loop forever; it is reported as EIO.
        if (n == 0) return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// Copies `size` bytes from `*offset` of `in` to the current position of `out`. Stops early (with
// *copied short of size) where the source ends. *fallback is set when the kernel refuses the
// copy between these files, with nothing copied by that call.
int CopyRange(int in, int64_t* offset, int out, int64_t size, int64_t chunk, int64_t* copied,
              bool* fallback) {
    *copied = 0;
    while (*copied < size) {
        const int64_t piece = std::min(chunk, size - *copied);
        // A local copy of the offset leaves the source descriptor's position alone; the null
        // output offset lets the output advance from just past the header. Example: 40 MiB at a 16
        // MiB chunk goes as 16, 16 and 8 MiB.
        off_t from = off_t(*offset);
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(piece), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Pieces copied before the refusal stay counted in *copied and *offset, so the
            // caller's ReadWrite continues from there.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                *fallback = true;
                return 0;
            }
            return errno;
        }
        if (n == 0) return 0;  // the source ends here
        *offset += n;
        *copied += n;
    }
    return 0;
}

int ReadWrite(int in, int64_t* offset, int out, int64_t size, int64_t chunk, int64_t* copied) {
    *copied = 0;
    if (size <= 0) return 0;
    const int64_t bufferSize = std::min(chunk, size);
    // The buffer holds at most one chunk; a failed allocation returns ENOMEM instead of throwing.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(bufferSize)]);
    if (!buffer) return ENOMEM;
    while (*copied < size) {
        const int64_t piece = std::min(bufferSize, size - *copied);
        int64_t got = 0;
        // Fills the piece through short reads; a read of 0 bytes ends it, and whatever was read is
        // still written.
        while (got < piece) {
            const ssize_t n = ::pread(in, buffer.get() + got, size_t(piece - got), off_t(*offset + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            got += n;
        }
        if (const int e = WriteAll(out, buffer.get(), got)) return e;
        *offset += got;
        *copied += got;
        if (got < piece) return 0;  // the source ends here
    }
    return 0;
}

// Fills one buffer once and writes it repeatedly: 40 MiB at a 16 MiB chunk is written as 16, 16
// and 8 MiB.
int WriteSilence(int out, int64_t size, int64_t chunk, char value) {
    if (size <= 0) return 0;
    const int64_t bufferSize = std::min(chunk, size);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(bufferSize)]);
    if (!buffer) return ENOMEM;
    std::memset(buffer.get(), value, size_t(bufferSize));
    while (size > 0) {
        const int64_t piece = std::min(bufferSize, size);
        if (const int e = WriteAll(out, buffer.get(), piece)) return e;
        size -= piece;
    }
    return 0;
}

// A file's data (fdatasync), or a folder's entries (fsync).
int SyncPath(const QString& path, bool folder) {
    // A folder needs O_DIRECTORY and fsync so the new entries themselves reach the disk.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    if (fd.get() < 0) return errno;
    if ((folder ? ::fsync(fd.get()) : ::fdatasync(fd.get())) != 0) return errno;
    // The close's own errno is returned, so a failure there fails the sync.
    return fd.Close();
}

}  // namespace

SplitError SplitError::FromErrno(int number) {
    return SplitError{number, QString::fromLocal8Bit(std::strerror(number))};
}

QByteArray WaveHeader(int channels, int32_t rate, int bits, int64_t frames) {
    // Example: 2 channels of 16 bits give 4 bytes per frame, so 1000 frames mean 4000 data bytes;
    // negative frames count as 0.
    const uint64_t blockAlign = uint64_t(bits / 8) * uint64_t(channels);
    const auto h = audio::MakeWavHeader(channels, uint32_t(rate), bits,
                                        uint64_t(std::max<int64_t>(0, frames)) * blockAlign);
    return QByteArray(reinterpret_cast<const char*>(h.data()), qsizetype(h.size()));
}

int WriteWaveHeader(int fd, int channels, int32_t rate, int bits, int64_t frames) {
    const QByteArray header = WaveHeader(channels, rate, bits, frames);
    return WriteAll(fd, header.constData(), header.size());
}

SplitError WriteTrackFile(int sourceFd, const audio::WavLayout& source, const QString& file,
                          int64_t startFrame, int64_t frames, int64_t chunkBytes, CopyMethod method,
                          core::WorkJournal* journal, bool* made) {
    if (made) *made = false;
    const int64_t blockAlign = source.blockAlign;
    // A piece is at least one frame's bytes and at most kMaxChunkBytes, so a zero or huge setting
    // still copies in bounded steps.
    const int64_t chunk = std::clamp<int64_t>(chunkBytes, blockAlign > 0 ? blockAlign : 1, kMaxChunkBytes);
    // O_EXCL makes a file or link already at the name fail with EEXIST, so nothing of someone
    // else's is overwritten.
    Fd out(journal ? journal->Create(file, 0644)
                   : ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) return SplitError::FromErrno(errno);
    // Set as soon as the file exists, so the caller can remove a partial file after any later
    // failure.
    if (made) *made = true;

    if (const int e = WriteWaveHeader(out.get(), source.channels, int32_t(source.sampleRate), source.bits, frames))
        return SplitError::FromErrno(e);

    const int64_t dataBytes = std::max<int64_t>(0, frames) * blockAlign;
    const int64_t skip = std::max<int64_t>(0, startFrame) * blockAlign;
    // Example: 4-byte frames, 4000 data bytes, startFrame 900, 200 frames: skip 3600, want 800,
    // present 400 bytes; the other 400 become silence. A start past the data gives 0.
    const int64_t present = std::clamp<int64_t>(source.dataBytes - skip, 0, dataBytes);
    int64_t offset = source.dataOffset + skip;
    int64_t copied = 0;
    if (present > 0) {
        bool fallback = method == CopyMethod::ReadWrite;
        if (!fallback) {
            if (const int e = CopyRange(sourceFd, &offset, out.get(), present, chunk, &copied, &fallback))
                return SplitError::FromErrno(e);
        }
        // Copies present − copied, the remainder after a partial copy_file_range, or everything
        // when ReadWrite was chosen.
        if (fallback) {
            int64_t more = 0;
            if (const int e = ReadWrite(sourceFd, &offset, out.get(), present - copied, chunk, &more))
                return SplitError::FromErrno(e);
            copied += more;
        }
    }
    // Past the recording's end (a rounded length, or a mark beyond a short take): silence.
    const char silence = source.bits == 8 ? char(128) : char(0);
    // Also pads when the copy stopped early because the source ended before present bytes.
    if (const int e = WriteSilence(out.get(), dataBytes - copied, chunk, silence))
        return SplitError::FromErrno(e);
    // The close is checked, so an error reported only at close fails the track.
    if (const int e = out.Close()) return SplitError::FromErrno(e);
    return {};
}

// Files before the folder; the first failure stops the loop. An empty folder means the current
// directory.
SplitError SyncFiles(const QStringList& files, const QString& folder) {
    for (const QString& f : files)
        if (const int e = SyncPath(f, false)) return SplitError::FromErrno(e);
    if (const int e = SyncPath(folder.isEmpty() ? QStringLiteral(".") : folder, true))
        return SplitError::FromErrno(e);
    return {};
}

bool WriteRecordingXml(const QString& xmlPath, const QString& folder, int trackCount) {
    const tracklist::TrackList list(xmlPath);
    if (!list.SetCount(trackCount)) return false;
    // Count is written first, then each track's file name and name; the first failed write returns
    // false.
    for (int n = 1; n <= trackCount; ++n) {
        if (!list.SetValue(n, tracklist::TrackList::kFilename, TrackFileName(folder, n))) return false;
        // Each track is named as its file until the user names it.
        if (!list.SetValue(n, tracklist::TrackList::kName, QStringLiteral("Track ") + QString::number(n))) return false;
    }
    return true;
}

bool DeleteTrackFiles(const QString& folder, int upTo, QString* failedPath, int* failedError) {
    for (int n = 1; n <= upTo; ++n) {
        const QString path = TrackFileName(folder, n);
        // unlink removes a link itself; a name that does not exist counts as removed.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            // errno is saved before the QString assignment, which could change it.
            if (failedError) *failedError = errno;
            if (failedPath) *failedPath = path;
            return false;
        }
    }
    return true;
}

}  // namespace tracks
