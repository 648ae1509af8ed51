/*
 * Drives the WMA tag page on top of TagPage: changes to the quality list store the bitrate, and
 * Enter fills the quality list and then the track list. Next enters the compress page only after
 * the destination check, and Back leaves for the output page only once the shown track's tags were
 * taken.
 */
#include "output/wma_page.h"

#include "output/encoder.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QComboBox>

namespace output {

using pagehost::Page;

WMAPage::WMAPage(pagehost::WizardHost& host, QObject* parent) : TagPage(host, Kind::WMA, parent) {
    QWidget* panel = host_.Panel(Page::WMA);
    AddSubheading(panel, QStringLiteral("Configure WMA encoding options."));
    // In the free room under the tag boxes, above the preview: two lines at the page's width.
    AddText(panel,
            QStringLiteral("Here you can enter track names and descriptions and choose WMA "
                           "compression options."),
            232, 268, 384, 44)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Every index change, whether made by the user or by code, stores the bitrate; WMABitratesLoad
    // blocks this while it refills the list.
    connect(cboBitrate, &QComboBox::currentIndexChanged, this, [this] { cboWMABitrate_Click(); });
}

void WMAPage::Back() {
    if (!lstWMATracks_Click()) return;
    cmdWMAStop_Click();
    KeepSaveIn();
    host_.HidePage(Page::WMA);
    host_.ShowPage(Page::Output);
    host_.FocusNext();
    host_.State().Output.OutputTrackIndex = 0;
    host_.ShowTutorialPage();
}

void WMAPage::WMABitratesLoad() {
    {
        // The blocker stops clear, addItems and setCurrentIndex from each storing a passing index;
        // the single call after the block stores the final one.
        const QSignalBlocker block(cboBitrate);
        cboBitrate->clear();
        cboBitrate->addItems({"32 kbps Very Low Quality", "48 kbps Low Quality", "64 kbps", "96 kbps",
                              "128 kbps Normal Quality", "192 kbps High Quality"});
        const int index = cboBitrate->findText(settings::ReadSetting("Profile", kWMASection, "", ""),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText answers -1 when no item matches the stored profile exactly, case included (a
        // stored "128 kbps", say); index 4, "128 kbps Normal Quality", is then chosen.
        cboBitrate->setCurrentIndex(index < 0 ? 4 : index);
    }
    cboWMABitrate_Click();
}

void WMAPage::LoadWMAPage() {
    WMABitratesLoad();
    LoadTrackList(Page::WMA);
}

void WMAPage::WMAPageNext() {
    if (!CheckDestination(Page::WMA)) return;
    // The WMA compress page runs ConverttoWMA as it is entered.
    host_.EnterPage(Page::WMACompress);
}

}  // namespace output
