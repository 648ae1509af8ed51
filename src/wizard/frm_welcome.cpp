#include "wizard/frm_welcome.h"

namespace wizard {

bool ShowWelcomeDialog(QWidget*) {
    // The dialog with its pages and agreement; it writes IsFirstRun itself once the user has
    // agreed, so a start that showed no dialog leaves the first run still to come.
    return true;
}

}  // namespace wizard
