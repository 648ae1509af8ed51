#pragma once
// Whether what a window shows can be read: every visible label's text fits its box at its font,
// and no visible widget stacked above a label covers part of its text (a panel over the whole
// text hides it on purpose).
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// One line per label whose text is cut or covered, naming the label and why; empty when all can
// be read. Only visible labels with text count.
QStringList UnreadableTexts(QWidget* top);

// Saves a picture of the widget as it would paint to PW_SHOT_DIR/<name>.png when that variable
// is set (for looking at pages by eye); does nothing otherwise.
void SaveShot(QWidget* widget, const QString& name);

// After the events run: the shot as above, and a test failure naming `name` and every
// unreadable text of `top`.
void ExpectReadable(QWidget* top, const QString& name);

}  // namespace testsupport
