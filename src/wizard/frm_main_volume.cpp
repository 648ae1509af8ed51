// The volume page: recording device and input line, the level monitor, Scan and Adjust.
// One 200 ms timer drives the level bar, the scan and the optimisation as a state machine.
#include "wizard/frm_main.h"

#include "core/files.h"
#include "common/message_box.h"
#include "core/numbers.h"
#include "common/shell.h"
#include "settings/settings_store.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>

namespace wizard {

namespace {

// Used as the input volume while inputs are scanned and as the starting volume for Adjust, which
// then lowers it; the slider is set to the same value.
constexpr int kHighestVolume = 32768;

// A numeric setting of the volume page, read at every use and rounded down.
double NumberSetting(const char* key, const char* section, const char* defaultValue) {
    // Val turns the setting's text into a number and Int rounds it down, so "1000.7" gives 1000.
    // The setting is read at every call, so each timer tick uses the current stored value.
    return core::Int(core::Val(settings::ReadSetting(QString::fromLatin1(key),
                                                         QString::fromLatin1(section), QString(),
                                                         QString::fromLatin1(defaultValue))));
}

}  // namespace

// A major version below 6 selects the older path, with a sound card list plus an input line list;
// otherwise each recording device is its own source and the line list is hidden.
bool frmMain::OlderWindows() const { return core::GetWindowsMajorVersion() < 6; }

// The file name is appended directly, so RecordDirectory is expected to end with a separator.
QString frmMain::VolsetPath() const { return session_.RecordDirectory + "volset.wav"; }

double frmMain::Level() {
    // The mean of the two channel levels: 800 and 1200 give 1000.
    return (double(Recorder().ChannelLevel1()) + double(Recorder().ChannelLevel2())) / 2.0;
}

void frmMain::SelectMixerPosition(int index) {
    // Setting the index that is already current changes nothing, so the click handler is called
    // directly; this way it runs even when the position stays the same.
    if (cboMixer->currentIndex() == index) cboMixer_Click();
    else cboMixer->setCurrentIndex(index);
}

void frmMain::SelectLinePosition(int index) {
    if (cboLine->currentIndex() == index) cboLine_Click();
    else cboLine->setCurrentIndex(index);
}

// ---------------------------------------------------------------- device and line

bool frmMain::LoadMixer() {
    audio::AudioRecord& rec = Recorder();
    // The result is not used; the call puts the player in place alongside the recorder.
    Player();
    const int count = rec.MixerCount();
    // With no device at all, the message depends on the path: on the newer path the sources are
    // disabled and the desktop mixer is offered; on the older path no sound card is reported. Both
    // return false.
    if (count == 0) {
        if (!OlderWindows()) {
            common::MsgBox(QStringLiteral("All the recording sources are disabled.") + "\r\n" +
                               QStringLiteral("Please enable them in the Control Panel and restart "
                                              "Media Platterwise."),
                           common::vbExclamation, common::ApplicationTitle());
            // The desktop's mixer program on its input devices; whether it starts is not checked.
            const QString mixerProgram = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
            if (!mixerProgram.isEmpty())
                common::Shell().StartDetached(mixerProgram, {QStringLiteral("--tab=4")});
        } else {
            common::MsgBox(QStringLiteral("Media Platterwise did not detect any soundcard installed on "
                                          "your computer.") +
                               "\r\n" +
                               QStringLiteral("Please ensure that your computer is equipped with a "
                                              "sound card, that it is plugged in and working, and "
                                              "that any necessary drivers are installed."),
                           common::vbCritical, QStringLiteral("No soundcard detected"));
        }
        return false;
    }
    {
        // The blocker keeps the list's change signal quiet while it is refilled; one selection
        // below then runs the handler once.
        const QSignalBlocker block(cboMixer);
        cboMixer->clear();
        for (int i = 0; i < count; ++i) cboMixer->addItem(rec.MixerName(i));
    }
    if (cboMixer->count() > 0) {
        int pos = int(NumberSetting("Mixer", "Soundcard", "0"));
        // A stored position outside the list falls back to the first entry: with three devices, 5
        // or -1 both become 0.
        if (pos < 0 || pos > cboMixer->count() - 1) pos = 0;
        SelectMixerPosition(pos);
    }
    // Only LoadLines on the older path fills the line list; when it is empty, no saved line is
    // applied.
    if (cboLine->count() > 0) {
        int pos = int(NumberSetting("Line", "Soundcard", "0"));
        if (pos < 0 || pos > cboLine->count() - 1) pos = 0;
        SelectLinePosition(pos);
    }
    return true;
}

void frmMain::LoadLines() {
    // On the newer path no lines are loaded and the line list is hidden; Scan looks for the right
    // device instead.
    if (!OlderWindows()) {
        lblScanInfo->setText(QStringLiteral("Click Scan to find the Recording Device."));
        lblVolumeCaption->setText(QStringLiteral("Recording Device:"));
        lblRecordingLineCaption->hide();
        cboLine->hide();
        return;
    }
    lblVolumeCaption->setText(QStringLiteral("Sound Card:"));
    lblRecordingLineCaption->show();
    cboLine->show();
    const int count = Recorder().LineCount();
    {
        const QSignalBlocker block(cboLine);
        cboLine->clear();
        for (int i = 0; i < count; ++i) cboLine->addItem(Recorder().LineName(i));
    }
    cboLine->setEnabled(true);
    // The message is shown only once the window is visible, so no box appears during start-up; the
    // line list is disabled in both cases.
    if (count == 0 || cboLine->count() == 0) {
        if (IsWindowVisibleNow())
            common::MsgBox(QStringLiteral("The selected mixer has no recording inputs. Please select "
                                          "another mixer from the list."),
                           common::vbOKOnly, common::ApplicationTitle());
        cboLine->setEnabled(false);
        return;
    }
    // The first line is selected here; LoadMixer applies the saved line afterwards.
    SelectLinePosition(0);
}

void frmMain::cboMixer_Click() {
    audio::AudioRecord& rec = Recorder();
    // Capture is stopped before switching device, so no capture keeps running on the device being
    // left.
    if (rec.IsCapturing()) rec.StopCapture();
    const int pos = cboMixer->currentIndex();
    rec.SelectMixer(pos);
    LoadLines();
    // The position is not stored while scanning, so moving through the devices does not overwrite
    // the user's saved device.
    if (!Scanning) settings::WriteSetting(QString::number(pos), "Mixer", "Soundcard", "");
}

void frmMain::cboLine_Click() {
    audio::AudioRecord& rec = Recorder();
    const int pos = cboLine->currentIndex();
    // -1 means no line is selected (for example an empty list), and nothing is captured then.
    if (pos >= 0) {
        if (rec.IsCapturing()) rec.StopCapture();
        // The old monitor file is deleted before the new line's capture target is set.
        core::DeleteFileQuietly(VolsetPath());
        rec.SelectLine(pos);
        rec.CaptureFile(VolsetPath());
        VolPreviewStart();
    }
    if (!Scanning) {
        if (IsWindowVisibleNow()) {
            // A position of zero or more is stored with a leading space, so 2 is written as " 2",
            // and -1 as "-1".
            const QString text = pos >= 0 ? " " + QString::number(pos) : QString::number(pos);
            settings::WriteSetting(text, "Line", "Soundcard", "");
        }
    } else if (!scanRestoring_) {
        KeepScanVolume();
    }
}

// ---------------------------------------------------------------- monitor and slider

bool frmMain::VolPreviewStart() {
    // Returns true without capturing when the volume page is hidden; otherwise returns whether a
    // 2-channel, 44100 Hz capture started.
    if (!IsPageVisible(Page::Volume)) return true;
    Recorder().MonitorFile(VolsetPath());
    return Recorder().StartCapture(2, 44100);
}

void frmMain::VolPreviewStop() {
    Recorder().StopCapture();
    core::DeleteFileQuietly(VolsetPath());
}

void frmMain::sliVolume_ValueChanged() {
    // Writes only on a difference, so setting the slider from the recorder's own volume does not
    // write the same value back.
    if (sliVolume->value() != Recorder().InputVolume()) Recorder().SetInputVolume(sliVolume->value());
}

void frmMain::sliVolume_Moved() { sliVolume_ValueChanged(); }

int frmMain::NextLevelBarValue(int previous, double level) {
    // The bar falls by averaging its previous value with 6 × level, and jumps straight up to 8 ×
    // level. Previous 4000 and level 500 give (4000+3000)/2 = 3500, raised to 4000; level 100
    // gives 2300; level 5000 gives 40000, capped at 30000.
    int64_t value = core::CInt((double(previous) + 6.0 * level) / 2.0);
    if (8.0 * level > double(value)) value = core::CInt(8.0 * level);
    if (value > 30000) value = 30000;
    return int(value);
}

// ---------------------------------------------------------------- Scan and Adjust

void frmMain::cmdAdjust_Click() {
    // Adjust starts from full volume; OptimisationStep lowers it in steps of 10 while the level
    // stays above the threshold.
    Adjusting = true;
    AdjustProgress = 0;
    AdjustLevelSeen = false;
    Recorder().SetInputVolume(kHighestVolume);
    sliVolume->setValue(kHighestVolume);
    lblAdjustInfo->setText(QStringLiteral("Optimizing Volume..."));
    settings::WriteSetting("1", "VolumeMessage", "Messages", "");
}

void frmMain::KeepScanVolume() {
    // Each input's own volume is kept once, when the scan arrives on it, so that leaving it puts
    // back its own volume and not that of an input scanned before.
    const int m = cboMixer->currentIndex();
    // On the newer path the line is always 0, so only the device position tells the inputs apart.
    const int l = OlderWindows() ? cboLine->currentIndex() : 0;
    if (m != scanKeptMixer_ || l != scanKeptLine_) {
        ScanSavedVolume = int16_t(Recorder().InputVolume());
        scanKeptMixer_ = m;
        scanKeptLine_ = l;
    }
    Recorder().SetInputVolume(kHighestVolume);
}

void frmMain::cmdScan_Click() {
    audio::AudioRecord& rec = Recorder();
    // Reset to -1 so that the first input scanned always has its own volume kept.
    scanKeptMixer_ = scanKeptLine_ = -1;
    if (OlderWindows()) {
        // The positions and slider value saved here are what ScanFailed puts back when no input is
        // found.
        ScanSavedMixer = int16_t(cboMixer->currentIndex());
        ScanSavedLine = int16_t(cboLine->currentIndex());
        ScanSavedSlider = sliVolume->value();
        if (rec.IsCapturing()) rec.StopCapture();
        Scanning = true;
        SelectMixerPosition(0);
        SelectLinePosition(0);
        lblScanInfo->setText("Scanning " + cboLine->currentText());
        KeepScanVolume();
        // ScanAttempts is not reset between scans; ScanFailed offers extra help when it reaches 3.
        ++ScanAttempts;
        // The next input is tried after a full 12 ticks, which is 2.4 s at 200 ms a tick.
        ScanTicks = 0;
        cboMixer->setEnabled(false);
        cboLine->setEnabled(false);
    } else {
        ScanSavedMixer = int16_t(cboMixer->currentIndex());
        ScanSavedSlider = sliVolume->value();
        if (rec.IsCapturing()) rec.StopCapture();
        Scanning = true;
        SelectMixerPosition(0);
        lblScanInfo->setText("Scanning " + cboMixer->itemText(0));
        KeepScanVolume();
        // On the newer path the device handler only stops capture and hides the line list, so
        // capture is started here.
        rec.StartCapture(2, 44100);
        ++ScanAttempts;
        ScanTicks = 0;
        cboMixer->setEnabled(false);
    }
    cmdScan->setEnabled(false);
    cmdAdjust->setEnabled(false);
    // No page move while the inputs are half scanned at full volume.
    cmdNext_->setEnabled(false);
    cmdBack_->setEnabled(false);
    // The scan ends only through the level timer; it is off when the page was entered with a
    // monitor that could not start, and the page would stay locked.
    if (!timDoVolume.isActive()) timDoVolume.start();
}

// Only Next and Back are released here; each caller re-enables Scan, Adjust and the lists itself.
void frmMain::ScanEnded() {
    Scanning = false;
    cmdNext_->setEnabled(true);
    cmdBack_->setEnabled(true);
}

void frmMain::ScanStep() {
    audio::AudioRecord& rec = Recorder();
    if (OlderWindows()) {
        if (cboLine->currentIndex() < cboLine->count() - 1) {
            rec.StopCapture();
            // The volume kept for the input being left is put back before moving on.
            rec.SetInputVolume(ScanSavedVolume);
            SelectLinePosition(cboLine->currentIndex() + 1);
            lblScanInfo->setText("Scanning " + cboLine->currentText());
            return;
        }
        if (cboMixer->currentIndex() < cboMixer->count() - 1) {
            rec.StopCapture();
            rec.SetInputVolume(ScanSavedVolume);
            SelectMixerPosition(cboMixer->currentIndex() + 1);
            // The line text is shown because selecting the next device loads its lines and selects
            // the first one.
            lblScanInfo->setText("Scanning " + cboLine->currentText());
            return;
        }
    } else if (cboMixer->currentIndex() < cboMixer->count() - 1) {
        rec.StopCapture();
        rec.SetInputVolume(ScanSavedVolume);
        SelectMixerPosition(cboMixer->currentIndex() + 1);
        KeepScanVolume();
        rec.StartCapture(2, 44100);
        lblScanInfo->setText("Scanning " + cboMixer->currentText());
        return;
    }
    ScanFailed();
}

void frmMain::ScanFailed() {
    audio::AudioRecord& rec = Recorder();
    // Putting back the saved device and line also runs their handlers, which restart capture on
    // the restored input.
    if (OlderWindows()) {
        rec.SetInputVolume(ScanSavedVolume);
        // The device's first line is selected on the way to the saved line; neither is raised.
        scanRestoring_ = true;
        SelectMixerPosition(ScanSavedMixer);
        SelectLinePosition(ScanSavedLine);
        scanRestoring_ = false;
        cmdScan->setEnabled(true);
        cmdAdjust->setEnabled(true);
        cboMixer->setEnabled(true);
        cboLine->setEnabled(true);
    } else {
        VolPreviewStop();
        rec.SetInputVolume(ScanSavedVolume);
        SelectMixerPosition(ScanSavedMixer);
        cboMixer->setEnabled(true);
        VolPreviewStart();
        cmdScan->setEnabled(true);
        cmdAdjust->setEnabled(true);
    }
    // Last, the volume is set to the slider value saved when Scan was clicked.
    rec.SetInputVolume(ScanSavedSlider);
    ScanEnded();
    lblScanInfo->setText(QStringLiteral("No recording line was detected."));
    const QString crlf = QStringLiteral("\r\n");
    common::MsgBoxPositioned(
        QStringLiteral("Media Platterwise was unable to detect music on any input line. Please "
                       "check the following: ") +
            crlf + crlf + QStringLiteral("1 Insure your cable is connected correctly") + crlf +
            QStringLiteral("2 Make sure you are playing the cassette or record") + crlf +
            QStringLiteral("3 Turn the volume up on your player") + crlf + crlf +
            QStringLiteral("If the above does not help, please click the Help button for more "
                           "information."),
        common::vbExclamation, QStringLiteral("Cannot detect any recording line"));
    // The counter is never reset here, so the help question is offered on the third failure only,
    // not on later ones.
    if (ScanAttempts == 3) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("This is the third time you've unsuccessfully scanned for the input "
                           "line. Would you like addition help on this?"),
            common::vbYesNo + common::vbQuestion, QStringLiteral("Additional help"));
        if (answer == common::vbYes)
            StartHelp(QStringLiteral("connection troubleshooting.htm#noDetect"));
    }
}

