#pragma once
// What a wizard page needs of the main window. Pages never include the main window itself;
// the main window implements this interface and tests use a fake.
#include <QString>

class QWidget;
class QPushButton;

namespace audio { class AudioRecord; class AudioPlay; }

namespace wizard {

struct Session;

// The page panels, in the order the main window declares them.
enum class Page {
    Welcome, Connect, Volume, RecordFrom, Record, Waveform, Split, Output,
    MP3, MP3Compress, WMA, WMACompress, WaveCopy, Finish,
};
// The panel's object name ("picWelcome", "picRecordFrom", ...).
QString PageObjectName(Page page);

class WizardHost {
public:
    virtual ~WizardHost() = default;

    virtual QWidget* HostWindow() = 0;               // owner of dialogs and message boxes
    virtual QWidget* Panel(Page page) = 0;           // the page's panel; pages fill their own
    virtual bool IsPageVisible(Page page) = 0;       // the panel's own visibility flag
    virtual void ShowPage(Page page) = 0;
    virtual void HidePage(Page page) = 0;

    virtual QPushButton* cmdNext() = 0;
    virtual QPushButton* cmdBack() = 0;
    virtual QPushButton* cmdCancel() = 0;

    virtual Session& State() = 0;
    virtual audio::AudioRecord& Recorder() = 0;
    virtual audio::AudioPlay& Player() = 0;

    virtual void ShowTutorialPage() = 0;
    virtual void RunNext() = 0;  // cmdNext_Click

    // The waveform page's own steps, used when the recording hands over to it.
    virtual void DisableWaveformButtons(bool enable) = 0;
    // Reads the finished recording into the waveform page; false when its header is not
    // accepted (the recording is damaged).
    virtual bool LoadWaveform() = 0;
    // After a successful load: draw, select the whole recording, detect the tracks.
    virtual void ShowLoadedWaveform() = 0;
};

}  // namespace wizard
