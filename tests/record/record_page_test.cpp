#include "core/files.h"
#include "core/paths.h"
#include "common/message_box.h"
#include "platform/system/sleep_inhibitor.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "wizard/record_page.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <optional>

using wizard::Page;

namespace {

const char* const kFlipText = "Please flip the cassette or LP over and click OK.";

class RecordPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.session.Recording.RecordDirectory = home.Path() + "/";
        host.session.Recording.RecordLimit = 92 * 60;
        host.session.Recording.FlipSecond = 16 * 60;
        host.session.Waveform.MinRecordingLength = 1;
        host.ShowOnly(Page::Record);
        page = std::make_unique<wizard::RecordPage>(host);
    }
    void Tick(double captured) {
        host.recorder.capturedSeconds = captured;
        page->timRecord_Timer();
    }
    int Boxes(const QString& title) const { return int(messages.Titles().count(title)); }
    int LogCount(const QString& entry) const { return int(host.recorder.log.count(entry)); }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    std::unique_ptr<wizard::RecordPage> page;
};

TEST_F(RecordPageTest, RecordStartsTheCaptureInOrderAndSetsThePage) {
    // This run's own earlier take.
    testsupport::WriteFile(home.File("recording.wav"), "old take");
    host.session.Made.Note(home.File("recording.wav"));
    page->cmdPause->setText("&Resume");  // left over from a take stopped while paused
    page->cmdRec_Click();

    // The earlier take is gone once the new capture runs, under either name.
    EXPECT_FALSE(QFile::exists(home.File("recording.wav")));
    EXPECT_FALSE(QFile::exists(home.File("recording.wav.previous")));
    EXPECT_EQ(host.session.Recording.RecordingFile, home.File("recording.wav"));
    EXPECT_EQ(host.recorder.log, (QStringList{"StopCapture", "CaptureFile(" + home.File("recording.wav") + ")",
                                              "CaptureOptionB(false)", "CaptureOptionA(31)",
                                              "StartCapture(2,44100)"}));
    EXPECT_EQ(page->mblRemain->text(), core::FormatDuration(5520));
    EXPECT_EQ(page->mblRecorded->text(), "00:00");
    EXPECT_EQ(page->lblRecStatus->text(), "Recording...");
    EXPECT_TRUE(page->timRecord->isActive());
    EXPECT_EQ(page->timRecord->interval(), 1000);
    EXPECT_FALSE(page->cmdRec->isEnabled());
    EXPECT_FALSE(host.cmdBack()->isEnabled());
    EXPECT_FALSE(host.cmdNext()->isEnabled());
    EXPECT_FALSE(host.cmdCancel()->isEnabled());
    EXPECT_TRUE(page->cmdStop->isEnabled());
    EXPECT_TRUE(page->cmdPause->isEnabled());
    EXPECT_EQ(page->cmdPause->text(), "&Pause");
    EXPECT_TRUE(host.session.Recording.HasRecording);

    Tick(1.2);
    EXPECT_EQ(page->mblRecorded->text(), core::FormatDuration(1));
    EXPECT_EQ(page->mblRemain->text(), core::FormatDuration(5519));
}

TEST_F(RecordPageTest, ACaptureThatCannotStartIsReportedAndThePageStaysReady) {
    host.recorder.failStart = true;
    host.session.Recording.HasRecording = false;
    page->cmdRec_Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].prompt.contains("capture refused"));
    EXPECT_EQ(messages.shown[0].style, 48);
    EXPECT_FALSE(page->IsRecording());
    EXPECT_FALSE(page->timRecord->isActive());
    EXPECT_TRUE(page->cmdRec->isEnabled());
    EXPECT_FALSE(page->cmdStop->isEnabled());
    EXPECT_FALSE(host.cmdNext()->isEnabled());
    EXPECT_FALSE(host.session.Recording.HasRecording);
    EXPECT_FALSE(page->StandbyGuardInstalled());
    EXPECT_NE(page->lblRecStatus->text(), "Recording...");
}

