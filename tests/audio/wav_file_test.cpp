// The WAV header reader: which files it accepts and where it finds their samples.
#include "platform/audio/wav_file.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <optional>

using namespace testsupport;

namespace {

struct Expect {
    int channels, bits, blockAlign;
    qint64 offset, dataBytes;
};

TEST(WavFile, AcceptsByTheHeaderScanAndFindsTheSamples) {
    const QByteArray second(176400, '\x11');  // one second of 16-bit stereo
    const QByteArray ragged = second + "\x22\x22";  // and half a frame
    const QByteArray text(40, 'x');
    // "data" as words inside an information list: the samples are in the chunk after it.
    const QByteArray listWithData = QByteArray("INFOICMT") + "old data here" + QByteArray(11, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<Expect> expect;  // nothing: rejected
    } cases[] = {
        {"canonical", WavBytes().Fmt(2, 44100, 16).DataHeader(176400).Samples(second).Bytes(),
         Expect{2, 16, 4, 44, 176400}},
        {"list chunk between fmt and data",
         WavBytes().Fmt(2, 44100, 16).Chunk("LIST", text).DataHeader(176400).Samples(second)
             .Bytes(),
         Expect{2, 16, 4, 44 + 48, 176400}},
        {"list chunk too long for the data search",
         WavBytes().Fmt(2, 44100, 16).Chunk("LIST", QByteArray(120, 'x')).DataHeader(176400)
             .Samples(second).Bytes(),
         std::nullopt},
        {"\"data\" inside an earlier chunk",
         WavBytes().Fmt(2, 44100, 16).Chunk("LIST", listWithData).DataHeader(176400)
             .Samples(second).Bytes(),
         Expect{2, 16, 4, 44 + 8 + listWithData.size(), 176400}},
        {"18-byte fmt chunk",
         WavBytes().Fmt(2, 44100, 16, 18).DataHeader(176400).Samples(second).Bytes(),
         Expect{2, 16, 4, 46, 176400}},
        {"odd-sized chunk and its pad byte before data",
         WavBytes().Fmt(2, 44100, 16).Chunk("junk", "abcde").DataHeader(176400).Samples(second)
             .Bytes(),
         Expect{2, 16, 4, 44 + 14, 176400}},
        {"data size 0: to the end in whole frames",
         WavBytes().Fmt(2, 44100, 16).DataHeader(0).Samples(ragged).Bytes(),
         Expect{2, 16, 4, 44, 176400}},
        {"data size at the largest value: to the end in whole frames",
         WavBytes().Fmt(2, 44100, 16).DataHeader(0xFFFFFFFFu).Samples(ragged).Bytes(),
         Expect{2, 16, 4, 44, 176400}},
        {"data size past the end: cut to whole frames",
         WavBytes().Fmt(2, 44100, 16).DataHeader(10'000'000).Samples(ragged).Bytes(),
         Expect{2, 16, 4, 44, 176400}},
        {"8-bit mono", WavBytes().Fmt(1, 22050, 8).DataHeader(1001).Samples(QByteArray(1001, 1))
             .Bytes(),
         Expect{1, 8, 1, 44, 1001}},
        {"16-bit mono", WavBytes().Fmt(1, 44100, 16).DataHeader(1000).Samples(QByteArray(1001, 1))
             .Bytes(),
         Expect{1, 16, 2, 44, 1000}},
        {"3 channels", WavBytes().Fmt(3, 44100, 16).DataHeader(600).Samples(QByteArray(600, 1))
             .Bytes(),
         std::nullopt},
        {"24 bits", WavBytes().Fmt(2, 44100, 24).DataHeader(600).Samples(QByteArray(600, 1))
             .Bytes(),
         std::nullopt},
        {"rate 0", WavBytes().Fmt(2, 0, 16).DataHeader(400).Samples(QByteArray(400, 1)).Bytes(),
         std::nullopt},
        {"block align 0",
         WavBytes().Fmt(2, 44100, 16, 16, 0).DataHeader(400).Samples(QByteArray(400, 1)).Bytes(),
         std::nullopt},
        {"block align not channels x bits / 8",
         WavBytes().Fmt(2, 44100, 16, 16, 2).DataHeader(400).Samples(QByteArray(400, 1)).Bytes(),
         std::nullopt},
        {"cut inside the header",
         WavBytes().Fmt(2, 44100, 16).DataHeader(400).Bytes().left(38), std::nullopt},
        {"empty file", QByteArray(), std::nullopt},
    };
    testsupport::TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.File("case.wav");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        std::string why = "stale";
        const auto w = audio::ReadWavLayout(QFile::encodeName(path).toStdString(), &why);
        if (!c.expect) {
            EXPECT_FALSE(w);
            EXPECT_FALSE(why.empty() || why == "stale") << "a reason is given";
            continue;
        }
        ASSERT_TRUE(w) << why;
        EXPECT_EQ(w->channels, c.expect->channels);
        EXPECT_EQ(w->bits, c.expect->bits);
        EXPECT_EQ(w->blockAlign, c.expect->blockAlign);
        EXPECT_EQ(w->dataOffset, c.expect->offset);
        EXPECT_EQ(w->dataBytes, c.expect->dataBytes);
        EXPECT_EQ(w->frames, c.expect->dataBytes / c.expect->blockAlign);
        EXPECT_EQ(w->sampleRate, w->channels == 1 && w->bits == 8 ? 22050u : 44100u);
        EXPECT_TRUE(why.empty());
    }

