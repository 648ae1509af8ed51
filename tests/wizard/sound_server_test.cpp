// Scan and Adjust with the real recorder on the private sound server: a tone is played into the
// line input's feed, the quiet input stays silent.
#include "core/files.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/sound_server.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"
#include "main_window_fixture.h"
#include "wizard/frm_main.h"

#include <QComboBox>
#include <QProgressBar>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using wizardtest::Vol;

namespace {

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        messages = std::make_unique<testsupport::FakeMessages>();
        settingsFile = core::UserDataFolder() + "settings.xml";
        // The one-shot task would otherwise wait for the welcome dialog.
        settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", settingsFile);
    }
    void TearDown() override {
        tone.reset();
        window.reset();
    }
    void PlayTone(int peak) {
        const QString file = home.File("tone.wav");
        ASSERT_TRUE(testsupport::WriteToneWav(file, 40, peak));
        tone.emplace(file);
        ASSERT_TRUE(tone->Started()) << "paplay did not start";
        QThread::msleep(300);
    }
    void StartWindow() {
        window = std::make_unique<wizard::frmMain>();
        ASSERT_TRUE(window->Form_Load()) << "no recording device on the sound server";
        window->timWaitSec_Timer();
        Vol(window).timDoVolume.stop();  // the test drives the ticks
        window->cmdNext_Click();
        window->cmdNext_Click();
        Vol(window).timDoVolume.stop();
        ASSERT_TRUE(window->IsPageVisible(wizard::Page::Volume));
    }
    // One tick after a short wait, letting the capture deliver levels.
    void Tick(int waitMs = 40) {
        QThread::msleep(waitMs);
        QCoreApplication::processEvents();
        Vol(window).timDoVolume_Timer();
    }

    testsupport::TempHome home;
    std::unique_ptr<testsupport::FakeMessages> messages;
    QString settingsFile;
    std::optional<testsupport::ToneFeed> tone;
    std::unique_ptr<wizard::frmMain> window;
};

}  // namespace

TEST_F(SoundServer, ScanFindsTheInputThatCarriesTheTone) {
    PlayTone(16000);
    StartWindow();
    ASSERT_EQ(Vol(window).cboMixer->count(), 2);
    EXPECT_EQ(Vol(window).cboMixer->itemText(0), "Quiet-Input");
    EXPECT_EQ(Vol(window).cboMixer->itemText(1), "Line-Input");
    Vol(window).cboMixer->setCurrentIndex(0);

    Vol(window).cmdScan_Click();
    Vol(window).timDoVolume.stop();
    EXPECT_EQ(Vol(window).lblScanInfo->text(), "Scanning Quiet-Input");
    // Ticks at the timer's own pace: a capture's first level can take over a second to arrive
    // on an input not captured before, and each input has 12 ticks.
    for (int i = 0; i < 11; ++i) Tick(200);
    EXPECT_TRUE(Vol(window).Scanning) << "the quiet input must not count as found";
    for (int i = 0; i < 12 && Vol(window).Scanning; ++i) Tick(200);
    EXPECT_FALSE(Vol(window).Scanning);
    EXPECT_EQ(Vol(window).cboMixer->currentIndex(), 1);
    EXPECT_EQ(Vol(window).lblScanInfo->text(), "Line found. Click Adjust to optimize the volume.");
    EXPECT_EQ(window->Recorder().InputVolume(), 50);
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(SoundServer, AdjustLowersALoudToneUntilItStaysUnderTheThreshold) {
    // A lower threshold keeps the run short: a few steps down from the top.
    settings::WriteSetting("12000", "Threshold", "Advanced\\Scanning", settingsFile);
    PlayTone(30000);
    StartWindow();
    // From the silent input to the loud one by hand: the monitor follows the choice.
    ASSERT_EQ(Vol(window).cboMixer->currentIndex(), 0);
    Vol(window).cboMixer->setCurrentIndex(1);
    ASSERT_TRUE(window->Recorder().IsCapturing()) << window->Recorder().LastError().toStdString();
    for (int i = 0; i < 30 && Vol(window).barVolume->value() == 0; ++i) Tick();
    EXPECT_GT(Vol(window).barVolume->value(), 0) << "the level bar froze";

    Vol(window).cmdAdjust_Click();
    EXPECT_EQ(window->Recorder().InputVolume(), 100);
    QList<int> volumes{100};
    for (int i = 0; i < 400 && Vol(window).Adjusting; ++i) {
        Tick();
        const int v = window->Recorder().InputVolume();
        if (v != volumes.last()) volumes << v;
    }
    EXPECT_FALSE(Vol(window).Adjusting);
    EXPECT_EQ(Vol(window).lblAdjustInfo->text(), "Volume Optimized. Click Next to continue.");
    // The page's advice agrees with its optimisation: the loud tone sits between the triangles.
    Tick();
    EXPECT_GE(Vol(window).barVolume->value(), wizard::VolumePage::kLowMark);
    EXPECT_LE(Vol(window).barVolume->value(), wizard::VolumePage::kHighMark);
    ASSERT_GE(volumes.size(), 2) << "the loud tone must lower the volume";
    for (int i = 1; i < volumes.size(); ++i) EXPECT_EQ(volumes[i], volumes[i - 1] - 10);
    EXPECT_GT(volumes.last(), 20);
    EXPECT_TRUE(messages->shown.isEmpty());
}
