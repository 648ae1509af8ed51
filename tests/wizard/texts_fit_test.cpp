// Every page of the main window as a user sees it, with each of its hidden panels (progress,
// errors, empty lists) shown in turn: no text cut off, none partly covered.
#include "main_window_fixture.h"

#include "output/frm_mp3.h"
#include "support/text_fit.h"
#include "tracks/frm_detect_options.h"
#include "wizard/frm_new_profile.h"
#include "wizard/frm_rec_location.h"
#include "wizard/frm_welcome.h"

#include <QApplication>
#include <gtest/gtest.h>

using wizard::Page;
using wizardtest::MainWindowFixture;

namespace {

TEST(TextsFit, EveryPageOfTheMainWindowInEachOfItsStates) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.window->show();
    for (int i = 0; i < wizard::kPageCount; ++i) {
        const Page page = Page(i);
        const QString name = wizard::PageObjectName(page);
        for (int k = 0; k < wizard::kPageCount; ++k) f.window->HidePage(Page(k));
        f.window->ShowPage(page);
        QWidget* panel = f.window->findChild<QWidget*>(name);
        ASSERT_NE(panel, nullptr) << name.toStdString();
        testsupport::ExpectReadable(f.window.get(), name);
        // The page's own panels that only some states show.
        for (QWidget* state : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!state->objectName().startsWith("pic") || state->isVisible()) continue;
            state->show();
            state->raise();
            testsupport::ExpectReadable(f.window.get(), name + "+" + state->objectName());
            state->hide();
        }
    }
}

// Checks the dialog as shown and with each of its "pic" panels shown in turn.
void ExpectDialogReadable(QWidget* dialog, const QString& name, QList<QWidget*> panels = {}) {
    dialog->show();
    testsupport::ExpectReadable(dialog, name);
    if (panels.isEmpty())
        for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith("pic")) panels << w;
    if (panels.size() < 2) return;
    for (QWidget* shown : panels) {
        for (QWidget* w : panels) w->setVisible(w == shown);
        testsupport::ExpectReadable(dialog, name + "+" + QString::number(panels.indexOf(shown)));
    }
}

TEST(TextsFit, EveryDialogOfTheMainProgram) {
    MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    {
        wizard::frmWelcome d(f.window.get());
        d.Form_Initialize();
        ExpectDialogReadable(&d, "frmWelcome", {d.picWelcome, d.picCopyright, d.picRegister, d.picTutorial, d.picFinished});
    }
    {
        wizard::frmNewProfile d(f.window.get());
        ExpectDialogReadable(&d, "frmNewProfile");
    }
    {
        wizard::frmRecLocation d(f.window.get());
        ExpectDialogReadable(&d, "frmRecLocation");
    }
    {
        tracks::frmDetectOptions d(f.window.get());
        ExpectDialogReadable(&d, "frmDetectOptions");
    }
    {
        output::frmMP3 d(f.window.get());
        d.LoadSettings();
        ExpectDialogReadable(&d, "frmMP3");
    }
}

}  // namespace
