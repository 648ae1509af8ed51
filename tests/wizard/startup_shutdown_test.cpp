// Start-up, the one-shot task, unload and the start of a new recording.
#include "main_window_fixture.h"
#include "common/message_box.h"

#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/wav_fixtures.h"
#include "wizard/record_page.h"
#include "pagehost/session.h"

#include <QCheckBox>
#include <QDir>
#include <set>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

using wizard::Page;
using wizardtest::MainWindowFixture;
using wizardtest::Vol;
using wizardtest::Rec;
using wizardtest::Dev;
using testsupport::WavHeader;
using testsupport::WriteFile;

namespace {

}  // namespace

// Form_Load shows only the welcome page and starts timWaitSec as a single-shot 250 ms timer, with
// both Back and Next off. The test calls timWaitSec_Timer directly instead of waiting for it to
// fire. The handler must stop the timer, turn Next on and show no message box. The three check
// boxes show what Form_Load read from settings, or the defaults when no setting was written.
TEST(StartUp, ShowsTheWelcomePageAndEnablesNextOnlyAfterTheOneShotTask) {
    MainWindowFixture f;
    ASSERT_TRUE(f.window->Form_Load());
    auto* w = f.window.get();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Quorvane Media Platterwise");
    EXPECT_EQ(f.VisiblePages(), QStringList{"picWelcome"});
    EXPECT_FALSE(w->cmdBack->isEnabled());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->timWaitSec.isActive());
    EXPECT_EQ(w->timWaitSec.interval(), 250);
    EXPECT_TRUE(w->timWaitSec.isSingleShot());
    EXPECT_TRUE(w->lblVer->text().startsWith(QString::fromUtf8("Quorvane\u2122 Media Platterwise\u2122 ")));
    EXPECT_TRUE(w->findChild<QAbstractButton*>("optFinishExit")->isChecked());
    EXPECT_TRUE(w->findChild<QAbstractButton*>("chkAutoSplit")->isChecked());   // default "1"
    EXPECT_FALSE(w->chkTutorial->isChecked());   // default "0"

    w->timWaitSec_Timer();
    EXPECT_FALSE(w->timWaitSec.isActive());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// No Form_Load runs here, so these names and panels are set when the window is constructed.
TEST(StartUp, ButtonsAndPanelsCarryTheirNames) {
    MainWindowFixture f;
    auto* w = f.window.get();
    EXPECT_EQ(w->cmdBack->text(), "< &Back");
    EXPECT_EQ(w->cmdNext->text(), "&Next >");
    EXPECT_EQ(w->cmdHelp->text(), "&Help");
    EXPECT_EQ(w->cmdCancel->text(), "&Exit");
    // The loop assumes page values run without gaps from 0 to Page::Finish. Each value must name
    // exactly one child through PageObjectName, and Panel() must return that same widget.
    for (int i = 0; i <= int(Page::Finish); ++i) {
        QWidget* panel = w->findChild<QWidget*>(wizard::PageObjectName(Page(i)));
        ASSERT_NE(panel, nullptr) << i;
        EXPECT_EQ(panel, w->Panel(Page(i)));
        // Siblings in one container, not a stack.
        EXPECT_EQ(panel->parentWidget(), w->Panel(Page::Welcome)->parentWidget());
    }
    // findChildren counts every label with this object name, so the Connect page has six static
    // labels sharing one name. Adding or removing one changes this count.
    EXPECT_EQ(w->findChildren<QLabel*>("lblConnectStatic").size(), 6);
}

