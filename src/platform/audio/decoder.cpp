/*
 * Opens a sound file as a stream of PCM bytes in a requested format. OpenPcmSource tries WavSource
 * first, which reads PCM WAV data straight from the file by offset; when a target format is given
 * and differs, it wraps the WAV in ConvertedSource, which resamples it block by block. Any other
 * file goes to FfmpegSource, which decodes one packet at a time and resamples to the target or to
 * kCdFormat. Both converting sources hand out their converted sound through ReadPending, and each
 * Seek drops the converter's buffered samples so that sound from before the jump never plays after
 * it.
 */
#include "platform/audio/decoder.h"

#include "platform/audio/wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace audio {

namespace {

// Only 8-bit unsigned maps to U8; every other SampleType is given as signed 16-bit.
AVSampleFormat AvSampleFormat(SampleType t) {
    return t == SampleType::U8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

// Mono sound goes to both channels of a stereo output at its own loudness, not the quieter
// centre mix the resampler would make of it by default.
bool KeepMonoLoudness(SwrContext* swr, int inChannels, int outChannels) {
    // Only mono to stereo gets its own matrix; every other pair keeps the resampler's default
    // mixing and counts as success.
    if (inChannels != 1 || outChannels != 2)
        return true;
    // With one input column and a stride of 1, the two entries are the gains of output channels 0
    // and 1, so each receives the mono sample unchanged.
    const double matrix[2] = {1.0, 1.0};
    return swr_set_matrix(swr, matrix, 1) >= 0;
}

// A converter from one PCM layout to another (rate, width and channel count at once).
class PcmConverter {
public:
    ~PcmConverter() { swr_free(&swr_); }

    bool Init(const PcmFormat& in, const PcmFormat& out) {
        in_ = in;
        out_ = out;
        // Init and a later Reset build the context the same way from the stored formats.
        return Reset();
    }
    // Forgets whatever the converter holds (after a seek).
    bool Reset() {
        // Freeing the old context first drops any samples it still buffered, which is what a Reset
        // after a seek needs; the layouts come from the channel counts alone.
        swr_free(&swr_);
        AVChannelLayout inLayout{}, outLayout{};
        av_channel_layout_default(&inLayout, in_.channels);
        av_channel_layout_default(&outLayout, out_.channels);
        const int rc = swr_alloc_set_opts2(&swr_, &outLayout, AvSampleFormat(out_.type),
                                           int(out_.rate), &inLayout, AvSampleFormat(in_.type),
                                           int(in_.rate), 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        // On any failure swr_ is left null, and Convert then answers with empty output.
        if (rc < 0 || !swr_ || !KeepMonoLoudness(swr_, in_.channels, out_.channels) ||
            swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        return true;
    }
    // Converts `frames` frames (none with a null `in`: what the converter still holds) into
    // `out`, replacing its content.
    void Convert(const uint8_t* in, int frames, std::vector<uint8_t>& out) {
        out.clear();
        if (!swr_)
            return;
        // With input this is an upper bound for those frames plus the buffered ones; with a null
        // input it counts only what is buffered, which drains the converter.
        const int room = swr_get_out_samples(swr_, in ? frames : 0);
        if (room <= 0)
            return;
        out.resize(size_t(room) * size_t(out_.FrameBytes()));
        uint8_t* dst = out.data();
        const uint8_t* src = in;
        const int got = swr_convert(swr_, &dst, room, in ? &src : nullptr, in ? frames : 0);
        // The buffer is cut to the frames actually made; a negative result (an error) leaves it
        // empty.
        out.resize(size_t(std::max(got, 0)) * size_t(out_.FrameBytes()));
    }

private:
    SwrContext* swr_ = nullptr;
    PcmFormat in_, out_;
};

// PCM WAV, read as stored.
class WavSource : public PcmSource {
public:
    ~WavSource() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // False when the file is not PCM WAV that can be handed out as it is.
    bool Open(const std::string& path) {
        const std::optional<WavLayout> layout = ReadWavLayout(path);
        // Other codings in a WAV file (a-law, u-law, ADPCM) are left to the decoder.
        if (!layout || (layout->formatTag != kPcm && layout->formatTag != kExtensible))
            return false;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        layout_ = *layout;
        // Eight-bit WAV samples are unsigned; every other width is handed out as 16-bit
        // little-endian, and OpenPcmSource compares this format with the target to decide whether
        // to convert.
        format_.type = layout_.bits == 8 ? SampleType::U8 : SampleType::S16LE;
        format_.channels = layout_.channels;
        format_.rate = layout_.sampleRate;
        return true;
    }

    PcmFormat Format() const override { return format_; }
    double LengthSeconds() const override {
        // For example 441000 frames at 44100 Hz give 10.0 seconds.
        return double(layout_.frames) / double(layout_.sampleRate);
    }

    size_t Read(uint8_t* out, size_t bytes) override {
        const auto align = size_t(layout_.blockAlign);
        // The request is limited to the data left and rounded down to whole blocks: with
        // blockAlign 4, a request of 10 bytes reads 8.
        size_t want = size_t(std::min<int64_t>(int64_t(bytes), layout_.dataBytes - pos_));
        want -= want % align;
        size_t got = 0;
        while (got < want) {
            const ssize_t r = ::pread(fd_, out + got, want - got,
                                      static_cast<off_t>(layout_.dataOffset + pos_ + int64_t(got)));
            // An interrupted read is retried; an error or the end of the file ends the loop with
            // what was read.
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += size_t(r);
        }
        // A partial block from a short read is not counted, so pos_ always stays on a block
        // boundary.
        got -= got % align;
        pos_ += int64_t(got);
        return got;
    }

    void Seek(double seconds) override {
        // Seconds become a frame, then bytes, capped at the data's end; negative times start at 0.
        // At 44100 Hz with blockAlign 4, 1.5 s gives frame 66150 and byte 264600.
        const auto frame = static_cast<int64_t>(std::max(0.0, seconds) * layout_.sampleRate);
        pos_ = std::min<int64_t>(frame * layout_.blockAlign, layout_.dataBytes);
    }

private:
    static constexpr uint16_t kPcm = 1;
    static constexpr uint16_t kExtensible = 0xFFFE;
    int fd_ = -1;
    WavLayout layout_;
    PcmFormat format_;
    int64_t pos_ = 0;  // in the data, bytes
};

// Fills `out` with `bytes` from converted sound waiting in `pending` (read up to `pos`); `more`
// puts the next piece there when it is used up and answers false when nothing more comes.
template <typename More>
size_t ReadPending(const std::vector<uint8_t>& pending, size_t& pos, uint8_t* out, size_t bytes,
                   More more) {
    size_t filled = 0;
    while (filled < bytes) {
        // When the pending sound is used up, more() replaces it and resets the position, which
        // pending and pos see because both are the source's own members; only a false from more()
        // leaves the request short.
        if (pos >= pending.size()) {
            if (!more()) break;
            continue;
        }
        const size_t n = std::min(bytes - filled, pending.size() - pos);
        std::memcpy(out + filled, pending.data() + pos, n);
        filled += n;
        pos += n;
    }
    return filled;
}

// Another source's sound converted to a given format, one block at a time.
class ConvertedSource : public PcmSource {
public:
    ConvertedSource(std::unique_ptr<PcmSource> inner, const PcmFormat& out)
        : inner_(std::move(inner)), out_(out) {}

    bool Open() {
        // The block holds kBlockFrames of the inner format: for 16-bit stereo (4 bytes a frame)
        // that is 32768 bytes.
        block_.resize(size_t(kBlockFrames) * size_t(inner_->Format().FrameBytes()));
        return converter_.Init(inner_->Format(), out_);
    }

    PcmFormat Format() const override { return out_; }
    double LengthSeconds() const override { return inner_->LengthSeconds(); }

    size_t Read(uint8_t* out, size_t bytes) override {
        // The request is rounded down to whole output frames; once the converter has been drained,
        // more() answers false and reads answer 0.
        return ReadPending(pending_, pendingPos_, out, bytes - bytes % size_t(out_.FrameBytes()),
                           [this] { return !flushed_ && Refill(); });
    }

    void Seek(double seconds) override {
        // The inner source jumps first, then the converter drops its samples from before the jump,
        // and clearing flushed_ lets reading go on after an end was reached.
        inner_->Seek(seconds);
        converter_.Reset();
        pending_.clear();
        pendingPos_ = 0;
        flushed_ = false;
    }

private:
    static constexpr int kBlockFrames = 8192;

    // Converts the next block of the inner source, or at its end what the converter holds.
    // False when nothing more will come.
    bool Refill() {
        // When the inner source gives no whole frame, the converter is drained with a null input;
        // that answers false only when it held nothing either.
        pendingPos_ = 0;
        const size_t got = inner_->Read(block_.data(), block_.size());
        const int frames = int(got / size_t(inner_->Format().FrameBytes()));
        if (frames > 0) {
            converter_.Convert(block_.data(), frames, pending_);
            return true;
        }
        flushed_ = true;
        converter_.Convert(nullptr, 0, pending_);
        return !pending_.empty();
    }

    std::unique_ptr<PcmSource> inner_;
    PcmFormat out_;
    PcmConverter converter_;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> pending_;
    size_t pendingPos_ = 0;
    bool flushed_ = false;
};

// Any format FFmpeg reads, decoded one packet at a time.
class FfmpegSource : public PcmSource {
public:
    ~FfmpegSource() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        avcodec_free_context(&codec_);
        avformat_close_input(&fmt_);
    }

    explicit FfmpegSource(const PcmFormat& out) : out_(out) {}

    bool Open(const std::string& path, std::string* error) {
        // Each failure sets *error and returns; whatever was allocated before it is freed by the
        // destructor when the caller drops the object.
        if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) {
            *error = "the file cannot be opened or its format is unknown";
            return false;
        }
        if (avformat_find_stream_info(fmt_, nullptr) < 0) {
            *error = "the file's streams cannot be read";
            return false;
        }
        const AVCodec* codec = nullptr;
        // The best audio stream and its decoder are chosen together; a stream without a usable
        // decoder counts as none.
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) {
            *error = "the file holds no sound that can be decoded";
            return false;
        }
        AVStream* st = fmt_->streams[stream_];
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0 ||
            avcodec_open2(codec_, codec, nullptr) < 0) {
            *error = "the sound's decoder cannot be opened";
            return false;
        }
        if (!MakeResampler()) {
            *error = "the sound cannot be converted for playing";
            return false;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) {
            *error = "out of memory";
            return false;
        }
        // The stream's duration is in its own time base (441000 at 1/44100 gives 10 s), the
        // container's in AV_TIME_BASE units; with neither known the length stays 0.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            length_ = st->duration * av_q2d(st->time_base);
        else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
            length_ = double(fmt_->duration) / AV_TIME_BASE;
        // A file that does not yield one piece of sound is not playable.
        if (!Decode() || pending_.empty()) {
            *error = "the file holds no sound that can be decoded";
            return false;
        }
        return true;
    }

