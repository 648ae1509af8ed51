// The main window: its controls, start-up, shut-down and the start of a new recording.
#include "wizard/frm_main.h"

#include "settings/tracklist/track_list.h"

#include "core/files.h"
#include "help/html_help.h"
#include "core/paths.h"
#include "core/work_journal.h"
#include "common/message_box.h"
#include "core/numbers.h"
#include "settings/settings_store.h"
#include "output/compress_page.h"
#include "output/finish_page.h"
#include "output/mp3_page.h"
#include "output/output_page.h"
#include "output/wave_copy_page.h"
#include "output/wma_page.h"
#include "tracks/split_page.h"
#include "tracks/waveform_page.h"
#include "wizard/frm_welcome.h"
#include "wizard/page_text.h"
#include "wizard/profile_page.h"
#include "wizard/record_page.h"
#include "wizard/volume_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace wizard {

namespace {

constexpr int kPageWidth = 640;
constexpr int kPageHeight = 440;

int16_t ToInt16(const QString& text) {
    const auto v = core::CInt(core::Val(text));
    if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return int16_t(v);
}

const char* const kHeadings[kPageCount] = {
    "Welcome to Media Platterwise!", "Connect the Player", "Sound Card Options",
    "Recording Profiles", "Recording", "Waveform View", "Spliting Tracks...", "Digital Formats",
    "MP3 Options", "Compressing...", "WMA Options", "Compressing...", "Wave Options", "Finished!",
};

// Whether `popup`, a window of its own, belongs to a control inside `panel`: through its
// parents (a drop-down list) or through the box it completes (a completion list has no parent;
// its focus goes to that box).
bool PopupOf(const QWidget* popup, const QWidget* panel) {
    for (const QWidget* start : {popup, static_cast<const QWidget*>(popup->focusProxy())})
        for (const QWidget* w = start; w; w = w->parentWidget())
            if (w == panel) return true;
    return false;
}

// Closes every open list or menu of the controls inside `panel`: a page that is no longer shown
// leaves nothing of itself floating over the next one.
void ClosePopupsOf(const QWidget* panel) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Popup && w->isVisible() && PopupOf(w, panel)) w->hide();
}

}  // namespace

frmMain::frmMain(std::unique_ptr<audio::AudioRecord> recorder,
                 std::unique_ptr<audio::AudioPlay> player, QWidget* parent)
    : QWidget(parent), Mixer(std::move(recorder)), Player_(std::move(player)) {
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Quorvane Media Platterwise"));
    BuildWindow();

    timWaitSec.setObjectName("timWaitSec");
    timWaitSec.setInterval(250);
    timWaitSec.setSingleShot(true);
    connect(&timWaitSec, &QTimer::timeout, this, &frmMain::timWaitSec_Timer);
    timHelp.setObjectName("timHelp");
    timHelp.setInterval(1000);
    connect(&timHelp, &QTimer::timeout, this, &frmMain::timHelp_Timer);
    BuildPageObjects();
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
}

void frmMain::BuildPageObjects() {
    // Each page builds its controls inside its panel, which now exists.
    volumePage_ = new VolumePage(*this, this);
    profilePage_ = new ProfilePage(*this, this);
    recordPage_ = new RecordPage(*this, this);
    waveformPage_ = new tracks::WaveformPage(*this, this);
    splitPage_ = new tracks::SplitPage(*this, this);
    finishPage_ = new output::FinishPage(*this, this);
    outputPage_ = new output::OutputPage(*this, this);
    mp3Page_ = new output::MP3Page(*this, this);
    wmaPage_ = new output::WMAPage(*this, this);
    mp3CompressPage_ = new output::CompressPage(*this, Page::MP3Compress, this);
    wmaCompressPage_ = new output::CompressPage(*this, Page::WMACompress, this);
    waveCopyPage_ = new output::WaveCopyPage(*this, this);
    for (WizardPage* page : std::initializer_list<WizardPage*>{
             volumePage_, profilePage_, recordPage_, waveformPage_, splitPage_, outputPage_,
             mp3Page_, wmaPage_, mp3CompressPage_, wmaCompressPage_, waveCopyPage_, finishPage_})
        pages_[size_t(page->Id())] = page;
}

