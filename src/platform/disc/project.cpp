/*
 * Keeps an engine's project of probed audio files and its write options, and gives the back ends
 * their shared write machinery. A back end's start calls BeginWrite, then runs PrepareTracks on
 * the worker thread, which decodes every source that is not CD PCM into a temporary folder and
 * checks the total against the disc. Progress and end reports may be posted from any thread; they
 * are queued and emitted on the engine's own thread, and DeliverEnd ends each write once, joining
 * the worker and removing the cache. TrackPcm reads one track's PCM bytes from a WAV's data range
 * or from its cache file.
 */
#include "platform/disc/project.h"

#include "core/paths.h"
#include "platform/audio/decoder.h"
#include "platform/audio/wav_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace disc {

namespace {

constexpr size_t kChunk = 1 << 20;

QString AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

QString JsonText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            else out += c;
        }
    }
    return out + QChar('"');
}

EngineError FileFailure(int kind, const QString& text, int code, const QString& path) {
    EngineError error;
    error.ErrorKind = kind;
    error.FileErrorInfo = {text, code, path};
    error.ErrorText = text;
    return error;
}

// The track is reset first, so a failed probe keeps nothing from an earlier file. Only an FFmpeg
// failure returns false, with its text in error.
bool ProbeAudioFile(const QString& path, ProjectTrack& track, QString* error) {
    track = ProjectTrack{};
    track.path = path;
    if (const auto wav = audio::ReadWavLayout(QFile::encodeName(path).toStdString())) {
        // Only 16-bit stereo PCM at 44,100 Hz is CD PCM already, and is written straight from the
        // file with no cache.
        if (wav->formatTag == 1 && wav->channels == 2 && wav->sampleRate == 44100 && wav->bits == 16) {
            track.direct = true;
            track.dataOffset = uint64_t(wav->dataOffset);
            track.pcmBytes = wav->dataBytes;
            return true;
        }
        // Another PCM layout is decoded to CD PCM for the write.
        if (wav->sampleRate > 0) {
            // The length is resampled to 44,100 Hz at 4 bytes a frame: 22,050 frames at 22,050 Hz
            // give 44,100 × 4 = 176,400 bytes.
            track.pcmBytes = int64_t(std::llround(double(wav->frames) * 44100.0 / wav->sampleRate)) * 4;
            return true;
        }
    }
    // Anything else must hold an audio stream FFmpeg can decode; its length comes from the
    // container until the write decodes it.
    AVFormatContext* format = nullptr;
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int rc = avformat_open_input(&format, url.constData(), nullptr, nullptr);
    if (rc < 0) {
        if (error) *error = AvText(rc);
        return false;
    }
    bool ok = false;
    rc = avformat_find_stream_info(format, nullptr);
    if (rc >= 0) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (index >= 0 && codec) {
            const AVStream* stream = format->streams[index];
            double seconds = 0;
            // The stream's duration counts in its own time base, the container's in AV_TIME_BASE
            // units; with neither, the length is 0 and the probe still succeeds.
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                seconds = stream->duration * av_q2d(stream->time_base);
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                seconds = double(format->duration) / AV_TIME_BASE;
            track.pcmBytes = int64_t(std::llround(seconds * 44100.0)) * 4;
            ok = true;
        } else if (error) {
            *error = index < 0 ? AvText(index) : QStringLiteral("No decoder for the audio stream");
        }
    } else if (error) {
        *error = AvText(rc);
    }
    avformat_close_input(&format);
    return ok;
}

TrackPcm::~TrackPcm() {
    if (file_) std::fclose(file_);
}

// left_ caps reading at pcmBytes, so nothing past a WAV's data range comes back.
bool TrackPcm::Open(const ProjectTrack& track, QString* error) {
    const QString path = track.direct ? track.path : track.cacheFile;
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file_ || (track.direct && fseeko(file_, off_t(track.dataOffset), SEEK_SET) != 0)) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    left_ = track.pcmBytes;
    return true;
}

