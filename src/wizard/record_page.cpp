#include "wizard/record_page.h"

#include "core/files.h"
#include "core/made_files.h"
#include "common/message_box.h"
#include "core/numbers.h"
#include "platform/audio/audio.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace wizard {

namespace {

const char* const kReadyText =
    "You are now ready to record. If necessary, rewind your cassette tape. Click Record above and "
    "press the Play button on your player.";

QLabel* MakeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

GraphShape ComputeRecordGraph(const LevelHistoryArray& history, double width, double height) {
    GraphShape shape;
    shape.baseline = int(3 * core::CInt(height / 4));
    const int w = int(core::CInt(width));
    const int step = std::max<int>(1, int(core::CInt(width / 10)));
    const int last = int(history.size()) - 1;
    shape.points.reserve(std::max(0, w));
    for (int x = 1; x <= w; ++x) {
        const int k = x / step;
        double value;
        if (k >= last) {
            value = history[last];
        } else {
            const double t = double(x - k * step) / step;
            value = history[k] + (history[k + 1] - history[k]) * t;
        }
        const double y = std::fabs(2 * value * height / 32768 - shape.baseline);
        shape.points.emplace_back(x, int(core::CInt(y)));
    }
    return shape;
}

RecordGraph::RecordGraph(const LevelHistoryArray& history, QWidget* parent)
    : QWidget(parent), history_(history) {
    setAutoFillBackground(true);
}

void RecordGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const GraphShape shape = ComputeRecordGraph(history_, width(), height());
    painter.setPen(QColor(178, 178, 178));
    painter.drawLine(0, shape.baseline, width(), shape.baseline);
    painter.setPen(QColor(0, 192, 0));
    painter.drawPoints(shape.points.data(), int(shape.points.size()));
}

