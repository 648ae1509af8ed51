/*
 * Runs the wizard's waveform page: it builds its widgets on the host's panels, reads and paints
 * the recording, keeps the track marks and their widgets in step, and plays the selected range.
 * Enter loads through ReadRecordingLayout, DrawRefusal, SummarizeRecording and PaintWave while
 * LoadProgress lets events run. SetWaveform then scrolls, a whole-recording selection is made and
 * DetectTracks adds marks. marks_, built over the session's track state, holds the marks, and four
 * widgets per mark mirror them by index. eventFilter turns Qt mouse events into handlers that take
 * button numbers and twip positions; positions are units, times are seconds, and both are kept in
 * the session.
 */
#include "tracks/waveform_page.h"

#include "core/files.h"
#include "common/message_box.h"
#include "common/not_saved.h"
#include "core/numbers.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"
#include "tracks/frm_detect_options.h"
#include "tracks/wave_picture.h"
#include "tracks/wave_units.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

// The page's pictures live in a resource of this static library.
static void InitTrackPictures() { Q_INIT_RESOURCE(tracks); }

namespace tracks {

using core::CInt;
using core::FormatDuration;
using pagehost::Page;

namespace {

constexpr int kPageHeight = 440;
constexpr int kSliderX = 35, kSliderY = 58;
// Each mark widget carries its mark's index under this property; MarkIndexOf reads it and gets -1
// from any other widget.
constexpr const char* kIndexProperty = "markIndex";

// Old mouse button numbers: 1 left, 2 right, 4 middle.
int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}
// Modifier flags as a sum: Shift 1, Ctrl 2, Alt 4, so Shift+Alt gives 5.
int ShiftNumber(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& geometry, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    if (name) label->setObjectName(name);
    return label;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent, const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

// A hidden one-pixel black bar; GraphWave gives the play line and the join line their real
// geometry after painting.
QFrame* MakeLine(const char* name, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Qt::black);
    line->setPalette(p);
    line->hide();
    return line;
}

// The mark's area: an image area without picture, shown as a light shade over the waveform.
class MarkArea : public QWidget {
public:
    explicit MarkArea(QWidget* parent) : QWidget(parent) {}

protected:
    // A translucent fill lets the trace show through; lines mark only the left and right edges.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(70, 110, 200, 40));
        p.setPen(QColor(70, 90, 130));
        p.drawLine(0, 0, 0, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
};

// The viewport: the workspace colour around the picture, and the picture's single border.
class Viewport : public QFrame {
public:
    explicit Viewport(QWidget* parent) : QFrame(parent) {}
    QWidget* picture = nullptr;

protected:
    // A rectangle drawn with a one-pixel pen covers one pixel more than its size, so the adjusted
    // rectangle frames the picture one pixel outside on every side. PlacePicture puts the picture
    // at (+1, 1) to leave room for that border.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (picture && !picture->isHidden()) {
            p.setPen(Qt::black);
            p.drawRect(picture->geometry().adjusted(-1, -1, 0, 0));
        }
    }
};

}  // namespace

// ------------------------------------------------------------------ small widgets

WavePicture::WavePicture(QWidget* parent) : QWidget(parent) {}

// Copies only the exposed rectangle of the image to the same spot; with no image, before or during
// a load, the area is white.
void WavePicture::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (image_ && !image_->isNull()) p.drawImage(event->rect().topLeft(), *image_, event->rect());
    else p.fillRect(rect(), Qt::white);
}

WaveSlider::WaveSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

// The callback runs before the slider handles the press, so the play timer stops before the thumb
// can move.
void WaveSlider::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown) onMouseDown();
    QSlider::mousePressEvent(event);
}

// The callback runs after the slider has taken the release, so WaveSlide_MouseUp reads the value
// the drag left.
void WaveSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (onMouseUp) onMouseUp();
}

// ------------------------------------------------------------------ construction