    std::string why;
    EXPECT_FALSE(audio::ReadWavLayout(QFile::encodeName(home.File("missing.wav")).toStdString(),
                                      &why));
    EXPECT_FALSE(why.empty());
}

// The data search's limit, exactly: a "d" that is not followed by "ata" is stepped over while it
// comes within the 90th byte of an attempt; later, the file is rejected.
TEST(WavFile, DataSearchGivesUpAfterTheNinetiethByte) {
    testsupport::TempHome home;
    // Filler after the format fields, then "data": the first attempt meets the "d" of "data"
    // at byte filler + 1 of the search.
    for (int filler : {0, 89, 90, 99, 150}) {
        SCOPED_TRACE(filler);
        const QByteArray bytes = WavBytes().Fmt(2, 44100, 16).Bytes() + QByteArray(filler, 'x') +
                                 "data" + QByteArray(4, '\0') + QByteArray(400, 1);
        const QString path = home.File("search.wav");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const auto w = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
        // With the "d" at byte 100 the attempt still found it; beyond 100 no "d" came at all.
        EXPECT_EQ(bool(w), filler < 100) << "a found chunk is taken wherever its d stands";
        // A "d" not followed by "ata" at the same places decides by the count.
        const QByteArray decoy = WavBytes().Fmt(2, 44100, 16).Bytes() + QByteArray(filler, 'x') +
                                 "dxxxdata" + QByteArray(4, '\0') + QByteArray(400, 1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(decoy);
        f.close();
        const auto d = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
        EXPECT_EQ(bool(d), filler + 1 <= 90) << "a stray d within 90 bytes is stepped over";
        if (d) {
            EXPECT_EQ(d->dataOffset, 36 + filler + 12);
        }
    }
}

// A take longer than the 32-bit size field counts (some 6.7 hours of CD sound) holds the field
// at its largest value; the reader counts the samples to the end of the file in 64 bits. The
// file is sparse, so it takes no room.
TEST(WavFile, ATakeBeyondFourGigabytesIsCountedInFull) {
    testsupport::TempHome home;
    const QString path = home.File("long.wav");
    ASSERT_TRUE(WavBytes().Fmt(2, 44100, 16).DataHeader(0xFFFFFFFFu).Write(path));
    const qint64 data = 5'000'000'000;
    ASSERT_TRUE(QFile::resize(path, 44 + data + 3));
    const auto w = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->dataOffset, 44);
    EXPECT_EQ(w->dataBytes, data);
    EXPECT_EQ(w->frames, data / 4);
}

// A hostile file: a format chunk, then 200 MB of "d" bytes and no data chunk, once as a chunk
// whose size is right and once as bytes no chunk accounts for. Both are refused, in a few
// kilobytes of memory; the first by following the chunk sizes, without reading the chunk.
TEST(WavFile, AHugeFileWithoutDataIsRefusedInBoundedMemoryAndTime) {
    testsupport::TempHome home;
    constexpr qint64 kFiller = 200 << 20;
    const QByteArray block(1 << 20, 'd');
    for (const bool asChunk : {true, false}) {
        SCOPED_TRACE(asChunk ? "a junk chunk" : "bytes outside any chunk");
        const QString path = home.File("hostile.wav");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray head = WavBytes().Fmt(2, 44100, 16).Bytes();
        if (asChunk) {
            head += "junk";
            const quint32 size = quint32(kFiller);
            head.append(reinterpret_cast<const char*>(&size), 4);  // little-endian here
        }
        const quint32 riffSize = quint32(head.size() - 8 + kFiller);
        head.replace(4, 4, QByteArray(reinterpret_cast<const char*>(&riffSize), 4));
        ASSERT_EQ(f.write(head), head.size());
        for (qint64 written = 0; written < kFiller; written += block.size())
            ASSERT_EQ(f.write(block), block.size());
        f.close();

        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer t;
        t.start();
        std::string why;
        EXPECT_FALSE(audio::ReadWavLayout(QFile::encodeName(path).toStdString(), &why));
        const qint64 ms = t.elapsed();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(why, asChunk ? "no data chunk" : "the header is cut short");
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes of memory, not the file";
        if (asChunk) {
            EXPECT_LT(ms, 1000) << "the chunk sizes are followed, not the bytes inside";
        }
        QFile::remove(path);
    }
}

}  // namespace
