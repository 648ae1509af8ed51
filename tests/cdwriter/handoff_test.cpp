// platterwise's hand-off to discwright: the command, the failure marker made before the start,
// and the finish page's verdict; first with a scripted launcher, then with the real discwright on
// the virtual writer, driven by clicks on a private X server.
#include "core/paths.h"
#include "output/finish_page.h"
#include "output/output_page.h"
#include "support/fake_messages.h"
#include "support/fake_recorder.h"
#include "support/fake_shell.h"
#include "wizard/frm_main.h"
#include "wizard/frm_welcome.h"
#include "pagehost/session.h"
#include "settings/settings_store.h"
#include "support/fake_launcher.h"
#include "support/fake_wizard_host.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/virtual_writer.h"
#include "support/wav_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>

using namespace testsupport;
using pagehost::Page;

namespace {

const char* const kNotCreated = "Your Audio CD was not created. Please try again or choose a different option.";

// Shared fixture for the scripted-launcher tests and, through RealDiscwrightTest, the real-program
// tests. Members are built in declaration order, so the temporary home and recordings folder exist
// before the host. The finish page, which takes the host, is built last and destroyed first.
class HandoffTest : public ::testing::Test {
protected:
    // Settings are pointed at settings.xml in the user data folder of the temporary home, so a
    // command a test writes with WriteSetting is the one MakeAudioCD reads. The track list path
    // contains a space ("my rec"), so quoting is tested in every run.
    void SetUp() override {
        settings::SetFlavour(settings::Flavour::Main);
        settings::SetSettingsFilePath(core::UserDataFolder() + "settings.xml");
        host.session.Tracks.RecordingXmlPath = recordings.filePath("my rec/recording.xml");
        host.OwnerWindow()->show();
        host.ShowOnly(Page::Output);
        finish = std::make_unique<output::FinishPage>(host);
    }
    // Clears the settings path so a later test does not keep reading this test's temporary
    // settings file.
    void TearDown() override { settings::SetSettingsFilePath(QString()); }
    // The hand-off must create this marker before discwright starts. Only its removal by the
    // program, together with a good ending, counts as a made disc.
    QString Marker() const { return core::UserDataFolder() + "cd_fail.txt"; }
    // Success needs both the error picture hidden and the save-in field reading "Audio CD"; either
    // one alone does not pass.
    bool MadeDisc() const {
        return finish->picFinishError->isHidden() && finish->txtFinishSaveIn->text() == "Audio CD";
    }
    // Failure needs the error picture shown with exactly kNotCreated as its text, so a change to
    // the page's wording must be mirrored in kNotCreated.
    bool ReportedNotCreated() const {
        return !finish->picFinishError->isHidden() && finish->lblErrorFinish->text() == kNotCreated;
    }

