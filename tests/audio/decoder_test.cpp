// PCM sources: a WAV file comes out as stored, and with a target format every file, WAV of
// any layout and MP3 alike, comes out in exactly that format and about its own length.
#include "platform/audio/decoder.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace testsupport;

namespace {

// Totals that DrainCd gathers from one pass over a source, compared by the tests against the
// file's length and the tone's loudness.
struct Drained {
    qint64 bytes = 0;
    int peak = 0;           // of the 16-bit samples
    bool channelsEqual = true;
};

// Reads the whole source in blocks; the samples are 16-bit stereo.
Drained DrainCd(audio::PcmSource& src) {
    Drained d;
    // 64 KiB is a multiple of 4, so a full block always holds whole stereo frames.
    std::vector<uint8_t> buf(64 * 1024);
    for (;;) {
        const size_t got = src.Read(buf.data(), buf.size());
        // A 16-bit stereo frame is 4 bytes; a source that split a frame across reads would fail
        // here.
        EXPECT_EQ(got % 4, 0u) << "whole frames only";
        d.bytes += qint64(got);
        for (size_t i = 0; i + 3 < got; i += 4) {
            // Little-endian: the low byte comes first, and the cast to int16_t restores the sign.
            const auto l = int16_t(buf[i] | (buf[i + 1] << 8));
            const auto r = int16_t(buf[i + 2] | (buf[i + 3] << 8));
            d.peak = std::max({d.peak, std::abs(int(l)), std::abs(int(r))});
            // One step of difference is allowed for rounding in the conversion.
            if (std::abs(l - r) > 1)
                d.channelsEqual = false;
        }
        // A short read is taken as the end; a block that fills the buffer exactly at the end costs
        // one more read, which returns 0.
        if (got < buf.size())
            break;
    }
    return d;
}

TEST(Decoder, EveryFileComesOutInTheTargetFormat) {
    testsupport::TempHome home;
    const struct {
        const char* name;
        int channels;
        quint32 rate;
        int bits;
        // For 8-bit files the loudness is on the 0..255 scale, so 100 becomes 100 * 256 = 25600
        // once widened to 16 bits.
        int peak;        // on the file's own scale
        int expectPeak;  // on the 16-bit scale
    } cases[] = {
        {"u8-mono-22050.wav", 1, 22050, 8, 100, 100 * 256},
        {"s16-mono-44100.wav", 1, 44100, 16, 12000, 12000},
        {"s16-stereo-48000.wav", 2, 48000, 16, 12000, 12000},
        {"s16-stereo-44100.mp3", 2, 44100, 16, 12000, 12000},
    };
    const double seconds = 3.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.File(c.name);
        // An MP3 case first writes the tone as WAV, then encodes it with lame at 192 kbps, which
        // must be installed.
        if (path.endsWith(".mp3")) {
            const QString wav = home.File("for-mp3.wav");
            ASSERT_TRUE(WriteTone(wav, c.channels, c.rate, c.bits, seconds, c.peak));
            QProcess lame;
            lame.start("lame", {"--quiet", "-b", "192", wav, path});
            ASSERT_TRUE(lame.waitForFinished(30000) && lame.exitCode() == 0);
        } else {
            ASSERT_TRUE(WriteTone(path, c.channels, c.rate, c.bits, seconds, c.peak));
        }

        std::string error;
        auto src = audio::OpenPcmSource(QFile::encodeName(path).toStdString(), &error,
                                        &audio::kCdFormat);
        ASSERT_TRUE(src) << error;
        EXPECT_TRUE(src->Format() == audio::kCdFormat);
        EXPECT_NEAR(src->LengthSeconds(), seconds, 0.1);
        Drained d = DrainCd(*src);
        // kCdFormat is 44100 Hz, 2 channels, 2 bytes, so 176400 bytes per second; 3 s is about
        // 529200 bytes.
        EXPECT_NEAR(d.bytes / 176400.0, seconds, 0.1) << "about the file's length";
        // A tolerance of 10 %, e.g. 12000 ± 1200.
        EXPECT_NEAR(d.peak, c.expectPeak, c.expectPeak * 0.1) << "the tone at its loudness";
        EXPECT_TRUE(d.channelsEqual) << "the same tone on both channels";

        // A seek goes on converting from the second asked for.
        src->Seek(2.0);
        d = DrainCd(*src);
        // After seeking to 2.0 of 3 seconds, about 176400 bytes remain.
        EXPECT_NEAR(d.bytes / 176400.0, seconds - 2.0, 0.1);
    }
}

TEST(Decoder, WithoutATargetAWavComesOutAsStored) {
    testsupport::TempHome home;
    const struct {
        int channels;
        quint32 rate;
        int bits;
        audio::SampleType type;
    } cases[] = {
        {1, 22050, 8, audio::SampleType::U8},
        {1, 44100, 16, audio::SampleType::S16LE},
        {2, 48000, 16, audio::SampleType::S16LE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.rate << " Hz, " << c.bits);
        const QByteArray samples = ToneSamples(c.channels, c.rate, c.bits, 1.0, 100);
        // Each case overwrites the same file.
        const QString path = home.File("stored.wav");
        ASSERT_TRUE(WavBytes().Fmt(c.channels, c.rate, c.bits).DataHeader(quint32(samples.size()))
                        .Samples(samples).Write(path));
        std::string error;
        auto src = audio::OpenPcmSource(QFile::encodeName(path).toStdString(), &error);
        ASSERT_TRUE(src) << error;
        const audio::PcmFormat f = src->Format();
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.rate, c.rate);
        // The spare 4096 bytes let a source that yields more than was stored show it in got.
        QByteArray out(samples.size() + 4096, '\0');
        const size_t got = src->Read(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
        EXPECT_EQ(out.left(int(got)), samples) << "byte for byte";
    }
}

}  // namespace