WaveformPage::WaveformPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host), marks_(host.State().Tracks) {
    // Registers the :/tracks/ resources before any icon or tab picture below is loaded from them.
    InitTrackPictures();
    // The box lives on the Record From page's panel, not on this one. Each toggle, SetAutoSplit's
    // included, writes the AutoSplit setting through chkAutoSplit_Click.
    chkAutoSplit = new QCheckBox(QStringLiteral("Automatically split recording into tracks."),
                                 host_.Panel(Page::RecordFrom));
    chkAutoSplit->setObjectName("chkAutoSplit");
    chkAutoSplit->setGeometry(24, kPageHeight - 32, 400, 24);
    connect(chkAutoSplit, &QCheckBox::toggled, this, &WaveformPage::chkAutoSplit_Click);

    picWaveform = host_.Panel(Page::Waveform);
    picWaveform->setMouseTracking(true);
    picWaveform->installEventFilter(this);

    auto* viewport = new Viewport(picWaveform);
    picSlider = viewport;
    picSlider->setObjectName("picSlider");
    // 569 × 193 pixels: the 191 picture rows plus a one-pixel border above and below.
    picSlider->setGeometry(kSliderX, kSliderY, ToPixels(kViewportWidth), ToPixels(kViewportHeight));
    picSlider->setMouseTracking(true);
    picSlider->installEventFilter(this);

    picWave = new WavePicture(picSlider);
    picWave->setObjectName("picWave");
    // Starts 1 pixel wide at pixel 11 (150 units plus the border); GraphWave resizes it to the
    // column count.
    picWave->setGeometry(ToPixels(150) + 1, 1, 1, kPictureRows);
    picWave->setMouseTracking(true);
    picWave->installEventFilter(this);
    picWave->hide();
    viewport->picture = picWave;

    picLoading = new QWidget(picSlider);
    picLoading->setObjectName("picLoading");
    picLoading->setAutoFillBackground(true);
    QPalette white = picLoading->palette();
    white.setColor(QPalette::Window, Qt::white);
    picLoading->setPalette(white);
    lblLoadWave = MakeLabel(QStringLiteral("Loading wave image..."), picLoading,
                            QRect(12, 80, 500, 24), "lblLoadWave");
    picLoading->hide();

    // Children of the picture: they scroll with it, and their x is a picture pixel.
    linPOS = MakeLine("linPOS", picWave);
    linJoin = MakeLine("linJoin", picWave);

    hsWave = new QScrollBar(Qt::Horizontal, picWaveform);
    hsWave->setObjectName("hsWave");
    hsWave->setGeometry(kSliderX, kSliderY + picSlider->height(), picSlider->width(), 17);
    // A placeholder range, disabled until SetWaveform sets the real one.
    hsWave->setRange(0, 1);
    hsWave->setEnabled(false);
    hsWave->installEventFilter(this);
    connect(hsWave, &QScrollBar::valueChanged, this, &WaveformPage::hsWave_Change);

    // The buttons sit below the scroll bar, 58 + 193 + 26 = 277 pixels down.
    const int row = kSliderY + picSlider->height() + 26;
    cmdAddTrack = MakeButton(QStringLiteral("&Add Track"), "cmdAddTrack", picWaveform, QRect(35, row, 95, 26));
    // Add Track acts on the release of any mouse button over it, never on the keyboard.
    cmdAddTrack->installEventFilter(this);
    cmdWaveCombine = MakeButton(QStringLiteral("&Combine"), "cmdWaveCombine", picWaveform, QRect(135, row, 95, 26));
    connect(cmdWaveCombine, &QPushButton::clicked, this, &WaveformPage::cmdWaveCombine_Click);
    cmdWaveSplit = MakeButton(QStringLiteral("&Split"), "cmdWaveSplit", picWaveform, QRect(235, row, 95, 26));
    connect(cmdWaveSplit, &QPushButton::clicked, this, &WaveformPage::cmdWaveSplit_Click);
    cmdTrackOptions = MakeButton(QStringLiteral("Track Options"), "cmdTrackOptions", picWaveform,
                                 QRect(376, row, 112, 26));
    connect(cmdTrackOptions, &QPushButton::clicked, this, &WaveformPage::cmdTrackOptions_Click);
    cmdResetTracks = MakeButton(QStringLiteral("Reset Tracks"), "cmdResetTracks", picWaveform,
                                QRect(492, row, 112, 26));
    connect(cmdResetTracks, &QPushButton::clicked, this, &WaveformPage::cmdResetTracks_Click);

    picWaveInfo = new QFrame(picWaveform);
    picWaveInfo->setObjectName("picWaveInfo");
    picWaveInfo->setFrameShape(QFrame::StyledPanel);
    picWaveInfo->setGeometry(35, row + 32, 569, 24);
    lblWaveDo = MakeLabel(QString(), picWaveInfo, QRect(6, 2, 556, 20), "lblWaveDo");
    picWaveInfo->hide();

    const int sel = row + 64;
    MakeLabel(QStringLiteral("Track:"), picWaveform, QRect(35, sel, 80, 20));
    MakeLabel(QStringLiteral("Start / End:"), picWaveform, QRect(35, sel + 22, 80, 20));
    MakeLabel(QStringLiteral("Length:"), picWaveform, QRect(35, sel + 44, 80, 20));
    lblWaveTrackName = MakeLabel(QString(), picWaveform, QRect(118, sel, 180, 20), "lblWaveTrackName");
    lblWaveTrackStart = MakeLabel(QString(), picWaveform, QRect(118, sel + 22, 180, 20), "lblWaveTrackStart");
    lblWaveTrackLength = MakeLabel(QString(), picWaveform, QRect(118, sel + 44, 180, 20), "lblWaveTrackLength");

    cmdWavePlay = MakeButton(QStringLiteral("Play"), "cmdWavePlay", picWaveform, QRect(320, sel, 86, 28));
    cmdWavePlay->setIcon(QIcon(QStringLiteral(":/tracks/play.png")));
    cmdWavePlay->setToolTip(QStringLiteral("Play / Pause"));
    connect(cmdWavePlay, &QPushButton::clicked, this, &WaveformPage::cmdWavePlay_Click);
    cmdWaveStop = MakeButton(QStringLiteral("Stop"), "cmdWaveStop", picWaveform, QRect(410, sel, 86, 28));
    cmdWaveStop->setIcon(QIcon(QStringLiteral(":/tracks/stop.png")));
    cmdWaveStop->setToolTip(QStringLiteral("Stop"));
    connect(cmdWaveStop, &QPushButton::clicked, this, &WaveformPage::cmdWaveStop_Click);
    WaveSlide = new WaveSlider(picWaveform);
    WaveSlide->setObjectName("WaveSlide");
    WaveSlide->setGeometry(320, sel + 36, 230, 22);
    // Slider values are seconds of the recording; only a selection sets the range, so the range is
    // empty until then.
    WaveSlide->setRange(0, 0);
    WaveSlide->onMouseDown = [this] { WaveSlide_MouseDown(); };
    WaveSlide->onMouseUp = [this] { WaveSlide_MouseUp(); };
    WaveSlide->installEventFilter(this);
    lblWaveTime = MakeLabel(QStringLiteral("0:00"), picWaveform, QRect(556, sel + 36, 60, 22), "lblWaveTime");

    timWaveform = new QTimer(this);
    timWaveform->setObjectName("timWaveform");
    // While playing, each 400 ms tick moves the play line and the slider through WaveformTimer.
    timWaveform->setInterval(400);
    connect(timWaveform, &QTimer::timeout, this, &WaveformPage::timWaveform_Timer);

    // Hidden holders of the three tab pictures; PlaceMark copies the pixmap that matches a mark's
    // tab state.
    auto hiddenPicture = [&](const char* name, const QString& file) {
        QLabel* label = MakeLabel(QString(), picWaveform, QRect(0, 0, kTabWidthPixels, kTabHeightPixels), name);
        label->setPixmap(QPixmap(file));
        label->hide();
        return label;
    };
    imgReg = hiddenPicture("imgReg", QStringLiteral(":/tracks/tab_normal.png"));
    imgSel = hiddenPicture("imgSel", QStringLiteral(":/tracks/tab_selected.png"));
    imgCombine = hiddenPicture("imgCombine", QStringLiteral(":/tracks/tab_combine.png"));

    // Element 0 of the marks always exists, hidden while there are no marks.
    CreateMarkControls(0);
    for (QWidget* w : MarkControls(0)) w->hide();
}

WaveformPage::~WaveformPage() {
    // The override cursor is application-wide, so a sizing pointer left set would outlive the
    // page.
    if (marks_.pointer != Pointer::Default) SetPointer(Pointer::Default);
}

pagehost::Session& WaveformPage::State() { return host_.State(); }

// ------------------------------------------------------------------ page moves

bool WaveformPage::Enter() {
    // The controls stay disabled and the panel is repainted before the blocking load, so the page
    // shows while the file is read. A failed load returns false with the six controls, Back and
    // Next still off; WaveRefusal may then hold the reason.
    host_.ShowPage(Page::Waveform);
    DisableWaveformButtons(false);
    host_.ShowTutorialPage();
    host_.Panel(Page::Waveform)->repaint();
    if (!LoadWaveform()) return false;
    ShowLoadedWaveform();
    DisableWaveformButtons(true);
    host_.EnableBack(true);
    host_.EnableNext(true);
    return true;
}

void WaveformPage::Next() {
    if (!FirstTrackMarkVisible()) {
        common::MsgBox(QStringLiteral("You must select at least one track from the recording.") +
                           "\r\n" +
                           QStringLiteral("Click Add Track to add a track, or click Reset "
                                          "Tracks to select the entire recording."),
                       common::vbExclamation, QStringLiteral("No tracks selected"));
        return;
    }
    // A missing WaveformMessage setting reads as "0", so the confirmation is asked unless the
    // setting holds another value.
    if (settings::ReadSetting("WaveformMessage", "Messages", "", "0") == "0") {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("Are you sure you're ready to continue? You cannot come back after "
                           "splitting the tracks."),
            common::vbYesNo + common::vbQuestion, QStringLiteral("Confirm"));
        // Only Yes splits: a box closed any other way is no consent to a step that cannot be undone.
        if (answer != common::vbYes) return;
    }
    // The player and the page's play timer stop: they would tick on a hidden page.
    cmdWaveStop_Click();
    // The marks go to the session only after every check has passed, just before the Split page.
    PublishMarks();
    host_.EnterPage(Page::Split);
}

// Rebuilds the session's list from marks_ as (left, width) pairs in units; the list stays empty
// when there is no mark.
void WaveformPage::PublishMarks() {
    std::vector<pagehost::MarkRange>& marks = State().Tracks.Marks;
    marks.clear();
    if (!marks_.AnyMark()) return;
    for (int i = 0; i < marks_.Count(); ++i) marks.push_back({marks_.Mark(i).left, marks_.Mark(i).width});
}

// ------------------------------------------------------------------ reading and drawing