TEST_F(RecordPageTest, ACaptureThatCannotStartLeavesTheEarlierTakeAsItWas) {
    // A take kept after the sound server went away: Record is pressed again and fails.
    testsupport::WriteFile(home.File("recording.wav"), "earlier take");
    host.session.Made.Note(home.File("recording.wav"));
    host.session.Recording.HasRecording = true;
    host.EnableNext(true);
    host.recorder.failStart = true;
    page->cmdRec_Click();
    EXPECT_EQ(testsupport::ReadFile(home.File("recording.wav")), "earlier take");
    EXPECT_FALSE(QFile::exists(home.File("recording.wav.previous")));
    EXPECT_TRUE(host.session.Recording.HasRecording);
    EXPECT_TRUE(host.cmdNext()->isEnabled());  // Next still goes on with it
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Recording");
}

// A folder of the user's chosen as the recording location may hold a file at the names the take
// is written to (another recorder's recording.wav, or at the name the earlier take waits under).
// Record asks before it touches anything; only Yes gives the file up. No, or a box closed without
// an answer, starts no capture and leaves the page ready with the file as it was. Nothing there,
// or the program's own private folder, asks nothing; a folder at either name cannot be cleared and
// is said.
TEST(RecordPageNames, AUsersFileAtTheTakesNamesIsReplacedOnlyAfterTheirYes) {
    struct Case {
        const char* what;
        const char* name;           // the user's file ("" for none)
        std::optional<int> answer;  // to Record's question; none: no question is asked
        bool privateFolder = false;
        bool folderThere = false;   // a folder, not a file, at the name
    };
    const Case cases[] = {
        {"recording.wav, No", "recording.wav", common::vbNo},
        {"recording.wav, box closed", "recording.wav", 0},
        {"recording.wav, Yes", "recording.wav", common::vbYes},
        {"at the earlier take's name, No", "recording.wav.previous", common::vbNo},
        {"at the earlier take's name, Yes", "recording.wav.previous", common::vbYes},
        {"none", "", std::nullopt},
        {"in the program's own folder", "recording.wav", std::nullopt, true},
        {"a folder at recording.wav", "recording.wav", std::nullopt, false, true},
    };
    const QByteArray theirs = "RIFF another program's take";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempHome home;
        testsupport::FakeMessages messages;
        testsupport::FakeWizardHost host;
        QString folder = home.File("My Music");
        if (c.privateFolder) {
            folder = core::TemporaryFolder();
            folder.chop(1);
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        host.session.Recording.RecordDirectory = folder + "/";
        host.session.Recording.RecordLimit = 60;
        host.ShowOnly(Page::Record);
        wizard::RecordPage page(host);
        const QString user = QString(c.name).isEmpty() ? QString() : folder + "/" + c.name;
        if (c.folderThere) ASSERT_TRUE(QDir().mkpath(user));
        else if (!user.isEmpty()) testsupport::WriteFile(user, theirs);
        host.EnableBack(true);

        messages.answers = {c.answer.value_or(common::vbYes)};
        page.cmdRec_Click();

        const bool asked = !messages.shown.isEmpty() && messages.shown[0].style == 308;
        EXPECT_EQ(asked, c.answer.has_value()) << messages.Prompts().join(" | ").toStdString();
        if (!messages.shown.isEmpty()) {
            const common::MessageRequest& box = messages.shown[0];
            EXPECT_EQ(box.title, "Recording");
            EXPECT_TRUE(box.prompt.contains(QDir::toNativeSeparators(folder + (c.folderThere ? "/recording.wav" : "/"))))
                << box.prompt.toStdString();
            EXPECT_TRUE(box.prompt.contains(c.name)) << box.prompt.toStdString();
            if (c.folderThere) {
                EXPECT_EQ(box.style, common::vbExclamation);
                EXPECT_TRUE(box.prompt.contains(std::strerror(EISDIR))) << box.prompt.toStdString();
            }
        }
        const bool records = !c.folderThere && c.answer.value_or(common::vbYes) == common::vbYes;
        EXPECT_EQ(page.IsRecording(), records);
        EXPECT_EQ(host.recorder.log.contains("StartCapture(2,44100)"), records) << host.recorder.log.join(", ").toStdString();
        if (records) {
            EXPECT_FALSE(QFileInfo::exists(folder + "/recording.wav.previous"));
            if (!user.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(user));
            }
        } else {
            // Nothing was touched: no capture, the page ready for Record or Back.
            EXPECT_TRUE(host.recorder.log.isEmpty()) << host.recorder.log.join(", ").toStdString();
            EXPECT_TRUE(page.cmdRec->isEnabled());
            EXPECT_TRUE(host.cmdBack()->isEnabled());
            EXPECT_FALSE(page.cmdStop->isEnabled());
            EXPECT_FALSE(page.StandbyGuardInstalled());
            EXPECT_FALSE(host.session.Recording.HasRecording);
            EXPECT_TRUE(host.session.Recording.RecordingFile.isEmpty());
            if (c.folderThere) {
                EXPECT_TRUE(QFileInfo(user).isDir());
            } else {
                EXPECT_EQ(testsupport::ReadFile(user), theirs);
            }
            QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            EXPECT_EQ(entries, QStringList{c.name});
        }
    }
}

