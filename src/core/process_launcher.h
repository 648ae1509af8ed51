#pragma once
// Starting child programs. Every child starts through one launcher, which tests replace with a
// scripted fake. A child is always a program and an argument vector, never a shell line.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace core {

// How a child program ended.
struct ProcessOutcome {
    bool started = false;  // false: the program could not be started, nothing ran
    bool crashed = false;  // ended by a signal
    int exitCode = -1;     // its exit code when it ended normally; -1 when it did not start or crashed
};

struct ProcessRequest {
    QString program;
    QStringList args;
    // The child's environment; an empty one leaves the program's own environment to the child.
    QProcessEnvironment environment;
    // True: standard output and standard error on one pipe, handed on as they arrive. False:
    // nobody reads them, both go to the null device.
    bool captureOutput = false;
    // True: the child ends (SIGTERM) when this program ends, also by a kill or a crash. For hidden
    // console tools, whose half-made output nobody would read; a program with a window of its
    // own is left to its user.
    bool endWithParent = false;
};

using OutputSink = std::function<void(const QByteArray& bytes)>;

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program and returns once it has ended. While it runs the program's events are
    // handled (timers, windows, the output), without spending processor time while the child is
    // quiet. Output goes to `output` in the order the child wrote it.
    virtual ProcessOutcome Run(const ProcessRequest& request, const OutputSink& output) = 0;
};

// The program-wide launcher: the real one (QProcess) unless one was installed.
ProcessLauncher& Launcher();
void SetLauncher(ProcessLauncher* launcher);  // nullptr restores the real one

// The environment of a console tool whose output is parsed: the program's own environment with
// LC_ALL=C.UTF-8, so its numbers and messages do not follow the user's language. A program with
// a window of its own keeps the user's locale (an empty environment).
QProcessEnvironment ConsoleEnvironment();

}  // namespace core
