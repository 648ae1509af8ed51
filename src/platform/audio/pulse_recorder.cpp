// The recorder: the sound server's sources as recording devices, their volume as the input
// volume, and a record stream whose read callback measures each channel's peak for the level
// meters and hands the sound to a CaptureWriter, which writes the WAV file on its own thread.
// When the stream dies (the server went away, the device was removed) or the disk refuses more
// data, the file is finished at once with what it holds, so a recording is complete whether or
// not the caller ever calls StopCapture.
#include "platform/audio/audio.h"
#include "platform/audio/capture_writer.h"
#include "platform/audio/pulse_loop.h"
#include "platform/audio/pulse_recorder.h"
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
#include <mutex>
#include <string>
#include <vector>

namespace audio {

namespace {

constexpr int kChannels = 2;
constexpr uint32_t kRate = 44100;
constexpr double kBytesPerSecond = 176400.0;
constexpr pa_usec_t kFragmentUsec = 50000;  // levels move every 50 ms
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);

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
    PulseRecorder(WriteFunction write, size_t bufferBytes)
        : loop_("Media Platterwise recorder"), write_(std::move(write)), bufferBytes_(bufferBytes) {
        // After the server comes back (or first appears) the devices are listed again.
        loop_.SetReconnected([this] { ListDevicesLocked(); });
        if (loop_.Ready()) {
            PulseLock lock(loop_);
            const unsigned before = generation_.load();
            ListDevicesLocked();
            loop_.WaitUntil([&] { return generation_.load() != before; }, 3000);
        } else {
            // The start-up check finds no device and names the cause from here.
            lastError_ = QStringLiteral("No sound server is available: %1.")
                             .arg(QString::fromStdString(loop_.ConnectError()));
        }
    }

    ~PulseRecorder() override {
        StopCapture();
        loop_.Shutdown();
    }

    int MixerCount() override {
        std::lock_guard lock(devicesMu_);
        return static_cast<int>(devices_.size());
    }

    QString MixerName(int index) override {
        std::lock_guard lock(devicesMu_);
        if (index < 0 || index >= static_cast<int>(devices_.size()))
            return {};
        return QString::fromStdString(devices_[size_t(index)].description);
    }

    void SelectMixer(int index) override {
        std::lock_guard lock(devicesMu_);
        if (index >= 0 && index < static_cast<int>(devices_.size()))
            current_ = index;
    }

    int LineCount() override {
        std::lock_guard lock(devicesMu_);
        return current_ >= 0 ? 1 : 0;
    }

    QString LineName(int index) override {
        std::lock_guard lock(devicesMu_);
        if (current_ < 0 || index != 0)
            return {};
        const Device& d = devices_[size_t(current_)];
        return QString::fromStdString(d.activePort.empty() ? d.description : d.activePort);
    }

    void SelectLine(int) override {}  // one input per device

    unsigned DeviceListGeneration() override { return generation_.load(); }

