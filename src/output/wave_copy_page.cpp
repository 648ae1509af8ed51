#include "output/wave_copy_page.h"

#include "output/page_controls.h"
#include "pagehost/wizard_host.h"

namespace output {

using pagehost::Page;

WaveCopyPage::WaveCopyPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    picWaveCopying = AddSubPanel(host_.Panel(Page::WaveCopy), "picWaveCopying");
}

void WaveCopyPage::Back() {
    host_.HidePage(Page::WaveCopy);
    picWaveCopying->hide();
    host_.ShowPage(Page::Output);
    host_.EnableNext(true);
    host_.FocusNext();
    host_.ShowTutorialPage();
}

void WaveCopyPage::WaveCopyPageNext() {
    // Copies the track files to the chosen folder.
}

}  // namespace output