    PcmFormat Format() const override { return out_; }
    double LengthSeconds() const override { return length_; }

    size_t Read(uint8_t* out, size_t bytes) override {
        return ReadPending(pending_, pendingPos_, out, bytes - bytes % size_t(out_.FrameBytes()), [this] {
            // pending_ is cleared before decoding so that sound already handed out cannot make
            // Decode report more at the end of the file.
            pending_.clear();
            pendingPos_ = 0;
            return Decode();
        });
    }

    void Seek(double seconds) override {
        seconds = std::max(0.0, seconds);
        AVStream* st = fmt_->streams[stream_];
        // Seconds go into the stream's time base, shifted by its start: 2.5 s with a time base of
        // 1/1000 and start 0 gives 2500. BACKWARD lands on a key frame at or before that point.
        const int64_t ts = static_cast<int64_t>(seconds / av_q2d(st->time_base)) +
                           (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
        // When the stream refuses the seek, the container is sought instead, in AV_TIME_BASE
        // units.
        if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(fmt_, -1, static_cast<int64_t>(seconds * AV_TIME_BASE),
                          AVSEEK_FLAG_BACKWARD);
        // The decoder is flushed and the resampler rebuilt so no sound from before the jump comes
        // out; clearing the done flags lets decoding go on after an earlier end of file.
        avcodec_flush_buffers(codec_);
        swr_free(&swr_);
        MakeResampler();
        pending_.clear();
        pendingPos_ = 0;
        inputDone_ = false;
        decoderDone_ = false;
        seekTarget_ = seconds;
        // The next frame converted works out how many frames lie before the target and drops them.
        trimPending_ = true;
    }

private:
    bool MakeResampler() {
        AVChannelLayout in{};
        // A layout the decoder leaves unknown is replaced by the default for its channel count, at
        // least one channel.
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            codec_->ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, std::max(1, codec_->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&in, &codec_->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, out_.channels);
        int rc = swr_alloc_set_opts2(&swr_, &out, AvSampleFormat(out_.type), int(out_.rate), &in,
                                     codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
        // The count is read before the layout is released, since releasing it clears the layout.
        const int inChannels = in.nb_channels;
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        return rc >= 0 && swr_ && KeepMonoLoudness(swr_, inChannels, out_.channels) &&
               swr_init(swr_) >= 0;
    }

    // Decodes until some converted sound is pending; false at the end of the file.
    bool Decode() {
        while (!decoderDone_) {
            int rc = avcodec_receive_frame(codec_, frame_);
            // A frame whose sound was all dropped after a seek leaves pending_ empty, so decoding
            // goes on to the next frame.
            if (rc == 0) {
                Convert();
                av_frame_unref(frame_);
                if (!pending_.empty())
                    return true;
                continue;
            }
            // AVERROR_EOF comes only after the null packet FeedPacket sends at the end of the
            // input has been drained.
            if (rc == AVERROR_EOF) {
                decoderDone_ = true;
                break;
            }
            // EAGAIN, or a damaged frame: go on with the next packet.
            if (inputDone_) {
                decoderDone_ = true;
                break;
            }
            FeedPacket();
        }
        // Whatever the resampler still holds.
        if (swr_) {
            const int outSamples = swr_get_out_samples(swr_, 0);
            if (outSamples > 0) {
                pending_.resize(size_t(outSamples) * size_t(out_.FrameBytes()));
                uint8_t* dst = pending_.data();
                const int got = swr_convert(swr_, &dst, outSamples, nullptr, 0);
                pending_.resize(size_t(std::max(got, 0)) * size_t(out_.FrameBytes()));
                pendingPos_ = 0;
            }
        }
        return !pending_.empty();
    }

    void FeedPacket() {
        for (;;) {
            int rc = av_read_frame(fmt_, packet_);
            // At the end of the input, or on a read error, a null packet tells the decoder to give
            // out its last frames.
            if (rc < 0) {
                inputDone_ = true;
                avcodec_send_packet(codec_, nullptr);
                return;
            }
            if (packet_->stream_index == stream_) {
                avcodec_send_packet(codec_, packet_);  // a damaged packet is skipped
                av_packet_unref(packet_);
                return;
            }
            // Packets of other streams are thrown away and the next one is read.
            av_packet_unref(packet_);
        }
    }

    void Convert() {
        if (trimPending_) {
            // After a seek the decoder starts at a packet at or before the second asked for:
            // the frames before that second are dropped.
            trimPending_ = false;
            skipFrames_ = 0;
            // For example, with a target of 12.0 s, a first frame at 11.5 s and an output rate of
            // 44100, 22050 output frames are skipped, which may span several decoded frames.
            const int64_t pts = frame_->best_effort_timestamp;
            AVStream* st = fmt_->streams[stream_];
            if (pts != AV_NOPTS_VALUE) {
                const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                const double at = double(pts - start) * av_q2d(st->time_base);
                if (seekTarget_ > at)
                    skipFrames_ = std::llround((seekTarget_ - at) * out_.rate);
            }
        }
        // Without a resampler (it could not be made again after a seek) nothing can be played.
        if (!swr_)
            return;
        const int outSamples = swr_get_out_samples(swr_, frame_->nb_samples);
        if (outSamples <= 0)
            return;
        const size_t frameBytes = size_t(out_.FrameBytes());
        pending_.resize(size_t(outSamples) * frameBytes);
        uint8_t* dst = pending_.data();
        const int got =
            swr_convert(swr_, &dst, outSamples, const_cast<const uint8_t**>(frame_->extended_data),
                        frame_->nb_samples);
        pending_.resize(size_t(std::max(got, 0)) * frameBytes);
        // Only as many frames as this call produced are dropped; the rest of skipFrames_ carries
        // over to the next frame.
        const int64_t drop = std::min<int64_t>(skipFrames_, std::max(got, 0));
        skipFrames_ -= drop;
        pendingPos_ = size_t(drop) * frameBytes;
        // A frame dropped whole leaves nothing pending, so Decode goes on decoding.
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
    }

    PcmFormat out_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    double length_ = 0;
    std::vector<uint8_t> pending_;
    size_t pendingPos_ = 0;
    bool inputDone_ = false;
    bool decoderDone_ = false;
    double seekTarget_ = 0;
    bool trimPending_ = false;
    int64_t skipFrames_ = 0;
};

}  // namespace

std::unique_ptr<PcmSource> OpenPcmSource(const std::string& path, std::string* error,
                                         const PcmFormat* target) {
    std::string scratch;
    // A local string takes the message when the caller passes no error pointer.
    if (!error)
        error = &scratch;
    // FFmpeg's log output is silenced for the whole process, not only for this file.
    av_log_set_level(AV_LOG_QUIET);
    {
        auto wav = std::make_unique<WavSource>();
        // A file WavSource refuses (not WAV, another coding, or not openable) falls through to
        // FFmpeg.
        if (wav->Open(path)) {
            // Without a target, or when the WAV already matches it, the file's own bytes are
            // handed out unconverted.
            if (!target || wav->Format() == *target)
                return wav;
            auto converted = std::make_unique<ConvertedSource>(std::move(wav), *target);
            if (converted->Open())
                return converted;
            *error = "the sound cannot be converted";
            return nullptr;
        }
    }
    // FFmpeg's output is resampled to the target, or to kCdFormat when none was given.
    auto other = std::make_unique<FfmpegSource>(target ? *target : kCdFormat);
    if (other->Open(path, error))
        return other;
    return nullptr;
}

}  // namespace audio
