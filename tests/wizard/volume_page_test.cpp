// The volume page's state machine, tick by tick, with the fake recorder.
#include "main_window_fixture.h"

#include "settings/settings_store.h"
#include "support/test_files.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>
#include <tuple>

using wizard::Page;
using wizardtest::MainWindowFixture;
using wizardtest::Vol;
using testsupport::FakeDevice;
using wizardtest::Dev;

namespace {

// The devices are set before Start, so Form_Load lists them. The constructor then goes to the
// volume page, with version 6 unless given. EXPECT is used instead of ASSERT because ASSERT cannot
// return from a constructor.
struct OnVolumePage : MainWindowFixture {
    explicit OnVolumePage(const std::vector<FakeDevice>& devices, int version = 6)
        : MainWindowFixture(version) {
        rec->SetDevices(devices);
        EXPECT_TRUE(Start());
        ToVolumePage();
        EXPECT_TRUE(window->IsPageVisible(Page::Volume));
    }
    // Level sets both channel levels the fake recorder reports.
    void Level(int l1, int l2) { rec->level1 = l1; rec->level2 = l2; }
};

// Three single-input devices, with the silent one first, so a scan starts on an input that must
// not count as found.
std::vector<FakeDevice> ThreeDevices() {
    return {Dev("Quiet-Input", {"In"}), Dev("Line-Input", {"In"}), Dev("Third-Input", {"In"})};
}

}  // namespace

// The cases fit max(8 × level, (previous + 6 × level) / 2), rounded half to even and capped at
// 30000. For example, with previous 20000 and level 1000, 8 × 1000 = 8000, while (20000 + 6000) /
// 2 = 13000, so the bar shows 13000.
TEST(LevelBar, Arithmetic) {
    struct Case { int previous; double level; int expected; };
    const Case cases[] = {
        {0, 0, 0},
        {3, 0, 2},        // 1.5 -> 2
        {5, 0, 2},        // 2.5 -> 2 (half to even)
        {0, 100, 800},    // 8 x level is greater than (0 + 600) / 2
        {10000, 1000, 8000},  // (10000 + 6000) / 2 == 8 x 1000
        {20000, 1000, 13000}, // smoothing wins
        {1, 0.5, 4},
        {0, 5000, 30000},     // capped
        {30000, 32767, 30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wizard::VolumePage::NextLevelBarValue(c.previous, c.level), c.expected)
            << c.previous << " " << c.level;
}

// Version 6 lists devices only and hides the line box and its caption. Version 5 labels the list
// "Sound Card:" and shows the lines of the chosen device.
TEST(VolumePage, DevicesListAndCaptionsPerVersion) {
    {
        OnVolumePage f({Dev("A", {"Mic", "Line"}), Dev("B", {"Line"})}, 6);
        EXPECT_EQ(Vol(f.window).cboMixer->count(), 2);
        EXPECT_EQ(Vol(f.window).lblVolumeCaption->text(), "Recording Device:");
        EXPECT_TRUE(Vol(f.window).cboLine->isHidden());
        EXPECT_TRUE(Vol(f.window).lblRecordingLineCaption->isHidden());
        EXPECT_EQ(Vol(f.window).lblScanInfo->text(), "Click Scan to find the Recording Device.");
    }
    {
        OnVolumePage f({Dev("A", {"Mic", "Line"}), Dev("B", {"Line"})}, 5);
        EXPECT_EQ(Vol(f.window).lblVolumeCaption->text(), "Sound Card:");
        EXPECT_FALSE(Vol(f.window).cboLine->isHidden());
        EXPECT_EQ(Vol(f.window).cboLine->count(), 2);
        // Another device refills the lines and selects the first.
        f.rec->log.clear();
        Vol(f.window).cboMixer->setCurrentIndex(1);
        // Device B has one line, so the refill leaves one entry, and the monitor keeps capturing
        // on the new device.
        EXPECT_EQ(Vol(f.window).cboLine->count(), 1);
        EXPECT_EQ(f.rec->mixer, 1);
        EXPECT_TRUE(f.rec->log.contains("SelectLine(0)"));
        EXPECT_TRUE(f.rec->capturing);
    }
}

// Moving the slider writes the volume to the recorder at once. A volume changed outside the
// program reaches the slider on the next tick.
TEST(VolumePage, SliderAndRecorderFollowEachOther) {
    OnVolumePage f({Dev("A", {"In"})});
    Vol(f.window).sliVolume->setValue(73);
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 73);
    f.rec->devices[0].lineVolumes[0] = 40;  // changed outside the program
    f.Ticks(1);
    EXPECT_EQ(Vol(f.window).sliVolume->value(), 40);
}

