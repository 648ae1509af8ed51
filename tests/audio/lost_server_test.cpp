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

// The server restarts: the recorder and the player connect again by themselves, the recorder
// reads its devices anew (and says so by a new generation), and capturing and playing work
// on the same device as before.
TEST_F(LostServer, RecorderAndPlayerComeBackWhenTheServerRestarts) {
    auto rec = server->Recorder();
    auto player = server->Player();
    const int input = FindMixer(*rec, QStringLiteral("Own-Input"));
    ASSERT_GE(input, 0);
    rec->SelectMixer(input);
    const int devices = rec->MixerCount();
    const unsigned generation = rec->DeviceListGeneration();
    ASSERT_TRUE(player->PlayFile(tone));

    server->Kill();
    ASSERT_TRUE(WaitUntil([&] { return player->PlayLength() == 0; }, 3000));
    EXPECT_FALSE(rec->StartCapture(2, 44100)) << "nothing to capture from meanwhile";
    EXPECT_EQ(rec->DeviceListGeneration(), generation) << "no new list without a server";

    ASSERT_TRUE(server->Restart());
    EXPECT_TRUE(WaitUntil([&] { return rec->DeviceListGeneration() != generation; }, 5000))
        << "the devices are read again after the server came back";
    EXPECT_EQ(rec->MixerCount(), devices);
    EXPECT_EQ(rec->LineName(0), QStringLiteral("Own-Input")) << "the same device stays selected";

    rec->SetInputVolume(100);
    ASSERT_TRUE(server->Feed(tone));
    rec->CaptureFile(home.File("again.wav"));
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
    EXPECT_TRUE(WaitForLevel(*rec, 3000, 3000)) << "a new capture delivers levels";
    EXPECT_TRUE(WaitForData(*rec, 0.3, 3000));
    rec->StopCapture();

    EXPECT_TRUE(WaitUntil([&] { return player->PlayFile(tone); }, 5000)) << "the player plays again";
    EXPECT_NEAR(player->PlayLength(), 20.0, 0.1);
    player->StopPlayback();
}

}  // namespace