// The run's own take is its own: a second Record replaces it without a question. A file copied
// over it in place since is the user's again.
TEST(RecordPageNames, ASecondRecordOfTheRunAsksNothingAboutItsOwnTake) {
    for (const bool copiedOver : {false, true}) {
        SCOPED_TRACE(copiedOver ? "a file copied over the take" : "the run's own take");
        testsupport::TempHome home;
        testsupport::FakeMessages messages;
        testsupport::FakeWizardHost host;
        const QString folder = home.File("My Music");
        ASSERT_TRUE(QDir().mkpath(folder));
        host.session.Recording.RecordDirectory = folder + "/";
        host.session.Recording.RecordLimit = 60 * 60;
        host.session.Waveform.MinRecordingLength = 1;
        host.ShowOnly(Page::Record);
        host.recorder.writeSecondsOnStop = 2;
        wizard::RecordPage page(host);
        page.cmdRec_Click();
        ASSERT_TRUE(page.IsRecording());
        host.recorder.capturedSeconds = 90;
        page.timRecord_Timer();
        messages.answers = {common::vbYes};  // "Are you sure you want to stop recording?"
        page.cmdStop_Click();
        ASSERT_FALSE(page.IsRecording());
        const QString take = folder + "/recording.wav";
        ASSERT_TRUE(QFileInfo::exists(take));
        if (copiedOver) {
            QFile over(take);
            ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
            over.write("copied over the take in place");
        }

        messages.shown.clear();
        messages.answers = {common::vbNo};
        page.cmdRec_Click();
        EXPECT_EQ(messages.Titles(), copiedOver ? QStringList{"Recording"} : QStringList{});
        EXPECT_EQ(page.IsRecording(), !copiedOver);
        if (copiedOver) {
            EXPECT_EQ(testsupport::ReadFile(take), "copied over the take in place");
        }
    }
}

// The clock reads the recorder's count; the flip pause comes once, also when a late tick has
// jumped over its second, and the end of the profile stops and moves on to the waveform.
TEST_F(RecordPageTest, FlipOnceAndStopAtTheEndWhateverTheTicksRead) {
    struct Case { const char* name; int limit, flip; std::vector<double> clock; int flips; };
    const Case cases[] = {
        {"regular", 5520, 960, {0, 1, 959.4, 960.2, 961, 5519.4, 5519.6}, 1},
        {"jittered", 5520, 960, {0.3, 958.6, 961.2, 962, 963, 5518.9, 5521.4}, 1},
        {"no pause", 300, 0, {0, 1, 150, 299.6}, 0},
        {"hand-edited, ten hours", 36000, 0, {0, 32767, 32768.2, 35999.4, 36000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.recorder.log.clear();
        host.calls.clear();
        messages.shown.clear();
        host.ShowOnly(Page::Record);
        host.session.Recording.RecordLimit = c.limit;
        host.session.Recording.FlipSecond = int16_t(c.flip);
        bool pausedDuringBox = false, clockOffDuringBox = false;
        QString statusDuringBox;
        messages.onShow = [&](const common::MessageRequest&) {
            pausedDuringBox = host.recorder.paused;
            clockOffDuringBox = !page->timRecord->isActive();
            statusDuringBox = page->lblRecStatus->text();
        };
        page->cmdRec_Click();
        for (size_t i = 0; i + 1 < c.clock.size(); ++i) {
            Tick(c.clock[i]);
            EXPECT_TRUE(page->IsRecording()) << "tick " << i;
        }
        EXPECT_EQ(Boxes("Flip Cassette or LP"), c.flips);
        if (c.flips) {
            EXPECT_EQ(messages.shown[0].prompt, kFlipText);
            EXPECT_EQ(messages.shown[0].style, 48);
            EXPECT_TRUE(pausedDuringBox);
            EXPECT_TRUE(clockOffDuringBox);
            EXPECT_EQ(statusDuringBox, "Recording paused.");
            EXPECT_EQ(page->lblRecStatus->text(), "Recording...");
            EXPECT_FALSE(host.recorder.paused);  // resumed after OK
            EXPECT_EQ(LogCount("PauseCapture"), 1);
            EXPECT_EQ(LogCount("ResumeCapture"), 1);
            EXPECT_EQ(page->cmdPause->text(), "&Pause");
        }
        EXPECT_TRUE(page->timRecord->isActive());
        EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 0);

        Tick(c.clock.back());
        EXPECT_FALSE(page->IsRecording());
        EXPECT_FALSE(page->timRecord->isActive());
        EXPECT_EQ(LogCount("StopCapture"), 2);  // the one before the start, and the stop
        EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 1);
        EXPECT_TRUE(host.IsPageVisible(Page::Waveform));
        EXPECT_FALSE(host.IsPageVisible(Page::Record));
        EXPECT_TRUE(host.session.Recording.HasRecording);
        EXPECT_FALSE(page->StandbyGuardInstalled());
        EXPECT_EQ(Boxes("Flip Cassette or LP"), c.flips);
    }
}

