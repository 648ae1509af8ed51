// The recorder: the sound server's sources as recording devices, their volume as the input
// volume, and a record stream that appends straight to a WAV file from the stream's read
// callback. The callback also keeps each channel's peak of the latest fragment for the level
// meters. When the stream dies (the server went away, the device was removed) or the disk
// refuses more data, the file is finished at once with what it holds, so a recording is
// complete whether or not the caller ever calls StopCapture.
#include "platform/audio/audio.h"
#include "platform/audio/pulse_loop.h"
#include "platform/audio/wav_header.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace audio {

namespace {

constexpr int kChannels = 2;
constexpr uint32_t kRate = 44100;
constexpr double kBytesPerSecond = 176400.0;
constexpr pa_usec_t kFragmentUsec = 50000;  // levels move every 50 ms
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);

// Writes all of n bytes unless the system refuses; answers how many were written and leaves
// the reason in errno when that is fewer.
size_t WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            break;
        }
        done += size_t(w);
    }
    return done;
}

// Makes the header tell the true sizes of dataBytes of samples and closes the file. Anything
// after the last whole frame (a write cut short) is cut off, so the file is exactly what its
// header says. The fields are written in place, which needs no new room on the disk.
// Writes the header's two size fields in place for dataBytes of samples.
bool WriteSizeFields(int fd, uint64_t dataBytes) {
    uint8_t field[4];
    PutLe32(field, RiffSizeField(dataBytes));
    bool ok = ::pwrite(fd, field, 4, 4) == 4;
    PutLe32(field, DataSizeField(dataBytes));
    ok = ::pwrite(fd, field, 4, 40) == 4 && ok;
    return ok;
}

