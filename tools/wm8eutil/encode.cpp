#include "encode.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace wm8eutil {

namespace {

// FFmpeg's own log would add lines on stderr; the last error it logged is kept instead and
// ends up in the one line the utility prints.
std::mutex gLogMutex;
std::string gLastLog;

void KeepLastError(void* avcl, int level, const char* fmt, va_list vl) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 0;
    // No context prefix: it names a memory address, nothing a user can act on.
    (void)avcl;
    av_log_format_line2(nullptr, level, fmt, vl, line, sizeof line, &prefix);
    std::string text(line);
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    if (text.empty()) return;
    std::lock_guard lock(gLogMutex);
    gLastLog = text;
}

std::string TakeLastLog() {
    std::lock_guard lock(gLogMutex);
    std::string text;
    text.swap(gLastLog);
    return text;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The reason of a failed call: FFmpeg's last logged error when there is one, else the code's
// text.
std::string Reason(int code) {
    std::string logged = TakeLastLog();
    return logged.empty() ? AvError(code) : logged;
}

// Paths go to FFmpeg through the file protocol, so a name holding ":" is never taken for a
// protocol.
std::string FileUrl(const std::string& path) { return "file:" + path; }

// Writing over a file keeps the permissions its owner gave it, as writing into it would.
void TakeModeOf(const std::string& existing, const std::string& part) {
    struct stat st {};
    if (stat(existing.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        chmod(part.c_str(), st.st_mode & 0777);
    }
}

struct Failure {
    int code = kDone;
    std::string message;
};

class Encoder {
public:
    Encoder(const Options& options, std::string part) : o_(options), part_(std::move(part)) {}
    ~Encoder() {
        av_packet_free(&packet_);
        av_frame_free(&decoded_);
        av_frame_free(&encoded_);
        if (converted_) av_freep(&converted_[0]);
        av_freep(&converted_);
        av_audio_fifo_free(fifo_);
        swr_free(&swr_);
        avcodec_free_context(&dec_);
        avcodec_free_context(&enc_);
        avformat_close_input(&in_);
        if (out_) {
            if (out_->pb) avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
    }

    Failure Run() {
        Failure f = OpenInput();
        if (!f.code) f = OpenEncoder();
        if (!f.code) f = OpenOutput();
        if (!f.code) f = Convert();
        if (!f.code) f = Finish();
        return f;
    }

private:
    static Failure Fail(int code, std::string message) { return {code, std::move(message)}; }
    Failure InputFailure(const std::string& what, int err) const {
        return Fail(kInputUnreadable, "cannot read input \"" + o_.input + "\": " + what +
                                          (err ? Reason(err) : std::string()));
    }
    Failure OutputFailure(int err) const {
        return Fail(kOutputUnwritable, "cannot write \"" + part_ + "\": " + Reason(err));
    }

    Failure OpenInput() {
        int err = avformat_open_input(&in_, FileUrl(o_.input).c_str(), nullptr, nullptr);
        if (err < 0) return InputFailure("", err);
        if ((err = avformat_find_stream_info(in_, nullptr)) < 0) return InputFailure("", err);
        streamIndex_ = av_find_best_stream(in_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (streamIndex_ < 0) return InputFailure("no audio stream", 0);
        const AVCodecParameters* par = in_->streams[streamIndex_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) return InputFailure("no decoder for its audio", 0);
        dec_ = avcodec_alloc_context3(codec);
        if (!dec_) return Fail(kEncoderFailure, "out of memory");
        if ((err = avcodec_parameters_to_context(dec_, par)) < 0 ||
            (err = avcodec_open2(dec_, codec, nullptr)) < 0) {
            return InputFailure("", err);
        }
        if (dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = dec_->ch_layout.nb_channels;
            av_channel_layout_uninit(&dec_->ch_layout);
            av_channel_layout_default(&dec_->ch_layout, n);
        }
        return {};
    }

    Failure OpenEncoder() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (!codec) return Fail(kEncoderFailure, "this FFmpeg has no wmav2 encoder");
        enc_ = avcodec_alloc_context3(codec);
        if (!enc_) return Fail(kEncoderFailure, "out of memory");
        enc_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        enc_->sample_rate = o_.sampleRate;
        av_channel_layout_default(&enc_->ch_layout, o_.channels);
        enc_->bit_rate = o_.bitRate;
        enc_->time_base = AVRational{1, o_.sampleRate};
        // The ASF muxer wants the codec's extra data in the header.
        enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int err = avcodec_open2(enc_, codec, nullptr);
        if (err < 0) {
            return Fail(kUsage, "the wmav2 encoder refuses " + std::to_string(o_.bitRate / 1000) +
                                    " kbit/s, " + std::to_string(o_.sampleRate) + " Hz, " +
                                    std::to_string(o_.channels) + " channel(s): " + Reason(err));
        }
        return {};
    }

    Failure OpenOutput() {
        int err = avformat_alloc_output_context2(&out_, nullptr, "asf", FileUrl(part_).c_str());
        if (err < 0 || !out_) return Fail(kEncoderFailure, "no asf muxer: " + Reason(err));
        AVStream* stream = avformat_new_stream(out_, nullptr);
        if (!stream) return Fail(kEncoderFailure, "out of memory");
        if ((err = avcodec_parameters_from_context(stream->codecpar, enc_)) < 0) {
            return Fail(kEncoderFailure, "cannot set up the stream: " + Reason(err));
        }
        stream->time_base = enc_->time_base;
        const std::pair<const char*, const std::string*> tags[] = {
            {"title", &o_.title},
            {"author", &o_.author},
            {"copyright", &o_.copyright},
            {"comment", &o_.description},
        };
        for (const auto& [key, value] : tags) {
            if (!value->empty()) av_dict_set(&out_->metadata, key, value->c_str(), 0);
        }
        if ((err = avio_open(&out_->pb, FileUrl(part_).c_str(), AVIO_FLAG_WRITE)) < 0) {
            return OutputFailure(err);
        }
        if ((err = avformat_write_header(out_, nullptr)) < 0) return OutputFailure(err);
        if (out_->pb->error < 0) return OutputFailure(out_->pb->error);

        err = swr_alloc_set_opts2(&swr_, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate,
                                  &dec_->ch_layout, dec_->sample_fmt, dec_->sample_rate, 0,
                                  nullptr);
        if (err < 0 || (err = swr_init(swr_)) < 0) {
            return Fail(kEncoderFailure, "cannot resample the input: " + Reason(err));
        }
        fifo_ = av_audio_fifo_alloc(enc_->sample_fmt, o_.channels, enc_->frame_size * 4);
        packet_ = av_packet_alloc();
        decoded_ = av_frame_alloc();
        encoded_ = av_frame_alloc();
        if (!fifo_ || !packet_ || !decoded_ || !encoded_) return Fail(kEncoderFailure, "out of memory");
        return {};
    }

    // Reads, decodes, resamples and encodes the whole input.
    //
    // The encoder works in blocks of frame_size samples, and a decoder gives out nothing for the
    // first block it reads: a stream that starts with the track would lose its first block (46 ms
    // at 44.1 kHz, the attack of a song that starts at its mark). So one block of silence goes
    // first, and a decoder's first sample is the track's first sample. At the end, a block is
    // rebuilt only from its own packet and the next one: the last partial block is completed
    // with silence and one more block of silence follows, so the track's last samples decode
    // whole. ASF records no encoder delay or padding to trim, so every player sees the same.
    Failure Convert() {
        if (Failure f = AddSilence(enc_->frame_size); f.code) return f;
        for (;;) {
            int err = av_read_frame(in_, packet_);
            if (err == AVERROR_EOF) break;
            if (err < 0) return InputFailure("", err);
            if (packet_->stream_index == streamIndex_) {
                err = avcodec_send_packet(dec_, packet_);
                av_packet_unref(packet_);
                if (err < 0) return InputFailure("", err);
                if (Failure f = Drain(); f.code) return f;
            } else {
                av_packet_unref(packet_);
            }
        }
        int err = avcodec_send_packet(dec_, nullptr);
        if (err < 0) return InputFailure("", err);
        if (Failure f = Drain(); f.code) return f;
        // Whatever the resampler still holds.
        if (Failure f = Resample(nullptr, 0); f.code) return f;
        if (trackSamples_ == 0) {
            // No sound: an empty stream, not one of silence only.
            av_audio_fifo_reset(fifo_);
        } else {
            const int frameSize = enc_->frame_size;
            const int partial = av_audio_fifo_size(fifo_) % frameSize;
            if (Failure f = AddSilence((partial ? frameSize - partial : 0) + frameSize); f.code) {
                return f;
            }
        }
        if (Failure f = EncodeFifo(true); f.code) return f;
        return SendToEncoder(nullptr);
    }

    // Queues `samples` of silence for the encoder.
    Failure AddSilence(int samples) {
        uint8_t** silence = nullptr;
        if (av_samples_alloc_array_and_samples(&silence, nullptr, o_.channels, samples,
                                               enc_->sample_fmt, 0) < 0) {
            return Fail(kEncoderFailure, "out of memory");
        }
        av_samples_set_silence(silence, 0, samples, o_.channels, enc_->sample_fmt);
        const int written = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(silence), samples);
        av_freep(&silence[0]);
        av_freep(&silence);
        if (written < samples) return Fail(kEncoderFailure, "out of memory");
        return {};
    }

    // Takes every decoded frame and passes it on.
    Failure Drain() {
        for (;;) {
            const int err = avcodec_receive_frame(dec_, decoded_);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
            if (err < 0) return InputFailure("", err);
            Failure f = Resample(const_cast<const uint8_t**>(decoded_->extended_data),
                                 decoded_->nb_samples);
            av_frame_unref(decoded_);
            if (f.code) return f;
            if ((f = EncodeFifo(false)).code) return f;
        }
    }

    Failure Resample(const uint8_t** data, int samples) {
        for (;;) {
            const int room = swr_get_out_samples(swr_, samples);
            if (room <= 0) return {};
            if (room > convertedRoom_) {
                if (converted_) av_freep(&converted_[0]);
                av_freep(&converted_);
                if (av_samples_alloc_array_and_samples(&converted_, nullptr, o_.channels, room,
                                                       enc_->sample_fmt, 0) < 0) {
                    return Fail(kEncoderFailure, "out of memory");
                }
                convertedRoom_ = room;
            }
            const int made = swr_convert(swr_, converted_, room, data, samples);
            if (made < 0) return Fail(kEncoderFailure, "resampling failed: " + Reason(made));
            if (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), made) < made) {
                return Fail(kEncoderFailure, "out of memory");
            }
            trackSamples_ += made;
            // Flushing may take more than one call; feeding takes one.
            if (data || made == 0) return {};
        }
    }

    // Encodes whole frames from the fifo, and at the end the short rest.
    Failure EncodeFifo(bool last) {
        const int frameSize = enc_->frame_size;
        while (av_audio_fifo_size(fifo_) >= frameSize ||
               (last && av_audio_fifo_size(fifo_) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(fifo_));
            av_frame_unref(encoded_);
            encoded_->nb_samples = n;
            encoded_->format = enc_->sample_fmt;
            encoded_->sample_rate = enc_->sample_rate;
            if (av_channel_layout_copy(&encoded_->ch_layout, &enc_->ch_layout) < 0 ||
                av_frame_get_buffer(encoded_, 0) < 0) {
                return Fail(kEncoderFailure, "out of memory");
            }
            if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(encoded_->data), n) < n) {
                return Fail(kEncoderFailure, "cannot take samples from the queue");
            }
            encoded_->pts = nextPts_;
            nextPts_ += n;
            if (Failure f = SendToEncoder(encoded_); f.code) return f;
        }
        return {};
    }

    // Sends one frame (nullptr: the end) and writes every packet the encoder gives back.
    Failure SendToEncoder(AVFrame* frame) {
        int err = avcodec_send_frame(enc_, frame);
        if (err < 0) return Fail(kEncoderFailure, "encoding failed: " + Reason(err));
        for (;;) {
            err = avcodec_receive_packet(enc_, packet_);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
            if (err < 0) return Fail(kEncoderFailure, "encoding failed: " + Reason(err));
            av_packet_rescale_ts(packet_, enc_->time_base, out_->streams[0]->time_base);
            packet_->stream_index = 0;
            err = av_interleaved_write_frame(out_, packet_);
            av_packet_unref(packet_);
            if (err < 0) return OutputFailure(err);
            if (out_->pb->error < 0) return OutputFailure(out_->pb->error);
        }
    }

    // The trailer, the last flush and the close: each can be where a full disk shows.
    Failure Finish() {
        int err = av_write_trailer(out_);
        if (err < 0) return OutputFailure(err);
        avio_flush(out_->pb);
        if (out_->pb->error < 0) return OutputFailure(out_->pb->error);
        if ((err = avio_closep(&out_->pb)) < 0) return OutputFailure(err);
        TakeModeOf(o_.output, part_);
        if (std::rename(part_.c_str(), o_.output.c_str()) != 0) {
            return Fail(kOutputUnwritable, "cannot rename \"" + part_ + "\" to \"" + o_.output +
                                               "\": " + std::strerror(errno));
        }
        return {};
    }

    const Options& o_;
    const std::string part_;
    AVFormatContext* in_ = nullptr;
    AVFormatContext* out_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVFrame* encoded_ = nullptr;
    uint8_t** converted_ = nullptr;
    int convertedRoom_ = 0;
    int streamIndex_ = -1;
    int64_t nextPts_ = 0;
    int64_t trackSamples_ = 0;  // the track's own samples, silence added aside
};

