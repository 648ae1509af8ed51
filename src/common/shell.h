#pragma once
// Thin layers over the desktop shell: folder picker, opening documents, file copy/move with a
// progress window, shell-open with error texts, and the critical-error box.
#include <QString>
#include <QStringList>

class QWidget;

namespace common {

enum FileOperation : int { FO_MOVE = 1, FO_COPY = 2 };

// Answers of the desktop: replaceable in tests.
class ShellService {
public:
    virtual ~ShellService() = default;
    virtual QString BrowseForFolder(QWidget* owner, const QString& title) = 0;
    // Opens a document, folder or address with the desktop's default application.
    virtual bool OpenUrl(const QString& target) = 0;
    // Starts a program detached (no wait, result only whether it started).
    virtual bool StartDetached(const QString& program, const QStringList& args) = 0;
};
ShellService& Shell();
void SetShellService(ShellService* service);  // nullptr restores the real one

QString BrowseForFolder(QWidget* owner, const QString& title);
// Opens a document, folder or address with the desktop's default application; result ignored.
void OpenDocument(const QString& target);
// 1 for an empty path (nothing opened); above 32 when the desktop opened it; 2 for a missing
// file, 31 when nothing could open it.
int ShellOpenFile(const QString& path);
// The question a move or copy asks while it runs. The operation never asks the user itself: the
// default handler asks with the "Confirm File Replace" box through the message service; a caller
// without a window (or a test) passes its own.
class FileOperationHandler {
public:
    virtual ~FileOperationHandler() = default;
    // True to replace the existing file named `fileName` in the destination folder.
    virtual bool ConfirmReplace(const QString& fileName) = 0;
};
// The default: the Yes/No box, positioned, Yes replaces.
FileOperationHandler& ReplaceQuestionBox();

// Moves or copies `sources` into the folder `destination`; "" on success, "Move canceled." when
// the user cancelled or kept an existing file, else an error text. `handler` answers the replace
// question (nullptr: ReplaceQuestionBox()).
QString ShellFileOperation(const QStringList& sources, const QString& destination, int operation,
                           int flags, const QString& progressTitle,
                           FileOperationHandler* handler = nullptr);
// Last error recorded by ShellExecuteWithErrors (number and text).
struct ShellError { long number = 0; QString description; };
ShellError LastShellError();
bool ShellExecuteWithErrors(const QString& file, int windowStyle, const QString& parameters,
                            const QString& workingFolder, const QString& verb, QWidget* owner);
void ShowCriticalError(const QString& component, const QString& details);

}  // namespace common
