#include "tracks/split_page.h"

#include "pagehost/wizard_host.h"

namespace tracks {

SplitPage::SplitPage(pagehost::WizardHost& host, QObject* parent) : QObject(parent), host_(host) {}

void SplitPage::StartSplitTracks() {
    // Cuts the recording into track files on the split page.
}

}  // namespace tracks