// The texts of the first three pages, each one label of its own page.
TEST(StartUp, PagesShowTheirTexts) {
    // Each case lists texts that must be among the QLabel texts of its page. The check is
    // containment only, so extra labels and their order do not matter.
    struct Case { Page page; QStringList texts; };
    const Case cases[] = {
        {Page::Welcome,
         {"Welcome to Media Platterwise!", "The fastest, easiest way to save cassettes and records",
          "Using your computer, Media Platterwise records the audio from your cassette, record, or "
          "other analog source, splits the recording into tracks and converts it into your choice "
          "of digital media formats.",
          "Media Platterwise is the all-in-one tool for recording cassettes and records into CDs, "
          "MP3s and more.",
          "To begin, click Next."}},
        {Page::Connect,
         {"Connect the Player", "Connect your cassette or record player to your computer.",
          "You'll need to connect your cassette or record player to your computer.",
          "You'll need a stereo minijack cable. You may also need a adapter for your cassette "
          "player.",
          "Connect one end of the cable to the headphones socket on your player.",
          "Connect the other end to the Line-In or Mic socket on your computer.",
          "After you have connected your player, click Next to continue.",
          "Click here for more information on connecting your player."}},
        {Page::Volume,
         {"Sound Card Options",
          "For the best recording quality, you need to adjust the volume properly.",
          "Using your analog music player, play a loud section of the music.",
          "Click Scan or manually select the recording line.",
          "Click Adjust or manually adjust the volume slider. The level should generally stay "
          "between the two triangles",
          "Recording Line:", "Volume Slider", "Volume Level",
          "To automatically set the above values, click Scan.",
          "Click Adjust to automatically set the volume."}},
    };
    MainWindowFixture f;
    for (const auto& c : cases) {
        QStringList shown;
        // findChildren searches recursively, so labels inside nested panels of a page count as
        // well.
        for (QLabel* label : f.window->Panel(c.page)->findChildren<QLabel*>()) shown << label->text();
        for (const QString& text : c.texts) EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    }
    EXPECT_EQ(f.window->chkTutorial->text(), "Show the tutorial");
    EXPECT_EQ(Vol(f.window).cmdScan->text(), "&Scan");
    EXPECT_EQ(Vol(f.window).cmdAdjust->text(), "&Adjust");
}

// The recording folder is read before the monitor names volset.wav: with several lines per
// device the line handler runs during start-up and must not touch the current folder.
TEST(StartUp, MonitorFileLivesInTheRecordingFolderNotTheCurrentFolder) {
    // Version 5 gives several lines per device. The current folder is moved into the test home,
    // and a volset.wav is planted there. Any use of a bare relative name during start-up would
    // then land on that file.
    MainWindowFixture f(5);
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(f.home.Path());
    WriteFile(f.home.File("volset.wav"), "keep me");
    ASSERT_TRUE(f.window->Form_Load());
    // The current folder is put back before the checks, so later tests do not run inside this
    // home.
    QDir::setCurrent(oldCwd);

    // With no RecordDirectory setting, the recording folder is the temporary folder as
    // AddBackslash returns it. The monitor's path is that folder with volset.wav appended
    // directly.
    const QString folder = core::AddBackslash(core::TemporaryFolder());
    EXPECT_EQ(f.window->State().Recording.RecordDirectory, folder);
    EXPECT_EQ(f.rec->captureFile, folder + "volset.wav");
    EXPECT_TRUE(f.rec->log.contains("CaptureFile(" + folder + "volset.wav)"));
    // The planted file in the old current folder must still exist, showing that start-up left it
    // alone.
    EXPECT_TRUE(QFile::exists(f.home.File("volset.wav")));
}

