// Next and Back: the first visible panel in the fixed order decides, and each move leaves the
// pages, buttons and monitor as the wizard's rules say.
#include "main_window_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using wizard::Page;
using wizardtest::MainWindowFixture;
using wizardtest::Vol;

namespace {

struct Started : MainWindowFixture {
    Started() {
        EXPECT_TRUE(Start());
        window->HidePage(Page::Welcome);
    }
    // Hides every page numbered from 0 up to Page::Finish, then shows only the listed ones, so a
    // test starts from exactly the panels it names and the earlier state of the started window
    // does not leak in.
    void Only(std::initializer_list<Page> pages) {
        for (int i = 0; i <= int(Page::Finish); ++i) window->HidePage(Page(i));
        for (Page p : pages) window->ShowPage(p);
    }
};

}  // namespace

// Each case builds a fresh started window, so nothing carries over between cases; the last case
// shows that Next can also refuse to move, leaving both the waveform and record panels visible.
TEST(PageMachine, NextTestsThePanelsInItsOwnOrder) {
    // With two panels visible, the earlier one in Next's order is the one that moves.
    struct Case { std::initializer_list<Page> visible; QStringList after; };
    const Case cases[] = {
        {{Page::Welcome, Page::Connect}, {"picConnect"}},  // welcome before connect
        {{Page::Connect, Page::Volume}, {"picVolume"}},    // connect before volume
        {{Page::Volume, Page::Record}, {"picRecordFrom", "picRecord"}},
        {{Page::Waveform, Page::Record}, {"picRecord", "picWaveform"}},  // no marks: stays
    };
    // A Yes is queued for every case, although only the volume case asks a question; an answer
    // that is never asked for is simply left unused in the fake's queue.
    for (const auto& c : cases) {
        Started f;
        f.Only(c.visible);
        f.messages.answers = {common::vbYes};  // the volume page's question goes on only on Yes
        f.window->cmdNext_Click();
        EXPECT_EQ(f.VisiblePages(), c.after);
    }
}

// Back acts only on the earliest visible panel in its own order and hides just that one, so with
// Connect and Volume visible it shows Welcome and leaves Volume showing; Finish and Split alone
// have no Back move and stay.
TEST(PageMachine, BackTestsThePanelsInItsOwnOrder) {
    struct Case { std::initializer_list<Page> visible; QStringList after; };
    const Case cases[] = {
        {{Page::Connect, Page::Volume}, {"picWelcome", "picVolume"}},
        {{Page::Volume, Page::RecordFrom}, {"picConnect", "picRecordFrom"}},
        {{Page::MP3Compress, Page::WMACompress}, {"picMP3", "picWMACompress"}},
        {{Page::Finish}, {"picFinish"}},
        {{Page::Split}, {"picSplit"}},
    };
    for (const auto& c : cases) {
        Started f;
        f.Only(c.visible);
        f.window->cmdBack_Click();
        EXPECT_EQ(f.VisiblePages(), c.after);
        // None of these moves asks a question or reports anything, so the fake message service
        // must have shown no box in any case.
        EXPECT_TRUE(f.messages.shown.isEmpty());
    }
}

// Traces the real forward path from Welcome: after the first Next, Back is enabled but nothing is
// captured yet; only entering the volume page starts the monitor capture into the recording
// folder's volset.wav and the level timer at 200 ms.
TEST(PageMachine, ForwardToTheVolumePageStartsTheMonitor) {
    Started f;
    f.Only({Page::Welcome});
    auto* w = f.window.get();
    w->cmdNext_Click();
    EXPECT_EQ(f.VisiblePages(), QStringList{"picConnect"});
    EXPECT_TRUE(w->cmdBack->isEnabled());
    EXPECT_FALSE(f.rec->capturing);
    w->cmdNext_Click();
    EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"});
    EXPECT_TRUE(f.rec->capturing);
    EXPECT_EQ(f.rec->monitorFile, w->State().Recording.RecordDirectory + "volset.wav");
    EXPECT_TRUE(Vol(w).timDoVolume.isActive());
    EXPECT_EQ(Vol(w).timDoVolume.interval(), 200);
}

