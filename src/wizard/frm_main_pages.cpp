// The page machine: Next and Back test the visible panels in a fixed order and act on the first.
#include "wizard/frm_main.h"

#include "core/files.h"
#include "common/message_box.h"
#include "settings/settings_store.h"
#include "wizard/profile_page.h"
#include "wizard/record_page.h"

#include <QPushButton>
#include <QRadioButton>
#include <exception>

namespace wizard {

void frmMain::cmdNext_Click() {
    using common::MsgBoxPositioned;
    if (IsPageVisible(Page::MP3)) {
        MP3PageNext();
        return;
    }
    if (IsPageVisible(Page::WaveCopy)) {
        WaveCopyPageNext();
        ShowTutorialPage();
        return;
    }
    if (IsPageVisible(Page::WMA)) {
        WMAPageNext();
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
        if (settings::ReadSetting("VolumeMessage", "Messages", "", "0") == "0") {
            // Written before the question: the warning comes once, whatever the answer.
            settings::WriteSetting("1", "VolumeMessage", "Messages", "");
            const int answer = MsgBoxPositioned(
                QStringLiteral("You didn't adjust the volume settings.") + "\r\n" +
                    QStringLiteral("Adjusting the volume correctly is essential for a high-quality "
                                   "recording. Are you sure you want to continue?") +
                    "\r\n\r\n" + QStringLiteral("This message will appear only once."),
                common::vbYesNo + common::vbExclamation + common::vbDefaultButton2,
                QStringLiteral("Confirm"));
            if (answer == common::vbNo) return;
        }
        VolPreviewStop();
        HidePage(Page::Volume);
        ShowPage(Page::RecordFrom);
        if (profilePage_->ProfileCount() == 0) {
            cmdNext_->setEnabled(false);
            MsgBoxPositioned(QStringLiteral("There are no recording profiles installed. Before you "
                                            "can record, please click Add New to create a new "
                                            "profile."),
                             common::vbInformation, QStringLiteral("Recording Profiles"));
            ShowTutorialPage();
        } else {
            profilePage_->lstProfiles_Click();
            ShowTutorialPage();
        }
        return;
    }
    if (IsPageVisible(Page::RecordFrom)) {
        if (profilePage_->SelectedIndex() == -1) {
            MsgBoxPositioned(QStringLiteral("Please select a recording profile before continuing."),
                             common::vbOKOnly, QStringLiteral("**"));
            return;
        }
        const bool writable = core::IsFolderWritable(session_.RecordDirectory);
        const bool exists = core::FolderExists(session_.RecordDirectory);
        if (!writable || !exists) {
            const int answer = MsgBoxPositioned(
                QStringLiteral("Please select a recording location. The current one is invalid, "
                               "blank, or read-only."),
                common::vbOKCancel + common::vbExclamation, QStringLiteral("Recording Location"));
            if (answer == common::vbOK) {
                profilePage_->lblRecLocation_Click();
                cmdNext_Click();
            }
            return;
        }
        recordPage_->SetPauseButtonVisible(session_.FlipSecond < 1);
        recordPage_->SetRecordedCaption(QString());
        recordPage_->SetRemainCaption(QString());
        recordPage_->SetStatus(QStringLiteral(
            "You are now ready to record. If necessary, rewind your cassette tape. Click Record "
            "above and press the Play button on your player."));
        HidePage(Page::RecordFrom);
        ShowPage(Page::Record);
        recordPage_->SetGraphTimerEnabled(true);
        cmdNext_->setEnabled(false);
        recordPage_->FocusRecordButton();
        ShowTutorialPage();
        return;
    }
    if (IsPageVisible(Page::Waveform)) {
        if (!FirstTrackMarkVisible()) {
            common::MsgBox(QStringLiteral("You must select at least one track from the recording.") +
                               "\r\n" +
                               QStringLiteral("Click Add Track to add a track, or click Reset "
                                              "Tracks to select the entire recording."),
                           common::vbExclamation, QStringLiteral("No tracks selected"));
            return;
        }
        if (settings::ReadSetting("WaveformMessage", "Messages", "", "0") == "0") {
            const int answer = MsgBoxPositioned(
                QStringLiteral("Are you sure you're ready to continue? You cannot come back after "
                               "splitting the tracks."),
                common::vbYesNo + common::vbQuestion, QStringLiteral("Confirm"));
            if (answer == common::vbNo) return;
        }
        StartSplitTracks();
        return;
    }
    if (IsPageVisible(Page::Record)) {
        recordPage_->WaveFormStep();
        return;
    }
    if (IsPageVisible(Page::Output)) {
        TagListUpdating = false;
        OutputTrackIndex = -1;
        cmdBack_->setEnabled(true);
        if (optMP3->isChecked()) {
            LoadMP3Page();
            ShowTutorialPage();
            return;
        }
        if (optWMA->isChecked()) {
            LoadWMAPage();
            ShowTutorialPage();
            return;
        }
        if (optDPP->isChecked()) {
            ShowPage(Page::WaveCopy);
            HidePage(Page::Output);
            ShowTutorialPage();
            return;
        }
        if (optACD->isChecked()) {
            MakeAudioCD();
            return;
        }
        // No option selected: the finish page is tested next.
    }
    if (IsPageVisible(Page::Finish)) FinishPageNext();
}

void frmMain::cmdBack_Click() {
    const QString question =
        QStringLiteral("If you go back you will lose what you've already recorded. Continue?");
    const int questionStyle = common::vbYesNo + common::vbQuestion + common::vbDefaultButton2;
    auto focus = [this] { cmdNext_->setFocus(); };
    if (IsPageVisible(Page::Connect)) {
        HidePage(Page::Connect);
        ShowPage(Page::Welcome);
        cmdBack_->setEnabled(false);
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::Volume)) {
        ShowPage(Page::Connect);
        HidePage(Page::Volume);
        VolPreviewStop();
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::RecordFrom)) {
        HidePage(Page::RecordFrom);
        ShowPage(Page::Volume);
        VolPreviewStart();
        timDoVolume.start();
        cmdNext_->setEnabled(true);
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::Record)) {
        HidePage(Page::Record);
        ShowPage(Page::RecordFrom);
        session_.HasRecording = false;
        profilePage_->lstProfiles_Click();
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::MP3Compress)) {
        HidePage(Page::MP3Compress);
        ShowPage(Page::MP3);
        cmdNext_->setEnabled(true);
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::WMACompress)) {
        HidePage(Page::WMACompress);
        ShowPage(Page::WMA);
        cmdNext_->setEnabled(true);
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::WaveCopy)) {
        HidePage(Page::WaveCopy);
        picWaveCopying->hide();
        ShowPage(Page::Output);
        cmdNext_->setEnabled(true);
        focus();
        ShowTutorialPage();
    } else if (IsPageVisible(Page::Waveform)) {
        if (common::MsgBoxPositioned(question, questionStyle, QStringLiteral("Confirm")) ==
            common::vbYes) {
            WaveformBack();
            focus();
            ShowTutorialPage();
        }
    } else if (IsPageVisible(Page::Output)) {
        if (common::MsgBoxPositioned(question, questionStyle, QStringLiteral("Confirm")) ==
            common::vbYes) {
            HidePage(Page::Output);
            WaveformBack();
            focus();
            ShowTutorialPage();
        }
    } else if (IsPageVisible(Page::WMA)) {
        lstWMATracks_Click();
        cmdWMAStop_Click();
        HidePage(Page::WMA);
        ShowPage(Page::Output);
        focus();
        OutputTrackIndex = 0;
        ShowTutorialPage();
    } else if (IsPageVisible(Page::MP3)) {
        cmdMP3Stop_Click();
        lstMP3Tracks_Click();
        HidePage(Page::MP3);
        ShowPage(Page::Output);
        focus();
        OutputTrackIndex = 0;
        ShowTutorialPage();
    }
}

void frmMain::WelcomePageNext() {
    HidePage(Page::Welcome);
    ShowPage(Page::Connect);
    cmdBack_->setEnabled(true);
}

void frmMain::ConnectPageNext() {
    QString failure;
    bool failed = false;
    try {
        HidePage(Page::Connect);
        ShowPage(Page::Volume);
        cboLine_Click();
        if (VolPreviewStart()) {
            timDoVolume.start();
        } else {
            failed = true;
            failure = Recorder().LastError();
        }
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failed) return;
    // The recorder reports no error numbers; the number shown is 0.
    common::MsgBox(QStringLiteral("Media Platterwise cannot connect to the sound card, and cannot "
                                  "continue.") +
                       "\r\n" + QStringLiteral("Error Information ") + "0" + "  " + failure,
                   common::vbCritical, QStringLiteral("Cannot connect to sound card"));
}

void frmMain::WaveformBack() {
    UnloadTrackMarks();
    cmdWaveStop_Click();
    HidePage(Page::Waveform);
    recordPage_->SetRecordedCaption(QString());
    recordPage_->SetRemainCaption(QString());
    ShowPage(Page::Record);
    recordPage_->SetGraphTimerEnabled(true);
    cmdNext_->setEnabled(false);
}

}  // namespace wizard