// With no device and a refused capture, Form_Load returns false before the window shows or
// timWaitSec starts. Exactly one message box appears, and its title and opening text depend on the
// version.
TEST(StartUp, NoRecordingDeviceEndsBeforeTheWindowShows) {
    struct Case { int version; QString title; int style; QString start; };
    const Case cases[] = {
        {6, "Quorvane Media Platterwise", 48, "All the recording sources are disabled.\r\n"},
        {5, "No soundcard detected", 16, "Media Platterwise did not detect any soundcard"},
    };
    for (const auto& c : cases) {
        MainWindowFixture f(c.version);
        f.rec->SetDevices({});
        // failStart makes the start of capture fail, and the fake's LastError text is what the
        // version 6 prompt ends with.
        f.rec->failStart = true;  // its LastError() is "capture refused"
        EXPECT_FALSE(f.window->Form_Load()) << c.version;
        EXPECT_FALSE(f.window->isVisible());
        EXPECT_FALSE(f.window->timWaitSec.isActive());
        ASSERT_EQ(f.messages.shown.size(), 1);
        EXPECT_FALSE(f.messages.shown[0].positioned);
        EXPECT_EQ(f.messages.shown[0].style, c.style);
        EXPECT_EQ(f.messages.shown[0].title, c.title);
        EXPECT_TRUE(f.messages.shown[0].prompt.startsWith(c.start));
        if (c.version >= 6) {
            // The sound layer's reason follows after an empty line.
            EXPECT_TRUE(f.messages.shown[0].prompt.endsWith("\r\n\r\ncapture refused"));
        }
        // Version 6 starts a mixer program only when one is found on the PATH. The expected count
        // of started programs therefore depends on the machine running the test: 1 or 0 for
        // version 6, and always 0 for version 5.
        const bool mixerProgram = !QStandardPaths::findExecutable("pavucontrol").isEmpty();
        EXPECT_EQ(f.shell.started.size(), (c.version >= 6 && mixerProgram) ? 1 : 0);
        // No shut-down step ran.
        EXPECT_TRUE(f.play->log.isEmpty());
    }
}

// Each row gives the page, the conversion busy flag, the recording flag, the queued message
// answers, whether the window ends, and the titles of the boxes shown. The MP3 page refuses to
// close only while a conversion runs. The WMA page refuses whatever its state. The Record page
// asks only when there is a recording, and closes only on Yes.
TEST(Unload, QuestionsAndRefusals) {
    using common::vbNo;
    using common::vbYes;
    struct Case {
        const char* name;
        Page page;
        bool busy, hasRecording;
        QList<int> answers;
        bool closes;
        QStringList titles;
    };
    const Case cases[] = {
        {"mp3 encoding runs", Page::MP3Compress, true, false, {}, false, {"Compressing"}},
        {"mp3 encoding ended", Page::MP3Compress, false, false, {}, true, {}},
        {"wma page whatever its state", Page::WMACompress, false, false, {}, false, {"Compressing"}},
        {"no recording", Page::Volume, false, false, {}, true, {}},
        {"recording, No", Page::Record, false, true, {vbNo}, false, {"Exit"}},
        {"recording, Yes", Page::Record, false, true, {vbYes}, true, {"Exit"}},
        // An answer that is no answer (the message service failed) is not consent.
        {"recording, no valid answer", Page::Record, false, true, {0}, false, {"Exit"}},
        {"finish page never asks", Page::Finish, false, true, {}, true, {}},
    };
    for (const auto& c : cases) {
        // A fresh fixture per row keeps queued answers, shown boxes and window state from leaking
        // into the next row.
        MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        auto* w = f.window.get();
        // Welcome is hidden first, so the row's page is not shown alongside the start page.
        w->HidePage(Page::Welcome);
        w->ShowPage(c.page);
        w->State().Output.ConversionBusy = c.busy;
        w->State().Recording.HasRecording = c.hasRecording;
        f.messages.answers = c.answers;
        // A click on Exit takes the window's close path. StopPlayback in the fake player's log is
        // expected exactly when the window ends, so playback stops only on a real close.
        w->cmdCancel->click();
        EXPECT_EQ(w->EndRequested(), c.closes) << c.name;
        EXPECT_EQ(w->isVisible(), !c.closes) << c.name;
        EXPECT_EQ(f.messages.Titles(), c.titles) << c.name;
        EXPECT_EQ(f.play->log.contains("StopPlayback"), c.closes) << c.name;
        if (c.titles.value(0) == "Exit") {
            EXPECT_EQ(f.messages.shown[0].style, 292);
            EXPECT_EQ(f.messages.shown[0].prompt,
                      "Are you sure you want to exit? Anything you recorded will be lost.");
        }
        if (c.titles.value(0) == "Compressing") {
            EXPECT_EQ(f.messages.shown[0].style, 0);
        }
    }
}