// A short read or read error ends the track by zeroing left_, so later calls return 0.
size_t TrackPcm::Read(uint8_t* out, size_t bytes) {
    if (!file_ || left_ <= 0) return 0;
    const size_t want = size_t(std::min<int64_t>(left_, int64_t(bytes)));
    const size_t got = std::fread(out, 1, want, file_);
    left_ -= int64_t(got);
    if (got < want) left_ = 0;
    return got;
}

ProjectEngine::ProjectEngine(QObject* parent) : Engine(parent) {}

// cancel_ stops a running decode or AskFileWarning's wait, so the join does not sit out the whole
// cache.
ProjectEngine::~ProjectEngine() {
    cancel_ = true;
    JoinWorker();
    RemoveCache();
}

// Discards everything here; callers still pass the arguments as a JSON array and the result as
// JSON text.
void ProjectEngine::LogCall(const QString&, const QString&, const QString&) {}

void ProjectEngine::ClearProject() {
    tracks_.clear();
    LogCall("ClearProject", "[]", "null");
}

// Positions count from 1: below 1 inserts at the front, past the end appends (position 7 in a
// 3-track project becomes the fourth). The 100th file is refused, and a probe's error text is
// dropped.
void ProjectEngine::AddFile(const QString& path, int position, bool& ok) {
    ProjectTrack track;
    ok = int(tracks_.size()) < kMaxTracks && ProbeAudioFile(path, track, nullptr);
    if (ok) {
        const size_t at = position < 1 ? 0 : std::min(size_t(position - 1), tracks_.size());
        tracks_.insert(tracks_.begin() + ptrdiff_t(at), track);
    }
    LogCall("AddFile", QStringLiteral("[%1,%2]").arg(JsonText(path)).arg(position),
            ok ? "true" : "false");
}

void ProjectEngine::RemoveTrack(int position) {
    if (position >= 1 && position <= int(tracks_.size()))
        tracks_.erase(tracks_.begin() + (position - 1));
    LogCall("RemoveTrack", QStringLiteral("[%1]").arg(position), "null");
}

int ProjectEngine::ProjectTrackCount() {
    return int(tracks_.size());
}

int64_t ProjectEngine::ProjectSize() {
    int64_t blocks = 0;
    for (const ProjectTrack& t : tracks_) blocks += t.Blocks();
    return blocks;
}

void ProjectEngine::EngineOptionB(int value) {
    closeDisc_ = value == 1;
    LogCall("EngineOptionB", QStringLiteral("[%1]").arg(value), "null");
}
void ProjectEngine::WriteSpeed(int speed) {
    speed_ = speed;
    LogCall("WriteSpeed", QStringLiteral("[%1]").arg(speed), "null");
}
void ProjectEngine::BufferUnderrunProtection(bool on) {
    underrun_ = on;
    LogCall("BufferUnderrunProtection", on ? "[true]" : "[false]", "null");
}
void ProjectEngine::EngineOptionA(int value) {
    LogCall("EngineOptionA", QStringLiteral("[%1]").arg(value), "null");
}
void ProjectEngine::SetTestMode(bool on) {
    testMode_ = on;
    LogCall("TestMode", on ? "[true]" : "[false]", "null");
}
bool ProjectEngine::TestMode() {
    return testMode_;
}

void ProjectEngine::CancelWrite() {
    LogCall("CancelWrite", "[]", "null");
    cancel_ = true;
}

// Refuses while a write runs. Joining reaps a worker left by an earlier write, and the new
// writeId_ makes that write's still-queued reports be dropped.
bool ProjectEngine::BeginWrite() {
    if (writing_) return false;
    JoinWorker();
    cancel_ = false;
    writing_ = true;
    ++writeId_;
    return true;
}

