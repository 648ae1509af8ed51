// Start-up, the page machine and the volume page against the real settings store.
#include "main_window_fixture.h"
#include "common/message_box.h"
#include "support/test_files.h"

#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using wizard::Page;
using wizardtest::Dev;
using wizardtest::MainWindowFixture;
using wizardtest::Rec;
using wizardtest::Vol;

namespace {

// The path is worked out again on each call, so it follows the user data folder in force at that
// moment.
QString SettingsPath() { return core::UserDataFolder() + "settings.xml"; }

// A file that cannot be opened reads as an empty array, so a missing settings file compares as
// empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns only from this helper, so a failed write is reported but the calling test
// keeps running.
void Write(const QString& value, const QString& key, const QString& section) {
    ASSERT_TRUE(settings::WriteSetting(value, key, section, SettingsPath()));
}

// An absent key reads as <missing>, which keeps a missing key apart from one stored with an empty
// value.
QString Read(const QString& key, const QString& section, const QString& file = SettingsPath()) {
    return settings::ReadSetting(key, section, file, "<missing>");
}

}  // namespace

TEST(FirstStart, WritesExactlyTheseSettings) {
    // The welcome dialog returned (agreed): the first run is over once it has.
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    // The output pages' fillings store their first choices: the save-in box, the WMA profile and
    // the MP3 bit rate.
    const QByteArray expected =
        "<XML Version=\"Cobaltmere\">\r\n"
        "<Param Name=\"SaveIn\" Value=\"Desktop\" />\r\n"
        "<WaveformOptions>\r\n"
        "     <Param Name=\"AutoSplit\" Value=\" 1\" />\r\n"
        "</WaveformOptions>\r\n"
        "<Soundcard>\r\n"
        "     <Param Name=\"Mixer\" Value=\"0\" />\r\n"
        "</Soundcard>\r\n"
        "<Encoding>\r\n"
        "     <WMA>\r\n"
        "          <Param Name=\"Profile\" Value=\"128 kbps Normal Quality\" />\r\n"
        "     </WMA>\r\n"
        "     <MP3>\r\n"
        "     <Param Name=\"Bitrate\" Value=\"192\" />\r\n"
        "     </MP3>\r\n"
        "</Encoding>\r\n"
        "<Messages>\r\n"
        "     <Startup>\r\n"
        "          <Param Name=\"IsFirstRun\" Value=\"1\" />\r\n"
        "     </Startup>\r\n"
        "</Messages>\r\n"
        "</XML>\r\n";
    EXPECT_EQ(ReadAll(SettingsPath()), expected);
    EXPECT_EQ(f.welcomeShown, 1);
    // A second start writes nothing new.
    f.window.reset();
    MainWindowFixture again;
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(ReadAll(SettingsPath()), expected);
}

// RecordDirectory comes after the damaged line, so it is never read and the record folder falls
// back to the temporary folder. One stored profile in profiles.xml is enough for the profile page
// to enable Next, and the recording then goes into the temporary folder as recording.wav.
TEST(StartUp, ADamagedSettingsFileStillRecordsIntoTheDefaultFolder) {
    MainWindowFixture f;
    // A key line the store cannot cut (no quote after its "="): every read past it fails.
    testsupport::WriteFile(SettingsPath(), "<XML Version=\"Cobaltmere\">\r\n"
                                           "<Param Name=Cut />\r\n"
                                           "<Param Name=\"RecordDirectory\" Value=\"/x/\" />\r\n"
                                           "</XML>\r\n");
    const QString profiles = core::UserDataFolder() + "profiles.xml";
    for (const auto& [key, value] : {std::pair{"ProfileName", "C60"}, {"Description", "d"},
                                     {"RecordLength", "62"}, {"Pause", "31"}})
        ASSERT_TRUE(settings::WriteSetting(value, key, "Profile0", profiles));
    ASSERT_TRUE(f.Start());
    auto* w = f.window.get();
    EXPECT_EQ(w->State().Recording.RecordDirectory, core::TemporaryFolder());
    f.ToVolumePage();
    f.messages.answers = {common::vbYes};
    w->cmdNext_Click();
    ASSERT_TRUE(w->IsPageVisible(Page::RecordFrom));
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->cmdNext_Click();
    ASSERT_TRUE(w->IsPageVisible(Page::Record));
    Rec(w).cmdRec_Click();
    EXPECT_TRUE(Rec(w).IsRecording());
    EXPECT_EQ(f.rec->captureFile, core::TemporaryFolder() + "recording.wav");
}