void frmMain::OptimisationStep(double level) {
    // Progress is shown as a share of 10 steps, so 4 shows 40%. Any level above the threshold
    // lowers the volume by 10 and sets progress back to 0, so Adjust finishes only after 10 steps
    // in a row (12 ticks each) without overload.
    audio::AudioRecord& rec = Recorder();
    lblAdjustInfo->setText(QStringLiteral("Optimizing volume...") +
                           QString::number(core::CInt(AdjustProgress / 10.0 * 100.0)) + "%");
    if (AdjustProgress >= 10) {
        Adjusting = false;
        if (AdjustLevelSeen) {
            lblAdjustInfo->setText(QStringLiteral("Volume Optimized. Click Next to continue."));
        } else {
            lblAdjustInfo->setText(
                QStringLiteral("Volume too low. Increase volume from player and try again."));
            common::MsgBox(QStringLiteral("The volume from the player is too low. Please increase "
                                          "the volume slightly and try again."),
                           common::vbOKOnly, common::ApplicationTitle());
        }
    }
    // AdjustLevelSeen latches on the first tick whose level passes the minimum (default 1000) and
    // decides which message ends the run.
    if (level > NumberSetting("Minimum", "Advanced\\Adjusting", "1000")) AdjustLevelSeen = true;
    if (level > NumberSetting("Threshold", "Advanced\\Scanning", "22000")) {
        const int volume = rec.InputVolume();
        // At 20 or less the volume is not lowered further; Adjust stops and reports that the
        // player is too loud.
        if (volume > 20) {
            rec.SetInputVolume(volume - 10);
            sliVolume->setValue(rec.InputVolume());
            AdjustProgress = 0;
        } else {
            Adjusting = false;
            lblAdjustInfo->setText(
                QStringLiteral("Volume too high. Reduce volume on player and try again."));
            common::MsgBox(QStringLiteral("The volume from the player is too high. Please reduce the "
                                          "volume and try again."),
                           common::vbOKOnly, common::ApplicationTitle());
            AdjustProgress = 0;
        }
    }
}

