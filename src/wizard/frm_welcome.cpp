#include "wizard/frm_welcome.h"

#include "common/shell.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wizard {

namespace {

// Appends a word-wrapped label to the parent's layout, so the parent must already have a layout.
// Headings are bold at 1.3 times the font size.
QLabel* Text(const QString& text, QWidget* parent, bool heading = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (heading) {
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        label->setFont(f);
    }
    parent->layout()->addWidget(label);
    return label;
}

// Pages are stacked in the parent's layout in the order they are made. Top alignment keeps short
// pages from spreading their labels down the page.
QWidget* MakePage(const char* name, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    parent->layout()->addWidget(page);
    return page;
}

QString CopyrightNotice() {
    // Paragraphs are joined with CR LF pairs, which leaves one blank line between paragraphs.
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Media Platterwise is designed to assist you in digitalizing analog media for "
                          "which you own the copyright, or for which you have permission from the "
                          "copyright owner to digitalize.") + crlf + crlf +
           QStringLiteral("Most countries allow people who purchased media \"fair-use\" privileges, "
                          "allowing them to copy for their own use. If this is the case in your country, "
                          "you can probably legally use Media Platterwise in digitalizing media for your "
                          "own use.") + crlf + crlf +
           QStringLiteral("It is illegal to digitalize copyrighted media for distribution, such as over "
                          "peer-to-peer networks.") + crlf + crlf +
           QStringLiteral("If you have any questions regarding the legality of copying copyrighted media "
                          "in your country, you should contact your legal advisor.") + crlf;
}

}  // namespace

frmWelcome::frmWelcome(pagehost::WizardHost* host)
    : QDialog(host ? host->OwnerWindow() : nullptr), host_(host) {
    setObjectName("frmWelcome");
    setWindowTitle(QStringLiteral("Welcome to Quorvane Media Platterwise"));
    setWindowModality(Qt::WindowModal);
    auto* outer = new QVBoxLayout(this);
    auto* pages = new QWidget(this);
    pages->setLayout(new QVBoxLayout);
    pages->layout()->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages, 1);

    picWelcome = MakePage("picWelcome", pages);
    Text(QStringLiteral("Welcome to Media Platterwise!"), picWelcome, true);
    Text(QStringLiteral("Thanks for installing Media Platterwise!"), picWelcome);
    Text(QStringLiteral("In a moment, you'll be able to start recording your cassettes and records "
                        "into CDs, MP3s, and more."), picWelcome);
    Text(QStringLiteral("To continue, click Next."), picWelcome);

    picCopyright = MakePage("picCopyright", pages);
    Text(QStringLiteral("Understanding Copyrights"), picCopyright, true);
    Text(QStringLiteral("Please read the following. You must agree to this agreement to use Media "
                        "Platterwise."), picCopyright);
    txtCopyright = new QPlainTextEdit(picCopyright);
    txtCopyright->setObjectName("txtCopyright");
    txtCopyright->setReadOnly(true);
    txtCopyright->setPlainText(CopyrightNotice());
    picCopyright->layout()->addWidget(txtCopyright);
    optAgree = new QRadioButton(QStringLiteral("I &agree (continue)"), picCopyright);
    optAgree->setObjectName("optAgree");
    optNoAgree = new QRadioButton(QStringLiteral("I &do not agree (close)"), picCopyright);
    optNoAgree->setObjectName("optNoAgree");
    picCopyright->layout()->addWidget(optAgree);
    picCopyright->layout()->addWidget(optNoAgree);
    connect(optAgree, &QRadioButton::clicked, this, &frmWelcome::optAgree_Click);
    connect(optNoAgree, &QRadioButton::clicked, this, &frmWelcome::optNoAgree_Click);

    picRegister = MakePage("picRegister", pages);
    Text(QStringLiteral("Media Platterwise Online"), picRegister, true);
    Text(QStringLiteral("We are always improving Media Platterwise and you may be using an outdated "
                        "version."), picRegister);
    Text(QStringLiteral("Visit Media Platterwise Online to:"), picRegister);
    Text(QString::fromUtf8("\u2022 Check for updates"), picRegister);
    Text(QString::fromUtf8("\u2022 Sign up for our free newsletter (optional)"), picRegister);
    Text(QStringLiteral("We recommend that you check for an update now to ensure the best possible "
                        "Media Platterwise experence."), picRegister);
    chkRegister = new QCheckBox(QStringLiteral("&Go to Media Platterwise Online now"), picRegister);
    chkRegister->setObjectName("chkRegister");
    // Checked by default, so Next on this page opens the site unless the user clears the box.
    chkRegister->setChecked(true);
    picRegister->layout()->addWidget(chkRegister);

    picTutorial = MakePage("picTutorial", pages);
    Text(QStringLiteral("Help is never far away"), picTutorial, true);
    Text(QStringLiteral("To make it fast and easy to begin recording, we have included a step-by-step "
                        "tutorial."), picTutorial);
    Text(QStringLiteral("This tutorial walks you though each step of the recording process and "
                        "explains all the details."), picTutorial);
    Text(QStringLiteral("If this is the first time you're using Media Platterwise, we recommend that "
                        "you turn the tutorial on."), picTutorial);
    Text(QStringLiteral("Even if you don't use the tutorial, you can still get help by clicking the "
                        "Help button on each page."), picTutorial);
    chkTutorial = new QCheckBox(QStringLiteral("&Turn the tutorial on."), picTutorial);
    chkTutorial->setObjectName("chkTutorial");
    // Checked by default, so the tutorial is switched on unless the user clears the box.
    chkTutorial->setChecked(true);
    picTutorial->layout()->addWidget(chkTutorial);

    picFinished = MakePage("picFinished", pages);
    Text(QStringLiteral("You're ready to start!"), picFinished, true);
    Text(QStringLiteral("Media Platterwise is now set up and ready to go."), picFinished);
    Text(QStringLiteral("Click Close to close this dialog and begin using Media Platterwise."),
         picFinished);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    cmdNext = new QPushButton(QStringLiteral("&Next >"), this);
    cmdNext->setObjectName("cmdNext");
    cmdNext->setDefault(true);
    row->addWidget(cmdNext);
    outer->addLayout(row);
    connect(cmdNext, &QPushButton::clicked, this, &frmWelcome::cmdNext_Click);

    // Runs last, after every page exists, because it hides the four later pages.
    setFixedSize(500, 380);
    Form_Initialize();
}