frmMain::~frmMain() {
    if (common::MainWindow() == this) common::SetMainWindow(nullptr);
}

audio::AudioRecord& frmMain::Recorder() {
    if (!Mixer) Mixer = audio::CreateRecorder();
    return *Mixer;
}

audio::AudioPlay& frmMain::Player() {
    if (!Player_) Player_ = audio::CreatePlayer();
    return *Player_;
}

// ---------------------------------------------------------------- window

void frmMain::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    auto* container = new QWidget(this);
    container->setObjectName("picPages");
    container->setFixedSize(kPageWidth, kPageHeight);
    outer->addWidget(container);

    for (int i = 0; i < kPageCount; ++i)
        panels_[i] = BuildPanel(Page(i), QString::fromUtf8(kHeadings[i]), container);

    BuildWelcomePage(panels_[int(Page::Welcome)]);
    BuildConnectPage(panels_[int(Page::Connect)]);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName("cmdHelp");
    cmdBack = new QPushButton(QStringLiteral("< &Back"), this);
    cmdBack->setObjectName("cmdBack");
    cmdNext = new QPushButton(QStringLiteral("&Next >"), this);
    cmdNext->setObjectName("cmdNext");
    cmdNext->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("&Exit"), this);
    cmdCancel->setObjectName("cmdCancel");
    row->addWidget(cmdHelp);
    row->addStretch(1);
    row->addWidget(cmdBack);
    row->addWidget(cmdNext);
    row->addSpacing(12);
    row->addWidget(cmdCancel);
    outer->addLayout(row);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmMain::cmdBack_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmMain::cmdNext_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    setFixedSize(sizeHint());
}

QWidget* frmMain::BuildPanel(Page page, const QString& heading, QWidget* container) {
    auto* panel = new QWidget(container);
    panel->setObjectName(PageObjectName(page));
    panel->setGeometry(0, 0, kPageWidth, kPageHeight);
    // The heading sits at the top of every page; the page's own controls go below it.
    auto* title = new QLabel(heading, panel);
    title->setObjectName("lblHeading");
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    title->setGeometry(24, 14, kPageWidth - 48, 32);
    panel->hide();
    // However a page is left (Next, Back, a reset, the whole window hidden), its hide event comes.
    panel->installEventFilter(this);
    return panel;
}

void frmMain::BuildWelcomePage(QWidget* panel) {
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(24, 56, 24, 16);
    v->setSpacing(12);
    AddText(v, QStringLiteral("The fastest, easiest way to save cassettes and records"), true);
    AddText(v, QStringLiteral(
        "Using your computer, Media Platterwise records the audio from your cassette, record, or "
        "other analog source, splits the recording into tracks and converts it into your choice "
        "of digital media formats."));
    AddText(v, QStringLiteral(
        "Media Platterwise is the all-in-one tool for recording cassettes and records into CDs, "
        "MP3s and more."));
    AddText(v, QStringLiteral("To begin, click Next."));
    v->addStretch(1);
    chkTutorial = new QCheckBox(QStringLiteral("Show the tutorial"), panel);
    chkTutorial->setObjectName("chkTutorial");
    v->addWidget(chkTutorial);
    lblVer = new QLabel(panel);
    lblVer->setObjectName("lblVer");
    v->addWidget(lblVer);
    connect(chkTutorial, &QCheckBox::toggled, this, &frmMain::chkTutorial_Click);
}

void frmMain::BuildConnectPage(QWidget* panel) {
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(24, 56, 24, 16);
    v->setSpacing(10);
    AddText(v, QStringLiteral("Connect your cassette or record player to your computer."), true);
    const QStringList texts{
        QStringLiteral("You'll need to connect your cassette or record player to your computer."),
        QStringLiteral("You'll need a stereo minijack cable. You may also need a adapter for your "
                       "cassette player."),
        QStringLiteral("Connect one end of the cable to the headphones socket on your player."),
        QStringLiteral("Connect the other end to the Line-In or Mic socket on your computer."),
        QStringLiteral("After you have connected your player, click Next to continue."),
        QStringLiteral("Click here for more information on connecting your player."),
    };
    for (int i = 0; i < texts.size(); ++i) {
        QLabel* label = AddText(v, texts[i]);
        label->setObjectName("lblConnectStatic");
        label->setProperty("index", i);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        if (i == texts.size() - 1) label->setStyleSheet("color: #1a4fa0; text-decoration: underline;");
        lblConnectStatic.push_back(label);
    }
    v->addStretch(1);
}