    int InputVolume() override {
        const std::string source = CurrentSource();
        if (source.empty() || !loop_.Ready())
            return 0;
        struct Query {
            PulseLoop* loop;
            bool found = false;
            pa_volume_t volume = 0;
        } q{&loop_};
        PulseLock lock(loop_);
        pa_operation* op = pa_context_get_source_info_by_name(
            loop_.Context(), source.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                auto* query = static_cast<Query*>(ud);
                if (!eol && info) {
                    query->found = true;
                    query->volume = pa_cvolume_avg(&info->volume);
                }
                query->loop->Signal();
            },
            &q);
        if (!loop_.WaitOperation(op) || !q.found)
            return 0;
        const long v = std::lround(double(q.volume) * 100.0 / PA_VOLUME_NORM);
        return static_cast<int>(std::clamp(v, 0L, 100L));
    }

    void SetInputVolume(int volume) override {
        const std::string source = CurrentSource();
        if (source.empty() || !loop_.Ready())
            return;
        // 32768 and everything above the scale mean the top of the scale.
        volume = std::clamp(volume, 0, 100);
        const auto v =
            static_cast<pa_volume_t>(std::lround(double(volume) * PA_VOLUME_NORM / 100.0));
        PulseLock lock(loop_);
        // Keep the source's own channel count.
        struct Query {
            PulseLoop* loop;
            uint8_t channels = 0;
        } q{&loop_};
        pa_operation* op = pa_context_get_source_info_by_name(
            loop_.Context(), source.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* ud) {
                auto* query = static_cast<Query*>(ud);
                if (!eol && info)
                    query->channels = info->volume.channels;
                query->loop->Signal();
            },
            &q);
        if (!loop_.WaitOperation(op) || q.channels == 0)
            return;
        pa_cvolume cv;
        pa_cvolume_set(&cv, q.channels, v);
        loop_.WaitOperation(pa_context_set_source_volume_by_name(
            loop_.Context(), source.c_str(), &cv,
            [](pa_context*, int, void* ud) { static_cast<PulseLoop*>(ud)->Signal(); }, &loop_));
    }

    int ChannelLevel1() override { return CaptureRunning() ? level1_.load() : 0; }
    int ChannelLevel2() override { return CaptureRunning() ? level2_.load() : 0; }

    void CaptureFile(const QString& path) override {
        captureFile_ = path;
        monitor_ = false;
    }
    // A capture only for the level meters: it writes the file when it can, and runs without
    // it when the folder is full or read-only.
    void MonitorFile(const QString& path) override {
        captureFile_ = path;
        monitor_ = true;
    }
    // Options of the old capture engine; this one has nothing they would change.
    void CaptureOptionA(int) override {}
    void CaptureOptionB(bool) override {}

    bool StartCapture(int, int) override {
        // The format is fixed: 16-bit stereo at 44100 Hz, whatever the caller asks for.
        StopCapture();
        {
            PulseLock lock(loop_);
            writer_.reset();
        }
        lastError_.clear();
        if (!loop_.Ready())
            return Fail(QStringLiteral("No sound server is available."));
        const std::string source = CurrentSource();
        if (source.empty())
            return Fail(QStringLiteral("No recording device is available."));
        if (captureFile_.isEmpty())
            return Fail(QStringLiteral("No file was named for the recording."));

        const QByteArray path = QFile::encodeName(captureFile_);
        // Written with plain system calls: every byte counted is one the system took, so the
        // header written at the end never promises more than the file holds. The file is a new
        // one: whatever stands at the name (a file the caller did not clear, a link) is not ours
        // to write over, and a monitor then runs without its file.
        int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && !monitor_)
            return Fail(QStringLiteral("The file %1 cannot be created: %2")
                            .arg(captureFile_, QString::fromLocal8Bit(std::strerror(errno))));
        const bool created = fd >= 0;
        const auto header = MakeWavHeader(kChannels, kRate, 16, 0);
        if (fd >= 0 && WriteAll(::write, fd, header.data(), header.size()) != header.size()) {
            const int err = errno;
            ::close(fd);
            fd = -1;
            std::remove(path.constData());
            if (!monitor_)
                return Fail(QStringLiteral("The file %1 cannot be written: %2")
                                .arg(captureFile_, QString::fromLocal8Bit(std::strerror(err))));
        }

        PulseLock lock(loop_);
        writer_ = std::make_unique<CaptureWriter>(fd, monitor_, kFrameBytes,
                                                  size_t(kBytesPerSecond), write_, bufferBytes_);
        endReported_ = false;
        paused_ = false;
        flushesSent_ = flushesDone_ = 0;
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
            if (pa_stream_connect_record(stream_, source.c_str(), &attr,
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
            writer_->Finish();
            writer_.reset();
            if (created)
                std::remove(path.constData());
            return Fail(QStringLiteral("The recording could not be started: %1")
                            .arg(QString::fromStdString(error)));
        }
        capturingFile_ = captureFile_;
        capturing_ = true;
        return true;
    }

    void StopCapture() override {
        BeginStopCapture();
        // Everything buffered is written and the header patched before this returns: from
        // here on the file is complete.
        EndStop();
    }

    void BeginStopCapture() override {
        {
            PulseLock lock(loop_);
            DropStreamLocked();
            level1_ = 0;
            level2_ = 0;
        }
        TakeFailure();
        if (!capturing_)
            return;
        capturing_ = false;
        stopping_ = true;
        writer_->RequestFinish();
    }

    bool StopPending() override {
        if (stopping_ && writer_->Done())
            EndStop();  // joins a thread that has ended: at once
        return stopping_;
    }

    bool IsCapturing() override {
        TakeFailure();
        return CaptureRunning();
    }

    void PauseCapture() override { SetPaused(true); }
    void ResumeCapture() override { SetPaused(false); }

    double CapturedSeconds() override {
        return writer_ ? double(writer_->DataBytes()) / kBytesPerSecond : 0.0;
    }

    QString LastError() override {
        TakeFailure();
        return lastError_;
    }

    CaptureEnd CaptureEndReason() override {
        switch (writer_ ? writer_->HowEnded() : CaptureWriter::End::None) {
        case CaptureWriter::End::WriteFailed:
        case CaptureWriter::End::TooSlow:
            return CaptureEnd::DiskFull;
        case CaptureWriter::End::StreamLost:
            return CaptureEnd::ServerLost;
        case CaptureWriter::End::FileRemoved:
            return CaptureEnd::FileRemoved;
        case CaptureWriter::End::None:
            break;
        }
        return CaptureEnd::None;
    }