    TempHome home;
    QTemporaryDir recordings;
    FakeWizardHost host;
    std::unique_ptr<output::FinishPage> finish;
};

// Runs with no command set. The whileRunning hook samples the host's calls, window visibility,
// Busy and the marker during the launch, then compares them with the state after MakeAudioCD
// returns.
TEST_F(HandoffTest, DefaultCommandIsTheProgramBesideUsWithTheTrackListAndWaitsHiddenAndBusy) {
    FakeLauncher launcher;
    bool hidden = false, busy = false, markerBefore = false;
    QStringList callsWhileRunning;
    // Runs inside the launch, while the program would be running. Removing the marker here stands
    // for a program that ended well.
    launcher.whileRunning = [&](const core::ProcessRequest&) {
        callsWhileRunning = host.calls;
        hidden = host.OwnerWindow()->isHidden();
        busy = host.session.Busy();
        markerBefore = QFileInfo::exists(Marker());
        QFile::remove(Marker());  // the CD program left from its finish panel
    };
    finish->MakeAudioCD();
    ASSERT_EQ(launcher.runs.size(), 1);
    // The ProgramFolder result is concatenated directly with the name, so it must already end with
    // a separator.
    EXPECT_EQ(launcher.runs[0].program, core::ProgramFolder() + "discwright");
    EXPECT_EQ(launcher.runs[0].args, QStringList({recordings.filePath("my rec/recording.xml")}));
    // A window of its own: the user's locale, no console environment.
    EXPECT_TRUE(launcher.runs[0].environment.isEmpty());
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(markerBefore);
    EXPECT_FALSE(host.session.Busy());
    EXPECT_TRUE(MadeDisc());
    EXPECT_FALSE(host.OwnerWindow()->isHidden());
    // The help goes quiet for the CD program's run and the tutorial comes back after it.
    EXPECT_EQ(callsWhileRunning, QStringList({"SetCdProgramRunning(true)"}));
    // Only the last two host calls are compared, because the calls made before the launch are not
    // pinned down by this test.
    EXPECT_EQ(host.calls.mid(host.calls.size() - 2),
              QStringList({"SetCdProgramRunning(false)", "ShowTutorialPage"}));
}

// Each case writes a command to the Discwright/Paths setting. Quoted parts become single
// arguments, and shell syntax is split into plain arguments rather than run. An unclosed quote
// means nothing is launched and the page reports not created.
TEST_F(HandoffTest, ASetCommandRunsExactlyAsWrittenWithoutAShell) {
    const struct { const char* command; bool runs; const char* program; QStringList args; } cases[] = {
        // (The settings store drops a quote that opens a value, so a set command starts unquoted.)
        {"/opt/cd-burner/dw --fast \"/a b/r.xml\" \"-x\"", true, "/opt/cd-burner/dw", {"--fast", "/a b/r.xml", "-x"}},
        {"dw $(touch x) ; rm -rf /", true, "dw", {"$(touch", "x)", ";", "rm", "-rf", "/"}},
        {"/opt/dw \"/unterminated", false, "", {}},
    };
    // The same finish page is reused for every case, so each run must leave the owner window shown
    // for the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(settings::WriteSetting(c.command, "Discwright", "Paths", ""));
        FakeLauncher launcher;
        launcher.whileRunning = [&](const core::ProcessRequest&) { QFile::remove(Marker()); };
        finish->MakeAudioCD();
        // When c.runs is false the launcher is never called, so that failure comes from reading
        // the command, not from a process outcome.
        ASSERT_EQ(launcher.runs.size(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(launcher.runs[0].program, c.program);
            EXPECT_EQ(launcher.runs[0].args, c.args);
            EXPECT_TRUE(MadeDisc());
        } else {
            EXPECT_TRUE(ReportedNotCreated());
        }
        EXPECT_FALSE(host.OwnerWindow()->isHidden());
    }
}

// Only rows with outcome {true, false, 0} in which the program removed the marker expect a disc. A
// crash after removal, exit code 1, a clean exit that leaves the marker, or a launch that never
// starts all fail. The last row shows that a failure before it leaves nothing behind.
TEST_F(HandoffTest, OnlyAProgramThatRanEndedWellAndRemovedTheMarkerMadeADisc) {
    const struct { const char* name; core::ProcessOutcome outcome; bool removesMarker; bool made; } cases[] = {
        {"written", {true, false, 0}, true, true},
        {"could not start", {false, false, -1}, false, false},
        {"crashed after removing", {true, true, -1}, true, false},
        {"exit code 1", {true, false, 1}, true, false},
        {"marker left", {true, false, 0}, false, false},
        {"written after a failure", {true, false, 0}, true, true},
    };
    // The heading and the "ready" label are looked up once, by object name and by text, before any
    // run changes them. The heading's original text is kept as the expected success value.
    QWidget* panel = host.Panel(Page::Finish);
    QLabel* heading = panel->findChild<QLabel*>("lblHeading");
    ASSERT_NE(heading, nullptr);
    const QString finished = heading->text();
    QLabel* ready = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == "You are ready to enjoy your music!") ready = label;
    ASSERT_NE(ready, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears any marker left by the previous row, so a marker present during this row can only
        // be the one the hand-off made.
        QFile::remove(Marker());
        FakeLauncher launcher;
        launcher.scripts.append({c.outcome, {}});
        launcher.whileRunning = [&](const core::ProcessRequest&) {
            if (c.removesMarker) QFile::remove(Marker());
        };
        finish->MakeAudioCD();
        EXPECT_EQ(MadeDisc(), c.made);
        EXPECT_EQ(ReportedNotCreated(), !c.made);
        // Nothing above the failure text calls the page finished and the music ready.
        EXPECT_EQ(heading->text(), c.made ? finished : QString("Audio CD Not Created"));
        EXPECT_EQ(ready->isHidden(), !c.made);
        EXPECT_FALSE(host.OwnerWindow()->isHidden());
        EXPECT_TRUE(host.IsPageVisible(Page::Finish));
        EXPECT_FALSE(host.IsPageVisible(Page::Output));
    }
}

