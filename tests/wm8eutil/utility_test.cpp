// The real utility on generated audio: what ffprobe reads back from its file, its exit code and
// single stderr line for each failure, and a full disk (a file-size limit) leaving nothing.
#include "support/test_files.h"
#include "support/wav_fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct Outcome {
    int exitCode = -1;
    QString err;
};

// `umask` < 0: the child keeps this process's umask.
Outcome RunUtility(const QStringList& args, qint64 fileSizeLimit = 0, int umaskBits = -1) {
    QProcess p;
    p.setChildProcessModifier([fileSizeLimit, umaskBits] {
        if (fileSizeLimit > 0) {
            // A full disk without root: writes beyond the limit fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (umaskBits >= 0) umask(static_cast<mode_t>(umaskBits));
    });
    p.start(QStringLiteral(PW_WM8EUTIL), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QJsonObject Probe(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    if (!p.waitForFinished(60000)) return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Wm8eutil : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(testsupport::WriteToneWav(In(), 3.0, 12000));
    }
    QString In() const { return dir_.filePath("Track 1.wav"); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Files the utility writes aside before its output is complete.
    QStringList PartFiles() const {
        return QDir(dir_.path()).entryList({".wm8eutil-*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir dir_;
};

TEST_F(Wm8eutil, WritesWmav2WithTheFourTags) {
    const QString out = Path("Rock: Live.wma");  // a colon must not read as a protocol
    const Outcome r = RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2", "-title",
                              "Tïtle \"x\"", "-author", "-o", "-copyright", "Rock & Roll",
                              "-description", "東京"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(PartFiles().isEmpty());
    const QJsonObject probe = Probe("file:" + out);
    const QJsonArray streams = probe["streams"].toArray();
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject audio = streams[0].toObject();
    EXPECT_EQ(audio["codec_name"].toString(), "wmav2");
    EXPECT_EQ(audio["sample_rate"].toString(), "44100");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["bit_rate"].toString(), "128000");
    const QJsonObject format = probe["format"].toObject();
    EXPECT_EQ(format["format_name"].toString(), "asf");
    // Three seconds and the few blocks of silence around the track.
    EXPECT_GE(format["duration"].toString().toDouble(), 3.0);
    EXPECT_LE(format["duration"].toString().toDouble(), 3.0 + 3 * 2048 / 44100.0 + 0.002);
    const QJsonObject tags = format["tags"].toObject();
    EXPECT_EQ(tags["title"].toString(), "Tïtle \"x\"");
    EXPECT_EQ(tags["artist"].toString(), "-o");
    EXPECT_EQ(tags["copyright"].toString(), "Rock & Roll");
    EXPECT_EQ(tags["comment"].toString(), "東京");
}

TEST_F(Wm8eutil, ResamplesAnyInputToTheSetting) {
    struct Case {
        const char* name;
        QStringList make;  // ffmpeg arguments producing the input (empty: the WAV fixture)
        QString input, setting;
        int rate, channels;
        QString bitRate;
    };
    const Case cases[] = {
        {"16-bit stereo WAV to 22 kHz mono", {}, In(), "64_22_1", 22050, 1, "64000"},
        {"48 kHz mono FLAC to 44 kHz stereo",
         {"-f", "lavfi", "-i", "sine=f=330:d=2:sample_rate=48000", "-ac", "1", Path("in.flac")},
         Path("in.flac"), "96_44_2", 44100, 2, "96000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make.isEmpty()) {
            ASSERT_TRUE(Ffmpeg(c.make));
        }
        const QString out = Path("out.wma");
        const Outcome r = RunUtility({"-a_setting", c.setting, "-output", out, "-input", c.input});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject audio = Probe(out)["streams"].toArray()[0].toObject();
        EXPECT_EQ(audio["codec_name"].toString(), "wmav2");
        EXPECT_EQ(audio["sample_rate"].toString().toInt(), c.rate);
        EXPECT_EQ(audio["channels"].toInt(), c.channels);
        EXPECT_EQ(audio["bit_rate"].toString(), c.bitRate);
    }
}

TEST_F(Wm8eutil, EachFailureHasItsCodeOneLineAndLeavesNoFile) {
    testsupport::WriteFile(Path("notes.wav"), "not audio at all");
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* says;
    };
    const QString out = Path("out.wma");
    const Case cases[] = {
        {"unknown option", {"-input", In(), "-output", out, "-a_setting", "128_44_2", "-q", "2"}, 1,
         "unknown option"},
        {"missing value", {"-input", In(), "-output", out, "-a_setting"}, 1, "needs a value"},
        {"a profile without a leading number", {"-input", In(), "-output", out, "-a_setting", "0_44_2"},
         1, "bad -a_setting"},
        {"a rate the encoder refuses", {"-input", In(), "-output", out, "-a_setting", "16_44_2"}, 1,
         "bitrate too low"},
        {"missing input", {"-input", Path("none.wav"), "-output", out, "-a_setting", "128_44_2"}, 2,
         "cannot read input"},
        {"input that is no audio", {"-input", Path("notes.wav"), "-output", out, "-a_setting", "128_44_2"},
         2, "cannot read input"},
        {"missing output folder",
         {"-input", In(), "-output", Path("none/out.wma"), "-a_setting", "128_44_2"}, 3,
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunUtility(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.startsWith("wm8eutil: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(PartFiles().isEmpty());
    }
    // A file of the output's name from before is the user's: a failed run leaves it as it was.
    testsupport::WriteFile(out, "old");
    EXPECT_EQ(RunUtility({"-input", Path("none.wav"), "-output", out, "-a_setting", "128_44_2"})
                  .exitCode, 2);
    EXPECT_EQ(testsupport::ReadFile(out), QByteArray("old"));
    EXPECT_TRUE(PartFiles().isEmpty());
}

// Sound as the tests compare it: one vector of samples (full scale ±1) per channel.
struct Sound {
    int rate = 0;
    std::vector<std::vector<float>> channels;
    qint64 Frames() const { return channels.empty() ? 0 : qint64(channels[0].size()); }
};

// A sweep from 200 Hz to a quarter of the rate at half scale, sounding from the first frame to
// the last: an attack at the very start, a tone that ends abruptly, and a cross-correlation with
// a single sharp peak. The second channel sweeps down, so the channels cannot be mixed up.
Sound Sweep(int channels, int rate, qint64 frames) {
    Sound sound{rate, std::vector<std::vector<float>>(channels, std::vector<float>(frames))};
    const double seconds = double(frames) / rate;
    const double low = 200, high = rate / 4.0;
    for (int c = 0; c < channels; ++c) {
        const double from = c == 0 ? low : high, to = c == 0 ? high : low;
        for (qint64 k = 0; k < frames; ++k) {
            const double t = double(k) / rate;
            const double phase = 2 * M_PI * (from * t + (to - from) * t * t / (2 * seconds));
            // Stored as 16-bit samples: the comparison starts from the same values.
            sound.channels[c][k] = float(std::lround(0.5 * std::sin(phase) * 32767) / 32768.0);
        }
    }
    return sound;
}

bool WriteWav(const QString& path, const Sound& sound) {
    const int channels = int(sound.channels.size());
    QByteArray samples;
    samples.reserve(int(sound.Frames() * channels * 2));
    for (qint64 k = 0; k < sound.Frames(); ++k) {
        for (int c = 0; c < channels; ++c) {
            const qint16 v = qint16(std::lround(sound.channels[c][k] * 32768.0));
            samples.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        }
    }
    return testsupport::WavBytes()
        .Fmt(channels, quint32(sound.rate), 16)
        .DataHeader(quint32(samples.size()))
        .Samples(samples)
        .Write(path);
}

// Decodes every packet of the file's audio with the FFmpeg libraries as a plain player does:
// whatever the decoder gives out, in order, with no trimming of its own. Empty on a failure.
Sound DecodeWithFfmpeg(const QString& path) {
    Sound sound;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName("file:" + path).constData(), nullptr, nullptr) < 0) {
        return {};
    }
    AVCodecContext* dec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    const int stream = avformat_find_stream_info(in, nullptr) < 0
                           ? -1
                           : av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        const AVCodecParameters* par = in->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok = dec && avcodec_parameters_to_context(dec, par) >= 0 && avcodec_open2(dec, codec, nullptr) >= 0;
    }
    auto take = [&] {
        while (ok && avcodec_receive_frame(dec, frame) == 0) {
            const int channels = frame->ch_layout.nb_channels;
            const auto format = AVSampleFormat(frame->format);
            if (format != AV_SAMPLE_FMT_FLTP && format != AV_SAMPLE_FMT_FLT) ok = false;
            sound.rate = frame->sample_rate;
            sound.channels.resize(channels);
            for (int c = 0; ok && c < channels; ++c) {
                for (int k = 0; k < frame->nb_samples; ++k) {
                    const float* data = reinterpret_cast<const float*>(frame->extended_data[0]);
                    sound.channels[c].push_back(
                        format == AV_SAMPLE_FMT_FLTP
                            ? reinterpret_cast<const float*>(frame->extended_data[c])[k]
                            : data[k * channels + c]);
                }
            }
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(dec, packet) < 0) ok = false;
        av_packet_unref(packet);
        take();
    }
    if (ok && avcodec_send_packet(dec, nullptr) >= 0) take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&in);
    return ok ? sound : Sound{};
}

// The packets of the file; -1 when it cannot be read.
int CountPackets(const QString& path) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName("file:" + path).constData(), nullptr, nullptr) < 0) {
        return -1;
    }
    AVPacket* packet = av_packet_alloc();
    int count = 0;
    while (av_read_frame(in, packet) >= 0) {
        ++count;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    return count;
}

// The shift s in [-range, range] at which decoded[k] and original[k + s] correlate best, over
// the first `span` frames of the decoded sound.
int BestShift(const std::vector<float>& original, const std::vector<float>& decoded, int range,
              qint64 span) {
    double best = -1;
    int at = 0;
    const qint64 n = std::min<qint64>(span, qint64(decoded.size()));
    for (int s = -range; s <= range; ++s) {
        double sum = 0;
        for (qint64 k = std::max<qint64>(0, -s); k < n && k + s < qint64(original.size()); ++k) {
            sum += double(decoded[k]) * original[k + s];
        }
        if (sum > best) {
            best = sum;
            at = s;
        }
    }
    return at;
}

// How closely the decoded frames [from, to) follow the original, in dB (signal over error).
double Snr(const Sound& original, const Sound& decoded, qint64 from, qint64 to) {
    double signal = 0, error = 0;
    for (size_t c = 0; c < original.channels.size(); ++c) {
        for (qint64 k = from; k < to; ++k) {
            const double o = original.channels[c][k];
            const double d = k < decoded.Frames() ? decoded.channels[c][k] : 0.0;
            signal += o * o;
            error += (o - d) * (o - d);
        }
    }
    return 10 * std::log10(signal / std::max(error, 1e-20));
}

// The root mean square of frames [from, to) over all channels; 0 for none.
double Rms(const Sound& sound, qint64 from, qint64 to) {
    double sum = 0;
    for (const std::vector<float>& channel : sound.channels) {
        for (qint64 k = from; k < to; ++k) sum += double(channel[k]) * channel[k];
    }
    const double n = double(to - from) * double(sound.channels.size());
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// Decoded with FFmpeg, a WMA file starts with its track's first frame and holds every frame of
// it: a song that starts at its mark keeps its attack, and its last moment is rebuilt as well as
// any other (a block needs the packet after it). What follows the track is silence of less than
// two blocks, and the header's duration counts the blocks written.
TEST_F(Wm8eutil, DecodedTheTrackStartsAtItsFirstFrameAndKeepsItsLast) {
    struct Case {
        const char* name;
        int channels, rate;
        qint64 frames;
        const char* setting;
        int block;  // the encoder's block at that rate
    };
    const Case cases[] = {
        {"stereo 44.1 kHz, three seconds", 2, 44100, 132300, "128_44_2", 2048},
        {"mono 22.05 kHz", 1, 22050, 50000, "64_22_1", 1024},
        {"stereo 22.05 kHz", 2, 22050, 33333, "64_22_2", 1024},
        {"mono 44.1 kHz, whole blocks", 1, 44100, 20 * 2048, "96_44_1", 2048},
        {"shorter than a block", 2, 44100, 1000, "128_44_2", 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sound original = Sweep(c.channels, c.rate, c.frames);
        const QString wav = Path("sweep.wav"), out = Path("sweep.wma");
        ASSERT_TRUE(WriteWav(wav, original));
        const Outcome r = RunUtility({"-input", wav, "-output", out, "-a_setting", c.setting});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Sound decoded = DecodeWithFfmpeg(out);
        ASSERT_EQ(decoded.rate, c.rate);
        ASSERT_EQ(int(decoded.channels.size()), c.channels);

        // Every frame is there, followed by less than two blocks.
        EXPECT_GE(decoded.Frames(), c.frames);
        EXPECT_LT(decoded.Frames(), c.frames + 2 * c.block);
        if (decoded.Frames() < c.frames) continue;
        for (int ch = 0; ch < c.channels; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(BestShift(original.channels[ch], decoded.channels[ch], 2 * c.block, 8 * c.block), 0);
        }
        // The frames after the track hold no more than the codec's ringing of its end.
        EXPECT_LT(Rms(decoded, c.frames, decoded.Frames()), 0.1 * Rms(original, 0, c.frames));
        // The first and the last block of the track come out whole; the margin is for the
        // codec's own noise at an abrupt start and end, strongest in a track of one block.
        EXPECT_GT(Snr(original, decoded, 0, std::min<qint64>(c.block, c.frames)), 12.0) << "the first block";
        EXPECT_GT(Snr(original, decoded, std::max<qint64>(0, c.frames - c.block), c.frames), 12.0)
            << "the last block";

        // The header's duration: the track, the block of silence before it and the silence
        // that completes its last block and follows it.
        const double duration = Probe(out)["format"].toObject()["duration"].toString().toDouble();
        EXPECT_GE(duration, double(c.frames) / c.rate);
        EXPECT_LE(duration, double(c.frames + 3 * c.block) / c.rate + 0.002);
    }
    // A track without a sample stays a stream without a packet, not one of silence.
    const QString empty = Path("empty.wav"), out = Path("empty.wma");
    ASSERT_TRUE(testsupport::WavBytes().Fmt(2, 44100, 16).DataHeader(0).Write(empty));
    const Outcome r = RunUtility({"-input", empty, "-output", out, "-a_setting", "128_44_2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(CountPackets(out), 0);
}

// The permission bits of a file, -1 when it is missing.
int Mode(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// A new output is readable as any new file of the user is: its mode follows the umask, never the
// private mode of a temporary file. A file written over keeps the mode its owner gave it.
TEST_F(Wm8eutil, TheOutputsModeFollowsTheUmaskOrTheFileItReplaces) {
    struct Case {
        const char* name;
        int umaskBits;
        int before;  // the mode of a file already at the output's place; -1: none
        int mode;
    };
    const Case cases[] = {
        {"umask 022", 022, -1, 0644},
        {"umask 002", 002, -1, 0664},
        {"umask 077", 077, -1, 0600},
        {"umask 0", 0, -1, 0666},
        {"over a private file", 022, 0600, 0600},
        {"over a group-writable file", 022, 0664, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Path("mode.wma");
        QFile::remove(out);
        if (c.before >= 0) {
            testsupport::WriteFile(out, "old");
            ASSERT_EQ(chmod(QFile::encodeName(out).constData(), static_cast<mode_t>(c.before)), 0);
        }
        const Outcome r =
            RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2"}, 0, c.umaskBits);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(out).size(), 3);
        EXPECT_EQ(Mode(out), c.mode) << "0" << QString::number(Mode(out), 8).toStdString();
        EXPECT_TRUE(PartFiles().isEmpty());
    }
}

// The file written aside fits wherever the output's name fits: an output name of 254 bytes
// (multibyte letters, as a long track name gives) is made.
TEST_F(Wm8eutil, AnOutputNameNearTheFileSystemsLimitIsMade) {
    const QString out = Path(QString(83, QChar(0x6771)) + "a.wma");
    ASSERT_EQ(QFile::encodeName(QFileInfo(out).fileName()).size(), 254);
    const Outcome r = RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GT(QFileInfo(out).size(), 0);
    EXPECT_TRUE(PartFiles().isEmpty());
}

TEST_F(Wm8eutil, AFullDiskExitsThreeAndLeavesNeitherFileNorPart) {
    ASSERT_TRUE(testsupport::WriteToneWav(Path("long.wav"), 10.0, 12000));
    const QString out = Path("full.wma");
    const QString whole = Path("whole.wma");
    ASSERT_EQ(RunUtility({"-input", Path("long.wav"), "-output", whole, "-a_setting", "128_44_2"})
                  .exitCode, 0);
    const qint64 size = QFileInfo(whole).size();
    // Limits early in the packets, halfway, and a few bytes short of the end, where only the
    // trailer (the index and the header rewritten with the final sizes) is still to come.
    for (qint64 limit : {qint64(4096), qint64(32768), size / 2, size - 64, size - 1}) {
        SCOPED_TRACE(limit);
        const Outcome r = RunUtility({"-input", Path("long.wav"), "-output", out, "-a_setting", "128_44_2"},
                                 limit);
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(PartFiles().isEmpty());
    }
}

}  // namespace
