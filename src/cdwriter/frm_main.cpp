/*
 * Runs the CD-writing wizard: three panels share one area above the Help, Back, Next and Exit
 * buttons, and the one not hidden decides what Next, Back and the tutorial do. Form_Load writes
 * the fail marker, starts the engine and the writer, then moves the burn list's tracks from the
 * available list into the CD list, whose files the engine project holds. StartBurnProcess rebuilds
 * that project from the CD list and starts the write, after which the engine's Progress and Error
 * signals drive the burn page. Leaving ends in EndProgram, reached from the finish page's Next or
 * through Form_Unload, LeaveHidden and timWaitExit; its exit code is 0 only when the fail marker
 * was deleted.
 */
#include "cdwriter/frm_main.h"

#include "cdwriter/burn_list.h"
#include "cdwriter/burn_rules.h"
#include "settings/tracklist/track_list.h"
#include "cdwriter/file_dialog.h"
#include "cdwriter/frm_loading.h"
#include "common/message_box.h"
#include "common/shell.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "help/html_help.h"
#include "platform/helpview/helpview.h"
#include "settings/settings_store.h"

#include <algorithm>

#include <QApplication>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSlider>

namespace cdwriter {

namespace {

// The window is kWidth wide and kPageHeight + 52 high: each page panel fills the top kPageHeight
// pixels and the button row sits 12 pixels below them.
constexpr int kWidth = 640;
constexpr int kPageHeight = 420;

// A label at a fixed position; the parent widget owns it and deletes it with itself. The object
// name, when given, lets the label be found by name.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    return label;
}

// The page's title across its top, 16 pixels in from each side, five points larger than the
// parent's font and bold.
QLabel* AddHeading(QWidget* page, const QString& text) {
    QLabel* heading = AddLabel(page, text, 16, 8, kWidth - 32, 30);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    heading->setFont(f);
    return heading;
}

// A push button at a fixed position under the given object name; the parent owns it.
QPushButton* AddButton(QWidget* parent, const QString& caption, const char* name, int x, int y, int w, int h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

// Every panel starts hidden: the window tells its current page by which panel is not hidden, so a
// panel shown by mistake changes what Next, Back and Exit do.
QWidget* AddPanel(QWidget* parent, const char* name, const QRect& rect) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(rect);
    w->hide();
    return w;
}

// The picture of the start-error page: a disc with a bar across it.
QPixmap NoWriterPicture() {
    // The pixmap starts transparent so only the drawn disc, its white hub and the red bar from
    // lower left to upper right cover the page behind it.
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 205, 215));
    p.setPen(QPen(QColor(90, 95, 110), 2));
    p.drawEllipse(8, 8, 80, 80);
    p.setBrush(Qt::white);
    p.drawEllipse(38, 38, 20, 20);
    p.setPen(QPen(QColor(200, 30, 30), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(20, 76, 76, 20);
    return pixmap;
}

}  // namespace

