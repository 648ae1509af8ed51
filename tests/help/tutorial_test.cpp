// The tutorial pane and the help buttons of the whole main window, on the real help viewer and
// the built help file (the copy beside the test programs).
#include "help/html_help.h"
#include "output/finish_page.h"
#include "output/frm_mp3.h"
#include "support/fake_launcher.h"
#include "support/queued_call.h"
#include "output/mp3_page.h"
#include "platform/helpview/helpview.h"
#include "settings/settings_store.h"
#include "wizard/main_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

using wizard::Page;
using wizardtest::MainWindowFixture;

namespace {

// Questions() counts only boxes with exactly this prompt.
const QString kQuestion = QStringLiteral("Would you like to turn off the tutorial?");

// The settings are written before Start reads them, and the window is placed at (200, 90) so tests
// can check it returns there after docking.
struct TutorialWindow : MainWindowFixture {
    // A returning user with the tutorial on (or off), the window at (200, 90) before start.
    explicit TutorialWindow(bool tutorial = true) {
        const QString settingsFile = core::UserDataFolder() + "settings.xml";
        settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", settingsFile);
        settings::WriteSetting(tutorial ? "1" : "0", "TutorialActive", "Messages\\Tutorial", settingsFile);
        window->move(200, 90);
    }
    // Closes every help window through the real viewer and lets the close events run, so no window
    // carries over to the next test.
    ~TutorialWindow() {
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        QApplication::processEvents();
    }
    // The handle the help object stored last; it is the pane only until another display replaces
    // it.
    help::WindowHandle Pane() { return window->HelpObject().HHWndHandle(); }
    QString PaneTopic(help::WindowHandle id) { return helpview::WindowUrl(id).fileName(); }
    // Closes the widget directly, as a user would, without HHClose, then runs events so the
    // viewer's view of its windows is up to date.
    void CloseByUser(help::WindowHandle id) {
        helpview::Window(id)->close();
        QApplication::processEvents();
    }
    // Each matching box must carry the title "Tutorial" and style 292; boxes with other prompts
    // are ignored.
    QStringList Questions() {
        QStringList out;
        for (const auto& box : messages.shown)
            if (box.prompt == kQuestion) {
                EXPECT_EQ(box.title, "Tutorial");
                EXPECT_EQ(box.style, 292);
                out << box.prompt;
            }
        return out;
    }
    // The default "?" keeps a missing setting from reading as "0" or "1".
    QString Stored() { return settings::ReadSetting("TutorialActive", "Messages\\Tutorial", "", "?"); }
};

// Start docks the window to the screen's left edge at top 90 while MainWindowLeft and
// MainWindowTop keep 200 and 90. The pane fills the rest of the width at the same top and height:
// on a 1920-wide screen with a 700-wide window the pane sits at x 700 and is 1220 wide.
TEST(Tutorial, FirstPageDocksThePaneRightOfTheWindow) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    ASSERT_TRUE(helpview::IsWindow(pane));
    EXPECT_EQ(f.PaneTopic(pane), "Page1.htm");
    EXPECT_FALSE(helpview::WindowText(pane).isEmpty());
    EXPECT_EQ(f.window->MainWindowLeft, 200);
    EXPECT_EQ(f.window->MainWindowTop, 90);

    const QRect screen = f.window->screen()->geometry();
    const QRect main = f.window->frameGeometry();
    EXPECT_EQ(main.topLeft(), QPoint(screen.x(), 90));
    QWidget* paneWindow = helpview::Window(pane);
    EXPECT_EQ(paneWindow->frameGeometry(),
              QRect(main.x() + main.width(), 90, screen.width() - main.width(), main.height()));
    // The pane is shown without activation, so the main window keeps the keyboard, and the close
    // watch starts.
    EXPECT_TRUE(paneWindow->testAttribute(Qt::WA_ShowWithoutActivating)) << "the window keeps the keyboard";
    EXPECT_NE(QApplication::activeWindow(), paneWindow);
    EXPECT_TRUE(f.window->timHelp.isActive());
    EXPECT_TRUE(f.messages.shown.isEmpty());

