#pragma once
// Running other programs: run-and-wait, and the console runner with captured output.
// Programs always run from a program and an argument vector, never through a shell.
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/process_launcher.h"

namespace core {

// What the console runner has to tell the user ("Command Line empty", "File or command not
// found"). The runner never opens a window: a program with windows installs a handler that shows
// the box (common::InstallRunnerReports); without one the texts are only recorded.
class RunnerReport {
public:
    virtual ~RunnerReport() = default;
    virtual void Report(const QString& text) = 0;
};

// Keeps every text in order: the default of a program without windows.
class RecordedReports : public RunnerReport {
public:
    void Report(const QString& text) override { texts << text; }
    QStringList texts;
};

// The program-wide handler: the installed one, else a recording default.
RunnerReport& RunnerReports();
void SetRunnerReports(RunnerReport* handler);  // nullptr restores the recording default

// Display form of a command line (quotes where needed) and its inverse, for showing a command
// to the user and for reading a configured one; never handed to a shell.
QString QuoteCommandLine(const QString& program, const QStringList& args);
// False when the text has an unterminated quote or no program.
bool SplitCommandLine(const QString& commandLine, QString& program, QStringList& args);

// Starts the program through the launcher and waits until it has ended while the program's
// events run. How it ended comes back; `started` is false when it could not be started (then
// nothing was waited for). An empty environment leaves the program's own to the child (a program
// with a window keeps the user's locale); console tools get ConsoleEnvironment() from the caller,
// and end with this program when it is killed or crashes.
ProcessOutcome ShellModal(const QString& program, const QStringList& args,
                          const QProcessEnvironment& environment = {}, int windowStyle = 0);
// Returns when no process with this id exists any more, letting events through meanwhile.
void WaitForProcess(qint64 processId);

// Runs a console program through the launcher, hidden, with stdout and stderr merged on one
// pipe; hands every chunk (at most 256 bytes, whole UTF-8 characters) to ReceiveOutputs while it
// runs, and a last empty chunk at the end. The program's events run while the child is quiet.
class DOSOutputs : public QObject {
    Q_OBJECT
public:
    explicit DOSOutputs(QObject* parent = nullptr);
    QString CommandLine() const;
    void SetCommandLine(const QString& commandLine);
    void SetCommand(const QString& program, const QStringList& args);
    QString Outputs() const;
    // Runs the given command line (when not empty it replaces the stored one) or the stored one.
    QString ExecuteCommand(const QString& commandLine = QString());
    QString ExecuteCommand(const QString& program, const QStringList& args);
    // Where this runner's reports go; nullptr (the default) means RunnerReports().
    void SetReport(RunnerReport* handler) { report_ = handler; }
    // The child's environment for the next runs; empty (the default) leaves the program's own.
    // A tool whose output is parsed gets ConsoleEnvironment().
    void SetEnvironment(const QProcessEnvironment& environment) { environment_ = environment; }
    // How the child of the last run ended (started false: it could not be started).
    ProcessOutcome LastOutcome() const { return outcome_; }

Q_SIGNALS:
    void ReceiveOutputs(QString& CommandOutputs);

private:
    QString program_;
    QStringList args_;
    QString outputs_;
    RunnerReport* report_ = nullptr;
    QProcessEnvironment environment_;
    ProcessOutcome outcome_;
};

}  // namespace core
