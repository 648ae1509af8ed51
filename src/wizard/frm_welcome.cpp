#include "wizard/frm_welcome.h"

namespace wizard {

bool ShowWelcomeDialog(QWidget*) {
    // The dialog with its pages and agreement.
    return true;
}

}  // namespace wizard
