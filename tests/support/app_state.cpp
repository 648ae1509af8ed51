#include "support/app_state.h"

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

void ClearQuitRequest() {
    // exec() starts by clearing the mark and clears it again when its loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace testsupport
