/*
 * Shows Qt's open-file dialog for one existing file, with filters built from a
 * description|patterns text.
 */
#include "cdwriter/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace cdwriter {

QString DialogFilePicker::OpenFile(QWidget* owner, const QString& title, const QString& filter) {
    // "Description|*.a; *.b" pairs become the dialog's "Description (*.a *.b)" lines.
    QStringList filters;
    // Parts pair up as description, patterns; a last description without patterns is dropped.
    // "Wave|*.wav; *.WAV" becomes "Wave (*.wav *.WAV)".
    const QStringList parts = filter.split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns.simplified() + ")";
    }
    QFileDialog dialog(owner, title);
    dialog.setNameFilters(filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, true);
    // "*.wav" also finds "TRACK.WAV".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // Modal to its owner window only.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

}  // namespace cdwriter
