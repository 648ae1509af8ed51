#pragma once
// Scripted recorder and player for window tests: the test sets devices, levels, volume, captured
// seconds and play position; every call is logged by name ("StartCapture(2,44100)").
#include "platform/audio/audio.h"
#include <QString>
#include <QStringList>
#include <functional>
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
    // How the capture ended by itself, as CaptureEndReason() answers (cleared by StartCapture).
    audio::CaptureEnd captureEnd = audio::CaptureEnd::None;
    QString captureFile, monitorFile;
    // When set, StopCapture writes a valid 44-byte WAV header with this many seconds of silence.
    double writeSecondsOnStop = -1;
    // When set, answers StopPending() after a stop: a disk that is slow to take the take's end.
    std::function<bool()> stopPending;
    QStringList log;

    int VolumeOf(int device, int line) const;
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