    // Next changes the topic; neither window moves.
    const QRect paneBefore = paneWindow->frameGeometry();
    // Next reuses the same pane handle and changes only its topic; neither window moves.
    f.window->cmdNext_Click();
    EXPECT_EQ(f.Pane(), pane);
    EXPECT_EQ(f.PaneTopic(pane), "Page2.htm");
    EXPECT_EQ(f.window->frameGeometry(), main);
    EXPECT_EQ(paneWindow->frameGeometry(), paneBefore);
    f.window->cmdBack_Click();
    EXPECT_EQ(f.PaneTopic(pane), "Page1.htm");
}

// Yes unticks the tutorial and stores "0"; No keeps it and stores "1". Either way the tick stops
// the watch and puts the window back at (200, 90).
TEST(Tutorial, ClosingThePaneBringsTheWindowBackAndTheQuestion) {
    struct Case { int answer; bool ticked; QString stored; };
    for (const Case& c : {Case{common::vbYes, false, "0"}, Case{common::vbNo, true, "1"}}) {
        SCOPED_TRACE(c.answer);
        TutorialWindow f;
        ASSERT_TRUE(f.Start());
        f.CloseByUser(f.Pane());
        // The answer is queued before the tick, because the tick is what asks.
        f.messages.answers = {c.answer};
        f.window->timHelp_Timer();
        EXPECT_EQ(f.window->pos(), QPoint(200, 90));
        EXPECT_EQ(f.Questions(), QStringList{kQuestion});
        EXPECT_FALSE(f.window->timHelp.isActive());
        EXPECT_EQ(f.window->chkTutorial->isChecked(), c.ticked);
        EXPECT_EQ(f.window->TutorialActive, c.ticked);
        EXPECT_EQ(f.Stored(), c.stored);
        // With the tutorial kept on, the next page move docks the pane again.
        f.window->cmdNext_Click();
        // Only with the tutorial kept on does the next page move open the pane and dock the window
        // at x 0 again.
        EXPECT_EQ(helpview::IsWindow(f.window->HelpObject().HHWndHandle()), c.ticked);
        EXPECT_EQ(f.window->pos().x(), c.ticked ? 0 : 200);
    }
}

TEST(Tutorial, APaneDockedAgainBeforeTheWatchStillBringsTheWindowHome) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    f.CloseByUser(f.Pane());
    // Next before the watch's tick: the pane docks again with the window already at the edge.
    f.window->cmdNext_Click();
    ASSERT_TRUE(helpview::IsWindow(f.Pane()));
    f.CloseByUser(f.Pane());
    f.messages.answers = {common::vbNo};
    f.window->timHelp_Timer();
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
}

// A topic display replaces the stored handle, yet the watch still tracks the pane. Closing the
// topic asks nothing, and closing the pane is noticed even while a topic was the last display.
TEST(Tutorial, TheWatchFollowsThePaneNotTheLastTopic) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    const QPoint docked = f.window->pos();

    // A help topic opened and closed while the pane shows: the pane stays, nothing is asked.
    f.window->lblConnectStatic_Click(2);
    // The label's topic gets its own window, distinct from the pane, and becomes the stored
    // handle.
    const auto topic = f.window->HelpObject().HHWndHandle();
    ASSERT_NE(topic, pane);
    EXPECT_EQ(f.PaneTopic(topic), "Connecting your player.htm");
    EXPECT_EQ(f.window->pos(), docked) << "a topic does not move the window";
    f.CloseByUser(topic);
    f.window->timHelp_Timer();
    EXPECT_TRUE(helpview::IsWindow(pane));
    EXPECT_EQ(f.window->pos(), docked);
    EXPECT_TRUE(f.Questions().isEmpty());

    // The pane closed while a topic is the last display: noticed all the same.
    f.window->StartHelp("connection troubleshooting.htm#noDetect");
    // The anchor after "#" reaches the viewer, so the topic opens at "noDetect".
    EXPECT_EQ(helpview::WindowUrl(f.window->HelpObject().HHWndHandle()).fragment(), "noDetect");
    f.CloseByUser(pane);
    f.messages.answers = {common::vbNo};
    f.window->timHelp_Timer();
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
    EXPECT_EQ(f.Questions(), QStringList{kQuestion});
}

