#include "output/finish_page.h"

#include "output/page_controls.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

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
    // Hands the tracks to the CD program and waits for it.
}

}  // namespace output
