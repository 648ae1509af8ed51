/*
 * Checks that visible labels can be read. Each label's text is measured as the label lays it out
 * and compared with its contents rectangle, and each widget stacked later is tested for cutting
 * into the text's aligned rectangle. UnreadableTexts gathers one message per problem.
 * ExpectReadable first runs pending events so sizes are current, saves a picture when PW_SHOT_DIR
 * is set, and turns any messages into one test failure.
 */
#include "support/text_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The room the label's text takes, laid out as the label lays it out.
QSize TextSize(const QLabel* label) {
    const QRect box = label->contentsRect();
    // The margin counts on both sides; a negative indent is counted as none here.
    const int margin = label->margin() * 2 + (label->indent() > 0 ? label->indent() : 0);
    // At least 1, so a label squeezed to nothing still gives a positive wrapping width.
    const int width = std::max(1, box.width() - margin);
    const QString text = label->text();
    // AutoText counts as rich only when Qt's guess says the text might be rich, as QLabel decides
    // it.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // With no document margin the measured size is the text alone, comparable with the
        // contents rectangle.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap()) doc.setTextWidth(width);
        return doc.size().toSize();
    }
    const QFontMetrics fm(label->font());
    // A very tall rectangle lets wrapped text grow downward freely, so only the width constrains
    // it.
    if (label->wordWrap())
        return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | int(label->alignment()), text).size();
    return fm.size(0, text);
}

// Widgets drawn above `w`: later siblings of it and of each of its ancestors up to `top`.
QList<QWidget*> Above(QWidget* w, QWidget* top) {
    QList<QWidget*> out;
    // Walks up one level at a time; at each level, the children listed after the current widget
    // are the ones stacked above it.
    for (QWidget* at = w; at && at != top; at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        if (!parent) break;
        bool after = false;
        for (QObject* o : parent->children()) {
            if (o == at) {
                after = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(o);
            if (after && sibling && sibling->isVisible() && !sibling->isWindow()) out << sibling;
        }
    }
    return out;
}

}  // namespace

QStringList UnreadableTexts(QWidget* top) {
    QStringList problems;
    for (QLabel* label : top->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        const QString name = (label->objectName().isEmpty() ? QStringLiteral("label") : label->objectName()) +
                             " \"" + label->text().left(40) + "\"";
        const QSize need = TextSize(label);
        const QRect box = label->contentsRect();
        // One pixel of slack on each side absorbs rounding between the measured and the laid-out
        // sizes.
        if (need.width() > box.width() + 1 || need.height() > box.height() + 1)
            problems << QStringLiteral("%1 needs %2x%3 in a box of %4x%5")
                            .arg(name)
                            .arg(need.width())
                            .arg(need.height())
                            .arg(box.width())
                            .arg(box.height());
        // The text's own rectangle, in the top widget's coordinates.
        QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                         need.boundedTo(box.size()), box);
        // alignedRect works in the label's own coordinates; only the corner is mapped, and the
        // size stays.
        text = QRect(label->mapTo(top, text.topLeft()), text.size());
        for (QWidget* above : Above(label, top)) {
            if (above->isAncestorOf(label)) continue;
            // The covering widget's whole rectangle in top's coordinates; its shape or
            // transparency is not considered.
            const QRect r(above->mapTo(top, QPoint(0, 0)), above->size());
            // A panel laid over a whole text hides it on purpose (a page's other state); one
            // that covers part of it cuts the text.
            if (r.intersects(text) && !r.contains(text))
                problems << QStringLiteral("%1 is covered by %2").arg(name, above->objectName().isEmpty()
                                                                          ? QString::fromLatin1(above->metaObject()->className())
                                                                          : above->objectName());
        }
    }
    return problems;
}

void ExpectReadable(QWidget* top, const QString& name) {
    QApplication::processEvents();
    SaveShot(top, name);
    const QStringList problems = UnreadableTexts(top);
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
}

void SaveShot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("PW_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    widget->grab().save(dir + "/" + name + ".png");
}

}  // namespace testsupport