// The file being written, for the signal handler: a stop by SIGTERM (the program that started
// the utility ended) or Ctrl+C removes it, so no half-made file is left behind.
char gPartPath[4096];

void RemovePartAndEnd(int sig) {
    if (gPartPath[0]) unlink(gPartPath);
    _exit(128 + sig);
}

// A new empty file of a short name beside OUTPUT, made now so that the name is ours: a long
// OUTPUT name plus a suffix could pass the file system's limit of a name, while this one fits
// wherever OUTPUT fits. It is made with the mode any new file of the user gets (0666 under the
// umask, and the folder's default ACL), which the finished output keeps: a temporary file's
// private 0600 would make the output unreadable to everyone else. Empty when the folder takes no
// new file (errno then tells why).
std::string MakePartFile(const std::string& output) {
    const std::string::size_type slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + ".wm8eutil-";
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

int Encode(const Options& options, std::string& error) {
    av_log_set_callback(KeepLastError);
    TakeLastLog();
    const std::string part = MakePartFile(options.output);
    if (part.empty()) {
        error = "cannot write \"" + options.output + "\": " + std::strerror(errno);
        return kOutputUnwritable;
    }
    if (part.size() < sizeof gPartPath) {
        std::memcpy(gPartPath, part.c_str(), part.size() + 1);
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, RemovePartAndEnd);
    }
    Failure failure;
    {
        Encoder encoder(options, part);
        failure = encoder.Run();
    }  // closes every file before the clean-up below
    if (failure.code != kDone) {
        // unlink, never remove(): a folder of that name is not ours to delete. OUTPUT is left as
        // it was: the utility removes only what it made.
        unlink(part.c_str());
        error = failure.message;
    }
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    gPartPath[0] = '\0';
    return failure.code;
}

}  // namespace wm8eutil
