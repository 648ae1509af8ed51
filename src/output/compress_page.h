#pragma once
// The two encoding pages (picMP3Compress, picWMACompress): progress of the encoder runs.
#include "output/encode_run.h"
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QLabel;
class QProgressBar;
class QWidget;

namespace animgif { class AnimGif; }
namespace pagehost { class WizardHost; }

namespace output {

class CompressPage : public QObject, public pagehost::WizardPage, private EncodeReport {
    Q_OBJECT
public:
    // page: Page::MP3Compress or Page::WMACompress.
    CompressPage(pagehost::WizardHost& host, pagehost::Page page, QObject* parent = nullptr);

    pagehost::Page Id() const override { return page_; }
    // Entered from the MP3 (WMA) page once its destination was accepted: the run starts.
    bool Enter() override;
    // Back to the encoder's options page.
    void Back() override;
    // Refuses while the encoder runs.
    bool MayUnload() override;

    // The whole MP3 run: every track through lame into a private work folder, then one move to
    // DestFolder and the finish page; the error panel when anything fails.
    void ConverttoMP3();
    // The WMA run: every track through the WMA utility, hidden and waited for, into the same kind
    // of private work folder, then one move to DestFolder and the finish page.
    void ConverttoWMA();
    // Releases the encoders' console runner.
    void ReleaseConsoleRunner();

    // picMP3CompressError or picWMACompressError.
    QWidget* picCompressError = nullptr;
    QLabel* lblCompressError = nullptr;
    QLabel* lblCompressStatus = nullptr;
    QProgressBar* barTotal = nullptr;
    QProgressBar* barTrack = nullptr;
    animgif::AnimGif* agCompress = nullptr;
    // The WMA utility the run starts: the program folder's wm8eutil.
    QString WMAEncoderPath;
    // The animation both runs show while they work (beside the program).
    QString CompressGifPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TrackStarted(int index, const QString& caption) override;
    void Progress(int percent) override;
    void CommandStarting(const QString& commandLine) override;
    // The run ends on the error panel with this detail.
    void ShowError(const QString& detail);
    void StopAnimation();
    // The start both runs share: the page without its error panel, the bars at 0 of `count`,
    // "Starting..." and the animation (hidden when it cannot play; the run goes on).
    void BeginRun(int count);
    // The tracks as recording.xml holds them, with this page's encoder's defaults, and their list
    // texts.
    void ReadTracks(QList<TrackTags>& tracks, QStringList& captions) const;
    // What both runs share once their encoder was found: every track into a private work folder,
    // one move to DestFolder and the finish page; the error panel when anything fails (false).
    // `made` gets the files made, in the work folder, in track order.
    bool EncodeAndMove(const Encoder& encoder, const QString& procedure, QStringList& made);

    pagehost::WizardHost& host_;
    pagehost::Page page_;
};

}  // namespace output