TEST(Tutorial, UntickingClosesThePaneAndAsksNothing) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    // Unticking closes the pane at once, restores the window and stores "0" without asking.
    f.window->chkTutorial->setChecked(false);
    EXPECT_FALSE(helpview::IsWindow(pane));
    EXPECT_FALSE(f.window->HelpObject().HHWndOpen()) << "false as soon as HHClose returns";
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
    EXPECT_TRUE(f.Questions().isEmpty());
    EXPECT_EQ(f.Stored(), "0");

    // Unticking with only a topic open never moves a window that was not moved.
    f.window->move(150, 60);
    // With only a topic open and the window never docked, ticking and unticking leave it at (150,
    // 60).
    f.window->StartHelp("Connecting your player.htm");
    f.window->chkTutorial->setChecked(true);
    f.window->chkTutorial->setChecked(false);
    EXPECT_EQ(f.window->pos(), QPoint(150, 60));
    EXPECT_TRUE(f.Questions().isEmpty());
}

// The hand-off to the CD program through the real window: the pane closes as it starts, nobody
// asks about the tutorial while it runs, and the pane is back on the finish page.
TEST(Tutorial, ThePaneMakesWayForTheCdProgramAndComesBack) {
    // The launcher's whileRunning body runs during the launch, so it sees the pane closed and
    // CdProgramRunning set, and its watch tick must not ask. Afterwards the flag is clear, the
    // tutorial is still on and the pane shows Page13.htm again.
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    ASSERT_TRUE(helpview::IsWindow(pane));
    auto* finish = dynamic_cast<output::FinishPage*>(f.window->PageObject(Page::Finish));
    ASSERT_NE(finish, nullptr);
    testsupport::FakeLauncher launcher;
    bool paneDuring = true, runningDuring = false;
    launcher.whileRunning = [&](const core::ProcessRequest&) {
        paneDuring = helpview::IsWindow(pane);
        runningDuring = f.window->CdProgramRunning;
        f.window->timHelp_Timer();  // the watch's tick while the CD program runs
    };
    finish->MakeAudioCD();
    // Exactly one launch happened.
    ASSERT_EQ(launcher.runs.size(), 1);
    EXPECT_FALSE(paneDuring);
    EXPECT_TRUE(runningDuring);
    EXPECT_TRUE(f.Questions().isEmpty());
    EXPECT_FALSE(f.window->CdProgramRunning);
    EXPECT_TRUE(f.window->TutorialActive);
    EXPECT_TRUE(helpview::IsWindow(f.Pane()));
    EXPECT_EQ(f.PaneTopic(f.Pane()), "Page13.htm");
}

TEST(Tutorial, NoQuestionWhileTheCdProgramRuns) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    // The flag is set by hand, so a tick with the pane closed restores the window but asks nothing
    // and keeps the tutorial on.
    f.window->CdProgramRunning = true;
    f.CloseByUser(f.Pane());
    f.window->timHelp_Timer();
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
    EXPECT_TRUE(f.Questions().isEmpty());
    EXPECT_TRUE(f.window->TutorialActive);
}