// Called from the worker or the engine's thread. Three CachingImage reports in a row collapse into
// the last; a forced report is never replaced, and only one DeliverProgress is queued at a time.
void ProjectEngine::PostProgress(int overall, int track, int trackPercent, int status, bool force) {
    const ProgressReport report{overall, track, trackPercent, status, writeId_.load(), force};
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        // Reports of the same status that come faster than the window takes them are merged into
        // the latest, which is always delivered; a change of status is never merged away.
        if (!force && !pendingProgress_.empty() && !pendingProgress_.back().keep &&
            pendingProgress_.back().status == status)
            pendingProgress_.back() = report;
        else
            pendingProgress_.push_back(report);
        post = !progressPosted_;
        progressPosted_ = true;
    }
    if (post) QMetaObject::invokeMethod(this, [this] { DeliverProgress(); }, Qt::QueuedConnection);
}

// The flag clears with the swap, so a report posted during emission queues a fresh delivery.
// Reports of an earlier write, or of one already ended, are dropped.
void ProjectEngine::DeliverProgress() {
    std::vector<ProgressReport> reports;
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        reports.swap(pendingProgress_);
        progressPosted_ = false;
    }
    for (const ProgressReport& r : reports)
        if (r.writeId == writeId_ && endedWrite_ != r.writeId)
            Q_EMIT Progress(r.overall, r.track, r.trackPercent, r.status);
}

// The id is taken now, so an end posted for one write cannot end the next; on the engine's thread
// it is delivered at once.
void ProjectEngine::PostEnd(int status, const EngineError& error) {
    const int id = writeId_;
    if (QThread::currentThread() == thread()) {
        DeliverEnd(status, error, id);
        return;
    }
    QMetaObject::invokeMethod(this, [this, status, error, id] { DeliverEnd(status, error, id); },
                              Qt::QueuedConnection);
}

// Only a write's first end counts, so a cancel racing a failure reports just one of them. The last
// Progress carries 100 only for Finished, and Error follows only status 11.
void ProjectEngine::DeliverEnd(int status, const EngineError& error, int writeId) {
    if (endedWrite_ == writeId) return;
    endedWrite_ = writeId;
    writing_ = false;
    JoinWorker();
    RemoveCache();
    Q_EMIT Progress(status == Finished ? 100 : 0, 0, status == Finished ? 100 : 0, status);
    if (status == Failed) Q_EMIT Error(error);
}

// Blocks the calling thread until a handler on the engine's thread answers, so it must not be
// called on that thread. The promise is shared so the queued call may outlive a wait that a cancel
// ended with false.
bool ProjectEngine::AskFileWarning(const FileError& error) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, error, answer] {
            FileError copy = error;
            bool goOn = false;
            Q_EMIT FileWarning(copy, goOn);
            answer->set_value(goOn);
        },
        Qt::QueuedConnection);
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (cancel_) return false;
    return result.get();
}

// A joinable std::thread must be joined before it is reassigned, or the program terminates.
void ProjectEngine::RunWorker(std::function<void()> job) {
    JoinWorker();
    worker_ = std::thread(std::move(job));
}

