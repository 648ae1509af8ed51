// The main window: its controls, start-up, shut-down and the start of a new recording.
#include "wizard/frm_main.h"

#include "core/files.h"
#include "core/paths.h"
#include "common/message_box.h"
#include "core/numbers.h"
#include "settings/settings_store.h"
#include "wizard/profile_page.h"
#include "wizard/record_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtEndian>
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

QLabel* AddText(QVBoxLayout* layout, const QString& text, bool bold = false, int pointDelta = 0) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (bold || pointDelta) {
        QFont f = label->font();
        f.setBold(bold);
        if (pointDelta) f.setPointSize(f.pointSize() + pointDelta);
        label->setFont(f);
    }
    layout->addWidget(label);
    return label;
}

const char* const kHeadings[14] = {
    "Welcome to Media Platterwise!", "Connect the Player", "Sound Card Options",
    "Recording Profiles", "Recording", "Waveform View", "Spliting Tracks...", "Digital Formats",
    "MP3 Options", "Compressing...", "WMA Options", "Compressing...", "Wave Options", "Finished!",
};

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
    timDoVolume.setObjectName("timDoVolume");
    timDoVolume.setInterval(200);
    connect(&timDoVolume, &QTimer::timeout, this, &frmMain::timDoVolume_Timer);

    // The pages of other parts build their controls inside the panels that now exist.
    profilePage_ = new ProfilePage(*this, this);
    recordPage_ = new RecordPage(*this, this);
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

    for (int i = 0; i < 14; ++i)
        panels_[i] = BuildPanel(Page(i), QString::fromUtf8(kHeadings[i]), container);

    BuildWelcomePage(panels_[int(Page::Welcome)]);
    BuildConnectPage(panels_[int(Page::Connect)]);
    BuildVolumePage(panels_[int(Page::Volume)]);
    BuildOtherPages();

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName("cmdHelp");
    cmdBack_ = new QPushButton(QStringLiteral("< &Back"), this);
    cmdBack_->setObjectName("cmdBack");
    cmdNext_ = new QPushButton(QStringLiteral("&Next >"), this);
    cmdNext_->setObjectName("cmdNext");
    cmdNext_->setEnabled(false);
    cmdCancel_ = new QPushButton(QStringLiteral("&Exit"), this);
    cmdCancel_->setObjectName("cmdCancel");
    row->addWidget(cmdHelp);
    row->addStretch(1);
    row->addWidget(cmdBack_);
    row->addWidget(cmdNext_);
    row->addSpacing(12);
    row->addWidget(cmdCancel_);
    outer->addLayout(row);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_Click);
    connect(cmdBack_, &QPushButton::clicked, this, &frmMain::cmdBack_Click);
    connect(cmdNext_, &QPushButton::clicked, this, &frmMain::cmdNext_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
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

void frmMain::BuildVolumePage(QWidget* panel) {
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(24, 56, 24, 12);
    v->setSpacing(6);
    AddText(v, QStringLiteral("For the best recording quality, you need to adjust the volume properly."));
    // The steps, each with its number in a column of its own.
    auto* steps = new QGridLayout;
    steps->setHorizontalSpacing(6);
    steps->setVerticalSpacing(2);
    const QStringList stepTexts{
        QStringLiteral("Using your analog music player, play a loud section of the music."),
        QStringLiteral("Click Scan or manually select the recording line."),
        QStringLiteral("Click Adjust or manually adjust the volume slider. The level should "
                       "generally stay between the two triangles"),
    };
    for (int i = 0; i < stepTexts.size(); ++i) {
        auto* number = new QLabel(QString::number(i + 1) + '.', panel);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* text = new QLabel(stepTexts[i], panel);
        text->setWordWrap(true);
        steps->addWidget(number, i, 0);
        steps->addWidget(text, i, 1);
    }
    steps->setColumnStretch(1, 1);
    v->addLayout(steps);
    v->addSpacing(8);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    lblVolumeCaption = new QLabel(QStringLiteral("Sound Card:"), panel);
    lblVolumeCaption->setObjectName("lblVolumeCaption");
    cboMixer = new QComboBox(panel);
    cboMixer->setObjectName("cboMixer");
    lblRecordingLineCaption = new QLabel(QStringLiteral("Recording Line:"), panel);
    lblRecordingLineCaption->setObjectName("lblRecordingLineCaption");
    cboLine = new QComboBox(panel);
    cboLine->setObjectName("cboLine");
    grid->addWidget(lblVolumeCaption, 0, 0);
    grid->addWidget(cboMixer, 0, 1);
    grid->addWidget(lblRecordingLineCaption, 1, 0);
    grid->addWidget(cboLine, 1, 1);

    cmdScan = new QPushButton(QStringLiteral("&Scan"), panel);
    cmdScan->setObjectName("cmdScan");
    lblScanInfo = new QLabel(QStringLiteral("To automatically set the above values, click Scan."), panel);
    lblScanInfo->setObjectName("lblScanInfo");
    // "Scanning " + a device name can be longer than the page is wide.
    lblScanInfo->setWordWrap(true);
    grid->addWidget(cmdScan, 2, 0);
    grid->addWidget(lblScanInfo, 2, 1);

    auto* sliderCaption = new QLabel(QStringLiteral("Volume Slider"), panel);
    sliVolume = new QSlider(Qt::Horizontal, panel);
    sliVolume->setObjectName("sliVolume");
    sliVolume->setRange(0, 100);
    sliVolume->setSingleStep(1);
    sliVolume->setPageStep(5);
    sliVolume->setTickPosition(QSlider::TicksBelow);
    sliVolume->setTickInterval(10);
    grid->addWidget(sliderCaption, 3, 0);
    grid->addWidget(sliVolume, 3, 1);

    auto* levelCaption = new QLabel(QStringLiteral("Volume Level"), panel);
    barVolume = new QProgressBar(panel);
    barVolume->setObjectName("barVolume");
    barVolume->setRange(0, 32768);
    barVolume->setValue(0);
    barVolume->setTextVisible(false);
    grid->addWidget(levelCaption, 4, 0);
    grid->addWidget(barVolume, 4, 1);
    // The two triangles the level should stay between.
    auto* marks = new QLabel(panel);
    marks->setObjectName("lblLevelMarks");
    marks->setText(QStringLiteral("<table width='100%'><tr><td width='45%'></td><td>\u25B2</td>"
                                  "<td width='22%'></td><td>\u25B2</td><td></td></tr></table>"));
    grid->addWidget(marks, 5, 1);

    cmdAdjust = new QPushButton(QStringLiteral("&Adjust"), panel);
    cmdAdjust->setObjectName("cmdAdjust");
    lblAdjustInfo = new QLabel(QStringLiteral("Click Adjust to automatically set the volume."), panel);
    lblAdjustInfo->setObjectName("lblAdjustInfo");
    grid->addWidget(cmdAdjust, 6, 0);
    grid->addWidget(lblAdjustInfo, 6, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addStretch(1);

    connect(cboMixer, &QComboBox::currentIndexChanged, this, [this] { cboMixer_Click(); });
    connect(cboLine, &QComboBox::currentIndexChanged, this, [this] { cboLine_Click(); });
    connect(sliVolume, &QSlider::valueChanged, this, [this] { sliVolume_ValueChanged(); });
    connect(sliVolume, &QSlider::sliderMoved, this, [this] { sliVolume_Moved(); });
    connect(cmdScan, &QPushButton::clicked, this, &frmMain::cmdScan_Click);
    connect(cmdAdjust, &QPushButton::clicked, this, &frmMain::cmdAdjust_Click);
}

void frmMain::BuildOtherPages() {
    auto radios = [](QWidget* panel, std::initializer_list<std::pair<QRadioButton**, const char*>> list,
                     const QStringList& captions) {
        int y = 64, i = 0;
        for (const auto& [member, name] : list) {
            *member = new QRadioButton(captions[i++], panel);
            (*member)->setObjectName(QString::fromLatin1(name));
            (*member)->setGeometry(32, y, 560, 26);
            y += 30;
        }
    };
    QWidget* finish = panels_[int(Page::Finish)];
    radios(finish,
           {{&optFinishExit, "optFinishExit"}, {&optFinishMore, "optFinishMore"},
            {&optFinishPlay, "optFinishPlay"}, {&optFinishOpen, "optFinishOpen"},
            {&optFinishNew, "optFinishNew"}},
           {QStringLiteral("Exit"), QStringLiteral("More"), QStringLiteral("Play"),
            QStringLiteral("Open"), QStringLiteral("New")});
    optFinishExit->setChecked(true);
    QWidget* output = panels_[int(Page::Output)];
    radios(output,
           {{&optMP3, "optMP3"}, {&optWMA, "optWMA"}, {&optACD, "optACD"}, {&optDPP, "optDPP"}},
           {QStringLiteral("MP3"), QStringLiteral("WMA"), QStringLiteral("Audio CD"),
            QStringLiteral("WAV")});

    auto sub = [](QWidget* parent, const char* name) {
        auto* w = new QWidget(parent);
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(0, 56, kPageWidth, kPageHeight - 56);
        w->hide();
        return w;
    };
    picWaveCopying = sub(panels_[int(Page::WaveCopy)], "picWaveCopying");
    picMP3CompressError = sub(panels_[int(Page::MP3Compress)], "picMP3CompressError");
    picWMACompressError = sub(panels_[int(Page::WMACompress)], "picWMACompressError");
    picFinishError = sub(panels_[int(Page::Finish)], "picFinishError");

    // The automatic-split switch lives on the profile page, at its bottom edge.
    chkAutoSplit = new QCheckBox(QStringLiteral("Automatically split recording into tracks."),
                                 panels_[int(Page::RecordFrom)]);
    chkAutoSplit->setObjectName("chkAutoSplit");
    chkAutoSplit->setGeometry(24, kPageHeight - 32, 400, 24);
    connect(chkAutoSplit, &QCheckBox::toggled, this, &frmMain::chkAutoSplit_Click);
}

void frmMain::LoadBackgrounds() {
    // One page background for every page but the connect and waveform pages.
    QPalette pal = panels_[int(Page::Welcome)]->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 252));
    for (Page p : {Page::Welcome, Page::WMA, Page::MP3, Page::RecordFrom, Page::Record,
                   Page::Output, Page::Finish, Page::Split, Page::WMACompress, Page::MP3Compress,
                   Page::Volume, Page::WaveCopy}) {
        panels_[int(p)]->setPalette(pal);
        panels_[int(p)]->setAutoFillBackground(true);
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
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

// ---------------------------------------------------------------- start-up

QString frmMain::VersionCaption() const {
    return QString::fromUtf8("Quorvane\u2122 Media Platterwise\u2122 ") + QStringLiteral(PW_VERSION);
}

bool frmMain::Form_Load() {
    using settings::ReadSetting;
    common::SetMainWindow(this);
    session_.ConversionBusy = false;
    // The process-wide lock of the running program is held by main() (single instance).
    SettingsFilePath = core::UserDataFolder() + "settings.xml";
    settings::SetFlavour(settings::Flavour::Main);
    settings::SetSettingsFilePath(SettingsFilePath);
    HelpFilePath = core::AddBackslash(core::ProgramFolder()) + "platterwise.qch";

    session_.DrawScale = ToInt16(ReadSetting("DrawScale", "Advanced\\Waveform", "", "20"));
    session_.MinRecordingLength =
        ToInt16(ReadSetting("MinRecordingLength", "Advanced\\Waveform", "", "1"));
    session_.MinTrackSize = ToInt16(ReadSetting("MinTrackSize", "Advanced\\Waveform", "", "1500"));
    session_.MinTrackSpacing =
        ToInt16(ReadSetting("MinTrackSpacing", "Advanced\\Waveform", "", "25"));

    lblVer->setText(VersionCaption());
    chkAutoSplit->setChecked(core::Val(ReadSetting("AutoSplit", "WaveformOptions", "", "1")) != 0);
    DetectTracksLoad();

    const QString finish = ReadSetting("FinishAction", "", "", "0");
    if (finish == "1") optFinishMore->setChecked(true);
    else if (finish == "2") optFinishPlay->setChecked(true);
    else if (finish == "3") optFinishOpen->setChecked(true);
    else if (finish == "4") optFinishNew->setChecked(true);
    else optFinishExit->setChecked(true);

    // The recording folder is known before the input monitor names its file in it.
    session_.RecordDirectory = core::AddBackslash(
        ReadSetting("RecordDirectory", "", "", core::AddBackslash(core::TemporaryFolder())));

    if (!LoadMixer()) return false;
    PageLoad();
    core::DeleteFileQuietly(core::UserDataFolder() + "cd_fail.txt");
    profilePage_->LoadProfiles();
    session_.HasRecording = false;
    WMABitratesLoad();
    MakeAutocomplete();
    MP3OptionsLoad();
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
    cmdBack_->setEnabled(false);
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
        if (!ShowWelcomeDialog()) {
            // The user did not agree: the window unloads and the program ends.
            UnloadMainWindow();
            return;
        }
        settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", "");
    }
    ShowTutorialPage();
    cmdNext_->setEnabled(true);
}

// ---------------------------------------------------------------- shut-down

void frmMain::EndProgram(int exitCode) {
    endRequested_ = true;
    exitCode_ = exitCode;
    // Leaves the event loop when one runs; before it, main() reads EndRequested().
    QCoreApplication::exit(exitCode);
}

void frmMain::cmdCancel_Click() { close(); }

bool frmMain::UnloadMainWindow() {
    if (unloaded_) return true;
    if (!Form_Unload()) return false;
    unloaded_ = true;
    hide();
    EndProgram(0);
    return true;
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (UnloadMainWindow()) event->accept();
    else event->ignore();
}

void frmMain::SaveOutputLastUsed() {
    QString value;
    if (optMP3->isChecked()) value = "0";
    else if (optWMA->isChecked()) value = "1";
    else if (optACD->isChecked()) value = "2";
    else if (optDPP->isChecked()) value = "3";
    if (!value.isEmpty()) settings::WriteSetting(value, "LastUsed", "OutputOptions", "");
}

void frmMain::StopMonitorAtExit() {
    // A scan leaves the input it is on at the top volume: give it its own volume back.
    if (Scanning) {
        Recorder().SetInputVolume(ScanSavedVolume);
        Scanning = false;
    }
    timDoVolume.stop();
    if (Recorder().IsCapturing()) Recorder().StopCapture();
    core::DeleteFileQuietly(VolsetPath());
}

bool frmMain::Form_Unload() {
    if ((IsPageVisible(Page::MP3Compress) && session_.ConversionBusy) ||
        IsPageVisible(Page::WMACompress)) {
        common::MsgBoxPositioned(QStringLiteral("Media Platterwise is currently compressing. Please "
                                                "wait until Platterwise has finished."),
                                 common::vbOKOnly, QStringLiteral("Compressing"));
        return false;
    }
    if (!IsPageVisible(Page::Finish) && session_.HasRecording) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("Are you sure you want to exit? Anything you recorded will be lost."),
            common::vbYesNo + common::vbQuestion + common::vbDefaultButton2, QStringLiteral("Exit"));
        if (answer == common::vbNo) return false;
    }
    profilePage_->SaveLastUsed();
    cmdWaveStop_Click();
    // A take or monitor in progress ends (clock stopped, file closed) before its files are removed.
    if (recordPage_->IsRecording()) recordPage_->StopRecording();
    StopMonitorAtExit();
    if (session_.HasRecording) ClearRecorded();
    SaveOutputLastUsed();
    ReleaseConsoleRunner();
    if (recordPage_->StandbyGuardInstalled()) recordPage_->RemoveStandbyGuard();
    CloseHelpAtExit();
    Player().StopPlayback();
    return true;
}

