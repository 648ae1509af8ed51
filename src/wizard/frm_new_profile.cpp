/*
 * A fixed-size, window-modal editor for a recording profile: its name, total length in minutes, an
 * optional pause point, and a free description. Helpers turn the description into a one-line
 * stored form and back, and keep "</" out of both stored text and typed names. Each box filters
 * its own text as it changes, and filtering_ stops the box's rewrite from running the filter
 * again. OK checks the fields in order and accepts with their values; Cancel and closing the
 * window both clear the name, so the opener reads an empty name back.
 */
#include "wizard/frm_new_profile.h"

#include "common/message_box.h"
#include "core/files.h"
#include "core/numbers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace wizard {

QString KeepOutClosingTags(const QString& text) {
    // Every "</" becomes "< /": "a</b>" gives "a< /b>". The loop repeats until none is left.
    QString out = text;
    // Repeat: "<</" gives "< </"... each pass removes every "</" present.
    while (out.contains(QLatin1String("</"))) out.replace(QLatin1String("</"), QLatin1String("< /"));
    return out;
}

QString ProfileTextToStored(const QString& text) {
    QString out = text;
    // CRLF is replaced first so it becomes one marker, not two: "a\r\nb\nc" gives "a", marker,
    // "b", marker, "c".
    out.replace(QLatin1String("\r\n"), QString(QChar(1)));
    out.replace(QChar('\r'), QChar(1));
    out.replace(QChar('\n'), QChar(1));
    return KeepOutClosingTags(out);
}

QString ProfileTextFromStored(const QString& stored) {
    QString out = stored;
    // Each marker becomes "\n", so text typed with CR or CRLF comes back with "\n" only.
    out.replace(QChar(1), QChar('\n'));
    return out;
}

