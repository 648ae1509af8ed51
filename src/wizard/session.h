#pragma once
// The state the wizard's pages share, owned by the main window.
#include <QString>
#include <cstdint>

namespace wizard {

struct Session {
    // Recording folder, always ending in "/" once set.
    QString RecordDirectory;
    // Recording folder + "recording.wav".
    QString RecordingFile;
    // A usable take exists: leaving asks first and the temporary files are deleted at exit.
    bool HasRecording = false;
    // Profile length in seconds and the flip pause in seconds (below 1: no pause).
    int32_t RecordLimit = 0;
    int16_t FlipSecond = 0;
    // Advanced\Waveform values read at start-up.
    int16_t DrawScale = 20;
    int16_t MinRecordingLength = 1;
    int16_t MinTrackSize = 1500;
    int16_t MinTrackSpacing = 25;
    // An encoding runs.
    bool ConversionBusy = false;
    // Track list of the split recording.
    int TrackCount = 0;
    QString RecordingXmlPath;
    QString ProfilesFilePath;
};

}  // namespace wizard