bool WaveformPage::LoadWaveform() {
    pagehost::Session& s = State();
    // WaveLoaded starts true and each failing step below clears it; the refusal text is cleared so
    // an earlier load's reason is not shown.
    s.Wave.WaveLoaded = true;
    s.Wave.WaveRefusal.clear();
    picWave->hide();
    // The white cover fills the viewport, and the owner window is repainted at once so the label
    // shows before the read starts.
    picLoading->setGeometry(0, 0, picSlider->width(), picSlider->height());
    lblLoadWave->setText(QStringLiteral("Loading wave image..."));
    picLoading->show();
    picLoading->raise();
    host_.OwnerWindow()->repaint();
    {
        // The load lets events run: Back, Next, Exit and closing the window must not hide the
        // page or free what it reads until it ends.
        pagehost::BusyScope busy(s, QStringLiteral("drawing"));
        loading_ = true;
        host_.EnableBack(false);
        host_.EnableNext(false);
        host_.EnableExit(false);
        // Runs the whole read, paint and layout; the progress callbacks inside it process events.
        LoadWaveFormFileData(s.Recording.RecordingFile);
        loading_ = false;
    }
    // Exit comes back here whatever the outcome; Back and Next are left to Enter.
    picLoading->hide();
    host_.EnableExit(true);
    if (s.Wave.WaveLoaded) picWave->show();
    return s.Wave.WaveLoaded;
}

void WaveformPage::LoadWaveFormFileData(const QString& fileName) {
    pagehost::Session& s = State();
    // An unreadable or refused header fails with no refusal text; here only a readable but
    // undrawable one gets a reason.
    const std::optional<RecordingLayout> layout = ReadRecordingLayout(fileName);
    if (!layout) {
        s.Wave.WaveLoaded = false;
        return;
    }
    // A header the page could read but not draw (a few bytes standing for days of picture) is
    // refused before anything is read or allocated.
    if (const QString refusal = DrawRefusal(*layout); !refusal.isEmpty()) {
        s.Wave.WaveLoaded = false;
        s.Wave.WaveRefusal = refusal;
        return;
    }
    // Stored before GraphWave, which takes the draw scale from WaveSeconds.
    s.Wave.WaveSampleRate = layout->sampleRate;
    s.Wave.WaveSeconds = layout->seconds;
    GraphWave(fileName, *layout);
}

void WaveformPage::GraphWave(const QString& fileName, const RecordingLayout& layout) {
    pagehost::Session& s = State();
    // Example: 900 s draws at 35 units a second, so the picture is 31,500 units wide and ⌈31,500 /
    // 15⌉ = 2,100 pixels.
    s.Waveform.DrawScale = DrawScaleFor(s.Wave.WaveSeconds);
    s.Wave.WaveWidth = s.Waveform.DrawScale * s.Wave.WaveSeconds;
    // The old image is dropped and unlinked before the read, so paints during LoadProgress's event
    // turns fill white instead of drawing it.
    picture_ = QImage();
    picWave->SetImage(nullptr);

    loadClock_.start();
    lastTextMs_ = lastEventsMs_ = 0;
    std::optional<WaveSummary> summary =
        SummarizeRecording(fileName, layout, s.Waveform.DrawScale, s.Wave.WaveWidth,
                           [this](double done) { LoadProgress(done); });
    if (!summary) {
        s.Wave.WaveLoaded = false;
        summary_ = WaveSummary();
        return;
    }
    // Kept after painting because detection's probe, PictureDiffers, reads the summary, not the
    // image.
    summary_ = std::move(*summary);
    WaveColors colors;
    // The trace and centre line take the button text colour and the guides the button face; the
    // background stays white.
    colors.foreground = picWaveform->palette().color(QPalette::ButtonText);
    colors.guide = picWaveform->palette().color(QPalette::Button);
    picture_ = PaintWave(summary_, colors);
    // A picture too large to allocate fails the load with a reason, and the summary is cleared
    // with it.
    if (picture_.isNull()) {
        s.Wave.WaveLoaded = false;
        s.Wave.WaveRefusal = QStringLiteral("There is not enough memory to show its waveform.");
        summary_ = WaveSummary();
        return;
    }
    picWave->resize(summary_.ColumnCount(), kPictureRows);
    picWave->SetImage(&picture_);
    // The play line runs from the upper guide row to the lower one, rows 57 to 133, 77 pixels
    // tall; the join line spans all 191 rows.
    linPOS->setGeometry(0, UpperGuideRow(), 1, LowerGuideRow() - UpperGuideRow() + 1);
    linJoin->setGeometry(0, 0, 1, kPictureRows);
}

// Called from inside SummarizeRecording. loadTurnMs sets how often events run, and those turns are
// where paints and other queued events happen during a load.
void WaveformPage::LoadProgress(double done) {
    const qint64 now = loadClock_.elapsed();
    // The text at most every 100 ms, the event loop about every 50 ms.
    if (now - lastTextMs_ >= 100 && done > 0) {
        lastTextMs_ = now;
        lblLoadWave->setText(LoadingText(done, now / 1000.0));
    }
    if (now - lastEventsMs_ >= loadTurnMs) {
        lastEventsMs_ = now;
        QCoreApplication::processEvents();
    }
}

// Both branches set the bar with its signals blocked, so hsWave_Change does not run or mark a user
// scroll. ScrollStep is updated only when scrolling is on; with the bar off, its value stays 0 and
// the left edge is 150 units either way.
void WaveformPage::SetWaveform() {
    pagehost::Session& s = State();
    const ScrollSetup setup = ScrollFor(s.Wave.WaveWidth, kViewportWidth);
    if (setup.enabled) {
        s.Wave.ScrollStep = setup.scrollStep;
        const QSignalBlocker block(hsWave);
        hsWave->setRange(0, setup.maximum);
        hsWave->setEnabled(true);
        hsWave->setValue(0);
    } else {
        const QSignalBlocker block(hsWave);
        hsWave->setRange(0, 1);
        hsWave->setValue(0);
        hsWave->setEnabled(false);
    }
    // With scrolling off, both changes stay at ScrollSetup's default of 1.
    hsWave->setSingleStep(setup.smallChange);
    hsWave->setPageStep(setup.largeChange);
    if (setup.enabled) {
        // Places the picture at scroll value 0 and lays out the tabs against it.
        hsWave_Scroll();
    } else {
        // 150 units = 10 pixels of workspace left of the picture.
        pictureLeft_ = 150;
        PlacePicture();
    }
}

// The scroll is set first, so DoTag and ColorTracks use the new pictureLeft_. picWave_MouseUp with
// button 1 then deselects, ends split and combine modes and selects the whole recording. Only
// after that are marks added.
void WaveformPage::ShowLoadedWaveform() {
    SetWaveform();
    picWave_MouseUp(1, 0, 0, 0);
    DetectTracks();
}

// Sets the enabled state of the play, stop, slider, combine, split and add controls to `enable`.
void WaveformPage::DisableWaveformButtons(bool enable) {
    for (QWidget* w : {static_cast<QWidget*>(cmdWavePlay), static_cast<QWidget*>(cmdWaveStop),
                       static_cast<QWidget*>(WaveSlide), static_cast<QWidget*>(cmdWaveCombine),
                       static_cast<QWidget*>(cmdWaveSplit), static_cast<QWidget*>(cmdAddTrack)})
        w->setEnabled(enable);
}

void WaveformPage::PlacePicture() {
    // Converts the left edge from units to pixels and adds 1 for the border; the viewport repaints
    // so the border follows.
    picWave->move(ToPixels(pictureLeft_) + 1, 1);
    picSlider->update();
}

// ------------------------------------------------------------------ detection

void WaveformPage::SetAutoSplit(bool on) { chkAutoSplit->setChecked(on); }

void WaveformPage::chkAutoSplit_Click() {
    // The stored value carries a leading space before 1 or 0.
    settings::WriteSetting(chkAutoSplit->isChecked() ? " 1" : " 0", "AutoSplit", "WaveformOptions", "");
}