TEST_F(RecordPageTest, StopByHandKeepsOnlyATakeLongerThanTheMinimum) {
    struct Case { double seconds; bool usable; };
    const Case cases[] = {{50, false}, {60, false}, {61, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        page->cmdRec_Click();
        Tick(c.seconds);
        messages.answers = {common::vbYes};
        page->cmdStop_Click();
        EXPECT_EQ(messages.shown.back().title, "Recording");
        EXPECT_EQ(messages.shown.back().prompt, "Are you sure you want to stop recording?");
        EXPECT_EQ(messages.shown.back().style, 260);
        EXPECT_FALSE(page->IsRecording());
        EXPECT_FALSE(page->StandbyGuardInstalled());
        EXPECT_TRUE(page->cmdRec->isEnabled());
        EXPECT_TRUE(host.cmdBack()->isEnabled());
        EXPECT_EQ(host.cmdNext()->isEnabled(), c.usable);
        EXPECT_EQ(host.session.Recording.HasRecording, c.usable);
        EXPECT_EQ(page->lblRecStatus->text(),
                  c.usable ? "Click Record to start over, Back to change settings, or Next to continue with what you've recorded."
                           : "Click Record to start over, or click Back to change settings.");
        EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 0);
    }
}

TEST_F(RecordPageTest, ACaptureThatEndedByItselfStopsThePageAndSaysWhy) {
    // The sound server went away or the disk filled up mid-take: the recorder has finished the
    // file; the clock must not freeze and the take is kept like one stopped by hand.
    struct Case { double seconds; bool usable; };
    const Case cases[] = {{30, false}, {600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        messages.shown.clear();
        page->cmdRec_Click();
        Tick(c.seconds - 1);
        host.recorder.capturing = false;  // ended without StopCapture
        host.recorder.capturedSeconds = c.seconds;
        page->timRecord_Timer();
        EXPECT_FALSE(page->IsRecording());
        EXPECT_FALSE(page->timRecord->isActive());
        EXPECT_FALSE(page->StandbyGuardInstalled());
        EXPECT_EQ(page->RecordedSeconds(), int(c.seconds));
        EXPECT_TRUE(page->cmdRec->isEnabled());
        EXPECT_EQ(host.cmdNext()->isEnabled(), c.usable);
        EXPECT_EQ(host.session.Recording.HasRecording, c.usable);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, "Recording");
        EXPECT_TRUE(messages.shown[0].prompt.startsWith("The recording stopped unexpectedly."));
        EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 0);
    }
}

