#pragma once
// The MP3 page (picMP3): per-track names and tags, a preview, and the encoding's start.
#include "output/tag_page.h"

class QLabel;

namespace output {

class MP3Page : public TagPage {
    Q_OBJECT
public:
    explicit MP3Page(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::MP3; }
    bool Enter() override {
        LoadMP3Page();
        return true;
    }
    void Next() override { MP3PageNext(); }
    // Back to the output choice: the preview stops and the shown track's tags are kept; when they
    // cannot be, the page stays.
    void Back() override;

    // The start-up fillings: bit rates, genres, years.
    void MP3OptionsLoad();
    // The bit-rate list from the stored rate, and the tag cover from the ID3 setting.
    void MP3BitratesLoad();
    // Shows the page with its tag list.
    void LoadMP3Page();
    // Checks the destination and starts the encoding.
    void MP3PageNext();
    // Opens the encoding options; after OK the bit rate and tag cover are read again.
    void lblShowMP3Options_Click();
    void cboMP3Bitrate_Click() { StoreBitrate(); }
    void cboMP3Save_Change() { SaveInChange(); }
    void cmdBrowseMP3Location_Click() { BrowseClick(); }
    void cmdMP3Play_Click() { PlayClick(); }
    void cmdMP3Stop_Click() { StopClick(); }
    bool lstMP3Tracks_Click() { return TrackListClick(); }
    void lstMP3Tracks_DblClick() { PlayClick(); }
    void MP3Slide_MouseDown() { SliderMouseDown(); }
    void MP3Slide_MouseUp() { SliderMouseUp(); }
    void timMP3WMA_Timer() { PreviewTimerTick(); }

    QLabel* lblShowMP3Options = nullptr;
    // Lies over the tag fields while tags are off.
    QWidget* picID3 = nullptr;
};

}  // namespace output