void frmMain::ClearRecorded() {
    core::DeleteFileQuietly(session_.RecordingFile);
    if (session_.RecordingXmlPath.isEmpty()) return;
    for (int n = 1; n <= session_.TrackCount; ++n) {
        const QString file = settings::ReadSetting("Filename", "Track" + QString::number(n),
                                                   session_.RecordingXmlPath, "");
        if (!file.isEmpty()) core::DeleteFileQuietly(file);
    }
}

void frmMain::ResetPlatterwise() {
    profilePage_->SaveLastUsed();
    cmdWaveStop_Click();
    ClearRecorded();
    session_.HasRecording = false;
    SaveOutputLastUsed();
    Player().StopPlayback();
    recordPage_->RemoveStandbyGuard();
    ResetFinishPage();
    recordPage_->SetRecordedCaption(QStringLiteral("00:00"));
    recordPage_->SetStatus(QStringLiteral("Platterwise is ready to start. Press record to begin."));
    UnloadTrackMarks();
    for (Page p : {Page::WaveCopy, Page::Finish, Page::MP3Compress, Page::RecordFrom, Page::Connect,
                   Page::Welcome, Page::Record, Page::Waveform, Page::Split, Page::Output,
                   Page::MP3, Page::WMA})
        HidePage(p);
    ShowPage(Page::Volume);
    cboLine_Click();
    // With one input per device the line list is empty and the line handler starts nothing:
    // the monitor starts here, and the level timer runs.
    if (!Recorder().IsCapturing()) VolPreviewStart();
    timDoVolume.start();
    cmdNext_->setEnabled(true);
    cmdNext_->setText(QStringLiteral("&Next >"));
    cmdBack_->setEnabled(true);
    cmdCancel_->setEnabled(true);
    ShowTutorialPage();
}

