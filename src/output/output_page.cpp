/*
 * Builds the output choice page with four format options and keeps the session's chosen format in
 * step with them through their toggled signals. Enter restores the stored last choice. Next routes
 * to the MP3 or WMA page, the WAV copy page or the host's audio-CD run. SaveLastUsed writes the
 * choice back with the same codes. MakeAutocomplete seeds the save-in boxes of the MP3, WMA and
 * WAV pages with common folders and the stored SaveIn value.
 */
#include "output/output_page.h"

#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include "core/numbers.h"

#include <QComboBox>
#include <QRadioButton>

namespace output {

using pagehost::Page;

OutputPage::OutputPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::Output);
    AddText(panel,
            QStringLiteral("You can create a variety of digital media with Media Platterwise. Please "
                           "choose your desired format below."),
            24, 52, 592, 40);
    // One row of four options, each with what it is good for under it.
    struct Column { QRadioButton** option; const char* name; const char* caption; const char* good; };
    // The screen order is MP3, Audio CD, Windows Media, Wave. The stored LastUsed codes follow a
    // different order: MP3, WMA, Audio CD, Wave.
    const Column columns[] = {
        {&optMP3, "optMP3", "MP3", "Most purposes, including iPods."},
        {&optACD, "optACD", "Audio CD", "CD Players"},
        {&optWMA, "optWMA", "Windows Media", "Playing on Windows PCs"},
        {&optDPP, "optDPP", "Wave", "Saving files for further editing"},
    };
    AddText(panel, QStringLiteral("Good for:"), 24, 150, 100, 20);
    int x = 24;
    for (const Column& c : columns) {
        *c.option = Place(new QRadioButton(QString::fromLatin1(c.caption), panel), c.name, x, 110, 140, 26);
        AddText(panel, QString::fromLatin1(c.good), x, 172, 140, 40);
        // Columns sit 150 apart, putting the options at x 24, 174, 324 and 474.
        x += 150;
    }
    AddText(panel,
            QStringLiteral("You can save more than one format from the same recording. After "
                           "completing one format, you will be asked if you want to save a copy in "
                           "another format."),
            24, 240, 592, 60);
    // The session follows the options, whoever sets them: the user, Enter or a test.
    for (QRadioButton* option : {optMP3, optWMA, optACD, optDPP})
        connect(option, &QRadioButton::toggled, this, [this] { host_.State().Output.Chosen = ChosenFormat(); });
}

pagehost::OutputFormat OutputPage::ChosenFormat() const {
    if (optMP3->isChecked()) return pagehost::OutputFormat::MP3;
    if (optWMA->isChecked()) return pagehost::OutputFormat::WMA;
    if (optACD->isChecked()) return pagehost::OutputFormat::AudioCD;
    if (optDPP->isChecked()) return pagehost::OutputFormat::Wave;
    // None when no option is checked, as after Enter found no stored choice.
    return pagehost::OutputFormat::None;
}

bool OutputPage::HasChoice() const { return ChosenFormat() != pagehost::OutputFormat::None; }

void OutputPage::Next() {
    pagehost::OutputState& out = host_.State().Output;
    out.TagListUpdating = false;
    // Both fields are reset on every Next, even when no option is checked and the page stays.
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
        // The WAV copy page is shown directly rather than entered, and the output page is hidden
        // by hand.
        host_.ShowPage(Page::WaveCopy);
        host_.HidePage(Page::Output);
        host_.ShowTutorialPage();
        return;
    }
    // With no option checked, nothing happens after EnableBack and the page stays.
    if (optACD->isChecked()) host_.MakeAudioCD();
}

bool OutputPage::Enter() {
    const QString lastUsed = settings::ReadSetting("LastUsed", "OutputOptions", "", "0");
    QRadioButton* const options[] = {optMP3, optWMA, optACD, optDPP};
    QRadioButton* chosen = nullptr;
    // Codes: "0" MP3, "1" WMA, "2" Audio CD, "3" Wave. So "2" selects optACD, while "" or "7"
    // matches none.
    for (int i = 0; i < 4; ++i)
        if (lastUsed == QString::number(i)) chosen = options[i];
    if (chosen) {
        chosen->setChecked(true);
    } else {
        // Unchecking the checked button of an exclusive group needs the exclusivity lifted.
        for (QRadioButton* option : options) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
    }
    host_.ShowPage(Page::Output);
    return true;
}

void OutputPage::SaveLastUsed() {
    QString value;
    if (optMP3->isChecked()) value = "0";
    else if (optWMA->isChecked()) value = "1";
    else if (optACD->isChecked()) value = "2";
    else if (optDPP->isChecked()) value = "3";
    // With nothing checked, the key keeps its previous value.
    if (!value.isEmpty()) settings::WriteSetting(value, "LastUsed", "OutputOptions", "");
}

void OutputPage::MakeAutocomplete() {
    // The three pages' boxes (each page made its own, with folder completion).
    const QList<QComboBox*> boxes{
        host_.Panel(Page::MP3)->findChild<QComboBox*>("cboMP3Save"),
        host_.Panel(Page::WMA)->findChild<QComboBox*>("cboWMASave"),
        host_.Panel(Page::WaveCopy)->findChild<QComboBox*>("cboWaveCopy"),
    };
    // If any page lacks its box, nothing is added to any box.
    for (QComboBox* box : boxes)
        if (!box) return;
    for (const char* entry : {"Desktop", "Documents", "Music"})
        for (QComboBox* box : boxes) box->addItem(QString::fromLatin1(entry));
    const QString saveIn = settings::ReadSetting("SaveIn", "", "", "Desktop");
    int match = -1;
    for (int i = 0; i < boxes.first()->count(); ++i) {
        // Case-insensitive match against the first box's items, so a stored "music" finds "Music".
        if (core::UCase(boxes.first()->itemText(i)) == core::UCase(saveIn)) {
            match = i;
            break;
        }
    }
    for (QComboBox* box : boxes) {
        // With no match, the stored value is appended to each box and shown as typed. With a
        // match, each box shows its own item at that index.
        if (match < 0) box->addItem(saveIn);
        box->setEditText(match < 0 ? saveIn : box->itemText(match));
    }
    // Setting the text from code stores it again, as the boxes' change handlers do.
    settings::WriteSetting(boxes.at(1)->currentText(), "SaveIn", "", "");
}

}  // namespace output
