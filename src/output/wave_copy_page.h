#pragma once
// The WAV copy page (picWaveCopy): the track files copied to a chosen folder.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace pagehost { class WizardHost; }

namespace output {

class WaveCopyPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit WaveCopyPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::WaveCopy; }
    void Next() override { WaveCopyPageNext(); }
    // Back to the output choice.
    void Back() override;

    // Checks the folder (never the recording folder, whose tracks are temporary), copies every
    // track file there with one copy, asking before it replaces a file, and shows the finish page;
    // a failed or cancelled copy leaves its reason on the progress panel.
    void WaveCopyPageNext();
    // The folder picker for the save-in box.
    void cmdBrowseWaveCopy_Click();

    QWidget* picWaveCopy = nullptr;
    QComboBox* cboWaveCopy = nullptr;
    QPushButton* cmdBrowseWaveCopy = nullptr;
    QWidget* picWaveCopying = nullptr;
    QLabel* lblWaveCopyStatus = nullptr;
    // "Please wait. This may take a few minutes.": shown only while the copy runs.
    QLabel* lblWaveCopyWait = nullptr;

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
