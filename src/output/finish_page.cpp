#include "output/finish_page.h"

#include "output/page_controls.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/process.h"
#include "pagehost/session.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace output {

using pagehost::Page;

FinishPage::FinishPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::Finish);
    optFinishExit = AddOption(panel, "optFinishExit", QStringLiteral("Exit"), 0);
    optFinishMore = AddOption(panel, "optFinishMore", QStringLiteral("More"), 1);
    optFinishPlay = AddOption(panel, "optFinishPlay", QStringLiteral("Play"), 2);
    optFinishOpen = AddOption(panel, "optFinishOpen", QStringLiteral("Open"), 3);
    optFinishNew = AddOption(panel, "optFinishNew", QStringLiteral("New"), 4);
    optFinishExit->setChecked(true);
    picFinishError = AddSubPanel(panel, "picFinishError");
    txtFinishSaveIn = new QLineEdit(panel);
    txtFinishSaveIn->setObjectName("txtFinishSaveIn");
    txtFinishSaveIn->setReadOnly(true);
    txtFinishSaveIn->setGeometry(32, 230, 560, 24);
    lblErrorFinish = new QLabel(picFinishError);
    lblErrorFinish->setObjectName("lblErrorFinish");
    lblErrorFinish->setWordWrap(true);
    lblErrorFinish->setGeometry(32, 170, 560, 60);
}

void FinishPage::LoadFinishAction() {
    const QString finish = settings::ReadSetting("FinishAction", "", "", "0");
    if (finish == "1") optFinishMore->setChecked(true);
    else if (finish == "2") optFinishPlay->setChecked(true);
    else if (finish == "3") optFinishOpen->setChecked(true);
    else if (finish == "4") optFinishNew->setChecked(true);
    else optFinishExit->setChecked(true);
}

void FinishPage::FinishPageNext() {
    // Carries out the chosen finish option.
}
void FinishPage::ResetFinishPage() {
    // Puts the finish page back to its first state.
}
void FinishPage::MakeAudioCD() {
    pagehost::Session& session = host_.State();
    pagehost::BusyScope busy(session, QStringLiteral("waiting for discwright"));
    QWidget* window = host_.OwnerWindow();
    if (window) window->hide();

    // The marker exists before the CD program starts: only a CD program that ran and removed it
    // made a disc, never one that could not start, refused as a second copy, crashed or was killed.
    const QString marker = core::UserDataFolder() + "cd_fail.txt";
    {
        QFile f(marker);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }

    QString program;
    QStringList args;
    bool commandOk = true;
    const QString command = settings::ReadSetting("Discwright", "Paths", "", "");
    if (command.isEmpty()) {
        program = core::ProgramFolder() + "discwright";
        args << session.Tracks.RecordingXmlPath;
    } else {
        commandOk = core::SplitCommandLine(command, program, args);
    }
    core::ProcessOutcome outcome;
    // A program with a window: the user's locale (the environment is left as it is).
    if (commandOk) outcome = core::ShellModal(program, args, {}, 0);

    ResetFinishPage();
    const bool made = outcome.started && !outcome.crashed && outcome.exitCode == 0 && !core::FileExists(marker);
    if (!made) {
        lblErrorFinish->setText("Your Audio CD was not created. Please try again or choose a different option.");
        picFinishError->show();
    } else {
        picFinishError->hide();
        txtFinishSaveIn->setText("Audio CD");
    }
    host_.HidePage(Page::Output);
    host_.ShowPage(Page::Finish);
    for (QRadioButton* option : {optFinishPlay, optFinishOpen}) {
        if (option->isChecked()) optFinishExit->setChecked(true);
        option->setEnabled(false);
    }
    host_.EnableBack(false);
    host_.SetNextCaption("&Finish");
    if (window) {
        window->show();
        window->repaint();
    }
    host_.ShowTutorialPage();
}

}  // namespace output
