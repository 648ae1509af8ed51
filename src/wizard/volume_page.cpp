// The volume page: recording device and input line, the level monitor, Scan and Adjust.
// One 200 ms timer drives the level bar, the scan and the optimisation as a state machine.
#include "wizard/volume_page.h"

#include "core/files.h"
#include "common/message_box.h"
#include "core/numbers.h"
#include "common/shell.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"
#include "wizard/page_text.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace wizard {

namespace {

constexpr int kHighestVolume = 32768;

// Two triangles under the level bar, each at its bar value. The bar shows eight times the level
// and stops at 30000, so a loud passage that Adjust has brought just below its threshold pins the
// bar near the top: the triangles frame that place, and a level that stays below the lower one is
// too quiet.
class LevelMarks : public QWidget {
public:
    LevelMarks(QProgressBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        setMinimumHeight(fontMetrics().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        const QPoint origin = bar_->mapTo(parentWidget(), QPoint(0, 0)) - pos();
        const int half = std::max(4, height() / 3);
        for (int value : {VolumePage::kLowMark, VolumePage::kHighMark}) {
            const double x = origin.x() + double(bar_->width()) * value / bar_->maximum();
            const QPointF points[3] = {{x, 1.0}, {x - half, 1.0 + 2 * half}, {x + half, 1.0 + 2 * half}};
            painter.drawPolygon(points, 3);
        }
    }

private:
    QProgressBar* bar_;
};

// A numeric setting of the volume page, read at every use and rounded down.
double NumberSetting(const char* key, const char* section, const char* defaultValue) {
    return core::Int(core::Val(settings::ReadSetting(QString::fromLatin1(key),
                                                         QString::fromLatin1(section), QString(),
                                                         QString::fromLatin1(defaultValue))));
}

}  // namespace

VolumePage::VolumePage(WizardHost& host, QObject* parent) : QObject(parent), host_(host) {
    BuildVolumePage(host_.Panel(Page::Volume));
    timDoVolume.setObjectName("timDoVolume");
    timDoVolume.setInterval(200);
    connect(&timDoVolume, &QTimer::timeout, this, &VolumePage::timDoVolume_Timer);
}

void VolumePage::BuildVolumePage(QWidget* panel) {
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
    // The two triangles the level should stay between, under the bar at their bar values.
    auto* marks = new LevelMarks(barVolume, panel);
    marks->setObjectName("lblLevelMarks");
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
    connect(cmdScan, &QPushButton::clicked, this, &VolumePage::cmdScan_Click);
    connect(cmdAdjust, &QPushButton::clicked, this, &VolumePage::cmdAdjust_Click);
}

bool VolumePage::OlderWindows() const { return core::GetWindowsMajorVersion() < 6; }

bool VolumePage::IsWindowVisibleNow() const { return host_.OwnerWindow()->isVisible(); }

QString VolumePage::VolsetPath() const { return host_.State().RecordFolderPath(QStringLiteral("volset.wav")); }

double VolumePage::Level() {
    return (double(host_.Recorder().ChannelLevel1()) + double(host_.Recorder().ChannelLevel2())) / 2.0;
}

void VolumePage::SelectMixerPosition(int index) {
    if (cboMixer->currentIndex() == index) cboMixer_Click();
    else cboMixer->setCurrentIndex(index);
}

void VolumePage::SelectLinePosition(int index) {
    if (cboLine->currentIndex() == index) cboLine_Click();
    else cboLine->setCurrentIndex(index);
}

// ---------------------------------------------------------------- page moves

bool VolumePage::Enter() {
    QString failure;
    bool failed = false;
    try {
        host_.ShowPage(Page::Volume);
        cboLine_Click();
        if (VolPreviewStart()) {
            timDoVolume.start();
        } else {
            failed = true;
            failure = host_.Recorder().LastError();
        }
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failed) return true;
    // The recorder reports no error numbers; the number shown is 0.
    common::MsgBox(QStringLiteral("Media Platterwise cannot connect to the sound card, and cannot "
                                  "continue.") +
                       "\r\n" + QStringLiteral("Error Information ") + "0" + "  " + failure,
                   common::vbCritical, QStringLiteral("Cannot connect to sound card"));
    return false;
}

void VolumePage::Next() {
    if (settings::ReadSetting("VolumeMessage", "Messages", "", "0") == "0") {
        // Written before the question: the warning comes once, whatever the answer.
        settings::WriteSetting("1", "VolumeMessage", "Messages", "");
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("You didn't adjust the volume settings.") + "\r\n" +
                QStringLiteral("Adjusting the volume correctly is essential for a high-quality "
                               "recording. Are you sure you want to continue?") +
                "\r\n\r\n" + QStringLiteral("This message will appear only once."),
            common::vbYesNo + common::vbExclamation + common::vbDefaultButton2,
            QStringLiteral("Confirm"));
        // Only Yes goes on, as with the Exit question.
        if (answer != common::vbYes) return;
    }
    VolPreviewStop();
    host_.HidePage(Page::Volume);
    host_.EnterPage(Page::RecordFrom);
}