void frmMain::LoadBackgrounds() {
    // One page background for every page.
    QPalette pal = panels_[int(Page::Welcome)]->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 252));
    for (QWidget* panel : panels_) {
        panel->setPalette(pal);
        panel->setAutoFillBackground(true);
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && std::find(panels_.begin(), panels_.end(), watched) != panels_.end())
        ClosePopupsOf(static_cast<QWidget*>(watched));
    // Enter presses a focused button of the window, as Space does: outside a dialog the buttons
    // would ignore it.
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter) && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == "lblConnectStatic") {
        lblConnectStatic_Click(watched->property("index").toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- WizardHost

QWidget* frmMain::Panel(Page page) { return panels_[int(page)]; }
bool frmMain::IsPageVisible(Page page) { return !panels_[int(page)]->isHidden(); }
void frmMain::ShowPage(Page page) { panels_[int(page)]->show(); }
void frmMain::HidePage(Page page) { panels_[int(page)]->hide(); }
bool frmMain::EnterPage(Page page) {
    WizardPage* object = pages_[size_t(page)];
    if (object) return object->Enter();
    ShowPage(page);
    return true;
}
void frmMain::EnableNext(bool enable) { cmdNext->setEnabled(enable); }
void frmMain::EnableBack(bool enable) { cmdBack->setEnabled(enable); }
void frmMain::EnableExit(bool enable) { cmdCancel->setEnabled(enable); }
bool frmMain::IsNextEnabled() { return cmdNext->isEnabled(); }
void frmMain::SetNextCaption(const QString& caption) { cmdNext->setText(caption); }
void frmMain::FocusNext() { cmdNext->setFocus(); }

// ---------------------------------------------------------------- start-up

QString frmMain::VersionCaption() const {
    return QString::fromUtf8("Quorvane\u2122 Media Platterwise\u2122 ") + QStringLiteral(PW_VERSION);
}

bool frmMain::Form_Load() {
    using settings::ReadSetting;
    common::SetMainWindow(this);
    session_.Output.ConversionBusy = false;
    // The process-wide lock of the running program is held by main() (single instance).
    SettingsFilePath = core::UserDataFolder() + "settings.xml";
    settings::SetFlavour(settings::Flavour::Main);
    settings::SetSettingsFilePath(SettingsFilePath);
    HelpFilePath = core::AddBackslash(core::ProgramFolder()) + "platterwise.qch";

    pagehost::WaveformOptions& wave = session_.Waveform;
    wave.DrawScale = ToInt16(ReadSetting("DrawScale", "Advanced\\Waveform", "", "20"));
    wave.MinRecordingLength = ToInt16(ReadSetting("MinRecordingLength", "Advanced\\Waveform", "", "1"));
    wave.MinTrackSize = ToInt16(ReadSetting("MinTrackSize", "Advanced\\Waveform", "", "1500"));
    wave.MinTrackSpacing = ToInt16(ReadSetting("MinTrackSpacing", "Advanced\\Waveform", "", "25"));

    lblVer->setText(VersionCaption());
    waveformPage_->SetAutoSplit(core::Val(ReadSetting("AutoSplit", "WaveformOptions", "", "1")) != 0);
    waveformPage_->DetectTracksLoad();
    finishPage_->LoadFinishAction();

    // The recording folder is known before the input monitor names its file in it.
    // A read that failed (a damaged settings file) answers "": that too means the default folder,
    // never the program's current folder.
    const QString folder =
        ReadSetting("RecordDirectory", "", "", core::AddBackslash(core::TemporaryFolder()));
    session_.Recording.RecordDirectory =
        core::AddBackslash(folder.isEmpty() ? core::TemporaryFolder() : folder);
    // Work folders of the encoders that a run killed or crashed left in the recording folder.
    // The copies into a destination (".platterwise-copy-") are not swept by name: another session
    // of the same user (another display, a shared home) may be making one in the same folder.
    core::RemoveLeftovers(session_.Recording.RecordDirectory, QStringLiteral(".platterwise-"),
                          QStringLiteral(".platterwise-copy-"));
    // Half-made files of a killed run (the copies into a destination, the track files of a
    // split): its jobs named them in their journals, with the very file each made.
    core::RemoveUnfinishedWork();
    // The copies that a write of the program's own files leaves when it is stopped by a kill.
    for (const QString& own : {SettingsFilePath, core::UserDataFolder() + "profiles.xml",
                               session_.Recording.RecordDirectory + "recording.xml"})
        settings::RemoveLeftoverCopy(own);

    if (!volumePage_->LoadMixer()) return false;
    PageLoad();
    core::DeleteFileQuietly(core::UserDataFolder() + "cd_fail.txt");
    profilePage_->LoadProfiles();
    session_.Recording.HasRecording = false;
    wmaPage_->WMABitratesLoad();
    outputPage_->MakeAutocomplete();
    mp3Page_->MP3OptionsLoad();
    timWaitSec.start();
    LoadBackgrounds();
    show();
    return true;
}

void frmMain::PageLoad() {
    for (Page p : {Page::Volume, Page::WaveCopy, Page::Finish, Page::MP3Compress,
                   Page::RecordFrom, Page::Connect})
        HidePage(p);
    ShowPage(Page::Welcome);
    for (Page p : {Page::Record, Page::Waveform, Page::Split, Page::Output, Page::MP3, Page::WMA})
        HidePage(p);
    cmdBack->setEnabled(false);
    if (settings::ReadSetting("TutorialActive", "Tutorial", "", "0") == "1") {
        TutorialActive = true;
        chkTutorial->setChecked(true);
    } else {
        TutorialActive = false;
        chkTutorial->setChecked(false);
    }
}

void frmMain::timWaitSec_Timer() {
    timWaitSec.stop();
    lblVer->setText(VersionCaption());
    if (settings::ReadSetting("IsFirstRun", "Messages\\Startup", "", "0") == "0") {
        if (!ShowWelcomeDialog(this)) {
            // The user did not agree: the window unloads and the program ends.
            UnloadMainWindow();
            return;
        }
        settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", "");
    }
    ShowTutorialPage();
    cmdNext->setEnabled(true);
}

// ---------------------------------------------------------------- shut-down

void frmMain::EndProgram(int exitCode) {
    endRequested_ = true;
    exitCode_ = exitCode;
    // Leaves the event loop when one runs; before it, main() reads EndRequested().
    QCoreApplication::exit(exitCode);
}

void frmMain::cmdCancel_Click() {
    // A nested loop (drawing, splitting, encoding) still uses what the unload would free. An
    // encoding takes minutes: its page says why Exit waits.
    if (session_.Busy()) {
        for (Page page : {Page::MP3Compress, Page::WMACompress})
            if (IsPageVisible(page)) PageObject(page)->MayUnload();
        return;
    }
    close();
}

bool frmMain::UnloadMainWindow() {
    if (unloaded_) return true;
    if (!Form_Unload()) return false;
    unloaded_ = true;
    hide();
    EndProgram(0);
    return true;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // While a nested loop runs the close is ignored: the loop's data must stay.
    if (!session_.Busy() && UnloadMainWindow()) event->accept();
    else event->ignore();
}

bool frmMain::Form_Unload() {
    for (WizardPage* page : pages_)
        if (page && !page->MayUnload()) return false;
    if (!IsPageVisible(Page::Finish) && session_.Recording.HasRecording) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("Are you sure you want to exit? Anything you recorded will be lost."),
            common::vbYesNo + common::vbQuestion + common::vbDefaultButton2, QStringLiteral("Exit"));
        // Only a Yes deletes the take: an answer the service could not give keeps it.
        if (answer != common::vbYes) return false;
    }
    profilePage_->SaveLastUsed();
    waveformPage_->cmdWaveStop_Click();
    // A take or monitor in progress ends (clock stopped, file closed) before its files are removed.
    if (recordPage_->IsRecording()) recordPage_->StopRecording();
    volumePage_->StopMonitorAtExit();
    if (session_.Recording.HasRecording) ClearRecorded();
    outputPage_->SaveLastUsed();
    mp3CompressPage_->ReleaseConsoleRunner();
    if (recordPage_->StandbyGuardInstalled()) recordPage_->RemoveStandbyGuard();
    CloseHelpAtExit();
    Player().StopPlayback();
    return true;
}