TEST(VolumePage, AnotherDeviceChosenByHandKeepsTheLevelBarMoving) {
    // Each input is a device of its own: choosing another device must restart the monitor on it.
    OnVolumePage f(ThreeDevices());
    // levelByInput is indexed by device and then by line. Only the second device carries a level.
    f.rec->levelByInput = {{0}, {4000}, {0}};
    Vol(f.window).cboMixer->setCurrentIndex(1);
    EXPECT_TRUE(f.rec->capturing);
    EXPECT_EQ(f.rec->mixer, 1);
    f.Ticks(3);
    EXPECT_GT(Vol(f.window).barVolume->value(), 0);
    // Adjust on the loud input sees its level, not the silence of a dead monitor.
    Vol(f.window).cmdAdjust_Click();
    f.Ticks(1);
    // The first tick after Adjust shows 0% and records that a level was seen, which proves the
    // monitor follows the chosen device.
    EXPECT_EQ(Vol(f.window).lblAdjustInfo->text(), "Optimizing volume...0%");
    EXPECT_TRUE(Vol(f.window).AdjustLevelSeen);
}

// capturing is set false to act as a monitor that ended by itself, and two ticks with the old
// devices do not restart it. Once the devices are replaced, Line-Input moves to index 2. Within
// three ticks the list must be rebuilt, Line-Input found again by name, and capture running on
// index 2, with no message shown.
TEST(VolumePage, AfterTheSoundServerCameBackTheMonitorRunsOnTheDeviceChosenBefore) {
    OnVolumePage f(ThreeDevices());
    Vol(f.window).cboMixer->setCurrentIndex(1);  // Line-Input
    // The server went away: the monitor ended by itself; then it came back with a new device.
    f.rec->capturing = false;
    f.Ticks(2);
    EXPECT_FALSE(f.rec->capturing);
    f.rec->ReplaceDevices({Dev("New-Input", {"In"}), Dev("Quiet-Input", {"In"}), Dev("Line-Input", {"In"})});
    f.rec->levelByInput = {{0}, {0}, {5000}};
    f.Ticks(3);
    EXPECT_EQ(Vol(f.window).cboMixer->count(), 3);
    EXPECT_EQ(Vol(f.window).cboMixer->currentText(), "Line-Input");
    EXPECT_TRUE(f.rec->capturing);
    EXPECT_EQ(f.rec->mixer, 2);
    EXPECT_GT(Vol(f.window).barVolume->value(), 0);
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// While the volume page is hidden, 30 ticks change nothing. The scan flag stays set, ScanTicks
// stays at 0 and the bar stays at 0, even with a loud level.
TEST(VolumePage, NothingReactsWhileThePageIsHidden) {
    OnVolumePage f(ThreeDevices());
    Vol(f.window).cmdScan_Click();
    f.window->HidePage(Page::Volume);
    f.Level(5000, 5000);
    f.Ticks(30);
    EXPECT_TRUE(Vol(f.window).Scanning);
    EXPECT_EQ(Vol(f.window).ScanTicks, 0);
    EXPECT_EQ(Vol(f.window).barVolume->value(), 0);
}

// One input per device: the scan gives each device 12 ticks; a level strictly above 600 finds it.
TEST(Scan, OneInputPerDeviceFindsTheDeviceAboveTheMinimum) {
    struct Case { int l1, l2; bool found; };
    // The 601 row shows a strictly-above test: 600 is not enough, 601 is.
    for (const Case c : {Case{600, 600, false}, Case{600, 601, true}}) {
        OnVolumePage f(ThreeDevices());
        f.rec->devices[0].lineVolumes = {30};
        f.rec->devices[1].lineVolumes = {45};
        f.rec->devices[2].lineVolumes = {60};
        auto* w = f.window.get();
        // The slider is set to the first device's own 30. The scan then raises that device to 100
        // and turns off every control that could change the input.
        Vol(w).sliVolume->setValue(30);
        Vol(w).cmdScan_Click();
        EXPECT_EQ(Vol(w).lblScanInfo->text(), "Scanning Quiet-Input");
        EXPECT_EQ(f.rec->VolumeOf(0, 0), 100);
        EXPECT_FALSE(w->cmdNext->isEnabled());
        EXPECT_FALSE(w->cmdBack->isEnabled());
        EXPECT_FALSE(Vol(w).cmdScan->isEnabled());
        EXPECT_FALSE(Vol(w).cmdAdjust->isEnabled());
        EXPECT_FALSE(Vol(w).cboMixer->isEnabled());
        // Eleven of the first device's 12 ticks pass with silence, so the scan is still on mixer
        // 0.
        f.Ticks(11);
        EXPECT_EQ(f.rec->mixer, 0);
        // The second device carries the tone from now on.
        f.Level(c.l1, c.l2);
        f.rec->levelByInput = {{0}, {}, {0}};
        f.Ticks(1);
        EXPECT_EQ(f.rec->mixer, 1);
        EXPECT_EQ(f.rec->VolumeOf(0, 0), 30) << "first device keeps its own volume";
        if (c.found) {
            EXPECT_FALSE(Vol(w).Scanning);
            EXPECT_EQ(Vol(w).lblScanInfo->text(), "Line found. Click Adjust to optimize the volume.");
            // A found input has its volume set to 50, whatever it was before.
            EXPECT_EQ(f.rec->VolumeOf(1, 0), 50);
            EXPECT_TRUE(w->cmdNext->isEnabled());
            EXPECT_TRUE(w->cmdBack->isEnabled());
            EXPECT_TRUE(Vol(w).cmdScan->isEnabled());
            EXPECT_TRUE(Vol(w).cboMixer->isEnabled());
            EXPECT_TRUE(f.messages.shown.isEmpty());
        } else {
            EXPECT_TRUE(Vol(w).Scanning);
            EXPECT_EQ(Vol(w).lblScanInfo->text(), "Scanning Line-Input");
            // While the second device is being scanned it sits at 100. After its own 12 ticks pass
            // without a find, it goes back to its 45.
            EXPECT_EQ(f.rec->VolumeOf(1, 0), 100);
            f.Ticks(12);
            EXPECT_EQ(f.rec->VolumeOf(1, 0), 45) << "second device keeps its own volume";
        }
    }
}

// Each attempt runs 36 ticks, three devices of 12 each, with no level anywhere. Every failure must
// put back the chosen device, restart the monitor and restore each device's own volume. The help
// box joins only on the third attempt. OK and Yes are queued for the two boxes, and ScanAttempts
// keeps counting past 3.
TEST(Scan, FailureRestoresEveryDeviceAndAsksForHelpOnTheThirdFailureOnly) {
    OnVolumePage f(ThreeDevices());
    auto* w = f.window.get();
    f.rec->devices[0].lineVolumes = {30};
    f.rec->devices[1].lineVolumes = {45};
    f.rec->devices[2].lineVolumes = {60};
    Vol(w).cboMixer->setCurrentIndex(1);
    Vol(w).sliVolume->setValue(45);
    f.rec->log.clear();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        f.messages.shown.clear();
        f.messages.answers = {common::vbOK, common::vbYes};
        Vol(w).cmdScan_Click();
        f.Ticks(36);
        EXPECT_FALSE(Vol(w).Scanning) << attempt;
        EXPECT_EQ(Vol(w).lblScanInfo->text(), "No recording line was detected.");
        EXPECT_EQ(Vol(w).cboMixer->currentIndex(), 1);
        EXPECT_EQ(f.rec->mixer, 1);
        EXPECT_TRUE(f.rec->capturing) << "monitor restarted";
        EXPECT_EQ(f.rec->VolumeOf(0, 0), 30);
        EXPECT_EQ(f.rec->VolumeOf(1, 0), 45);
        EXPECT_EQ(f.rec->VolumeOf(2, 0), 60);
        EXPECT_TRUE(w->cmdNext->isEnabled());
        EXPECT_TRUE(w->cmdBack->isEnabled());
        EXPECT_TRUE(Vol(w).cmdScan->isEnabled());
        QStringList titles{"Cannot detect any recording line"};
        if (attempt == 3) titles << "Additional help";
        EXPECT_EQ(f.messages.Titles(), titles) << attempt;
        EXPECT_EQ(f.messages.shown[0].style, 48);
        EXPECT_EQ(f.messages.shown[0].prompt,
                  "Media Platterwise was unable to detect music on any input line. Please check the "
                  "following: \r\n\r\n1 Insure your cable is connected correctly\r\n2 Make sure you "
                  "are playing the cassette or record\r\n3 Turn the volume up on your player\r\n\r\n"
                  "If the above does not help, please click the Help button for more information.");
        if (attempt == 3) {
            EXPECT_EQ(f.messages.shown[1].style, 36);
        }
    }
    EXPECT_EQ(Vol(w).ScanAttempts, 4);
}

