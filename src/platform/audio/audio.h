#pragma once
// The recorder and player that both programs capture and play sound through.
// No operation throws into its caller: failures answer with neutral values (no devices, length
// 0) or a false result with LastError() saying why.
#include <QString>
#include <memory>

namespace audio {

// How a capture ended by itself, without the caller's StopCapture.
enum class CaptureEnd {
    None,         // it runs, the caller stopped it, or none was started
    DiskFull,     // the disk refused more data, or fell a whole buffer behind the sound
    ServerLost,   // the sound server or the device went away
    FileRemoved,  // the file (or its folder) was removed while it was written
};

class AudioRecord {
public:
    virtual ~AudioRecord() = default;

    // Recording devices (each sound-server source that is not a monitor), 0-based, stable order.
    virtual int MixerCount() = 0;
    virtual QString MixerName(int index) = 0;
    virtual void SelectMixer(int index) = 0;
    // Inputs of the current device, 0-based (one per device on this platform).
    virtual int LineCount() = 0;
    virtual QString LineName(int index) = 0;
    virtual void SelectLine(int index) = 0;
    // Changes whenever the device list was read anew, as after the sound server came back;
    // the current device stays selected when it is still there.
    virtual unsigned DeviceListGeneration() = 0;

    // Input volume of the current input, 0..100; writing 32768 (or anything above 100) sets the
    // highest volume, below 0 the lowest.
    virtual int InputVolume() = 0;
    virtual void SetInputVolume(int volume) = 0;

    // Peak of each channel over the latest fragment, 0..32767; 0 when idle or paused.
    virtual int ChannelLevel1() = 0;
    virtual int ChannelLevel2() = 0;

    // The WAV file the next capture writes, made new: a capture never writes over what already
    // stands at the name (nor through a link), so the caller clears the name first. A capture
    // after MonitorFile (the level monitor) also runs when the file cannot be made or written,
    // and only measures then.
    virtual void CaptureFile(const QString& path) = 0;
    virtual void MonitorFile(const QString& path) = 0;
    virtual void CaptureOptionA(int value) = 0;
    virtual void CaptureOptionB(bool value) = 0;

    // Starts a 16-bit PCM capture (always 2 channels, 44100 Hz) into the named file. A running
    // capture is finished first. False when it could not start; LastError() then says why.
    virtual bool StartCapture(int channels, int sampleRate) = 0;
    // Ends the capture; when it returns the file's header is complete. Idempotent.
    virtual void StopCapture() = 0;
    // Ends the capture without waiting for the disk: no more sound is taken from here on, and
    // what is still buffered goes to the file in the background. The file is complete once
    // StopPending() answers false (StopCapture() waits for that). A window calls this so that a
    // slow or stalled disk never holds it up.
    virtual void BeginStopCapture() { StopCapture(); }
    // True while a stop begun by BeginStopCapture() still writes the file.
    virtual bool StopPending() { return false; }
    virtual bool IsCapturing() = 0;
    virtual void PauseCapture() = 0;
    virtual void ResumeCapture() = 0;
    // Seconds captured so far (paused time not counted).
    virtual double CapturedSeconds() = 0;
    // How the latest capture ended by itself; its file is complete then, and LastError() says
    // why. Stays until the next StartCapture.
    virtual CaptureEnd CaptureEndReason() = 0;

    virtual QString LastError() = 0;
};

class AudioPlay {
public:
    virtual ~AudioPlay() = default;
    // Opens a WAV, MP3 or WMA file and plays it from the start; false when it cannot be played.
    virtual bool PlayFile(const QString& path) = 0;
    virtual void StopPlayback() = 0;   // idempotent
    virtual double PlayPosition() = 0; // seconds
    virtual double PlayLength() = 0;   // seconds; 0 when nothing plays or the end was reached
    virtual void SeekTo(int second) = 0;
};

// The implementations on the sound server. Construction never fails: with no server the
// recorder has no devices (LastError() says why) and the player plays nothing; both connect
// in the background once a server is there again.
std::unique_ptr<AudioRecord> CreateRecorder();
std::unique_ptr<AudioPlay> CreatePlayer();

}  // namespace audio
