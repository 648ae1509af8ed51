#pragma once
// The split page (picSplit): cutting the recording into one WAV file per track and writing the
// track list, recording.xml. A failure leaves recording.wav as it was and puts the user back on
// the waveform page with the marks.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"
#include "platform/audio/wav_file.h"
#include "tracks/split_plan.h"
#include "tracks/track_writer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QLabel;
class QProgressBar;

namespace pagehost { class WizardHost; }
namespace core { class WorkJournal; }

namespace tracks {


class SplitPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit SplitPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::Split; }
    // From the waveform page: the split runs.
    bool Enter() override {
        StartSplitTracks();
        return true;
    }

    void StartSplitTracks();
    // Whether the split may replace what stands at the names of tracks 1 to `upTo` and at
    // recording.xml in the recording folder: true when only this run's own track files, the
    // program's own track list (or nothing) stand there, or when the user, asked about the
    // others, answers Yes. A folder at one of the names is said, and answers false.
    bool MayReplaceTrackNames(int upTo);
    // Deletes "Track 1.wav" … "Track <upTo>.wav" of the recording folder; false when one could
    // not be removed.
    bool DeleteExistingTracks(int upTo);
    // Reads the recording's header; on a rejection the box, and WaveHeaderError is set.
    void ReadWaveHeader(const QString& path);
    SplitError SplitRecording();
    SplitError SplitTrack(int64_t startSeconds, int64_t lengthSeconds, const QString& file);

    bool WaveHeaderError = false;
    std::vector<TrackSpan> Tracks;
    // Reads and writes through one buffer instead of copy_file_range (tests of the fallback).
    CopyMethod copyMethod = CopyMethod::Auto;

    QLabel* lblSplitTrack = nullptr;
    QProgressBar* barTrack = nullptr;

private:
    // Undoes this split's files and puts the waveform page back with its marks.
    void SplitFailed(const SplitError& error);
    // recording.xml at `path` is the program's own track list (or lies in its private folder).
    bool IsOwnTrackList(const QString& path) const;
    // As DeleteExistingTracks; on a failure the name that stayed and the removal's errno.
    bool ClearTrackNames(int upTo, QString* failedPath, int* failedError);
    // Says that `path` stands in the way of the split and why its removal failed.
    void NameNotCleared(const QString& path, int error);
    // Makes the track list for `count` tracks under a name of its own beside `listPath`, named
    // in `journal`; its path, or "" when it could not be written (nothing of it is left then).
    QString WriteTrackList(core::WorkJournal& journal, const QString& listPath, const QString& folder, int count);

    pagehost::WizardHost& host_;
    // The journal of the split under way, which names each track file as it is made.
    core::WorkJournal* journal_ = nullptr;
    // The track files this split made: a failure removes these and no file that stands at a
    // track's name for another reason.
    QStringList made_;
    QString waveFileName_;
    audio::WavLayout layout_;
    int64_t chunkBytes_ = kDefaultChunkBytes;
};

}  // namespace tracks