TEST(Scan, SeveralLinesPerDeviceWalksLinesThenDevices) {
    // Two devices with two lines each make four inputs of 12 ticks, walked line by line within
    // each device. The level is on the last input, Card B's Line In. Lines passed on the way keep
    // their own volumes, and the found line is set to 50.
    OnVolumePage f({Dev("Card A", {"Mic", "CD"}), Dev("Card B", {"Aux", "Line In"})}, 5);
    auto* w = f.window.get();
    f.rec->devices[0].lineVolumes = {11, 22};
    f.rec->devices[1].lineVolumes = {33, 44};
    f.rec->levelByInput = {{0, 0}, {0, 5000}};
    Vol(w).cmdScan_Click();
    EXPECT_EQ(Vol(w).lblScanInfo->text(), "Scanning Mic");
    EXPECT_FALSE(Vol(w).cboLine->isEnabled());
    f.Ticks(12);
    EXPECT_EQ(Vol(w).lblScanInfo->text(), "Scanning CD");
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 11) << "first line keeps its own volume";
    f.Ticks(12);
    EXPECT_EQ(Vol(w).lblScanInfo->text(), "Scanning Aux");
    EXPECT_EQ(f.rec->VolumeOf(0, 1), 22);
    f.Ticks(12);
    EXPECT_FALSE(Vol(w).Scanning);
    EXPECT_EQ(f.rec->mixer, 1);
    EXPECT_EQ(f.rec->line, 1);
    EXPECT_EQ(f.rec->VolumeOf(1, 0), 33);
    EXPECT_EQ(f.rec->VolumeOf(1, 1), 50);
    EXPECT_TRUE(Vol(w).cboLine->isEnabled());
    EXPECT_TRUE(w->cmdNext->isEnabled());
}

