#pragma once
// The first-run welcome dialog: five pages (welcome, copyright agreement, web site, tutorial
// choice, finished) behind one button. Shown window-modal over the main window.
#include "pagehost/wizard_host.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace wizard {

// The maker's web site, offered on the third page.
inline constexpr const char* kWebSiteAddress = "https://www.quorvane.example/platterwise/";

class frmWelcome : public QDialog {
    Q_OBJECT
public:
    // Over the host's window; the tutorial choice made here goes to the host (null in tests:
    // the choice is only recorded).
    explicit frmWelcome(pagehost::WizardHost* host);

    void Form_Initialize();
    void optAgree_Click();
    void optNoAgree_Click();
    void cmdNext_Click();

    // True once the user agreed to the copyright notice; false after declining.
    bool Agreed() const { return agreed_; }

    QPushButton* cmdNext = nullptr;
    QWidget* picWelcome = nullptr;
    QWidget* picCopyright = nullptr;
    QWidget* picRegister = nullptr;
    QWidget* picTutorial = nullptr;
    QWidget* picFinished = nullptr;
    QPlainTextEdit* txtCopyright = nullptr;
    QRadioButton* optAgree = nullptr;
    QRadioButton* optNoAgree = nullptr;
    QCheckBox* chkRegister = nullptr;
    QCheckBox* chkTutorial = nullptr;

protected:
    // The close box and Esc: before the agreement they decline (Agreed() stays false); afterwards
    // they close like the last page's Close.
    void reject() override;

private:
    pagehost::WizardHost* host_;
    bool agreed_ = false;
};

// Shows the dialog window-modal over `owner` and returns when it is hidden: false when the user
// did not agree (IsFirstRun stays unwritten, so the dialog comes again at the next start).
bool ShowWelcomeDialog(pagehost::WizardHost* host);

// Builds the dialog over `owner`, lets `run` display it (the modal display; tests drive the
// dialog instead) and returns whether the user agreed.
bool RunWelcomeDialog(pagehost::WizardHost* host, const std::function<void(frmWelcome&)>& run);

// Whole-window tests answer for the dialog instead of showing it; nullptr restores the dialog.
using WelcomeDialogStandIn = std::function<bool(pagehost::WizardHost* host)>;
void SetWelcomeDialogStandIn(WelcomeDialogStandIn standIn);

}  // namespace wizard
