// Starts a child through the program's real launcher and waits for it, as platterwise does for
// its encoders: `launch_helper end|keep PROGRAM [ARGS...]` ("end": the child ends with this
// process). Tests kill this process and look at what happens to the child.
#include "core/process_launcher.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return 2;
    core::ProcessRequest request;
    request.endWithParent = args.takeFirst() == QLatin1String("end");
    request.program = args.takeFirst();
    request.args = args;
    request.captureOutput = true;
    const core::ProcessOutcome outcome = core::Launcher().Run(request, nullptr);
    return outcome.started ? 0 : 1;
}
