#include "output/output_page.h"

#include "output/finish_page.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QRadioButton>

namespace output {

using pagehost::Page;

OutputPage::OutputPage(pagehost::WizardHost& host, FinishPage& finish, QObject* parent)
    : QObject(parent), host_(host), finish_(finish) {
    QWidget* panel = host_.Panel(Page::Output);
    optMP3 = AddOption(panel, "optMP3", QStringLiteral("MP3"), 0);
    optWMA = AddOption(panel, "optWMA", QStringLiteral("WMA"), 1);
    optACD = AddOption(panel, "optACD", QStringLiteral("Audio CD"), 2);
    optDPP = AddOption(panel, "optDPP", QStringLiteral("WAV"), 3);
}

bool OutputPage::HasChoice() const {
    return optMP3->isChecked() || optWMA->isChecked() || optDPP->isChecked() || optACD->isChecked();
}

void OutputPage::Next() {
    pagehost::OutputState& out = host_.State().Output;
    out.TagListUpdating = false;
    out.OutputTrackIndex = -1;
    host_.EnableBack(true);
    if (optMP3->isChecked()) {
        host_.EnterPage(Page::MP3);
        host_.ShowTutorialPage();
        return;
    }
    if (optWMA->isChecked()) {
        host_.EnterPage(Page::WMA);
        host_.ShowTutorialPage();
        return;
    }
    if (optDPP->isChecked()) {
        host_.ShowPage(Page::WaveCopy);
        host_.HidePage(Page::Output);
        host_.ShowTutorialPage();
        return;
    }
    if (optACD->isChecked()) finish_.MakeAudioCD();
}

void OutputPage::SaveLastUsed() {
    QString value;
    if (optMP3->isChecked()) value = "0";
    else if (optWMA->isChecked()) value = "1";
    else if (optACD->isChecked()) value = "2";
    else if (optDPP->isChecked()) value = "3";
    if (!value.isEmpty()) settings::WriteSetting(value, "LastUsed", "OutputOptions", "");
}

void OutputPage::MakeAutocomplete() {
    // Gives the save-in boxes path completion.
}

}  // namespace output
