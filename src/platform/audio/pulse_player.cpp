// The player: one playback stream on the default sink, fed from a PcmSource inside the
// stream's write callback, so only the piece the server asks for is read or decoded. A seek
// starts a fresh stream at the new second, so the position is that second plus the new
// stream's own playing time.
#include "platform/audio/audio.h"
#include "platform/audio/decoder.h"
#include "platform/audio/pulse_loop.h"

#include <QFile>

namespace audio {

namespace {

// A server that restarts is connected to again in the background (PulseLoop); the next
// PlayFile then plays on it.
// A short buffer keeps the sink's latency low, so the end and the position are timely.
constexpr pa_usec_t kBufferUsec = 250000;
constexpr pa_usec_t kEndSlackUsec = 100000;

pa_sample_spec ServerSpec(const PcmFormat& f) {
    pa_sample_spec spec;
    spec.format = f.type == SampleType::U8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.channels = static_cast<uint8_t>(f.channels);
    spec.rate = f.rate;
    return spec;
}

class PulsePlayer : public AudioPlay {
public:
    // The connection settles in the background; the first PlayFile waits for it if need be.
    PulsePlayer() : loop_("Media Platterwise player", false) {}
    ~PulsePlayer() override {
        StopPlayback();
        loop_.Shutdown();
    }

    bool PlayFile(const QString& path) override {
        StopPlayback();
        if (!loop_.Ready())
            return false;
        std::string error;
        const std::string name = QFile::encodeName(path).toStdString();
        std::unique_ptr<PcmSource> source = OpenPcmSource(name, &error);
        if (!source)
            return false;
        // A WAV file in a layout the server does not take (a rate beyond its range) is played
        // converted to the CD format instead.
        const pa_sample_spec spec = ServerSpec(source->Format());
        if (!pa_sample_spec_valid(&spec)) {
            source = OpenPcmSource(name, &error, &kCdFormat);
            if (!source)
                return false;
        }
        PulseLock lock(loop_);
        source_ = std::move(source);
        length_ = source_->LengthSeconds();
        if (!StartStreamLocked(0)) {
            source_.reset();
            length_ = 0;
            return false;
        }
        return true;
    }

    void StopPlayback() override {
        PulseLock lock(loop_);
        DropStreamLocked();
        source_.reset();
        length_ = 0;
        base_ = 0;
        ended_ = false;
    }

    double PlayPosition() override {
        PulseLock lock(loop_);
        if (!source_)
            return 0;
        double pos = base_;
        pa_usec_t t = 0;
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY &&
            pa_stream_get_time(stream_, &t) == 0)
            pos += double(t) / PA_USEC_PER_SEC;
        if (length_ > 0 && pos > length_)
            pos = length_;
        return pos;
    }

    double PlayLength() override {
        PulseLock lock(loop_);
        if (!source_ || EndedLocked())
            return 0;
        return length_;
    }

    void SeekTo(int second) override {
        PulseLock lock(loop_);
        if (!source_)
            return;
        const double at = second < 0 ? 0.0 : double(second);
        source_->Seek(at);
        if (!StartStreamLocked(at))
            ended_ = true;
    }

private:
    // The end is reached once everything written has been played (the drain's answer can
    // come a good deal later, after the sink's own latency), or when the stream died with its
    // server or sink: nothing plays any more then.
    bool EndedLocked() {
        if (!ended_ && stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
            ended_ = true;
        if (ended_ || !draining_ || !stream_)
            return ended_;
        pa_usec_t t = 0;
        if (pa_stream_get_state(stream_) == PA_STREAM_READY &&
            pa_stream_get_time(stream_, &t) == 0 &&
            t + kEndSlackUsec >= pa_bytes_to_usec(written_, pa_stream_get_sample_spec(stream_)))
            ended_ = true;
        return ended_;
    }

    bool StartStreamLocked(double from) {
        DropStreamLocked();
        base_ = from;
        ended_ = false;
        draining_ = false;
        written_ = 0;
        const pa_sample_spec spec = ServerSpec(source_->Format());
        stream_ = pa_stream_new(loop_.Context(), "Playback", &spec, nullptr);
        if (!stream_)
            return false;
        pa_stream_set_state_callback(
            stream_, [](pa_stream*, void* ud) { static_cast<PulseLoop*>(ud)->Signal(); }, &loop_);
        pa_stream_set_write_callback(stream_, WriteCallback, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kBufferUsec, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            DropStreamLocked();
            return false;
        }
        pa_stream* s = stream_;
        loop_.WaitUntil(
            [s] {
                return !PA_STREAM_IS_GOOD(pa_stream_get_state(s)) ||
                       pa_stream_get_state(s) == PA_STREAM_READY;
            },
            2000);
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            DropStreamLocked();
            return false;
        }
        return true;
    }

    void DropStreamLocked() {
        if (!stream_)
            return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // Runs on the sound server's thread with the loop locked.
    static void WriteCallback(pa_stream* s, size_t nbytes, void* userdata) {
        auto* self = static_cast<PulsePlayer*>(userdata);
        if (s != self->stream_ || !self->source_ || self->draining_)
            return;
        const size_t frame = pa_frame_size(pa_stream_get_sample_spec(s));
        // The server's buffers may be smaller than the request: fill it piece by piece.
        size_t remaining = nbytes;
        while (remaining >= frame) {
            void* data = nullptr;
            size_t size = remaining;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data)
                return;
            size -= size % frame;
            if (size == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            const size_t got = self->source_->Read(static_cast<uint8_t*>(data), size);
            if (got > 0) {
                pa_stream_write(s, data, got, nullptr, 0, PA_SEEK_RELATIVE);
                self->written_ += got;
            } else {
                pa_stream_cancel_write(s);
            }
            if (got < size) {
                // The end of the sound: let the server play out what it holds.
                self->draining_ = true;
                pa_operation* op = pa_stream_drain(s, DrainCallback, self);
                if (op)
                    pa_operation_unref(op);
                return;
            }
            remaining -= got;
        }
    }

    static void DrainCallback(pa_stream* s, int success, void* userdata) {
        auto* self = static_cast<PulsePlayer*>(userdata);
        if (success && s == self->stream_)
            self->ended_ = true;
    }

    PulseLoop loop_;
    // All below belongs to the loop's lock.
    std::unique_ptr<PcmSource> source_;
    pa_stream* stream_ = nullptr;
    double length_ = 0;
    double base_ = 0;
    bool ended_ = false;
    bool draining_ = false;
    uint64_t written_ = 0;  // bytes handed to the current stream
};

}  // namespace

std::unique_ptr<AudioPlay> CreatePlayer() {
    return std::make_unique<PulsePlayer>();
}

}  // namespace audio