// Back to the line chosen before the scan: the device's first line, passed on the way, is not
// raised to the top and left there.
TEST(Scan, SeveralLinesPerDeviceFailureRestoresEveryLine) {
    OnVolumePage f({Dev("Card A", {"Mic", "CD"}), Dev("Card B", {"Aux", "Line In"})}, 5);
    auto* w = f.window.get();
    f.rec->devices[0].lineVolumes = {11, 22};
    f.rec->devices[1].lineVolumes = {33, 44};
    Vol(w).cboMixer->setCurrentIndex(1);
    Vol(w).cboLine->setCurrentIndex(1);
    f.Ticks(1);
    ASSERT_EQ(Vol(w).sliVolume->value(), 44);
    Vol(w).cmdScan_Click();
    f.Ticks(48);
    EXPECT_FALSE(Vol(w).Scanning);
    EXPECT_EQ(Vol(w).lblScanInfo->text(), "No recording line was detected.");
    EXPECT_EQ(f.rec->mixer, 1);
    EXPECT_EQ(f.rec->line, 1);
    EXPECT_TRUE(f.rec->capturing);
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 11);
    EXPECT_EQ(f.rec->VolumeOf(0, 1), 22);
    EXPECT_EQ(f.rec->VolumeOf(1, 0), 33);
    EXPECT_EQ(f.rec->VolumeOf(1, 1), 44);
    EXPECT_EQ(f.messages.Titles(), QStringList{"Cannot detect any recording line"});
}

