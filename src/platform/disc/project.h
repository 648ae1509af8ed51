#pragma once
// What both back ends share: the project (the CD list's files, judged without decoding), the
// write options, the worker that turns every track into CD PCM (cache files for tracks that are
// not 16-bit stereo 44.1 kHz already), and the one place a write's end is reported.
#include "platform/disc/disc.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace disc {

struct ProjectTrack {
    QString path;
    // CD PCM straight from the file (a 16-bit stereo 44.1 kHz WAV); else decoded into cacheFile.
    bool direct = false;
    uint64_t dataOffset = 0;
    // PCM bytes: exact for a direct WAV and after caching, estimated from the container before.
    int64_t pcmBytes = 0;
    QString cacheFile;
    int64_t Blocks() const { return BlocksForBytes(pcmBytes); }
};

// Judges a file without decoding it. False with `error` set when FFmpeg finds no decodable audio.
bool ProbeAudioFile(const QString& path, ProjectTrack& track, QString* error);

// Reads one track's CD PCM in large sequential pieces: from the WAV's data or the cache file.
class TrackPcm {
public:
    ~TrackPcm();
    bool Open(const ProjectTrack& track, QString* error);
    // Fills up to `bytes`; fewer only at the end of the track's PCM.
    size_t Read(uint8_t* out, size_t bytes);

private:
    std::FILE* file_ = nullptr;
    int64_t left_ = 0;
};

class ProjectEngine : public Engine {
    Q_OBJECT
public:
    explicit ProjectEngine(QObject* parent = nullptr);
    ~ProjectEngine() override;

    void ClearProject() override;
    void AddFile(const QString& path, int position, bool& ok) override;
    void RemoveTrack(int position) override;
    int ProjectTrackCount() override;
    int64_t ProjectSize() override;
    void EngineOptionB(int value) override;
    void WriteSpeed(int speed) override;
    void BufferUnderrunProtection(bool on) override;
    void EngineOptionA(int value) override;
    void SetTestMode(bool on) override;
    bool TestMode() override;
    void CancelWrite() override;
    bool Writing() const override { return writing_; }

protected:
    // Every public call, for the virtual writer's log.
    virtual void LogCall(const QString& name, const QString& argsJson, const QString& resultJson);

    // Marks a write as running; false when one runs already.
    bool BeginWrite();
    // From any thread: a progress report. Reports of one status that come faster than the window
    // takes them are merged into the latest; the latest and every change of status (and every
    // `force`d report) are delivered, in order.
    void PostProgress(int overall, int track, int trackPercent, int status, bool force = false);
    // From any thread: the write's one end (status 9, 10, or 11 with the error). Later ends of the
    // same write are dropped.
    void PostEnd(int status, const EngineError& error = {});
    // From the worker: asks the user-interface thread's handler about a file; true to go on.
    bool AskFileWarning(const FileError& error);
    // Runs `job` on the worker thread.
    void RunWorker(std::function<void()> job);
    void JoinWorker();

    // Worker: decodes every track that is not CD PCM into the private cache folder (status 1),
    // checking free space first; exact sizes are known afterwards. False with `error` set, or
    // on cancel (error kind 0).
    bool CacheTracks(std::vector<ProjectTrack>& tracks, EngineError& error);
    // Worker: reports Preparing, caches the tracks and checks they fit the disc's `capacity`
    // blocks. False when the write has ended already (cancelled, or failed with
    // `deviceErrorCode` when the tracks are too large).
    bool PrepareTracks(std::vector<ProjectTrack>& tracks, int64_t capacity, int deviceErrorCode);
    // Removes the cache folder and its files.
    void RemoveCache();

    std::vector<ProjectTrack> tracks_;
    bool closeDisc_ = false;
    int speed_ = 0;
    bool underrun_ = false;
    bool testMode_ = false;
    std::atomic<bool> cancel_{false};
    bool writing_ = false;

private:
    struct ProgressReport {
        int overall, track, trackPercent, status, writeId;
        bool keep;  // never merged into a later report
    };
    void DeliverProgress();
    void DeliverEnd(int status, const EngineError& error, int writeId);

    std::thread worker_;
    std::mutex progressMutex_;
    std::vector<ProgressReport> pendingProgress_;  // guarded by progressMutex_
    bool progressPosted_ = false;                  // a delivery is queued; guarded too
    std::atomic<int> writeId_{0};
    int endedWrite_ = 0;
    QString cacheFolder_;
};

QString JsonText(const QString& text);

// A file's failure: `kind` 2 for the output file, 3 for a source file; its text is the error's.
EngineError FileFailure(int kind, const QString& text, int code, const QString& path);

// A file's failure: `kind` 2 for the output file, 3 for a source file; the text is the error's too.
EngineError FileFailure(int kind, const QString& text, int code, const QString& path);

}  // namespace disc
