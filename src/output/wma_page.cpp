#include "output/wma_page.h"

#include "pagehost/session.h"
#include "pagehost/wizard_host.h"

namespace output {

using pagehost::Page;

WMAPage::WMAPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {}

void WMAPage::Back() {
    lstWMATracks_Click();
    cmdWMAStop_Click();
    host_.HidePage(Page::WMA);
    host_.ShowPage(Page::Output);
    host_.FocusNext();
    host_.State().Output.OutputTrackIndex = 0;
    host_.ShowTutorialPage();
}

void WMAPage::WMABitratesLoad() {
    // Fills the WMA quality list.
}
void WMAPage::LoadWMAPage() {
    // Shows the WMA page with its tag list.
}
void WMAPage::WMAPageNext() {
    // Checks the WMA page and starts the WMA encoding.
}
void WMAPage::cmdWMAStop_Click() {
    // Stops the WMA page's preview.
}
void WMAPage::lstWMATracks_Click() {
    // Saves the tags of the track shown on the WMA page.
}

}  // namespace output