frmNewProfile::frmNewProfile(QWidget* owner) : QDialog(owner) {
    setObjectName("frmNewProfile");
    setWindowTitle("Profile Properties");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);

    auto* heading = new QLabel("Add Profile", this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);

    txtName = new QLineEdit(this);
    txtName->setObjectName("txtName");
    // The name holds at most 30 characters; the length and pause boxes hold at most 3 digits.
    txtName->setMaxLength(30);
    txtLength = new QLineEdit(this);
    txtLength->setObjectName("txtLength");
    txtLength->setMaxLength(3);
    chkPause = new QCheckBox("Pause at", this);
    chkPause->setObjectName("chkPause");
    txtPause = new QLineEdit(this);
    txtPause->setObjectName("txtPause");
    txtPause->setMaxLength(3);
    lblPause = new QLabel("minutes", this);
    lblPause->setObjectName("lblPause");
    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName("txtDescription");
    // Tab moves focus to the next control instead of typing a tab into the description.
    txtDescription->setTabChangesFocus(true);
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    // Enter runs OK.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Profile Name:", this), 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 3);
    grid->addWidget(new QLabel("TIP: This will be displayed in the Profile list.", this), 1, 1, 1, 3);
    grid->addWidget(new QLabel("Total recording length:", this), 2, 0);
    grid->addWidget(txtLength, 2, 1);
    grid->addWidget(new QLabel("Minutes", this), 2, 2);
    grid->addWidget(new QLabel("TIP: This should be about 2 minutes longer than the playing time of the analog media.", this), 3, 1, 1, 3);
    grid->addWidget(chkPause, 4, 0);
    grid->addWidget(txtPause, 4, 1);
    grid->addWidget(lblPause, 4, 2);
    grid->addWidget(new QLabel("(optional)", this), 4, 3);
    grid->addWidget(new QLabel("TIP: This is used to record both sides of a tape or record.", this), 5, 1, 1, 3);
    grid->addWidget(new QLabel("Profile Description:", this), 6, 0, 1, 4);
    grid->addWidget(txtDescription, 7, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    // The number boxes are three digits wide; the units follow them.
    const int numberWidth = txtLength->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
    // Five digit widths plus 12 pixels give three digits room inside the box's frame.
    txtLength->setFixedWidth(numberWidth);
    txtPause->setFixedWidth(numberWidth);
    grid->setColumnStretch(3, 1);
    // Five lines of text high, plus 12 pixels for the frame.
    txtDescription->setFixedHeight(txtDescription->fontMetrics().lineSpacing() * 5 + 12);

    auto* top = new QVBoxLayout(this);
    top->addWidget(heading);
    top->addLayout(grid);
    top->addLayout(buttons);
    // A fixed dialog border: the size the contents ask for.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(chkPause, &QCheckBox::toggled, this, [this] { chkPause_Click(); });
    connect(txtLength, &QLineEdit::textChanged, this, [this] { txtLength_Change(); });
    connect(txtPause, &QLineEdit::textChanged, this, [this] { txtPause_Change(); });
    connect(txtName, &QLineEdit::textChanged, this, [this] { txtName_Change(); });
    connect(txtDescription, &QPlainTextEdit::textChanged, this, [this] { txtDescription_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Also run on every show, so the pause box and its label are enabled only while the checkbox
    // is ticked.
    Form_Activate();
}

void frmNewProfile::chkPause_Click() {
    if (chkPause->isChecked()) {
        txtPause->setEnabled(true);
        lblPause->setEnabled(true);
        const double length = core::Val(txtLength->text());
        // A length above 1 pre-fills the pause with half of it: 90 gives 45.
        if (length > 1) txtPause->setText(core::NumberText(length / 2));
    } else {
        txtPause->setEnabled(false);
        lblPause->setEnabled(false);
    }
}

void frmNewProfile::Form_Activate() {
    const bool on = chkPause->isChecked();
    txtPause->setEnabled(on);
    lblPause->setEnabled(on);
}

void frmNewProfile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmNewProfile::FilterNumberBox(QLineEdit* box) {
    // An empty box is left alone so the user can clear it.
    if (filtering_ || box->text().isEmpty()) return;
    filtering_ = true;
    const int caret = box->cursorPosition();
    // The box keeps the whole number that Val and Int read from it; a result of 0 empties the box.
    // The caret is put back, limited to the new length.
    QString text = core::NumberText(core::Int(core::Val(box->text())));
    if (text == QLatin1String("0")) text.clear();
    if (text != box->text()) {
        box->setText(text);
        box->setCursorPosition(std::min(caret, int(box->text().size())));
    }
    filtering_ = false;
}

void frmNewProfile::txtLength_Change() { FilterNumberBox(txtLength); }
void frmNewProfile::txtPause_Change() { FilterNumberBox(txtPause); }

void frmNewProfile::txtName_Change() {
    if (filtering_) return;
    const QString safe = KeepOutClosingTags(txtName->text());
    if (safe == txtName->text()) return;
    filtering_ = true;
    const int caret = txtName->cursorPosition();
    txtName->setText(safe);
    // The caret moves one place further because the replacement adds a space; when one "</" is
    // typed, it lands after that space.
    txtName->setCursorPosition(std::min(caret + 1, int(txtName->text().size())));
    filtering_ = false;
}

void frmNewProfile::txtDescription_Change() {
    if (filtering_) return;
    const QString current = txtDescription->toPlainText();
    QString safe = KeepOutClosingTags(current);
    // What changed since the last accepted text: the unchanged head and tail, and between them
    // what was just typed or pasted.
    const QString& before = acceptedDescription_;
    qsizetype head = 0;
    while (head < before.size() && head < safe.size() && before[head] == safe[head]) ++head;
    qsizetype tail = 0;
    // The tail is limited to what lies after the head, so head and tail never overlap when
    // characters repeat, as when "aa" becomes "aaa".
    while (tail < before.size() - head && tail < safe.size() - head &&
           before[before.size() - 1 - tail] == safe[safe.size() - 1 - tail])
        ++tail;
    qsizetype caret = safe.size() - tail;
    // Example with a limit of 4: "abc" becomes "abXYZc" by a paste; head is 2, tail is 1, room is
    // 1, so only "X" is kept. The result is "abXc", with the caret at 3.
    if (safe.size() > kDescriptionMax) {
        // Like a box with a length limit: the new text is cut to what fits, the old text stays.
        const qsizetype room = std::max<qsizetype>(0, kDescriptionMax - head - tail);
        const QString inserted = safe.mid(head, safe.size() - head - tail).left(room);
        safe = safe.left(head) + inserted + safe.right(tail);
        // Needed when head and tail alone are already longer than the limit.
        if (safe.size() > kDescriptionMax) safe.truncate(kDescriptionMax);
        caret = std::min<qsizetype>(head + inserted.size(), safe.size());
    }
    // Stored even when nothing is rewritten, so the next change is compared with this text.
    acceptedDescription_ = safe;
    if (safe == current) return;
    filtering_ = true;
    // setPlainText fires textChanged again; filtering_ makes that nested call return at once.
    txtDescription->setPlainText(safe);
    QTextCursor cursor = txtDescription->textCursor();
    cursor.setPosition(int(caret));
    txtDescription->setTextCursor(cursor);
    filtering_ = false;
}

QString frmNewProfile::DescriptionText() const { return txtDescription->toPlainText(); }
void frmNewProfile::SetDescriptionText(const QString& text) { txtDescription->setPlainText(text); }

void frmNewProfile::cmdOK_Click() {
    auto refuse = [](QLineEdit* focus, const QString& title, const QString& text) {
        focus->setFocus();
        common::MsgBoxPositioned(text, common::vbExclamation, title);
    };
    // The checks run in order, and the first failure focuses its box and stops. Length must be 5
    // to 150; a ticked pause must be numeric, at least 5, and below the length. Length 60 with
    // pause 60 is refused; 61 with 60 passes.
    const double length = core::Val(txtLength->text());
    const double pause = core::Val(txtPause->text());
    const bool pauseOn = chkPause->isChecked();
    if (txtName->text().isEmpty()) {
        refuse(txtName, "Profile Name", "Please enter the profile's name.");
        return;
    }
    if (length < 5 || length > 150) {
        refuse(txtLength, "Recording Length", "The recording length must be between 5 and 150 minutes.");
        return;
    }
    if (pauseOn && (txtPause->text().isEmpty() || core::IsNotNumber(txtPause->text()))) {
        refuse(txtPause, "Recording Pause", "Please enter a number between 1 and 5");
        return;
    }
    if (pauseOn && pause < 5) {
        refuse(txtPause, "Recording Pause", "The pause must be at least 5 minutes.");
        return;
    }
    if (pauseOn && !(length > pause)) {
        refuse(txtPause, "Recording Pause", "The pause must be less than the total recording time.");
        return;
    }
    if (!pauseOn) {
        // Stored as "0" (no pause); the box's own filter would empty a "0".
        filtering_ = true;
        txtPause->setText("0");
        filtering_ = false;
    }
    // Hidden with its values; the modal show returns to the opener.
    done(QDialog::Accepted);
}

void frmNewProfile::cmdCancel_Click() { reject(); }

void frmNewProfile::reject() {
    // A cancelled editor reads back empty, so the opener saves nothing.
    txtName->clear();
    QDialog::reject();
}

void frmNewProfile::closeEvent(QCloseEvent* event) {
    // Closing from the title bar also clears the name, the same as Cancel.
    txtName->clear();
    QDialog::closeEvent(event);
}

}  // namespace wizard
