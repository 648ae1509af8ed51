// A real take on the private sound server: a tone played into the line input is recorded through
// the record page with a short profile, which stops by itself.
#include "platform/audio/audio.h"
#include "platform/audio/pulse_recorder.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/sound_server.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"
#include "wizard/record_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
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

// Stop while the disk stalls for 5 s in the middle of a write: the window keeps answering (its
// timer never waits for anything near the stall) and says that the recording is being closed; the
// page goes on only once the disk has taken the take's end, and the file then holds every second
// captured.
TEST(RecordOnSoundServer, StopWhileTheDiskStallsKeepsTheWindowAnsweringAndTheTakeWhole) {
    REQUIRE_SOUND_SERVER();
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    std::atomic<bool> stalled{false};
    auto recorder = audio::CreateRecorder([&](int fd, const void* data, size_t n) {
        while (stalled.load()) ::usleep(5'000);
        return ::write(fd, data, n);
    });
    const int line = testsupport::FindMixer(*recorder, testsupport::kLineInput);
    ASSERT_GE(line, 0) << "no line input on the sound server";
    recorder->SelectMixer(line);
    host.recorderOverride = recorder.get();
    host.session.Recording.RecordDirectory = home.Path() + "/";
    host.session.Recording.RecordLimit = 600;
    host.session.Recording.FlipSecond = 0;
    host.session.Waveform.MinRecordingLength = 0;
    host.ShowOnly(wizard::Page::Record);
    wizard::RecordPage page(host);

    const QString tone = home.File("tone.wav");
    ASSERT_TRUE(testsupport::WriteToneWav(tone, 10, 12000));
    testsupport::ToneFeed feed(tone);
    ASSERT_TRUE(feed.Started());

    page.cmdRec_Click();
    ASSERT_TRUE(page.IsRecording()) << messages.Prompts().join(" | ").toStdString();
    QElapsedTimer clock;
    clock.start();
    // A second of sound on disk, and the clock has shown it.
    while ((recorder->CapturedSeconds() < 1.0 || page.RecordedSeconds() < 1) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(page.RecordedSeconds(), 1);
    // The disk answers again 5 s after it stalls, whatever the window does meanwhile. The half
    // second of sound taken while it stalls is only in the buffer when Stop comes.
    const double writtenBeforeStall = recorder->CapturedSeconds();
    clock.restart();
    stalled = true;
    std::thread disk([&] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        stalled = false;
    });
    while (clock.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The window's own timer, and a look at the page now and then while Stop waits.
    qint64 lastFire = clock.elapsed(), longestGap = 0;
    bool sawClosing = false, movedOn = false;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastFire);
        lastFire = now;
        if (stalled.load()) {
            sawClosing = sawClosing || (host.session.Busy() &&
                                        page.lblRecStatus->text() == "Recording finished. Closing recording...");
            movedOn = movedOn || host.cmdNext()->isEnabled() || page.cmdRec->isEnabled();
        }
    });
    window.start(20);
    messages.answers = {common::vbYes};
    QElapsedTimer stop;
    stop.start();
    page.cmdStop_Click();
    const qint64 stopTook = stop.elapsed();
    longestGap = std::max(longestGap, clock.elapsed() - lastFire);
    window.stop();
    disk.join();

    EXPECT_LT(longestGap, 1000) << "the window answered while the disk stalled";
    EXPECT_GE(stopTook, 2500) << "Stop waited for the disk";
    EXPECT_TRUE(sawClosing) << "the page said that it closes the recording";
    EXPECT_FALSE(movedOn) << "nothing moved on before the take was whole";
    EXPECT_FALSE(page.IsRecording());
    EXPECT_FALSE(host.session.Busy());
    EXPECT_TRUE(host.cmdNext()->isEnabled());
    EXPECT_TRUE(page.cmdRec->isEnabled());
    EXPECT_EQ(messages.shown.size(), 1) << messages.Prompts().join(" | ").toStdString();

    const testsupport::WavFields w = testsupport::ReadWav(host.session.Recording.RecordingFile);
    ASSERT_GT(w.dataChunkAt, 0);
    EXPECT_EQ(w.riffSize, quint32(w.fileSize - 8));
    EXPECT_EQ(w.dataChunkSize, quint32(w.fileSize - w.dataChunkAt - 8)) << "the header tells the true size";
    EXPECT_DOUBLE_EQ(recorder->CapturedSeconds(), w.dataChunkSize / 176400.0);
    EXPECT_GE(w.dataChunkSize / 176400.0, writtenBeforeStall + 0.3)
        << "the sound taken while the disk stalled went to the file";
    EXPECT_GT(w.maxSample, 3000) << "the tone reached the file";
}

}  // namespace