void WaveformPage::DetectTracksLoad() {
    const QString section = QStringLiteral("Advanced\\Track Detection");
    // Missing settings default to Hiss 25, Samples .5 and MinTrackLength 35; the draw scale lets
    // detection work in units.
    detection_ = DetectionSettingsFrom(settings::ReadSetting("Hiss", section, "", "25"),
                                       settings::ReadSetting("Samples", section, "", ".5"),
                                       settings::ReadSetting("MinTrackLength", section, "", "35"),
                                       State().Waveform.DrawScale);
}

void WaveformPage::DetectTracks() {
    const int32_t width = State().Wave.WaveWidth;
    // With auto split off, one mark spans nearly everything, from 15 units to 120 short of the end
    // (e.g. 15…14,880 for a 15,000-unit picture). This path removes no existing marks; the
    // redetecting callers unload first.
    if (!chkAutoSplit->isChecked()) {
        AddTrack(15, width - 120);
        return;
    }
    DetectTracksLoad();
    // The hiss level becomes a row in units from the top. The probe then asks, unit by unit,
    // whether the painted picture would differ from background on that row, without reading the
    // image.
    const int64_t noiseY = NoiseY(detection_.hiss);
    UnloadTrackMarks();
    const std::vector<DetectedTrack> found = FindTracks(
        width, detection_, [&](int64_t x) { return PictureDiffers(summary_, x, noiseY); });
    for (const DetectedTrack& t : found) AddTrack(t.start, t.end);
    // When no track is found, one whole-recording mark is still added, so Next can pass its check,
    // and the user is told nothing was heard.
    if (found.empty()) {
        AddTrack(15, width - 120);
        common::MsgBoxPositioned(QStringLiteral("Media Platterwise does not appear to have recorded any "
                                                "audio. Please recheck your connections and try again."),
                                 common::vbInformation, QStringLiteral("No Recording"));
    }
}

void WaveformPage::cmdTrackOptions_Click() {
    if (loading_) return;
    const QString section = QStringLiteral("Advanced\\Track Detection");
    frmDetectOptions dialog(host_.OwnerWindow());
    // The dialog shows the stored values: Hiss floored, Samples × 100 (".5" → 50), and
    // MinTrackLength as text.
    dialog.sliNoise->setValue(int(std::floor(core::Val(settings::ReadSetting("Hiss", section, "", "25")))));
    dialog.sliCompare->setValue(
        int(CInt(core::Val(settings::ReadSetting("Samples", section, "", ".5")) * 100)));
    dialog.txtMinTrack->setText(settings::ReadSetting("MinTrackLength", section, "", "35"));
    // The close box is "no change": nothing is written and nothing asked. Detection reads the
    // options back from settings.xml, so a refused save is said and the dialog comes back with
    // the choices still in it (no redetection with the old ones).
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return;
        // Locale-free: always a decimal point.
        if (common::SaveSetting(QString::number(dialog.sliNoise->value()), "Hiss", section, "") &&
            common::SaveSetting(QString::number(dialog.sliCompare->value() / 100.0), "Samples", section, "") &&
            common::SaveSetting(dialog.txtMinTrack->text(), "MinTrackLength", section, ""))
            break;
        common::ShowNotSaved(QStringLiteral("The track detection options could not be saved."),
                             settings::SettingsFilePath(), QStringLiteral("Auto Track Detection Options"),
                             QStringLiteral("Your choices are still in the dialog. Please correct the "
                                            "problem, then press OK again."));
    }
    // Asked only after a successful save. Yes redetects with auto split forced on for that one
    // run, then the box goes back to its previous state.
    const int answer = common::MsgBox(QStringLiteral("Do you want to redetect the tracks?"),
                                      common::vbYesNo + common::vbQuestion, common::ApplicationTitle());
    if (answer != common::vbYes) return;
    const bool autoSplit = chkAutoSplit->isChecked();
    SetAutoSplit(true);
    UnloadTrackMarks();
    DetectTracks();
    SetAutoSplit(autoSplit);
}

void WaveformPage::cmdResetTracks_Click() {
    if (loading_) return;
    const bool autoSplit = chkAutoSplit->isChecked();
    const QString text =
        QStringList{QStringLiteral("What would you like to do?"), QString(),
                    QStringLiteral("Yes         -  Have only one large track covering the entire recording"),
                    QStringLiteral("No          -  Automatically Detect Tracks"),
                    QStringLiteral("Cancel   -  Cancel Reset")}
            .join(QStringLiteral("\r\n"));
    const int answer = common::MsgBox(text, common::vbYesNoCancel + common::vbQuestion,
                                      QStringLiteral("Reset Tracks"));
    // Yes makes one whole-recording mark by turning auto split off for the run; No detects. The
    // box is restored afterwards, and Cancel leaves it untouched.
    if (answer == common::vbYes) SetAutoSplit(false);
    else if (answer == common::vbNo) SetAutoSplit(true);
    else return;
    UnloadTrackMarks();
    DetectTracks();
    SetAutoSplit(autoSplit);
}

// ------------------------------------------------------------------ marks

bool WaveformPage::FirstTrackMarkVisible() const { return marks_.AnyMark(); }