// After MakeAudioCD, Play and Open are disabled. A preselected Play or Open moves to Exit while
// New stays checked, Back is disabled, Next reads Finish, and the tutorial is shown last.
TEST_F(HandoffTest, PlayAndOpenGiveWayAndTheFinishPageEndsTheWizard) {
    for (QRadioButton* preselected : {finish->optFinishPlay, finish->optFinishOpen, finish->optFinishNew}) {
        SCOPED_TRACE(preselected->objectName().toStdString());
        preselected->setChecked(true);
        // The previous iteration left both options disabled, so they are re-enabled to start each
        // run from the same state.
        finish->optFinishPlay->setEnabled(true);
        finish->optFinishOpen->setEnabled(true);
        host.calls.clear();
        FakeLauncher launcher;
        finish->MakeAudioCD();
        EXPECT_EQ(finish->optFinishExit->isChecked(), preselected != finish->optFinishNew);
        EXPECT_FALSE(finish->optFinishPlay->isEnabled());
        EXPECT_FALSE(finish->optFinishOpen->isEnabled());
        EXPECT_FALSE(host.cmdBack()->isEnabled());
        EXPECT_EQ(host.cmdNext()->text(), "&Finish");
        EXPECT_EQ(host.calls.last(), "ShowTutorialPage");
    }
}

// ---------------------------------------------------------------- the real discwright

// A private X server for the test's life (-displayfd picks a free display).
class XServer {
public:
    // Xvfb with -displayfd 1 writes the display number it chose to stdout as one line. The
    // constructor polls every 200 ms for up to 10 s; if no line arrives the display stays empty,
    // and RealDiscwrightTest skips on that.
    XServer() {
        process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && !process_.canReadLine()) process_.waitForReadyRead(200);
        const QByteArray number = process_.readLine().trimmed();
        // For example, a line "5" gives ":5".
        if (!number.isEmpty()) display_ = ":" + QString::fromLatin1(number);
    }
    // Terminates the server and waits up to 3 s for it to exit.
    ~XServer() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    QString Display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// xdotool on the private display; its output.
