#pragma once
// Scripted desktop shell: folder-picker answers come from a queue ("" = cancelled when empty),
// and every OpenUrl / StartDetached call is recorded with its arguments.
#include "common/shell.h"
#include <QList>
#include <QStringList>

namespace testsupport {

class FakeShell : public common::ShellService {
public:
    FakeShell();   // installs itself as the program-wide shell
    ~FakeShell() override;  // restores the real one

    QString BrowseForFolder(QWidget* owner, const QString& title) override;
    bool OpenUrl(const QString& target) override;
    bool StartDetached(const QString& program, const QStringList& args) override;

    QStringList folderAnswers;      // next folder-picker answers, front first
    QStringList browseTitles;       // titles the picker was shown with
    QStringList opened;             // every OpenUrl target, in order
    struct Started { QString program; QStringList args; };
    QList<Started> started;         // every StartDetached call, in order
    bool openResult = true;         // what OpenUrl answers
    bool startResult = true;        // what StartDetached answers
};

}  // namespace testsupport
