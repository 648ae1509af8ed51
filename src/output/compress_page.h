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
    // The WMA run.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TrackStarted(int index, const QString& caption) override;
    void Progress(int percent) override;
    // The run ends on the error panel with this detail.
    void ShowError(const QString& detail);
    void StopAnimation();

    pagehost::WizardHost& host_;
    pagehost::Page page_;
};

}  // namespace output