void frmWelcome::Form_Initialize() {
    picWelcome->show();
    for (QWidget* page : {picCopyright, picRegister, picTutorial, picFinished}) page->hide();
}

// Either choice enables Next; the choice itself is read only when Next is clicked.
void frmWelcome::optAgree_Click() { cmdNext->setEnabled(true); }
void frmWelcome::optNoAgree_Click() { cmdNext->setEnabled(true); }

void frmWelcome::cmdNext_Click() {
    // From the last page to the first: each action shows only a later page, so one click moves
    // exactly one page.
    if (!picFinished->isHidden()) {
        hide();
        return;
    }
    if (!picTutorial->isHidden()) {
        // With a host, the choice goes to SetTutorialActive; with none, it is stored as "1" or "0"
        // under TutorialActive.
        const bool on = chkTutorial->isChecked();
        if (host_) host_->SetTutorialActive(on);
        else settings::WriteSetting(on ? "1" : "0", "TutorialActive", "Messages\\Tutorial", "");
        picFinished->show();
        picTutorial->hide();
        cmdNext->setText(QStringLiteral("&Close"));
    }
    if (!picRegister->isHidden()) {
        if (chkRegister->isChecked()) {
            common::OpenDocument(QString::fromLatin1(kWebSiteAddress));
            // The date is written with the system locale's short month name, so the stored text
            // depends on the locale.
            settings::WriteSetting(QLocale::system().toString(QDate::currentDate(), "MMM dd yyyy"),
                                   "LastCheckedForUpdate", "Messages\\Update", "");
        }
        picRegister->hide();
        picTutorial->show();
    }
    if (!picCopyright->isHidden()) {
        if (optAgree->isChecked()) {
            agreed_ = true;
            picCopyright->hide();
            picRegister->show();
            // Next stays enabled for all the later pages.
            cmdNext->setEnabled(true);
        } else {
            hide();  // declined: Agreed() stays false
            return;
        }
    }
    if (!picWelcome->isHidden()) {
        picWelcome->hide();
        picCopyright->show();
        // Neither radio button starts checked, so Next stays disabled until one is clicked.
        cmdNext->setEnabled(false);
    }
}

void frmWelcome::reject() { hide(); }

namespace {
// A function-local static, created on first use and shared by the setter and ShowWelcomeDialog.
WelcomeDialogStandIn& StandIn() {
    static WelcomeDialogStandIn standIn;
    return standIn;
}
}  // namespace

void SetWelcomeDialogStandIn(WelcomeDialogStandIn standIn) { StandIn() = std::move(standIn); }

bool RunWelcomeDialog(pagehost::WizardHost* host, const std::function<void(frmWelcome&)>& run) {
    // The dialog lives on the stack: `run` must be done with it before returning, and Agreed() is
    // read before the dialog is destroyed.
    frmWelcome dialog(host);
    run(dialog);
    return dialog.Agreed();
}

bool ShowWelcomeDialog(pagehost::WizardHost* host) {
    if (StandIn()) return StandIn()(host);
    return RunWelcomeDialog(host, [](frmWelcome& dialog) { dialog.exec(); });
}

}  // namespace wizard