TEST_F(RecordPageTest, ARecordingFolderRemovedMidTakeStopsAndSaysSo) {
    page->cmdRec_Click();
    Tick(600);
    host.recorder.capturing = false;
    host.recorder.captureEnd = audio::CaptureEnd::FileRemoved;
    page->timRecord_Timer();
    EXPECT_FALSE(page->IsRecording());
    EXPECT_FALSE(host.cmdNext()->isEnabled());  // long enough, but nothing is left to go on with
    EXPECT_FALSE(host.session.Recording.HasRecording);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Recording Stopped");
    EXPECT_EQ(messages.shown[0].prompt, "The recording folder was removed during the recording.\r\n"
                                        "Please choose another recording location.");
}

// The status line follows the Pause button: a paused take never reads "Recording...".
TEST_F(RecordPageTest, TheStatusLineSaysWhenTheTakeIsPaused) {
    host.session.Recording.FlipSecond = 0;
    page->cmdRec_Click();
    Tick(10);
    const struct {
        const char* button;
        bool paused;
        const char* status;
    } steps[] = {
        {"&Resume", true, "Recording paused."},
        {"&Pause", false, "Recording..."},
        {"&Resume", true, "Recording paused."},
    };
    for (const auto& step : steps) {
        page->cmdPause_Click();
        Tick(11);
        EXPECT_EQ(page->cmdPause->text(), step.button);
        EXPECT_EQ(host.recorder.paused, step.paused);
        EXPECT_EQ(page->lblRecStatus->text(), step.status);
    }
}

TEST_F(RecordPageTest, StopAnsweredNoLeavesTheRecordingRunning) {
    page->cmdRec_Click();
    Tick(30);
    // Held or not (a machine without a login manager), the guard stays as it was.
    const bool guarded = page->StandbyGuardInstalled();
    messages.answers = {common::vbNo};
    page->cmdStop_Click();
    EXPECT_TRUE(page->IsRecording());
    EXPECT_TRUE(page->timRecord->isActive());
    EXPECT_EQ(LogCount("StopCapture"), 1);
    EXPECT_EQ(page->StandbyGuardInstalled(), guarded);
    EXPECT_EQ(page->lblRecStatus->text(), "Recording...");
}

// The clock runs while the Stop question is open: when the profile ends meanwhile, the later Yes
// must not stop a recording that has already stopped and moved on.
TEST_F(RecordPageTest, YesAfterTheProfileEndedMeanwhileDoesNothingMore) {
    host.session.Recording.FlipSecond = 0;
    page->cmdRec_Click();
    Tick(5000);
    messages.answers = {common::vbYes};
    messages.onShow = [&](const common::MessageRequest& r) {
        if (r.title == "Recording") Tick(5520);
    };
    page->cmdStop_Click();
    EXPECT_EQ(LogCount("StopCapture"), 2);
    EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 1);
    EXPECT_TRUE(host.IsPageVisible(Page::Waveform));
    EXPECT_TRUE(host.session.Recording.HasRecording);
    EXPECT_EQ(page->lblRecStatus->text(), "");
}

TEST_F(RecordPageTest, ADamagedRecordingReturnsToTheProfilePage) {
    host.enterPage = [](Page) { return false; };
    host.session.Recording.FlipSecond = 0;
    page->SetGraphTimerEnabled(true);
    page->cmdRec_Click();
    Tick(5520);
    EXPECT_FALSE(page->timRecordGraph->isActive());
    EXPECT_TRUE(host.IsPageVisible(Page::RecordFrom));
    EXPECT_FALSE(host.IsPageVisible(Page::Waveform));
    EXPECT_FALSE(host.cmdNext()->isEnabled());
    EXPECT_TRUE(host.cmdBack()->isEnabled());
    EXPECT_TRUE(page->cmdRec->isEnabled());
    EXPECT_EQ(page->lblRecStatus->text(), "The recording is corrupted. Please try to record again. If you continue to get this message, please contact Quorvane.");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Recording Damaged");
    EXPECT_EQ(messages.shown[0].prompt,
              "The recording is corrupted and cannot be used. Please try to record again.\r\n"
              "If you continue to experence this problem, please contact Quorvane Technical Support");
    EXPECT_EQ(messages.shown[0].style, 48);
}