bool FinishWav(int fd, uint64_t dataBytes) {
    bool ok = ::ftruncate(fd, static_cast<off_t>(kWavHeaderSize + dataBytes)) == 0;
    ok = WriteSizeFields(fd, dataBytes) && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

struct Port {
    std::string name;
    std::string description;
};

struct Device {
    std::string name;
    std::string description;
    std::vector<Port> ports;
    std::string activePort;  // description of the active port, empty without ports
};

class PulseRecorder : public AudioRecord {
public:
    PulseRecorder() : loop_("Media Platterwise recorder") {
        if (loop_.Ready())
            LoadDevices();
    }

    ~PulseRecorder() override { StopCapture(); }

    int MixerCount() override { return static_cast<int>(devices_.size()); }

    QString MixerName(int index) override {
        if (index < 0 || index >= MixerCount())
            return {};
        return QString::fromStdString(devices_[size_t(index)].description);
    }

    void SelectMixer(int index) override {
        if (index >= 0 && index < MixerCount())
            current_ = index;
    }

    int LineCount() override { return current_ >= 0 ? 1 : 0; }

    QString LineName(int index) override {
        if (current_ < 0 || index != 0)
            return {};
        const Device& d = devices_[size_t(current_)];
        return QString::fromStdString(d.activePort.empty() ? d.description : d.activePort);
    }

    void SelectLine(int) override {}  // one input per device

    int InputVolume() override {
        if (current_ < 0 || !loop_.Ready())
            return 0;
        struct Query {
            PulseLoop* loop;
            bool found = false;
            pa_volume_t volume = 0;
        } q{&loop_};
        PulseLock lock(loop_);
        pa_operation* op = pa_context_get_source_info_by_name(
            loop_.Context(), devices_[size_t(current_)].name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                auto* q = static_cast<Query*>(ud);
                if (!eol && info) {
                    q->found = true;
                    q->volume = pa_cvolume_avg(&info->volume);
                }
                q->loop->Signal();
            },
            &q);
        if (!loop_.WaitOperation(op) || !q.found)
            return 0;
        const long v = std::lround(double(q.volume) * 100.0 / PA_VOLUME_NORM);
        return static_cast<int>(std::clamp(v, 0L, 100L));
    }

    void SetInputVolume(int volume) override {
        if (current_ < 0 || !loop_.Ready())
            return;
        // 32768 and everything above the scale mean the top of the scale.
        volume = std::clamp(volume, 0, 100);
        const auto v =
            static_cast<pa_volume_t>(std::lround(double(volume) * PA_VOLUME_NORM / 100.0));
        const Device& d = devices_[size_t(current_)];
        PulseLock lock(loop_);
        // Keep the source's own channel count.
        struct Query {
            PulseLoop* loop;
            uint8_t channels = 0;
        } q{&loop_};
        pa_operation* op = pa_context_get_source_info_by_name(
            loop_.Context(), d.name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                auto* q = static_cast<Query*>(ud);
                if (!eol && info)
                    q->channels = info->volume.channels;
                q->loop->Signal();
            },
            &q);
        if (!loop_.WaitOperation(op) || q.channels == 0)
            return;
        pa_cvolume cv;
        pa_cvolume_set(&cv, q.channels, v);
        loop_.WaitOperation(pa_context_set_source_volume_by_name(
            loop_.Context(), d.name.c_str(), &cv,
            [](pa_context*, int, void* ud) { static_cast<PulseLoop*>(ud)->Signal(); }, &loop_));
    }

    int ChannelLevel1() override { return level1_.load(); }
    int ChannelLevel2() override { return level2_.load(); }

    void CaptureFile(const QString& path) override { captureFile_ = path; }
    void MonitorFile(const QString& path) override { captureFile_ = path; }
    // Options of the old capture engine; this one has nothing they would change.
    void CaptureOptionA(int) override {}
    void CaptureOptionB(bool) override {}

    bool StartCapture(int, int) override {
        // The format is fixed: 16-bit stereo at 44100 Hz, whatever the caller asks for.
        StopCapture();
        lastError_.clear();
        if (!loop_.Ready())
            return Fail(QStringLiteral("No sound server is available."));
        if (current_ < 0)
            return Fail(QStringLiteral("No recording device is available."));
        if (captureFile_.isEmpty())
            return Fail(QStringLiteral("No file was named for the recording."));

        const QByteArray path = QFile::encodeName(captureFile_);
        // Written with plain system calls: every byte counted is one the system took, so the
        // header written at the end never promises more than the file holds.
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return Fail(QStringLiteral("The file %1 cannot be created: %2")
                            .arg(captureFile_, QString::fromLocal8Bit(std::strerror(errno))));
        const auto header = MakeWavHeader(kChannels, kRate, 16, 0);
        if (WriteAll(fd, header.data(), header.size()) != header.size()) {
            const int err = errno;
            ::close(fd);
            std::remove(path.constData());
            return Fail(QStringLiteral("The file %1 cannot be written: %2")
                            .arg(captureFile_, QString::fromLocal8Bit(std::strerror(err))));
        }

        PulseLock lock(loop_);
        file_ = fd;
        dataBytes_ = 0;
        headerBytes_ = 0;
        paused_ = false;
        failure_ = Failure::None;
        failureErrno_ = 0;
        peak1_ = peak2_ = 0;
        peakFrames_ = 0;
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, kChannels};
        stream_ = pa_stream_new(loop_.Context(), "Recording", &spec, nullptr);
        std::string error;
        if (stream_) {
            pa_stream_set_state_callback(stream_, StateCallback, this);
            pa_stream_set_read_callback(stream_, ReadCallback, this);
            pa_buffer_attr attr;
            attr.maxlength = static_cast<uint32_t>(-1);
            attr.tlength = static_cast<uint32_t>(-1);
            attr.prebuf = static_cast<uint32_t>(-1);
            attr.minreq = static_cast<uint32_t>(-1);
            attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
            if (pa_stream_connect_record(stream_, devices_[size_t(current_)].name.c_str(), &attr,
                                         PA_STREAM_ADJUST_LATENCY) == 0) {
                pa_stream* s = stream_;
                loop_.WaitUntil(
                    [s] {
                        const pa_stream_state_t st = pa_stream_get_state(s);
                        return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
                    },
                    2000);
            }
            if (pa_stream_get_state(stream_) != PA_STREAM_READY)
                error = pa_stream_get_state(stream_) == PA_STREAM_CREATING
                            ? std::string("the sound server did not answer")
                            : loop_.ErrorText();
        } else {
            error = loop_.ErrorText();
        }
        if (!error.empty()) {
            DropStreamLocked();
            ::close(file_);
            file_ = -1;
            std::remove(path.constData());
            return Fail(QStringLiteral("The recording could not be started: %1")
                            .arg(QString::fromStdString(error)));
        }
        capturingFile_ = captureFile_;
        capturing_ = true;
        return true;
    }

    void StopCapture() override {
        int fd = -1;
        uint64_t bytes = 0;
        {
            PulseLock lock(loop_);
            DropStreamLocked();
            fd = file_;
            file_ = -1;
            bytes = dataBytes_.load();
            capturing_ = false;
            level1_ = 0;
            level2_ = 0;
        }
        TakeFailure();
        if (fd < 0)
            return;
        // From here on the file is complete.
        if (!FinishWav(fd, bytes))
            lastError_ = QStringLiteral("The recording file %1 could not be written completely.")
                             .arg(capturingFile_);
    }

    bool IsCapturing() override {
        TakeFailure();
        return capturing_;
    }

    void PauseCapture() override { SetPaused(true); }
    void ResumeCapture() override { SetPaused(false); }

    double CapturedSeconds() override { return double(dataBytes_.load()) / kBytesPerSecond; }

    QString LastError() override {
        TakeFailure();
        return lastError_;
    }