void frmMain::ClearRecorded() {
    // Only the take this run recorded: a file at its name since (a WAV copy the user saved there
    // after the split removed the take) is the user's.
    const QString take = session_.Recording.RecordingFile;
    if (!take.isEmpty() && session_.OwnsFile(take)) {
        core::DeleteFileQuietly(take);
        session_.Made.Forget(take);
    }
    pagehost::TrackState& tracks = session_.Tracks;
    // Read only where a list stands: a read would make a missing one anew.
    if (tracks.RecordingXmlPath.isEmpty() || !QFileInfo::exists(tracks.RecordingXmlPath)) return;
    const tracklist::TrackList list(tracks.RecordingXmlPath);
    // The list is this run's when it is the program's own file and names just the tracks this
    // run made.
    bool thisRunsList = tracks.TrackCount > 0 && tracklist::TrackList::IsProgramsFile(tracks.RecordingXmlPath) &&
                        list.Count(QStringLiteral("0")) == tracks.TrackCount;
    for (int n = 1; n <= tracks.TrackCount; ++n) {
        const QString file = list.FileName(n);
        // Only a track file this run made: what stands at a name the list gives may be the user's
        // (the list is an earlier split's, or the file was put there since).
        if (file.isEmpty() || !session_.Made.Holds(file)) {
            thisRunsList = false;
            continue;
        }
        core::DeleteFileQuietly(file);
        session_.Made.Forget(file);
    }
    // In a folder of the user's the list goes with the tracks it names, so that none is left
    // naming files that are gone; the program's own folder keeps it until the next split.
    if (thisRunsList && !core::IsTemporaryFolder(QFileInfo(tracks.RecordingXmlPath).absolutePath()))
        core::DeleteFileQuietly(tracks.RecordingXmlPath);
}