TEST(PageMachine, MonitorThatCannotStartReportsTheSoundCard) {
    Started f;
    f.Only({Page::Connect});
    // Makes the fake recorder's start fail; the box's prompt must end with the fake's own error
    // text, capture refused.
    f.rec->failStart = true;
    f.window->cmdNext_Click();
    ASSERT_EQ(f.messages.shown.size(), 1);
    const auto& box = f.messages.shown[0];
    EXPECT_FALSE(box.positioned);
    EXPECT_EQ(box.style, 16);
    EXPECT_EQ(box.title, "Cannot connect to sound card");
    EXPECT_TRUE(box.prompt.startsWith("Media Platterwise cannot connect to the sound card, and "
                                      "cannot continue.\r\nError Information "));
    EXPECT_TRUE(box.prompt.endsWith("capture refused"));
    // The page still moves to Volume even though the monitor failed, but the level timer is left
    // off.
    EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"});
    EXPECT_FALSE(Vol(f.window).timDoVolume.isActive());
    // A scan from here still runs to its end, which gives Next and Back back.
    Vol(f.window).cmdScan_Click();
    // Right after the click the scan is still running, so Next stays disabled while the timer that
    // drives the scan is active.
    EXPECT_FALSE(f.window->cmdNext->isEnabled());
    EXPECT_TRUE(Vol(f.window).timDoVolume.isActive());
}

// Only Yes goes on: No, Cancel or a box closed without an answer stay on the volume page.
TEST(PageMachine, VolumePageWarnsAndStaysOnAnyAnswerButYes) {
    // Zero stands for a box closed without an answer, besides the explicit No and Cancel.
    for (const int answer : {int(common::vbNo), int(common::vbCancel), 0}) {
        SCOPED_TRACE(answer);
        Started f;
        f.Only({Page::Volume});
        f.messages.answers = {answer};
        f.window->cmdNext_Click();
        ASSERT_EQ(f.messages.shown.size(), 1);
        EXPECT_EQ(f.messages.shown[0].style, 308);
        EXPECT_EQ(f.messages.shown[0].title, "Confirm");
        EXPECT_EQ(f.messages.shown[0].prompt,
                  "You didn't adjust the volume settings.\r\nAdjusting the volume correctly is "
                  "essential for a high-quality recording. Are you sure you want to continue?\r\n\r\n"
                  "This message will appear only once.");
        EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"});
    }
}

// ToVolumePage enters the page through the real path, and StartCapture puts the fake recorder into
// capture so the test can see Next stop it. The fresh private home has no profiles, so after the
// Confirm question a second box, Recording Profiles, is shown and Next is left disabled on the
// profile page.
TEST(PageMachine, VolumePageWithoutProfilesShowsTheProfilePageWithNextDisabled) {
    Started f;
    f.ToVolumePage();
    f.Only({Page::Volume});
    f.rec->StartCapture(2, 44100);
    f.messages.answers = {common::vbYes};
    f.window->cmdNext_Click();
    EXPECT_EQ(f.VisiblePages(), QStringList{"picRecordFrom"});
    EXPECT_FALSE(f.rec->capturing);
    EXPECT_FALSE(f.window->cmdNext->isEnabled());
    ASSERT_EQ(f.messages.shown.size(), 2);
    EXPECT_EQ(f.messages.shown[1].title, "Recording Profiles");
    EXPECT_EQ(f.messages.shown[1].style, 64);
}

// With no profile selected, Next shows a single plain box (style 0) and the profile page stays the
// only visible one.
TEST(PageMachine, ProfilePageWithoutSelectionStays) {
    Started f;
    f.Only({Page::RecordFrom});
    f.window->cmdNext_Click();
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].prompt, "Please select a recording profile before continuing.");
    EXPECT_EQ(f.messages.shown[0].style, 0);
    EXPECT_EQ(f.VisiblePages(), QStringList{"picRecordFrom"});
}

// The waveform page has no marks, so Next reports that no tracks are selected and stays; the box
// is not positioned.
TEST(PageMachine, WaveformWithoutMarksShowsThePlainBox) {
    Started f;
    f.Only({Page::Waveform});
    f.window->cmdNext_Click();
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_FALSE(f.messages.shown[0].positioned);
    EXPECT_EQ(f.messages.shown[0].title, "No tracks selected");
    EXPECT_EQ(f.messages.shown[0].style, 48);
    EXPECT_EQ(f.VisiblePages(), QStringList{"picWaveform"});
}

