// discwright's preview on the real player: it plays through the sound server, so it runs with the
// other tests that use the server, one at a time.
#include "support/discwright_fixture.h"

#include "common/message_box.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "sound_fixtures.h"
#include "support/sound_server.h"
#include "support/wav_fixtures.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

using namespace cdtest;

namespace {

// The real player on the sound server: an MP3 made by lame is heard on the line input and the
// slider moves.
TEST_F(DiscwrightTest, ThePreviewPlaysARealMp3WithAMovingSlider) {
    REQUIRE_SOUND_SERVER();
    const QString lame = QStandardPaths::findExecutable("lame");
    ASSERT_FALSE(lame.isEmpty()) << "lame is not installed";
    const QString wav = files.filePath("tone.wav");
    ASSERT_TRUE(testsupport::WriteToneWav(wav, 6, 8000, 440));
    const QString mp3 = files.filePath("Preview – tone.mp3");
    ASSERT_EQ(QProcess::execute(lame, {"--quiet", wav, mp3}), 0);
    const QString list = BurnList({{mp3, QString("Tone")}});

    w = std::make_unique<cdwriter::frmMain>(writer.Create(), nullptr, &picker);
    common::SetMainWindow(w.get());
    settings::WriteSetting("0", "TutorialActive", "Messages\\Tutorial", core::UserDataFolder() + "settings.xml");
    w->Form_Load(list);
    w->lstTracks->setCurrentRow(0);
    w->cmdRemoveTrack_Click();
    ASSERT_EQ(w->PreviewFile, mp3);
    // What reaches the line feed (the default sink) is heard on the line input.
    auto rec = audio::CreateRecorder();
    rec->SelectMixer(testsupport::FindMixer(*rec, testsupport::kLineInput));
    rec->SetInputVolume(100);
    rec->CaptureFile(files.filePath("heard.wav"));
    ASSERT_TRUE(rec->StartCapture(2, 44100)) << rec->LastError().toStdString();
    w->cmdTPPlay_Click();
    ASSERT_TRUE(w->timPlayer.isActive());
    EXPECT_TRUE(soundtest::WaitForLevel(*rec, 6000, 2000)) << "the preview is heard";
    EXPECT_EQ(w->sliPlayer->maximum(), 6);
    QElapsedTimer t;
    t.start();
    while (w->sliPlayer->value() < 2 && t.elapsed() < 5000) QTest::qWait(50);
    EXPECT_GE(w->sliPlayer->value(), 2) << "the slider did not move";
    w->cmdTPStop_Click();
    EXPECT_EQ(w->sliPlayer->value(), 0);
    rec->StopCapture();
}

}  // namespace