void frmMain::timDoVolume_Timer() {
    // A tick may show a box; the ticks that fall due while it is open are skipped, so that no
    // tick runs inside another (a second scan step, a second box).
    if (inVolumeTick_) return;
    // Ticks while another page is showing do nothing, not even count.
    if (!IsPageVisible(Page::Volume)) return;
    const QScopedValueRollback<bool> inTick(inVolumeTick_, true);
    audio::AudioRecord& rec = Recorder();
    ++MonitorTicks;
    ++ScanTicks;
    // The scan step and adjust progress advance on every 12th tick; the level bar and the checks
    // below run on every tick.
    if (ScanTicks >= 12) {
        ScanTicks = 0;
        if (Adjusting) ++AdjustProgress;
        if (Scanning) ScanStep();
    }
    const double level = Level();
    if (!Scanning) {
        if (!Adjusting) {
            // With neither scanning nor adjusting, the slider follows any volume change made
            // outside the page.
            if (rec.InputVolume() != sliVolume->value()) sliVolume->setValue(rec.InputVolume());
        } else {
            OptimisationStep(level);
        }
    }
    // A level above the scanning minimum (default 600) on the current input ends the scan there,
    // leaving that input selected.
    if (Scanning && level > NumberSetting("Minimum", "Advanced\\Scanning", "600")) {
        cmdScan->setEnabled(true);
        cmdAdjust->setEnabled(true);
        // The found input starts at half the slider's maximum, rounded by CInt.
        rec.SetInputVolume(int(core::CInt(sliVolume->maximum() / 2.0)));
        ScanEnded();
        cboMixer->setEnabled(true);
        cboLine->setEnabled(true);
        lblScanInfo->setText(QStringLiteral("Line found. Click Adjust to optimize the volume."));
    }
    barVolume->setValue(NextLevelBarValue(barVolume->value(), level));
    // After 121 ticks, about 24 s, a running monitor is stopped, its file deleted, and capture
    // started afresh.
    if (MonitorTicks > 120) {
        MonitorTicks = 0;
        if (rec.IsCapturing()) {
            VolPreviewStop();
            VolPreviewStart();
        }
    }
}

}  // namespace wizard
