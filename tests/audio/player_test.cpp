// The player against the private sound server: WAV, MP3 and WMA play with their length, seek
// and end; files it cannot play are refused.
#include "sound_fixtures.h"
#include "support/test_paths.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace soundtest;
using namespace testsupport;

namespace {

bool RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        player = audio::CreatePlayer();
        wav = home.File("tone.wav");
        mp3 = home.File("tone.mp3");
        wma = home.File("tone.wma");
        ASSERT_TRUE(WriteToneWav(wav, 4, 12000));
    }
    void TearDown() override {
        if (player)
            player->StopPlayback();
    }
    // The tone as MP3 (lame) and WMA (ffmpeg's wmav2), beside the WAV.
    void MakeMp3AndWma() {
        ASSERT_TRUE(RunTool("lame", {"--quiet", "-b", "128", wav, mp3}));
        ASSERT_TRUE(RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a",
                                       "wmav2", "-b:a", "128k", wma}));
    }
    // Waits until the player reports the end (length 0); false after timeoutMs.
    bool WaitForEnd(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (player->PlayLength() != 0) {
            if (t.elapsed() > timeoutMs)
                return false;
            SleepMs(50);
        }
        return true;
    }
    // The positions read while waiting: the first one past the mark (the last one read when the
    // wait gave up), and the lowest one.
    struct Positions {
        double reached = 0;
        double lowest = 0;
    };
    // Waits until the player's position passes `mark` seconds, for at most timeoutMs. A sound
    // server starved of processor time plays behind the wall clock, so only the position itself
    // says when the play got there.
    Positions WaitForPosition(double mark, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        Positions p{0, player->PlayPosition()};
        for (;;) {
            p.reached = player->PlayPosition();
            p.lowest = std::min(p.lowest, p.reached);
            if (p.reached > mark || t.elapsed() > timeoutMs) return p;
            SleepMs(20);
        }
    }

    // Waits until the line input's level falls below `below`; false after timeoutMs.
    static bool WaitForQuiet(audio::AudioRecord& rec, double below, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (Level(rec) >= below) {
            if (t.elapsed() > timeoutMs) return false;
            SleepMs(20);
        }
        return true;
    }

    testsupport::TempHome home;
    std::unique_ptr<audio::AudioPlay> player;
    QString wav, mp3, wma;
};

TEST_F(PlayerTest, PlaysEachFormatWithItsLengthSeeksAndEnds) {
    MakeMp3AndWma();

    // What reaches the line feed (the default sink) is heard on the line input.
    auto rec = audio::CreateRecorder();
    rec->SelectMixer(FindMixer(*rec, kLineInput));
    rec->SetInputVolume(100);
    rec->CaptureFile(home.File("volset.wav"));
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();

    for (const QString& file : {wav, mp3, wma}) {
        SCOPED_TRACE(file.toStdString());
        // The position never runs ahead of the clock, but a busy machine's sound server may play
        // behind it for as long as it is starved: each step waits for the position to pass its
        // mark, and holds it below what the clock says went by.
        QElapsedTimer sincePlay;
        sincePlay.start();
        ASSERT_TRUE(player->PlayFile(file));
        EXPECT_NEAR(player->PlayLength(), 4.0, 0.1);
        EXPECT_TRUE(WaitForLevel(*rec, 6000, 10000)) << "the sound is played";
        const double early = WaitForPosition(0.1, 10000).reached;
        EXPECT_GT(early, 0.1) << "play moves on";
        EXPECT_LT(early, sincePlay.elapsed() / 1000.0 + 0.2);

        QElapsedTimer sinceSeek;
        sinceSeek.start();
        player->SeekTo(2);
        const double sought = player->PlayPosition();
        EXPECT_GE(sought, 1.85) << "right after the seek";
        EXPECT_LE(sought, 2.15 + sinceSeek.elapsed() / 1000.0) << "right after the seek";
        // The play goes on from the seek's point: past it, and never back before it.
        const Positions after = WaitForPosition(2.2, 10000);
        const double later = after.reached;
        const double length = player->PlayLength();
        const double gone = sinceSeek.elapsed() / 1000.0;
        EXPECT_GE(later, 2.2) << "play moves on from the seek";
        EXPECT_GE(after.lowest, 1.85) << "the play stays where the seek put it";
        EXPECT_LE(later, std::min(4.0, 2.3 + gone));
        // Read before 1.5 s went by, the length cannot yet be that of an ended play.
        if (gone < 1.5) {
            EXPECT_NEAR(length, 4.0, 0.1) << "still playing";
        }

        ASSERT_TRUE(WaitForEnd(15000)) << "the end is reported as length 0";
        EXPECT_NEAR(player->PlayPosition(), 4.0, 0.3);
        player->StopPlayback();
        EXPECT_EQ(player->PlayPosition(), 0);
        // The level is that of the last sound the server delivered: a starved server brings the
        // quiet after the end late, and a player that goes on playing never.
        EXPECT_TRUE(WaitForQuiet(*rec, 100, 10000)) << "nothing plays after the end, level " << Level(*rec);
    }
    rec->StopCapture();
}

TEST_F(PlayerTest, SeekAfterTheEndPlaysAgainAndStopIsIdempotent) {
    MakeMp3AndWma();
    for (const QString& file : {wav, mp3, wma}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(player->PlayFile(file));
        player->SeekTo(3);
        ASSERT_TRUE(WaitForEnd(2500));
        player->SeekTo(1);
        EXPECT_NEAR(player->PlayLength(), 4.0, 0.1);
        EXPECT_NEAR(player->PlayPosition(), 1.0, 0.15);
        for (int past : {4, 99, 2147483647}) {
            QElapsedTimer t;
            t.start();
            player->SeekTo(past);  // at or past the end: ends at once
            EXPECT_TRUE(WaitForEnd(1500)) << past;
            EXPECT_LT(t.elapsed(), 1500) << past;
            EXPECT_LE(player->PlayPosition(), 4.1) << past;
        }
        player->SeekTo(-3);  // before the start: from the start
        EXPECT_NEAR(player->PlayLength(), 4.0, 0.1);
        EXPECT_NEAR(player->PlayPosition(), 0.0, 0.15);
    }

    player->StopPlayback();
    player->StopPlayback();
    EXPECT_EQ(player->PlayLength(), 0);
    player->SeekTo(1);  // nothing to seek in
    EXPECT_EQ(player->PlayLength(), 0);
    EXPECT_EQ(player->PlayPosition(), 0);
}

TEST_F(PlayerTest, FilesItCannotPlayAreRefused) {
    QByteArray garbage;
    for (int i = 0; i < 40000; ++i) garbage.append(char((i * 7919 + (i >> 3) * 31) & 0xFF));
    QByteArray truncatedWav = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty.wav", QByteArray()},
        {"garbage.mp3", garbage},
        {"text.wma", QByteArray("this is not sound\n")},
        {"truncated.wav", truncatedWav},
    };
    for (const auto& c : cases) {
        const QString path = home.File(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_FALSE(player->PlayFile(path)) << c.name;
        EXPECT_EQ(player->PlayLength(), 0) << c.name;
        EXPECT_EQ(player->PlayPosition(), 0) << c.name;
    }
    EXPECT_FALSE(player->PlayFile(home.File("does-not-exist.wav")));

    // A refused file also stops what played before.
    ASSERT_TRUE(player->PlayFile(wav));
    EXPECT_FALSE(player->PlayFile(home.File("empty.wav")));
    EXPECT_EQ(player->PlayLength(), 0);
}

}  // namespace
