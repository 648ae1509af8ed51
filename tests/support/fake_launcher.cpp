/*
 * Stands in for the program-wide process launcher while it lives. It answers each run from the
 * scripts in order and records the run.
 */
#include "support/fake_launcher.h"

namespace testsupport {

FakeLauncher::FakeLauncher() { core::SetLauncher(this); }
FakeLauncher::~FakeLauncher() { core::SetLauncher(nullptr); }

core::ProcessOutcome FakeLauncher::Run(const core::ProcessRequest& request, const core::OutputSink& output) {
    runs << request;
    const Script script = scripts.isEmpty() ? Script{} : scripts.takeFirst();
    // A script that did not start returns at once, with no output and no whileRunning call.
    if (!script.outcome.started) return script.outcome;
    if (whileRunning) whileRunning(request);
    for (const QByteArray& chunk : script.output) {
        if (request.captureOutput && output) output(chunk);
        if (whileRunning) whileRunning(request);
    }
    return script.outcome;
}

}  // namespace testsupport
