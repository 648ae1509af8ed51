#pragma once
// The waveform page (picWaveform): the recording drawn, its track marks, detection and playing.
// The check box that switches automatic detection lives on the profile page's panel but
// belongs to the detection, so this page builds and owns it.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QCheckBox;

namespace pagehost { class WizardHost; }

namespace tracks {

class WaveformPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit WaveformPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::Waveform; }
    // From the record page: reads and draws the take, proposes the marks. False when the
    // recording's header is not accepted (the recording is damaged).
    bool Enter() override;
    // Next: at least one mark, the one-time question, then the split.
    void Next() override;
    // A new recording: the marks go.
    void Reset() override { UnloadTrackMarks(); }

    // Reads the finished recording; false when its header is not accepted.
    bool LoadWaveform();
    // After a successful load: draw, select the whole recording, detect the tracks.
    void ShowLoadedWaveform();
    // Enables (true) or disables the play, stop, slide, combine, split and add buttons.
    void DisableWaveformButtons(bool enable);
    // Reads the track-detection options at start-up.
    void DetectTracksLoad();
    // Stops playback of the recording.
    void cmdWaveStop_Click();
    // Whether the first track mark is shown.
    bool FirstTrackMarkVisible() const;
    // Removes every track mark but the first and hides the first.
    void UnloadTrackMarks();

    // The automatic-detection switch; setting it from code runs its handler when it changes.
    void SetAutoSplit(bool on);
    void chkAutoSplit_Click();
    QCheckBox* chkAutoSplit = nullptr;

private:
    pagehost::WizardHost& host_;
};

}  // namespace tracks