private:
    enum class Failure { None, WriteFailed, StreamLost, Reported };

    // Turns a capture that ended on the server's thread into the caller's error text.
    void TakeFailure() {
        Failure f = failure_.load();
        if (f == Failure::None || f == Failure::Reported ||
            !failure_.compare_exchange_strong(f, Failure::Reported))
            return;
        if (f == Failure::WriteFailed)
            lastError_ =
                QStringLiteral("The recording file %1 could not be written completely: %2")
                    .arg(capturingFile_, QString::fromLocal8Bit(std::strerror(failureErrno_)));
        else
            lastError_ = QStringLiteral("The recording stopped because the sound server or the "
                                        "device went away; %1 holds what was recorded until then.")
                             .arg(capturingFile_);
    }

    bool Fail(const QString& why) {
        lastError_ = why;
        return false;
    }

    void LoadDevices() {
        struct Listing {
            PulseLoop* loop;
            std::vector<Device> devices;
        } listing{&loop_, {}};
        {
            PulseLock lock(loop_);
            pa_operation* op = pa_context_get_source_info_list(
                loop_.Context(),
                [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                    auto* l = static_cast<Listing*>(ud);
                    if (!eol && info && info->monitor_of_sink == PA_INVALID_INDEX) {
                        Device d;
                        d.name = info->name ? info->name : "";
                        d.description =
                            info->description && *info->description ? info->description : d.name;
                        for (uint32_t i = 0; i < info->n_ports; ++i)
                            d.ports.push_back(
                                {info->ports[i]->name ? info->ports[i]->name : "",
                                 info->ports[i]->description ? info->ports[i]->description : ""});
                        if (info->active_port && info->active_port->description)
                            d.activePort = info->active_port->description;
                        l->devices.push_back(std::move(d));
                    }
                    l->loop->Signal();
                },
                &listing);
            if (!loop_.WaitOperation(op))
                listing.devices.clear();
        }
        std::stable_sort(listing.devices.begin(), listing.devices.end(),
                         [](const Device& a, const Device& b) { return a.name < b.name; });
        devices_ = std::move(listing.devices);
        current_ = devices_.empty() ? -1 : 0;
    }

    void SetPaused(bool pause) {
        PulseLock lock(loop_);
        if (!stream_ || paused_ == pause)
            return;
        paused_ = pause;
        if (pause) {
            level1_ = 0;
            level2_ = 0;
            peak1_ = peak2_ = 0;
            peakFrames_ = 0;
        }
        pa_operation* op = pa_stream_cork(stream_, pause ? 1 : 0, nullptr, nullptr);
        if (op)
            pa_operation_unref(op);
    }

    // Runs with the loop locked (on the server's thread when called from a callback): finishes
    // the file with what it holds and ends the capture.
    void EndCaptureLocked(Failure why, int err) {
        if (file_ >= 0) {
            FinishWav(file_, dataBytes_.load());
            file_ = -1;
        }
        failureErrno_ = err;
        failure_ = why;
        capturing_ = false;
        level1_ = 0;
        level2_ = 0;
        peak1_ = peak2_ = 0;
        peakFrames_ = 0;
    }

    static void StateCallback(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseRecorder*>(userdata);
        if (s == self->stream_ && self->capturing_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
            self->EndCaptureLocked(Failure::StreamLost, 0);
        self->loop_.Signal();
    }

    void DropStreamLocked() {
        if (!stream_)
            return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // Runs on the sound server's thread with the loop locked.
    static void ReadCallback(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<PulseRecorder*>(userdata);
        for (;;) {
            const void* data = nullptr;
            size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                break;
            // A hole (no data) and sound that arrives while paused are dropped.
            if (data && !self->paused_ && s == self->stream_ && self->file_ >= 0) {
                self->Measure(static_cast<const int16_t*>(data), n / (kChannels * sizeof(int16_t)));
                self->Append(data, n);
            }
            pa_stream_drop(s);
        }
    }

    // The levels are the peaks of each 50 ms of sound, however the server cuts it into pieces.
    void Measure(const int16_t* samples, size_t frames) {
        int p1 = peak1_, p2 = peak2_;
        for (size_t i = 0; i < frames; ++i) {
            p1 = std::max(p1, std::abs(int(samples[2 * i])));
            p2 = std::max(p2, std::abs(int(samples[2 * i + 1])));
        }
        peak1_ = p1;
        peak2_ = p2;
        peakFrames_ += frames;
        if (peakFrames_ >= kRate * kFragmentUsec / PA_USEC_PER_SEC) {
            level1_ = std::min(peak1_, 32767);
            level2_ = std::min(peak2_, 32767);
            peak1_ = peak2_ = 0;
            peakFrames_ = 0;
        }
    }

    void Append(const void* data, size_t n) {
        if (file_ < 0)
            return;
        const size_t written = WriteAll(file_, data, n);
        const int err = errno;
        // Count whole frames only, so the header never promises more than the file holds.
        dataBytes_ += written - written % kFrameBytes;
        if (written != n) {
            EndCaptureLocked(Failure::WriteFailed, err);  // disk full: keep what was written
            return;
        }
        // The header follows the sound about once a second, so that a recording stays readable
        // up to its last second even when the program never gets to StopCapture (a crash, a
        // power cut).
        const uint64_t bytes = dataBytes_.load();
        if (bytes - headerBytes_ >= uint64_t(kBytesPerSecond)) {
            WriteSizeFields(file_, bytes);
            headerBytes_ = bytes;
        }
    }

    PulseLoop loop_;
    std::vector<Device> devices_;  // fixed after construction
    int current_ = -1;
    QString captureFile_;
    QString capturingFile_;  // the file of the capture started last
    QString lastError_;

    // Shared with the stream's callbacks: guarded by the loop's lock, or atomic.
    pa_stream* stream_ = nullptr;
    int file_ = -1;
    bool paused_ = false;
    int failureErrno_ = 0;
    std::atomic<Failure> failure_{Failure::None};
    std::atomic<bool> capturing_{false};
    int peak1_ = 0, peak2_ = 0;  // of the 50 ms being measured
    size_t peakFrames_ = 0;
    std::atomic<uint64_t> dataBytes_{0};
    uint64_t headerBytes_ = 0;  // the data size the header tells now
    std::atomic<int> level1_{0};
    std::atomic<int> level2_{0};
};

}  // namespace

std::unique_ptr<AudioRecord> CreateRecorder() {
    return std::make_unique<PulseRecorder>();
}

}  // namespace audio
