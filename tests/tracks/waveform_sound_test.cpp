// Playing from a point on the private sound server.
#include "track_fixtures.h"

#include "core/files.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/sound_server.h"
#include "support/test_paths.h"
#include "tracks/wave_units.h"
#include "tracks/waveform_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Spins the Qt event loop for `ms` milliseconds, letting each pass process events for up to 20 ms,
// so that timers such as timWaveform fire while the test waits.
void RunEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(WaveformSound, ARightClickPlaysFromThatSecondAndTheLineAdvances) {
    REQUIRE_SOUND_SERVER();
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    settings::SetSettingsFilePath(home.File("settings.xml"));
    testsupport::FakeWizardHost host;
    auto player = audio::CreatePlayer();
    host.playerOverride = player.get();
    host.session.Recording.RecordingFile = home.File("recording.wav");
    // 2 + 16 + 2 = 20 s at 44100 frames per second, which is the length the WaveWidth check below
    // relies on.
    const std::vector<tracktest::Stretch> plan = {{2, false}, {16, true}, {2, false}};
    ASSERT_TRUE(tracktest::WriteRecording(host.session.Recording.RecordingFile, {},
                                          tracktest::FramesOf(plan, 44100),
                                          tracktest::Stretches(plan, 44100, 8000, 440)));
    tracks::WaveformPage page(host);
    page.SetAutoSplit(true);
    ASSERT_TRUE(page.Enter());
    ASSERT_EQ(host.session.Wave.WaveWidth, 1000);  // 20 s at 50 units per second

    page.picWave_MouseUp(2, 0, 250, 100);  // second 5
    EXPECT_EQ(page.WaveSlide->value(), 5);
    EXPECT_EQ(page.lblWaveTrackName->text(), "(entire recording)");
    EXPECT_TRUE(page.timWaveform->isActive());
    // The player is given the whole 20 s recording, not only the 15 s from second 5 onward.
    EXPECT_NEAR(player->PlayLength(), 20.0, 0.1);
    // The line starts at the pixel of the clicked unit 250, so the moves checked below are
    // measured from there.
    const int startX = page.linPOS->x();
    EXPECT_EQ(startX, tracks::ToPixels(250));

    // The timer moves the line as the player reports its position: 3 pixels are 0.9 s.
    QElapsedTimer waited;
    waited.start();
    while (page.linPOS->x() < startX + 3 && waited.elapsed() < 4000) RunEventsFor(50);
    EXPECT_GE(page.linPOS->x(), startX + 3);
    EXPECT_TRUE(page.timWaveform->isActive());
    EXPECT_FALSE(page.linPOS->isHidden());
    // Playback started at 5 s, so after a wait of at most 4 s the position must lie below 9.
    EXPECT_GE(player->PlayPosition(), 5.69);
    EXPECT_LT(player->PlayPosition(), 9.0);
    EXPECT_GE(page.WaveSlide->value(), 6);
    EXPECT_EQ(page.lblWaveTime->text(), core::FormatDuration(page.WaveSlide->value()));

    // Stopping halts the timer and hides the line, and the player reports a length of 0
    // afterwards.
    page.cmdWaveStop_Click();
    EXPECT_FALSE(page.timWaveform->isActive());
    EXPECT_TRUE(page.linPOS->isHidden());
    EXPECT_EQ(player->PlayLength(), 0);
}

}  // namespace
