#pragma once
// The MP3 page (picMP3): per-track names and tags, a preview, and the encoding's start.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

namespace pagehost { class WizardHost; }

namespace output {

class MP3Page : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit MP3Page(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::MP3; }
    bool Enter() override {
        LoadMP3Page();
        return true;
    }
    void Next() override { MP3PageNext(); }
    // Back to the output choice: the preview stops and the shown track's tags are kept.
    void Back() override;

    // Reads the MP3 encoder options at start-up.
    void MP3OptionsLoad();
    // Shows the page with its tag list.
    void LoadMP3Page();
    // Checks the page and starts the encoding.
    void MP3PageNext();
    // Stops the preview.
    void cmdMP3Stop_Click();
    // Saves the tags of the track shown.
    void lstMP3Tracks_Click();

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
