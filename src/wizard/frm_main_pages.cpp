// The page machine: Next and Back test the visible panels in a fixed order and act on the first.
// Each branch hands over to the page object; the welcome and connect pages are the window's own.
#include "wizard/frm_main.h"

#include "common/message_box.h"
#include "output/compress_page.h"
#include "output/finish_page.h"
#include "output/mp3_page.h"
#include "output/output_page.h"
#include "output/wave_copy_page.h"
#include "output/wma_page.h"
#include "tracks/waveform_page.h"
#include "wizard/profile_page.h"
#include "wizard/record_page.h"
#include "wizard/volume_page.h"

#include <QPushButton>

namespace wizard {

// When several panels are visible at once, the first match in this fixed order wins, with MP3,
// WaveCopy and WMA tested before the welcome page. Only the WaveCopy, Welcome and Connect branches
// call ShowTutorialPage here after the move.
void frmMain::cmdNext_Click() {
    if (IsPageVisible(Page::MP3)) {
        mp3Page_->Next();
        return;
    }
    if (IsPageVisible(Page::WaveCopy)) {
        waveCopyPage_->Next();
        ShowTutorialPage();
        return;
    }
    if (IsPageVisible(Page::WMA)) {
        wmaPage_->Next();
        return;
    }
    if (IsPageVisible(Page::Welcome)) {
        WelcomePageNext();
        ShowTutorialPage();
        return;
    }
    if (IsPageVisible(Page::Connect)) {
        ConnectPageNext();
        ShowTutorialPage();
        return;
    }
    if (IsPageVisible(Page::Volume)) {
        volumePage_->Next();
        return;
    }
    if (IsPageVisible(Page::RecordFrom)) {
        profilePage_->Next();
        return;
    }
    if (IsPageVisible(Page::Waveform)) {
        waveformPage_->Next();
        return;
    }
    if (IsPageVisible(Page::Record)) {
        recordPage_->Next();
        return;
    }
    // The choice is read before Next runs, so whether control falls through depends on the state
    // the user clicked in, not on what Next leaves behind.
    if (IsPageVisible(Page::Output)) {
        const bool chosen = outputPage_->HasChoice();
        outputPage_->Next();
        if (chosen) return;
        // No option selected: the finish page is tested next.
    }
    // Reached when no panel above is visible, or from the Output page with nothing chosen; if
    // Finish is not visible either, the click does nothing.
    if (IsPageVisible(Page::Finish)) finishPage_->Next();
}

void frmMain::cmdBack_Click() {
    // A nested loop (drawing, splitting, encoding) still shows its page.
    if (session_.Busy()) return;
    const QString question =
        QStringLiteral("If you go back you will lose what you've already recorded. Continue?");
    // Yes and No buttons with the question icon, and No as the default, so pressing Enter keeps
    // the recording.
    const int questionStyle = common::vbYesNo + common::vbQuestion + common::vbDefaultButton2;
    if (IsPageVisible(Page::Connect)) {
        HidePage(Page::Connect);
        ShowPage(Page::Welcome);
        // The welcome page is the first page, so Back has nowhere to go from it.
        cmdBack->setEnabled(false);
        FocusNext();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::Volume)) {
        volumePage_->Back();
    } else if (IsPageVisible(Page::RecordFrom)) {
        // Only its own panel is hidden here; bringing the volume page back is left to
        // volumePage_->Resume.
        HidePage(Page::RecordFrom);
        volumePage_->Resume();
        FocusNext();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::Record)) {
        HidePage(Page::Record);
        ShowPage(Page::RecordFrom);
        // The recording flag is cleared before the profile list's click handler runs again, so
        // that handler sees a session with no recording.
        session_.Recording.HasRecording = false;
        profilePage_->lstProfiles_Click();
        FocusNext();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::MP3Compress)) {
        mp3CompressPage_->Back();
    } else if (IsPageVisible(Page::WMACompress)) {
        wmaCompressPage_->Back();
    } else if (IsPageVisible(Page::WaveCopy)) {
        waveCopyPage_->Back();
    } else if (IsPageVisible(Page::Waveform)) {
        // Going back from the waveform or output page discards the recording, so both ask first
        // and move only on Yes.
        if (common::MsgBoxPositioned(question, questionStyle, QStringLiteral("Confirm")) ==
            common::vbYes) {
            WaveformBack();
            FocusNext();
            ShowTutorialPage();
        }
    } else if (IsPageVisible(Page::Output)) {
        if (common::MsgBoxPositioned(question, questionStyle, QStringLiteral("Confirm")) ==
            common::vbYes) {
            // The output panel is hidden here because WaveformBack hides only the waveform panel
            // before showing the record page.
            HidePage(Page::Output);
            WaveformBack();
            FocusNext();
            ShowTutorialPage();
        }
    } else if (IsPageVisible(Page::WMA)) {
        wmaPage_->Back();
    } else if (IsPageVisible(Page::MP3)) {
        mp3Page_->Back();
    }
}

void frmMain::WelcomePageNext() {
    HidePage(Page::Welcome);
    ShowPage(Page::Connect);
    // Back is enabled because the connect page has the welcome page behind it.
    cmdBack->setEnabled(true);
}

void frmMain::ConnectPageNext() {
    HidePage(Page::Connect);
    // EnterPage, not ShowPage, so the volume page object's own entry steps run.
    EnterPage(Page::Volume);
}

void frmMain::WaveformBack() {
    // Track marks are unloaded and playback stopped before the waveform panel is hidden. The
    // record page is then shown with empty recorded and remaining captions, its graph timer
    // running, and Next disabled.
    waveformPage_->UnloadTrackMarks();
    waveformPage_->cmdWaveStop_Click();
    HidePage(Page::Waveform);
    recordPage_->SetRecordedCaption(QString());
    recordPage_->SetRemainCaption(QString());
    ShowPage(Page::Record);
    recordPage_->SetGraphTimerEnabled(true);
    cmdNext->setEnabled(false);
}

}  // namespace wizard
