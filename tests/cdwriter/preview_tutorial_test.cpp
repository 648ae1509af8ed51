// discwright's preview player (on the fake player) and its tutorial pane
// and Help button on the real help viewer and the built help file.
#include "support/discwright_fixture.h"

#include "common/message_box.h"
#include "core/paths.h"
#include "help/html_help.h"
#include "platform/helpview/helpview.h"
#include "settings/settings_store.h"
#include "support/fake_shell.h"
#include "support/wav_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

using namespace cdtest;

namespace {

// Fixture for the preview player; OpenWithAvailableTrack gives each test a window whose available
// list holds exactly one track, so Play has a file to hand to the fake player.
class PreviewTest : public DiscwrightTest {
protected:
    // One track on the CD and one available (selected, its file the preview's).
    void OpenWithAvailableTrack() {
        // At 75 a second, three minutes gives 13500; a.wav at five seconds fits, but the
        // four-minute b.wav cannot, so B is left as the available track.
        writer.Configure({{"capacity", QString::number(75 * 60 * 3)}});  // three minutes
        list = BurnList({{Wav("a.wav", 5), QString("A")}, {Wav("b.wav", 4 * 60), QString("B")}});
        Open(list);
        ASSERT_EQ(Items(w->lstATracks), QStringList({"B"}));
        ASSERT_EQ(w->PreviewFile, files.filePath("b.wav"));
    }
    // The burn list text built by OpenWithAvailableTrack, kept for the rest of the test.
    QString list;
};

// The only track fits on the CD, so nothing is available and PreviewFile stays empty; Play must
// then change nothing and send no call to the player.
TEST_F(PreviewTest, PlayWithoutATrackLeavesStopAndTheSliderDisabled) {
    Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
    ASSERT_TRUE(w->PreviewFile.isEmpty());
    w->cmdTPPlay_Click();
    EXPECT_FALSE(w->cmdTPStop->isEnabled());
    EXPECT_FALSE(w->sliPlayer->isEnabled());
    EXPECT_FALSE(w->timPlayer.isActive());
    EXPECT_TRUE(player->log.isEmpty());
}

// Follows one preview from start to end: Play sizes and enables the slider, each tick copies the
// position in, a held slider ignores ticks, and the end of playback resets everything.
TEST_F(PreviewTest, TheSliderFollowsThePlayerAndResetsAtTheEnd) {
    OpenWithAvailableTrack();
    player->length = 240.4;
    w->cmdTPPlay_Click();
    EXPECT_EQ(player->file, files.filePath("b.wav"));
    EXPECT_TRUE(w->sliPlayer->isEnabled());
    // A length of 240.4 gives a maximum of 240 whole seconds.
    EXPECT_EQ(w->sliPlayer->maximum(), 240);
    EXPECT_TRUE(w->cmdTPStop->isEnabled());
    EXPECT_TRUE(w->timPlayer.isActive());

    player->position = 12.6;
    w->timPlayer_Timer();
    // The position 12.6 shows as 13, so ticks round to the nearest second rather than cut.
    EXPECT_EQ(w->sliPlayer->value(), 13);

    // Held: the slider stays where the hand keeps it; let go, playing goes on from there.
    w->sliPlayer_MouseDown();
    w->sliPlayer->setValue(100);
    // The player has moved on to 14, but while the slider is held the tick must not overwrite the
    // 100 the hand set.
    player->position = 14;
    w->timPlayer_Timer();
    EXPECT_EQ(w->sliPlayer->value(), 100);
    w->sliPlayer_MouseUp();
    // Letting go seeks the player to the slider's value instead of letting the next tick pull the
    // handle back.
    EXPECT_EQ(player->log.last(), "SeekTo(100)");
    w->timPlayer_Timer();
    // The fake player now reports the seeked position, so the tick leaves the handle at 100.
    EXPECT_EQ(w->sliPlayer->value(), 100);

    // The file played to its end: the next tick puts everything back to idle.
    player->playing = false;
    w->timPlayer_Timer();
    // Once the player reports it is no longer playing, one tick stops the timer, sets the slider
    // back to 0 and disables the slider and Stop.
    EXPECT_FALSE(w->timPlayer.isActive());
    EXPECT_EQ(w->sliPlayer->value(), 0);
    EXPECT_FALSE(w->sliPlayer->isEnabled());
    EXPECT_FALSE(w->cmdTPStop->isEnabled());
}

// A click in the slider's groove during a preview, beside the handle: the handle moves and the
// playback follows it there, and the next tick keeps it there. A drag of the handle does the same.
TEST_F(PreviewTest, AClickInTheGrooveOrADragOfTheHandleSeeksWhereTheHandleEnds) {
    OpenWithAvailableTrack();
    // The slider must be on screen before synthetic clicks and style geometry give real positions.
    w->show();
    player->length = 240.4;
    w->cmdTPPlay_Click();
    player->position = 12.6;
    w->timPlayer_Timer();
    ASSERT_EQ(w->sliPlayer->value(), 13);

    const QRect groove = w->sliPlayer->rect();
    // A click three quarters along, well to the right of the handle at 13 of 240.
    QTest::mouseClick(w->sliPlayer, Qt::LeftButton, Qt::NoModifier, QPoint(groove.width() * 3 / 4, groove.center().y()));
    const int after = w->sliPlayer->value();
    // A groove click steps the handle one pageStep toward the click rather than jumping to it, and
    // that new value is what gets seeked.
    EXPECT_EQ(after, 13 + w->sliPlayer->pageStep()) << "the handle moved one page toward the click";
    EXPECT_EQ(player->log.last(), QString("SeekTo(%1)").arg(after));
    w->timPlayer_Timer();
    EXPECT_EQ(w->sliPlayer->value(), after) << "the playback moved there";

    // The handle itself, dragged on to a point near the end.
    QStyleOptionSlider option;
    option.initFrom(w->sliPlayer);
    option.orientation = Qt::Horizontal;
    option.minimum = w->sliPlayer->minimum();
    option.maximum = w->sliPlayer->maximum();
    option.sliderPosition = option.sliderValue = w->sliPlayer->value();
    const QRect handle =
        w->sliPlayer->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, w->sliPlayer);
    QTest::mousePress(w->sliPlayer, Qt::LeftButton, Qt::NoModifier, handle.center());
    const QPoint to(groove.width() * 9 / 10, handle.center().y());
    // The move event is built by hand so it reports the left button as held, which makes the
    // slider treat it as a drag; it is delivered straight to the slider.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->sliPlayer->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->sliPlayer, &move);
    QTest::mouseRelease(w->sliPlayer, Qt::LeftButton, Qt::NoModifier, to);
    const int dragged = w->sliPlayer->value();
    // Nine tenths along a 0 to 240 slider lies well over 100 past the earlier value.
    EXPECT_GT(dragged, after + 100);
    EXPECT_EQ(player->log.last(), QString("SeekTo(%1)").arg(dragged));
    // After the release the drag flag is cleared again, so ticks move the handle once more.
    EXPECT_FALSE(w->SliderDragging);
}

