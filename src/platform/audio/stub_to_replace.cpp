// Placeholder so that the tree links while the sound layer is written; removed by it.
#include "platform/audio/audio.h"
namespace audio {
namespace {
// A recorder with no devices: every count, volume and level reads 0, every name is empty, and the
// selectors and file setters do nothing, so a caller listing mixers finds none.
class NoRecorder : public AudioRecord {
public:
    int MixerCount() override { return 0; }
    QString MixerName(int) override { return {}; }
    void SelectMixer(int) override {}
    int LineCount() override { return 0; }
    QString LineName(int) override { return {}; }
    void SelectLine(int) override {}
    int InputVolume() override { return 0; }
    void SetInputVolume(int) override {}
    int ChannelLevel1() override { return 0; }
    int ChannelLevel2() override { return 0; }
    void CaptureFile(const QString&) override {}
    void MonitorFile(const QString&) override {}
    void CaptureOptionA(int) override {}
    void CaptureOptionB(bool) override {}
    // Returns false on every call. LastError gives the reason, while IsCapturing and
    // CapturedSeconds stay false and 0.
    bool StartCapture(int, int) override { return false; }
    void StopCapture() override {}
    bool IsCapturing() override { return false; }
    void PauseCapture() override {}
    void ResumeCapture() override {}
    double CapturedSeconds() override { return 0; }
    // This text comes back even when no capture was ever tried.
    QString LastError() override { return "no sound layer"; }
};
// A player that opens nothing: PlayFile fails, position and length read 0, and seeking changes
// nothing.
class NoPlayer : public AudioPlay {
public:
    bool PlayFile(const QString&) override { return false; }
    void StopPlayback() override {}
    double PlayPosition() override { return 0; }
    double PlayLength() override { return 0; }
    void SeekTo(int) override {}
};
}  // namespace
// Each call returns a new object of its own.
std::unique_ptr<AudioRecord> CreateRecorder() { return std::make_unique<NoRecorder>(); }
std::unique_ptr<AudioPlay> CreatePlayer() { return std::make_unique<NoPlayer>(); }
}  // namespace audio
