#pragma once
// Scripted process launcher: each run takes the next script (outcome and output chunks; started
// with exit code 0 and no output when none is left) and is recorded with its program, arguments
// and environment.
#include "core/process_launcher.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace testsupport {

class FakeLauncher : public core::ProcessLauncher {
public:
    FakeLauncher();   // installs itself as the program-wide launcher
    ~FakeLauncher() override;  // restores the real one

    struct Script {
        core::ProcessOutcome outcome{true, false, 0};
        QList<QByteArray> output;  // handed on one by one, only to a run that captures output
    };
    QList<Script> scripts;  // next runs, front first
    QList<core::ProcessRequest> runs;  // every run, in order
    // Called between two output chunks (and once before the first): lets a test act while the
    // "child" runs.
    std::function<void(const core::ProcessRequest&)> whileRunning;

    core::ProcessOutcome Run(const core::ProcessRequest& request, const core::OutputSink& output) override;
};

}  // namespace testsupport