TEST_F(PreviewTest, StopNextAndTheFileNameStopThePreview) {
    // Three ways to leave a preview; each must stop playback before it does anything else, and
    // only Next goes on to write the disc.
    struct Case { const char* name; std::function<void(cdwriter::frmMain&)> act; bool writes; };
    const Case cases[] = {
        {"Stop", [](cdwriter::frmMain& w) { w.cmdTPStop->click(); }, false},
        {"double click on the file name", [](cdwriter::frmMain& w) {
             QTest::mouseDClick(w.lblTPFilename, Qt::LeftButton);
         }, false},
        {"Next", [](cdwriter::frmMain& w) { w.cmdNext_Click(); }, true},
    };
    // The fake shell records which files are opened rather than starting a desktop program.
    testsupport::FakeShell shell;  // the double click opens the file in the desktop's program
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithAvailableTrack();
        player->length = 240;
        w->cmdTPPlay_Click();
        // Cleared so that the first entry after the action is the one it caused.
        player->log.clear();
        c.act(*w);
        ASSERT_FALSE(player->log.isEmpty());
        EXPECT_EQ(player->log.first(), "StopPlayback");
        EXPECT_FALSE(w->timPlayer.isActive());
        EXPECT_FALSE(w->sliPlayer->isEnabled());
        if (c.writes) {
            // Next starts the burn; the case waits up to 20000 ms for it to finish before the
            // window is dropped.
            EXPECT_TRUE(WaitForEnd(20000));
        } else if (std::string(c.name) != "Stop") {
            EXPECT_EQ(shell.opened, QStringList({files.filePath("b.wav")}));
        }
        // Destroying the window lets the next case open a fresh one.
        w.reset();
    }
}

// Fixture for the docked tutorial pane, which runs on the real help viewer.
class PaneTest : public DiscwrightTest {
protected:
    void TearDown() override {
        // Closes every help window so that no pane or Help window carries over into the next test.
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        QApplication::processEvents();
        DiscwrightTest::TearDown();
    }
    // The window at (200, 90) when the pane's delay runs out.
    void OpenAt(const QString& burnList) {
        Open(burnList);
        w->move(200, 90);
        QApplication::processEvents();
        // Runs the pane's delayed start by hand instead of waiting for its timer.
        w->timHelpLoad_Timer();
    }
    help::WindowHandle Pane() { return w->HelpObject().HHWndHandle(); }
    // The file name of the page the pane shows, such as Page15.htm.
    QString Topic() { return helpview::WindowUrl(Pane()).fileName(); }
};