void frmMain::MakeAudioCD() { finishPage_->MakeAudioCD(); }
void frmMain::UnloadTrackMarks() { waveformPage_->UnloadTrackMarks(); }

void frmMain::ResetPlatterwise() {
    profilePage_->SaveLastUsed();
    waveformPage_->cmdWaveStop_Click();
    ClearRecorded();
    session_.Recording.HasRecording = false;
    outputPage_->SaveLastUsed();
    Player().StopPlayback();
    recordPage_->Reset();
    finishPage_->Reset();
    waveformPage_->Reset();
    for (Page p : {Page::WaveCopy, Page::Finish, Page::MP3Compress, Page::RecordFrom, Page::Connect,
                   Page::Welcome, Page::Record, Page::Waveform, Page::Split, Page::Output,
                   Page::MP3, Page::WMA})
        HidePage(p);
    volumePage_->ShowAfterReset();
    cmdNext->setEnabled(true);
    cmdNext->setText(QStringLiteral("&Next >"));
    cmdBack->setEnabled(true);
    cmdCancel->setEnabled(true);
    ShowTutorialPage();
}

// ---------------------------------------------------------------- tutorial and help

void frmMain::SetTutorialActive(bool on) {
    if (chkTutorial->isChecked() != on) {
        // The box's click handler sets TutorialActive and records the choice.
        chkTutorial->setChecked(on);
        return;
    }
    TutorialActive = on;
    settings::WriteSetting(on ? "1" : "0", "TutorialActive", "Messages\\Tutorial", "");
}

void frmMain::chkTutorial_Click() {
    // Switches the tutorial pane on or off; the pane itself opens with the next page move.
    TutorialActive = chkTutorial->isChecked();
    settings::WriteSetting(TutorialActive ? "1" : "0", "TutorialActive", "Messages\\Tutorial", "");
    if (TutorialActive) return;
    if (HelpPaneOpen()) {
        helpObject_->HHClose();
        // Finds the pane closed: puts the window back and, the tutorial being off, asks nothing.
        timHelp_Timer();
    }
}

void frmMain::lblConnectStatic_Click(int) { StartHelp(QStringLiteral("Connecting your player.htm")); }

help::HTMLHelp& frmMain::HelpObject() {
    if (!helpObject_) helpObject_ = std::make_unique<help::HTMLHelp>();
    return *helpObject_;
}

