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
// Moves or copies `sources` into the folder `destination`; "" on success, "Move canceled." when
// the user cancelled, else an error text.
QString ShellFileOperation(const QStringList& sources, const QString& destination, int operation,
                           int flags, const QString& progressTitle);
// Last error recorded by ShellExecuteWithErrors (number and text).
struct ShellError { long number = 0; QString description; };
ShellError LastShellError();
bool ShellExecuteWithErrors(const QString& file, int windowStyle, const QString& parameters,
                            const QString& workingFolder, const QString& verb, QWidget* owner);
void ShowCriticalError(const QString& component, const QString& details);

}  // namespace common