TEST(PageMachine, OutputPageNext) {
    {
        // With no output option checked, Next only resets the tag-list state (track index back to
        // -1, updating flag cleared) and re-enables Back; the output page stays.
        Started f;  // no option: only the tag-list state and Back
        f.Only({Page::Output});
        f.window->cmdBack->setEnabled(false);
        f.window->State().Output.OutputTrackIndex = 3;
        f.window->State().Output.TagListUpdating = true;
        f.window->cmdNext_Click();
        EXPECT_EQ(f.window->State().Output.OutputTrackIndex, -1);
        EXPECT_FALSE(f.window->State().Output.TagListUpdating);
        EXPECT_TRUE(f.window->cmdBack->isEnabled());
        EXPECT_EQ(f.VisiblePages(), QStringList{"picOutput"});
    }
    {
        Started f;  // WAV copy
        f.Only({Page::Output});
        // Checking optDPP chooses the WAV copy, so Next moves from the output page to picWaveCopy.
        f.window->findChild<QRadioButton*>("optDPP")->setChecked(true);
        f.window->cmdNext_Click();
        EXPECT_EQ(f.VisiblePages(), QStringList{"picWaveCopy"});
    }
}

// Each row is one page Back leaves; the queued answers are the replies to the question about
// losing the recording. Waveform and Output ask it because HasRecording is set: Yes goes back to
// Record with Next disabled, No stays with Next enabled. WMA and MP3 reset the output track index
// from 7 to 0; every other row keeps 7.
TEST(PageMachine, BackMoves) {
    using common::vbNo;
    using common::vbYes;
    struct Case {
        const char* name;
        Page from;
        QList<int> answers;
        QStringList after;
        bool nextEnabled;
        int outputTrackIndex;
    };
    const Case cases[] = {
        {"record", Page::Record, {}, {"picRecordFrom"}, true, 7},
        {"mp3 encoding", Page::MP3Compress, {}, {"picMP3"}, true, 7},
        {"wma encoding", Page::WMACompress, {}, {"picWMA"}, true, 7},
        {"wave copy", Page::WaveCopy, {}, {"picOutput"}, true, 7},
        {"waveform, No", Page::Waveform, {vbNo}, {"picWaveform"}, true, 7},
        {"waveform, Yes", Page::Waveform, {vbYes}, {"picRecord"}, false, 7},
        {"output, No", Page::Output, {vbNo}, {"picOutput"}, true, 7},
        {"output, Yes", Page::Output, {vbYes}, {"picRecord"}, false, 7},
        {"wma", Page::WMA, {}, {"picOutput"}, true, 0},
        {"mp3", Page::MP3, {}, {"picOutput"}, true, 0},
    };
    for (const auto& c : cases) {
        Started f;
        f.Only({c.from});
        // The copying panel is shown first so the WAV copy row can check that Back hides it again.
        f.window->findChild<QWidget*>("picWaveCopying")->show();
        f.window->State().Output.OutputTrackIndex = 7;
        f.window->State().Recording.HasRecording = true;
        f.messages.answers = c.answers;
        f.window->cmdBack_Click();
        EXPECT_EQ(f.VisiblePages(), c.after) << c.name;
        EXPECT_EQ(f.window->cmdNext->isEnabled(), c.nextEnabled) << c.name;
        EXPECT_EQ(f.window->State().Output.OutputTrackIndex, c.outputTrackIndex) << c.name;
        // Each question takes one queued answer, so the count of boxes shown equals the count of
        // answers, and the rows that ask nothing show none.
        EXPECT_EQ(f.messages.shown.size(), c.answers.size()) << c.name;
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(f.messages.shown[0].style, 292) << c.name;
            EXPECT_EQ(f.messages.shown[0].prompt,
                      "If you go back you will lose what you've already recorded. Continue?");
        }
        // Going back from Record throws the recording away, so HasRecording is cleared.
        if (c.from == Page::Record) {
            EXPECT_FALSE(f.window->State().Recording.HasRecording);
        }
        if (c.from == Page::WaveCopy) {
            EXPECT_TRUE(f.window->findChild<QWidget*>("picWaveCopying")->isHidden());
        }
    }
}

// Back from the profile page re-enters the volume page, restarts the capture and its timer, and
// enables Next even though it was disabled before; a second Back to Connect stops the capture.
TEST(PageMachine, BackToTheVolumePageRestartsTheMonitor) {
    Started f;
    f.Only({Page::RecordFrom});
    f.window->cmdNext->setEnabled(false);
    f.window->cmdBack_Click();
    EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"});
    EXPECT_TRUE(f.rec->capturing);
    EXPECT_TRUE(Vol(f.window).timDoVolume.isActive());
    EXPECT_TRUE(f.window->cmdNext->isEnabled());
    f.window->cmdBack_Click();
    EXPECT_EQ(f.VisiblePages(), QStringList{"picConnect"});
    EXPECT_FALSE(f.rec->capturing);
}