// A recording the waveform page read but could not draw: the box and the status line give the
// page's reason and do not call the take damaged.
TEST_F(RecordPageTest, ARefusedRecordingSaysWhy) {
    const QString why = "Its sample rate, 1 Hz, is below the lowest the waveform can show (8000 Hz).";
    host.enterPage = [&](Page) {
        host.session.Wave.WaveRefusal = why;
        return false;
    };
    host.session.Recording.FlipSecond = 0;
    page->cmdRec_Click();
    Tick(5520);
    EXPECT_TRUE(host.IsPageVisible(Page::RecordFrom));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Recording Not Shown");
    EXPECT_EQ(messages.shown[0].prompt,
              "The recording cannot be shown.\r\n" + why +
                  "\r\nIf you continue to experence this problem, please contact Quorvane Technical Support");
    EXPECT_EQ(page->lblRecStatus->text(), "The recording cannot be shown. " + why);
}

TEST_F(RecordPageTest, GraphTickShiftsTheHistoryAndStoresTheRoundedAverage) {
    EXPECT_EQ(page->timRecordGraph->interval(), 65);
    page->cmdRec_Click();
    host.recorder.level1 = 100;
    host.recorder.level2 = 301;  // 200.5 rounds to the even 200
    page->timRecordGraph_Timer();
    host.recorder.level1 = host.recorder.level2 = 7000;
    page->timRecordGraph_Timer();
    EXPECT_EQ(page->LevelHistory()[0], 7000);
    EXPECT_EQ(page->LevelHistory()[1], 200);
    for (int i = 0; i < 20; ++i) page->timRecordGraph_Timer();
    for (int16_t v : page->LevelHistory()) EXPECT_EQ(v, 7000);
}

TEST(RecordGraphShape, PointsRunFromTheNewestLevelAndFoldAtTheTop) {
    wizard::LevelHistoryArray silence{};
    auto shape = wizard::ComputeRecordGraph(silence, 100, 60);
    EXPECT_EQ(shape.baseline, 45);
    ASSERT_EQ(shape.points.size(), 100u);
    EXPECT_EQ(shape.points.front(), QPoint(1, 45));
    EXPECT_EQ(shape.points.back(), QPoint(100, 45));

    wizard::LevelHistoryArray ramp{};
    ramp.fill(8192);
    ramp[0] = 0;
    shape = wizard::ComputeRecordGraph(ramp, 100, 64);  // baseline 48, one level every 10
    EXPECT_EQ(shape.baseline, 48);
    EXPECT_EQ(shape.points[4], QPoint(5, 32));    // halfway from 0 to 8192
    EXPECT_EQ(shape.points[9], QPoint(10, 16));   // 8192 reached
    EXPECT_EQ(shape.points[99], QPoint(100, 16));

    wizard::LevelHistoryArray loud{};
    loud.fill(12288);
    shape = wizard::ComputeRecordGraph(loud, 100, 64);
    EXPECT_EQ(shape.points[50].y(), 0);  // the top edge
    loud.fill(16384);
    shape = wizard::ComputeRecordGraph(loud, 100, 64);
    EXPECT_EQ(shape.points[50].y(), 16);  // folded back down

    // Halves round to even: a width of 105 gives one level every 10, height 10 a baseline of 6.
    shape = wizard::ComputeRecordGraph(ramp, 105, 10);
    EXPECT_EQ(shape.baseline, 6);
    EXPECT_EQ(shape.points.size(), 105u);
    EXPECT_TRUE(wizard::ComputeRecordGraph(ramp, 0, 10).points.empty());
    EXPECT_EQ(wizard::ComputeRecordGraph(ramp, 3, 10).points.size(), 3u);
}

TEST(SleepInhibitor, ReleaseIsIdempotentAndHeldFollowsAcquire) {
    platform::SleepInhibitor inhibitor("Media Platterwise tests", "test");
    const bool held = inhibitor.Acquire();  // false without a login manager on the system bus
    EXPECT_EQ(inhibitor.IsHeld(), held);
    EXPECT_EQ(inhibitor.Acquire(), held);
    inhibitor.Release();
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.IsHeld());
}

}  // namespace

