// The first-run welcome dialog: its pages and texts, the agreement, what it stores, and how the
// program goes on or ends after it.
#include "settings/settings_store.h"
#include "wizard/frm_welcome.h"
#include "wizard/main_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using wizardtest::MainWindowFixture;

namespace {

// Tests the first-run welcome dialog. Each test builds a FirstRun fixture and hands it a function
// that clicks through the dialog's pages, then starts the main window. After that it checks the
// settings store, the URLs the shell was asked to open, and the main window's state. Read returns
// "<missing>" for a key that was never written, so a test can tell an unwritten setting from an
// empty one. The dialog writes IsFirstRun only after it returns, so a check made inside a drive
// function still sees "<missing>".
QString Read(const QString& key, const QString& section) {
    return settings::ReadSetting(key, section, "", "<missing>");
}

// Joins the object names of every page whose own hidden flag is clear, with "+" between them. One
// page shown gives e.g. "picCopyright", two give "picWelcome+picCopyright", so comparing with a
// single name also catches two pages showing at once.
QString VisiblePage(wizard::frmWelcome& d) {
    QString out;
    for (QWidget* p : {d.picWelcome, d.picCopyright, d.picRegister, d.picTutorial, d.picFinished})
        if (!p->isHidden()) out += (out.isEmpty() ? "" : "+") + p->objectName();
    return out;
}

// A started main window whose first run shows the dialog, driven by `drive` where the modal
// display would run. (A real nested loop is no use here once an earlier test ended the
// program: the application's quit flag ends every later loop at once.)
struct FirstRun : MainWindowFixture {
    // Registers a function that receives the host and runs RunWelcomeDialog with a driver in place
    // of the modal wait. The checks inside require the dialog to be window-modal, parented to the
    // fixture's window, and closed by the time drive returns. The result is whatever Start
    // returns.
    bool StartWithDialog(std::function<void(wizard::frmWelcome&)> drive) {
        wizard::SetWelcomeDialogStandIn([this, drive](pagehost::WizardHost* host) {
            return wizard::RunWelcomeDialog(host, [this, drive](wizard::frmWelcome& d) {
                EXPECT_EQ(d.windowModality(), Qt::WindowModal);
                EXPECT_EQ(d.parentWidget(), window.get());
                // Shown before drive runs, so that the closing check after drive cannot pass just
                // because the dialog never appeared.
                d.show();
                drive(d);
                EXPECT_FALSE(d.isVisible()) << "the dialog is still open";
            });
        });
        return Start();
    }
};

void Agree(wizard::frmWelcome& d) {
    d.cmdNext_Click();
    d.optAgree->click();
    d.cmdNext_Click();
}

TEST(Welcome, PageWalkTextsAndSettings) {
    FirstRun f;
    QStringList pages, captions;
    bool nextBeforeChoice = true, nextAfterChoice = false;
    ASSERT_TRUE(f.StartWithDialog([&](wizard::frmWelcome& d) {
        EXPECT_EQ(d.windowTitle(), "Welcome to Quorvane Media Platterwise");
        EXPECT_FALSE(d.optAgree->isChecked());
        EXPECT_FALSE(d.optNoAgree->isChecked());
        EXPECT_TRUE(d.chkRegister->isChecked());
        EXPECT_TRUE(d.chkTutorial->isChecked());
        EXPECT_TRUE(d.txtCopyright->isReadOnly());
        const QString notice = d.txtCopyright->toPlainText();
        EXPECT_TRUE(notice.startsWith("Media Platterwise is designed to assist you in digitalizing analog media"));
        EXPECT_TRUE(notice.contains("for their own use. If this is the case in your country"));
        EXPECT_TRUE(notice.contains("peer-to-peer networks.\n\nIf you have any questions"));
        // Five rounds, one per page. Next on the last page, whose caption is "&Close", closes the
        // dialog, so it is hidden afterwards.
        for (int i = 0; i < 5; ++i) {
            pages << VisiblePage(d);
            captions << d.cmdNext->text();
            if (VisiblePage(d) == "picCopyright") {
                nextBeforeChoice = d.cmdNext->isEnabled();
                d.optAgree->click();
                nextAfterChoice = d.cmdNext->isEnabled();
                EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "<missing>");
            }
            // Written once the dialog has returned, not while it shows.
            if (VisiblePage(d) == "picFinished") {
                EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "<missing>");
            }
            d.cmdNext_Click();
        }
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(pages, QStringList({"picWelcome", "picCopyright", "picRegister", "picTutorial", "picFinished"}));
    EXPECT_EQ(captions, QStringList({"&Next >", "&Next >", "&Next >", "&Next >", "&Close"}));
    EXPECT_FALSE(nextBeforeChoice);
    EXPECT_TRUE(nextAfterChoice);

    // With both boxes left ticked, the dialog opens the web page and records today's date in the
    // system locale's "MMM dd yyyy" form. It also turns the tutorial on in the settings and in the
    // main window.
    EXPECT_EQ(f.shell.opened, QStringList{"https://www.quorvane.example/platterwise/"});
    EXPECT_EQ(Read("LastCheckedForUpdate", "Messages\\Update"),
              QLocale::system().toString(QDate::currentDate(), "MMM dd yyyy"));
    EXPECT_EQ(Read("TutorialActive", "Messages\\Tutorial"), "1");
    EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "1");
    EXPECT_TRUE(f.window->TutorialActive);
    EXPECT_TRUE(f.window->chkTutorial->isChecked());
    EXPECT_FALSE(f.window->EndRequested());
    EXPECT_TRUE(f.window->cmdNext->isEnabled());
}

TEST(Welcome, UntickedBoxesOpenNothingAndLeaveTheTutorialOff) {
    FirstRun f;
    ASSERT_TRUE(f.StartWithDialog([](wizard::frmWelcome& d) {
        Agree(d);
        // Clearing the register box means no page is opened and no update date is written.
        // Clearing the tutorial box writes "0" and leaves the help pane and its timer off.
        d.chkRegister->setChecked(false);
        d.cmdNext_Click();
        d.chkTutorial->setChecked(false);
        d.cmdNext_Click();
        // This third Next is on picFinished and closes the dialog.
        d.cmdNext_Click();
    }));
    EXPECT_TRUE(f.shell.opened.isEmpty());
    EXPECT_EQ(Read("LastCheckedForUpdate", "Messages\\Update"), "<missing>");
    EXPECT_EQ(Read("TutorialActive", "Messages\\Tutorial"), "0");
    EXPECT_FALSE(f.window->TutorialActive);
    EXPECT_FALSE(f.window->chkTutorial->isChecked());
    EXPECT_EQ(f.window->pos().x(), f.window->MainWindowLeft) << "no pane, the window was not moved";
    EXPECT_FALSE(f.window->timHelp.isActive());
}

TEST(Welcome, DeclineEndsTheProgramAndTheFirstRunStaysToCome) {
    // "I do not agree" and Next, the close box or Esc before agreeing: all decline.
    struct Case { const char* name; std::function<void(wizard::frmWelcome&)> decline; };
    const Case cases[] = {
        {"do not agree", [](wizard::frmWelcome& d) {
             d.cmdNext_Click();
             d.optNoAgree->click();
             d.cmdNext_Click();
         }},
        {"close box on the welcome page", [](wizard::frmWelcome& d) { d.close(); }},
        {"Esc on the copyright page", [](wizard::frmWelcome& d) {
             d.cmdNext_Click();
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so the end request and the settings from one decline do
        // not carry into the next.
        FirstRun f;
        ASSERT_TRUE(f.StartWithDialog(c.decline));
        EXPECT_TRUE(f.window->EndRequested());
        EXPECT_FALSE(f.window->isVisible());
        // Declining writes nothing, so IsFirstRun stays unwritten and the dialog is due again at
        // the next start.
        EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "<missing>");
        EXPECT_EQ(Read("TutorialActive", "Messages\\Tutorial"), "<missing>");
        EXPECT_TRUE(f.shell.opened.isEmpty());
    }
}

TEST(Welcome, CloseBoxAfterAgreeingActsAsClose) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "close box");
        FirstRun f;
        ASSERT_TRUE(f.StartWithDialog([esc](wizard::frmWelcome& d) {
            Agree(d);
            EXPECT_EQ(VisiblePage(d), "picRegister");
            EXPECT_TRUE(d.Agreed());
            if (esc) QTest::keyClick(&d, Qt::Key_Escape);
            else d.close();
        }));
        // Once the user has agreed, Esc or the close box counts as finishing: the program goes on,
        // IsFirstRun is written and Next on the main window is enabled.
        EXPECT_FALSE(f.window->EndRequested());
        EXPECT_EQ(Read("IsFirstRun", "Messages\\Startup"), "1");
        EXPECT_TRUE(f.window->cmdNext->isEnabled());
    }
}

TEST(Welcome, NotShownOnceTheFirstRunIsOver) {
    // A plain MainWindowFixture, with no dialog driver. Writing IsFirstRun "1" before Start is
    // what keeps welcomeShown at 0.
    MainWindowFixture f;
    settings::WriteSetting("1", "IsFirstRun", "Messages\\Startup", core::UserDataFolder() + "settings.xml");
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.welcomeShown, 0);
}

}  // namespace
