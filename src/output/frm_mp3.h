#pragma once
// The MP3 encoding options dialog ("Encoding Options"): made fresh at each opening, read from
// Encoding\MP3, written back only on OK.
#include <QDialog>
#include <QRect>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace output {

// Where the help window goes beside the dialog: from the dialog's right edge to the screen's,
// as tall as the dialog, its top at the dialog's top. The width may come out zero or negative
// when the dialog already reaches the screen's edge.
QRect HelpWindowRect(const QRect& dialog, int screenWidth);

class frmMP3 : public QDialog {
    Q_OBJECT
public:
    // Opens a fresh dialog, window-modal on `owner`, and waits; true after OK (the settings are
    // written then). When settings.xml refuses them, the user is told and the dialog opens again
    // with the choices made; true then also when it ends with Cancel, as some keys may be written.
    // `help` shows a topic beside the dialog (the host's dialog help); none leaves Help inert.
    using HelpBeside = std::function<void(QWidget* dialog, const QString& topic, const QRect& frame)>;
    static bool Edit(QWidget* owner, HelpBeside help = {});

    explicit frmMP3(QWidget* owner);

    // Reads the seven keys into the controls.
    void LoadSettings();
    // Writes the seven keys from the controls; false at the first the file refuses.
    bool SaveSettings();

    void chkID3_Click();
    void cmdDefault_Click();
    void cmdHelp_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void sliSpeed_Scrolled();
    // Shows the help topic in the rectangle beside the dialog.
    void ShowHelpBeside(const QRect& rect);

    // The speed caption for a slider value.
    static QString SpeedCaption(int value);

    QSlider* sliSpeed = nullptr;
    QLabel* lblSpeed = nullptr;
    QCheckBox* chkCopyright = nullptr;
    QCheckBox* chkCRC = nullptr;
    QCheckBox* chkISO = nullptr;
    QComboBox* cboBitrate = nullptr;
    QRadioButton* optAuto = nullptr;
    QRadioButton* optStereo = nullptr;
    QRadioButton* optJStereo = nullptr;
    QRadioButton* optMono = nullptr;
    QCheckBox* chkID3 = nullptr;
    QRadioButton* optID3Auto = nullptr;
    QRadioButton* optID31 = nullptr;
    QRadioButton* optID32 = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;
    // The rectangle the last Help asked for.
    QRect LastHelpRect;
    HelpBeside ShowHelp;
};

}  // namespace output