RecordPage::RecordPage(WizardHost& host, QObject* parent)
    : QObject(parent), host_(host),
      inhibitor_(QStringLiteral("Media Platterwise"), QStringLiteral("Recording")) {
    QWidget* panel = host_.Panel(Page::Record);

    // The page heading ("Recording") is the main window's; the page starts below it.
    auto* subheading = MakeLabel("Record the audio into the computer", panel);
    QFont bold = subheading->font();
    bold.setBold(true);
    subheading->setFont(bold);

    cmdRec = new QPushButton("&Record", panel);
    cmdRec->setObjectName("cmdRec");
    cmdPause = new QPushButton("&Pause", panel);
    cmdPause->setObjectName("cmdPause");
    cmdStop = new QPushButton("&Stop", panel);
    cmdStop->setObjectName("cmdStop");
    cmdPause->setEnabled(false);
    cmdStop->setEnabled(false);
    mblRecorded = new QLabel(panel);
    mblRecorded->setObjectName("mblRecorded");
    mblRemain = new QLabel(panel);
    mblRemain->setObjectName("mblRemain");
    lblRecStatus = MakeLabel(kReadyText, panel);
    lblRecStatus->setObjectName("lblRecStatus");
    picRecordGraph = new RecordGraph(levelHistory_, panel);
    picRecordGraph->setObjectName("picRecordGraph");
    picRecordGraph->setFixedSize(160, 60);

    timRecord = new QTimer(this);
    timRecord->setObjectName("timRecord");
    timRecord->setInterval(1000);
    timRecordGraph = new QTimer(this);
    timRecordGraph->setObjectName("timRecordGraph");
    timRecordGraph->setInterval(65);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRec);
    buttons->addWidget(cmdPause);
    buttons->addWidget(cmdStop);
    buttons->addStretch();
    auto* times = new QGridLayout;
    times->addWidget(new QLabel("Recorded:", panel), 0, 0);
    times->addWidget(mblRecorded, 0, 1);
    times->addWidget(new QLabel("Remaining:", panel), 1, 0);
    times->addWidget(mblRemain, 1, 1);
    times->addWidget(picRecordGraph, 0, 2, 2, 1);
    times->setColumnStretch(1, 1);

    auto* top = new QVBoxLayout(panel);
    top->setContentsMargins(24, 56, 24, 16);
    top->setSpacing(10);
    top->addWidget(subheading);
    top->addLayout(buttons);
    top->addLayout(times);
    top->addWidget(lblRecStatus);
    top->addStretch();

    connect(cmdRec, &QPushButton::clicked, this, [this] { cmdRec_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(timRecord, &QTimer::timeout, this, [this] { timRecord_Timer(); });
    connect(timRecordGraph, &QTimer::timeout, this, [this] { timRecordGraph_Timer(); });
}

void RecordPage::InstallStandbyGuard() {
    if (subclassed_) return;
    // Best effort: without a login manager the recording goes on unguarded, and the guard
    // counts as installed only when the block is really held.
    subclassed_ = inhibitor_.Acquire();
}

bool RecordPage::StandbyGuardInstalled() const { return subclassed_; }

void RecordPage::RemoveStandbyGuard() {
    inhibitor_.Release();
    subclassed_ = false;
}

namespace {
// The recorder's seconds as the clock shows them: rounded to the nearest whole second.
int32_t ClockSeconds(double captured) {
    const double rounded = core::CInt(std::isfinite(captured) ? captured : 0.0);
    return int32_t(std::clamp<double>(rounded, 0, std::numeric_limits<int32_t>::max()));
}
}  // namespace

bool RecordPage::MayRecordInto(const QString& file, const QString& earlier) {
    Session& s = host_.State();
    const core::NamesInTheWay found =
        core::LookAtNames({file, earlier}, [&s](const QString& path) { return s.OwnsFile(path); });
    if (!found.blocked.isEmpty()) {
        NameNotCleared(found.blocked, found.blockedError);
        return false;
    }
    if (found.theirs.isEmpty()) return true;
    const int answer = common::MsgBoxPositioned(
        QStringLiteral("The recording folder ") + QDir::toNativeSeparators(core::AddBackslash(s.Recording.RecordDirectory)) +
            QStringLiteral(" already holds files under the names a recording is written to:\r\n") +
            core::NamesForBox(found.theirs) +
            QStringLiteral("\r\nThey may be your own, such as a recording made with another program. Recording "
                           "replaces or removes them, and they cannot be recovered. Do you want to replace them?"
                           "\r\nClick No to keep them: nothing is recorded, and Back leads to the profile page, "
                           "where you can change the recording location."),
        common::vbYesNo + common::vbExclamation + common::vbDefaultButton2, QStringLiteral("Recording"));
    // Only Yes gives them up: a box closed any other way keeps them.
    return answer == common::vbYes;
}

void RecordPage::NameNotCleared(const QString& path, int error) {
    common::MsgBoxPositioned(QStringLiteral("The recording cannot start: ") + QDir::toNativeSeparators(path) +
                                 QStringLiteral(" could not be removed (") +
                                 QString::fromLocal8Bit(std::strerror(error)) +
                                 QStringLiteral(").\r\nNothing is recorded. Move or rename it, or click Back to "
                                                "change the recording location, then click Record again."),
                             common::vbExclamation, QStringLiteral("Recording"));
}

void RecordPage::cmdRec_Click() {
    Session& s = host_.State();
    const QString file = s.RecordFolderPath("recording.wav");
    // The earlier take stays until the new capture runs: it waits under another name and comes
    // back when no capture can start.
    const QString earlier = file + ".previous";
    // Nothing is touched (no file, no capture, not the page) until both names are the run's to
    // use: what stands there in a folder of the user's may be theirs.
    if (!MayRecordInto(file, earlier)) return;
    InstallStandbyGuard();
    s.Recording.RecordingFile = file;
    bool keptEarlier = false;
    QString stayed = earlier;
    int cleared = core::ClearName(earlier);
    if (cleared == 0) {
        const bool ownTake = s.Made.Holds(file);
        keptEarlier = ::rename(QFile::encodeName(file).constData(), QFile::encodeName(earlier).constData()) == 0;
        if (!keptEarlier && errno != ENOENT) {
            cleared = errno;
            stayed = file;
        }
        s.Made.Forget(file);
        if (keptEarlier && ownTake) s.Made.Note(earlier);
    }
    if (cleared != 0) {
        RemoveStandbyGuard();
        NameNotCleared(stayed, cleared);
        return;
    }

    audio::AudioRecord& recorder = host_.Recorder();
    recorder.StopCapture();
    recorder.CaptureFile(s.Recording.RecordingFile);
    recorder.CaptureOptionB(false);
    recorder.CaptureOptionA(31);
    if (!recorder.StartCapture(2, 44100)) {
        // Nothing is recording; the page stays ready for another try, and an earlier take
        // stays usable as it was (a rename never replaces what may have come to stand there).
        if (keptEarlier) {
            if (QFile::rename(earlier, s.Recording.RecordingFile) && s.Made.Holds(earlier))
                s.Made.Note(s.Recording.RecordingFile);
            s.Made.Forget(earlier);
        } else {
            s.Recording.HasRecording = false;
            host_.EnableNext(false);
        }
        RemoveStandbyGuard();
        common::MsgBoxPositioned("The recording could not be started.\r\n" + recorder.LastError(),
                                 common::vbExclamation, "Recording");
        return;
    }
    // The capture made the file: it is the run's own from here on.
    s.Made.NoteGrowing(s.Recording.RecordingFile);
    if (keptEarlier) {
        core::DeleteFileQuietly(earlier);
        s.Made.Forget(earlier);
    }
    recording_ = true;
    flipDone_ = false;
    // A new capture starts unpaused.
    cmdPause->setText("&Pause");

    recordLimitNow_ = s.Recording.RecordLimit;
    mblRemain->setText(core::FormatDuration(recordLimitNow_));
    mblRecorded->setText("00:00");
    lblRecStatus->setText("Recording...");

    recordedSeconds_ = 0;
    timRecord->start();

    cmdRec->setEnabled(false);
    host_.EnableBack(false);
    host_.EnableNext(false);
    host_.EnableExit(false);
    cmdStop->setEnabled(true);
    cmdPause->setEnabled(true);
    s.Recording.HasRecording = true;
}

void RecordPage::cmdPause_Click() {
    // The status line says what the recorder does: a paused take (by the button or at the flip
    // point) is not "Recording...".
    if (cmdPause->text() == QLatin1String("&Pause")) {
        cmdPause->setText("&Resume");
        host_.Recorder().PauseCapture();
        lblRecStatus->setText("Recording paused.");
    } else {
        cmdPause->setText("&Pause");
        host_.Recorder().ResumeCapture();
        lblRecStatus->setText("Recording...");
    }
}

void RecordPage::timRecord_Timer() {
    if (!recording_) return;
    recordedSeconds_ = ClockSeconds(host_.Recorder().CapturedSeconds());
    if (!host_.Recorder().IsCapturing()) {
        // The capture ended without us (the sound server went away, the disk is full): what was
        // recorded is complete on disk, so the page stops as after Stop and says why.
        CaptureEndedByItself();
        return;
    }
    mblRecorded->setText(core::FormatDuration(recordedSeconds_));
    mblRemain->setText(core::FormatDuration(recordLimitNow_ - recordedSeconds_));

    // The flip point, once per recording, also when a late tick has passed it.
    const int flip = host_.State().Recording.FlipSecond;
    if (flip > 0 && !flipDone_ && recordedSeconds_ >= flip) {
        flipDone_ = true;
        cmdPause_Click();
        timRecord->stop();
        common::MsgBoxPositioned("Please flip the cassette or LP over and click OK.",
                                 common::vbExclamation, "Flip Cassette or LP");
        if (!recording_) return;
        cmdPause_Click();
        timRecord->start();
    }

    if (recordedSeconds_ >= recordLimitNow_) {
        StopRecording();
        WaveFormStep();
    }
}

void RecordPage::cmdStop_Click() {
    const int answer = common::MsgBoxPositioned("Are you sure you want to stop recording?",
                                                common::vbYesNo + common::vbDefaultButton2, "Recording");
    if (answer != common::vbYes) return;
    // The clock runs while the question is open: a profile that ended meanwhile has already
    // stopped the recording and moved on.
    if (!recording_) return;
    StopRecording();
    StoppedByHand();
}

void RecordPage::StoppedByHand() {
    Session& s = host_.State();
    lblRecStatus->setText("Click Record to start over, or click Back to change settings.");
    s.Recording.HasRecording = false;
    RemoveStandbyGuard();
    if (recordedSeconds_ > s.Waveform.MinRecordingLength * 60) {
        lblRecStatus->setText("Click Record to start over, Back to change settings, or Next to continue with what you've recorded.");
        host_.EnableNext(true);
        host_.EnableExit(true);
        s.Recording.HasRecording = true;
    }
}

void RecordPage::CaptureEndedByItself() {
    const QString reason = host_.Recorder().LastError();
    const bool folderGone = host_.Recorder().CaptureEndReason() == audio::CaptureEnd::FileRemoved;
    StopRecording();
    StoppedByHand();
    if (folderGone) {
        // Nothing of the take is left to go on with.
        host_.State().Recording.HasRecording = false;
        host_.EnableNext(false);
        lblRecStatus->setText("Click Record to start over, or click Back to change settings.");
        common::MsgBoxPositioned("The recording folder was removed during the recording.\r\n"
                                 "Please choose another recording location.",
                                 common::vbExclamation, "Recording Stopped");
        return;
    }
    common::MsgBoxPositioned("The recording stopped unexpectedly. What was recorded until then is kept.\r\n" +
                                 reason,
                             common::vbExclamation, "Recording");
}

void RecordPage::StopRecording() {
    timRecord->stop();
    lblRecStatus->setText("Recording finished. Closing recording...");
    lblRecStatus->repaint();
    RemoveStandbyGuard();
    host_.Recorder().BeginStopCapture();
    WaitForTakeClosed();
    // The take is whole: as it stands now it is the run's own (a second Record replaces it
    // without a question, an exit removes it).
    host_.State().Made.Note(host_.State().Recording.RecordingFile);
    recording_ = false;
    lblRecStatus->setText(QString());
    host_.EnableNext(false);
    cmdStop->setEnabled(false);
    cmdPause->setEnabled(false);
    host_.EnableBack(true);
    host_.EnableExit(true);
    cmdRec->setEnabled(true);
}

void RecordPage::WaitForTakeClosed() {
    audio::AudioRecord& recorder = host_.Recorder();
    if (!recorder.StopPending()) return;
    // The recorder finishes the file on its own thread; a slow or stalled disk keeps the window
    // answering meanwhile. The status line says that the recording is being closed, and nothing
    // on the page moves on (nor does the window close) until the take is whole.
    pagehost::BusyScope busy(host_.State(), QStringLiteral("closing the recording"));
    cmdRec->setEnabled(false);
    cmdStop->setEnabled(false);
    cmdPause->setEnabled(false);
    host_.EnableNext(false);
    host_.EnableBack(false);
    host_.EnableExit(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!recorder.StopPending()) loop.quit();
    });
    poll.start();
    loop.exec();
    QApplication::restoreOverrideCursor();
}

