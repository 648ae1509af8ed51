#pragma once
// Small builders the output pages share.
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QWidget>

namespace output {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 440;

// An option button in the page's column of options (row 0 at the top).
inline QRadioButton* AddOption(QWidget* panel, const char* name, const QString& caption, int row) {
    auto* option = new QRadioButton(caption, panel);
    option->setObjectName(QString::fromLatin1(name));
    option->setGeometry(32, 64 + 30 * row, 560, 26);
    return option;
}

// An editable save-in box that completes folder names as they are typed (in place of the shell's
// auto-completion); typing stays free, nothing is inserted into the list.
inline void MakeFolderBox(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    auto* folders = new QFileSystemModel(box);
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    box->setCompleter(new QCompleter(folders, box));
}

// A hidden area below the page's heading (progress or error panels).
inline QWidget* AddSubPanel(QWidget* panel, const char* name, int top) {
    auto* w = new QWidget(panel);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, top, kPageWidth, kPageHeight - top);
    w->hide();
    return w;
}

// Names a control after its old name and puts it at its place.
template <typename W>
W* Place(W* widget, const char* name, int x, int y, int w, int h) {
    if (name) widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A fixed text (word-wrapped when it does not fit).
inline QLabel* AddText(QWidget* parent, const QString& text, int x, int y, int w, int h,
                       const char* name = nullptr) {
    auto* label = Place(new QLabel(text, parent), name, x, y, w, h);
    label->setWordWrap(true);
    return label;
}

// The line under the heading the main window gives every page.
inline QLabel* AddSubheading(QWidget* panel, const QString& line) { return AddText(panel, line, 24, 48, 592, 20); }

}  // namespace output
