#pragma once
// discwright's one window: the track page (burn list, writers, capacity), the start-error page
// and the burn page with its finish and error panels, as sibling panels. The writer is reached
// only through the disc:: interface; the engine's events arrive as Qt signals on this thread.
#include "help/html_help.h"
#include "platform/audio/audio.h"
#include "platform/disc/disc.h"
#include "platform/system/sleep_inhibitor.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;


namespace cdwriter {

class FilePicker;

// Creates the failure marker (empty); failures are ignored.
void CreateFailMarker(const QString& path);

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Each part may be handed in (tests); otherwise the chosen writer back end, the sound
    // server's player and the desktop's file dialog.
    explicit frmMain(std::unique_ptr<disc::Burner> burner = nullptr,
                     std::unique_ptr<audio::AudioPlay> player = nullptr, FilePicker* picker = nullptr,
                     QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- start-up, pages and shut-down ----
    // The start-up sequence with the whole argument text of the command line; shows the window.
    void Form_Load(const QString& argumentText);
    void Failed();
    bool NextEnable();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void BurnPageNext();
    // The unload: false when it was refused (the window stays as it was).
    bool Form_Unload();
    void timWaitExit_Timer();

    // The program's end: before the event loop main() reads EndRequested() and ExitCode(); in
    // it the loop is left. 0 only when the marker was deleted.
    bool EndRequested() const { return endRequested_; }
    int ExitCode() const { return exitCode_; }

    // ---- burn list and track lists ----
    bool LoadPlaylist();
    bool AddTrack();
    void cmdAddTrack_Click();
    void cmdRemoveTrack_Click();
    void cmdMoveUp_Click();
    void cmdMoveDown_Click();
    void cmdAddWave_Click();
    void lstATracks_Click();
    void SetTrackProperties();
    void HideTrackProperties();
    void lblTPFilename_DblClick();
    // The file of a list item: the burn list's Filename for a burn-list number, else the text.
    QString ItemFile(QListWidget* list, int index) const;

    // ---- writers and capacity ----
    bool InitDiscwright();
    bool LoadDeviceCombo();
    void cboRecorder_Click();
    void LoadWriteSpeedCombo();
    void SetMediaSize();
    // The disc's capacity (a nominal 80 minutes while no disc is in) and the project's size, as
    // the engine's time text or as minutes.
    QString TotalSecondsText();
    double TotalSeconds();
    QString GetSecondsText();
    double GetSeconds();
    void UpdateSizeCaption();
    void CalcDiscSize();
    bool CheckDiscReady();
    void timMedia_Timer();

    // ---- writing ----
    void StartBurnProcess();
    void Burner_Progress(int overallPercent, int trackNumber, int trackPercent, int status);
    void Burner_FileWarning(disc::FileError& error, bool& goOn);
    void Burner_Error(const disc::EngineError& error);
    void cmdCancelCD_Click();

    // ---- preview and tutorial pane ----
    void cmdTPPlay_Click();
    void cmdTPStop_Click();
    void sliPlayer_MouseDown();
    void sliPlayer_MouseUp();
    void timPlayer_Timer();
    // The whole help file at its start page, in a window of its own.
    void cmdHelp_Click();
    // The visible page's topic in the tutorial pane, docked right of the window at its opening.
    void ShowTutorialPage();
    // Closes the pane and puts the window back where it stood before the pane was docked.
    void CloseHelpFile();
    void timHelpLoad_Timer();
    void timHelp_Timer();
    help::HTMLHelp& HelpObject();

    // Program state.
    QString FailFilePath;
    QString HelpFilePath;
    QString SettingsFilePath;
    QString BurnListPath;
    QString PreviewFile;
    bool TutorialActive = false;
    bool SliderDragging = false;
    int MainWindowLeft = 0;
    int MainWindowTop = 0;
    int DiscCapacity = 0;
    disc::Engine* Engine = nullptr;
    disc::Device* Device = nullptr;

    // Controls, by their old names.
    QPushButton *cmdCancel = nullptr, *cmdHelp = nullptr, *cmdBack = nullptr, *cmdNext = nullptr;
    QWidget *picTracks = nullptr, *picError = nullptr, *picBurn = nullptr;
    QListWidget *lstATracks = nullptr, *lstTracks = nullptr;
    QPushButton *cmdAddTrack = nullptr, *cmdRemoveTrack = nullptr, *cmdMoveDown = nullptr,
                *cmdMoveUp = nullptr, *cmdAddWave = nullptr;
    QLabel *lblTPName = nullptr, *lblTPSize = nullptr;
    QLineEdit* lblTPFilename = nullptr;
    QPushButton *cmdTPPlay = nullptr, *cmdTPStop = nullptr;
    QSlider* sliPlayer = nullptr;
    QComboBox *cboRecorder = nullptr, *cboSpeed = nullptr;
    QCheckBox *chkUseBufferProtect = nullptr, *chkEjectCD = nullptr;
    QProgressBar* barDisc = nullptr;
    QLabel *lblMediaSize = nullptr, *lblDiscUsed = nullptr;
    QWidget* picInsertCD = nullptr;
    QLabel *lblStartError = nullptr, *imgNoDiscwright = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblBurnWait = nullptr;
    QProgressBar *barTrack = nullptr, *barProject = nullptr;
    QPushButton* cmdCancelCD = nullptr;
    QWidget *picFinish = nullptr, *picBurnError = nullptr;
    QRadioButton *optEnd = nullptr, *optCD = nullptr;
    QCheckBox* chkRemove = nullptr;
    QLabel* lblError = nullptr;

    QTimer timWaitExit, timHelpLoad, timHelp, timMedia, timPlayer;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildTrackPage();
    void BuildErrorPage();
    void BuildBurnPage();
    void ShowBurnError(const QString& text);
    // Asks the engine to cancel the running write; its end comes as the Cancelled status.
    void CancelWriting();
    // A write ended without a disc (cancelled or failed): shows why and lets the user go back.
    // A write that ended without a disc: the error panel with `text`, the status line `status`.
    void EndUnfinishedWrite(const QString& text, const QString& status);
    // The burn page's top lines once no disc will come of this write.
    void ShowNotWritten(const QString& status);
    // Why CheckDiscReady last refused, as its box said.
    QString discRefusal_;
    void LeaveHidden();
    void EndProgram();
    // Closes every help window and releases the help object.
    void CloseHelpAtExit();
    bool DeleteFailMarker();

    std::unique_ptr<disc::Burner> Burner;
    std::unique_ptr<audio::AudioPlay> Player;
    std::unique_ptr<help::HTMLHelp> helpObject_;
    help::TutorialPane tutorial_;
    std::unique_ptr<FilePicker> ownPicker_;
    FilePicker* picker_ = nullptr;
    platform::SleepInhibitor standby_;
    bool endRequested_ = false;
    int exitCode_ = 1;
    bool markerDeleted_ = false;
    // The last write finished a real disc (not a test write): leaving from the finish panel
    // then deletes the marker.
    bool discWritten_ = false;
    // Leaving was confirmed during a write: the program ends once the write reports its end.
    bool exitAfterWrite_ = false;
    bool unloaded_ = false;
    // AddTrack's file was refused by the engine (already reported).
    bool refused_ = false;
    // What became of the selected available track offered to the CD.
    enum class AddOutcome { Added, Nothing, DoesNotFit, TrackLimit, NotAudio };
    // AddTrack; a file the engine refuses is reported in a box only when `reportNotAudio`.
    AddOutcome AddSelectedTrack(bool reportNotAudio);
    // What the loading of the burn list has to tell once the window shows; "" for nothing.
    QString loadMessage_;
};

}  // namespace cdwriter
