#pragma once
// The WMA page (picWMA): per-track names and tags, a preview, and the encoding's start.
#include "output/tag_page.h"

namespace output {

class WMAPage : public TagPage {
    Q_OBJECT
public:
    explicit WMAPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::WMA; }
    bool Enter() override {
        LoadWMAPage();
        return true;
    }
    void Next() override { WMAPageNext(); }
    // Back to the output choice: the preview stops and the shown track's tags are kept; when they
    // cannot be, the page stays.
    void Back() override;

    // Fills the WMA quality list from the stored profile.
    void WMABitratesLoad();
    // Shows the page with its tag list.
    void LoadWMAPage();
    // Checks the destination and starts the encoding.
    void WMAPageNext();
    void cboWMABitrate_Click() { StoreBitrate(); }
    void cboWMASave_Change() { SaveInChange(); }
    void cmdBrowseWMA_Click() { BrowseClick(); }
    void cmdWMAPlay_Click() { PlayClick(); }
    void cmdWMAStop_Click() { StopClick(); }
    bool lstWMATracks_Click() { return TrackListClick(); }
    void lstWMATracks_DblClick() { PlayClick(); }
    void WMASlide_MouseDown() { SliderMouseDown(); }
    void WMASlide_MouseUp() { SliderMouseUp(); }
    void timMP3WMA_Timer() { PreviewTimerTick(); }
};

}  // namespace output
