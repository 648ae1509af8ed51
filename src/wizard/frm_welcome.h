#pragma once
class QWidget;

namespace wizard {

// The first-run welcome dialog, window-modal over the main window; false when the user did not
// agree.
bool ShowWelcomeDialog(QWidget* owner);

}  // namespace wizard
