// The positioned message box: the placement table, the main-window rules, and a real box.
#include "common/message_box.h"
#include "core/process.h"
#include "support/fake_messages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

using namespace common;

TEST(MessageBoxPosition, EightModesOnAWorkAreaWithOffsets) {
    // A work area that starts right of and below the screen's corner (taskbar at top left).
    const QRect work(40, 30, 1001, 701);       // right 1041, bottom 731
    const QRect owner(100, 200, 301, 201);
    const QSize box(200, 100);
    // Modes 0 to 2 sit at the top, 3 to 5 at the bottom, 6 in the work area's centre and 7 centred
    // on the owner.
    struct Case { int mode; QPoint at; };
    const Case cases[] = {
        {0, {40, 30}},
        {1, {1041 - 200, 30}},
        {2, {400, 30}},          // (1001-200)/2 = 400.5 -> 400; the offset 40 is not added
        {3, {40, 731 - 100}},
        {4, {841, 631}},
        {5, {400, 631}},
        {6, {400, 300}},         // (701-100)/2 = 300.5 -> 300, the offset 30 is not added
        {7, {100 + 150 - 100, 200 + 100 - 50}},  // 150.5 -> 150 and 100.5 -> 100 below
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBoxPosition(c.mode, work, owner, box), c.at) << c.mode;

    // Halves go to the even neighbour in both directions.
    EXPECT_EQ(MessageBoxPosition(6, QRect(0, 0, 803, 603), owner, QSize(200, 100)), QPoint(302, 252));
    // Mode 7: (101 - 200) / 2 = -49.5 gives -50 and (103 - 200) / 2 = -48.5 gives -48, both even,
    // just as 301.5 gave 302 above.
    EXPECT_EQ(MessageBoxPosition(7, work, QRect(0, 0, 101, 101), QSize(200, 200)), QPoint(-50, -50));
    EXPECT_EQ(MessageBoxPosition(7, work, QRect(0, 0, 103, 103), QSize(200, 200)), QPoint(-48, -48));
}

// Each test changes global message box settings; TearDown puts back the defaults, and the fake
// records each request instead of showing it.
class MsgBoxRules : public ::testing::Test {
protected:
    void TearDown() override {
        SetAlwaysPositioned(false);
        SetMainWindow(nullptr);
        SetApplicationTitle("Quorvane Media Platterwise");
    }
    testsupport::FakeMessages messages;
};

TEST_F(MsgBoxRules, HiddenMainWindowGivesThePlainBoxWithTheTitleUnchanged) {
    QWidget main;
    SetMainWindow(&main);
    messages.answers = {vbYes};
    // Title and mode are passed as variables so that any value the call writes back to them can be
    // checked afterwards.
    QString title = "**";
    int mode = 7;
    EXPECT_EQ(MsgBoxPositioned("Replace?", vbYesNo, title, "", 0, mode), vbYes);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_FALSE(messages.shown[0].positioned);
    EXPECT_EQ(messages.shown[0].title, "**");
    // With no positioning, the "**" placeholder is neither resolved in the box nor written back.
    EXPECT_EQ(title, "**");
    EXPECT_EQ(mode, 7);
}

TEST_F(MsgBoxRules, VisibleMainWindowCentresOnItAndResolvesTheTitle) {
    QWidget main;
    main.setGeometry(50, 60, 400, 300);
    main.show();
    SetMainWindow(&main);
    QString title = "**";
    int mode = 7;
    MsgBoxPositioned("Hello", vbInformation, title, "", 0, mode);
    ASSERT_EQ(messages.shown.size(), 1);
    const auto& r = messages.shown[0];
    EXPECT_TRUE(r.positioned);
    EXPECT_EQ(r.positionMode, 7);
    EXPECT_EQ(r.title, "Quorvane Media Platterwise");
    EXPECT_EQ(r.style, int(vbInformation));
    // A visible main window gives a positioned box; "**" is replaced by the application title, in
    // the box and in the caller's variable.
    EXPECT_EQ(title, "Quorvane Media Platterwise");
    EXPECT_EQ(mode, 7);

    SetApplicationTitle("Quorvane CD Burner");
    // A title other than "**" is kept as given.
    MsgBoxPositioned("Other", 0, "My title");
    EXPECT_EQ(messages.shown[1].title, "My title");
}

TEST_F(MsgBoxRules, MinimisedMainWindowForcesTheWorkAreaCentre) {
    QWidget main;
    main.show();
    main.showMinimized();
    SetMainWindow(&main);
    QString title = "T";
    int mode = 7;
    MsgBoxPositioned("Hello", 0, title, "", 0, mode);
    ASSERT_EQ(messages.shown.size(), 1);
    // A minimised main window cannot be centred on, so mode 7 becomes 6 and is written back to the
    // caller.
    EXPECT_EQ(messages.shown[0].positionMode, 6);
    EXPECT_EQ(mode, 6);
}

TEST_F(MsgBoxRules, CdProgramBoxesArePositionedWhateverTheMainWindowDoes) {
    // With always-positioned set, every main window state tested, including none, gives a
    // positioned box with mode 7 unchanged.
    SetAlwaysPositioned(true);
    SetApplicationTitle("Quorvane CD Burner");
    QWidget hidden, minimised;
    minimised.show();
    minimised.showMinimized();
    for (QWidget* main : {static_cast<QWidget*>(nullptr), &hidden, &minimised}) {
        SetMainWindow(main);
        messages.shown.clear();
        QString title = "**";
        int mode = 7;
        MsgBoxPositioned("Hello", 0, title, "", 0, mode);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].positioned);
        EXPECT_EQ(messages.shown[0].positionMode, 7);
        EXPECT_EQ(messages.shown[0].title, "Quorvane CD Burner");
        EXPECT_EQ(title, "Quorvane CD Burner");
        EXPECT_EQ(mode, 7);
    }
}