// A box shown inside a tick runs a nested event loop in which the timer keeps firing: those
// ticks do nothing, so no second scan step or box starts inside the first.
TEST(VolumeTimer, TicksDueWhileATickShowsABoxAreSkipped) {
    // onShow runs inside the box and runs 13 more ticks there. A tuple snapshot of the tick
    // counters, the log size, the scan flag and the label, taken before and after, shows whether
    // any nested tick acted. Each row reaches its box: Adjust on silence, a failed scan, or a
    // version 5 device with no lines.
    struct Case {
        const char* name;
        int version;
        std::vector<FakeDevice> devices;
        bool adjust;
        int ticks;
        QString title;
    };
    const Case cases[] = {
        {"adjust too low", 6, {Dev("A", {"In"})}, true, 120, "Quorvane Media Platterwise"},
        {"scan failed", 6, ThreeDevices(), false, 36, "Cannot detect any recording line"},
        {"device without inputs", 5,
         {Dev("A", {"Mic"}), Dev("B", {}), Dev("C", {"Line"})}, false, 12,
         "Quorvane Media Platterwise"},
    };
    for (const auto& c : cases) {
        OnVolumePage f(c.devices, c.version);
        auto* w = f.window.get();
        int nestedChanges = 0;
        f.messages.onShow = [&](const common::MessageRequest&) {
            const auto before = std::make_tuple(Vol(w).MonitorTicks, Vol(w).ScanTicks, f.rec->log.size(),
                                                Vol(w).Scanning, Vol(w).lblScanInfo->text());
            f.Ticks(13);
            if (std::make_tuple(Vol(w).MonitorTicks, Vol(w).ScanTicks, f.rec->log.size(), Vol(w).Scanning,
                                Vol(w).lblScanInfo->text()) != before)
                ++nestedChanges;
        };
        if (c.adjust) Vol(w).cmdAdjust_Click();
        else Vol(w).cmdScan_Click();
        f.Ticks(c.ticks);
        EXPECT_EQ(f.messages.Titles(), QStringList{c.title}) << c.name;
        EXPECT_EQ(nestedChanges, 0) << c.name;
        // The timer runs on after the box.
        const int ticks = Vol(w).ScanTicks;
        f.Ticks(1);
        // Ticks run again after the box. ScanTicks wraps at 12, so from 11 it goes to 0.
        EXPECT_EQ(Vol(w).ScanTicks, (ticks + 1) % 12) << c.name;
    }
}

// Adjust starts at 100. Each 12 ticks with no level add 10% to the label, up to 90% after 108
// ticks. The 120th tick ends the run as too low and shows one box.
TEST(Adjust, SilentPlayerEndsTooLowAfterTenSteps) {
    OnVolumePage f({Dev("A", {"In"})});
    auto* w = f.window.get();
    Vol(w).cmdAdjust_Click();
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 100);
    EXPECT_EQ(Vol(w).sliVolume->value(), 100);
    EXPECT_EQ(Vol(w).lblAdjustInfo->text(), "Optimizing Volume...");
    QStringList labels;
    for (int tick = 1; tick <= 119; ++tick) {
        f.Ticks(1);
        if (tick % 12 == 0) labels << Vol(w).lblAdjustInfo->text();
    }
    EXPECT_EQ(labels, (QStringList{"Optimizing volume...10%", "Optimizing volume...20%",
                                   "Optimizing volume...30%", "Optimizing volume...40%",
                                   "Optimizing volume...50%", "Optimizing volume...60%",
                                   "Optimizing volume...70%", "Optimizing volume...80%",
                                   "Optimizing volume...90%"}));
    EXPECT_TRUE(Vol(w).Adjusting);
    EXPECT_TRUE(f.messages.shown.isEmpty());
    f.Ticks(1);
    EXPECT_FALSE(Vol(w).Adjusting);
    EXPECT_EQ(Vol(w).lblAdjustInfo->text(), "Volume too low. Increase volume from player and try again.");
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_FALSE(f.messages.shown[0].positioned);
    EXPECT_EQ(f.messages.shown[0].prompt,
              "The volume from the player is too low. Please increase the volume slightly and try "
              "again.");
}