QString XdoTool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Hands off to the built discwright on the private display. SetUp writes a two-track list beside
// real WAV files and sets the command to the built program and that list.
class RealDiscwrightTest : public HandoffTest {
protected:
    void SetUp() override {
        HandoffTest::SetUp();
        // TearDown still runs after a skip in SetUp, but saved_ is still empty then, so only the
        // base TearDown has effect.
        if (x.Display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
        // The values are saved before being overwritten so TearDown can put them back. An unset
        // variable reads as empty and is unset again; a variable that was set but empty is unset
        // too.
        saved_ = {{"DISPLAY", qgetenv("DISPLAY")}, {"QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM")},
                  {"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")}};
        qputenv("DISPLAY", x.Display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The track list, as the split leaves it.
        QDir().mkpath(recordings.filePath("my rec"));
        // Each track's WAV is written first, and its absolute path goes into that track's Filename
        // param. Lines are joined with CRLF, and a final CRLF is added.
        QStringList lines{"<XML Version=\"Cobaltmere\">", "     <Param Name=\"Tracks\" Value=\"2\" />"};
        for (int n = 1; n <= 2; ++n) {
            const QString wav = recordings.filePath(QString("my rec/Track %1.wav").arg(n));
            EXPECT_TRUE(WriteToneWav(wav, 4 + n, 7000, 220.0 * n));
            lines << QString("     <Track%1>").arg(n)
                  << "          <Param Name=\"Filename\" Value=\"" + wav + "\" />"
                  << QString("          <Param Name=\"Name\" Value=\"Track %1\" />").arg(n)
                  << QString("     </Track%1>").arg(n);
        }
        lines << "</XML>";
        WriteFile(host.session.Tracks.RecordingXmlPath, (lines.join("\r\n") + "\r\n").toUtf8());
        UseProgram(PW_DISCWRIGHT);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.isEmpty()) qunsetenv(name);
            else qputenv(name, value);
        }
        HandoffTest::TearDown();
    }
    // The program stays unquoted, so the setting does not begin with a quote. The path is quoted
    // because it holds a space.
    void UseProgram(const QString& program) {
        const QString command = program + " \"" + host.session.Tracks.RecordingXmlPath + "\"";
        ASSERT_TRUE(settings::WriteSetting(command, "Discwright", "Paths", ""));
    }
    // Runs the hand-off while `step` acts on discwright's window every 400 ms (argument: the
    // window id, or "" while there is none); a run that hangs is ended after 60 s.
    void RunHandoff(const std::function<void(const QString&, int)>& step) {
        // tick is post-incremented only on ticks that find a window. The first tick with a window
        // passes 0, and ticks without a window pass the current value unchanged.
        int tick = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        driver.setInterval(400);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            const QString id = XdoTool(x.Display(), {"search", "--name", "^Quorvane CD-Burner$"}).section('\n', 0, 0);
            // After 60 s, the process owning the window is killed and a failure is recorded, and
            // step is skipped on that tick. If no window remains, nothing is killed.
            if (clock.elapsed() > 60000 && !id.isEmpty()) {
                const qint64 pid = XdoTool(x.Display(), {"getwindowpid", id}).toLongLong();
                ADD_FAILURE() << "discwright did not end";
                if (pid > 0) ::kill(pid_t(pid), SIGKILL);
                return;
            }
            step(id, id.isEmpty() ? tick : tick++);
        });
        driver.start();
        finish->MakeAudioCD();
        driver.stop();
    }
    // Coordinates are relative to the window, so they hold wherever the window is placed.
    void Click(const QString& id, int x0, int y0) {
        XdoTool(x.Display(), {"mousemove", "--window", id, QString::number(x0), QString::number(y0), "click", "1"});
    }

    XServer x;
    QTemporaryDir runtime;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// discwright's Next and Exit buttons, in its window.
constexpr int kBackX = 388, kNextX = 480, kExitX = 580, kButtonY = 446;

TEST_F(RealDiscwrightTest, AWrittenDiscGivesAudioCd) {
    VirtualWriter writer;
    RunHandoff([&](const QString& id, int) {
        // Next writes; on the finish panel ("Nothing..." chosen, no tracks left) Next ends.
        if (!id.isEmpty()) Click(id, kNextX, kButtonY);
    });
    EXPECT_TRUE(MadeDisc());
    EXPECT_FALSE(QFileInfo::exists(Marker()));
    // A good write leaves exactly one bin/cue image pair in the virtual writer.
    EXPECT_EQ(writer.Images(), QStringList({"disc-001.bin", "disc-001.cue"}));
    EXPECT_FALSE(host.OwnerWindow()->isHidden());
}

TEST_F(RealDiscwrightTest, AFailedWriteACrashOrAMissingProgramIsNotCreated) {
    {
        SCOPED_TRACE("failed write, then Back, Exit and Yes");
        // The writer is set to fail on track 1, and the later checks expect no image to be kept.
        VirtualWriter writer({{"fail", "track:1"}});
        RunHandoff([&](const QString& id, int tick) {
            if (id.isEmpty()) return;
            // Exit stays disabled on the error panel until Back.
            if (tick == 0) Click(id, kNextX, kButtonY);
            else if (tick % 3 == 1) Click(id, kBackX, kButtonY);
            else if (tick % 3 == 2) Click(id, kExitX, kButtonY);
            else {
                const QString box = XdoTool(x.Display(), {"search", "--name", "^Exit$"}).section('\n', 0, 0);
                if (!box.isEmpty()) XdoTool(x.Display(), {"windowfocus", "--sync", box, "key", "Return"});
            }
        });
        EXPECT_TRUE(ReportedNotCreated());
        EXPECT_TRUE(writer.Images().isEmpty());
    }
    {
        SCOPED_TRACE("crash while writing");
        VirtualWriter writer({{"fail", "crash:1"}});
        RunHandoff([&](const QString& id, int tick) {
            if (!id.isEmpty() && tick == 0) Click(id, kNextX, kButtonY);
        });
        EXPECT_TRUE(ReportedNotCreated());
    }
    {
        SCOPED_TRACE("missing program");
        // The path points into the recordings folder, where no such file exists. The step does
        // nothing, because no window should appear.
        UseProgram(recordings.filePath("no-such-discwright"));
        RunHandoff([](const QString&, int) {});
        EXPECT_TRUE(ReportedNotCreated());
    }
    EXPECT_FALSE(host.OwnerWindow()->isHidden());
}