// ---------------------------------------------------------------- tutorial and help

void frmMain::chkTutorial_Click() {
    // Switches the tutorial pane on or off; the pane itself opens with the next page move.
    TutorialActive = chkTutorial->isChecked();
    settings::WriteSetting(TutorialActive ? "1" : "0", "TutorialActive", "Messages\\Tutorial", "");
}

void frmMain::lblConnectStatic_Click(int) { StartHelp(QStringLiteral("Connecting your player.htm")); }

void frmMain::cmdHelp_Click() {
    // Opens the whole help file in the help viewer.
}

void frmMain::StartHelp(const QString&) {
    // Shows one help topic in the help viewer's main window.
}

void frmMain::ShowTutorialPage() {
    // With the tutorial on, shows the current page's topic in the tutorial pane beside the window.
}

void frmMain::CloseHelpAtExit() {
    // Closes an open help window and releases the help object.
}

// ---------------------------------------------------------------- steps of later parts

void frmMain::chkAutoSplit_Click() {
    settings::WriteSetting(chkAutoSplit->isChecked() ? " 1" : " 0", "AutoSplit", "WaveformOptions", "");
}

void frmMain::DetectTracksLoad() {
    // Reads the track-detection options (noise line, silence window, shortest track).
}
void frmMain::WMABitratesLoad() {
    // Fills the WMA quality list.
}
void frmMain::MakeAutocomplete() {
    // Gives the save-in boxes path completion.
}
void frmMain::MP3OptionsLoad() {
    // Reads the MP3 encoder options.
}
bool frmMain::ShowWelcomeDialog() {
    // The first-run welcome dialog, modal over this window; false when the user did not agree.
    return true;
}
void frmMain::cmdWaveStop_Click() {
    // Stops playback of the recording on the waveform page.
}
void frmMain::ResetFinishPage() {
    // Puts the finish page back to its first state.
}
void frmMain::MP3PageNext() {
    // Checks the MP3 page and starts the MP3 encoding.
}
void frmMain::WMAPageNext() {
    // Checks the WMA page and starts the WMA encoding.
}
void frmMain::WaveCopyPageNext() {
    // Copies the track files to the chosen folder.
}
void frmMain::MakeAudioCD() {
    // Hands the tracks to the CD program.
}
void frmMain::FinishPageNext() {
    // Carries out the chosen finish option.
}
void frmMain::LoadMP3Page() {
    // Shows the MP3 page with its tag list.
}
void frmMain::LoadWMAPage() {
    // Shows the WMA page with its tag list.
}
void frmMain::StartSplitTracks() {
    // Cuts the recording into track files on the split page.
}
void frmMain::cmdMP3Stop_Click() {
    // Stops the MP3 page's preview.
}
void frmMain::lstMP3Tracks_Click() {
    // Saves the tags of the track shown on the MP3 page.
}
void frmMain::cmdWMAStop_Click() {
    // Stops the WMA page's preview.
}
void frmMain::lstWMATracks_Click() {
    // Saves the tags of the track shown on the WMA page.
}
void frmMain::ReleaseConsoleRunner() {
    // Releases the encoders' console runner.
}
bool frmMain::FirstTrackMarkVisible() const {
    // Whether the first track mark is shown on the waveform; there are no marks yet.
    return false;
}
void frmMain::UnloadTrackMarks() {
    // Removes every track mark but the first and hides the first.
}
void frmMain::DisableWaveformButtons(bool) {
    // Enables (true) or disables the waveform page's play, stop, slide, combine, split, add.
}
void frmMain::ShowLoadedWaveform() {
    // Draws the recording, selects all of it and detects the tracks.
}

bool frmMain::LoadWaveform() {
    // Accepts the recording when it starts with a complete 16-bit PCM RIFF/WAVE header.
    QFile f(session_.RecordingFile);
    if (session_.RecordingFile.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(44);
    if (h.size() < 44) return false;
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    return h.mid(0, 4) == "RIFF" && h.mid(8, 4) == "WAVE" && h.mid(12, 4) == "fmt " &&
           u32(16) == 16 && u16(20) == 1 && u16(22) >= 1 && u16(22) <= 2 && u32(24) > 0 &&
           u16(34) == 16 && h.mid(36, 4) == "data";
}

}  // namespace wizard