// FinishAction values 1 to 4 each select their own option, while 7 and an empty value both select
// optFinishExit. A DrawScale of x reads as 0, and the stored folder without a trailing slash is
// applied with one added.
TEST(StartUp, StoredValuesAreApplied) {
    struct Case { QString finish; const char* option; };
    const Case cases[] = {{"1", "optFinishMore"}, {"2", "optFinishPlay"}, {"3", "optFinishOpen"},
                          {"4", "optFinishNew"}, {"7", "optFinishExit"}, {"", "optFinishExit"}};
    for (const auto& c : cases) {
        MainWindowFixture f;
        Write("1", "TutorialActive", "Messages\\Tutorial");
        Write(" 0", "AutoSplit", "WaveformOptions");
        Write(c.finish, "FinishAction", "");
        Write(f.home.Path() + "/rec", "RecordDirectory", "");
        Write("x", "DrawScale", "Advanced\\Waveform");
        Write("3", "MinRecordingLength", "Advanced\\Waveform");
        ASSERT_TRUE(f.Start());
        auto* w = f.window.get();
        EXPECT_TRUE(w->findChild<QRadioButton*>(c.option)->isChecked()) << c.finish.toStdString();
        EXPECT_TRUE(w->chkTutorial->isChecked());
        EXPECT_TRUE(w->TutorialActive);
        EXPECT_FALSE(w->findChild<QAbstractButton*>("chkAutoSplit")->isChecked());
        EXPECT_EQ(w->State().Recording.RecordDirectory, f.home.Path() + "/rec/");
        EXPECT_EQ(w->State().Waveform.DrawScale, 0);
        EXPECT_EQ(w->State().Waveform.MinRecordingLength, 3);
        EXPECT_EQ(w->State().Waveform.MinTrackSize, 1500);
    }
}

TEST(StartUp, RememberedDeviceAndLineFallBackToTheFirst) {
    struct Case { int devices; QString mixer; int lines; QString line; int wantMixer, wantLine; };
    const Case cases[] = {
        {3, "3", 2, "1", 0, 1},
        {4, "3", 2, " 1", 3, 1},
        {4, "1", 2, " 2", 1, 0},
        {2, "abc", 3, "-4", 0, 0},
    };
    for (const auto& c : cases) {
        MainWindowFixture f(5);
        std::vector<testsupport::FakeDevice> devices;
        for (int i = 0; i < c.devices; ++i) {
            QStringList lines;
            for (int l = 0; l < c.lines; ++l) lines << QString("L%1").arg(l);
            devices.push_back(Dev(QString("D%1").arg(i), lines));
        }
        f.rec->SetDevices(devices);
        Write(c.mixer, "Mixer", "Soundcard");
        Write(c.line, "Line", "Soundcard");
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(f.rec->mixer, c.wantMixer) << c.mixer.toStdString();
        EXPECT_EQ(f.rec->line, c.wantLine) << c.line.toStdString();
        // The device is rewritten at every start, the line (window hidden) is not.
        EXPECT_EQ(Read("Mixer", "Soundcard"), QString::number(c.wantMixer));
        EXPECT_EQ(Read("Line", "Soundcard"), c.line.trimmed());
    }
}

