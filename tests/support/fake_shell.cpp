/*
 * Scripted shell for tests: while it exists it is the shell service, each call is appended to its
 * public lists, and answers come from its queue and flags.
 */
#include "support/fake_shell.h"

namespace testsupport {

FakeShell::FakeShell() { common::SetShellService(this); }
FakeShell::~FakeShell() { common::SetShellService(nullptr); }

QString FakeShell::BrowseForFolder(QWidget*, const QString& title) {
    browseTitles << title;
    // Answers are taken front first, and once the queue is empty every further call returns a null
    // QString.
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

bool FakeShell::OpenUrl(const QString& target) {
    opened << target;
    return openResult;
}

bool FakeShell::StartDetached(const QString& program, const QStringList& args) {
    started.append({program, args});
    return startResult;
}

}  // namespace testsupport
