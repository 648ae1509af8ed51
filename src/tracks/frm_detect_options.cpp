/*
 * Builds the detection options dialog with fixed pixel geometry: a noise slider, a gap slider, a
 * text box for the shortest track, and Defaults and OK buttons. Defaults fills the three controls
 * with preset values. OK checks only the minimum track length, taken by its leading number. It
 * accepts the dialog when that length lies from 10 to 60 seconds; otherwise it warns, puts focus
 * back on the box and stays open. The sliders start at their minimum and the box starts empty
 * until the opener or Defaults fills them.
 */
#include "tracks/frm_detect_options.h"

#include "common/message_box.h"
#include "core/numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace tracks {

namespace {

// Labels wrap, so a text given a height of 32 instead of the default 18 takes two lines.
QLabel* Text(const QString& text, QWidget* parent, int x, int y, int w, int h = 18) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, h);
    label->setWordWrap(true);
    return label;
}

QLabel* Heading(const QString& text, QWidget* parent, int x, int y) {
    QLabel* label = Text(text, parent, x, y, 300);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Every slider sits at x 60, 220 wide, between the end labels at 12 and 288. Ticks fall at each
// single step, so the noise slider (20 to 40, step 10) shows three ticks and the gap slider (20 to
// 80, step 5) shows thirteen.
QSlider* Slider(const char* name, int min, int max, int small, int large, QWidget* parent, int y) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(min, max);
    slider->setSingleStep(small);
    slider->setPageStep(large);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(small);
    slider->setGeometry(60, y, 220, 26);
    return slider;
}

}  // namespace

frmDetectOptions::frmDetectOptions(QWidget* owner) : QDialog(owner) {
    setObjectName("frmDetectOptions");
    setWindowTitle(QStringLiteral("Auto Track Detection Options"));
    // A fixed-size tool window with a small title bar and no minimise or maximise box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(340, 330);

    Text(QStringLiteral("Use this dialog to configure track detection options."), this, 12, 10, 316);

    Heading(QStringLiteral("Background Noise Level"), this, 12, 38);
    Text(QStringLiteral("Low"), this, 12, 62, 44);
    sliNoise = Slider("sliNoise", 20, 40, 10, 10, this, 58);
    Text(QStringLiteral("High"), this, 288, 62, 44);
    Text(QStringLiteral("This specifies the level of background noise in the recording."), this, 12, 88, 316, 32);

    Heading(QStringLiteral("Track Gap"), this, 12, 126);
    Text(QStringLiteral("Small"), this, 12, 150, 44);
    sliCompare = Slider("sliCompare", 20, 80, 5, 10, this, 146);
    Text(QStringLiteral("Large"), this, 288, 150, 44);
    Text(QStringLiteral("The is the size of the gap between tracks."), this, 12, 176, 316);

    Heading(QStringLiteral("Minimum Track Length"), this, 12, 204);
    txtMinTrack = new QLineEdit(this);
    txtMinTrack->setObjectName("txtMinTrack");
    txtMinTrack->setGeometry(12, 226, 60, 22);
    Text(QStringLiteral("seconds"), this, 80, 228, 80);
    Text(QStringLiteral("This is the minimum length of a track."), this, 12, 254, 316);

    cmdDefault = new QPushButton(QStringLiteral("&Defaults"), this);
    cmdDefault->setObjectName("cmdDefault");
    cmdDefault->setGeometry(12, 290, 90, 28);
    // Only OK is the default button, so Enter in the text box runs the range check rather than
    // resetting the values.
    cmdDefault->setAutoDefault(false);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(238, 290, 90, 28);
    cmdOK->setDefault(true);
    connect(cmdDefault, &QPushButton::clicked, this, &frmDetectOptions::cmdDefault_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmDetectOptions::cmdOK_Click);
}

void frmDetectOptions::cmdDefault_Click() {
    txtMinTrack->setText(QStringLiteral("35"));
    sliNoise->setValue(25);
    sliCompare->setValue(50);
}

void frmDetectOptions::cmdOK_Click() {
    const double minTrack = core::Val(txtMinTrack->text());
    // Both bounds are allowed: 10 and 60 pass, while 9.5 and 61 are refused.
    if (minTrack < 10 || minTrack > 60) {
        common::MsgBox(QStringLiteral("Please enter a minimum track length of between 10 and 60."),
                       common::vbExclamation, QStringLiteral("Min Track Length"));
        txtMinTrack->setFocus();
        return;
    }
    accept();
}

}  // namespace tracks
