#include "support/app_state.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

void ClearQuitRequest() {
    // exec() starts by clearing the mark and clears it again when its loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

bool QuitRequested() {
    // A nested loop started while the mark is set returns -1 at once, before its first turn.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    return probe.exec() == -1;
}

}  // namespace testsupport