void WaveformPage::CreateMarkControls(int i) {
    const QString n = QString::number(i);
    // All four widgets are children of the picture and scroll with it.
    auto* area = new MarkArea(picWave);
    area->setObjectName("imgTrack" + n);
    area->setMouseTracking(true);
    // Made before its label and delete button, the tab stays beneath them.
    auto* tab = new QLabel(picWave);
    tab->setObjectName("imgTab" + n);
    tab->setPixmap(imgReg->pixmap());
    tab->resize(kTabWidthPixels, kTabHeightPixels);
    auto* label = new QLabel(picWave);
    label->setObjectName("lblLength" + n);
    auto* del = new QToolButton(picWave);
    del->setObjectName("imgX" + n);
    del->setIcon(QIcon(QStringLiteral(":/tracks/delete.png")));
    del->setIconSize(QSize(14, 14));
    del->setToolTip(QStringLiteral("Delete this track"));
    del->setAutoRaise(true);
    del->resize(18, 18);
    for (QWidget* w : {static_cast<QWidget*>(area), static_cast<QWidget*>(label),
                       static_cast<QWidget*>(del), static_cast<QWidget*>(tab)}) {
        // Index, mouse tracking and this filter go on all four. The delete button's click still
        // reaches it because eventFilter lets its events through.
        w->setProperty(kIndexProperty, i);
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The index is read from the property at click time, not taken from i.
    connect(del, &QToolButton::clicked, this, [this, del] { imgX_Click(MarkIndexOf(del)); });
    imgTrack.push_back(area);
    lblLength.push_back(label);
    imgX.push_back(del);
    imgTab.push_back(tab);
}

// This order matters to RaiseMark: raising area, tab, label and delete in turn leaves the delete
// button on top.
std::array<QWidget*, 4> WaveformPage::MarkControls(int i) const {
    const size_t k = size_t(i);
    return {imgTrack[k], imgTab[k], lblLength[k], imgX[k]};
}

void WaveformPage::RaiseMark(int index) {
    marks_.BringToFront(index);
    for (QWidget* w : MarkControls(index)) w->raise();
}

// All marks are laid out before the new one shows, and the play line is then raised over the new
// widgets.
void WaveformPage::ShowNewMark(int i) {
    PlaceTabs();
    for (QWidget* w : MarkControls(i)) w->show();
    linPOS->raise();
}

// Every caller destroys the last element (CombineTracks, imgX_Click, and UnloadTrackMarks from the
// end down), so each remaining widget's index property still equals its position in the four
// vectors.
void WaveformPage::DestroyMarkControls(int i) {
    for (QWidget* w : MarkControls(i)) {
        w->removeEventFilter(this);
        w->hide();
        // Each widget is hidden and unfiltered at once but freed later, because it may be the
        // delete button whose click is running now.
        w->deleteLater();
    }
    imgTrack.erase(imgTrack.begin() + i);
    imgTab.erase(imgTab.begin() + i);
    lblLength.erase(lblLength.begin() + i);
    imgX.erase(imgX.begin() + i);
}

int WaveformPage::MarkIndexOf(QObject* widget) const {
    const QVariant v = widget->property(kIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

void WaveformPage::PlaceMark(int i) {
    // Example: left 1,500 and end 3,000 units give pixels 100…200, an area 100 wide. A mark
    // narrower than a pixel gets width 0.
    const TrackMark& m = marks_.Mark(i);
    const int left = ToPixels(m.left);
    imgTrack[size_t(i)]->setGeometry(left, 0, std::max(0, ToPixels(m.End()) - left), kPictureRows);
    // Selected, combine and normal tab pictures come from the hidden holder labels.
    const QLabel* picture = m.tab == TabPicture::Selected ? imgSel
                            : m.tab == TabPicture::Combine ? imgCombine
                                                           : imgReg;
    QLabel* tab = imgTab[size_t(i)];
    tab->setPixmap(picture->pixmap());
    tab->setGeometry(ToPixels(m.tabLeft), 0, kTabWidthPixels, kTabHeightPixels);
    lblLength[size_t(i)]->setText(m.lengthText);
    lblLength[size_t(i)]->setGeometry(ToPixels(m.LabelLeft()), 4, 58, 16);
    imgX[size_t(i)]->move(ToPixels(m.DeleteLeft()), 3);
}

void WaveformPage::PlaceTabs() {
    for (int i = 0; i < marks_.Count(); ++i) PlaceMark(i);
}

void WaveformPage::UnloadTrackMarks() {
    // Destroys from the end down and keeps element 0, whose controls are only hidden. The
    // described mark is forgotten, so imgX_Click sees no stale number.
    for (int i = int(imgTrack.size()) - 1; i > 0; --i) DestroyMarkControls(i);
    marks_.RemoveAll();
    for (QWidget* w : MarkControls(0)) w->hide();
    describedMark_ = -1;
}

int WaveformPage::AddTrack(double trackStart, double trackEnd) {
    // True when a mark already existed: element 0's controls serve the first mark, so new controls
    // are made only for later ones.
    const bool fresh = marks_.AnyMark();
    const int n = marks_.AddTrack(trackStart, trackEnd);
    if (fresh) CreateMarkControls(n);
    ShowNewMark(n);
    // A new mark is selected at once, as a left click on it would do.
    imgTrack_MouseUp(n, 1, 0, 0, 0);
    return n;
}

void WaveformPage::cmdAddTrack_MouseUp() {
    const pagehost::WaveformOptions& options = State().Waveform;
    // Nothing is returned when no gap fits a mark of MinTrackSize with MinTrackSpacing; otherwise
    // the new mark is MinTrackSize units wide.
    const std::optional<double> start =
        marks_.AddTrackStart(State().Wave.WaveWidth, options.MinTrackSize, options.MinTrackSpacing);
    if (!start) {
        common::MsgBoxPositioned(
            QStringLiteral("The entire recording is filled with tracks. There is no room for any more."),
            common::vbInformation, QStringLiteral("Add Track"));
        return;
    }
    // The pointer is over this button, so no edge drag can be going on: a sizing pointer left
    // from a mark edge the mouse last crossed must not keep the new mark from being selected.
    SetPointer(Pointer::Default);
    const int n = AddTrack(*start, *start + options.MinTrackSize);
    // The new mark stands after the last one, often beyond the view: it is brought into view.
    ScrollToMark(n, true);
}

void WaveformPage::imgTrack_MouseUp(int index, int button, int /*shift*/, double x, double y) {
    // x is in units from the mark's left edge and y in units from the picture's top. Calls made
    // from code pass 0 for both, which keeps the join line and skips splitting.
    if (index < 0 || index >= marks_.Count()) return;
    // An edge drag in progress on another mark.
    if (index != marks_.SelTrack() && marks_.pointer == Pointer::SizeHor) return;
    RaiseMark(index);
    marks_.Selection().SelTrack = int16_t(index);
    ResetTags();
    DoTag();
    if (y > 0) linJoin->hide();
    // CombineStep returns false when the click combined two marks or was refused as a pick; the
    // selection stops there.
    if (marks_.CombineMode && !CombineStep(index, button)) return;
    if (x > 0 && marks_.SplitMode && button == 1) {
        SplitWave(index, x);
        // The split selected its new right part, which raised it over the left one; the left
        // part is the one this selection goes on with, so it goes back on top as any selected
        // mark does.
        RaiseMark(index);
    } else {
        marks_.SplitMode = false;
        if (!marks_.CombineMode) picWaveInfo->hide();
    }
    // This flag is set by a double-click: the release that follows it stops here, so the playback
    // the double-click started goes on.
    if (marks_.SkipMouseUp) {
        marks_.SkipMouseUp = false;
        return;
    }
    cmdWaveStop_Click();
    ColorTracks(index);

    pagehost::Session& s = State();
    // Returns the mark's length in seconds; the slider then takes the session's SelStart…SelEnd as
    // its range.
    const int32_t length = marks_.SelectRange(index, s.Wave.WaveWidth, s.Wave.WaveSeconds);
    marks_.SetLengthText(index, FormatDuration(length));
    lblLength[size_t(index)]->setText(marks_.Mark(index).lengthText);
    lblWaveTime->setText(QStringLiteral("0:00"));
    const pagehost::TrackState& t = s.Tracks;
    WaveSlide->setMinimum(0);
    WaveSlide->setMaximum(t.SelEnd);
    WaveSlide->setMinimum(t.SelStart);
    SetSlider(t.SelStart);
    ShowRangeLabels(index);
    // A right click also plays from the clicked second: the mark's left plus x, in units, is
    // converted to seconds.
    if (button == 2) {
        linPOS->show();
        const TrackMark& m = marks_.Mark(index);
        SetSlider(int(UnitsToSeconds(m.left + x, s.Wave.WaveWidth, s.Wave.WaveSeconds)));
        WaveSlide_MouseUp();
    }
}

void WaveformPage::ShowRangeLabels(int mark) {
    // A mark of -1 stands for the whole recording; marks are shown numbered from 1, and the times
    // are seconds.
    const pagehost::TrackState& t = State().Tracks;
    describedMark_ = mark;
    lblWaveTrackName->setText(mark < 0 ? QStringLiteral("(entire recording)")
                                       : QStringLiteral("Track ") + QString::number(mark + 1));
    lblWaveTrackLength->setText(FormatDuration(t.SelEnd - t.SelStart));
    lblWaveTrackStart->setText(FormatDuration(t.SelStart) + "/" + FormatDuration(t.SelEnd));
}

// Selects, plays, then skips the release that ends the double-click; the scrolling here is not
// clamped to the bar's range.
void WaveformPage::imgTrack_DblClick(int index) {
    if (index < 0 || index >= marks_.Count()) return;
    cmdWaveStop_Click();
    imgTrack_MouseUp(index, 1, 0, 0, 0);
    cmdWavePlay_Click();
    marks_.SkipMouseUp = true;
    ScrollToMark(index, false);
}

void WaveformPage::ScrollToMark(int index, bool toTheEnd) {
    if (index < 0 || index >= marks_.Count()) return;
    // The visible stretch in units: at pictureLeft_ 150 it is 250…8,585.
    const double v1 = double(CInt(std::fabs(pictureLeft_) + 100));
    const double v2 = double(CInt(kViewportWidth + v1 - 200));
    const TrackMark& m = marks_.Mark(index);
    // Only a mark ending past the right of that stretch scrolls the view.
    if (m.End() <= v2) return;
    const int32_t step = std::max<int32_t>(1, State().Wave.ScrollStep);
    // Example: at step 1, a mark at 20,000 gives value 19,000 and a left edge of −18,850, so the
    // mark lands 1,150 units into the viewport.
    const int value = m.left - 1000 > 0 ? int(CInt((m.left - 1000) / step)) : 0;
    // For a double-click a value beyond the bar's range leaves the view where it is; a mark near
    // the end of the recording is shown by scrolling as far as the bar goes.
    SetScrollValue(toTheEnd ? std::min(value, hsWave->maximum()) : value);
    hsWave_Scroll();
}

void WaveformPage::imgTab_Click(int index) { imgTrack_MouseUp(index, 1, 0, 0, 0); }
void WaveformPage::lblLength_Click(int index) { imgTrack_MouseUp(index, 1, 0, 0, 0); }

void WaveformPage::ColorTracks(int currentTrack) {
    marks_.ColorTracks(currentTrack, pictureLeft_);
    PlaceTabs();
}

void WaveformPage::ResetTags() {
    marks_.ResetTags();
    PlaceTabs();
}

void WaveformPage::MoveTag(int tagIndex, double leftValue) {
    marks_.MoveTag(tagIndex, leftValue);
    PlaceMark(tagIndex);
}

void WaveformPage::DoTag() {
    marks_.DoTag(pictureLeft_);
    PlaceTabs();
}

void WaveformPage::cmdWaveSplit_Click() {
    if (!marks_.SplitMode) {
        marks_.SplitMode = true;
        lblWaveDo->setText(QStringLiteral("Click where you want to split tracks or click Split to cancel."));
        picWaveInfo->show();
    } else {
        marks_.SplitMode = false;
        picWaveInfo->hide();
    }
}

// Runs for each unblocked value change, whether from the user or from SetScrollValue, and marks
// the scroll as the user's for WaveformTimer's following.
void WaveformPage::hsWave_Change() {
    UserScrolled = true;
    hsWave_Scroll();
}

void WaveformPage::hsWave_Scroll() {
    // Example: step 58 and value 100 give 150 − 5,800 = −5,650 units.
    pictureLeft_ = PictureLeft(State().Wave.ScrollStep, hsWave->value());
    PlacePicture();
    DoTag();
}

bool WaveformPage::SetScrollValue(int value) {
    // A value outside the range is refused and leaves the bar as it is. An accepted new value
    // emits valueChanged, so hsWave_Change runs and sets UserScrolled.
    if (value < hsWave->minimum() || value > hsWave->maximum()) return false;
    hsWave->setValue(value);
    return true;
}

// ------------------------------------------------------------------ dragging and resizing

void WaveformPage::SetMousePointer(double x, int button, int index) {
    const Pointer pointer = PointerFor(marks_, x, button, index);
    // The cursor override is touched only when the pointer changes.
    if (pointer != marks_.pointer) SetPointer(pointer);
}

void WaveformPage::ApplyJoin(const MoveCheck& check) {
    // Show places the join line at the checked x (picture units) and Hide hides it; any other
    // answer leaves the line as it is.
    if (check.join == MoveCheck::Join::Show) {
        linJoin->setGeometry(ToPixels(check.x), 0, 1, kPictureRows);
        linJoin->show();
        linJoin->raise();
    } else if (check.join == MoveCheck::Join::Hide) {
        linJoin->hide();
    }
}

bool WaveformPage::OKtoMove(double x, int trackNum) {
    const MoveCheck check = CheckMove(marks_, x, trackNum, State().Wave.WaveWidth);
    ApplyJoin(check);
    return check.ok;
}

void WaveformPage::imgTrack_MouseMove(int index, int button, int /*shift*/, double x, double /*y*/) {
    // Every mark under the mouse updates the pointer, but only the selected mark is dragged.
    if (index < 0 || index >= marks_.Count()) return;
    SetMousePointer(x, button, index);
    if (index != marks_.SelTrack()) return;
    const bool edgeMoved =
        DragStep(marks_, index, button, x, State().Wave.WaveWidth, State().Waveform.MinTrackSize,
                 [this](const MoveCheck& check) { ApplyJoin(check); });
    PlaceMark(index);
    // Each accepted edge step selects the mark: the panel and the length text follow the drag.
    if (edgeMoved) imgTrack_MouseUp(index, 1, 0, 0, 0);
}

// ------------------------------------------------------------------ splitting and trimming

void WaveformPage::SelectFromSplit(int index) {
    // The flag is saved and restored, so nested selections keep the outer value; while it is set,
    // CombineStep treats the selection as no pick.
    const bool was = splitSelecting_;
    splitSelecting_ = true;
    imgTrack_MouseUp(index, 1, 0, 0, 0);
    splitSelecting_ = was;
}

void WaveformPage::SplitWave(int index, double x) {
    if (index < 0 || index >= marks_.Count()) return;
    const pagehost::Session& s = State();
    const int64_t minSeconds = detection_.minTrackLength;
    // The minimum length in units, passed through float: 35 s at 50 units a second is 1,750.
    const double minUnits = float(double(s.Waveform.DrawScale) * double(minSeconds));
    const SplitCase split = ClassifySplit(marks_.Mark(index).width, x, minUnits);
    if (split == SplitCase::BothShort) {
        common::MsgBoxPositioned(QStringLiteral("The track is too short to either spit or trim."),
                                 common::vbInformation, QStringLiteral("Split"));
        marks_.SplitMode = false;
        SelectFromSplit(index);
        return;
    }
    if (split != SplitCase::Split) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("The minimum track length is ") + QString::number(minSeconds) +
                QStringLiteral(" seconds. The area you selected is too short and will simply be "
                               "trimmed off. Continue?"),
            common::vbYesNo + common::vbQuestion, QStringLiteral("Split"));
        if (answer == common::vbYes) {
            if (split == SplitCase::LeftShort) TrimLeft(marks_, index, x, minUnits);
            else TrimRight(marks_, index, x);
            PlaceMark(index);
        }
        marks_.SplitMode = false;
        // Split mode ends and the mark is selected again whether or not the trim was accepted.
        SelectFromSplit(index);
        return;
    }
    marks_.SplitMode = false;
    // The model now has one mark more. Controls are added for the last element, and ShowNewMark
    // lays all marks out again, so the shifted data lands in the right widgets. n is the part
    // selected next.
    const int n = SplitMark(marks_, index, x, s.Waveform.DrawScale);
    const int last = marks_.Count() - 1;
    CreateMarkControls(last);
    ShowNewMark(last);
    SelectFromSplit(n);
}

// ------------------------------------------------------------------ combining and deleting

bool WaveformPage::CombineStep(int index, int button) {
    // SplitWave's own selections are no picks: they would combine the new part away again.
    if (splitSelecting_) return true;
    // Any button but the left ends combine mode and lets the selection go on.
    if (button != 1) {
        marks_.CombineMode = false;
        if (!marks_.SplitMode) picWaveInfo->hide();
        return true;
    }
    // With no valid first pick yet, this mark becomes the first pick.
    if (marks_.CombineFirst < 0 || marks_.CombineFirst >= marks_.Count()) {
        marks_.CombineFirst = index;
        lblWaveDo->setText(QStringLiteral("Click second track or Combine to cancel."));
        return true;
    }
    // Only neighbours by index combine. CombineTracks may renumber both through its references,
    // and the first pick's new number is kept.
    if (index == marks_.CombineFirst + 1 || index == marks_.CombineFirst - 1) {
        int first = marks_.CombineFirst;
        int second = index;
        CombineTracks(first, second);
        marks_.CombineFirst = first;
        return false;
    }
    lblWaveDo->setText(
        QStringLiteral("Please select a track that is directly before or after the selected one."));
    return false;
}

void WaveformPage::cmdWaveCombine_Click() {
    if (!marks_.CombineMode) {
        // Entering combine mode clears the first pick. Leaving it recolours around the pick while
        // that is still a mark, and with nothing selected otherwise.
        marks_.CombineMode = true;
        lblWaveDo->setText(QStringLiteral("Click first track or Combine to cancel."));
        picWaveInfo->show();
        marks_.CombineFirst = -1;
    } else {
        marks_.CombineMode = false;
        ColorTracks(marks_.CombineFirst >= 0 && marks_.CombineFirst < marks_.Count() ? marks_.CombineFirst : -1);
        picWaveInfo->hide();
    }
}

void WaveformPage::CombineTracks(int& trackOne, int& trackTwo) {
    // Nothing happens when CombineMarks refuses. Otherwise the model has one mark fewer, so the
    // last controls go, the rest are laid out again and the merged mark is selected.
    if (!CombineMarks(marks_, trackOne, trackTwo)) return;
    DestroyMarkControls(int(imgTrack.size()) - 1);
    PlaceTabs();
    marks_.CombineMode = false;
    imgTrack_MouseUp(trackOne, 1, 0, 0, 0);
    picWaveInfo->hide();
}

void WaveformPage::imgX_Click(int index) {
    if (index < 0 || index >= marks_.Count()) return;
    // Read before DeleteMark, which renumbers the marks and may move the first pick.
    const int first = marks_.CombineFirst;
    const int described = describedMark_;
    const bool describedSelected = described >= 0 && marks_.SelTrack() == described;
    DeleteMark(marks_, index);
    if (!marks_.AnyMark()) {
        // With no mark left, element 0's controls stay but are hidden.
        for (QWidget* w : MarkControls(0)) w->hide();
    } else {
        // The clicked button may be the last element's: it is hidden now and freed later.
        DestroyMarkControls(int(imgTrack.size()) - 1);
        PlaceTabs();
    }
    // The selection panel never goes on describing a mark that is gone or naming it by its old
    // number. A deleted described mark leaves the whole recording selected (its range is no
    // mark's any more); a described mark moved down keeps being selected under its new number.
    if (described == index) {
        SelectWholeRecording();
    } else if (described > index) {
        if (describedSelected) ColorTracks(described - 1);
        ShowRangeLabels(described - 1);
    }
    if (marks_.CombineMode && first >= 0 && marks_.CombineFirst != first) {
        // The first pick went with the deleted mark, or moved down one index with its mark.
        if (marks_.CombineFirst < 0)
            lblWaveDo->setText(QStringLiteral("Click first track or Combine to cancel."));
        marks_.ColorTracks(marks_.SelTrack(), pictureLeft_);
        PlaceTabs();
    }
    // The marks' data moved down into controls stacked as their old owners were: the selected
    // mark's tab and length text go on top again, where a selection put them.
    const int selected = marks_.SelTrack();
    if (marks_.AnyMark() && selected >= 0 && selected < marks_.Count()) RaiseMark(selected);
}

// ------------------------------------------------------------------ playing

void WaveformPage::SetSlider(int value) {
    // The old slider refused a value outside its range; that step is skipped.
    if (value >= WaveSlide->minimum() && value <= WaveSlide->maximum()) WaveSlide->setValue(value);
}

void WaveformPage::cmdWavePlay_Click() {
    const pagehost::Session& s = State();
    // A file that cannot be played stops everything; otherwise play starts at the selection's
    // start second and the timer takes over from there.
    if (!host_.Player().PlayFile(s.Recording.RecordingFile)) {
        cmdWaveStop_Click();
        return;
    }
    host_.Player().SeekTo(s.Tracks.SelStart);
    WaveformTimer(true, s.Tracks.SelStart);
}

void WaveformPage::cmdWaveStop_Click() {
    // SetSlider(0) is ignored when 0 lies outside the slider's range.
    linPOS->hide();
    SetSlider(0);
    host_.Player().StopPlayback();
    timWaveform->stop();
}

void WaveformPage::StartPlay(double x) {
    cmdWaveStop_Click();
    pagehost::Session& s = State();
    // The range becomes the whole recording; the slider jumps to the second under the click and
    // playback restarts from it.
    s.Tracks.SelEnd = s.Wave.WaveSeconds;
    s.Tracks.SelStart = 0;
    lblWaveTime->setText(QStringLiteral("0:00"));
    linPOS->show();
    // In the marks themselves, so that the tabs laid out again while the picture scrolls keep it.
    marks_.NormalTabs();
    PlaceTabs();
    WaveSlide->setMinimum(s.Tracks.SelStart);
    WaveSlide->setMaximum(s.Tracks.SelEnd);
    SetSlider(int(UnitsToSeconds(x, s.Wave.WaveWidth, s.Wave.WaveSeconds)));
    WaveSlide_MouseUp();
    ShowRangeLabels(-1);
}

void WaveformPage::picWave_MouseUp(int button, int /*shift*/, double x, double /*y*/) {
    // Handles a release on the picture outside any mark, since the marks' areas take their own
    // releases. Nothing stays selected, and split and combine modes end. Left selects the whole
    // recording, right plays from x, and other buttons only deselect.
    marks_.Selection().SelTrack = -1;
    DoTag();
    if (marks_.CombineMode) {
        marks_.CombineMode = false;
        ColorTracks(marks_.CombineFirst);
        picWaveInfo->hide();
    }
    if (marks_.SplitMode) marks_.SplitMode = false;
    if (button == 1) {
        SelectWholeRecording();
    } else if (button == 2) {
        StartPlay(x);
    }
}

void WaveformPage::SelectWholeRecording() {
    // Stops playback, colours no mark and gives the slider the range 0…WaveSeconds.
    pagehost::Session& s = State();
    cmdWaveStop_Click();
    s.Tracks.SelEnd = s.Wave.WaveSeconds;
    s.Tracks.SelStart = 0;
    lblWaveTime->setText(QStringLiteral("0:00"));
    linPOS->hide();
    ColorTracks(-1);
    WaveSlide->setMinimum(0);
    WaveSlide->setMaximum(s.Tracks.SelEnd);
    SetSlider(0);
    ShowRangeLabels(-1);
}

// Ticks stop while the thumb is held, so they do not move it from under the mouse.
void WaveformPage::WaveSlide_MouseDown() { timWaveform->stop(); }

void WaveformPage::WaveSlide_MouseUp() {
    audio::AudioPlay& player = host_.Player();
    player.StopPlayback();
    // Restarts the file and plays from the slider's second; a file that cannot be played stops
    // everything.
    if (!player.PlayFile(State().Recording.RecordingFile)) {
        cmdWaveStop_Click();
        return;
    }
    const int from = WaveSlide->value();
    player.SeekTo(from);
    WaveformTimer(true, from);
}

void WaveformPage::timWaveform_Timer() { WaveformTimer(false, 0); }

void WaveformPage::WaveformTimer(bool jump, int playFrom) {
    audio::AudioPlay& player = host_.Player();
    pagehost::Session& s = State();
    // jump comes from play and seek calls with a start second; timer ticks pass false and read the
    // player's position instead.
    const double pos = jump ? playFrom : player.PlayPosition();
    linPOS->show();
    // The end of the range; a length that rounds up is never reached, so a player that has
    // nothing left to play ends it too.
    const bool ended = pos >= s.Tracks.SelEnd || (!jump && player.PlayLength() == 0);
    // At the end, the play line hides and the timer stops, but the slider still takes pos below
    // when it lies in range.
    if (ended) {
        timWaveform->stop();
        player.StopPlayback();
        SetSlider(0);
        linPOS->hide();
    }
    SetSlider(int(CInt(pos)));
    // The same visible stretch as ScrollToMark, unrounded.
    const double visLeft = std::fabs(pictureLeft_) + 100;
    const double visRight = kViewportWidth + visLeft - 200;
    lblWaveTime->setText(FormatDuration(int(CInt(pos - s.Tracks.SelStart))));
    // At least 1, so a zero length cannot divide by zero. Example: 30 s of 600 s on 30,000 units
    // is x 1,500, pixel 100.
    const double seconds = std::max(1, s.Wave.WaveSeconds);
    double x;
    if (jump) {
        UserScrolled = false;
        x = playFrom / seconds * s.Wave.WaveWidth;
        if (!ended) timWaveform->start();
    } else {
        x = player.PlayPosition() / seconds * s.Wave.WaveWidth;
    }
    linPOS->move(ToPixels(x), linPOS->y());
    const int32_t step = std::max<int32_t>(1, s.Wave.ScrollStep);
    // A jump outside the visible stretch scrolls so the play line comes near the left edge, at
    // value x / step.
    if (jump) {
        if (x < visLeft || x > visRight) {
            SetScrollValue(int(CInt(x / step)));
            hsWave_Scroll();
        }
    } else if (x > 1000 && !ScrollKeyHeld) {
        if (visRight < 8000) x += 300;  // look-ahead for the comparisons only
        const int small = hsWave->singleStep();
        // If the user has not scrolled, the view moves one small step right when the line reaches
        // the right of the stretch, and left when it is at or before the left. After a user
        // scroll, following resumes only when the line comes within 300 units of the right.
        if (!UserScrolled) {
            if (x >= visRight && SetScrollValue(hsWave->value() + small)) hsWave_Scroll();
            if (x > 1000 && x <= visLeft && SetScrollValue(hsWave->value() - small)) hsWave_Scroll();
        } else if (std::fabs(x - visRight) < 300) {
            if (SetScrollValue(hsWave->value() + small)) hsWave_Scroll();
            UserScrolled = false;
        }
    }
    picWaveform->update();
}

void WaveformPage::SetPointer(Pointer pointer) {
    // The page holds at most one override: changed or restored, never stacked.
    const bool held = marks_.pointer != Pointer::Default;
    if (pointer == Pointer::Default) {
        if (held) QGuiApplication::restoreOverrideCursor();
    } else {
        // Edge drags get the horizontal sizing cursor; any other pointer gets the move-all cursor.
        const QCursor cursor(pointer == Pointer::SizeHor ? Qt::SizeHorCursor : Qt::SizeAllCursor);
        if (held) QGuiApplication::changeOverrideCursor(cursor);
        else QGuiApplication::setOverrideCursor(cursor);
    }
    marks_.pointer = pointer;
}

// Moving over the viewport, the picture's background or the panel drops any sizing pointer; the
// marks' own widgets handle their moves.
void WaveformPage::picSlider_MouseMove() { SetPointer(Pointer::Default); }
void WaveformPage::picWave_MouseMove() { SetPointer(Pointer::Default); }
void WaveformPage::picWaveform_MouseMove() { SetPointer(Pointer::Default); }

// ------------------------------------------------------------------ events

namespace {
// The event as a mouse event when it is one; nullptr for every other kind.
QMouseEvent* AsMouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return static_cast<QMouseEvent*>(event);
    default:
        return nullptr;
    }
}
}  // namespace