// Closing from the volume page must stop the monitor's capture and delete both volset.wav and the
// recording file. Yes is queued because HasRecording makes the exit question appear.
TEST(Unload, StopsTheMonitorAndRemovesItsFileAndTheRecording) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    auto* w = f.window.get();
    ASSERT_TRUE(f.rec->capturing);
    const QString volset = w->State().Recording.RecordDirectory + "volset.wav";
    WriteFile(volset, "monitor");
    w->State().Recording.RecordingFile = w->State().Recording.RecordDirectory + "recording.wav";
    WriteFile(w->State().Recording.RecordingFile, "take");
    w->State().Recording.HasRecording = true;
    f.messages.answers = {common::vbYes};
    // close() returns true here because the queued Yes answers the exit question.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(f.rec->capturing);
    EXPECT_FALSE(QFile::exists(volset));
    EXPECT_FALSE(QFile::exists(w->State().Recording.RecordingFile));
    EXPECT_TRUE(w->EndRequested());
}

// A 600 limit lets cmdRec_Click start a take. On close, the recording, its timer and the standby
// guard must all end before the take's file is deleted.
TEST(Unload, DuringATakeTheRecordingEndsBeforeItsFileIsRemoved) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    auto* w = f.window.get();
    w->State().Recording.RecordLimit = 600;
    Rec(w).cmdRec_Click();
    ASSERT_TRUE(Rec(w).IsRecording());
    ASSERT_TRUE(w->State().Recording.HasRecording);
    f.messages.answers = {common::vbYes};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(Rec(w).IsRecording());
    EXPECT_FALSE(Rec(w).timRecord->isActive());
    EXPECT_FALSE(Rec(w).StandbyGuardInstalled());
    EXPECT_FALSE(f.rec->capturing);
    EXPECT_FALSE(QFile::exists(w->State().Recording.RecordingFile));
}

// A scan raises the first input from its own 35 to 100 while it listens. Closing mid-scan must put
// 35 back and stop the capture.
TEST(Unload, DuringAScanTheInputGetsItsOwnVolumeBack) {
    MainWindowFixture f;
    f.rec->SetDevices({Dev("Quiet", {"In"}), Dev("Line", {"In"})});
    f.rec->devices[0].lineVolumes = {35};
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    Vol(f.window).cmdScan_Click();
    ASSERT_EQ(f.rec->VolumeOf(0, 0), 100);
    EXPECT_TRUE(f.window->close());
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 35);
    EXPECT_FALSE(f.rec->capturing);
}

