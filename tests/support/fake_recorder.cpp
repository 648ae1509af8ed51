/*
 * Plays the recorder and player for window tests from fields the test sets. The selection is a
 * device index and a line index, each -1 when there is none, and the selectors keep them inside
 * the device list. A capture's stop either finishes its file at once or, when stopStallMs is above
 * 0, stays pending until ReleaseStop or until StopPending finds that the stall has run out.
 * FinishFile then writes the silence WAV if asked. Most calls append their name and arguments to
 * log.
 */
#include "support/fake_recorder.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include "support/wav_fixtures.h"
#include <QThread>
#include <algorithm>

namespace testsupport {

FakeRecorder::FakeRecorder() { SetDevices({FakeDevice{"Fake Device", {"Line In"}, 50, {}}}); }

void FakeRecorder::SetDevices(const std::vector<FakeDevice>& d) {
    devices = d;
    // Every line's volume starts at 50, whatever volume or lineVolumes the given device carries.
    for (auto& dev : devices) dev.lineVolumes.assign(dev.lines.size(), 50);
    mixer = devices.empty() ? -1 : 0;
    line = (mixer >= 0 && !devices[0].lines.isEmpty()) ? 0 : -1;
}

void FakeRecorder::ReplaceDevices(const std::vector<FakeDevice>& d) {
    const QString was = mixer >= 0 ? devices[mixer].name : QString();
    SetDevices(d);
    for (int i = 0; i < int(devices.size()); ++i)
        if (devices[i].name == was) {
            mixer = i;
            line = devices[i].lines.isEmpty() ? -1 : 0;
        }
    ++deviceListGeneration;
}

unsigned FakeRecorder::DeviceListGeneration() { return deviceListGeneration; }

int FakeRecorder::MixerCount() { return int(devices.size()); }
QString FakeRecorder::MixerName(int i) {
    return (i >= 0 && i < int(devices.size())) ? devices[i].name : QString();
}
void FakeRecorder::SelectMixer(int i) {
    log << QString("SelectMixer(%1)").arg(i);
    if (i < 0 || i >= int(devices.size())) return;
    mixer = i;
    line = devices[i].lines.isEmpty() ? -1 : 0;
}
int FakeRecorder::LineCount() { return mixer < 0 ? 0 : int(devices[mixer].lines.size()); }
QString FakeRecorder::LineName(int i) {
    return (mixer >= 0 && i >= 0 && i < devices[mixer].lines.size()) ? devices[mixer].lines[i] : QString();
}
void FakeRecorder::SelectLine(int i) {
    log << QString("SelectLine(%1)").arg(i);
    if (mixer >= 0 && i >= 0 && i < devices[mixer].lines.size()) line = i;
}
int FakeRecorder::VolumeOf(int d, int l) const {
    // An out-of-range device or line answers 0, which also covers InputVolume when nothing is
    // selected.
    if (d < 0 || d >= int(devices.size()) || l < 0 || l >= int(devices[d].lineVolumes.size())) return 0;
    return devices[d].lineVolumes[l];
}
int FakeRecorder::InputVolume() { return VolumeOf(mixer, line); }
void FakeRecorder::SetInputVolume(int v) {
    log << QString("SetInputVolume(%1)").arg(v);
    if (mixer < 0 || line < 0) return;
    // Volumes are kept in 0..100: 150 is stored as 100 and -5 as 0.
    devices[mixer].lineVolumes[line] = std::clamp(v, 0, 100);
}
int FakeRecorder::ChannelLevel1() {
    if (!capturing || paused) return 0;
    // A per-input level, when levelByInput covers the selected pair, takes precedence over both
    // channel levels, so both channels report the same value.
    if (mixer >= 0 && mixer < int(levelByInput.size()) && line >= 0 && line < int(levelByInput[mixer].size()))
        return levelByInput[mixer][line];
    return level1;
}
int FakeRecorder::ChannelLevel2() {
    if (!capturing || paused) return 0;
    if (mixer >= 0 && mixer < int(levelByInput.size()) && line >= 0 && line < int(levelByInput[mixer].size()))
        return levelByInput[mixer][line];
    return level2;
}
void FakeRecorder::CaptureFile(const QString& p) {
    captureFile = p;
    monitoring_ = false;
    log << "CaptureFile(" + p + ")";
}
void FakeRecorder::MonitorFile(const QString& p) {
    monitorFile = p;
    captureFile = p;
    monitoring_ = true;
    log << "MonitorFile(" + p + ")";
}
void FakeRecorder::CaptureOptionA(int v) { log << QString("CaptureOptionA(%1)").arg(v); }
void FakeRecorder::CaptureOptionB(bool v) { log << QString("CaptureOptionB(%1)").arg(v ? "true" : "false"); }

bool FakeRecorder::StartCapture(int channels, int rate) {
    log << QString("StartCapture(%1,%2)").arg(channels).arg(rate);
    // A running capture is stopped first, which finishes its file before the new one is opened.
    if (capturing) StopCapture();
    if (failStart) return false;
    if (makeFiles && !captureFile.isEmpty()) {
        // As the real recorder: a new file, never over what stands at the name; a monitor runs
        // without it.
        const int fd = ::open(QFile::encodeName(captureFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666);
        // A take fails when the file already exists; a monitor goes on without it.
        if (fd < 0 && !monitoring_) return false;
        if (fd >= 0) {
            (void)!::write(fd, "RIFF", 4);
            ::close(fd);
        }
    }
    capturing = true;
    paused = false;
    capturedSeconds = 0;
    captureEnd = audio::CaptureEnd::None;
    return true;
}
void FakeRecorder::StopCapture() {
    BeginStopCapture();
    while (StopPending()) QThread::msleep(5);
}
void FakeRecorder::BeginStopCapture() {
    log << "StopCapture";
    const bool wasCapturing = capturing;
    capturing = false;
    paused = false;
    // A second stop while one is pending, or a stop without a capture, does not touch the file
    // again.
    if (!wasCapturing || stopPending_) return;
    // The name is kept now, so a later CaptureFile call cannot change which file the stalled stop
    // finishes.
    stoppedFile_ = captureFile;
    if (stopStallMs > 0) {
        stopPending_ = true;
        stallRanOut = false;
        stall_.start();
        return;
    }
    FinishFile();
}
bool FakeRecorder::StopPending() {
    // The stall ends only when it is polled: nothing finishes the file unless StopPending,
    // StopCapture or ReleaseStop is called.
    if (stopPending_ && stall_.elapsed() >= stopStallMs) {
        stallRanOut = true;
        stopPending_ = false;
        FinishFile();
    }
    return stopPending_;
}
void FakeRecorder::ReleaseStop() {
    if (!stopPending_) return;
    stopPending_ = false;
    FinishFile();
}
void FakeRecorder::FinishFile() {
    if (writeSecondsOnStop >= 0 && !stoppedFile_.isEmpty()) (void)WriteSilenceWav(stoppedFile_, writeSecondsOnStop);
}
bool FakeRecorder::IsCapturing() { return capturing; }
void FakeRecorder::PauseCapture() { log << "PauseCapture"; paused = true; }
void FakeRecorder::ResumeCapture() { log << "ResumeCapture"; paused = false; }
double FakeRecorder::CapturedSeconds() { return capturedSeconds; }
QString FakeRecorder::LastError() { return failStart ? QStringLiteral("capture refused") : QString(); }
audio::CaptureEnd FakeRecorder::CaptureEndReason() { return captureEnd; }

bool FakePlayer::PlayFile(const QString& p) {
    log << "PlayFile(" + p + ")";
    file = p;
    // A refused play still records the file and resets the position; only playing stays false.
    playing = !failPlay;
    position = 0;
    return playing;
}
void FakePlayer::StopPlayback() { log << "StopPlayback"; playing = false; }
double FakePlayer::PlayPosition() { return playing ? position : 0; }
double FakePlayer::PlayLength() { return playing ? length : 0; }
void FakePlayer::SeekTo(int s) { log << QString("SeekTo(%1)").arg(s); position = s; }

}  // namespace testsupport
