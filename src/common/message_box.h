#pragma once
// Every message box of the programs goes through one service, so that tests can script the
// answers and read what was shown.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace common {

// Styles and answers as the old programs numbered them.
enum MsgStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbYesNoCancel = 3, vbYesNo = 4,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton2 = 256,
};
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct MessageRequest {
    QString prompt;
    int style = 0;
    QString title;
    int positionMode = 7;   // 0..7, see MessageBoxPosition; -1 for a plain (unpositioned) box
    bool positioned = true; // false: the platform's plain box
    QWidget* owner = nullptr;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the box and returns the answer (vbOK, vbCancel, vbYes, vbNo).
    virtual int Show(const MessageRequest& request) = 0;
};

// The program-wide service; a real QMessageBox service unless one was installed.
MessageService& Messages();
void SetMessageService(MessageService* service);  // nullptr restores the real one

// The application title ("Quorvane Media Platterwise"; the CD program sets its own).
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The main window the positioned box centres on and tests visibility of.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// The CD program's boxes: always positioned and "**" always resolved, whatever the state of the
// main window (no plain box while it is hidden, no forced work-area centre while it is minimised).
void SetAlwaysPositioned(bool always);

// Top-left corner of a box of `box` size for position mode 0..7 (halves rounded to even).
QPoint MessageBoxPosition(int mode, const QRect& workArea, const QRect& owner, const QSize& box);

// The positioned box. A title of "**" becomes the application title and is written back; with
// the main window minimised the mode becomes 6 and is written back.
int MsgBoxPositioned(const QString& prompt, int style, QString& title, const QString& helpFile,
                     int helpContext, int& positionMode);
// Convenience for the usual call (mode 7, no help).
int MsgBoxPositioned(const QString& prompt, int style, const QString& title);
// The platform's plain box.
int MsgBox(const QString& prompt, int style, const QString& title);

// Makes the runner's reports boxes program-wide; a program with windows calls it at start-up.
void InstallRunnerReports();

}  // namespace common