TEST(VolumePage, ChoicesAreSavedExceptDuringAScan) {
    MainWindowFixture f(5);
    f.rec->SetDevices({Dev("A", {"Mic", "Line"}), Dev("B", {"Aux", "CD"})});
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    // Changing the device writes it to the store at once.
    Vol(f.window).cboMixer->setCurrentIndex(1);
    EXPECT_EQ(Read("Mixer", "Soundcard"), "1");
    // The line is written with one leading blank (the store drops it when reading).
    EXPECT_TRUE(ReadAll(SettingsPath()).contains("<Param Name=\"Line\" Value=\" 0\" />"));
    Vol(f.window).cboLine->setCurrentIndex(1);
    EXPECT_TRUE(ReadAll(SettingsPath()).contains("<Param Name=\"Line\" Value=\" 1\" />"));
    Vol(f.window).cmdScan_Click();
    // Forty-eight timer ticks run the scan to its end; the device and line the scan passes through
    // are not saved, so both still read 1 afterwards.
    for (int i = 0; i < 12 * 4; ++i) Vol(f.window).timDoVolume_Timer();
    EXPECT_FALSE(Vol(f.window).Scanning);
    EXPECT_EQ(Read("Mixer", "Soundcard"), "1");
    EXPECT_EQ(Read("Line", "Soundcard"), "1");
}

// The warning is marked as shown (VolumeMessage 1) even after No, so the second Next goes straight
// on: only the Recording Profiles box appears and the profile page is shown.
TEST(PageMachine, VolumeWarningComesOnceEvenAfterNo) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    f.messages.answers = {common::vbNo};
    f.window->cmdNext_Click();
    EXPECT_EQ(f.messages.Titles(), QStringList{"Confirm"});
    EXPECT_EQ(Read("VolumeMessage", "Messages"), "1");
    EXPECT_TRUE(f.window->IsPageVisible(Page::Volume));
    f.messages.shown.clear();
    f.window->cmdNext_Click();
    EXPECT_EQ(f.messages.Titles(), QStringList{"Recording Profiles"});
    EXPECT_TRUE(f.window->IsPageVisible(Page::RecordFrom));
}

// Pressing Adjust on the volume page marks the volume warning as done, so VolumeMessage reads 1.
TEST(Adjust, CountsAsAdjustedForTheVolumeWarning) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    Vol(f.window).cmdAdjust_Click();
    EXPECT_EQ(Read("VolumeMessage", "Messages"), "1");
}

// With the stored minimum at 1000, levels of 900 on both channels keep the scan running through a
// tick, and levels of 1001 end it on the next tick.
TEST(Scan, MinimumComesFromTheSettings) {
    MainWindowFixture f;
    f.rec->SetDevices({Dev("A", {"In"}), Dev("B", {"In"})});
    Write("1000", "Minimum", "Advanced\\Scanning");
    ASSERT_TRUE(f.Start());
    f.ToVolumePage();
    f.rec->level1 = f.rec->level2 = 900;
    Vol(f.window).cmdScan_Click();
    Vol(f.window).timDoVolume_Timer();
    EXPECT_TRUE(Vol(f.window).Scanning);
    f.rec->level1 = f.rec->level2 = 1001;
    Vol(f.window).timDoVolume_Timer();
    EXPECT_FALSE(Vol(f.window).Scanning);
}

// A stored LastUsed of 9 stays as it is when no output option is checked; otherwise closing the
// window writes 0 to 3 for MP3, WMA, optACD and optDPP.
TEST(Unload, WritesTheOutputChoiceOnlyWhenOneIsSelected) {
    struct Case { const char* option; QString want; };
    const Case cases[] = {{"optMP3", "0"}, {"optWMA", "1"}, {"optACD", "2"}, {"optDPP", "3"},
                          {nullptr, "9"}};
    for (const auto& c : cases) {
        MainWindowFixture f;
        Write("9", "LastUsed", "OutputOptions");
        ASSERT_TRUE(f.Start());
        if (c.option) f.window->findChild<QRadioButton*>(c.option)->setChecked(true);
        EXPECT_TRUE(f.window->close());
        EXPECT_EQ(Read("LastUsed", "OutputOptions"), c.want);
    }
}