private:
    // A capture started and not stopped by the caller, whose writer still takes sound.
    bool CaptureRunning() const { return capturing_ && writer_ && writer_->Running(); }

    // Turns a capture that ended by itself (on the sound or the writer thread) into the
    // caller's error text, once.
    void TakeFailure() {
        if (!writer_ || endReported_)
            return;
        const CaptureWriter::End how = writer_->HowEnded();
        if (how == CaptureWriter::End::None)
            return;
        endReported_ = true;
        if (how == CaptureWriter::End::WriteFailed)
            lastError_ =
                QStringLiteral("The recording file %1 could not be written completely: %2")
                    .arg(capturingFile_, QString::fromLocal8Bit(std::strerror(writer_->Errno())));
        else if (how == CaptureWriter::End::TooSlow)
            lastError_ = QStringLiteral("The disk could not keep up with the recording, so the recording "
                                        "was stopped; %1 holds what was recorded until then.")
                             .arg(capturingFile_);
        else if (how == CaptureWriter::End::FileRemoved)
            lastError_ = QStringLiteral("The recording folder was removed during the recording.");
        else
            lastError_ = QStringLiteral("The recording stopped because the sound server or the "
                                        "device went away; %1 holds what was recorded until then.")
                             .arg(capturingFile_);
    }

    // Waits for the stop begun to finish the file, and says when it could not.
    void EndStop() {
        if (!stopping_)
            return;
        stopping_ = false;
        if (!writer_->Finish())
            lastError_ = QStringLiteral("The recording file %1 could not be written completely.")
                             .arg(capturingFile_);
    }

    bool Fail(const QString& why) {
        lastError_ = why;
        return false;
    }

    // The source name of the current device; empty without one.
    std::string CurrentSource() {
        std::lock_guard lock(devicesMu_);
        return current_ >= 0 ? devices_[size_t(current_)].name : std::string();
    }

    // With the loop locked: asks the server for its sources; the answer replaces the device
    // list when it is complete.
    void ListDevicesLocked() {
        listing_.clear();
        listingContext_ = loop_.Context();
        pa_operation* op = pa_context_get_source_info_list(listingContext_, ListedSource, this);
        if (op)
            pa_operation_unref(op);
        else
            listingContext_ = nullptr;
    }

    // Runs on the loop's thread with the lock held. An answer on a context given up since is
    // ignored.
    static void ListedSource(pa_context* c, const pa_source_info* info, int eol, void* ud) {
        auto* self = static_cast<PulseRecorder*>(ud);
        if (c != self->listingContext_)
            return;
        if (eol < 0) {
            self->listingContext_ = nullptr;
            return;
        }
        if (eol > 0) {
            self->listingContext_ = nullptr;
            self->TakeListingLocked();
            return;
        }
        if (!info || info->monitor_of_sink != PA_INVALID_INDEX)
            return;
        Device d;
        d.name = info->name ? info->name : "";
        d.description = info->description && *info->description ? info->description : d.name;
        for (uint32_t i = 0; i < info->n_ports; ++i)
            d.ports.push_back({info->ports[i]->name ? info->ports[i]->name : "",
                               info->ports[i]->description ? info->ports[i]->description : ""});
        if (info->active_port && info->active_port->description)
            d.activePort = info->active_port->description;
        self->listing_.push_back(std::move(d));
    }

    // The new list, in a stable order, keeps the current device by its source name while it
    // is still there.
    void TakeListingLocked() {
        std::stable_sort(listing_.begin(), listing_.end(),
                         [](const Device& a, const Device& b) { return a.name < b.name; });
        {
            std::lock_guard lock(devicesMu_);
            const std::string was = current_ >= 0 ? devices_[size_t(current_)].name : "";
            devices_ = std::move(listing_);
            current_ = devices_.empty() ? -1 : 0;
            for (size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i].name == was)
                    current_ = int(i);
        }
        listing_.clear();
        ++generation_;
        loop_.Signal();
    }

    // The stream keeps running while paused and what arrives is dropped: corking it would
    // leave sound captured before the pause held along the server's chain of sources, to come
    // out after the resume. On resuming, the stream is flushed, and everything that arrives
    // before the flush is answered (the answer comes after any sound the server sent before
    // it) is dropped too, so the file goes on with sound from after the resume only.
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
            return;
        }
        ++flushesSent_;
        pa_operation* op = pa_stream_flush(stream_, FlushDone, this);
        if (op)
            pa_operation_unref(op);
        else
            ++flushesDone_;
    }

    static void FlushDone(pa_stream* s, int, void* userdata) {
        auto* self = static_cast<PulseRecorder*>(userdata);
        if (s == self->stream_)
            ++self->flushesDone_;
    }

    static void StateCallback(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseRecorder*>(userdata);
        // The writer writes what it holds, finishes the file and ends the capture.
        if (s == self->stream_ && self->writer_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
            self->writer_->StreamLost();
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
            // A hole (no data), sound that arrives while paused and sound from before the last
            // pause are dropped. The levels are measured here, so they move whatever the disk
            // does.
            if (data && !self->paused_ && self->flushesDone_ == self->flushesSent_ &&
                s == self->stream_ && self->writer_ && self->writer_->Running()) {
                self->Measure(static_cast<const int16_t*>(data), n / kFrameBytes);
                n -= n % kFrameBytes;
                self->writer_->Push(data, n);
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

    PulseLoop loop_;
    WriteFunction write_;
    const size_t bufferBytes_;
    // The device list is replaced on the loop's thread after a reconnection; the caller reads
    // it under its own mutex, so reading it never waits for the sound thread.
    std::mutex devicesMu_;
    std::vector<Device> devices_;
    int current_ = -1;
    std::atomic<unsigned> generation_{0};  // counts the lists taken
    // A listing under way (loop's lock).
    std::vector<Device> listing_;
    pa_context* listingContext_ = nullptr;
    QString captureFile_;
    bool monitor_ = false;  // the file was named by MonitorFile
    QString capturingFile_;  // the file of the capture started last
    QString lastError_;

    bool capturing_ = false;     // started and not yet stopped by the caller
    bool stopping_ = false;      // stopped by the caller; the writer still finishes the file
    bool endReported_ = false;  // the reason of a capture that ended by itself was taken

    // Shared with the stream's callbacks: guarded by the loop's lock, or atomic. The writer is
    // made and replaced only by the caller's thread, with the lock held.
    pa_stream* stream_ = nullptr;
    std::unique_ptr<CaptureWriter> writer_;
    bool paused_ = false;
    // Flushes asked for at a pause, and answered: sound is taken only when they are equal.
    unsigned flushesSent_ = 0, flushesDone_ = 0;
    int peak1_ = 0, peak2_ = 0;  // of the 50 ms being measured
    size_t peakFrames_ = 0;
    std::atomic<int> level1_{0};
    std::atomic<int> level2_{0};
};

}  // namespace

std::unique_ptr<AudioRecord> CreateRecorder() {
    return std::make_unique<PulseRecorder>(nullptr, CaptureWriter::kDefaultCapacity);
}

std::unique_ptr<AudioRecord> CreateRecorder(WriteFunction write, size_t bufferBytes) {
    return std::make_unique<PulseRecorder>(std::move(write), bufferBytes);
}

}  // namespace audio