void VolumePage::Back() {
    host_.ShowPage(Page::Connect);
    host_.HidePage(Page::Volume);
    VolPreviewStop();
    host_.FocusNext();
    host_.ShowTutorialPage();
}

void VolumePage::Resume() {
    host_.ShowPage(Page::Volume);
    VolPreviewStart();
    timDoVolume.start();
    host_.EnableNext(true);
}

void VolumePage::ShowAfterReset() {
    host_.ShowPage(Page::Volume);
    cboLine_Click();
    // With one input per device the line list is empty and the line handler starts nothing:
    // the monitor starts here, and the level timer runs.
    if (!host_.Recorder().IsCapturing()) VolPreviewStart();
    timDoVolume.start();
}

void VolumePage::StopMonitorAtExit() {
    // A scan leaves the input it is on at the top volume: give it its own volume back.
    if (Scanning) {
        host_.Recorder().SetInputVolume(ScanSavedVolume);
        Scanning = false;
    }
    timDoVolume.stop();
    if (host_.Recorder().IsCapturing()) host_.Recorder().StopCapture();
    RemoveVolset();
}

void VolumePage::RemoveVolset() {
    // Only the monitor's own file: in a recording folder of the user's a file of that name that
    // this run did not make is theirs.
    pagehost::Session& s = host_.State();
    const QString path = VolsetPath();
    if (!s.OwnsFile(path)) return;
    core::DeleteFileQuietly(path);
    s.Made.Forget(path);
}

// ---------------------------------------------------------------- device and line