TEST_F(RealDiscwrightTest, PlatterwisesWindowGetsAudioCdFromTheOutputPage) {
    VirtualWriter writer;
    FakeMessages messages;
    FakeShell shell;
    // The start-up's one-shot task falls due while platterwise waits for discwright: the first-run
    // dialog answers without showing, as in the other whole-window tests.
    wizard::SetWelcomeDialogStandIn([](pagehost::WizardHost*) { return true; });
    struct Restore {
        ~Restore() { wizard::SetWelcomeDialogStandIn(nullptr); }
    } restore;
    // Runs the whole main window, so the hand-off starts from the Output page's own Next rather
    // than from FinishPage directly.
    wizard::frmMain window(std::make_unique<FakeRecorder>(), std::make_unique<FakePlayer>());
    ASSERT_TRUE(window.Form_Load());
    window.State().Tracks.RecordingXmlPath = host.session.Tracks.RecordingXmlPath;
    window.State().Tracks.TrackCount = 2;
    // Every page is hidden before Output is shown, so only Output is visible, as ShowOnly arranges
    // in the fixture.
    for (int i = 0; i < wizard::kPageCount; ++i) window.HidePage(wizard::Page(i));
    window.ShowPage(Page::Output);
    window.findChild<output::OutputPage*>()->optACD->setChecked(true);
    // The hand-off runs from platterwise's own Next; discwright is clicked through as above.
    finish.reset();
    int tick = 0;
    QTimer driver;
    driver.setInterval(400);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const QString id = XdoTool(x.Display(), {"search", "--name", "^Quorvane CD-Burner$"}).section('\n', 0, 0);
        // Unlike RunHandoff, there is no time limit here. Clicks stop after 100 ticks that found a
        // window.
        if (!id.isEmpty() && tick++ < 100) Click(id, kNextX, kButtonY);
    });
    driver.start();
    window.cmdNext_Click();
    driver.stop();
    EXPECT_TRUE(window.IsPageVisible(Page::Finish));
    auto* finishPage = window.findChild<output::FinishPage*>();
    ASSERT_NE(finishPage, nullptr);
    EXPECT_TRUE(finishPage->picFinishError->isHidden());
    EXPECT_EQ(finishPage->txtFinishSaveIn->text(), "Audio CD");
    EXPECT_EQ(window.cmdNext->text(), "&Finish");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(writer.Images(), QStringList({"disc-001.bin", "disc-001.cue"}));
}

// A first discwright is started with no arguments, and the test waits up to 10 s for its window.
// The hand-off's copy should then show "Already Running", which is answered with Return on each
// tick, and the page must report not created.
TEST_F(RealDiscwrightTest, ASecondDiscwrightRefusesAndNoDiscIsReported) {
    VirtualWriter writer;
    QProcess first;
    first.start(PW_DISCWRIGHT, {});
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (XdoTool(x.Display(), {"search", "--name", "^Quorvane CD-Burner$"}).isEmpty() && t.elapsed() < 10000)
        QTest::qWait(100);
    // Removed once the first instance's window is up, so a marker present later is the one the
    // hand-off wrote.
    QFile::remove(Marker());
    QStringList seen;
    RunHandoff([&](const QString&, int) {
        const QString box = XdoTool(x.Display(), {"search", "--name", "^Already Running$"}).section('\n', 0, 0);
        if (box.isEmpty()) return;
        seen << box;
        XdoTool(x.Display(), {"windowfocus", "--sync", box, "key", "Return"});
    });
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(ReportedNotCreated());
    // The first instance is never closed through its window, so it is killed and reaped here.
    first.kill();
    first.waitForFinished(3000);
}

}  // namespace
