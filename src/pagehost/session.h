#pragma once
// The state the wizard's pages share, owned by the main window and grouped by subject.
#include "core/made_files.h"

#include <QString>
#include <vector>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace pagehost {

struct RecordingState {
    // Recording folder, always ending in "/" once set.
    QString RecordDirectory;
    // The take: the recording folder + "recording.wav".
    QString RecordingFile;
    // A usable take exists: leaving asks first and the temporary files are deleted at exit.
    bool HasRecording = false;
    // Profile length in seconds and the flip pause in seconds (below 1: no pause).
    int32_t RecordLimit = 0;
    int16_t FlipSecond = 0;
};

// Advanced\Waveform values read at start-up.
struct WaveformOptions {
    int16_t DrawScale = 20;
    int16_t MinRecordingLength = 1;
    int16_t MinTrackSize = 1500;
    int16_t MinTrackSpacing = 25;
};

// The recording as the waveform page drew it.
struct WaveformState {
    // Drawn width in waveform units (DrawScale × WaveSeconds) and the length in whole seconds.
    int32_t WaveWidth = 0;
    int32_t WaveSeconds = 0;
    int32_t WaveSampleRate = 0;
    // Waveform units the picture moves per step of the scroll bar.
    int32_t ScrollStep = 1;
    // The recording's header was accepted by the last load.
    bool WaveLoaded = false;
    // Why the last load refused a recording it could read but not draw, as a line for the
    // user; empty when it drew it or refused its header.
    QString WaveRefusal;
};

// The track marks' selection and the split recording's track list.
// A track mark as the waveform page leaves it for the split, in waveform units.
struct MarkRange {
    double left = 0;
    double width = 0;
};

struct TrackState {
    // The marks, in index order, as the waveform page's Next hands them on to the split.
    std::vector<MarkRange> Marks;
    // The selected mark, -1 for none; the range Play plays, in whole seconds.
    int16_t SelTrack = -1;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    int TrackCount = 0;
    QString RecordingXmlPath;
    // "Recording " + the split's time (24-hour hours and minutes) + two blanks + its short date:
    // the playlist's title and file name.
    QString PlaylistTitle;
};

// The format chosen on the output page.
enum class OutputFormat { None, MP3, WMA, AudioCD, Wave };

struct OutputState {
    // What the output page's options show; the finish page offers its actions by it.
    OutputFormat Chosen = OutputFormat::None;
    // An encoding runs.
    bool ConversionBusy = false;
    // The track whose tags the MP3 or WMA page shows (-1 before the first).
    int OutputTrackIndex = 0;
    // The tag list is being refilled: its click handler saves nothing.
    bool TagListUpdating = false;
    // The mouse holds a preview slider (either tag page): the preview timer leaves it alone.
    bool SliderDragging = false;
    // The folder the last accepted save-in check chose, absolute and ending in "/".
    QString DestFolder;
    // A save-in text typed or browsed on the MP3 or WMA page that settings.xml did not take (the
    // box is stored as it is typed); tried again, and said once if it still fails, as the page
    // is left. Empty when nothing is lost.
    std::optional<QString> UnsavedSaveIn;
    // The files the last MP3 and WMA runs made, in track order (where they were made).
    QStringList MP3CompressedFilenames;
    QStringList WMACompressedFilenames;
};

class BusyScope;

struct Session {
    RecordingState Recording;
    WaveformOptions Waveform;
    WaveformState Wave;
    TrackState Tracks;
    OutputState Output;
    QString ProfilesFilePath;
    // The files this run made at the program's fixed names in the recording folder (the take,
    // the level monitor's file, the track files). A file at such a name that is not one of them
    // is the user's: replaced only when the user says so, and never removed by an exit or a new
    // recording.
    core::MadeFiles Made;

    // A file in the recording folder; the folder's trailing "/" is added when missing.
    QString RecordFolderPath(const QString& fileName) const;
    // The file at `path` is this run's to replace or remove without asking: the run made it, or
    // it lies in the program's own private folder, where nothing is the user's.
    bool OwnsFile(const QString& path) const;

    // A nested event loop runs (drawing, splitting, encoding, waiting for the CD program):
    // closing the window, Back and Exit must not free or hide what it works on.
    bool Busy() const { return busyDepth_ > 0; }
    // What the innermost busy scope does ("drawing", "splitting", ...); empty when not busy.
    QString BusyWhat() const { return busyWhat_; }

private:
    friend class BusyScope;
    int busyDepth_ = 0;
    QString busyWhat_;
};

// Marks the session busy for its lifetime; scopes nest.
class BusyScope {
public:
    BusyScope(Session& session, const QString& what);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Session& session_;
    QString previous_;
};

}  // namespace pagehost