// All pages are hidden, then the case's pages are shown, and ShowTutorialPage picks the topic.
// With two visible pages the one later in the table wins, with none it is Blank.htm, and the pane
// handle never changes.
TEST(Tutorial, TopicsByPage) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    struct Case { std::vector<Page> visible; const char* topic; };
    const Case cases[] = {
        {{Page::Welcome}, "Page1.htm"}, {{Page::Connect}, "Page2.htm"}, {{Page::Volume}, "Page3.htm"},
        {{Page::RecordFrom}, "Page4.htm"}, {{Page::Record}, "Page5.htm"}, {{Page::Waveform}, "Page6.htm"},
        {{Page::Split}, "Page7.htm"}, {{Page::Output}, "Page8.htm"}, {{Page::MP3}, "Page9.htm"},
        {{Page::WMA}, "Page10.htm"}, {{Page::WaveCopy}, "Page11.htm"}, {{Page::MP3Compress}, "Page12.htm"},
        {{Page::WMACompress}, "Page12.htm"}, {{Page::Finish}, "Page13.htm"}, {{}, "Blank.htm"},
        {{Page::Split, Page::Finish}, "Page7.htm"},  // the later row of the table wins
        {{Page::Welcome, Page::WaveCopy}, "Page11.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        for (int i = 0; i < wizard::kPageCount; ++i) f.window->HidePage(Page(i));
        for (Page p : c.visible) f.window->ShowPage(p);
        f.window->ShowTutorialPage();
        EXPECT_EQ(f.Pane(), pane);
        EXPECT_EQ(f.PaneTopic(pane), c.topic);
        EXPECT_FALSE(helpview::WindowText(pane).trimmed().isEmpty());
    }
}

TEST(Tutorial, OffShowsNoPane) {
    // With the tutorial off, a page move neither docks the window nor starts the watch.
    TutorialWindow f(false);
    ASSERT_TRUE(f.Start());
    f.window->cmdNext_Click();
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
    EXPECT_FALSE(f.window->timHelp.isActive());
    // Ticking opens the pane at the next page move.
    f.window->chkTutorial->setChecked(true);
    EXPECT_EQ(f.Stored(), "1");
    f.window->cmdBack_Click();
    EXPECT_EQ(f.PaneTopic(f.Pane()), "Page1.htm");
    EXPECT_EQ(f.window->pos().x(), 0);
}

TEST(Tutorial, MissingHelpFileWarnsAndTheWatchPutsTheWindowBack) {
    TutorialWindow f;
    ASSERT_TRUE(f.window->Form_Load());
    // The path is changed after Form_Load and before the timer that opens the first topic.
    f.window->HelpFilePath = core::ProgramFolder() + "missing.qch";
    f.window->timWaitSec_Timer();
    // Two boxes in order: the missing file, then the missing handle. The window is still docked at
    // x 0, so the next tick restores it and asks.
    ASSERT_EQ(f.messages.shown.size(), 2);
    EXPECT_TRUE(f.messages.shown[0].prompt.startsWith("The file " + f.window->HelpFilePath + " does not exist."));
    EXPECT_EQ(f.messages.shown[1].prompt, "No HTML Help window handle to retrieve.");
    EXPECT_EQ(f.window->pos().x(), 0);
    f.messages.answers = {common::vbNo};
    f.window->timHelp_Timer();
    EXPECT_EQ(f.window->pos(), QPoint(200, 90));
    EXPECT_EQ(f.Questions(), QStringList{kQuestion});
}

TEST(HelpButton, OpensTheStartPageWithoutTheWatch) {
    TutorialWindow f(false);
    ASSERT_TRUE(f.Start());
    const QPoint before = f.window->pos();
    // The Help button opens index.htm in the visible "helpWindow_Main" window without starting the
    // watch or moving the window.
    f.window->cmdHelp->click();
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow_Main" && w->isVisible()) shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Media Platterwise Help");
    const auto* browser = shown->findChild<QTextBrowser*>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fileName(), "index.htm");
    EXPECT_TRUE(browser->toPlainText().contains("Contents"));
    EXPECT_FALSE(f.window->timHelp.isActive());
    EXPECT_EQ(f.window->pos(), before);
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// The colour and size of the title of the topic a help window shows.
std::pair<std::string, qreal> TitleInk(QWidget* window) {
    // Returns an empty pair when there is no window, browser or level-1 heading, so a missing
    // title fails the comparison instead of crashing.
    const auto* browser = window ? window->findChild<QTextBrowser*>("helpBrowser") : nullptr;
    if (!browser) return {};
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1) {
            // Colour and size come from the first fragment of the first level-1 heading block.
            const QTextCharFormat f = block.begin().fragment().charFormat();
            return {f.foreground().color().name().toStdString(), f.fontPointSize()};
        }
    return {};
}