void RecordPage::WaveFormStep() {
    host_.EnableExit(true);
    host_.HidePage(Page::Record);
    timRecordGraph->stop();
    // The waveform page reads and draws the take; it refuses a recording it cannot read.
    if (host_.EnterPage(Page::Waveform)) return;
    host_.ShowPage(Page::RecordFrom);
    host_.HidePage(Page::Waveform);
    host_.EnableNext(false);
    host_.EnableBack(true);
    cmdRec->setEnabled(true);
    // The waveform page's reason, when it read the recording but could not draw it: such a take
    // (too long, or too large for the memory) is not damaged, and the texts must not say so.
    const QString why = host_.State().Wave.WaveRefusal;
    if (why.isEmpty()) {
        lblRecStatus->setText("The recording is corrupted. Please try to record again. If you continue to get this message, please contact Quorvane.");
        common::MsgBoxPositioned("The recording is corrupted and cannot be used. Please try to record again.\r\n"
                                 "If you continue to experence this problem, please contact Quorvane Technical Support",
                                 common::vbExclamation, "Recording Damaged");
        return;
    }
    lblRecStatus->setText("The recording cannot be shown. " + why);
    common::MsgBoxPositioned("The recording cannot be shown.\r\n" + why +
                                 "\r\nIf you continue to experence this problem, please contact Quorvane Technical Support",
                             common::vbExclamation, "Recording Not Shown");
}

