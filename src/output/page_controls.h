#pragma once
// Small builders the output pages share.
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

// A hidden area below the page's heading (progress or error panels).
inline QWidget* AddSubPanel(QWidget* panel, const char* name) {
    auto* w = new QWidget(panel);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, 56, kPageWidth, kPageHeight - 56);
    w->hide();
    return w;
}

}  // namespace output
