#pragma once
// A wrapped text line in a page's column of texts.
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace wizard {

inline QLabel* AddText(QVBoxLayout* layout, const QString& text, bool bold = false,
                       int pointDelta = 0) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (bold || pointDelta) {
        QFont f = label->font();
        f.setBold(bold);
        if (pointDelta) f.setPointSize(f.pointSize() + pointDelta);
        label->setFont(f);
    }
    layout->addWidget(label);
    return label;
}

}  // namespace wizard