namespace {

// Entering the page: Pause only for a profile without a flip point (with one, the program
// pauses by itself), the ready text, Next off, the focus on Record.
TEST_F(RecordPageTest, EnteringShowsPauseOnlyWithoutAFlipPointAndWaitsOnRecord) {
    for (const int flip : {0, 16 * 60}) {
        SCOPED_TRACE(flip);
        host.session.Recording.FlipSecond = flip;
        host.EnableNext(true);
        ASSERT_TRUE(page->Enter());
        EXPECT_EQ(page->cmdPause->isHidden(), flip >= 1);
        EXPECT_EQ(page->lblRecStatus->text(),
                  "You are now ready to record. If necessary, rewind your cassette tape. Click Record above and "
                  "press the Play button on your player.");
        EXPECT_FALSE(host.cmdNext()->isEnabled());
        EXPECT_TRUE(host.IsPageVisible(Page::Record));
        EXPECT_EQ(host.OwnerWindow()->focusWidget(), page->cmdRec);
    }
}

}  // namespace

namespace {

// What the window shows while the recorder still finishes the take's file.
struct WhileClosing {
    int looks = 0;
    bool busy = true, buttonsOff = true, captionSays = true, stayedOnPage = true;
};

}  // namespace

// The disk stalls on the end of the take until the test lets it go: the window keeps answering
// (a timer of its own fires), the page says it closes the recording and lets nothing move on (nor
// the window close) meanwhile; once the recorder has finished the file the page goes on as after
// any stop. A page that waited for the stop without serving the window would see no look at all,
// and would go on only once the stall ran out by itself.
TEST_F(RecordPageTest, WhileTheTakeIsClosedTheWindowAnswersAndNothingMovesOn) {
    constexpr int kLooksBeforeRelease = 5;
    struct Case { const char* name; bool byHand; };
    for (const Case c : {Case{"Stop and Yes", true}, Case{"the profile's end", false}}) {
        SCOPED_TRACE(c.name);
        host.session.Recording.FlipSecond = 0;
        host.calls.clear();
        host.recorder.writeSecondsOnStop = 1;
        page->cmdRec_Click();
        Tick(c.byHand ? 120 : 5519);
        host.recorder.stopStallMs = 5000;
        WhileClosing seen;
        bool fileWhileClosing = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!host.recorder.StopPending()) return;
            ++seen.looks;
            seen.busy = seen.busy && host.session.Busy();
            seen.buttonsOff = seen.buttonsOff && !host.cmdNext()->isEnabled() &&
                              !host.cmdBack()->isEnabled() && !host.cmdCancel()->isEnabled() &&
                              !page->cmdRec->isEnabled() && !page->cmdStop->isEnabled() &&
                              !page->cmdPause->isEnabled();
            seen.captionSays = seen.captionSays &&
                               page->lblRecStatus->text() == "Recording finished. Closing recording...";
            seen.stayedOnPage = seen.stayedOnPage && host.CountCalls("EnterPage(picWaveform)") == 0;
            fileWhileClosing = fileWhileClosing || QFile::exists(host.session.Recording.RecordingFile);
            if (seen.looks == kLooksBeforeRelease) host.recorder.ReleaseStop();
        });
        look.start(10);
        if (c.byHand) {
            messages.answers = {common::vbYes};
            page->cmdStop_Click();
        } else {
            Tick(5520);
        }
        look.stop();
        host.recorder.stopStallMs = 0;

        EXPECT_EQ(seen.looks, kLooksBeforeRelease) << "the window answered while the stop was pending";
        EXPECT_FALSE(host.recorder.stallRanOut) << "the page went on when the take was closed";
        EXPECT_FALSE(host.recorder.StopPending());
        EXPECT_FALSE(fileWhileClosing) << "the file is finished only once the stall ends";
        EXPECT_TRUE(QFile::exists(host.session.Recording.RecordingFile));
        EXPECT_TRUE(seen.busy);
        EXPECT_TRUE(seen.buttonsOff);
        EXPECT_TRUE(seen.captionSays);
        EXPECT_TRUE(seen.stayedOnPage);
        EXPECT_FALSE(host.session.Busy());
        EXPECT_FALSE(page->IsRecording());
        if (c.byHand) {
            EXPECT_TRUE(host.cmdNext()->isEnabled());
            EXPECT_TRUE(host.cmdCancel()->isEnabled());
            EXPECT_TRUE(page->cmdRec->isEnabled());
            EXPECT_EQ(page->lblRecStatus->text(),
                      "Click Record to start over, Back to change settings, or Next to continue with what you've recorded.");
        } else {
            EXPECT_EQ(host.CountCalls("EnterPage(picWaveform)"), 1);
        }
        host.ShowOnly(Page::Record);
    }
}
