#pragma once
// The open-file dialog behind a seam, so tests answer it.
#include <QString>

class QWidget;

namespace cdwriter {

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file's full path; empty when the user cancelled. `filter` pairs a description
    // with its patterns: "Description|*.a; *.b".
    virtual QString OpenFile(QWidget* owner, const QString& title, const QString& filter) = 0;
};

// The desktop's file dialog; extensions match in any letter case.
class DialogFilePicker : public FilePicker {
public:
    QString OpenFile(QWidget* owner, const QString& title, const QString& filter) override;
};

}  // namespace cdwriter
