#include "core/process_launcher.h"

#include <QEventLoop>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace core {

namespace {

class QProcessLauncher : public ProcessLauncher {
public:
    ProcessOutcome Run(const ProcessRequest& request, const OutputSink& output) override {
        ProcessOutcome outcome;
        if (request.program.isEmpty()) return outcome;
        QProcess process;
        process.setProgram(request.program);
        process.setArguments(request.args);
        if (!request.environment.isEmpty()) process.setProcessEnvironment(request.environment);
        process.setStandardInputFile(QProcess::nullDevice());
        if (request.captureOutput) {
            process.setProcessChannelMode(QProcess::MergedChannels);
        } else {
            // Nobody reads the child's console output; it must not pile up in memory.
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
        }

        if (request.endWithParent) {
            // Killed or crashed, this program takes the child with it. A parent that was gone
            // before the request took effect ends the child at once.
            const pid_t parent = ::getpid();
            process.setChildProcessModifier([parent] {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent) ::_exit(127);
            });
        }

        // Woken only by the child's output and its end: a quiet child costs nothing, and every
        // event of the program (timers, clicks, repaints) runs meanwhile.
        QEventLoop loop;
        const auto drain = [&] {
            if (!request.captureOutput) return;
            // Output that arrived while a handler ran its own events is taken in the same pass.
            while (process.bytesAvailable() > 0) {
                const QByteArray bytes = process.readAll();
                if (output) output(bytes);
            }
        };
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, drain);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);

        process.start();
        if (!process.waitForStarted(-1)) return outcome;
        outcome.started = true;
        // The end is reported by the event loop only; a child that ended already is not waited for.
        if (process.state() != QProcess::NotRunning) loop.exec();
        drain();
        outcome.crashed = process.exitStatus() == QProcess::CrashExit;
        outcome.exitCode = outcome.crashed ? -1 : process.exitCode();
        return outcome;
    }
};

QProcessLauncher g_realLauncher;
ProcessLauncher* g_launcher = nullptr;

}  // namespace

ProcessLauncher& Launcher() { return g_launcher ? *g_launcher : g_realLauncher; }
void SetLauncher(ProcessLauncher* launcher) { g_launcher = launcher; }

QProcessEnvironment ConsoleEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

}  // namespace core
