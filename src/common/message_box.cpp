/*
 * Every message box of the programs is built here, or by a service a test installs in its place.
 * RealMessages turns a request into a modal QMessageBox: style bits pick the icon, buttons and
 * default button, and the button clicked maps back to an answer code. A PositionedBox moves itself
 * to the spot MessageBoxPosition computes. MsgBoxPositioned decides from the main window's state
 * whether a box is positioned and whether "**" resolves; MsgBox always asks for the plain box.
 */
#include "common/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include <cmath>

#include "core/process.h"

namespace common {

namespace {

// A message box that moves itself to its position mode once its size is known and before its
// window is mapped, so it never appears elsewhere first.
class PositionedBox : public QMessageBox {
public:
    PositionedBox(QWidget* parent, int mode, QWidget* owner)
        : QMessageBox(parent), mode_(mode), owner_(owner) {}

protected:
    // Only the first show is placed (placed_), and only for modes 0..7, so a plain box (-1) keeps
    // the spot Qt gives it.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // lays the box out at its final size
        if (placed_ || mode_ < 0 || mode_ > 7) return;
        placed_ = true;
        QScreen* screen = owner_ ? owner_->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        // Without an owner, mode 7 centres on the work area instead of a window.
        const QRect ownerRect = owner_ ? owner_->frameGeometry() : screen->availableGeometry();
        move(MessageBoxPosition(mode_, screen->availableGeometry(), ownerRect, frameGeometry().size()));
    }

private:
    int mode_;
    QPointer<QWidget> owner_;
    bool placed_ = false;
};

class RealMessages : public MessageService {
public:
    int Show(const MessageRequest& request) override {
        QWidget* owner = request.owner;
        // The owner falls back from the request's own, to the active window, to the registered
        // main window; its top-level window then parents the box.
        if (!owner) owner = QApplication::activeWindow();
        if (!owner) owner = MainWindow();
        if (owner) owner = owner->window();

        PositionedBox box(owner, request.positioned ? request.positionMode : -1, owner);
        box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        box.setWindowTitle(request.title);
        QString prompt = request.prompt;
        // Callers join lines with CR LF; the plain-text box would otherwise show the CR.
        prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box.setText(prompt);
        box.setTextFormat(Qt::PlainText);

        // Bits 0x70 hold the icon, for example vbYesNo | vbExclamation = 52 gives 48, the warning
        // icon.
        switch (request.style & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }

        // Buttons in the order the old box laid them out, each with its answer code.
        QList<QPair<QMessageBox::StandardButton, int>> buttons;
        // The answer when no listed button was clicked (the box closed or escaped): Cancel where
        // the box offers it, No for Yes/No, otherwise OK.
        int escapeAnswer = vbOK;
        switch (request.style & 0x7) {
        case vbOKCancel:
            buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
            escapeAnswer = vbCancel;
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            escapeAnswer = vbCancel;
            break;
        case vbYesNo:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
            escapeAnswer = vbNo;
            break;
        default:
            buttons = {{QMessageBox::Ok, vbOK}};
            break;
        }
        QList<QAbstractButton*> added;
        for (const auto& b : buttons) added << box.addButton(b.first);
        // Bits 0x300 select the default button: vbDefaultButton2 (256) gives index 1. An index
        // past the last button leaves Qt's own default.
        const int defaultIndex = (request.style & 0x300) >> 8;
        if (defaultIndex < added.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(added[defaultIndex]));

        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (int i = 0; i < added.size(); ++i)
            if (added[i] == clicked) return buttons[i].second;
        return escapeAnswer;
    }
};

RealMessages g_realMessages;
MessageService* g_messages = nullptr;
QString g_applicationTitle = QStringLiteral("Quorvane Media Platterwise");
QPointer<QWidget> g_mainWindow;
bool g_alwaysPositioned = false;

// Nearest whole pixel, an exact half to the even neighbour.
int Pixel(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

MessageService& Messages() { return g_messages ? *g_messages : g_realMessages; }
void SetMessageService(MessageService* service) { g_messages = service; }

void SetApplicationTitle(const QString& title) { g_applicationTitle = title; }
QString ApplicationTitle() { return g_applicationTitle; }

void SetMainWindow(QWidget* window) { g_mainWindow = window; }
QWidget* MainWindow() { return g_mainWindow.data(); }

void SetAlwaysPositioned(bool always) { g_alwaysPositioned = always; }

QPoint MessageBoxPosition(int mode, const QRect& workArea, const QRect& owner, const QSize& box) {
    // Edges as the old rectangles had them: right and bottom lie one past the last pixel.
    const int workLeft = workArea.x(), workTop = workArea.y();
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    // Offsets within the work area's size; the work area's own x and y are not added for modes 2,
    // 5 and 6.
    const double centreX = (workArea.width() - box.width()) / 2.0;
    const double centreY = (workArea.height() - box.height()) / 2.0;
    switch (mode) {
    case 0: return {workLeft, workTop};
    // With a work area at x 0 and width 1920, a 300-wide box stands at x 1620, flush with the
    // right edge.
    case 1: return {workRight - box.width(), workTop};
    case 2: return {Pixel(centreX), workTop};
    case 3: return {workLeft, workBottom - box.height()};
    case 4: return {workRight - box.width(), workBottom - box.height()};
    case 5: return {Pixel(centreX), workBottom - box.height()};
    case 6: return {Pixel(centreX), Pixel(centreY)};
    case 7:
        // Centred on the owner: an owner at (100,100) sized 401x300 and a 200x100 box gives 100 +
        // 200.5 - 100 = 200.5, rounded to 200, and y 100 + 150 - 50 = 200.
        return {Pixel(owner.x() + owner.width() / 2.0 - box.width() / 2.0),
                Pixel(owner.y() + owner.height() / 2.0 - box.height() / 2.0)};
    default: return {workLeft, workTop};
    }
}

int MsgBoxPositioned(const QString& prompt, int style, QString& title, const QString& helpFile,
                     int helpContext, int& positionMode) {
    // The help file and context are accepted but never shown.
    Q_UNUSED(helpFile);
    Q_UNUSED(helpContext);
    MessageRequest request;
    request.prompt = prompt;
    request.style = style;
    try {
        QWidget* main = MainWindow();
        // Unless always positioned, a missing or hidden main window gets the plain box, and "**"
        // stays unresolved in the title it shows.
        if (!g_alwaysPositioned && (!main || !main->isVisible())) {
            request.title = title;
            request.positioned = false;
            request.positionMode = -1;
            request.owner = QApplication::activeWindow();
            return Messages().Show(request);
        }
        // A minimised main window forces work-area centring, and the caller's mode variable keeps
        // the 6.
        if (!g_alwaysPositioned && main->isMinimized()) positionMode = 6;
        if (title == QLatin1String("**")) title = ApplicationTitle();
        request.title = title;
        request.positionMode = positionMode;
        request.positioned = true;
        request.owner = QApplication::activeWindow();
        if (!request.owner) request.owner = main;
        return Messages().Show(request);
    } catch (...) {
        // 0 matches no answer code, so a caller comparing with vbYes or vbOK reads it as neither.
        return 0;
    }
}

int MsgBoxPositioned(const QString& prompt, int style, const QString& title) {
    QString t = title;
    // A copy of the title, so the "**" resolution written back is dropped here.
    int mode = 7;
    return MsgBoxPositioned(prompt, style, t, QString(), 0, mode);
}

int MsgBox(const QString& prompt, int style, const QString& title) {
    MessageRequest request;
    request.prompt = prompt;
    request.style = style;
    request.title = title;
    request.positioned = false;
    request.positionMode = -1;
    request.owner = QApplication::activeWindow();
    return Messages().Show(request);
}

namespace {
// Shows what the console runner reports as a plain critical box with the application title.
class MessageBoxRunnerReport : public core::RunnerReport {
public:
    void Report(const QString& text) override { MsgBox(text, vbCritical, ApplicationTitle()); }
};
}  // namespace

void InstallRunnerReports() {
    // Static, so the installed report outlives every caller; each report becomes a critical box.
    static MessageBoxRunnerReport report;
    core::SetRunnerReports(&report);
}

}  // namespace common
