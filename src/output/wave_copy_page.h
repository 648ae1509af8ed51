#pragma once
// The WAV copy page (picWaveCopy): the track files copied to a chosen folder.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QComboBox;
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

    // Copies the track files to the chosen folder.
    void WaveCopyPageNext();
    // The folder picker for the save-in box.
    void cmdBrowseWaveCopy_Click();

    QWidget* picWaveCopy = nullptr;
    QComboBox* cboWaveCopy = nullptr;
    QPushButton* cmdBrowseWaveCopy = nullptr;
    QWidget* picWaveCopying = nullptr;

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