// Both versions run the same path. The window is moved to the volume page, then to the Finish page
// with Next turned off and relabelled. ResetPlatterwise must return to the volume page alone, drop
// and delete the recording, restart the monitor and its timer, and restore the three buttons.
TEST(ResetPlatterwise, StartsANewRecordingOnTheVolumePageWithTheMonitorRunning) {
    for (int version : {6, 5}) {
        MainWindowFixture f(version);
        ASSERT_TRUE(f.Start());
        auto* w = f.window.get();
        f.ToVolumePage();
        f.messages.answers = {common::vbYes};
        w->cmdNext_Click();  // volume warning answered Yes -> profile page
        w->HidePage(Page::RecordFrom);
        w->ShowPage(Page::Finish);
        // Leaving the volume page stops the monitor, so the reset has to start it again.
        ASSERT_FALSE(f.rec->capturing);
        // The timer is stopped by hand, so isActive after the reset proves the reset restarted it.
        Vol(w).timDoVolume.stop();
        w->State().Recording.RecordingFile = w->State().Recording.RecordDirectory + "recording.wav";
        WriteFile(w->State().Recording.RecordingFile, "take");
        w->State().Recording.HasRecording = true;
        // Next is turned off and renamed as on the Finish page, so the reset visibly has to undo
        // both.
        w->cmdNext->setEnabled(false);
        w->cmdNext->setText("&Finish");

        w->ResetPlatterwise();
        EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"}) << version;
        EXPECT_FALSE(w->State().Recording.HasRecording);
        EXPECT_FALSE(QFile::exists(w->State().Recording.RecordingFile));
        EXPECT_TRUE(f.rec->capturing) << version;
        EXPECT_TRUE(Vol(w).timDoVolume.isActive());
        EXPECT_TRUE(w->cmdNext->isEnabled());
        EXPECT_EQ(w->cmdNext->text(), "&Next >");
        EXPECT_TRUE(w->cmdBack->isEnabled());
        EXPECT_TRUE(w->cmdCancel->isEnabled());
        EXPECT_TRUE(f.play->log.contains("StopPlayback"));
    }
}


// What a killed run left in the recording folder (a work folder with half-made files) goes at the
// next start; the user's own files, hidden ones too, stay, and so does a copy being put in place
// that no journal names (another session's, under way: a killed run's own copies go by their
// journals).
TEST(StartUp, LeftoversOfAKilledRunAreRemovedAndNothingElse) {
    // RecordDirectory is written with a trailing slash and SaveIn without one, both at the root
    // section.
    MainWindowFixture f;
    const QString settingsFile = core::UserDataFolder() + "settings.xml";
    ASSERT_TRUE(QDir().mkpath(f.home.File("rec")));
    ASSERT_TRUE(QDir().mkpath(f.home.File("out")));
    ASSERT_TRUE(settings::WriteSetting(f.home.File("rec/"), "RecordDirectory", "", settingsFile));
    ASSERT_TRUE(settings::WriteSetting(f.home.File("out"), "SaveIn", "", settingsFile));
    // This work folder, with a nested folder and a half-made track, is what start-up is expected
    // to remove whole.
    ASSERT_TRUE(QDir().mkpath(f.home.File("rec/.platterwise-Ab12Cd/inner")));
    WriteFile(f.home.File("rec/.platterwise-Ab12Cd/Track 1.mp3"), "half");
    // Copies of the program's own files that a write stopped by the kill left, cut inside a line
    // after their header; the recording list's went to a copy name of its own, beside the user's
    // notes at the first one.
    const QStringList copies = {settingsFile + ".tmp", core::UserDataFolder() + "profiles.xml.tmp",
                                f.home.File("rec/recording.xml.tmp.2")};
    // Each copy holds a header and then text cut inside an element, the shape an interrupted write
    // leaves.
    for (const QString& copy : copies) WriteFile(copy, "<XML Version=\"Cobaltmere\">\r\n<Param Name=\"Tra");
    WriteFile(settingsFile + ".damaged", "kept for the user");
    // These names sit close to the removed ones: a hidden file, the recording list itself,
    // copy-named files with no journal, and the recording list's .tmp and .tmp.3. Each must keep
    // its content byte for byte.
    const QStringList kept = {"rec/Track 1.wav", "rec/.hidden", "rec/recording.xml", "out/Track 1.mp3",
                              "out/.platterwise", "rec/.platterwise-copy-Zx98Yw", "out/.platterwise-copy-Q1w2E3",
                              "rec/recording.xml.tmp", "rec/recording.xml.tmp.3"};
    for (const QString& name : kept) WriteFile(f.home.File(name), "notes of mine");

    // The clean-up happens inside Start, before any checks run.
    ASSERT_TRUE(f.Start());
    EXPECT_FALSE(QFileInfo::exists(f.home.File("rec/.platterwise-Ab12Cd")));
    for (const QString& name : kept)
        EXPECT_EQ(testsupport::ReadFile(f.home.File(name)), "notes of mine") << name.toStdString();
    for (const QString& copy : copies) EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    EXPECT_TRUE(QFileInfo::exists(settingsFile + ".damaged"));
}

