#pragma once
// The split page (picSplit): cutting the recording into one WAV file per track.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

namespace pagehost { class WizardHost; }

namespace tracks {

class SplitPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit SplitPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::Split; }
    // From the waveform page: the split runs.
    bool Enter() override {
        StartSplitTracks();
        return true;
    }

    void StartSplitTracks();

private:
    pagehost::WizardHost& host_;
};

}  // namespace tracks
