#include "output/mp3_page.h"

#include "pagehost/session.h"
#include "pagehost/wizard_host.h"

namespace output {

using pagehost::Page;

MP3Page::MP3Page(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {}

void MP3Page::Back() {
    cmdMP3Stop_Click();
    lstMP3Tracks_Click();
    host_.HidePage(Page::MP3);
    host_.ShowPage(Page::Output);
    host_.FocusNext();
    host_.State().Output.OutputTrackIndex = 0;
    host_.ShowTutorialPage();
}

void MP3Page::MP3OptionsLoad() {
    // Reads the MP3 encoder options.
}
void MP3Page::LoadMP3Page() {
    // Shows the MP3 page with its tag list.
}
void MP3Page::MP3PageNext() {
    // Checks the MP3 page and starts the MP3 encoding.
}
void MP3Page::cmdMP3Stop_Click() {
    // Stops the MP3 page's preview.
}
void MP3Page::lstMP3Tracks_Click() {
    // Saves the tags of the track shown on the MP3 page.
}

}  // namespace output