bool VolumePage::LoadMixer() {
    audio::AudioRecord& rec = host_.Recorder();
    host_.Player();
    const int count = rec.MixerCount();
    if (count == 0) {
        if (!OlderWindows()) {
            // The sound layer's own reason (no server, no answer) follows, so the box names
            // the real cause when there is one.
            QString text = QStringLiteral("All the recording sources are disabled.") + "\r\n" +
                           QStringLiteral("Please enable them in the Control Panel and restart "
                                          "Media Platterwise.");
            const QString reason = rec.LastError();
            if (!reason.isEmpty()) text += "\r\n\r\n" + reason;
            common::MsgBox(text, common::vbExclamation, common::ApplicationTitle());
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
    FillMixerList(count);
    deviceGeneration_ = rec.DeviceListGeneration();
    if (cboMixer->count() > 0) {
        int pos = int(NumberSetting("Mixer", "Soundcard", "0"));
        if (pos < 0 || pos > cboMixer->count() - 1) pos = 0;
        SelectMixerPosition(pos);
    }
    if (cboLine->count() > 0) {
        int pos = int(NumberSetting("Line", "Soundcard", "0"));
        if (pos < 0 || pos > cboLine->count() - 1) pos = 0;
        SelectLinePosition(pos);
    }
    return true;
}

void VolumePage::FillMixerList(int count) {
    // Quietly: the caller selects a position afterwards, which runs the change handler once.
    audio::AudioRecord& rec = host_.Recorder();
    const QSignalBlocker block(cboMixer);
    cboMixer->clear();
    for (int i = 0; i < count; ++i) cboMixer->addItem(rec.MixerName(i));
}

void VolumePage::DevicesChanged() {
    audio::AudioRecord& rec = host_.Recorder();
    const QString remembered = cboMixer->currentText();
    deviceGeneration_ = rec.DeviceListGeneration();
    FillMixerList(rec.MixerCount());
    if (cboMixer->count() == 0) return;  // nothing to measure on until the next list
    const int pos = cboMixer->findText(remembered);
    SelectMixerPosition(pos >= 0 ? pos : 0);
    // One input per device: the device's handler restarts the monitor; with several lines the
    // line's handler does.
    if (!rec.IsCapturing()) VolPreviewStart();
}

void VolumePage::LoadLines() {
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
    const int count = host_.Recorder().LineCount();
    {
        const QSignalBlocker block(cboLine);
        cboLine->clear();
        for (int i = 0; i < count; ++i) cboLine->addItem(host_.Recorder().LineName(i));
    }
    cboLine->setEnabled(true);
    if (count == 0 || cboLine->count() == 0) {
        if (IsWindowVisibleNow())
            common::MsgBox(QStringLiteral("The selected mixer has no recording inputs. Please select "
                                          "another mixer from the list."),
                           common::vbOKOnly, common::ApplicationTitle());
        cboLine->setEnabled(false);
        return;
    }
    SelectLinePosition(0);
}

void VolumePage::cboMixer_Click() {
    audio::AudioRecord& rec = host_.Recorder();
    if (rec.IsCapturing()) rec.StopCapture();
    const int pos = cboMixer->currentIndex();
    rec.SelectMixer(pos);
    LoadLines();
    // With one input per device there is no line list whose handler would start the monitor
    // again: the level bar would freeze on the device just left.
    if (!OlderWindows() && !Scanning && host_.IsPageVisible(Page::Volume)) VolPreviewStart();
    if (!Scanning) settings::WriteSetting(QString::number(pos), "Mixer", "Soundcard", "");
}

void VolumePage::cboLine_Click() {
    audio::AudioRecord& rec = host_.Recorder();
    const int pos = cboLine->currentIndex();
    if (pos >= 0) {
        if (rec.IsCapturing()) rec.StopCapture();
        RemoveVolset();
        rec.SelectLine(pos);
        rec.CaptureFile(VolsetPath());
        VolPreviewStart();
    }
    if (!Scanning) {
        if (IsWindowVisibleNow()) {
            const QString text = pos >= 0 ? " " + QString::number(pos) : QString::number(pos);
            settings::WriteSetting(text, "Line", "Soundcard", "");
        }
    } else if (!scanRestoring_) {
        KeepScanVolume();
    }
}

// ---------------------------------------------------------------- monitor and slider

bool VolumePage::VolPreviewStart() {
    if (!host_.IsPageVisible(Page::Volume)) return true;
    const QString path = VolsetPath();
    // An earlier monitor's file goes; a file of the user's at the name stays, and the monitor
    // runs without its file (the levels need none).
    RemoveVolset();
    struct stat st {};
    const bool free = ::lstat(QFile::encodeName(path).constData(), &st) != 0;
    host_.Recorder().MonitorFile(path);
    const bool started = host_.Recorder().StartCapture(2, 44100);
    if (started && free) host_.State().Made.NoteGrowing(path);
    return started;
}

void VolumePage::VolPreviewStop() {
    host_.Recorder().StopCapture();
    RemoveVolset();
}

void VolumePage::sliVolume_ValueChanged() {
    if (sliVolume->value() != host_.Recorder().InputVolume()) host_.Recorder().SetInputVolume(sliVolume->value());
}

void VolumePage::sliVolume_Moved() { sliVolume_ValueChanged(); }

int VolumePage::NextLevelBarValue(int previous, double level) {
    int64_t value = core::CInt((double(previous) + 6.0 * level) / 2.0);
    if (8.0 * level > double(value)) value = core::CInt(8.0 * level);
    if (value > 30000) value = 30000;
    return int(value);
}

// ---------------------------------------------------------------- Scan and Adjust

void VolumePage::cmdAdjust_Click() {
    Adjusting = true;
    AdjustProgress = 0;
    AdjustLevelSeen = false;
    host_.Recorder().SetInputVolume(kHighestVolume);
    sliVolume->setValue(kHighestVolume);
    lblAdjustInfo->setText(QStringLiteral("Optimizing Volume..."));
    settings::WriteSetting("1", "VolumeMessage", "Messages", "");
}

void VolumePage::KeepScanVolume() {
    // Each input's own volume is kept once, when the scan arrives on it, so that leaving it puts
    // back its own volume and not that of an input scanned before.
    const int m = cboMixer->currentIndex();
    const int l = OlderWindows() ? cboLine->currentIndex() : 0;
    if (m != scanKeptMixer_ || l != scanKeptLine_) {
        ScanSavedVolume = int16_t(host_.Recorder().InputVolume());
        scanKeptMixer_ = m;
        scanKeptLine_ = l;
    }
    host_.Recorder().SetInputVolume(kHighestVolume);
}

void VolumePage::cmdScan_Click() {
    audio::AudioRecord& rec = host_.Recorder();
    scanKeptMixer_ = scanKeptLine_ = -1;
    if (OlderWindows()) {
        ScanSavedMixer = int16_t(cboMixer->currentIndex());
        ScanSavedLine = int16_t(cboLine->currentIndex());
        ScanSavedSlider = sliVolume->value();
        if (rec.IsCapturing()) rec.StopCapture();
        Scanning = true;
        SelectMixerPosition(0);
        SelectLinePosition(0);
        lblScanInfo->setText("Scanning " + cboLine->currentText());
        KeepScanVolume();
        ++ScanAttempts;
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
        rec.StartCapture(2, 44100);
        ++ScanAttempts;
        ScanTicks = 0;
        cboMixer->setEnabled(false);
    }
    cmdScan->setEnabled(false);
    cmdAdjust->setEnabled(false);
    // No page move while the inputs are half scanned at full volume.
    host_.EnableNext(false);
    host_.EnableBack(false);
    // The scan ends only through the level timer; it is off when the page was entered with a
    // monitor that could not start, and the page would stay locked.
    if (!timDoVolume.isActive()) timDoVolume.start();
}

void VolumePage::ScanEnded() {
    Scanning = false;
    host_.EnableNext(true);
    host_.EnableBack(true);
}

void VolumePage::SaveInputChoice() {
    settings::WriteSetting(QString::number(cboMixer->currentIndex()), "Mixer", "Soundcard", "");
    const int line = cboLine->currentIndex();
    if (line >= 0 && IsWindowVisibleNow())
        settings::WriteSetting(" " + QString::number(line), "Line", "Soundcard", "");
}

void VolumePage::ScanStep() {
    audio::AudioRecord& rec = host_.Recorder();
    if (OlderWindows()) {
        if (cboLine->currentIndex() < cboLine->count() - 1) {
            rec.StopCapture();
            rec.SetInputVolume(ScanSavedVolume);
            SelectLinePosition(cboLine->currentIndex() + 1);
            lblScanInfo->setText("Scanning " + cboLine->currentText());
            return;
        }
        if (cboMixer->currentIndex() < cboMixer->count() - 1) {
            rec.StopCapture();
            rec.SetInputVolume(ScanSavedVolume);
            SelectMixerPosition(cboMixer->currentIndex() + 1);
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

void VolumePage::ScanFailed() {
    audio::AudioRecord& rec = host_.Recorder();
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
    if (ScanAttempts == 3) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("This is the third time you've unsuccessfully scanned for the input "
                           "line. Would you like addition help on this?"),
            common::vbYesNo + common::vbQuestion, QStringLiteral("Additional help"));
        if (answer == common::vbYes)
            host_.StartHelp(QStringLiteral("connection troubleshooting.htm#noDetect"));
    }
}

void VolumePage::OptimisationStep(double level) {
    audio::AudioRecord& rec = host_.Recorder();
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
    if (level > NumberSetting("Minimum", "Advanced\\Adjusting", "1000")) AdjustLevelSeen = true;
    if (level > NumberSetting("Threshold", "Advanced\\Scanning", "22000")) {
        const int volume = rec.InputVolume();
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

void VolumePage::timDoVolume_Timer() {
    // A tick may show a box; the ticks that fall due while it is open are skipped, so that no
    // tick runs inside another (a second scan step, a second box).
    if (inVolumeTick_) return;
    if (!host_.IsPageVisible(Page::Volume)) return;
    const QScopedValueRollback<bool> inTick(inVolumeTick_, true);
    audio::AudioRecord& rec = host_.Recorder();
    // The sound server came back (desktops restart it on updates and device changes): list the
    // devices again and measure on the one chosen before. A scan finishes on its own list first.
    if (!Scanning && rec.DeviceListGeneration() != deviceGeneration_) DevicesChanged();
    ++MonitorTicks;
    ++ScanTicks;
    if (ScanTicks >= 12) {
        ScanTicks = 0;
        if (Adjusting) ++AdjustProgress;
        if (Scanning) ScanStep();
    }
    const double level = Level();
    if (!Scanning) {
        if (!Adjusting) {
            if (rec.InputVolume() != sliVolume->value()) sliVolume->setValue(rec.InputVolume());
        } else {
            OptimisationStep(level);
        }
    }
    if (Scanning && level > NumberSetting("Minimum", "Advanced\\Scanning", "600")) {
        cmdScan->setEnabled(true);
        cmdAdjust->setEnabled(true);
        rec.SetInputVolume(int(core::CInt(sliVolume->maximum() / 2.0)));
        ScanEnded();
        // The input found is the one the user records from: the next start selects it again,
        // instead of the input chosen before the scan (often the first, a silent one).
        SaveInputChoice();
        cboMixer->setEnabled(true);
        cboLine->setEnabled(true);
        lblScanInfo->setText(QStringLiteral("Line found. Click Adjust to optimize the volume."));
    }
    barVolume->setValue(NextLevelBarValue(barVolume->value(), level));
    if (MonitorTicks > 120) {
        MonitorTicks = 0;
        if (rec.IsCapturing()) {
            VolPreviewStop();
            VolPreviewStart();
        }
    }
}

}  // namespace wizard
