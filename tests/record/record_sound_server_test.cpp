// A real take on the private sound server: a tone played into the line input is recorded through
// the record page with a short profile, which stops by itself.
#include "platform/audio/audio.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/sound_server.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"
#include "wizard/record_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(RecordOnSoundServer, ATakeOfAFewSecondsStopsByItselfWithACompleteFile) {
    REQUIRE_SOUND_SERVER();
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    auto recorder = audio::CreateRecorder();
    const int line = testsupport::FindMixer(*recorder, testsupport::kLineInput);
    ASSERT_GE(line, 0) << "no line input on the sound server";
    recorder->SelectMixer(line);
    recorder->SelectLine(0);
    host.recorderOverride = recorder.get();
    host.session.Recording.RecordDirectory = home.Path() + "/";
    host.session.Recording.RecordLimit = 3;
    host.session.Recording.FlipSecond = 0;
    host.ShowOnly(wizard::Page::Record);
    wizard::RecordPage page(host);

    const QString tone = home.File("tone.wav");
    ASSERT_TRUE(testsupport::WriteToneWav(tone, 8, 12000));
    std::optional<testsupport::ToneFeed> feed(std::in_place, tone);
    ASSERT_TRUE(feed->Started());

    page.cmdRec_Click();
    ASSERT_TRUE(page.IsRecording()) << messages.Prompts().join(" | ").toStdString();
    QElapsedTimer clock;
    clock.start();
    while (page.IsRecording() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    feed.reset();
    ASSERT_FALSE(page.IsRecording()) << "the profile's end did not stop the recording";
    EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.Prompts().join(" | ").toStdString();

    ASSERT_TRUE(QFile::exists(host.session.Recording.RecordingFile));
    const testsupport::WavFields w = testsupport::ReadWav(host.session.Recording.RecordingFile);
    ASSERT_GE(w.fileSize, 44);
    EXPECT_EQ(w.riff, "RIFF");
    EXPECT_EQ(w.wave + w.fmt, "WAVEfmt ");
    EXPECT_EQ(w.tag, 1);          // PCM
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.bits, 16);
    ASSERT_GT(w.dataChunkAt, 0);
    EXPECT_EQ(w.riffSize, quint32(w.fileSize - 8));
    EXPECT_EQ(w.dataChunkSize, quint32(w.fileSize - w.dataChunkAt - 8));
    EXPECT_EQ(w.dataChunkSize % 4, 0u);
    const double seconds = w.dataChunkSize / 176400.0;
    EXPECT_GE(seconds, 2.4);
    EXPECT_LE(seconds, 5.0);
    EXPECT_GT(w.maxSample, 3000) << "the tone reached the file";
}

}  // namespace
