#pragma once
// The output choice page (picOutput): MP3, WMA, Audio CD or WAV copies.
#include "pagehost/page.h"
#include "pagehost/session.h"
#include "pagehost/wizard_page.h"

#include <QObject>

class QRadioButton;

namespace pagehost { class WizardHost; }

namespace output {


class OutputPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit OutputPage(pagehost::WizardHost& host, QObject* parent = nullptr);

    pagehost::Page Id() const override { return pagehost::Page::Output; }
    // After a split: the output used last (OutputOptions\LastUsed) is chosen again; none stored,
    // or an unknown value, leaves no choice. The page shows.
    bool Enter() override;
    // Next: on to the chosen output.
    void Next() override;
    // Whether an output is chosen; without one Next leaves the decision to the finish page.
    bool HasChoice() const;
    // The format the options show (None when no option is set).
    pagehost::OutputFormat ChosenFormat() const;
    // Output choice written at exit and at a reset (OutputOptions\LastUsed).
    void SaveLastUsed();
    // Gives the save-in boxes path completion.
    void MakeAutocomplete();

    QRadioButton* optMP3 = nullptr;
    QRadioButton* optWMA = nullptr;
    QRadioButton* optACD = nullptr;
    QRadioButton* optDPP = nullptr;

private:
    pagehost::WizardHost& host_;
};

}  // namespace output