// A steady 1500 is enough to succeed without lowering anything. After the 0% first tick, 119 more
// ticks end Adjust with the volume still at 100 and no box.
TEST(Adjust, FirstTickShowsZeroAndAQuietLevelAboveTheMinimumSucceeds) {
    OnVolumePage f({Dev("A", {"In"})});
    auto* w = f.window.get();
    f.Level(1500, 1500);
    Vol(w).cmdAdjust_Click();
    f.Ticks(1);
    EXPECT_EQ(Vol(w).lblAdjustInfo->text(), "Optimizing volume...0%");
    f.Ticks(119);
    EXPECT_FALSE(Vol(w).Adjusting);
    EXPECT_EQ(Vol(w).lblAdjustInfo->text(), "Volume Optimized. Click Next to continue.");
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 100);
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// A level of 30000 lowers the volume by 10 on each tick, from 90 down to 20, and the slider
// follows each step. The ninth tick does not lower it further. It ends the run as too high,
// leaving 20.
TEST(Adjust, ConstantlyLoudStepsDownToTwentyThenTooHigh) {
    OnVolumePage f({Dev("A", {"In"})});
    auto* w = f.window.get();
    f.Level(30000, 30000);
    Vol(w).cmdAdjust_Click();
    QList<int> volumes;
    for (int i = 0; i < 8; ++i) {
        f.Ticks(1);
        volumes << f.rec->VolumeOf(0, 0);
        EXPECT_EQ(Vol(w).sliVolume->value(), f.rec->VolumeOf(0, 0));
    }
    EXPECT_EQ(volumes, (QList<int>{90, 80, 70, 60, 50, 40, 30, 20}));
    EXPECT_TRUE(Vol(w).Adjusting);
    f.Ticks(1);
    EXPECT_FALSE(Vol(w).Adjusting);
    EXPECT_EQ(f.rec->VolumeOf(0, 0), 20);
    EXPECT_EQ(Vol(w).lblAdjustInfo->text(), "Volume too high. Reduce volume on player and try again.");
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_FALSE(f.messages.shown[0].positioned);
    EXPECT_EQ(f.messages.shown[0].prompt,
              "The volume from the player is too high. Please reduce the volume and try again.");
}

// After 120 ticks, the 121st restarts the monitor in this order: stop, point at volset.wav in the
// recording folder, then start again. The restart resets MonitorTicks to 0.
TEST(Monitor, RestartsAfter121Ticks) {
    OnVolumePage f({Dev("A", {"In"})});
    f.Ticks(120);
    f.rec->log.clear();
    f.Ticks(1);
    EXPECT_EQ(f.rec->log, (QStringList{"StopCapture", "MonitorFile(" + f.window->State().Recording.RecordDirectory +
                                                          "volset.wav)",
                                       "StartCapture(2,44100)"}));
    EXPECT_EQ(Vol(f.window).MonitorTicks, 0);
}

// The input a scan finds is the user's input from then on: after exit, the next start selects
// it, not the input chosen before the scan (here the first, silent one).
TEST(Scan, TheInputFoundIsSelectedAgainAtTheNextStart) {
    // The scan result must survive an unload. A new window on the same home, with a fresh fake
    // recorder listing the same devices, selects the found device and line at Form_Load.
    struct Case {
        const char* name;
        int version;
        std::vector<FakeDevice> devices;
        std::vector<std::vector<int>> levels;  // music on one input only
        int ticks;                              // until the scan has reached it
        int mixer, line;                        // the input found
    };
    const Case cases[] = {
        {"one input per device", 6, ThreeDevices(), {{0}, {5000}, {0}}, 12, 1, 0},
        {"several lines per device", 5,
         {Dev("Card A", {"Mic", "CD"}), Dev("Card B", {"Aux", "Line In"})},
         {{0, 0}, {0, 5000}},
         36, 1, 1},
    };
    for (const Case& c : cases) {
        OnVolumePage f(c.devices, c.version);
        f.rec->levelByInput = c.levels;
        Vol(f.window).cmdScan_Click();
        // One tick past c.ticks lets the scan read the level on the input it has just reached.
        f.Ticks(c.ticks + 1);
        ASSERT_FALSE(Vol(f.window).Scanning) << c.name;
        ASSERT_EQ(f.rec->mixer, c.mixer) << c.name;
        ASSERT_EQ(f.rec->line, c.line) << c.name;
        ASSERT_TRUE(f.window->UnloadMainWindow()) << c.name;
        f.window.reset();

        // The next start, same home, same devices.
        auto recorder = std::make_unique<testsupport::FakeRecorder>();
        recorder->SetDevices(c.devices);
        // The window takes ownership of the recorder, so a raw pointer is kept to inspect it
        // afterwards.
        testsupport::FakeRecorder* again = recorder.get();
        f.window = std::make_unique<wizard::frmMain>(std::move(recorder),
                                                     std::make_unique<testsupport::FakePlayer>());
        ASSERT_TRUE(f.window->Form_Load()) << c.name;
        EXPECT_EQ(Vol(f.window).cboMixer->currentIndex(), c.mixer) << c.name;
        EXPECT_EQ(again->mixer, c.mixer) << c.name;
        EXPECT_EQ(again->line, c.line) << c.name;
        if (c.version < 6) {
            EXPECT_EQ(Vol(f.window).cboLine->currentIndex(), c.line) << c.name;
        }
    }
}

