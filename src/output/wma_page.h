#pragma once
// The WMA page (picWMA): per-track names and tags, a preview, and the encoding's start.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

namespace pagehost { class WizardHost; }

namespace output {

class WMAPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit WMAPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::WMA; }
    bool Enter() override {
        LoadWMAPage();
        return true;
    }
    void Next() override { WMAPageNext(); }
    // Back to the output choice: the preview stops and the shown track's tags are kept.
    void Back() override;

    // Fills the WMA quality list at start-up.
    void WMABitratesLoad();
    // Shows the page with its tag list.
    void LoadWMAPage();
    // Checks the page and starts the encoding.
    void WMAPageNext();
    // Stops the preview.
    void cmdWMAStop_Click();
    // Saves the tags of the track shown.
    void lstWMATracks_Click();

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