TEST_F(MsgBoxRules, PlainBoxIsNeverPositioned) {
    QWidget main;
    main.show();
    SetMainWindow(&main);
    // MsgBox gives a box without positioning even when a visible main window is set.
    MsgBox("Command Line empty", vbCritical, "Quorvane Media Platterwise");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_FALSE(messages.shown[0].positioned);
    EXPECT_EQ(messages.shown[0].style, int(vbCritical));
}

namespace {

// Shows a request through the real service while a timer reads the open box, then answers it
// by clicking the button with the given text.
struct OpenBox {
    QRect geometry;
    QString title, text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int answer = 0;
};

// Show runs the box modally, so the 10 ms timer fires inside it, reads the first visible box once
// and clicks the button named by click, or closes the box when no button matches.
OpenBox ShowRealBox(const MessageRequest& request, const QString& click) {
    OpenBox seen;
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || found) continue;
            found = true;
            seen.geometry = box->frameGeometry();
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            // The '&' mnemonic markers are removed so texts compare as plain words.
            for (QAbstractButton* b : box->buttons()) seen.buttons << b->text().remove('&');
            if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text().remove('&');
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == click) { b->click(); return; }
            box->close();
        }
    });
    poll.start();
    seen.answer = Messages().Show(request);
    return seen;
}

}  // namespace

TEST(RealMessageBox, LandsWhereTheTableSays) {
    QWidget owner;
    owner.setGeometry(120, 90, 333, 211);
    owner.show();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    for (int mode = 0; mode <= 7; ++mode) {
        MessageRequest r;
        r.prompt = "Positioned";
        r.title = "Title";
        r.positionMode = mode;
        r.owner = &owner;
        const OpenBox seen = ShowRealBox(r, "OK");
        // The expected point comes from the primary screen's work area, the owner's frame and the
        // box's real size, so the real box and the table must agree.
        const QPoint expected = MessageBoxPosition(mode, work, owner.frameGeometry(), seen.geometry.size());
        EXPECT_EQ(seen.geometry.topLeft(), expected) << "mode " << mode;
        EXPECT_EQ(seen.answer, vbOK);
    }
}

TEST(RealMessageBox, StylesGiveButtonsIconsDefaultsAndAnswers) {
    struct Case {
        int style; QString click; QStringList buttons; QString defaultButton;
        QMessageBox::Icon icon; int answer;
    };
    const Case cases[] = {
        {vbOKOnly, "OK", {"OK"}, "OK", QMessageBox::NoIcon, vbOK},
        {vbOKCancel | vbExclamation, "Cancel", {"OK", "Cancel"}, "OK", QMessageBox::Warning, vbCancel},
        {vbYesNo | vbQuestion | vbDefaultButton2, "Yes", {"Yes", "No"}, "No", QMessageBox::Question, vbYes},
        {vbYesNo | vbCritical, "No", {"Yes", "No"}, "Yes", QMessageBox::Critical, vbNo},
        {vbYesNoCancel | vbInformation, "Cancel", {"Yes", "No", "Cancel"}, "Yes", QMessageBox::Information, vbCancel},
        {vbYesNoCancel, "", {"Yes", "No", "Cancel"}, "Yes", QMessageBox::NoIcon, vbCancel},  // closed
    };
    for (const auto& c : cases) {
        MessageRequest r;
        r.prompt = "Line one\r\nLine two";
        r.style = c.style;
        r.title = "Quorvane Media Platterwise";
        r.positioned = false;
        const OpenBox seen = ShowRealBox(r, c.click);
        // Both lists are sorted because the order of the buttons depends on the platform style.
        QStringList sortedSeen = seen.buttons, sortedWant = c.buttons;
        sortedSeen.sort();
        sortedWant.sort();
        EXPECT_EQ(sortedSeen, sortedWant) << c.style;
        EXPECT_EQ(seen.defaultButton, c.defaultButton) << c.style;
        EXPECT_EQ(seen.icon, c.icon) << c.style;
        EXPECT_EQ(seen.answer, c.answer) << c.style;
        EXPECT_EQ(seen.title, "Quorvane Media Platterwise");
        // The "\r\n" line break in the prompt is shown as a single "\n".
        EXPECT_EQ(seen.text, "Line one\nLine two");
    }
}

TEST(RunnerReportBoxes, TheConsoleRunnersReportsBecomePlainCriticalBoxes) {
    testsupport::FakeMessages messages;
    SetApplicationTitle("Quorvane Media Platterwise");
    InstallRunnerReports();
    core::DOSOutputs runner;
    // An empty command and one that cannot be found each return "" and send one report through the
    // installed hook.
    EXPECT_EQ(runner.ExecuteCommand(), "");
    EXPECT_EQ(runner.ExecuteCommand("/no/such/encoder-pw -h"), "");
    // Removing the hook keeps later tests from getting runner reports as boxes.
    core::SetRunnerReports(nullptr);
    EXPECT_EQ(messages.Prompts(), QStringList({"Command Line empty", "File or command not found"}));
    for (const auto& r : messages.shown) {
        EXPECT_EQ(r.style, int(vbCritical));
        EXPECT_EQ(r.title, "Quorvane Media Platterwise");
        EXPECT_FALSE(r.positioned);
    }
}
