#include "track_fixtures.h"

#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "tracks/split_plan.h"
#include "tracks/track_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using tracks::CopyMethod;
using tracks::TrackSpan;

// Frame-dependent samples, so that a track cut one frame off shows.
tracktest::Samples Ramp() {
    return [](int64_t f) {
        return std::pair{int((f * 7) % 65536) - 32768, int((f * 13 + 5) % 65536) - 32768};
    };
}

uint32_t U32(const QByteArray& b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
uint16_t U16(const QByteArray& b, int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }

class SplitModelTest : public ::testing::Test {
protected:
    // Writes the recording and opens it for the writer.
    audio::WavLayout Record(const tracktest::Layout& l, int64_t frames) {
        path = home.File("recording.wav");
        EXPECT_TRUE(tracktest::WriteRecording(path, l, frames, Ramp()));
        const auto layout = audio::ReadWavLayout(QFile::encodeName(path).toStdString());
        EXPECT_TRUE(layout.has_value());
        recording = testsupport::ReadFile(path);
        if (fd >= 0) ::close(fd);
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        return layout.value_or(audio::WavLayout{});
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
    }
    // The recording's sample bytes of frames [first, first + count).
    QByteArray Frames(const audio::WavLayout& l, int64_t first, int64_t count) const {
        return recording.mid(qsizetype(l.dataOffset + first * l.blockAlign), qsizetype(count * l.blockAlign));
    }

    testsupport::TempHome home;
    QString path;
    QByteArray recording;
    int fd = -1;
};

TEST(SplitPlan, EachStartAndLengthIsRoundedOnItsOwn) {
    // Marks 15–1515 and 1650–4150 at 50 units per second; 25 and 75 units are exact halves.
    const auto plan = tracks::PlanTracks({{15, 1500}, {1650, 2500}, {25, 25}, {75, 75}, {-40, 10}}, 50);
    const TrackSpan want[] = {{0, 30}, {33, 50}, {0, 0}, {2, 2}, {0, 0}};
    ASSERT_EQ(plan.size(), std::size(want));
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan[i].startSeconds, want[i].startSeconds);
        EXPECT_EQ(plan[i].lengthSeconds, want[i].lengthSeconds);
    }
}

TEST(SplitPlan, BitesizeAlwaysGivesAPositiveBoundedPiece) {
    const struct { const char* text; int64_t bytes; } cases[] = {
        {"16777216", 16777216}, {"1000000", 1000000}, {"2.5", 2}, {"0", 16777216}, {"-5", 16777216},
        {"abc", 16777216}, {"", 16777216}, {"0.2", 16777216}, {"1e12", 64 << 20}, {"67108865", 64 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tracks::ChunkBytesFrom(c.text), c.bytes);
    }
}

TEST(SplitPlan, TrackFilesAreNamedWithACapital) {
    EXPECT_EQ(tracks::TrackFileName("/r/", 3), "/r/Track 3.wav");
}

TEST(TrackWriter, HeaderOfThirtySeconds) {
    const QByteArray h = tracks::WaveHeader(2, 44100, 16, 30 * 44100);
    ASSERT_EQ(h.size(), 44);
    EXPECT_EQ(h.left(4), "RIFF");
    EXPECT_EQ(U32(h, 4), 5292036u);
    EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(h, 16), 16u);
    EXPECT_EQ(U16(h, 20), 1u);
    EXPECT_EQ(U16(h, 22), 2u);
    EXPECT_EQ(U32(h, 24), 44100u);
    EXPECT_EQ(U32(h, 28), 176400u);
    EXPECT_EQ(U16(h, 32), 4u);
    EXPECT_EQ(U16(h, 34), 16u);
    EXPECT_EQ(h.mid(36, 4), "data");
    EXPECT_EQ(U32(h, 40), 5292000u);
    // Mono 8-bit: one byte a frame.
    const QByteArray m = tracks::WaveHeader(1, 8000, 8, 8000);
    EXPECT_EQ(U32(m, 28), 8000u);
    EXPECT_EQ(U16(m, 32), 1u);
    EXPECT_EQ(U32(m, 40), 8000u);
    // Past 32 bits the fields hold their largest value instead of wrapping.
    EXPECT_EQ(U32(tracks::WaveHeader(2, 44100, 16, int64_t(1) << 31), 40), 0xFFFFFFFFu);
}

// The two tracks of marks 15–1515 and 1650–4150 hold exactly frames 0–1,322,999 and
// 1,455,300–3,660,299, whichever copy and piece size cut them.
TEST_F(SplitModelTest, TracksHoldTheirFramesWithEveryCopyAndPieceSize) {
    const audio::WavLayout l = Record({}, 84 * 44100);
    const auto plan = tracks::PlanTracks({{15, 1500}, {1650, 2500}}, 50);
    const struct { const char* name; CopyMethod method; int64_t chunk; } cases[] = {
        {"copy_file_range, 16 MiB", CopyMethod::Auto, 16777216},
        {"copy_file_range, 1,000,000", CopyMethod::Auto, 1000000},
        {"read/write, 1,000,000", CopyMethod::ReadWrite, 1000000},
        {"read/write, 16 MiB", CopyMethod::ReadWrite, 16777216},
    };
    const int64_t first[] = {0, 1455300};
    const int64_t count[] = {1323000, 2205000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < plan.size(); ++i) {
            const QString file = home.File(QString("Track %1.wav").arg(i + 1));
            QFile::remove(file);  // as the split removes an earlier split's tracks
            const tracks::SplitError e = tracks::WriteTrackFile(
                fd, l, file, plan[i].startSeconds * 44100, plan[i].lengthSeconds * 44100, c.chunk, c.method);
            ASSERT_FALSE(e) << e.description.toStdString();
            const QByteArray bytes = testsupport::ReadFile(file);
            ASSERT_EQ(bytes.size(), 44 + count[i] * 4);
            EXPECT_EQ(bytes.left(44), tracks::WaveHeader(2, 44100, 16, count[i]));
            EXPECT_TRUE(bytes.mid(44) == Frames(l, first[i], count[i])) << "track " << i + 1;
        }
    }
}

