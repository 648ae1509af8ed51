// The real main window from the output page to the program's end, with the real lame: a
// recording folder as the split leaves it, MP3 chosen, two tracks tagged with accents and quotes,
// a preview, mono and ID3 version 2 in the options dialog, the encoding, the finish page, Play.
// With PW_SHOTS set to a folder, the window is saved there as PNG at each step (for a look under
// Xvfb with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include "output/compress_page.h"
#include "output/finish_page.h"
#include "output/frm_mp3.h"
#include "output/mp3_page.h"
#include "output/output_page.h"
#include "output/wma_page.h"
#include "support/fake_launcher.h"
#include "support/queued_call.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/wav_fixtures.h"
#include "wizard/main_window_fixture.h"

namespace output {
namespace {

using pagehost::Page;

void Shot(QWidget* window, const char* name) {
    const QByteArray folder = qgetenv("PW_SHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    window->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// The window on the output page with a recording folder as the split leaves it: `tracks` tone
// tracks of 2 s named "Track n". Returns the destination folder made for the test.
QString AtTheOutputPage(wizardtest::MainWindowFixture& f, int tracks, const QString& destName) {
    wizard::frmMain* w = f.window.get();
    pagehost::Session& s = w->State();
    const QString rec = core::AddBackslash(s.Recording.RecordDirectory);
    const QString xml = rec + "recording.xml";
    settings::WriteSetting(QString::number(tracks), "Tracks", "", xml);
    for (int n = 1; n <= tracks; ++n) {
        const QString wav = rec + QString("Track %1.wav").arg(n);
        EXPECT_TRUE(testsupport::WriteToneWav(wav, 2.0, 9000, 330.0 * n));
        settings::WriteSetting(wav, "Filename", QString("Track%1").arg(n), xml);
        settings::WriteSetting(QString("Track %1").arg(n), "Name", QString("Track%1").arg(n), xml);
    }
    s.Tracks.TrackCount = tracks;
    s.Tracks.RecordingXmlPath = xml;
    s.Tracks.PlaylistTitle = "Recording 10:15  14/12/2026";
    s.Recording.HasRecording = true;
    const QString dest = f.home.File(destName);
    QDir().mkpath(dest);
    for (int i = 0; i < pagehost::kPageCount; ++i) w->HidePage(Page(i));
    w->ShowPage(Page::Output);
    w->cmdNext->setEnabled(true);
    return dest;
}

TEST(OutputWalk, FromTheOutputPageToPlay) {
    wizardtest::MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    wizard::frmMain* w = f.window.get();
    const QString dest = AtTheOutputPage(f, 2, "Music Out");

    auto* out = w->findChild<OutputPage*>();
    auto* mp3 = w->findChild<MP3Page*>();
    auto* compress = w->findChild<CompressPage*>();
    auto* finish = w->findChild<FinishPage*>();
    ASSERT_TRUE(out && mp3 && compress && finish);
    QTest::mouseClick(out->optMP3, Qt::LeftButton, {}, QPoint(8, 8));
    Shot(w, "1-output");
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    ASSERT_TRUE(w->IsPageVisible(Page::MP3));

    // Two tracks named and tagged by typing.
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // One key event per character, as a keyboard layout with these letters sends them.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    type(mp3->txtName, QString::fromUtf8("Déjà \"vu\""));
    type(mp3->txtArtist, QString::fromUtf8("Ünïcode Band"));
    type(mp3->txtComments, QString::fromUtf8("l'été"));
    mp3->lstTracks->setCurrentRow(1);
    type(mp3->txtName, QString::fromUtf8("Café – 東京"));
    Shot(w, "2-tags");

    // A preview: the slider follows the player.
    f.play->length = 2.0;
    QTest::mouseClick(mp3->cmdPlay, Qt::LeftButton);
    f.play->position = 1.2;
    mp3->timMP3WMA_Timer();
    EXPECT_EQ(mp3->slider->value(), 1);
    Shot(w, "3-preview");
    QTest::mouseClick(mp3->cmdStop, Qt::LeftButton);

    // Mono and ID3 version 2 in the options dialog.
    const testsupport::QueuedCall whileOpen([&] {
        auto* d = w->findChild<frmMP3*>("frmMP3");
        ASSERT_NE(d, nullptr);
        Shot(d, "4-options");
        QTest::mouseClick(d->optMono, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(d->optID32, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    mp3->lblShowMP3Options_Click();
    EXPECT_EQ(settings::ReadSetting("Channels", "Encoding\\MP3", "", ""), "4");
    EXPECT_EQ(settings::ReadSetting("ID3", "Encoding\\MP3", "", ""), "3");

    mp3->cboSave->setEditText(dest);
    int progressSeen = 0;
    QObject::connect(compress->barTrack, &QProgressBar::valueChanged, [&](int v) {
        if (v > 0) ++progressSeen;
        if (progressSeen == 1) Shot(w, "5-compressing");
    });
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    ASSERT_TRUE(w->IsPageVisible(Page::Finish)) << compress->lblCompressError->text().toStdString();
    EXPECT_GT(progressSeen, 0);
    const QString folder = core::AddBackslash(QDir(dest).absolutePath());
    EXPECT_EQ(finish->txtFinishSaveIn->text(), folder);
    EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("Déjà vu.mp3")));
    EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("Café – 東京.mp3")));
    Shot(w, "6-finish");

    QTest::mouseClick(finish->optFinishPlay, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    const QString m3u = folder + "Recording 1015  14122026.m3u";
    EXPECT_EQ(f.shell.opened, QStringList({m3u}));
    EXPECT_EQ(testsupport::ReadFile(m3u),
              (folder + QString::fromUtf8("Déjà vu.mp3\r\n") + folder +
               QString::fromUtf8("Café – 東京.mp3\r\n")).toUtf8());
    EXPECT_TRUE(w->EndRequested());
}

// Exit and the close box while the tracks are encoded: both say why nothing happens, and the run
// goes on to the finish page.
TEST(OutputWalk, ExitDuringAnEncodingSaysWhyAndWaits) {
    wizardtest::MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    wizard::frmMain* w = f.window.get();
    const QString dest = AtTheOutputPage(f, 1, "WMA Out");

    auto* out = w->findChild<OutputPage*>();
    auto* wma = w->findChild<WMAPage*>();
    CompressPage* compress = nullptr;
    for (CompressPage* page : w->findChildren<CompressPage*>())
        if (page->Id() == Page::WMACompress) compress = page;
    ASSERT_TRUE(out && wma && compress);
    compress->WMAEncoderPath = f.home.File("wm8eutil");
    testsupport::WriteFile(compress->WMAEncoderPath, "#!/bin/sh\n");
    QTest::mouseClick(out->optWMA, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    ASSERT_TRUE(w->IsPageVisible(Page::WMA));
    wma->cboSave->setEditText(dest);

    testsupport::FakeLauncher launcher;
    launcher.whileRunning = [&](const core::ProcessRequest& r) {
        w->cmdCancel_Click();
        EXPECT_FALSE(w->close());
        testsupport::WriteFile(r.args.value(r.args.indexOf("-output") + 1), "ASF");
    };
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    ASSERT_EQ(launcher.runs.size(), 1);
    const QString why = "Media Platterwise is currently compressing. Please wait until Platterwise has finished.";
    ASSERT_EQ(f.messages.shown.size(), 2);
    for (const auto& box : f.messages.shown) {
        EXPECT_EQ(box.prompt, why);
        EXPECT_EQ(box.title, "Compressing");
    }
    EXPECT_FALSE(w->EndRequested());
    EXPECT_TRUE(w->IsPageVisible(Page::Finish)) << compress->lblCompressError->text().toStdString();
    EXPECT_TRUE(QFile::exists(dest + "/Track 1.wma"));
}

}  // namespace
}  // namespace output