// Uses an unstarted fixture, so the page objects already exist once the window is constructed.
// Welcome and Connect have no page object; every other page's object reports its own Id, and its
// panel carries the page's object name.
TEST(PageMachine, EveryPageButWelcomeAndConnectIsAnObjectOfItsOwn) {
    MainWindowFixture f;
    for (int i = 0; i < wizard::kPageCount; ++i) {
        const Page page = Page(i);
        SCOPED_TRACE(wizard::PageObjectName(page).toStdString());
        wizard::WizardPage* object = f.window->PageObject(page);
        if (page == Page::Welcome || page == Page::Connect) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Id(), page);
        // The page's panel is the one the window shows for it.
        EXPECT_EQ(f.window->Panel(page)->objectName(), wizard::PageObjectName(page));
    }
}

// While any BusyScope is held, Back, Cancel and close are all refused without asking anything: no
// box, no page change, close returns false and no end is requested.
TEST(PageMachine, WhileANestedLoopRunsCloseBackAndExitWait) {
    Started f;
    f.Only({Page::Output});
    f.window->State().Recording.HasRecording = true;
    {
        wizard::BusyScope busy(f.window->State(), QStringLiteral("drawing"));
        EXPECT_TRUE(f.window->State().Busy());
        f.window->cmdBack_Click();
        f.window->cmdCancel_Click();
        EXPECT_FALSE(f.window->close());
        EXPECT_TRUE(f.messages.shown.isEmpty());  // not even the questions were asked
        EXPECT_EQ(f.VisiblePages(), QStringList{"picOutput"});
        EXPECT_FALSE(f.window->EndRequested());
        {
            // Scopes nest: the outer one still holds when the inner one ends.
            wizard::BusyScope inner(f.window->State(), QStringLiteral("splitting"));
            // BusyWhat reports the innermost scope that is still alive.
            EXPECT_EQ(f.window->State().BusyWhat(), "splitting");
        }
        EXPECT_EQ(f.window->State().BusyWhat(), "drawing");
        EXPECT_FALSE(f.window->close());
    }
    // Once the last scope ends the window is no longer busy, and Back goes back to asking its
    // Confirm question, here answered No.
    EXPECT_FALSE(f.window->State().Busy());
    // Afterwards Back asks again.
    f.messages.answers = {common::vbNo};
    f.window->cmdBack_Click();
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].title, "Confirm");
}

// RecordFolderPath joins the folder and the name with exactly one separator, whether or not the
// folder already ends in a slash.
TEST(Session, APathInTheRecordingFolderHasOneSeparator) {
    struct Case { const char* folder; const char* path; };
    const Case cases[] = {
        {"/rec/", "/rec/recording.wav"},
        {"/rec", "/rec/recording.wav"},
    };
    for (const auto& c : cases) {
        wizard::Session s;
        s.Recording.RecordDirectory = c.folder;
        EXPECT_EQ(s.RecordFolderPath("recording.wav"), c.path) << c.folder;
    }
}

TEST(PageMachine, EnterPressesTheFocusedButtonAsSpaceDoes) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    struct Case { Qt::Key key; QStringList after; };
    const Case cases[] = {
        {Qt::Key_Return, {"picConnect"}},
        {Qt::Key_Enter, {"picVolume"}},
    };
    // Both keys go to the same window, so the cases build on each other: Return moves Welcome to
    // Connect, then Enter moves Connect to Volume.
    for (const auto& c : cases) {
        QTest::keyClick(f.window->cmdNext, c.key);
        EXPECT_EQ(f.VisiblePages(), c.after) << c.key;
    }
    // A disabled button stays unpressed.
    f.window->cmdBack->setEnabled(false);
    // Return on the disabled Back button does nothing, so Volume stays the only visible page.
    QTest::keyClick(f.window->cmdBack, Qt::Key_Return);
    EXPECT_EQ(f.VisiblePages(), QStringList{"picVolume"});
}

// Every panel fills its own background and uses the same Window colour as the welcome panel.
TEST(PageMachine, EveryPageHasTheSameBackground) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    const QColor first = f.window->Panel(Page::Welcome)->palette().color(QPalette::Window);
    for (int i = 0; i < wizard::kPageCount; ++i) {
        QWidget* panel = f.window->Panel(Page(i));
        EXPECT_TRUE(panel->autoFillBackground()) << i;
        EXPECT_EQ(panel->palette().color(QPalette::Window), first) << i;
    }
}

