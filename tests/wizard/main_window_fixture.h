#pragma once
// A whole main window with the fake recorder, player, message service and shell, in a private
// home. Version 5 builds the several-lines-per-device branch, 6 the one-input-per-device branch.
#include "core/files.h"
#include "core/paths.h"
#include "common/shell.h"
#include "platform/helpview/helpview.h"
#include "support/app_state.h"
#include "support/fake_messages.h"
#include "support/fake_recorder.h"
#include "support/test_paths.h"
#include "wizard/frm_main.h"
#include "wizard/frm_welcome.h"
#include "wizard/record_page.h"
#include "wizard/volume_page.h"

#include <QAbstractButton>

#include "support/fake_shell.h"
#include <QStringList>
#include <memory>

namespace wizardtest {

// A fake device with its lines (every line at volume 50).
inline testsupport::FakeDevice Dev(const QString& name, const QStringList& lines) {
    testsupport::FakeDevice d;
    d.name = name;
    d.lines = lines;
    return d;
}

// The window's volume page, found as the tests of a moved page would find it.
inline wizard::VolumePage& Vol(wizard::frmMain* window) {
    return *window->findChild<wizard::VolumePage*>();
}
inline wizard::VolumePage& Vol(const std::unique_ptr<wizard::frmMain>& window) {
    return Vol(window.get());
}

inline wizard::RecordPage& Rec(wizard::frmMain* window) {
    return *window->findChild<wizard::RecordPage*>();
}

struct MainWindowFixture {
    explicit MainWindowFixture(int windowsVersion = 6) {
        core::SetWindowsMajorVersionForTesting(windowsVersion);
        auto recorder = std::make_unique<testsupport::FakeRecorder>();
        auto player = std::make_unique<testsupport::FakePlayer>();
        rec = recorder.get();
        play = player.get();
        window = std::make_unique<wizard::frmMain>(std::move(recorder), std::move(player));
        // The first-run dialog answers without showing: agreed. Its own tests
        // put the real dialog back.
        wizard::SetWelcomeDialogStandIn([this](pagehost::WizardHost*) {
            ++welcomeShown;
            return true;
        });
    }
    ~MainWindowFixture() {
        wizard::SetWelcomeDialogStandIn(nullptr);
        // A window dropped without Exit leaves its help windows (the tutorial, the Help button's)
        // open; a later test that looks for one among the top-level windows would find them.
        helpview::HtmlHelp(nullptr, QString(), helpview::HH_CLOSE_ALL, std::monostate{});
        window.reset();
        core::SetWindowsMajorVersionForTesting(0);
        // A window that ended the program (Exit, the close box, a declined first run) asked the
        // application to quit: every later nested loop (a modal dialog, a wait for a child)
        // would return at once in the tests after this one.
        testsupport::ClearQuitRequest();
    }
    // Form_Load and the one-shot task, as after the first quarter second.
    bool Start() {
        if (!window->Form_Load()) return false;
        window->timWaitSec_Timer();
        return true;
    }
    // Straight to the volume page (welcome -> connect -> volume).
    void ToVolumePage() {
        window->cmdNext_Click();
        window->cmdNext_Click();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Vol(window).timDoVolume_Timer();
    }
    QStringList VisiblePages() {
        QStringList out;
        for (int i = 0; i < wizard::kPageCount; ++i)
            if (window->IsPageVisible(wizard::Page(i))) out << wizard::PageObjectName(wizard::Page(i));
        return out;
    }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeShell shell;
    testsupport::FakeRecorder* rec = nullptr;
    testsupport::FakePlayer* play = nullptr;
    std::unique_ptr<wizard::frmMain> window;
    int welcomeShown = 0;
};

}  // namespace wizardtest
