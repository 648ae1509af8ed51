#pragma once
// The CD writer interface both back ends (libburn and the virtual writer) implement: the control
// that finds the engine and its devices, the devices, the engine whose project mirrors the CD
// list, and the time helper. Lengths are counted in blocks: one CD-DA sector of 2,352 bytes,
// 1/75 s. The engine reports a write through Qt signals on the user-interface thread.
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

namespace disc {

inline constexpr int kSectorBytes = 2352;
inline constexpr int kBlocksPerSecond = 75;
// The shortest track a CD may hold (4 s); shorter sound is padded with silence.
inline constexpr int64_t kMinTrackBlocks = 300;
inline constexpr int kMaxTracks = 99;
// An 80-minute CD-R as drives report it, and the nominal 80 minutes used when no disc is in.
inline constexpr int64_t kCd80Capacity = 359849;
inline constexpr int64_t kNominalBlocks = 80 * 60 * kBlocksPerSecond;
// CD audio: kB/s at 1x (the speed values are kB/s as libburn counts them).
inline constexpr double kSpeed1x = 176.4;

// Where a write stands (the 10th parameter of the progress event).
enum Status : int {
    Preparing = 0, CachingImage = 1, Caching = 2, WritingImage = 3, ClosingTrack = 4,
    WritingLeadIn = 5, WritingLeadOut = 6, Unused7 = 7, ClosingSession = 8,
    Finished = 9, Cancelled = 10, Failed = 11,
};

// Blocks a track of `pcmBytes` CD PCM bytes takes: whole sectors, at least kMinTrackBlocks.
int64_t BlocksForBytes(int64_t pcmBytes);

struct DeviceError {
    int DeviceErrorCode = 0;
    QString DeviceText1, DeviceText2, DeviceText3;
};
struct FileError {
    QString FileErrorText;
    int FileErrorCode = 0;
    QString FileErrorPath;
};
// ErrorKind: 1 device (libburn's message), 2 output file (the image), 3 source file (decoding),
// 5 system, anything else a write error.
struct EngineError {
    QString ErrorText;
    int ErrorKind = 0;
    DeviceError DeviceErrorInfo;
    FileError FileErrorInfo;
    int SystemErrorCode = 0;
};

// The disc in a drive. A blank, writable CD has MediaStateA 1 and MediaStateB 0.
struct DiscMedia {
    bool DiscPresent = false;
    int MediaStateA = 0;  // 1: a writable CD is in
    int MediaStateB = 0;  // 0: blank, 1: written
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool IsWriter() = 0;
    virtual QString DeviceName() = 0;
    // 57: buffer-underrun protection; every other code is false.
    virtual bool Supports(int feature) = 0;
    // Reads the drive's state anew; called before every speed, disc or size query.
    virtual void RefreshDevice(int flags) = 0;
    virtual int SpeedCount() = 0;
    virtual int SpeedAt(int index) = 0;  // kB/s, fastest first
    double SpeedFactor(int speed) const { return speed / kSpeed1x; }
    virtual DiscMedia Disc() = 0;
    // The disc's capacity in blocks; 0 without a disc.
    virtual int64_t MediaCapacity(int flags) = 0;
    virtual void EjectDisc() = 0;
};

// A block count as a time: NumberValue orders as the count, TimeText is "H:MM:SS" of whole
// seconds (80 minutes: "1:20:00").
class TimeHelper {
public:
    void SetBlockValue(int64_t blocks) { blocks_ = blocks; }
    int64_t BlockValue() const { return blocks_; }
    int64_t NumberValue() const { return blocks_; }
    QString TimeText() const;

private:
    int64_t blocks_ = 0;
};

class Engine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Engine() override = default;

    // The project: the audio files of the CD list, in order (positions from 1).
    virtual void ClearProject() = 0;
    // Inserts at `position` (past the end appends); ok false for a file that is no audio the
    // engine can decode, or a 100th track.
    virtual void AddFile(const QString& path, int position, bool& ok) = 0;
    virtual void RemoveTrack(int position) = 0;
    virtual int ProjectTrackCount() = 0;
    virtual int64_t ProjectSize() = 0;  // blocks
    // 1 closes the disc after the session.
    virtual void EngineOptionB(int value) = 0;
    virtual void WriteSpeed(int speed) = 0;  // kB/s; 0 the drive's fastest
    virtual void BufferUnderrunProtection(bool on) = 0;
    // Sets nothing; kept because the program calls it.
    virtual void EngineOptionA(int value) = 0;
    virtual void SetTestMode(bool on) = 0;
    virtual bool TestMode() = 0;
    // Returns at once; ok false when the write could not start. After an accepted start exactly
    // one end is reported: status 9, status 10, or status 11 followed by one Error.
    virtual void StartWrite(Device* device, bool& ok) = 0;
    // At any moment of a write: it ends with status 10.
    virtual void CancelWrite() = 0;
    virtual bool Writing() const = 0;

Q_SIGNALS:
    void Progress(int overallPercent, int trackNumber, int trackPercent, int status);
    // A source the engine could only partly use; the handler sets goOn to let the write go on.
    void FileWarning(disc::FileError& error, bool& goOn);
    void Error(const disc::EngineError& error);
};

// The control: the engine and its devices.
class Burner {
public:
    virtual ~Burner() = default;
    virtual bool InitializeEngine(bool flag) = 0;
    virtual Engine* EngineObject() = 0;
    virtual int DeviceCount() = 0;
    virtual Device* DeviceItem(int index) = 0;
};

// The back end the environment chooses: DISCWRIGHT_ENGINE=virtual, else engine=virtual in the
// INI named by DISCWRIGHT_ENGINE_CONFIG (default: config location + "Quorvane/discwright-engine.ini"),
// else libburn.
std::unique_ptr<Burner> CreateBurner();
std::unique_ptr<Burner> CreateLibburnBurner();
// The virtual writer configured by the INI file (missing: every default).
std::unique_ptr<Burner> CreateVirtualBurner(const QString& configPath);
// The configuration file the environment names.
QString EngineConfigPath();

}  // namespace disc