// The output pages come first in Next's order: MP3, then the WAV copy, then WMA, then the wizard's
// own pages. Each page's save-in box names a folder of its own, so the refusal tells which ran.
TEST(PageMachine, NextTriesTheMp3WavCopyAndWmaPagesFirstInThatOrder) {
    struct Case {
        std::initializer_list<Page> visible;
        const char* ran;
    };
    const Case cases[] = {
        {{Page::MP3, Page::WaveCopy}, "/nowhere/mp3"},
        {{Page::WaveCopy, Page::WMA}, "/nowhere/wave"},
        {{Page::WMA, Page::Welcome}, "/nowhere/wma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran);
        Started f;
        // All three save-in boxes name folders that do not exist, each one different, so the
        // folder quoted in the refusal shows which page's Next ran.
        f.window->findChild<QComboBox*>("cboMP3Save")->setEditText("/nowhere/mp3");
        f.window->findChild<QComboBox*>("cboWaveCopy")->setEditText("/nowhere/wave");
        f.window->findChild<QComboBox*>("cboWMASave")->setEditText("/nowhere/wma");
        f.Only(c.visible);
        // Boxes from the start-up are dropped so that only the box from this Next is counted.
        f.messages.shown.clear();
        f.window->cmdNext_Click();
        ASSERT_EQ(f.messages.shown.size(), 1);
        // The refusal's prompt starts with the missing folder followed by a line break.
        EXPECT_TRUE(f.messages.shown[0].prompt.startsWith(QString::fromLatin1(c.ran) + "\r\n"))
            << f.messages.shown[0].prompt.toStdString();
        EXPECT_EQ(f.messages.shown[0].title, "Folder not found");
    }
}

// A list opened on a page (a save-in box's completion list, a drop-down) closes with the page,
// whichever way the page goes: the MP3 page giving way to the Compressing page as Next does, a
// page hidden by the machine, the whole window hidden for the CD program.
TEST(PageMachine, NoOpenListOfAPageOutlivesThePage) {
    enum class Leave { ToCompressing, HidePage, HideWindow };
    const struct {
        const char* name;
        Page page;
        const char* box;
        bool completion;  // the completion list, else the box's own drop-down
        Leave leave;
    } cases[] = {
        {"MP3 save-in completion, on to Compressing", Page::MP3, "cboMP3Save", true, Leave::ToCompressing},
        {"WMA save-in completion, page hidden", Page::WMA, "cboWMASave", true, Leave::HidePage},
        {"WAV save-in completion, window hidden", Page::WaveCopy, "cboWaveCopy", true, Leave::HideWindow},
        {"MP3 bitrate drop-down, page hidden", Page::MP3, "cboMP3Bitrate", false, Leave::HidePage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started f;
        // A real folder inside the private home, with a subfolder, so that the folder completion
        // has an entry to list.
        const QString folder = f.home.Path() + "/Music";
        ASSERT_TRUE(QDir().mkpath(folder + "/Albums"));
        f.Only({c.page});
        // The window is shown so the pages and their popup lists can actually become visible.
        f.window->show();
        auto* box = f.window->findChild<QComboBox*>(c.box);
        ASSERT_NE(box, nullptr);
        QWidget* list = nullptr;
        if (c.completion) {
            // The whole path of an existing folder typed into the box.
            box->setFocus();
            box->setEditText(folder);
            QCompleter* completer = box->completer();
            ASSERT_NE(completer, nullptr);
            // The folder model reads the disk in the background: ask again until it has.
            auto* folders = qobject_cast<QFileSystemModel*>(completer->model());
            ASSERT_NE(folders, nullptr);
            // Asking the model for the folder's index starts loading that path; qWaitFor then
            // repeats the completion for up to 5000 ms until the popup appears.
            folders->index(folder);
            const bool shown = QTest::qWaitFor([&] {
                completer->setCompletionPrefix(folder);
                completer->complete();
                return completer->popup()->isVisible();
            }, 5000);
            ASSERT_TRUE(shown);
            list = completer->popup();
        } else {
            box->showPopup();
            // The drop-down's list is shown in a popup window of its own, so that window is the
            // one whose visibility is checked.
            list = box->view()->window();
            ASSERT_TRUE(list->isVisible());
        }
        // Shows the Compressing page before hiding the MP3 page, in the same order Next uses.
        if (c.leave == Leave::ToCompressing) {
            f.window->ShowPage(Page::MP3Compress);
            f.window->HidePage(c.page);
        } else if (c.leave == Leave::HidePage) {
            f.window->HidePage(c.page);
        } else {
            f.window->hide();
        }
        EXPECT_FALSE(list->isVisible());
        f.window->hide();
    }
}
