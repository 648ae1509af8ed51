// A sound server that dies while a recording or a playback runs: the recording keeps everything
// captured up to then in a complete file, and the player reports that nothing plays any more.
#include "sound_fixtures.h"
#include "support/test_paths.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace soundtest;
using namespace testsupport;

namespace {

class LostServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared server stands for "this machine can run a sound server" here.
        REQUIRE_SOUND_SERVER();
        server = std::make_unique<OwnServer>();
        ASSERT_TRUE(server->Started()) << "the test's own sound server did not start";
        tone = home.File("tone.wav");
        ASSERT_TRUE(WriteToneWav(tone, 20, 10000));
    }
    template <typename Done>
    static bool WaitUntil(Done done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            SleepMs(20);
        }
        return true;
    }

    TempHome home;
    std::unique_ptr<OwnServer> server;
    QString tone;
};

TEST_F(LostServer, RecordingKeepsWhatWasCapturedInACompleteFile) {
    auto rec = server->Recorder();
    const int input = FindMixer(*rec, QStringLiteral("Own-Input"));
    ASSERT_GE(input, 0);
    rec->SelectMixer(input);
    rec->SetInputVolume(100);
    ASSERT_TRUE(server->Feed(tone));
    const QString file = home.File("recording.wav");
    rec->CaptureFile(file);
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
    ASSERT_TRUE(WaitForData(*rec, 0.8, 5000));
    ASSERT_TRUE(WaitForLevel(*rec, 3000, 3000)) << "the tone is heard";

    server->Kill();

    // Nobody calls StopCapture: the file is finished by itself. The next file named does not
    // change which file the report is about.
    rec->CaptureFile(home.File("next.wav"));
    ASSERT_TRUE(WaitUntil([&] { return !rec->IsCapturing(); }, 3000))
        << "the capture ends with its server";
    const double seconds = rec->CapturedSeconds();
    EXPECT_GT(seconds, 0.8);
    EXPECT_EQ(Level(*rec), 0) << "no level once the capture ended";
    EXPECT_TRUE(rec->LastError().contains(file)) << rec->LastError().toStdString();
    EXPECT_EQ(rec->CaptureEndReason(), audio::CaptureEnd::ServerLost);

    const WavFields w = ReadWav(file);
    EXPECT_EQ(w.riff, "RIFF");
    EXPECT_EQ(w.data, "data");
    EXPECT_EQ(qint64(w.dataSize), w.fileSize - 44) << "the header tells the true size";
    EXPECT_EQ(w.riffSize, w.dataSize + 36);
    EXPECT_EQ(w.dataSize % 4, 0u);
    EXPECT_DOUBLE_EQ(w.dataSize / 176400.0, seconds) << "the count stays what was written";
    EXPECT_NEAR(w.maxSample, 10000, 1500);

    // The caller's own stop later changes nothing and keeps the reason.
    rec->StopCapture();
    EXPECT_EQ(ReadWav(file).fileSize, w.fileSize);
    EXPECT_DOUBLE_EQ(rec->CapturedSeconds(), seconds);
    EXPECT_FALSE(rec->LastError().isEmpty());

    // A new capture cannot start without the server and says so, and leaves no file.
    const QString next = home.File("next.wav");
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(rec->StartCapture(2, 44100));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(rec->LastError().isEmpty());
    EXPECT_FALSE(rec->IsCapturing());
    EXPECT_FALSE(QFile::exists(next));
}

TEST_F(LostServer, PlayerReportsThatNothingPlays) {
    auto player = server->Player();
    ASSERT_TRUE(player->PlayFile(tone));
    EXPECT_NEAR(player->PlayLength(), 20.0, 0.1);
    SleepMs(300);

    server->Kill();

    EXPECT_TRUE(WaitUntil([&] { return player->PlayLength() == 0; }, 3000))
        << "the length goes to 0, so the caller's polling sees the end";
    const double position = player->PlayPosition();
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 20.0);
    player->SeekTo(5);
    EXPECT_EQ(player->PlayLength(), 0);
    EXPECT_FALSE(player->PlayFile(tone));
    player->StopPlayback();
    player->StopPlayback();
}

}  // namespace