TEST_F(PaneTest, TheStoredChoiceDecidesAndAMissingKeyMeansOn) {
    // An empty value stands for a missing key; only "0" turns the tutorial off.
    for (const QString& stored : {QString(), QString("1"), QString("0")}) {
        SCOPED_TRACE(stored.toStdString());
        tutorial = stored;
        OpenAt(BurnList({{Wav("a.wav", 5), QString("A")}}));
        const bool on = stored != "0";
        EXPECT_EQ(w->TutorialActive, on);
        EXPECT_EQ(helpview::IsWindow(Pane()), on);
        // With the pane on, the window moves to the screen's left edge; with it off, it stays at x
        // 200.
        EXPECT_EQ(w->pos().x(), on ? w->screen()->geometry().x() : 200);
        EXPECT_EQ(w->timHelp.isActive(), on);
        w.reset();
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        // Deleting the settings file stops one case's stored choice from leaking into the next.
        QFile::remove(core::UserDataFolder() + "settings.xml");
    }
}

TEST_F(PaneTest, ThePaneDocksFollowsThePagesAndTheWindowComesBackWhenItCloses) {
    tutorial = "1";
    OpenAt(BurnList({{Wav("a.wav", 5), QString("A")}}));
    const auto pane = Pane();
    ASSERT_TRUE(helpview::IsWindow(pane));
    EXPECT_EQ(Topic(), "Page15.htm");
    EXPECT_FALSE(helpview::WindowText(pane).trimmed().isEmpty());
    const QRect screen = w->screen()->geometry();
    const QRect main = w->frameGeometry();
    // Docking keeps the top at 90 and moves only the left edge.
    EXPECT_EQ(main.topLeft(), QPoint(screen.x(), 90));
    EXPECT_EQ(helpview::Window(pane)->frameGeometry(),
              QRect(main.x() + main.width(), 90, screen.width() - main.width(), main.height()));
    // The position before docking is kept so it can be restored when the pane closes.
    EXPECT_EQ(w->MainWindowLeft, 200);
    EXPECT_EQ(w->MainWindowTop, 90);

    // Topics by page; an open pane only changes its topic.
    struct Case { QWidget* shown; const char* topic; };
    // Each visible page has its own topic; with no page shown, the pane shows Blank.htm.
    for (const Case& c : {Case{w->picError, "Page14.htm"}, Case{w->picTracks, "Page15.htm"},
                          Case{w->picBurn, "Page16.htm"}, Case{nullptr, "Blank.htm"}}) {
        SCOPED_TRACE(c.topic);
        for (QWidget* page : {w->picError, w->picTracks, w->picBurn}) page->setVisible(page == c.shown);
        w->ShowTutorialPage();
        // The same pane handle shows the topic changed in place, not a new window.
        EXPECT_EQ(Pane(), pane);
        EXPECT_EQ(Topic(), c.topic);
        EXPECT_FALSE(helpview::WindowText(pane).trimmed().isEmpty());
        EXPECT_EQ(w->frameGeometry(), main);
    }

    // The user closes the pane: within the watch's tick the window is back, nothing asked.
    helpview::Window(pane)->close();
    QApplication::processEvents();
    // The watch timer's tick sees the pane gone, puts the window back at (200, 90) and stops
    // itself.
    w->timHelp_Timer();
    EXPECT_EQ(w->pos(), QPoint(200, 90));
    EXPECT_FALSE(w->timHelp.isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
    // The next page change docks it again.
    w->ShowTutorialPage();
    EXPECT_TRUE(helpview::IsWindow(Pane()));
    EXPECT_EQ(w->pos().x(), screen.x());
}

TEST_F(PaneTest, HelpOpensTheStartPageAndLeavingClosesEveryHelpWindow) {
    tutorial = "1";
    OpenAt(BurnList({{Wav("a.wav", 5), QString("A")}}));
    const auto pane = Pane();
    const QPoint docked = w->pos();
    // Help opens its own window, separate from the help object's pane.
    w->cmdHelp->click();
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "helpWindow_Main" && top->isVisible()) shown = top;
    ASSERT_NE(shown, nullptr);
    const auto* browser = shown->findChild<QTextBrowser*>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fileName(), "index.htm");
    EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty());
    EXPECT_EQ(Pane(), pane) << "the Help button's window is not the help object's";
    // The pane is still open, so the watch tick leaves the window docked.
    w->timHelp_Timer();
    EXPECT_EQ(w->pos(), docked);

    // Confirms the leave question that Cancel asks.
    messages.answers = {common::vbYes};
    w->cmdCancel_Click();
    EXPECT_FALSE(helpview::IsWindow(pane));
    bool anyHelp = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName().startsWith("helpWindow_") && top->isVisible()) anyHelp = true;
    // Leaving closes the pane and the Help window together.
    EXPECT_FALSE(anyHelp);
    EXPECT_EQ(w->pos(), docked) << "leaving does not move the window back";
    // The program is expected to exit after the confirmed Cancel.
    WaitForExit();
}

}  // namespace