void ProjectEngine::JoinWorker() {
    // A thread cannot join itself, so a call from the worker skips the join.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

// A cancel returns false with error untouched; PrepareTracks reports that as Cancelled.
bool ProjectEngine::CacheTracks(std::vector<ProjectTrack>& tracks, EngineError& error) {
    int64_t estimate = 0;
    for (const ProjectTrack& t : tracks)
        if (!t.direct) estimate += t.pcmBytes;
    if (std::none_of(tracks.begin(), tracks.end(), [](const ProjectTrack& t) { return !t.direct; }))
        return true;

    const QString base = core::TemporaryFolder();
    QDir().mkpath(base);
    {
        QTemporaryDir dir(base + "discwright-cache-XXXXXX");
        if (!dir.isValid()) {
            error = FileFailure(2, dir.errorString(), EIO, base);
            return false;
        }
        // The folder outlives the QTemporaryDir; cacheFolder_ is set before any later failure, so
        // RemoveCache still deletes it when the write ends.
        dir.setAutoRemove(false);
        cacheFolder_ = dir.path();
    }
    // A little room beyond the containers' lengths: they are estimates until decoded.
    const int64_t needed = estimate + estimate / 20 + (1 << 20);
    const QStorageInfo storage(cacheFolder_);
    if (storage.isValid() && storage.bytesAvailable() < needed) {
        error = FileFailure(2, QString::fromLocal8Bit(std::strerror(ENOSPC)), ENOSPC, cacheFolder_);
        return false;
    }

    int64_t done = 0;
    std::vector<uint8_t> buffer(kChunk);
    for (size_t i = 0; i < tracks.size(); ++i) {
        ProjectTrack& t = tracks[i];
        if (t.direct) continue;
        const int number = int(i) + 1;
        PostProgress(estimate ? int(done * 100 / estimate) : 0, number, 0, CachingImage, true);
        std::string decodeError;
        auto source = audio::OpenPcmSource(QFile::encodeName(t.path).toStdString(), &decodeError,
                                           &audio::kCdFormat);
        if (!source) {
            error = FileFailure(3, QString::fromStdString(decodeError), 0, t.path);
            return false;
        }
        // Named by project position: the third track becomes track-03.pcm.
        t.cacheFile = QStringLiteral("%1/track-%2.pcm").arg(cacheFolder_).arg(number, 2, 10, QChar('0'));
        std::FILE* out = std::fopen(QFile::encodeName(t.cacheFile).constData(), "wb");
        if (!out) {
            const int e = errno;
            error = FileFailure(2, QString::fromLocal8Bit(std::strerror(e)), e, t.cacheFile);
            return false;
        }
        int64_t bytes = 0;
        for (;;) {
            if (cancel_) {
                std::fclose(out);
                return false;
            }
            const size_t got = source->Read(buffer.data(), buffer.size());
            if (got == 0) break;
            if (std::fwrite(buffer.data(), 1, got, out) != got) {
                const int e = errno;
                std::fclose(out);
                error = FileFailure(2, QString::fromLocal8Bit(std::strerror(e)), e, t.cacheFile);
                return false;
            }
            bytes += int64_t(got);
            // Capped at the estimate, since decoding may yield more than the container promised.
            const int64_t shown = std::min(done + bytes, estimate);
            const int trackPercent = t.pcmBytes > 0 ? int(std::min<int64_t>(100, bytes * 100 / t.pcmBytes)) : 0;
            PostProgress(estimate ? int(shown * 100 / estimate) : 0, number, trackPercent, CachingImage);
        }
        if (std::fclose(out) != 0) {
            const int e = errno;
            error = FileFailure(2, QString::fromLocal8Bit(std::strerror(e)), e, t.cacheFile);
            return false;
        }
        // done advances by the estimate to keep percents on its scale; pcmBytes becomes the
        // decoded length, which Blocks and the burn then use.
        done += t.pcmBytes;
        t.pcmBytes = bytes;
    }
    return true;
}

// Blocks are summed after caching, once pcmBytes holds decoded lengths. Capacity 0, as without a
// disc, fails any project; 360,000 blocks against 359,849 fail too.
bool ProjectEngine::PrepareTracks(std::vector<ProjectTrack>& tracks, int64_t capacity, int deviceErrorCode) {
    PostProgress(0, 0, 0, Preparing, true);
    EngineError error;
    if (!CacheTracks(tracks, error)) {
        PostEnd(cancel_ ? Cancelled : Failed, error);
        return false;
    }
    int64_t blocks = 0;
    for (const ProjectTrack& t : tracks) blocks += t.Blocks();
    if (blocks > capacity) {
        EngineError e;
        e.ErrorKind = 1;
        e.ErrorText = QStringLiteral("The tracks need %1 blocks; the disc holds %2.").arg(blocks).arg(capacity);
        e.DeviceErrorInfo = {deviceErrorCode, QStringLiteral("Audio tracks larger than the disc"),
                             QStringLiteral("FAILURE"), e.ErrorText};
        PostEnd(Failed, e);
        return false;
    }
    return true;
}

// Nothing to do when no cache folder was made.
void ProjectEngine::RemoveCache() {
    if (cacheFolder_.isEmpty()) return;
    QDir(cacheFolder_).removeRecursively();
    cacheFolder_.clear();
}

}  // namespace disc