bool RecordPage::Enter() {
    SetPauseButtonVisible(host_.State().Recording.FlipSecond < 1);
    SetRecordedCaption(QString());
    SetRemainCaption(QString());
    SetStatus(QStringLiteral(
        "You are now ready to record. If necessary, rewind your cassette tape. Click Record "
        "above and press the Play button on your player."));
    host_.ShowPage(Page::Record);
    SetGraphTimerEnabled(true);
    host_.EnableNext(false);
    FocusRecordButton();
    host_.ShowTutorialPage();
    return true;
}

void RecordPage::Reset() {
    RemoveStandbyGuard();
    SetRecordedCaption(QStringLiteral("00:00"));
    SetStatus(QStringLiteral("Platterwise is ready to start. Press record to begin."));
}

void RecordPage::timRecordGraph_Timer() {
    auto& recorder = host_.Recorder();
    const double level = (double(recorder.ChannelLevel1()) + double(recorder.ChannelLevel2())) / 2;
    for (int i = int(levelHistory_.size()) - 1; i >= 1; --i) levelHistory_[i] = levelHistory_[i - 1];
    levelHistory_[0] = int16_t(std::clamp<int64_t>(core::CInt(level), 0, 32767));
    picRecordGraph->update();
}

void RecordPage::SetGraphTimerEnabled(bool on) {
    if (on) timRecordGraph->start();
    else timRecordGraph->stop();
}
void RecordPage::SetPauseButtonVisible(bool visible) { cmdPause->setVisible(visible); }
void RecordPage::SetStatus(const QString& text) { lblRecStatus->setText(text); }
void RecordPage::SetRecordedCaption(const QString& text) { mblRecorded->setText(text); }
void RecordPage::SetRemainCaption(const QString& text) { mblRemain->setText(text); }
void RecordPage::FocusRecordButton() { cmdRec->setFocus(); }

}  // namespace wizard
