#pragma once
// The recording wizard's main window: the page panels in one container, the bottom button row,
// the welcome and connect pages, start-up and shut-down, and the page machine's dispatch. Every
// other page is an object of its own behind the page interface.
#include "help/html_help.h"
#include "platform/audio/audio.h"
#include "wizard/wizard_types.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace output {
class CompressPage;
class FinishPage;
class MP3Page;
class OutputPage;
class WaveCopyPage;
class WMAPage;
}  // namespace output
namespace tracks {
class SplitPage;
class WaveformPage;
}  // namespace tracks

namespace wizard {

class ProfilePage;
class RecordPage;
class VolumePage;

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
    void ResetPlatterwise() override;
    void MakeAudioCD() override;
    void UnloadTrackMarks() override;
    void SetTutorialActive(bool on) override;
    // Unloads the main window (Form_Unload with its questions) and, unless refused, ends the
    // program. The welcome dialog's "do not agree" path ends here too.
    bool UnloadMainWindow() override;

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

    // ---- tutorial and help ----
    void chkTutorial_Click();
    void lblConnectStatic_Click(int index);
    void cmdHelp_Click();
    void CloseHelpFile();
    void timHelp_Timer();
    // The help object, created on first use.
    help::HTMLHelp& HelpObject();

    // WizardHost
    QWidget* OwnerWindow() override { return this; }
    QWidget* Panel(Page page) override;
    bool IsPageVisible(Page page) override;
    void ShowPage(Page page) override;
    void HidePage(Page page) override;
    bool EnterPage(Page page) override;
    void EnableNext(bool enable) override;
    void EnableBack(bool enable) override;
    void EnableExit(bool enable) override;
    bool IsNextEnabled() override;
    void SetNextCaption(const QString& caption) override;
    void FocusNext() override;
    void RunNext() override { cmdNext_Click(); }
    Session& State() override { return session_; }
    audio::AudioRecord& Recorder() override;
    audio::AudioPlay& Player() override;
    void ShowTutorialPage() override;
    void StartHelp(const QString& topicUrl) override;
    void ShowDialogHelp(QWidget* dialog, const QString& topicUrl, const QRect& frame) override;
    void SetCdProgramRunning(bool running) override;

    // The page objects (null for the welcome and connect pages, which are the window's own).
    WizardPage* PageObject(Page page) const { return pages_[size_t(page)]; }

    // Program-wide values set at start-up.
    QString SettingsFilePath;
    QString HelpFilePath;
    bool TutorialActive = false;

    QTimer timWaitSec;
    QTimer timHelp;
    // Where the window stood before it was moved aside for the tutorial pane.
    int32_t MainWindowLeft = 0;
    int32_t MainWindowTop = 0;
    // True while the program waits for the CD program (the tutorial question is not asked then).
    bool CdProgramRunning = false;

    // The window's own controls.
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblVer = nullptr;
    QCheckBox* chkTutorial = nullptr;
    std::vector<QLabel*> lblConnectStatic;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildPanel(Page page, const QString& heading, QWidget* container);
    void BuildWelcomePage(QWidget* panel);
    void BuildConnectPage(QWidget* panel);
    void BuildPageObjects();
    void LoadBackgrounds();
    void PageLoad();
    QString VersionCaption() const;
    void CloseHelpAtExit();
    // Whether the help object's pane (a topic or the tutorial) is showing.
    bool HelpPaneOpen() const;
    // Shows a topic of the help file in the named help window over `owner`.
    void DisplayHelpTopic(QWidget* owner, const QString& topicUrl, const QString& windowName);

    Session session_;
    std::unique_ptr<audio::AudioRecord> Mixer;
    std::unique_ptr<audio::AudioPlay> Player_;
    std::array<QWidget*, kPageCount> panels_{};
    std::array<WizardPage*, kPageCount> pages_{};
    VolumePage* volumePage_ = nullptr;
    ProfilePage* profilePage_ = nullptr;
    RecordPage* recordPage_ = nullptr;
    tracks::WaveformPage* waveformPage_ = nullptr;
    tracks::SplitPage* splitPage_ = nullptr;
    output::OutputPage* outputPage_ = nullptr;
    output::MP3Page* mp3Page_ = nullptr;
    output::WMAPage* wmaPage_ = nullptr;
    output::CompressPage* mp3CompressPage_ = nullptr;
    output::CompressPage* wmaCompressPage_ = nullptr;
    output::WaveCopyPage* waveCopyPage_ = nullptr;
    output::FinishPage* finishPage_ = nullptr;
    std::unique_ptr<help::HTMLHelp> helpObject_;
    help::TutorialPane tutorial_;
    bool endRequested_ = false;
    int exitCode_ = 0;
    bool unloaded_ = false;
};

}  // namespace wizard
