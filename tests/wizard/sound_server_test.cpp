// Scan and Adjust with the real recorder on the private sound server: a tone is played into the
// line input's feed, the quiet input stays silent.
#include "common/files.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/test_paths.h"
#include "wizard/frm_main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

bool SoundServerRequired() { return qgetenv("PW_REQUIRE_AUDIO") == "1"; }

// A stereo 16-bit tone of the given peak, written in blocks.
bool WriteTone(const QString& path, double seconds, int peak) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const quint32 frames = quint32(seconds * 44100);
    const quint32 data = frames * 4;
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF"); u32(36 + data); f.write("WAVEfmt "); u32(16); u16(1); u16(2); u32(44100);
    u32(44100 * 4); u16(4); u16(16); f.write("data"); u32(data);
    QByteArray block;
    for (quint32 i = 0; i < frames; ++i) {
        const auto s = qint16(std::lround(peak * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
        const auto le = qToLittleEndian(s);
        block.append(reinterpret_cast<const char*>(&le), 2);
        block.append(reinterpret_cast<const char*>(&le), 2);
        if (block.size() >= 65536) { f.write(block); block.clear(); }
    }
    f.write(block);
    return true;
}

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            if (SoundServerRequired()) FAIL() << "PW_REQUIRE_AUDIO=1 but no private sound server";
            GTEST_SKIP() << "no private sound server (scripts/pulse-server.sh start)";
        }
        messages = std::make_unique<testsupport::FakeMessages>();
        settingsFile = common::UserDataFolder() + "settings.xml";
        // The one-shot task would otherwise wait for the welcome dialog.
        settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", settingsFile);
    }
    void TearDown() override {
        if (tone.state() != QProcess::NotRunning) {
            tone.kill();
            tone.waitForFinished(3000);
        }
        window.reset();
    }
    void PlayTone(int peak) {
        const QString file = home.File("tone.wav");
        ASSERT_TRUE(WriteTone(file, 40, peak));
        tone.start("paplay", {"--device=pw_feed_line", file});
        ASSERT_TRUE(tone.waitForStarted(5000)) << "paplay did not start";
        QThread::msleep(300);
    }
    void StartWindow() {
        window = std::make_unique<wizard::frmMain>();
        ASSERT_TRUE(window->Form_Load()) << "no recording device on the sound server";
        window->timWaitSec_Timer();
        window->timDoVolume.stop();  // the test drives the ticks
        window->cmdNext_Click();
        window->cmdNext_Click();
        window->timDoVolume.stop();
        ASSERT_TRUE(window->IsPageVisible(wizard::Page::Volume));
    }
    // One tick after a short wait, letting the capture deliver levels.
    void Tick(int waitMs = 40) {
        QThread::msleep(waitMs);
        QCoreApplication::processEvents();
        window->timDoVolume_Timer();
    }

    testsupport::TempHome home;
    std::unique_ptr<testsupport::FakeMessages> messages;
    QString settingsFile;
    QProcess tone;
    std::unique_ptr<wizard::frmMain> window;
};

}  // namespace

TEST_F(SoundServer, ScanFindsTheInputThatCarriesTheTone) {
    PlayTone(16000);
    StartWindow();
    ASSERT_EQ(window->cboMixer->count(), 2);
    EXPECT_EQ(window->cboMixer->itemText(0), "Quiet-Input");
    EXPECT_EQ(window->cboMixer->itemText(1), "Line-Input");
    window->cboMixer->setCurrentIndex(0);

    window->cmdScan_Click();
    window->timDoVolume.stop();
    EXPECT_EQ(window->lblScanInfo->text(), "Scanning Quiet-Input");
    // Ticks at the timer's own pace: a capture's first level can take over a second to arrive
    // on an input not captured before, and each input has 12 ticks.
    for (int i = 0; i < 11; ++i) Tick(200);
    EXPECT_TRUE(window->Scanning) << "the quiet input must not count as found";
    for (int i = 0; i < 12 && window->Scanning; ++i) Tick(200);
    EXPECT_FALSE(window->Scanning);
    EXPECT_EQ(window->cboMixer->currentIndex(), 1);
    EXPECT_EQ(window->lblScanInfo->text(), "Line found. Click Adjust to optimize the volume.");
    EXPECT_EQ(window->Recorder().InputVolume(), 50);
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(SoundServer, AdjustLowersALoudToneUntilItStaysUnderTheThreshold) {
    // A lower threshold keeps the run short: a few steps down from the top.
    settings::WriteSetting("12000", "Threshold", "Advanced\\Scanning", settingsFile);
    PlayTone(30000);
    StartWindow();
    window->cboMixer->setCurrentIndex(1);
    window->VolPreviewStart();
    ASSERT_TRUE(window->Recorder().IsCapturing()) << window->Recorder().LastError().toStdString();

    window->cmdAdjust_Click();
    EXPECT_EQ(window->Recorder().InputVolume(), 100);
    QList<int> volumes{100};
    for (int i = 0; i < 400 && window->Adjusting; ++i) {
        Tick();
        const int v = window->Recorder().InputVolume();
        if (v != volumes.last()) volumes << v;
    }
    EXPECT_FALSE(window->Adjusting);
    EXPECT_EQ(window->lblAdjustInfo->text(), "Volume Optimized. Click Next to continue.");
    ASSERT_GE(volumes.size(), 2) << "the loud tone must lower the volume";
    for (int i = 1; i < volumes.size(); ++i) EXPECT_EQ(volumes[i], volumes[i - 1] - 10);
    EXPECT_GT(volumes.last(), 20);
    EXPECT_TRUE(messages->shown.isEmpty());
}
