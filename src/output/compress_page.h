#pragma once
// The two encoding pages (picMP3Compress, picWMACompress): progress of the encoder runs.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QWidget;

namespace pagehost { class WizardHost; }

namespace output {

class CompressPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    // page: Page::MP3Compress or Page::WMACompress.
    CompressPage(pagehost::WizardHost& host, pagehost::Page page, QObject* parent = nullptr);

    pagehost::Page Id() const override { return page_; }
    // Back to the encoder's options page.
    void Back() override;
    // Refuses while the encoder runs.
    bool MayUnload() override;

    // Releases the encoders' console runner.
    void ReleaseConsoleRunner();

    // picMP3CompressError or picWMACompressError.
    QWidget* picCompressError = nullptr;

private:
    pagehost::WizardHost& host_;
    pagehost::Page page_;
};

}  // namespace output