// The level monitor writes volset.wav in the recording folder. In a folder of the user's, a file
// of that name that this run did not make is theirs: the monitor runs without its file, and
// neither its restarts, Next nor Exit remove it. The monitor's own file goes as always, and so
// does whatever an earlier run left in the program's own private folder.
TEST(Monitor, AUsersVolsetStaysAndTheMonitorsOwnFileGoes) {
    // Each row says where the recording folder is, whether a volset.wav exists there before the
    // start, and whether that file must still exist at exit. makeFiles lets the fake recorder put
    // a monitor file on disc.
    struct Case {
        const char* what;
        bool usersFolder;
        bool fileThere;  // a file stands at volset.wav before the start
        bool keptAtExit;
    };
    const Case cases[] = {
        {"a file of the user's in their folder", true, true, true},
        {"nothing there in the user's folder", true, false, false},
        {"an earlier run's file in the private folder", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowFixture f;
        f.rec->SetDevices({Dev("A", {"In"})});
        f.rec->makeFiles = true;
        // Without a RecordDirectory setting, the monitor uses the program's private temporary
        // folder.
        QString folder = core::TemporaryFolder();
        if (c.usersFolder) {
            folder = f.home.File("My Music/");
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(settings::WriteSetting(folder, "RecordDirectory", "", core::UserDataFolder() + "settings.xml"));
        }
        const QString volset = folder + "volset.wav";
        const QByteArray theirs = "RIFF the user's own volset";
        if (c.fileThere) testsupport::WriteFile(volset, theirs);
        ASSERT_TRUE(f.Start());
        f.ToVolumePage();
        ASSERT_TRUE(f.rec->capturing);
        // A file of the user's keeps its content. Anywhere else, including an earlier run's file
        // in the private folder, the monitor's own file holds RIFF.
        EXPECT_EQ(testsupport::ReadFile(volset), c.fileThere && c.keptAtExit ? theirs : QByteArray("RIFF"));
        // 121 ticks reach one monitor restart, which must not remove or overwrite a file of the
        // user's.
        f.Ticks(121);  // the monitor starts again
        ASSERT_TRUE(f.rec->capturing);
        f.messages.answers = {common::vbYes};  // "You didn't adjust the volume settings."
        f.window->cmdNext_Click();  // to the profile page: the monitor stops
        ASSERT_FALSE(f.rec->capturing);
        // Leaving the page stops the monitor and deletes its own file, but only its own.
        EXPECT_EQ(QFileInfo::exists(volset), c.keptAtExit);
        f.window->cmdBack_Click();  // the monitor again
        ASSERT_TRUE(f.rec->capturing);
        // Exit removes volset.wav as Next does, and a file of the user's must come through with
        // its content unchanged.
        ASSERT_TRUE(f.window->close());
        EXPECT_EQ(QFileInfo::exists(volset), c.keptAtExit);
        if (c.keptAtExit) {
            EXPECT_EQ(testsupport::ReadFile(volset), theirs);
        }
    }
}