// A settings.xml cut at any byte (a kill, a full disc) as a second run leaves it: the program
// starts on what the file still holds, and saves its settings again.
TEST(StartUp, ASettingsFileCutAnywhereSavesAgain) {
    // A first run with the tutorial box ticked and a normal close produces a full settings file to
    // cut. TutorialActive must be in it, or the later toggle check would compare against the
    // default.
    QByteArray full;
    {
        MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        f.window->chkTutorial->setChecked(true);
        EXPECT_TRUE(f.window->close());
        full = testsupport::ReadFile(core::UserDataFolder() + "settings.xml");
    }
    ASSERT_TRUE(full.contains("TutorialActive"));
    // Every cut on both sides of each line break, and cuts inside the lines between.
    std::set<qsizetype> cuts;
    for (qsizetype at = 0; at <= full.size(); ++at)
        if (at % 7 == 0 || (at > 0 && full.at(at - 1) == '\n') || (at < full.size() && full.at(at) == '\r')) cuts.insert(at);
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        MainWindowFixture f;
        const QString settingsFile = core::UserDataFolder() + "settings.xml";
        // The pattern settings.xml* also matches files like .tmp or .damaged. Removing them means
        // each cut starts with only the truncated file, not with copies set aside for an earlier
        // cut.
        for (const QString& old : QDir(core::UserDataFolder()).entryList({"settings.xml*"}))
            QFile::remove(core::UserDataFolder() + old);
        WriteFile(settingsFile, full.left(cut));
        ASSERT_TRUE(f.Start());
        // Depending on where the cut falls, the welcome dialog may show once or not at all, but
        // never twice.
        EXPECT_LE(f.welcomeShown, 1);
        EXPECT_EQ(settings::ReadSetting("IsFirstRun", "Messages\\Startup", settingsFile, "0"), "1");
        // The toggled value is read back before close, so the setting must reach the file as soon
        // as the box changes. Otherwise the "d" default would come back.
        f.window->chkTutorial->setChecked(!f.window->chkTutorial->isChecked());
        const QString expected = f.window->chkTutorial->isChecked() ? "1" : "0";
        EXPECT_EQ(settings::ReadSetting("TutorialActive", "Messages\\Tutorial", settingsFile, "d"), expected);
        // After that save, the file must be whole again, whatever the cut left.
        EXPECT_TRUE(settings::IsWholeSettingsFile(settingsFile));
        EXPECT_TRUE(f.window->close());
    }
}

// A settings file left empty (a kill while it was first made) is put aside and made anew: the
// program starts as on its first run, shows the welcome dialog once and saves again.
TEST(StartUp, AnEmptySettingsFileStartsAsTheFirstRunAndSavesAgain) {
    // An empty settings file is renamed to .damaged and made anew, so Start behaves as on a first
    // run. Only one .damaged file may appear. The welcome dialog shows once, and running
    // timWaitSec_Timer afterwards must not show it again.
    MainWindowFixture f;
    const QString settingsFile = core::UserDataFolder() + "settings.xml";
    WriteFile(settingsFile, QByteArray());
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.welcomeShown, 1);
    EXPECT_TRUE(QFileInfo::exists(settingsFile + ".damaged"));
    EXPECT_FALSE(QFileInfo::exists(settingsFile + ".damaged.2"));
    EXPECT_EQ(settings::ReadSetting("IsFirstRun", "Messages\\Startup", settingsFile, "0"), "1");
    f.window->timWaitSec_Timer();
    EXPECT_EQ(f.welcomeShown, 1);
}
