// Placeholders so that the tree links while the shared services are written; removed by them.
#include "common/files.h"
#include "common/message_box.h"
#include "common/numbers.h"
#include "common/process.h"
#include "common/shell.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace common {
double Val(const QString& t) { return t.trimmed().toDouble(); }
int64_t CInt(double v) { return static_cast<int64_t>(std::nearbyint(v)); }
double Int(double v) { return std::floor(v); }
// Positions count from 1. indexOf's -1 for "not found" becomes 0, so InStr("abcabc", "c", 4)
// searches from index 3, finds index 5 and answers 6.
int InStr(const QString& t, const QString& f, int s) { return t.indexOf(f, s - 1) + 1; }
// The start counts from 1: Mid("abcdef", 2, 3) takes mid(1, 3), which is "bcd".
QString Mid(const QString& t, int s, int l) { return t.mid(s - 1, l); }
QString TrimBlanks(const QString& t) { return t.trimmed(); }
QString UCase(const QString& t) { return t.toUpper(); }
QString NumberText(double v) { return QString::number(v); }

// 0 means no override, and GetWindowsMajorVersion then answers 6.
static int g_ver = 0;
// Ends in a separator, so callers append file names directly.
QString UserDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvane/Media Platterwise/"; }
int GetWindowsMajorVersion() { return g_ver ? g_ver : 6; }
void SetWindowsMajorVersionForTesting(int v) { g_ver = v; }
bool IsNotNumber(const QString& t) { bool ok; t.toDouble(&ok); return !ok; }
// A path without '/' comes back whole: lastIndexOf gives -1, and -1 + 1 starts at 0.
QString GetFileNameFromPath(const QString& p) { return p.mid(p.lastIndexOf('/') + 1); }
void OpenDocument(const QString&) {}
int ShellOpenFile(const QString&) { return 1; }
QString FormatDuration(int s) { return QString::number(s); }
QString FormatFileSize(double b) { return QString::number(b) + " bytes"; }
// Halves go up: RoundTo(1.25, 1) is floor(12.5 + 0.5) / 10 = 1.3, and RoundTo(-1.25, 1) is
// floor(-12.5 + 0.5) / 10 = -1.2.
double RoundTo(double v, int d) { double m = std::pow(10, d); return std::floor(v * m + 0.5) / m; }
// "" stays "", "a/" stays as it is, and "a" becomes "a/".
QString AddBackslash(const QString& p) { return (p.isEmpty() || p.endsWith('/')) ? p : p + "/"; }
bool IsFolderWritable(const QString& f) { return QFileInfo(f).isWritable(); }
bool FolderExists(const QString& p) { return QFileInfo::exists(p); }
bool FileExists(const QString& p) { return QFileInfo(p).isFile(); }
void DeleteFileQuietly(const QString& p) { QFile::remove(p); }
QString GetShortPath(const QString& p) { return p; }
QString TemporaryFolder() { return QDir::tempPath() + "/"; }
QString ProgramFolder() { return QDir::currentPath() + "/"; }

// Answers every box with vbOK without showing anything.
class NullMessages : public MessageService { public: int Show(const MessageRequest&) override { return vbOK; } };
static NullMessages g_null; static MessageService* g_msg = nullptr; static QString g_title = "Quorvane Media Platterwise"; static QWidget* g_main = nullptr;
// With no service set, or after SetMessageService(nullptr), boxes go to the silent g_null.
MessageService& Messages() { return g_msg ? *g_msg : g_null; }
void SetMessageService(MessageService* s) { g_msg = s; }
void SetApplicationTitle(const QString& t) { g_title = t; }
QString ApplicationTitle() { return g_title; }
void SetMainWindow(QWidget* w) { g_main = w; }
QWidget* MainWindow() { return g_main; }
QPoint MessageBoxPosition(int, const QRect&, const QRect&, const QSize&) { return {}; }
// Copies prompt, style, title and position mode into one MessageRequest and returns the service's
// answer.
int MsgBoxPositioned(const QString& p, int s, QString& t, const QString&, int, int& m) { MessageRequest r; r.prompt = p; r.style = s; r.title = t; r.positionMode = m; return Messages().Show(r); }
// Copies the title because the full overload takes it by non-const reference, and passes position
// mode 7 the same way.
int MsgBoxPositioned(const QString& p, int s, const QString& t) { QString tt = t; int m = 7; return MsgBoxPositioned(p, s, tt, {}, 0, m); }
// Like the positioned form, but marks the request as not positioned.
int MsgBox(const QString& p, int s, const QString& t) { MessageRequest r; r.prompt = p; r.style = s; r.title = t; r.positioned = false; return Messages().Show(r); }

// Every desktop request fails here: no folder chosen, nothing opened, nothing started.
class NullShell : public ShellService { public:
  QString BrowseForFolder(QWidget*, const QString&) override { return {}; }
  bool OpenUrl(const QString&) override { return false; }
  bool StartDetached(const QString&, const QStringList&) override { return false; } };
static NullShell g_nshell; static ShellService* g_shell = nullptr;
// SetShellService(nullptr) returns calls to g_nshell.
ShellService& Shell() { return g_shell ? *g_shell : g_nshell; }
void SetShellService(ShellService* s) { g_shell = s; }
QString BrowseForFolder(QWidget* o, const QString& t) { return Shell().BrowseForFolder(o, t); }
QString GetSpecialFolderPath(int) { return {}; }
QString ShellFileOperation(const QStringList&, const QString&, int, int, const QString&) { return "1"; }
ShellError LastShellError() { return {}; }
bool ShellExecuteWithErrors(const QString&, int, const QString&, const QString&, const QString&, QWidget*) { return false; }
void ShowCriticalError(const QString&, const QString&) {}

// Joins program and arguments with single spaces and no quoting, so a round trip through
// SplitCommandLine keeps only parts without spaces.
QString QuoteCommandLine(const QString& p, const QStringList& a) { return (QStringList{p} + a).join(' '); }
// split never returns an empty list, so takeFirst always has an element; an empty command gives
// program "" and no arguments.
bool SplitCommandLine(const QString& c, QString& p, QStringList& a) { a = c.split(' '); p = a.takeFirst(); return true; }
bool ShellModal(const QString&, const QStringList&, int) { return false; }
void WaitForProcess(qint64) {}
DOSOutputs::DOSOutputs(QObject* parent) : QObject(parent) {}
// Rebuilt from program_ and args_ on each call, so it follows SetCommand and SetCommandLine.
QString DOSOutputs::CommandLine() const { return QuoteCommandLine(program_, args_); }
void DOSOutputs::SetCommandLine(const QString& c) { SplitCommandLine(c, program_, args_); }
void DOSOutputs::SetCommand(const QString& p, const QStringList& a) { program_ = p; args_ = a; }
QString DOSOutputs::Outputs() const { return outputs_; }
QString DOSOutputs::ExecuteCommand(const QString&) { return {}; }
QString DOSOutputs::ExecuteCommand(const QString&, const QStringList&) { return {}; }
}  // namespace common