// Frames × block align, not × 4; past the recording's end, silence of the sample size.
TEST_F(SplitModelTest, LayoutsAndMarksPastTheEnd) {
    const struct { const char* name; int channels, bits; int64_t start, length; char silence; } cases[] = {
        {"mono 8-bit inside", 1, 8, 1, 3, 0},
        {"mono 8-bit past the end", 1, 8, 8, 5, char(128)},
        {"stereo 16-bit past the end", 2, 16, 9, 3, 0},
        {"mono 16-bit starting past the end", 1, 16, 12, 2, 0},
    };
    const uint32_t rate = 8000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracktest::Layout layout;
        layout.channels = c.channels;
        layout.bits = c.bits;
        layout.rate = rate;
        const audio::WavLayout l = Record(layout, 10 * rate);
        const QString file = home.File("Track 1.wav");
        QFile::remove(file);
        // A piece that does not divide the track, so the silence takes several pieces too.
        ASSERT_FALSE(tracks::WriteTrackFile(fd, l, file, c.start * rate, c.length * rate, 3001));
        const QByteArray bytes = testsupport::ReadFile(file);
        const int64_t dataBytes = c.length * rate * l.blockAlign;
        ASSERT_EQ(bytes.size(), 44 + dataBytes);
        EXPECT_EQ(U32(bytes, 40), uint32_t(dataBytes));
        const int64_t present = std::clamp<int64_t>(10 - c.start, 0, c.length) * rate;
        EXPECT_TRUE(bytes.mid(44, qsizetype(present * l.blockAlign)) == Frames(l, c.start * rate, present));
        EXPECT_EQ(bytes.mid(qsizetype(44 + present * l.blockAlign)),
                  QByteArray(qsizetype(dataBytes - present * l.blockAlign), c.silence));
    }
}

// A track file is made new: a folder that is not there, or anything standing at the name (a file
// or a link someone else put there since the split removed the old tracks), fails the write with
// the system's error and is left as it was.
TEST_F(SplitModelTest, AFileThatCannotBeMadeReportsTheSystemError) {
    const audio::WavLayout l = Record({}, 4410);
    testsupport::WriteFile(home.File("theirs.wav"), "theirs");
    testsupport::WriteFile(home.File("Track 2.wav"), "theirs");
    ASSERT_EQ(::symlink(QFile::encodeName(home.File("theirs.wav")).constData(),
                        QFile::encodeName(home.File("Track 3.wav")).constData()), 0);
    const struct { const char* name; const char* file; int error; } cases[] = {
        {"missing folder", "missing/Track 1.wav", ENOENT},
        {"a file at the name", "Track 2.wav", EEXIST},
        {"a link at the name", "Track 3.wav", EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tracks::SplitError e = tracks::WriteTrackFile(fd, l, home.File(c.file), 0, 4410, 16777216);
        EXPECT_EQ(e.number, c.error);
        EXPECT_FALSE(e.description.isEmpty());
    }
    EXPECT_EQ(testsupport::ReadFile(home.File("Track 2.wav")), "theirs");
    EXPECT_EQ(testsupport::ReadFile(home.File("theirs.wav")), "theirs");
}

TEST_F(SplitModelTest, RecordingXmlForTwoTracks) {
    const QString folder = home.Path() + "/";
    const QString xml = home.File("recording.xml");
    settings::SetFlavour(settings::Flavour::Main);
    testsupport::WriteFile(xml, "left over from an earlier split\n");
    ASSERT_TRUE(tracks::WriteRecordingXml(xml, folder, 2));
    // The store's own layout: a new section's first key indented, the next one not.
    const QByteArray golden = QString(
        "<XML Version=\"Cobaltmere\">\r\n"
        "<Param Name=\"Tracks\" Value=\"2\" />\r\n"
        "<Track1>\r\n"
        "     <Param Name=\"Filename\" Value=\"%1Track 1.wav\" />\r\n"
        "<Param Name=\"Name\" Value=\"Track 1\" />\r\n"
        "</Track1>\r\n"
        "<Track2>\r\n"
        "     <Param Name=\"Filename\" Value=\"%1Track 2.wav\" />\r\n"
        "<Param Name=\"Name\" Value=\"Track 2\" />\r\n"
        "</Track2>\r\n"
        "</XML>\r\n").arg(folder).toUtf8();
    EXPECT_EQ(testsupport::ReadFile(xml).toStdString(), golden.toStdString());
}

TEST_F(SplitModelTest, DeletingTracksTakesOnlyTheNumberedFiles) {
    for (const char* name : {"Track 1.wav", "Track 2.wav", "Track 3.wav", "track 1.wav", "recording.wav"})
        testsupport::WriteFile(home.File(name), "x");
    EXPECT_TRUE(tracks::DeleteTrackFiles(home.Path() + "/", 4));
    for (const char* name : {"Track 1.wav", "Track 2.wav", "Track 3.wav"})
        EXPECT_FALSE(QFileInfo::exists(home.File(name))) << name;
    // Names are case-sensitive here: another file of the folder stays.
    EXPECT_TRUE(QFileInfo::exists(home.File("track 1.wav")));
    EXPECT_TRUE(QFileInfo::exists(home.File("recording.wav")));
}

}  // namespace
