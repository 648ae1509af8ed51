#pragma once
// The recording wizard's main window: fourteen page panels in one container, the bottom button
// row, start-up and shut-down, the page machine, and the volume page (device, input, level
// monitor, Scan and Adjust).
#include "platform/audio/audio.h"
#include "wizard/session.h"
#include "wizard/wizard_host.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;

namespace wizard {

class ProfilePage;
class RecordPage;

class frmMain : public QWidget, public WizardHost {
    Q_OBJECT
public:
    // Recorder and player may be handed in (tests); otherwise LoadMixer creates the ones on the
    // sound server.
    explicit frmMain(std::unique_ptr<audio::AudioRecord> recorder = nullptr,
                     std::unique_ptr<audio::AudioPlay> player = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- start-up and shut-down ----
    // The start-up sequence. False when the program must end before its event loop (no usable
    // recording device): the window has not been shown and no shut-down step runs.
    bool Form_Load();
    void timWaitSec_Timer();
    void cmdCancel_Click();
    // The unload: false (Cancel) keeps the window open.
    bool Form_Unload();
    void ClearRecorded();
    void ResetPlatterwise();
    // Unloads the main window (Form_Unload with its questions) and, unless refused, ends the
    // program. The welcome dialog's "do not agree" path ends here too.
    bool UnloadMainWindow();

    // The one place the program's end is decided: before the event loop main() reads
    // EndRequested() and returns ExitCode(); inside it the loop is left.
    void EndProgram(int exitCode);
    bool EndRequested() const { return endRequested_; }
    int ExitCode() const { return exitCode_; }

    // ---- page machine ----
    void cmdNext_Click();
    void cmdBack_Click();
    void WelcomePageNext();
    void ConnectPageNext();
    void WaveformBack();

    // ---- sound card, mixer and input line ----
    bool LoadMixer();
    void LoadLines();
    void cboMixer_Click();
    void cboLine_Click();

    // ---- level monitor, Scan, Adjust ----
    // False when the monitor capture could not start (the page being visible).
    bool VolPreviewStart();
    void VolPreviewStop();
    void sliVolume_ValueChanged();
    void sliVolume_Moved();
    void cmdScan_Click();
    void cmdAdjust_Click();
    void timDoVolume_Timer();
    // The level bar's next value from its current value and the level.
    static int NextLevelBarValue(int previous, double level);

    // ---- tutorial and help (the tutorial pane is built elsewhere) ----
    void chkTutorial_Click();
    void lblConnectStatic_Click(int index);
    void cmdHelp_Click();
    void StartHelp(const QString& topicUrl);

    // ---- steps owned by later parts of the wizard, named where they are called ----
    void chkAutoSplit_Click();

    // WizardHost
    QWidget* HostWindow() override { return this; }
    QWidget* Panel(Page page) override;
    bool IsPageVisible(Page page) override;
    void ShowPage(Page page) override;
    void HidePage(Page page) override;
    QPushButton* cmdNext() override { return cmdNext_; }
    QPushButton* cmdBack() override { return cmdBack_; }
    QPushButton* cmdCancel() override { return cmdCancel_; }
    Session& State() override { return session_; }
    audio::AudioRecord& Recorder() override;
    audio::AudioPlay& Player() override;
    void ShowTutorialPage() override;
    void RunNext() override { cmdNext_Click(); }
    void DisableWaveformButtons(bool enable) override;
    bool LoadWaveform() override;
    void ShowLoadedWaveform() override;

    ProfilePage& Profiles() { return *profilePage_; }
    RecordPage& Recording() { return *recordPage_; }

    // Program-wide values set at start-up.
    QString SettingsFilePath;
    QString HelpFilePath;
    bool TutorialActive = false;

    // Output-page fields the page machine sets.
    int OutputTrackIndex = 0;
    bool TagListUpdating = false;

    // Volume page state.
    bool Scanning = false;
    int32_t ScanTicks = 0;
    int16_t ScanAttempts = 0;
    int16_t ScanSavedMixer = 0;
    int16_t ScanSavedLine = 0;
    int32_t ScanSavedSlider = 0;
    int16_t ScanSavedVolume = 0;
    bool Adjusting = false;
    int16_t AdjustProgress = 0;
    bool AdjustLevelSeen = false;
    int16_t MonitorTicks = 0;

    // Timers (tests call the handlers directly).
    QTimer timWaitSec;
    QTimer timDoVolume;

    // Controls named as the program always named them.
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* lblVer = nullptr;
    QCheckBox* chkTutorial = nullptr;
    std::vector<QLabel*> lblConnectStatic;
    QComboBox* cboMixer = nullptr;
    QLabel* lblVolumeCaption = nullptr;
    QComboBox* cboLine = nullptr;
    QLabel* lblRecordingLineCaption = nullptr;
    QLabel* lblScanInfo = nullptr;
    QSlider* sliVolume = nullptr;
    QProgressBar* barVolume = nullptr;
    QPushButton* cmdScan = nullptr;
    QPushButton* cmdAdjust = nullptr;
    QLabel* lblAdjustInfo = nullptr;
    QCheckBox* chkAutoSplit = nullptr;
    QRadioButton* optFinishExit = nullptr;
    QRadioButton* optFinishMore = nullptr;
    QRadioButton* optFinishPlay = nullptr;
    QRadioButton* optFinishOpen = nullptr;
    QRadioButton* optFinishNew = nullptr;
    QRadioButton* optMP3 = nullptr;
    QRadioButton* optWMA = nullptr;
    QRadioButton* optACD = nullptr;
    QRadioButton* optDPP = nullptr;
    QWidget* picWaveCopying = nullptr;
    QWidget* picMP3CompressError = nullptr;
    QWidget* picWMACompressError = nullptr;
    QWidget* picFinishError = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildPanel(Page page, const QString& heading, QWidget* container);
    void BuildWelcomePage(QWidget* panel);
    void BuildConnectPage(QWidget* panel);
    void BuildVolumePage(QWidget* panel);
    void BuildOtherPages();
    void LoadBackgrounds();
    void PageLoad();
    QString VersionCaption() const;
    void SaveOutputLastUsed();
    QString VolsetPath() const;
    bool IsWindowVisibleNow() const { return isVisible(); }
    bool OlderWindows() const;
    double Level();
    // Selects a list position the way the old lists did: the change handler runs even when the
    // position stays the same.
    void SelectMixerPosition(int index);
    void SelectLinePosition(int index);
    // Keeps the volume of the input the scan is on (once per input) and raises it to the top.
    void KeepScanVolume();
    void ScanStep();
    void ScanFailed();
    void ScanEnded();
    void OptimisationStep(double level);
    void StopMonitorAtExit();

    // Named procedures of later parts of the wizard; each body says what it will do.
    void DetectTracksLoad();
    void WMABitratesLoad();
    void MakeAutocomplete();
    void MP3OptionsLoad();
    bool ShowWelcomeDialog();
    void cmdWaveStop_Click();
    void ResetFinishPage();
    void MP3PageNext();
    void WMAPageNext();
    void WaveCopyPageNext();
    void MakeAudioCD();
    void FinishPageNext();
    void LoadMP3Page();
    void LoadWMAPage();
    void StartSplitTracks();
    void cmdMP3Stop_Click();
    void lstMP3Tracks_Click();
    void cmdWMAStop_Click();
    void lstWMATracks_Click();
    void ReleaseConsoleRunner();
    void CloseHelpAtExit();
    bool FirstTrackMarkVisible() const;
    void UnloadTrackMarks();

    Session session_;
    std::unique_ptr<audio::AudioRecord> Mixer;
    std::unique_ptr<audio::AudioPlay> Player_;
    std::array<QWidget*, 14> panels_{};
    ProfilePage* profilePage_ = nullptr;
    RecordPage* recordPage_ = nullptr;
    bool endRequested_ = false;
    int exitCode_ = 0;
    bool unloaded_ = false;
    // The input (device, line) whose own volume ScanSavedVolume holds during a scan.
    int scanKeptMixer_ = -1, scanKeptLine_ = -1;
    // A failed scan is putting the device and line from before it back: the inputs it passes on
    // the way keep their volumes.
    bool scanRestoring_ = false;
    // A volume tick is running; a box it shows runs a nested event loop in which the timer fires.
    bool inVolumeTick_ = false;
};

}  // namespace wizard