void frmMain::cmdHelp_Click() {
    // The whole help file at its start page, in a window of its own: not the help object's,
    // so no watch and no docking.
    helpview::HtmlHelp(nullptr, HelpFilePath + ">Main", helpview::HH_DISPLAY_TOPIC, QString());
}

bool frmMain::HelpPaneOpen() const {
    return helpObject_ && (helpObject_->HHWndOpen() || tutorial_.IsOpen(helpObject_.get()));
}

void frmMain::DisplayHelpTopic(QWidget* owner, const QString& topicUrl, const QString& windowName) {
    help::HTMLHelp& h = HelpObject();
    h.HHShowOnTop(false);
    h.CHMFile(HelpFilePath);
    h.HHTopicURL(topicUrl);
    h.HHWindow(windowName);
    h.HHDisplayTopicURL(owner);
}

void frmMain::StartHelp(const QString& topicUrl) {
    DisplayHelpTopic(this, topicUrl, QStringLiteral("Main"));
}

void frmMain::SetCdProgramRunning(bool running) {
    CdProgramRunning = running;
    // The CD program shows its own pane: ours closes while it runs (the watch asks nothing then)
    // and comes back with the next page's topic.
    if (running && HelpPaneOpen()) helpObject_->HHClose();
}

void frmMain::ShowDialogHelp(QWidget* dialog, const QString& topicUrl, const QRect& frame) {
    DisplayHelpTopic(dialog, topicUrl, QStringLiteral("Dialog"));
    help::HTMLHelp& h = HelpObject();
    QWidget* window = h.HelpWindow(h.HHWndHandle());
    if (!window) return;  // the help object has said why
    // Setting the flag hides the window; it is shown again below.
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QRect place = frame;
    // A dialog at the screen's right edge leaves no room: the window keeps its own width there.
    if (place.width() < 1) place.setWidth(window->frameGeometry().width());
    help::SetFrameGeometry(window, place);
    window->show();
    window->raise();
}

void frmMain::ShowTutorialPage() {
    if (!TutorialActive) return;
    // The last visible panel of the table wins; none visible shows the blank topic.
    static const std::pair<Page, const char*> kTopics[] = {
        {Page::Welcome, "Page1.htm"},      {Page::Connect, "Page2.htm"},
        {Page::Volume, "Page3.htm"},       {Page::RecordFrom, "Page4.htm"},
        {Page::Record, "Page5.htm"},       {Page::Waveform, "Page6.htm"},
        {Page::Output, "Page8.htm"},       {Page::MP3, "Page9.htm"},
        {Page::WMA, "Page10.htm"},         {Page::Finish, "Page13.htm"},
        {Page::Split, "Page7.htm"},        {Page::WMACompress, "Page12.htm"},
        {Page::MP3Compress, "Page12.htm"}, {Page::WaveCopy, "Page11.htm"},
    };
    QString topic = QStringLiteral("Blank.htm");
    for (const auto& [page, name] : kTopics)
        if (IsPageVisible(page)) topic = QString::fromLatin1(name);

    tutorial_.Show(HelpObject(), this, HelpFilePath, topic, MainWindowLeft, MainWindowTop);
    timHelp.start();
}

void frmMain::CloseHelpFile() {
    tutorial_.Close(helpObject_.get(), this, MainWindowLeft, MainWindowTop);
    timHelp.stop();
}

void frmMain::timHelp_Timer() {
    // The watch follows the pane itself: a help topic opened and closed meanwhile is no reason.
    if (tutorial_.IsOpen(helpObject_.get())) return;
    CloseHelpFile();
    if (!TutorialActive || CdProgramRunning) return;
    const int answer = common::MsgBoxPositioned(QStringLiteral("Would you like to turn off the tutorial?"),
                                                common::vbYesNo + common::vbQuestion + common::vbDefaultButton2,
                                                QStringLiteral("Tutorial"));
    if (answer != common::vbYes) return;
    if (chkTutorial->isChecked()) chkTutorial->setChecked(false);  // runs chkTutorial_Click
    else chkTutorial_Click();
}

void frmMain::CloseHelpAtExit() {
    // Closes every help window (also the Help button's) and releases the help object.
    timHelp.stop();
    if (helpObject_) helpObject_->HHClose();
    else helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
    helpObject_.reset();
}

}  // namespace wizard