// The pane and the help window draw their topics in the help's own style, as the pages move.
TEST(HelpButton, ThePaneAndTheHelpWindowDrawTopicsInTheHelpStyle) {
    // The same title colour and size are expected for two pane topics and for the help window's
    // index.htm.
    const std::pair<std::string, qreal> title{"#1f3f74", 14};
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(TitleInk(helpview::Window(f.Pane())), title) << "Page1.htm";
    f.window->cmdNext_Click();
    EXPECT_EQ(f.PaneTopic(f.Pane()), "Page2.htm");
    EXPECT_EQ(TitleInk(helpview::Window(f.Pane())), title) << "Page2.htm";

    f.window->cmdHelp->click();
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow_Main" && w->isVisible()) shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(TitleInk(shown), title) << "index.htm";
}

TEST(HelpButton, TheMP3OptionsHelpSitsBesideTheDialogAndLeavesThePaneBe) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    const QPoint docked = f.window->pos();
    auto* mp3 = dynamic_cast<output::MP3Page*>(f.window->PageObject(Page::MP3));
    ASSERT_NE(mp3, nullptr);

    help::WindowHandle topic = 0;
    QRect dialogFrame;
    // The body looks up frmMP3, which exists only once lblShowMP3Options_Click has opened it. It
    // moves the dialog to (100, 120), presses Help while the dialog stays open, then cancels it.
    const testsupport::QueuedCall whileOpen([&] {
        auto* dialog = f.window->findChild<output::frmMP3*>("frmMP3");
        ASSERT_NE(dialog, nullptr);
        dialog->move(100, 120);
        QApplication::processEvents();
        dialogFrame = dialog->frameGeometry();
        dialog->cmdHelp->click();
        topic = f.window->HelpObject().HHWndHandle();
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        dialog->cmdCancel->click();
    });
    mp3->lblShowMP3Options_Click();

    // The dialog's help gets its own window, not the pane.
    ASSERT_NE(topic, 0);
    ASSERT_NE(topic, pane);
    EXPECT_EQ(f.PaneTopic(topic), "mp3 encoding options.htm");
    EXPECT_FALSE(helpview::WindowText(topic).trimmed().isEmpty());
    QWidget* shown = helpview::Window(topic);
    EXPECT_EQ(shown->objectName(), "helpWindow_Dialog");
    // The window is named "helpWindow_Dialog", stays on top and fills from the dialog's right edge
    // to the screen edge, at the dialog's top and height.
    EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint);
    const int screenWidth = f.window->screen()->geometry().width();
    const int right = dialogFrame.x() + dialogFrame.width();
    EXPECT_EQ(shown->frameGeometry(),
              QRect(right, dialogFrame.y(), screenWidth - right, dialogFrame.height()));

    // Closing that topic leaves the docked pane and the window where they are, unasked.
    f.CloseByUser(topic);
    // Closing that topic and ticking leaves the pane open and the window docked, with no question.
    f.window->timHelp_Timer();
    EXPECT_TRUE(helpview::IsWindow(pane));
    EXPECT_EQ(f.window->pos(), docked);
    EXPECT_TRUE(f.Questions().isEmpty());
}

TEST(Tutorial, ExitClosesEveryHelpWindow) {
    TutorialWindow f;
    ASSERT_TRUE(f.Start());
    const auto pane = f.Pane();
    f.window->StartHelp("Connecting your player.htm");
    const auto topic = f.window->HelpObject().HHWndHandle();
    // Form_Unload closes both the pane and the topic window and stops the watch.
    ASSERT_TRUE(f.window->Form_Unload());
    EXPECT_FALSE(helpview::IsWindow(pane));
    EXPECT_FALSE(helpview::IsWindow(topic));
    EXPECT_FALSE(f.window->timHelp.isActive());
}

}  // namespace
