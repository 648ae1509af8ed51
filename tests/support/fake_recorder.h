#pragma once
// Scripted recorder and player for window tests: the test sets devices, levels, volume, captured
// seconds and play position; every call is logged by name ("StartCapture(2,44100)").
#include "platform/audio/audio.h"
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

struct FakeDevice {
    QString name;
    QStringList lines{"Line In"};
    int volume = 50;  // one volume per line, kept in lineVolumes
    std::vector<int> lineVolumes;
};

class FakeRecorder : public audio::AudioRecord {
public:
    FakeRecorder();
    // Devices with their lines; every line starts at volume 50.
    void SetDevices(const std::vector<FakeDevice>& devices);
    // As after the sound server came back: the new list, the current device kept by its name
    // when it is still there, and a new DeviceListGeneration().
    void ReplaceDevices(const std::vector<FakeDevice>& devices);

    int MixerCount() override;
    QString MixerName(int index) override;
    void SelectMixer(int index) override;
    int LineCount() override;
    QString LineName(int index) override;
    void SelectLine(int index) override;
    unsigned DeviceListGeneration() override;
    int InputVolume() override;
    void SetInputVolume(int volume) override;
    int ChannelLevel1() override;
    int ChannelLevel2() override;
    void CaptureFile(const QString& path) override;
    void MonitorFile(const QString& path) override;
    void CaptureOptionA(int value) override;
    void CaptureOptionB(bool value) override;
    bool StartCapture(int channels, int sampleRate) override;
    void StopCapture() override;
    void BeginStopCapture() override;
    bool StopPending() override;
    bool IsCapturing() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    double CapturedSeconds() override;
    QString LastError() override;
    audio::CaptureEnd CaptureEndReason() override;

    // Script.
    std::vector<FakeDevice> devices;
    int mixer = -1, line = -1;
    unsigned deviceListGeneration = 0;
    int level1 = 0, level2 = 0;
    // Level per (device, line) used when set: the scan tests give one input music.
    std::vector<std::vector<int>> levelByInput;
    double capturedSeconds = 0;
    bool capturing = false, paused = false;
    bool failStart = false;
    // When set, a start makes the named file as the real recorder does: a new one, never over
    // what stands at the name (a take then does not start; a monitor runs without its file).
    bool makeFiles = false;
    // How the capture ended by itself, as CaptureEndReason() answers (cleared by StartCapture).
    audio::CaptureEnd captureEnd = audio::CaptureEnd::None;
    QString captureFile, monitorFile;
    // When set, a stop writes a valid 44-byte WAV header with this many seconds of silence once
    // the file is finished.
    double writeSecondsOnStop = -1;
    // A disk that stalls on the take's end: above 0, the stop of a running capture finishes the
    // file only when the test calls ReleaseStop(), or by itself after this many milliseconds (so
    // that a caller that blocks cannot hang the test). Meanwhile BeginStopCapture() has returned
    // and StopPending() answers true; StopCapture() blocks until the file is finished, as the
    // real recorder's does. Both log "StopCapture".
    int stopStallMs = 0;
    void ReleaseStop();
    // The latest stall ended by itself, not by ReleaseStop().
    bool stallRanOut = false;
    QStringList log;

    int VolumeOf(int device, int line) const;

private:
    void FinishFile();

    bool stopPending_ = false;
    bool monitoring_ = false;
    QElapsedTimer stall_;
    QString stoppedFile_;
};

class FakePlayer : public audio::AudioPlay {
public:
    bool PlayFile(const QString& path) override;
    void StopPlayback() override;
    double PlayPosition() override;
    double PlayLength() override;
    void SeekTo(int second) override;

    double position = 0, length = 0;
    bool playing = false;
    bool failPlay = false;
    QString file;
    QStringList log;
};

}  // namespace testsupport
