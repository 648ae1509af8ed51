#pragma once
// The finish page (picFinish): what to do with the new files, and the audio-CD hand-off.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace pagehost { class WizardHost; }

namespace output {


class FinishPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit FinishPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::Finish; }
    // Shown after the MP3 or WMA files were moved or the WAV files copied: the destination in the
    // box, "&Finish"; after a WAV copy Play is not offered.
    bool Enter() override;
    void Next() override { FinishPageNext(); }
    void Reset() override { ResetFinishPage(); }

    // The output page whose choice says which playlist Play writes.

    // Selects the stored finish choice (FinishAction) at start-up.
    void LoadFinishAction();
    // Carries out the chosen finish option.
    void FinishPageNext();
    // Hides the error panel (and the heading's not-created wording) and enables Play and Open.
    void ResetFinishPage();
    // Hands the tracks to the CD program, waits for it, and shows the finish page with "Audio CD"
    // or the failure text. Only a CD program that started, ended by itself with exit code 0 and
    // removed the failure marker made a disc.
    void MakeAudioCD();
    // Writes the playlist of the output made last into the destination folder and opens it.
    // Whatever stands at its name that this run did not write is asked about first. False when
    // nothing was opened: the user kept what stood there, a folder stands there, or the playlist
    // could not take its place (each said in a box); the page then stays for another choice.
    bool PlayRecording();
    // Write the playlist at `fileName`: made new, where nothing may stand, or (`replace`) put in
    // place of what stands there once whole. 0, or the errno of the failure.
    int WriteM3UPlaylist(const QString& fileName, bool replace = false);
    int WriteASXPlaylist(const QString& fileName, bool output, bool replace = false);
    // Opens the folder the box shows (nothing for "Audio CD").
    void txtFinishSaveIn_Click();

    QRadioButton* optFinishExit = nullptr;
    QRadioButton* optFinishMore = nullptr;
    QRadioButton* optFinishPlay = nullptr;
    QRadioButton* optFinishOpen = nullptr;
    QRadioButton* optFinishNew = nullptr;
    QWidget* picFinishError = nullptr;
    QLabel* lblErrorFinish = nullptr;
    QLineEdit* txtFinishSaveIn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The playlist's path in the destination folder, named after the recording.
    QString PlaylistPath(const QString& extension) const;

    // What Play may do at the playlist's name.
    enum class PlaylistName { Free, Replace, Keep };
    // Looks at the name without opening what stands there: free, this run's own playlist or
    // the user's after their Yes (Replace), or a folder or a No (Keep, said or answered).
    PlaylistName MayReplacePlaylist(const QString& path);
    void PlaylistNotCleared(const QString& path, int error);
    void PlaylistNotWritten(const QString& path, int error);
    // Writes the playlist's bytes and remembers the file as this run's.
    int WritePlaylist(const QString& fileName, const QByteArray& bytes, bool replace);

    // The heading and the line under it say whether the audio CD was made.
    void ShowCdNotCreated(bool notCreated);

    pagehost::WizardHost& host_;
    QLabel* heading_ = nullptr;     // the main window's heading of this page, if it has one
    QString headingText_;
    QLabel* subheading_ = nullptr;
};

}  // namespace output
