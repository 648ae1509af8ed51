#include "output/compress_page.h"

#include "common/message_box.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"

namespace output {

using pagehost::Page;

CompressPage::CompressPage(pagehost::WizardHost& host, Page page, QObject* parent)
    : QObject(parent), host_(host), page_(page) {
    picCompressError = AddSubPanel(host_.Panel(page_), page_ == Page::MP3Compress
                                                           ? "picMP3CompressError"
                                                           : "picWMACompressError");
}

void CompressPage::Back() {
    host_.HidePage(page_);
    host_.ShowPage(page_ == Page::MP3Compress ? Page::MP3 : Page::WMA);
    host_.EnableNext(true);
    host_.FocusNext();
    host_.ShowTutorialPage();
}

bool CompressPage::MayUnload() {
    // The MP3 page counts as compressing only while an encoding runs; the WMA page whenever
    // it shows.
    const bool busy = host_.IsPageVisible(page_) &&
                      (page_ == Page::WMACompress || host_.State().Output.ConversionBusy);
    if (!busy) return true;
    common::MsgBoxPositioned(QStringLiteral("Media Platterwise is currently compressing. Please "
                                            "wait until Platterwise has finished."),
                             common::vbOKOnly, QStringLiteral("Compressing"));
    return false;
}

void CompressPage::ReleaseConsoleRunner() {
    // Releases the encoders' console runner.
}

}  // namespace output