// An empty file at path: an existing one is cut to nothing. A file that cannot be opened is left
// as it is and nothing is reported.
void CreateFailMarker(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

// Each argument may be null: the burner and player then come from the platform's factories, and a
// picker made here is kept in ownPicker_, while a picker passed in stays the caller's and must
// outlive the window. The timers are only set up here; Form_Load starts timMedia and timPlayer,
// and the others start when needed.
frmMain::frmMain(std::unique_ptr<disc::Burner> burner, std::unique_ptr<audio::AudioPlay> player,
                 FilePicker* picker, QWidget* parent)
    : QWidget(parent), Burner(std::move(burner)), Player(std::move(player)), picker_(picker),
      standby_(QStringLiteral("discwright"), QStringLiteral("Writing an audio CD")) {
    setObjectName("frmMain");
    setWindowTitle(QStringLiteral("Quorvane CD-Burner"));
    if (!Burner) Burner = disc::CreateBurner();
    if (!Player) Player = audio::CreatePlayer();
    if (!picker_) {
        ownPicker_ = std::make_unique<DialogFilePicker>();
        picker_ = ownPicker_.get();
    }
    BuildWindow();

    // timWaitExit fires once, 250 ms after LeaveHidden hides the window, and only then ends the
    // program.
    timWaitExit.setObjectName("timWaitExit");
    timWaitExit.setInterval(250);
    timWaitExit.setSingleShot(true);
    connect(&timWaitExit, &QTimer::timeout, this, &frmMain::timWaitExit_Timer);
    // timHelpLoad repeats, but its handler stops it at the first tick, so it delays the first
    // tutorial page by 250 ms after the window shows.
    timHelpLoad.setObjectName("timHelpLoad");
    timHelpLoad.setInterval(250);
    connect(&timHelpLoad, &QTimer::timeout, this, &frmMain::timHelpLoad_Timer);
    timHelp.setObjectName("timHelp");
    timHelp.setInterval(1000);
    connect(&timHelp, &QTimer::timeout, this, &frmMain::timHelp_Timer);
    // timMedia polls the drive every 4 s for a disc put in or taken out.
    timMedia.setObjectName("timMedia");
    timMedia.setInterval(4000);
    connect(&timMedia, &QTimer::timeout, this, &frmMain::timMedia_Timer);
    timPlayer.setObjectName("timPlayer");
    timPlayer.setInterval(250);
    connect(&timPlayer, &QTimer::timeout, this, &frmMain::timPlayer_Timer);
}

// The engine is disconnected before the write is cancelled, so the cancel's own events cannot
// reach the handlers of a window being destroyed.
frmMain::~frmMain() {
    timMedia.stop();
    timPlayer.stop();
    // A write still running ends with the engine; its events go nowhere now.
    if (Engine) Engine->disconnect(this);
    if (Engine && Engine->Writing()) Engine->CancelWrite();
}

// ---------------------------------------------------------------- window

void frmMain::BuildWindow() {
    setFixedSize(kWidth, kPageHeight + 52);
    // The three pages lie on the same rectangle; which one shows is set later by show and hide,
    // not here.
    picTracks = AddPanel(this, "picTracks", QRect(0, 0, kWidth, kPageHeight));
    picError = AddPanel(this, "picError", QRect(0, 0, kWidth, kPageHeight));
    picBurn = AddPanel(this, "picBurn", QRect(0, 0, kWidth, kPageHeight));
    BuildTrackPage();
    BuildErrorPage();
    BuildBurnPage();

    const int y = kPageHeight + 12;
    cmdHelp = AddButton(this, "&Help", "cmdHelp", 16, y, 84, 28);
    cmdBack = AddButton(this, "< &Back", "cmdBack", 344, y, 88, 28);
    cmdNext = AddButton(this, "&Next >", "cmdNext", 436, y, 88, 28);
    cmdCancel = AddButton(this, "&Exit", "cmdCancel", 536, y, 88, 28);
    cmdNext->setDefault(true);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmMain::cmdBack_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmMain::cmdNext_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
}

void frmMain::BuildTrackPage() {
    QWidget* page = picTracks;
    AddHeading(page, "Select Tracks");
    AddLabel(page, "Available Tracks:", 16, 44, 250, 18);
    // Available tracks: each item's Qt::UserRole data holds the burn list's track number, or 0 for
    // a file added by hand, whose text is then its path.
    lstATracks = new QListWidget(page);
    lstATracks->setObjectName("lstATracks");
    lstATracks->setGeometry(16, 64, 250, 150);
    AddLabel(page, "Tracks on the CD:", 334, 44, 250, 18);
    // Tracks on the CD, in the order they are written; an item keeps the UserRole number it had in
    // the available list.
    lstTracks = new QListWidget(page);
    lstTracks->setObjectName("lstTracks");
    lstTracks->setGeometry(334, 64, 250, 150);

    // Arrow characters as captions: right moves the selected available track onto the CD, left
    // moves the selected CD track back.
    cmdAddTrack = AddButton(page, QString(QChar(0x2192)), "cmdAddTrack", 278, 76, 44, 28);
    cmdRemoveTrack = AddButton(page, QString(QChar(0x2190)), "cmdRemoveTrack", 278, 112, 44, 28);
    cmdAddWave = AddButton(page, "&Add File", "cmdAddWave", 270, 176, 60, 28);
    cmdAddWave->setToolTip("Add File");
    cmdMoveUp = AddButton(page, QString(QChar(0x2191)), "cmdMoveUp", 592, 76, 36, 28);
    cmdMoveDown = AddButton(page, QString(QChar(0x2193)), "cmdMoveDown", 592, 112, 36, 28);
    connect(cmdAddTrack, &QPushButton::clicked, this, &frmMain::cmdAddTrack_Click);
    connect(cmdRemoveTrack, &QPushButton::clicked, this, &frmMain::cmdRemoveTrack_Click);
    connect(cmdAddWave, &QPushButton::clicked, this, &frmMain::cmdAddWave_Click);
    connect(cmdMoveUp, &QPushButton::clicked, this, &frmMain::cmdMoveUp_Click);
    connect(cmdMoveDown, &QPushButton::clicked, this, &frmMain::cmdMoveDown_Click);
    // A selection made from code runs the handler too.
    connect(lstATracks, &QListWidget::currentRowChanged, this, [this] { lstATracks_Click(); });

    auto* props = new QGroupBox("Track Properties", page);
    props->setGeometry(16, 222, 306, 190);
    AddLabel(props, "Name:", 10, 24, 64, 20);
    AddLabel(props, "Filename:", 10, 50, 64, 20);
    AddLabel(props, "Size:", 10, 76, 64, 20);
    lblTPName = AddLabel(props, QString(), 78, 24, 218, 20, "lblTPName");
    lblTPFilename = new QLineEdit(props);
    lblTPFilename->setObjectName("lblTPFilename");
    lblTPFilename->setReadOnly(true);
    lblTPFilename->setGeometry(78, 48, 218, 24);
    // The read-only path field reports its double-clicks through eventFilter, which opens the
    // file.
    lblTPFilename->installEventFilter(this);
    lblTPSize = AddLabel(props, QString(), 78, 76, 218, 20, "lblTPSize");
    cmdTPPlay = AddButton(props, QString(QChar(0x25B6)), "cmdTPPlay", 10, 110, 36, 28);
    cmdTPPlay->setToolTip("Play");
    cmdTPStop = AddButton(props, QString(QChar(0x25A0)), "cmdTPStop", 50, 110, 36, 28);
    cmdTPStop->setToolTip("Stop");
    sliPlayer = new QSlider(Qt::Horizontal, props);
    sliPlayer->setObjectName("sliPlayer");
    sliPlayer->setGeometry(96, 112, 200, 24);
    sliPlayer->setEnabled(false);
    connect(cmdTPPlay, &QPushButton::clicked, this, &frmMain::cmdTPPlay_Click);
    connect(cmdTPStop, &QPushButton::clicked, this, &frmMain::cmdTPStop_Click);
    // The slider's own mouse-down and mouse-up, wherever on it they happen: a click in the
    // groove, which moves the handle by a page, seeks as a drag of the handle does.
    sliPlayer->installEventFilter(this);
    // No track is selected yet, so the properties start hidden and Play and Stop disabled.
    HideTrackProperties();

    auto* burner = new QGroupBox("CD Burner", page);
    burner->setGeometry(334, 222, 290, 190);
    AddLabel(burner, "Device:", 10, 24, 80, 20);
    cboRecorder = new QComboBox(burner);
    cboRecorder->setObjectName("cboRecorder");
    cboRecorder->setGeometry(92, 22, 188, 24);
    AddLabel(burner, "Write Speed:", 10, 52, 80, 20);
    cboSpeed = new QComboBox(burner);
    cboSpeed->setObjectName("cboSpeed");
    cboSpeed->setGeometry(92, 50, 90, 24);
    chkUseBufferProtect = new QCheckBox("&Use Buffer Overrun Protection", burner);
    chkUseBufferProtect->setObjectName("chkUseBufferProtect");
    chkUseBufferProtect->setGeometry(10, 78, 270, 22);
    chkEjectCD = new QCheckBox("&Eject CD when done", burner);
    chkEjectCD->setObjectName("chkEjectCD");
    chkEjectCD->setGeometry(10, 100, 270, 22);
    barDisc = new QProgressBar(burner);
    barDisc->setObjectName("barDisc");
    barDisc->setGeometry(10, 124, 270, 16);
    barDisc->setTextVisible(false);
    // Range 0 to 1 until SetMediaSize sets the maximum to the disc's capacity in minutes.
    barDisc->setRange(0, 1);
    barDisc->setValue(0);
    lblMediaSize = AddLabel(burner, QString(), 10, 142, 160, 20, "lblMediaSize");
    lblDiscUsed = AddLabel(burner, QString(), 170, 142, 110, 20, "lblDiscUsed");
    lblDiscUsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Below the capacity display, never over it: without a disc the user still sees how much the
    // tracks need.
    picInsertCD = AddPanel(burner, "picInsertCD", QRect(6, 164, 278, 22));
    picInsertCD->setAutoFillBackground(true);
    AddLabel(picInsertCD, "Please insert a blank CD.", 4, 0, 270, 22)->setAlignment(Qt::AlignCenter);
    // activated fires only on a choice the user makes; code that sets the index calls
    // cboRecorder_Click itself, as InitDiscwright and LoadDeviceCombo do.
    connect(cboRecorder, &QComboBox::activated, this, [this] { cboRecorder_Click(); });
}

void frmMain::BuildErrorPage() {
    AddHeading(picError, "Quorvane CD-Burner");
    // The picture shows only when InitDiscwright fails; the same page without it tells of a burn
    // list that cannot be found.
    imgNoDiscwright = AddLabel(picError, QString(), 24, 60, 96, 96, "imgNoDiscwright");
    imgNoDiscwright->setPixmap(NoWriterPicture());
    imgNoDiscwright->hide();
    lblStartError = AddLabel(picError, "Your computer does not have a compatable CD-Burner installed.",
                             136, 60, 480, 96, "lblStartError");
    lblStartError->setWordWrap(true);
    lblStartError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

namespace {
// Shared by the burn page and StartBurnProcess, which puts this text back after a former write
// replaced it.
const QString kBurnWaitText = QStringLiteral("Please wait while the CD is created.");
}  // namespace

void frmMain::BuildBurnPage() {
    QWidget* page = picBurn;
    AddHeading(page, "Burning CD");
    lblBurnWait = AddLabel(page, kBurnWaitText, 16, 48, 600, 20, "lblBurnWait");
    lblStatus = AddLabel(page, "Starting...", 16, 80, 600, 20, "lblStatus");
    barTrack = new QProgressBar(page);
    barTrack->setObjectName("barTrack");
    barTrack->setGeometry(16, 106, 608, 20);
    barProject = new QProgressBar(page);
    barProject->setObjectName("barProject");
    barProject->setGeometry(16, 134, 608, 20);
    // Both bars take the 0 to 100 percent values Burner_Progress passes on.
    for (QProgressBar* bar : {barTrack, barProject}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    cmdCancelCD = AddButton(page, "C&ancel Burn", "cmdCancelCD", 508, 162, 116, 28);
    connect(cmdCancelCD, &QPushButton::clicked, this, &frmMain::cmdCancelCD_Click);

    // The finish panel and the error panel share one rectangle below the progress bars;
    // StartBurnProcess hides both, and the end of a write shows one of them.
    picFinish = AddPanel(page, "picFinish", QRect(0, 200, kWidth, 200));
    AddLabel(picFinish, "Your CD is finished. What do you want to do now?", 16, 4, 600, 20);
    optEnd = new QRadioButton("Nothing. I'm finished burning CDs. ", picFinish);
    optEnd->setObjectName("optEnd");
    optEnd->setGeometry(32, 32, 560, 24);
    optCD = new QRadioButton("Burn another CD", picFinish);
    optCD->setObjectName("optCD");
    optCD->setGeometry(32, 60, 560, 24);
    chkRemove = new QCheckBox("Remove tracks already burnt ", picFinish);
    chkRemove->setObjectName("chkRemove");
    chkRemove->setGeometry(32, 96, 560, 24);

    picBurnError = AddPanel(page, "picBurnError", QRect(0, 200, kWidth, 200));
    auto* intro = AddLabel(picBurnError,
                           "There was an error creating the CD. Details are below. Please click Back to "
                           "start over.",
                           16, 4, 608, 40);
    intro->setWordWrap(true);
    lblError = AddLabel(picBurnError, "Error: Buffer Underrun", 16, 48, 608, 140, "lblError");
    lblError->setWordWrap(true);
    lblError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable so the engine's error text can be copied.
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// ---------------------------------------------------------------- start-up, pages, shut-down

void frmMain::Form_Load(const QString& argumentText) {
    // The fail marker stands in the user data folder; markerDeleted_, and with it the exit code,
    // follows whether it still exists.
    FailFilePath = core::UserDataFolder() + "cd_fail.txt";
    // Before anything can go wrong: a crash or kill from here on reports no disc.
    Failed();
    HelpFilePath = core::AddBackslash(core::ProgramFolder()) + "platterwise.qch";
    picTracks->hide();
    picError->hide();
    picBurn->hide();
    cmdBack->setEnabled(false);
    cmdNext->setEnabled(false);
    // The settings store is pointed at this file before anything reads a setting:
    // RemoveLeftoverCopy below, InitDiscwright's Burner setting and the tutorial setting.
    SettingsFilePath = core::UserDataFolder() + "settings.xml";
    settings::SetSettingsFilePath(SettingsFilePath);
    // The copy that a stopped write of settings.xml left: both programs make it only while they
    // write, and platterwise waits while this program runs.
    settings::RemoveLeftoverCopy(SettingsFilePath);
    // Decoded tracks of a run that was killed or crashed while it wrote a disc: only one CD
    // program runs at a time, so none of them is in use.
    core::RemoveLeftovers(core::TemporaryFolder(), QStringLiteral("discwright-cache-"));

    // Without an engine or a writer the error page shows with its picture and Next stays disabled,
    // so Exit is the only way on; no burn list is read.
    if (!InitDiscwright()) {
        picError->show();
        imgNoDiscwright->show();
    } else {
        // SetMediaSize comes before the list is loaded so that DiscCapacity, which CalcDiscSize
        // compares with, holds the disc in the drive when tracks are added.
        SetMediaSize();
        BurnListPath = BurnListPathFromCommandLine(argumentText);
        // With nothing in the available list yet this hides the properties; LoadPlaylist sets them
        // again for the selection it leaves.
        SetTrackProperties();
        LoadPlaylist();
        UpdateSizeCaption();
    }
    show();
    raise();
    activateWindow();
    // The message collected by LoadPlaylist is shown only now, after the window is up, and cleared
    // so it is not shown twice.
    if (!loadMessage_.isEmpty()) {
        // Over the window that shows the list as it was loaded, the splash gone.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<frmLoading*>(top)) top->hide();
        common::MsgBox(loadMessage_, common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
        loadMessage_.clear();
    }
    // The tutorial runs unless the setting is stored as something other than 1; its first page
    // waits for timHelpLoad.
    if (settings::ReadSetting("TutorialActive", "Messages\\Tutorial", "", "1") == "1") {
        TutorialActive = true;
        timHelpLoad.start();
    }
    // Polling starts last, once the pages and lists stand as loaded.
    timMedia.start();
    timPlayer.start();
}

// The marker is written again and the exit code goes back to 1 until DeleteFailMarker removes it.
void frmMain::Failed() {
    CreateFailMarker(FailFilePath);
    markerDeleted_ = false;
}

// Success is read from the disk after the delete: a marker that was already gone also counts as
// deleted.
bool frmMain::DeleteFailMarker() {
    core::DeleteFileQuietly(FailFilePath);
    markerDeleted_ = !QFileInfo::exists(FailFilePath);
    return markerDeleted_;
}

// On the track page Next needs at least one CD track and a disc in the drive (the insert-CD notice
// hidden); on any other page it follows the window's visibility, so a hidden window leaves it
// disabled.
bool frmMain::NextEnable() {
    if (!picTracks->isHidden()) return lstTracks->count() > 0 && picInsertCD->isHidden();
    return isVisible();
}

// A call from code meets the same guard as a click: while Next is disabled nothing happens. The
// error page leads to an empty track page for manual entry, the burn page to BurnPageNext, and the
// track page to a write.
void frmMain::cmdNext_Click() {
    if (!cmdNext->isEnabled()) return;
    if (!picError->isHidden()) {
        picError->hide();
        picTracks->show();
        cmdNext->setEnabled(false);
        ShowTutorialPage();
    } else if (!picBurn->isHidden()) {
        BurnPageNext();
    } else if (!picTracks->isHidden()) {
        // Any preview is stopped before the write starts.
        cmdTPStop_Click();
        StartBurnProcess();
    }
}

// optEnd ends the program without reading the removal box; optCD returns to the track page with
// the disc read again.
void frmMain::BurnPageNext() {
    if (optEnd->isChecked()) {
        // A test write made no disc: the marker stays.
        if (discWritten_) DeleteFailMarker();
        EndProgram();
        return;
    }
    if (optCD->isChecked()) {
        picBurn->hide();
        picTracks->show();
        cmdNext->setEnabled(true);
        cmdBack->setEnabled(false);
        SetMediaSize();
        ShowTutorialPage();
    }
    // Only a ticked box clears: a greyed box (setting 2) keeps the CD list. The burnt tracks are
    // then gone from both lists, since adding them had already taken them out of the available
    // list.
    if (chkRemove->checkState() == Qt::Checked) {
        lstTracks->clear();
        if (Engine) Engine->ClearProject();
        // The CD list changed: the capacity display counts the removed tracks no longer, and
        // Next, enabled above for the list as it was, has nothing left to write.
        UpdateSizeCaption();
        CalcDiscSize();
        cmdNext->setEnabled(NextEnable());
    }
}

// Back works only from the burn page; SetMediaSize then reads the disc again and sets Next through
// NextEnable.
void frmMain::cmdBack_Click() {
    if (picBurn->isHidden()) return;
    cmdBack->setEnabled(false);
    cmdCancel->setEnabled(true);
    picBurn->hide();
    picTracks->show();
    SetMediaSize();
}

void frmMain::cmdCancel_Click() {
    Form_Unload();
}

// Qt never closes the window itself: Form_Unload may refuse after its question, or wait for a
// running write to end.
void frmMain::closeEvent(QCloseEvent* event) {
    // The unload decides; the window itself only ever hides.
    event->ignore();
    if (!unloaded_) Form_Unload();
}

// A double-click on the path field is consumed, so the field does not also select a word, and
// opens the file. On the slider a press goes on to the slider after marking the drag; a release is
// handed to the slider here and then consumed, so it is not handled twice.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTPFilename && event->type() == QEvent::MouseButtonDblClick) {
        lblTPFilename_DblClick();
        return true;
    }
    if (watched == sliPlayer && sliPlayer->isEnabled()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            sliPlayer_MouseDown();
        } else if (type == QEvent::MouseButtonRelease) {
            // The slider takes the release first, so its value is where the handle ends up.
            sliPlayer->event(event);
            sliPlayer_MouseUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// False when an unload is already under way or waits for the engine, or when the user answers No.
// On the finish panel no question is asked and the marker goes only if a real disc was written;
// from any other page Failed writes the marker again, so leaving counts as no disc even after an
// earlier write in this run.
bool frmMain::Form_Unload() {
    if (unloaded_ || exitAfterWrite_) return false;
    const bool onFinish = !picBurn->isHidden() && !picFinish->isHidden() && picTracks->isHidden();
    if (onFinish) {
        if (discWritten_) DeleteFailMarker();
    } else {
        if (common::MsgBoxPositioned("Are you sure you want to exit?", common::vbYesNo | common::vbQuestion,
                                     "Exit") == common::vbNo)
            return false;
        Failed();
        // exitAfterWrite_ makes further unloads return at once; EndUnfinishedWrite or the finish
        // case of Burner_Progress then calls LeaveHidden.
        if (Engine && Engine->Writing()) {
            // The disc is cancelled first; the program ends when the engine reports the end.
            exitAfterWrite_ = true;
            CancelWriting();
            return true;
        }
    }
    LeaveHidden();
    return true;
}

// unloaded_ is set first so that closeEvent and Form_Unload do nothing more; standby_'s hold, the
// help, the preview and disc polling end before the window hides, and timWaitExit ends the program
// 250 ms later.
void frmMain::LeaveHidden() {
    unloaded_ = true;
    standby_.Release();
    timHelpLoad.stop();
    // The window is left where it is: only the help goes.
    CloseHelpAtExit();
    Player->StopPlayback();
    timMedia.stop();
    hide();
    timWaitExit.start();
}

void frmMain::timWaitExit_Timer() {
    EndProgram();
}

// Any later call returns at once. The exit code is 0 when the marker was deleted and 1 otherwise.
void frmMain::EndProgram() {
    if (endRequested_) return;
    endRequested_ = true;
    exitCode_ = markerDeleted_ ? 0 : 1;
    timMedia.stop();
    timPlayer.stop();
    hide();
    QCoreApplication::exit(exitCode_);
}

// ---------------------------------------------------------------- burn list and track lists

QString frmMain::ItemFile(QListWidget* list, int index) const {
    // A burn list track's file is read again from the list file at each call, by its number; a
    // hand-added file (number 0) is the item's text. A row with no item gives an empty path.
    QListWidgetItem* item = list->item(index);
    if (!item) return QString();
    const int number = item->data(Qt::UserRole).toInt();
    if (number >= 1)
        return tracklist::TrackList(BurnListPath).FileName(number);
    return item->text();
}

namespace {
// row -1 appends; otherwise the item is inserted at row. The list takes ownership of the item.
void AddItem(QListWidget* list, const QString& text, int number, int row = -1) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, number);
    if (row < 0) list->addItem(item);
    else list->insertItem(row, item);
}
}  // namespace

// True when the track page shows a loaded list or no list was named; false for a missing file, a
// file that is no track list, or a list without tracks. Any message goes in loadMessage_, which
// Form_Load shows once the window is up.
bool frmMain::LoadPlaylist() {
    if (BurnListPath.isEmpty()) {
        picTracks->show();
        SetMediaSize();
        return true;
    }
    // A named list that is missing opens the error page with Next enabled, which leads on to an
    // empty track page.
    if (!core::FileExists(BurnListPath)) {
        cmdNext->setEnabled(true);
        lblStartError->setText("The burn list cannot be found. Click Next to enter track filenames manually, "
                               "or click Exit to return.");
        picError->show();
        return false;
    }
    const BurnList list = ReadBurnList(BurnListPath);
    if (!list.isTrackList) {
        // The file is read as a list without tracks; it is not touched.
        loadMessage_ = BurnListPath + (list.tooLarge ? "\r\nThis file is too large to be a track list."
                                                     : "\r\nThis file is not a track list.");
        picTracks->show();
        SetMediaSize();
        return false;
    }
    if (list.tracks.empty()) {
        // A list without tracks opens the empty track page, as manual entry does.
        loadMessage_ = LeftOutMessage({}, list.moreThanListed);
        picTracks->show();
        SetMediaSize();
        return false;
    }
    // Every track first goes into the available list; the loop below moves them onto the CD.
    for (const BurnListTrack& t : list.tracks) AddItem(lstATracks, t.name, t.number);
    // The engine project starts empty, matching the empty CD list.
    if (Engine) Engine->ClearProject();
    // The tracks go on the CD in their order until one does not fit; a track whose file cannot
    // go on any CD stays available and the loading goes on with the next one. What was left out
    // is told in one message.
    QStringList leftOut;
    int r = 0;
    // Each track offered selects it; the properties are shown once, for the selection the
    // loading leaves, instead of reading the list again for every track passed.
    const QSignalBlocker quiet(lstATracks);
    // r advances only past a track left out: an added track leaves the list and the next one
    // slides into row r. The first track that does not fit, or the track limit, stops the loading,
    // and the tracks from there on stay available without a line in the message. For tracks 1 to 4
    // with 2 not found and 3 too long: 1 is added, 2 is named, 3 stops the loop, and 3 and 4 stay
    // available.
    while (r < lstATracks->count()) {
        lstATracks->setCurrentRow(r);
        QListWidgetItem* item = lstATracks->item(r);
        const int number = item->data(Qt::UserRole).toInt();
        // ReadBurnList numbers its tracks 1, 2, 3 in order, so track number n sits at index n - 1.
        QString problem = FileProblem(list.tracks.at(number - 1).file);
        if (problem.isEmpty()) {
            // false: a file in the wrong format gives no box here; it becomes a line of the one
            // message.
            const AddOutcome outcome = AddSelectedTrack(false);
            if (outcome == AddOutcome::Added) continue;
            if (outcome != AddOutcome::NotAudio) break;
            problem = QStringLiteral("its file is not in the correct audio format.");
        }
        leftOut << LeftOutLine(number, item->text(), problem);
        ++r;
    }
    // The signals stay blocked, so the properties are set here directly, for the selection the
    // loop left.
    SetTrackProperties();
    loadMessage_ = LeftOutMessage(leftOut, list.moreThanListed);
    picTracks->show();
    SetMediaSize();
    return true;
}

// True only when the selected track went onto the CD; the properties then follow the new
// selection.
bool frmMain::AddTrack() {
    if (AddSelectedTrack(true) != AddOutcome::Added) return false;
    SetTrackProperties();
    return true;
}

// Nothing without a selection or an engine; TrackLimit at disc::kMaxTracks tracks, after its box;
// NotAudio when the engine refuses the file, with a box only when reportNotAudio; both set
// refused_. DoesNotFit when the project outgrows the disc; otherwise Added, with the item moved to
// the end of the CD list.
frmMain::AddOutcome frmMain::AddSelectedTrack(bool reportNotAudio) {
    const int r = lstATracks->currentRow();
    if (lstATracks->count() == 0 || r < 0 || !Engine) return AddOutcome::Nothing;
    if (Engine->ProjectTrackCount() >= disc::kMaxTracks) {
        static_assert(disc::kMaxTracks == 99, "the message names the limit");
        common::MsgBox(QStringLiteral("An audio CD holds at most 99 tracks."),
                       common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
        refused_ = true;
        return AddOutcome::TrackLimit;
    }
    bool ok = false;
    Engine->AddFile(ItemFile(lstATracks, r), 555, ok);
    if (!ok) {
        if (reportNotAudio)
            common::MsgBox("This file is not in the correct audio format.", common::vbOKOnly | common::vbCritical,
                           common::ApplicationTitle());
        refused_ = true;
        return AddOutcome::NotAudio;
    }
    // Both sides are minutes from ConvertTimeDec. The file just added is the project's last track,
    // so removing track ProjectTrackCount() takes it out again.
    if (GetSeconds() > TotalSeconds()) {
        Engine->RemoveTrack(Engine->ProjectTrackCount());
        return AddOutcome::DoesNotFit;
    }
    QListWidgetItem* item = lstATracks->item(r);
    AddItem(lstTracks, item->text(), item->data(Qt::UserRole).toInt());
    lstTracks->setCurrentRow(lstTracks->count() - 1);
    // takeItem hands the item back to the caller, so it is deleted here.
    delete lstATracks->takeItem(r);
    cmdNext->setEnabled(NextEnable());
    CalcDiscSize();
    // The selection stays on the same row, or the row above when the last one left, and -1 for an
    // empty list; the change runs lstATracks_Click unless signals are blocked.
    lstATracks->setCurrentRow(NeighbourIndex(r, lstATracks->count()));
    return AddOutcome::Added;
}

// refused_ tells the failures that showed their own box (track limit, wrong format) from the one
// that did not: only the latter gets the disc-full box, and only while a track is selected. The
// caption is refreshed whatever the outcome.
void frmMain::cmdAddTrack_Click() {
    if (lstATracks->count() > 0) {
        refused_ = false;
        if (!AddTrack() && !refused_ && lstATracks->currentRow() >= 0)
            common::MsgBox("This disc is full. You'll need to create multiple CDs.",
                           common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
    }
    UpdateSizeCaption();
}

// Engine tracks are numbered from 1, so CD row i is track i + 1. The item returns to the end of
// the available list, selected, before it is taken from the CD list.
void frmMain::cmdRemoveTrack_Click() {
    const int i = lstTracks->currentRow();
    if (i < 0 || !Engine) return;
    Engine->RemoveTrack(i + 1);
    UpdateSizeCaption();
    QListWidgetItem* item = lstTracks->item(i);
    AddItem(lstATracks, item->text(), item->data(Qt::UserRole).toInt());
    lstATracks->setCurrentRow(lstATracks->count() - 1);
    SetTrackProperties();
    delete lstTracks->takeItem(i);
    cmdNext->setEnabled(NextEnable());
    CalcDiscSize();
    lstTracks->setCurrentRow(NeighbourIndex(i, lstTracks->count()));
}

// The engine's track is removed by number and the file added again with i + 2, since after the
// removal the track that followed is number i + 1: for A, B, C with A selected, removing 1 leaves
// B, C, and A is added with 2. The item moves one row down and stays selected.
void frmMain::cmdMoveDown_Click() {
    const int i = lstTracks->currentRow();
    if (lstTracks->count() < 2 || i < 0 || i == lstTracks->count() - 1 || !Engine) return;
    const QString file = ItemFile(lstTracks, i);
    Engine->RemoveTrack(i + 1);
    bool ok = false;
    Engine->AddFile(file, i + 2, ok);
    QListWidgetItem* item = lstTracks->takeItem(i);
    lstTracks->insertItem(i + 1, item);
    lstTracks->setCurrentRow(i + 1);
    UpdateSizeCaption();
}

// As cmdMoveDown_Click, one row up: row i is removed as track i + 1 and the file added again with
// i.
void frmMain::cmdMoveUp_Click() {
    const int i = lstTracks->currentRow();
    if (lstTracks->count() < 2 || i <= 0 || !Engine) return;
    const QString file = ItemFile(lstTracks, i);
    Engine->RemoveTrack(i + 1);
    bool ok = false;
    Engine->AddFile(file, i, ok);
    QListWidgetItem* item = lstTracks->takeItem(i);
    lstTracks->insertItem(i - 1, item);
    lstTracks->setCurrentRow(i - 1);
}

// A file chosen by hand joins the available list with number 0 and its full path as the item's
// text, and is selected.
void frmMain::cmdAddWave_Click() {
    const QString file = picker_->OpenFile(this, "Add Audio File",
                                           "All Supported Formats (*.wav, *.mp3, *.wma)|*.wav; *.mp3; *.wma");
    if (file.isEmpty()) return;
    AddItem(lstATracks, file, 0);
    lstATracks->setCurrentRow(lstATracks->count() - 1);
    SetTrackProperties();
}

void frmMain::lstATracks_Click() {
    SetTrackProperties();
}

// Name and path come from the burn list for a numbered track and from the item's path for a
// hand-added file. The cursor goes to the end so a long path shows its file name. PreviewFile is
// what Play plays.
void frmMain::SetTrackProperties() {
    const int r = lstATracks->currentRow();
    if (lstATracks->count() == 0 || r < 0) {
        HideTrackProperties();
        return;
    }
    lblTPName->show();
    lblTPFilename->show();
    lblTPSize->show();
    cmdTPPlay->setEnabled(true);
    cmdTPStop->setEnabled(true);
    QListWidgetItem* item = lstATracks->item(r);
    const int number = item->data(Qt::UserRole).toInt();
    QString name, path;
    if (number >= 1) {
        name = tracklist::TrackList(BurnListPath).Name(number, QString());
        path = ItemFile(lstATracks, r);
    } else {
        name = core::GetFileNameFromPath(item->text());
        path = item->text();
    }
    lblTPName->setText(name);
    lblTPFilename->setText(path);
    lblTPFilename->setCursorPosition(int(path.size()));
    const QFileInfo info(path);
    if (info.exists()) lblTPSize->setText(core::FormatFileSize(double(info.size())));
    PreviewFile = path;
}

// PreviewFile is cleared, so Play resets the slider instead of playing.
void frmMain::HideTrackProperties() {
    lblTPName->hide();
    lblTPFilename->hide();
    lblTPSize->hide();
    cmdTPPlay->setEnabled(false);
    cmdTPStop->setEnabled(false);
    PreviewFile.clear();
}

// Any preview stops before the shell opens the file.
void frmMain::lblTPFilename_DblClick() {
    cmdTPStop_Click();
    common::ShellOpenFile(lblTPFilename->text());
}

// ---------------------------------------------------------------- writers and capacity

bool frmMain::InitDiscwright() {
    // False when there is no burner, the engine does not start or give its object, or no device is
    // a writer. UniqueConnection keeps a repeated call from connecting a handler twice. A stored
    // writer is matched by its shown name; the default NA means none is stored.
    cboRecorder->clear();
    if (!Burner || !Burner->InitializeEngine(false)) return false;
    Engine = Burner->EngineObject();
    if (!Engine) return false;
    connect(Engine, &disc::Engine::Progress, this, &frmMain::Burner_Progress, Qt::UniqueConnection);
    connect(Engine, &disc::Engine::FileWarning, this, &frmMain::Burner_FileWarning, Qt::UniqueConnection);
    connect(Engine, &disc::Engine::Error, this, &frmMain::Burner_Error, Qt::UniqueConnection);
    if (!LoadDeviceCombo()) return false;
    const QString burner = settings::ReadSetting("Burner", "CDRecording", "", "NA");
    if (burner != "NA") {
        for (int i = 0; i < cboRecorder->count(); ++i) {
            if (cboRecorder->itemText(i) == burner) {
                // LoadDeviceCombo already ran cboRecorder_Click for row 0, so it runs again only
                // when another row is chosen.
                if (i != cboRecorder->currentIndex()) {
                    cboRecorder->setCurrentIndex(i);
                    cboRecorder_Click();
                }
                break;
            }
        }
    }
    return true;
}

// Only writers are listed; each row's data is the burner's device index, which differs from the
// row when other devices come first: a reader at 0 and a writer at 1 give one row holding 1.
bool frmMain::LoadDeviceCombo() {
    cboRecorder->clear();
    for (int i = 0; i < Burner->DeviceCount(); ++i) {
        disc::Device* d = Burner->DeviceItem(i);
        if (d && d->IsWriter()) cboRecorder->addItem(d->DeviceName(), i);
    }
    if (cboRecorder->count() == 0) return false;
    cboRecorder->setCurrentIndex(0);
    cboRecorder_Click();
    return true;
}

// The buffer protection box is offered, and ticked, only when the device reports Supports(57); the
// speeds are read for the new device.
void frmMain::cboRecorder_Click() {
    Device = Burner->DeviceItem(cboRecorder->currentData().toInt());
    if (!Device) return;
    LoadWriteSpeedCombo();
    const bool underrun = Device->Supports(57);
    chkUseBufferProtect->setEnabled(underrun);
    chkUseBufferProtect->setChecked(underrun);
}

// Each speed shows as its factor with one decimal and an x, a leading zero dropped: 0.5 shows as
// .5x, 8 as 8.0x. The row's data is the speed value WriteSpeed gets; with no speeds one MAX row
// holds 0.
void frmMain::LoadWriteSpeedCombo() {
    cboSpeed->clear();
    Device->RefreshDevice(0);
    for (int i = 0; i < Device->SpeedCount(); ++i) {
        const int speed = Device->SpeedAt(i);
        QString factor = QString::number(Device->SpeedFactor(speed), 'f', 1);
        if (factor.startsWith("0.")) factor.remove(0, 1);  // "#.0": no leading zero
        cboSpeed->addItem(factor + "x", speed);
    }
    if (cboSpeed->count() == 0) cboSpeed->addItem("MAX", 0);
    cboSpeed->setCurrentIndex(0);
}

// DiscCapacity is the disc's capacity in whole minutes (CInt of TotalSeconds), 0 without a disc,
// which also shows the insert-CD notice. The caption is redrawn only when it already has text and
// no longer ends with the capacity now read.
void frmMain::SetMediaSize() {
    if (!Device) return;
    Device->RefreshDevice(0);
    if (Device->Disc().DiscPresent) {
        DiscCapacity = int(core::CInt(TotalSeconds()));
        picInsertCD->hide();
    } else {
        DiscCapacity = 0;
        picInsertCD->show();
    }
    cmdNext->setEnabled(NextEnable());
    // A disc put in or taken out changes the capacity the caption names; it is shown at once
    // rather than at the next change of the lists.
    if (!lblMediaSize->text().isEmpty() && !lblMediaSize->text().endsWith(" of " + TotalSecondsText()))
        UpdateSizeCaption();
    // A smaller disc leaves the bar full, not empty (Qt would reset a value above the maximum).
    const int value = barDisc->value();
    // With no disc, capacity 0 gives a range of 0 to 1, and the value is clamped into it.
    barDisc->setMaximum(DiscCapacity < 2 ? 1 : DiscCapacity);
    barDisc->setValue(std::min(std::max(value, 0), barDisc->maximum()));
}

// The capacity as a TimeHelper time text; with no Device, the text of a TimeHelper given no block
// value.
QString frmMain::TotalSecondsText() {
    disc::TimeHelper t;
    if (Device) {
        Device->RefreshDevice(0);
        // Without a disc the tracks are fitted to a nominal 80-minute CD.
        t.SetBlockValue(Device->Disc().DiscPresent ? Device->MediaCapacity(0) : disc::kNominalBlocks);
    }
    return t.TimeText();
}

// In minutes, the unit ConvertTimeDec gives.
double frmMain::TotalSeconds() {
    return ConvertTimeDec(TotalSecondsText());
}

// The project's size as a time text; without an engine, that of a TimeHelper given no block value.
QString frmMain::GetSecondsText() {
    disc::TimeHelper t;
    if (Device) Device->RefreshDevice(0);
    if (Engine) t.SetBlockValue(Engine->ProjectSize());
    return t.TimeText();
}

double frmMain::GetSeconds() {
    return ConvertTimeDec(GetSecondsText());
}

// Used of capacity: SetMediaSize compares the capacity part with the disc now in the drive.
void frmMain::UpdateSizeCaption() {
    lblMediaSize->setText(GetSecondsText() + " of " + TotalSecondsText());
}

// Minutes used, rounded. The bar moves only while used fits its maximum, so an over-full project
// leaves it where it was; the label turns red when used passes DiscCapacity, as 82 against 80, and
// without a disc (capacity 0) from the first minute.
void frmMain::CalcDiscSize() {
    const int used = int(core::CInt(GetSeconds()));
    if (used <= barDisc->maximum()) barDisc->setValue(used);
    QPalette palette = lblDiscUsed->palette();
    palette.setColor(QPalette::WindowText, used <= DiscCapacity ? QApplication::palette().color(QPalette::ButtonText)
                                                                : QColor(255, 0, 0));
    lblDiscUsed->setPalette(palette);
    lblDiscUsed->setText(QString::number(used) + " min. used");
}

// A blank disc is required: MediaStateB 0, MediaStateA not 0, and a disc present. Capacity and
// project size are then compared as TimeHelper numbers. On refusal discRefusal_ keeps the text for
// StartBurnProcess's page.
bool frmMain::CheckDiscReady() {
    Device->RefreshDevice(0);
    const disc::DiscMedia m = Device->Disc();
    if (m.MediaStateB != 0 || m.MediaStateA == 0 || !m.DiscPresent) {
        discRefusal_ = "Please insert a blank disc before continuing.";
        common::MsgBox(discRefusal_, common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
        return false;
    }
    disc::TimeHelper capacity, size;
    Device->RefreshDevice(0);
    capacity.SetBlockValue(Device->MediaCapacity(0));
    Device->RefreshDevice(0);
    size.SetBlockValue(Engine->ProjectSize());
    if (capacity.NumberValue() < size.NumberValue()) {
        discRefusal_ = "The CD image is larger than the available space.  Please try removing a track, and then "
                       "try again.";
        common::MsgBox(discRefusal_, common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
        return false;
    }
    return true;
}

// Every 4 s, only while the track page shows: the disc is read again and the used display redrawn.
void frmMain::timMedia_Timer() {
    if (picTracks->isHidden()) return;
    SetMediaSize();
    CalcDiscSize();
}

// ---------------------------------------------------------------- writing

void frmMain::ShowBurnError(const QString& text) {
    lblError->setText(text);
    picBurnError->show();
}

// No tracks: only a box. Otherwise the burn page is shown and painted before the engine work, then
// the project is rebuilt, the disc checked and the options set; any refusal restores Back and Exit
// and shows why on the page.
void frmMain::StartBurnProcess() {
    if (lstTracks->count() == 0) {
        common::MsgBox("You need to select at least one track before you can burn a CD.",
                       common::vbOKOnly | common::vbExclamation, common::ApplicationTitle());
        return;
    }
    picBurnError->hide();
    picFinish->hide();
    picTracks->hide();
    picBurn->show();
    // A new write starts from nothing, not from the last one's end.
    lblBurnWait->setText(kBurnWaitText);
    lblStatus->setText("Starting...");
    barTrack->setValue(0);
    barProject->setValue(0);
    ShowTutorialPage();
    cmdBack->setEnabled(false);
    cmdNext->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdCancelCD->setEnabled(true);
    repaint();

    auto refuse = [this] {
        ShowNotWritten("The write did not start.");
        cmdBack->setEnabled(true);
        cmdCancel->setEnabled(true);
        cmdCancelCD->setEnabled(false);
    };
    // The project is rebuilt from the CD list, in its order, so the write matches what the list
    // shows.
    Engine->ClearProject();
    for (int i = 0; i < lstTracks->count(); ++i) {
        const QString file = ItemFile(lstTracks, i);
        bool ok = false;
        Engine->AddFile(file, 500, ok);
        if (!ok) {
            ShowBurnError(file + "  is not a supported audio file. Please remove it and try again.");
            refuse();
            return;
        }
    }
    Device->RefreshDevice(0);
    if (!Device->Disc().DiscPresent) {
        ShowBurnError("There is no disc loaded. Please insert one and try again.");
        refuse();
        return;
    }
    if (!CheckDiscReady()) {
        // The box said why; the page says it too, instead of going on saying "Please wait".
        ShowBurnError(discRefusal_);
        refuse();
        return;
    }
    Engine->EngineOptionB(1);
    Engine->WriteSpeed(cboSpeed->currentData().toInt());
    Engine->BufferUnderrunProtection(chkUseBufferProtect->isChecked());
    Engine->EngineOptionA(232);
    // A test.txt file in the user data folder turns the write into a test write, which
    // Burner_Progress reports as no CD made.
    if (core::FileExists(core::UserDataFolder() + "test.txt")) {
        common::MsgBoxPositioned("Test.txt file present, using Debug test mode.",
                                 common::vbOKOnly | common::vbInformation, "Media Platterwise CD Burner");
        Engine->SetTestMode(true);
    } else {
        Engine->SetTestMode(false);
    }
    // Reset before the start so a write that does not finish cannot delete the marker on the
    // strength of an earlier one.
    discWritten_ = false;
    bool started = false;
    // standby_ is held only once a write has started; the finish case of Burner_Progress and
    // EndUnfinishedWrite release it.
    Engine->StartWrite(Device, started);
    if (started) {
        standby_.Acquire();
        return;
    }
    ShowBurnError("Disc Write could not be started. Please restart your computer and try again.");
    refuse();
}

void frmMain::ShowNotWritten(const QString& status) {
    lblBurnWait->setText("The CD was not created.");
    lblStatus->setText(status);
}

// Cancels and engine errors end here: the status and error text show, Back leads to the track
// page, and an exit waiting for the engine now goes ahead.
void frmMain::EndUnfinishedWrite(const QString& text, const QString& status) {
    ShowNotWritten(status);
    ShowBurnError(text);
    cmdCancelCD->setEnabled(false);
    cmdNext->setEnabled(false);
    cmdBack->setEnabled(true);
    standby_.Release();
    if (exitAfterWrite_) LeaveHidden();
}

// The status sets the label through StatusText and chooses which bars move; the overall bar moves
// only with the caching and writing image steps.
void frmMain::Burner_Progress(int overallPercent, int trackNumber, int trackPercent, int status) {
    if (const auto text = StatusText(status, trackNumber)) lblStatus->setText(*text);
    switch (status) {
    case disc::CachingImage:
    case disc::WritingImage:
        barTrack->setValue(trackPercent);
        barProject->setValue(overallPercent);
        break;
    case disc::Caching:
    case disc::WritingLeadIn:
    case disc::WritingLeadOut:
        barTrack->setValue(trackPercent);
        break;
    case disc::Finished: {
        cmdNext->setEnabled(true);
        cmdNext->setText("&Next");
        cmdCancelCD->setEnabled(false);
        cmdCancel->setEnabled(true);
        picFinish->show();
        // Another CD is offered when tracks remain available, otherwise ending.
        if (lstATracks->count() > 0) optCD->setChecked(true);
        else optEnd->setChecked(true);
        const int remove = int(core::Val(settings::ReadSetting("RemoveTracks", "CDRecording", "", "1")));
        // 0 cleared, 2 greyed; 1 and anything the box cannot show ticked.
        chkRemove->setTristate(remove == 2);
        chkRemove->setCheckState(remove == 0 ? Qt::Unchecked : remove == 2 ? Qt::PartiallyChecked : Qt::Checked);
        if (chkEjectCD->isChecked()) Device->EjectDisc();
        standby_.Release();
        // A test write leaves discWritten_ false, so neither the finish page nor the exit deletes
        // the marker.
        discWritten_ = !Engine->TestMode();
        // The line above the finish panel no longer asks to wait; a test write made no CD.
        lblBurnWait->setText(discWritten_ ? "The CD was created." : "The test write is finished. No CD was written.");
        if (discWritten_) Device->EjectDisc();
        if (exitAfterWrite_) LeaveHidden();
        break;
    }
    case disc::Cancelled:
        EndUnfinishedWrite("CD-Burning was canceled. Click Back to start again.", "Canceled.");
        break;
    default: break;
    }
}

void frmMain::Burner_Error(const disc::EngineError& error) {
    EndUnfinishedWrite(BuildBurnErrorText(error), "Write Error!");
}

// The path is copied into the queued call rather than the error referred to, which only this call
// is given.
void frmMain::Burner_FileWarning(disc::FileError& error, bool& goOn) {
    // The write goes on at once; the box comes after, so the drive never waits for the user.
    goOn = true;
    const QString path = error.FileErrorPath;
    QTimer::singleShot(0, this, [path] {
        common::MsgBox("File Warning:" + path, common::vbOKOnly, common::ApplicationTitle());
    });
}

// No is the default answer; only Yes cancels.
void frmMain::cmdCancelCD_Click() {
    if (common::MsgBoxPositioned("Are you sure you want to cancel? The disc will be unusable.",
                                 common::vbYesNo | common::vbQuestion | common::vbDefaultButton2,
                                 "Cancel") != common::vbYes)
        return;
    CancelWriting();
}

// The status is painted at once, before the engine call; the end arrives later as a Cancelled
// progress or an error, through EndUnfinishedWrite.
void frmMain::CancelWriting() {
    lblStatus->setText("Cancelling...");
    lblStatus->repaint();
    cmdCancelCD->setEnabled(false);
    Engine->CancelWrite();
}

// ---------------------------------------------------------------- preview and tutorial

void frmMain::cmdTPPlay_Click() {
    // Without a file to preview, Play resets the player controls instead. Otherwise the slider
    // spans 0 to the rounded play length, and timPlayer moves it.
    if (PreviewFile.isEmpty()) {
        cmdTPStop->setEnabled(false);
        sliPlayer->setEnabled(false);
        sliPlayer->setValue(0);
        timPlayer.stop();
        return;
    }
    sliPlayer->setEnabled(true);
    Player->PlayFile(PreviewFile);
    sliPlayer->setMinimum(0);
    sliPlayer->setMaximum(int(core::CInt(Player->PlayLength())));
    cmdTPStop->setEnabled(true);
    // The timer moves the slider.
    timPlayer.start();
}

void frmMain::cmdTPStop_Click() {
    Player->StopPlayback();
    cmdTPStop->setEnabled(false);
    timPlayer.stop();
    sliPlayer->setValue(0);
    sliPlayer->setEnabled(false);
}

void frmMain::sliPlayer_MouseDown() { SliderDragging = true; }

// The seek goes to the slider's value, in the units of PlayLength and PlayPosition.
void frmMain::sliPlayer_MouseUp() {
    SliderDragging = false;
    Player->SeekTo(sliPlayer->value());
}

// A length of 0 resets the controls; otherwise the slider follows the play position, except while
// the user holds it or it is not visible.
void frmMain::timPlayer_Timer() {
    // Leaving the track page ends the watch; this tick still does its work.
    if (picTracks->isHidden()) timPlayer.stop();
    const double length = Player->PlayLength();
    if (length == 0) {
        // Nothing plays, or the file has played to its end.
        cmdTPStop->setEnabled(false);
        timPlayer.stop();
        sliPlayer->setValue(0);
        sliPlayer->setEnabled(false);
    }
    if (length > 0 && !SliderDragging && sliPlayer->isVisible())
        sliPlayer->setValue(int(core::CInt(Player->PlayPosition())));
}

// Made on first use and kept until CloseHelpAtExit resets it.
help::HTMLHelp& frmMain::HelpObject() {
    if (!helpObject_) helpObject_ = std::make_unique<help::HTMLHelp>();
    return *helpObject_;
}

void frmMain::cmdHelp_Click() {
    // Not the help object's window: no watch, no docking.
    helpview::HtmlHelp(nullptr, HelpFilePath + ">Main", helpview::HH_DISPLAY_TOPIC, QString());
}

// Shown only while the tutorial is on; timHelp then checks every second whether the user closed
// the pane.
void frmMain::ShowTutorialPage() {
    if (!TutorialActive) return;
    // The later page of the three wins; none visible shows the blank topic.
    QString topic = QStringLiteral("Blank.htm");
    if (!picError->isHidden()) topic = QStringLiteral("Page14.htm");
    if (!picTracks->isHidden()) topic = QStringLiteral("Page15.htm");
    if (!picBurn->isHidden()) topic = QStringLiteral("Page16.htm");

    tutorial_.Show(HelpObject(), this, HelpFilePath, topic, MainWindowLeft, MainWindowTop);
    timHelp.start();
}

void frmMain::CloseHelpFile() {
    tutorial_.Close(helpObject_.get(), this, MainWindowLeft, MainWindowTop);
    timHelp.stop();
}

// Stopping itself at the first tick makes this repeating timer a one-off delay.
void frmMain::timHelpLoad_Timer() {
    timHelpLoad.stop();
    ShowTutorialPage();
}

void frmMain::timHelp_Timer() {
    // The user closed the pane: the window goes back; the next page change docks it again.
    if (tutorial_.IsOpen(helpObject_.get())) return;
    CloseHelpFile();
}

// With a help object its own window closes; without one every help window opened through helpview
// closes. The object is dropped so a later HelpObject makes a new one.
void frmMain::CloseHelpAtExit() {
    timHelp.stop();
    if (helpObject_) helpObject_->HHClose();
    else helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
    helpObject_.reset();
}

}  // namespace cdwriter
