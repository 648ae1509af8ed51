/*
 * Builds and runs the MP3 encoding options dialog. The constructor lays out fixed-position
 * controls and wires each one to its handler. Edit is the entry point: it makes a dialog, fills it
 * with LoadSettings, and loops on exec until OK saves every key or the user cancels. LoadSettings
 * maps the stored codes onto the controls, and SaveSettings maps them back with the same codes;
 * cmdDefault_Click resets the controls without writing anything. Help works out a rectangle from
 * the dialog's right edge to the screen's edge, keeps it in LastHelpRect and passes it to the
 * callback the host supplied.
 */
#include "output/frm_mp3.h"

#include "common/not_saved.h"
#include "output/encoder.h"
#include "output/page_controls.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

namespace output {

using settings::ReadSetting;

namespace {
// The dialog's fourteen bit rates in kbps, in the order the box lists them. Index 8 is "128" and
// index 9 is "160", the two positions the code below selects by default or on fallback.
const QStringList kRates{"32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192",
                         "224", "256", "320"};
}  // namespace

QRect HelpWindowRect(const QRect& dialog, int screenWidth) {
    // right is x plus width, one past the dialog's last pixel column, so the help starts just
    // beside it. Example: a dialog at x 100, 520 wide, on a 1920-wide screen gives a help
    // rectangle from 620 that is 1300 wide.
    const int right = dialog.x() + dialog.width();
    return QRect(right, dialog.y(), screenWidth - right, dialog.height());
}

frmMP3::frmMP3(QWidget* owner) : QDialog(owner) {
    setObjectName("frmMP3");
    setWindowTitle(QStringLiteral("Encoding Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(520, 330);

    auto* speed = Place(new QGroupBox(QStringLiteral("Encoding Speed"), this), nullptr, 8, 8, 250, 110);
    AddText(speed, QStringLiteral("Quality"), 10, 20, 80, 18);
    auto* speedWord = AddText(speed, QStringLiteral("Speed"), 160, 20, 80, 18);
    speedWord->setAlignment(Qt::AlignRight);
    sliSpeed = Place(new QSlider(Qt::Horizontal, speed), "sliSpeed", 10, 40, 230, 24);
    // Ten speed steps. With a page step of 1, clicking beside the handle moves one step, as the
    // arrow keys do.
    sliSpeed->setRange(1, 10);
    sliSpeed->setPageStep(1);
    sliSpeed->setTickPosition(QSlider::TicksBelow);
    lblSpeed = AddText(speed, QString(), 10, 70, 230, 24, "lblSpeed");
    lblSpeed->setAlignment(Qt::AlignCenter);
    // Every change, also while the slider is dragged (it tracks), renews the caption.
    connect(sliSpeed, &QSlider::valueChanged, this, [this] { sliSpeed_Scrolled(); });

    auto* misc = Place(new QGroupBox(QStringLiteral("Misc Options"), this), nullptr, 8, 124, 250, 100);
    chkCopyright = Place(new QCheckBox(QStringLiteral("M&ark as copyrighted"), misc), "chkCopyright", 10, 20, 230, 22);
    chkCRC = Place(new QCheckBox(QStringLiteral("A&dd CRC error protection"), misc), "chkCRC", 10, 44, 230, 22);
    chkISO = Place(new QCheckBox(QStringLiteral("Fo&rce compliance with ISO specs."), misc), "chkISO", 10, 68, 230, 22);

    auto* rate = Place(new QGroupBox(QStringLiteral("Bitrate"), this), nullptr, 8, 230, 250, 56);
    AddText(rate, QStringLiteral("Encode files at:"), 10, 22, 100, 22);
    cboBitrate = Place(new QComboBox(rate), "cboBitrate", 112, 22, 70, 22);
    AddText(rate, QStringLiteral("kbps"), 188, 22, 40, 22);

    auto* channels = Place(new QGroupBox(QStringLiteral("Channels"), this), nullptr, 266, 8, 246, 124);
    optAuto = Place(new QRadioButton(QStringLiteral("&Automatic (Recommended)"), channels), "optAuto", 10, 20, 226, 22);
    optStereo = Place(new QRadioButton(QStringLiteral("&Stereo"), channels), "optStereo", 10, 44, 226, 22);
    optJStereo = Place(new QRadioButton(QStringLiteral("&Joint-Stereo"), channels), "optJStereo", 10, 68, 226, 22);
    optMono = Place(new QRadioButton(QStringLiteral("&Mono"), channels), "optMono", 10, 92, 226, 22);

    auto* id3 = Place(new QGroupBox(QStringLiteral("ID3 Tag"), this), nullptr, 266, 138, 246, 114);
    chkID3 = Place(new QCheckBox(QStringLiteral("&Embed ID3 tag"), id3), "chkID3", 10, 18, 226, 22);
    optID3Auto = Place(new QRadioButton(QStringLiteral("C&hoose format automatically"), id3), "optID3Auto", 26, 40, 210, 22);
    optID31 = Place(new QRadioButton(QStringLiteral("&Force version 1"), id3), "optID31", 26, 62, 210, 22);
    optID32 = Place(new QRadioButton(QStringLiteral("F&orce version 2"), id3), "optID32", 26, 84, 210, 22);
    // Toggling the tag box runs chkID3_Click on every change, whether the user or code makes it.
    connect(chkID3, &QCheckBox::toggled, this, [this] { chkID3_Click(); });

    // The two groups of options are independent (each its own frame); none is selected at design.

    AddText(this, QStringLiteral("Click Defaults to set to default settings."), 266, 258, 246, 20);
    cmdDefault = Place(new QPushButton(QStringLiteral("&Defaults"), this), "cmdDefault", 8, 294, 90, 28);
    cmdHelp = Place(new QPushButton(QStringLiteral("&Help"), this), "cmdHelp", 104, 294, 90, 28);
    cmdCancel = Place(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel", 326, 294, 90, 28);
    cmdOK = Place(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", 422, 294, 90, 28);
    // OK is the default button, so Enter in the dialog accepts it.
    cmdOK->setDefault(true);
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

// Only the four named steps get words; any other value shows just its number, so 5 reads "5".
QString frmMP3::SpeedCaption(int value) {
    switch (value) {
    case 1: return QStringLiteral("Slowest, best quality (1)");
    case 3: return QStringLiteral("Recommended (3)");
    case 8: return QStringLiteral("Fast encoding, OK quality (8)");
    case 10: return QStringLiteral("Fastest, lowest quality (10)");
    default: return QString::number(value);
    }
}

void frmMP3::sliSpeed_Scrolled() { lblSpeed->setText(SpeedCaption(sliSpeed->value())); }

void frmMP3::chkID3_Click() {
    const bool on = chkID3->isChecked();
    for (QRadioButton* o : {optID3Auto, optID31, optID32}) o->setEnabled(on);
    // Turning tags on always starts at the automatic format; callers that want another format set
    // it after this call.
    if (on) optID3Auto->setChecked(true);
}

void frmMP3::LoadSettings() {
    chkCopyright->setChecked(ReadSetting("MarkCopyrighted", kMP3Section, "", "0") != "0");
    chkCRC->setChecked(ReadSetting("UseCRC", kMP3Section, "", "0") != "0");
    chkISO->setChecked(ReadSetting("ForceISO", kMP3Section, "", "0") != "0");
    // A missing Speed key reads as "3".
    sliSpeed->setValue(SpeedSetting(ReadSetting("Speed", kMP3Section, "", "3")));
    const QString channels = ReadSetting("Channels", kMP3Section, "", "1");
    // Channel codes: "2" stereo, "3" joint stereo, "4" mono; "1" and any other value pick
    // Automatic.
    if (channels == "2") optStereo->setChecked(true);
    else if (channels == "3") optJStereo->setChecked(true);
    else if (channels == "4") optMono->setChecked(true);
    else optAuto->setChecked(true);
    const QString id3 = ReadSetting("ID3", kMP3Section, "", "1");
    if (id3 == "0") {
        chkID3->setChecked(false);
        // Called explicitly because setChecked emits toggled only on a change. A fresh box is
        // already unchecked, so without this call the format options would stay enabled.
        chkID3_Click();
    } else if (id3 == "1" || id3 == "2" || id3 == "3") {
        chkID3->setChecked(true);
        chkID3_Click();
        (id3 == "1" ? optID3Auto : id3 == "2" ? optID31 : optID32)->setChecked(true);
    }
    cboBitrate->clear();
    cboBitrate->addItems(kRates);
    // Exact, case-sensitive match against the fourteen rates. An unknown value such as "100" gives
    // -1 and falls to index 9, "160".
    const int rate = cboBitrate->findText(ReadSetting("Bitrate", kMP3Section, "", "128"),
                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboBitrate->setCurrentIndex(rate < 0 ? 9 : rate);
    // Called explicitly because the slider sits at 1 after setRange. A stored speed of 1 therefore
    // emits no valueChanged, and the caption would stay empty.
    sliSpeed_Scrolled();
}

bool frmMP3::SaveSettings() {
    const auto flag = [](QCheckBox* box) { return QString(box->isChecked() ? "1" : "0"); };
    const QString channels = optStereo->isChecked() ? "2" : optJStereo->isChecked() ? "3"
                             : optMono->isChecked() ? "4" : "1";
    const QString id3 = !chkID3->isChecked() ? "0" : optID31->isChecked() ? "2"
                        : optID32->isChecked() ? "3" : "1";
    // The && chain stops at the first refused key, and the keys before it stay written; this is
    // why Edit reports true after a failed save.
    return common::SaveSetting(flag(chkCopyright), "MarkCopyrighted", kMP3Section, "") &&
           common::SaveSetting(flag(chkCRC), "UseCRC", kMP3Section, "") &&
           common::SaveSetting(flag(chkISO), "ForceISO", kMP3Section, "") &&
           common::SaveSetting(QString::number(sliSpeed->value()), "Speed", kMP3Section, "") &&
           common::SaveSetting(channels, "Channels", kMP3Section, "") &&
           common::SaveSetting(id3, "ID3", kMP3Section, "") &&
           common::SaveSetting(cboBitrate->currentText(), "Bitrate", kMP3Section, "");
}

void frmMP3::cmdDefault_Click() {
    for (QCheckBox* box : {chkCopyright, chkCRC, chkISO}) box->setChecked(false);
    // Defaults: no flags, speed 3, automatic channels, tags on with the automatic format, 128 kbps
    // (index 8). Nothing is written until OK.
    sliSpeed->setValue(3);
    optAuto->setChecked(true);
    chkID3->setChecked(true);
    chkID3_Click();
    optID3Auto->setChecked(true);
    cboBitrate->setCurrentIndex(cboBitrate->findText("128"));
}

void frmMP3::cmdHelp_Click() {
    const QScreen* screen = this->screen();
    // With no screen the width is 0, so the help rectangle comes out zero or negative in width.
    const int screenWidth = screen ? screen->geometry().width() : 0;
    // frameGeometry includes the window frame, so the help starts past the dialog's outer border.
    LastHelpRect = HelpWindowRect(frameGeometry(), screenWidth);
    ShowHelpBeside(LastHelpRect);
}

void frmMP3::ShowHelpBeside(const QRect& rect) {
    // The dialog stays open beside its help.
    if (ShowHelp) ShowHelp(this, QStringLiteral("mp3 encoding options.htm"), rect);
}

void frmMP3::cmdOK_Click() { accept(); }
void frmMP3::cmdCancel_Click() { reject(); }

bool frmMP3::Edit(QWidget* owner, HelpBeside help) {
    // A new dialog on each call, destroyed when Edit returns, so choices that were not saved never
    // carry over.
    frmMP3 dialog(owner);
    dialog.ShowHelp = std::move(help);
    // Window-modal: only the owner window is blocked, not the whole application.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.LoadSettings();
    // The encoder reads these keys: a refused save is said, and the dialog comes back with the
    // choices still in it, to try again or to cancel.
    bool tried = false;
    // Each Accepted round tries to save. The loop ends with true on a full save, or when exec
    // returns Rejected.
    while (dialog.exec() == QDialog::Accepted) {
        if (dialog.SaveSettings()) return true;
        tried = true;
        common::ShowNotSaved(QStringLiteral("The encoding options could not be saved."),
                             settings::SettingsFilePath(), QStringLiteral("Encoding Options"),
                             QStringLiteral("Your choices are still in the dialog. Please correct the "
                                            "problem, then press OK again."));
    }
    // False only for a cancel that followed no refused save.
    return tried;
}

}  // namespace output
