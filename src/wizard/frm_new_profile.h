#pragma once
// The profile editor "Profile Properties": name, length, optional flip pause and description.
// OK hides the dialog with the accepted values in its boxes; Cancel (or the close box) leaves the
// name empty, so the opener saves nothing.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wizard {

class frmNewProfile : public QDialog {
    Q_OBJECT
public:
    explicit frmNewProfile(QWidget* owner = nullptr);

    void chkPause_Click();
    void Form_Activate();
    void txtLength_Change();
    void txtPause_Change();
    void txtName_Change();
    void txtDescription_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The description with its line breaks as typed ("\n").
    QString DescriptionText() const;
    void SetDescriptionText(const QString& text);

    QLineEdit* txtName = nullptr;
    QLineEdit* txtLength = nullptr;
    QCheckBox* chkPause = nullptr;
    QLineEdit* txtPause = nullptr;
    QLabel* lblPause = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    static constexpr int kDescriptionMax = 200;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FilterNumberBox(QLineEdit* box);
    bool filtering_ = false;
    // The description as last accepted, to tell what a change added.
    QString acceptedDescription_;
};

// Text that the settings file can hold: every line break (CR LF, CR or LF) becomes the character
// of code 1, and a "</" (which the file's reader takes for a closing tag) becomes "< /".
QString ProfileTextToStored(const QString& text);
// The stored form back to text with line breaks ("\n").
QString ProfileTextFromStored(const QString& stored);
// The "</" guard alone, for text boxes that hold no line breaks.
QString KeepOutClosingTags(const QString& text);

}  // namespace wizard
