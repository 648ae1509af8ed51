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
    void Next() override { FinishPageNext(); }
    void Reset() override { ResetFinishPage(); }

    // Selects the stored finish choice (FinishAction) at start-up.
    void LoadFinishAction();
    // Carries out the chosen finish option.
    void FinishPageNext();
    // Puts the finish page back to its first state.
    void ResetFinishPage();
    // Hands the tracks to the CD program, waits for it, and shows the finish page with "Audio CD"
    // or the failure text. Only a CD program that started, ended by itself with exit code 0 and
    // removed the failure marker made a disc.
    void MakeAudioCD();

    QRadioButton* optFinishExit = nullptr;
    QRadioButton* optFinishMore = nullptr;
    QRadioButton* optFinishPlay = nullptr;
    QRadioButton* optFinishOpen = nullptr;
    QRadioButton* optFinishNew = nullptr;
    QWidget* picFinishError = nullptr;
    QLabel* lblErrorFinish = nullptr;
    QLineEdit* txtFinishSaveIn = nullptr;

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