bool WaveformPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Presses of other buttons never reach the button. A release of any button inside the enabled
    // button queues cmdAddTrack_MouseUp.
    if (watched == cmdAddTrack) {
        auto* me = AsMouseEvent(event);
        if (!me) return false;
        if (type == QEvent::MouseButtonPress && me->button() != Qt::LeftButton) return true;
        if (type == QEvent::MouseButtonRelease && cmdAddTrack->isEnabled() &&
            cmdAddTrack->rect().contains(me->position().toPoint())) {
            // After the button has taken its release, so a box it shows finds it raised.
            QMetaObject::invokeMethod(this, [this] { cmdAddTrack_MouseUp(); }, Qt::QueuedConnection);
            // A left release goes on to the button so it pops up; releases of other buttons are
            // swallowed.
            return me->button() != Qt::LeftButton;
        }
        return false;
    }
    if (watched == hsWave) {
        // While a key is down on the bar, playback ticks do not scroll the view; auto-repeat
        // releases do not end this.
        if (type == QEvent::KeyPress) ScrollKeyHeld = true;
        else if (type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ScrollKeyHeld = false;
        return false;
    }
    if (type == QEvent::MouseMove && (watched == picSlider || watched == picWave || watched == picWaveform)) {
        if (watched == picSlider) picSlider_MouseMove();
        else if (watched == picWave) picWave_MouseMove();
        else if (watched == picWaveform) picWaveform_MouseMove();
        return false;
    }
    // Consumed here: picWave_MouseUp takes the button number, the modifiers and the position in
    // twips.
    if (watched == picWave && type == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        picWave_MouseUp(ButtonNumber(me->button()), ShiftNumber(me->modifiers()),
                        ToTwips(me->position().x()), ToTwips(me->position().y()));
        return true;
    }
    // Only mark widgets carry an index; the bound check drops element 0's hidden controls when
    // there is no mark.
    const int index = MarkIndexOf(watched);
    if (index < 0 || index >= marks_.Count()) return false;
    auto* me = AsMouseEvent(event);
    if (!me) return false;
    // Example: for a mark at 1,500 units released at picture pixel 130, x is 1,950 − 1,500 = 450.
    if (watched == imgTrack[size_t(index)]) {
        if (type == QEvent::MouseButtonRelease) {
            // Picture-local pixel × 15 − the mark's left; a held mark keeps its moves, so X may
            // go negative.
            const QPointF onPicture = imgTrack[size_t(index)]->mapTo(picWave, me->position());
            imgTrack_MouseUp(index, ButtonNumber(me->button()), ShiftNumber(me->modifiers()),
                             ToTwips(onPicture.x()) - marks_.Mark(index).left, ToTwips(onPicture.y()));
            return true;
        }
        if (type == QEvent::MouseButtonDblClick) {
            imgTrack_DblClick(index);
            return true;
        }
        if (type == QEvent::MouseMove) {
            const QPointF onPicture = imgTrack[size_t(index)]->mapTo(picWave, me->position());
            const Qt::MouseButtons held = me->buttons();
            // Held buttons as the sum of 1, 2 and 4, matching the release handlers' numbers.
            const int buttons = (held & Qt::LeftButton ? 1 : 0) | (held & Qt::RightButton ? 2 : 0) |
                                (held & Qt::MiddleButton ? 4 : 0);
            imgTrack_MouseMove(index, buttons, ShiftNumber(me->modifiers()),
                               ToTwips(onPicture.x()) - marks_.Mark(index).left, ToTwips(onPicture.y()));
            return true;
        }
        // Presses are swallowed; the actions run on release.
        if (type == QEvent::MouseButtonPress) return true;
    } else if (watched == imgTab[size_t(index)] || watched == lblLength[size_t(index)]) {
        if (type == QEvent::MouseButtonPress) return true;
        // Only a release still inside the tab or label selects. The delete button, matched by none
        // of these branches, keeps its own events.
        if (type == QEvent::MouseButtonRelease && static_cast<QWidget*>(watched)->rect().contains(
                                                      me->position().toPoint())) {
            if (watched == imgTab[size_t(index)]) imgTab_Click(index);
            else lblLength_Click(index);
            return true;
        }
    }
    return false;
}

}  // namespace tracks
