/*
 * Builds a real top-level widget with one hidden panel per page and three bottom buttons, then
 * answers the host interface from those widgets. Page visibility and button state are read back
 * from the widgets, so a test sees what a page did on screen. Calls that move pages or leave the
 * window are appended to calls as text, and the optional std::function members let a fixture
 * replace their default behaviour.
 */
#include "support/fake_wizard_host.h"
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace testsupport {

using pagehost::Page;

FakeWizardHost::FakeWizardHost() : window_(std::make_unique<QWidget>()) {
    window_->setObjectName("frmMain");
    window_->resize(640, 480);
    // Each integer from Welcome to Finish is cast to Page and gets a panel; every later lookup
    // uses map::at, which throws std::out_of_range for a page that got none.
    for (int i = int(Page::Welcome); i <= int(Page::Finish); ++i) {
        const auto page = Page(i);
        // Panels and buttons are children of window_, so destroying window_ deletes them; panels_
        // and the button members hold only raw pointers.
        auto* panel = new QWidget(window_.get());
        panel->setObjectName(pagehost::PageObjectName(page));
        panel->setGeometry(0, 0, 640, 420);
        // Every page has a heading of the main window's at its top, as in the real window.
        auto* heading = new QLabel(QStringLiteral("Heading of ") + panel->objectName(), panel);
        heading->setObjectName("lblHeading");
        panel->hide();
        panels_[page] = panel;
    }
    next_ = new QPushButton("&Next >", window_.get());
    next_->setObjectName("cmdNext");
    back_ = new QPushButton("< &Back", window_.get());
    back_->setObjectName("cmdBack");
    cancel_ = new QPushButton("&Exit", window_.get());
    cancel_->setObjectName("cmdCancel");
}

FakeWizardHost::~FakeWizardHost() = default;

QWidget* FakeWizardHost::OwnerWindow() { return window_.get(); }
QWidget* FakeWizardHost::Panel(Page page) { return panels_.at(page); }
bool FakeWizardHost::IsPageVisible(Page page) { return !panels_.at(page)->isHidden(); }
void FakeWizardHost::ShowPage(Page page) {
    calls << "ShowPage(" + pagehost::PageObjectName(page) + ")";
    panels_.at(page)->show();
}
void FakeWizardHost::HidePage(Page page) {
    calls << "HidePage(" + pagehost::PageObjectName(page) + ")";
    panels_.at(page)->hide();
}
void FakeWizardHost::ShowOnly(Page page) {
    // Sets each panel's hidden flag directly and logs nothing, so a test can arrange a starting
    // page without adding entries to calls.
    for (auto& [p, panel] : panels_) panel->setHidden(p != page);
}
bool FakeWizardHost::EnterPage(Page page) {
    calls << "EnterPage(" + pagehost::PageObjectName(page) + ")";
    // When enterPage is set it decides both the answer and whether the panel shows; otherwise the
    // panel shows and the answer is true.
    if (enterPage) return enterPage(page);
    panels_.at(page)->show();
    return true;
}
void FakeWizardHost::EnableNext(bool enable) { next_->setEnabled(enable); }
void FakeWizardHost::EnableBack(bool enable) { back_->setEnabled(enable); }
void FakeWizardHost::EnableExit(bool enable) { cancel_->setEnabled(enable); }
bool FakeWizardHost::IsNextEnabled() { return next_->isEnabled(); }
void FakeWizardHost::SetNextCaption(const QString& caption) { next_->setText(caption); }
void FakeWizardHost::FocusNext() { next_->setFocus(); }
pagehost::Session& FakeWizardHost::State() { return session; }
audio::AudioRecord& FakeWizardHost::Recorder() {
    // The override pointer is never deleted here, so whatever it points to must stay alive while
    // the host uses it.
    return recorderOverride ? *recorderOverride : recorder;
}
audio::AudioPlay& FakeWizardHost::Player() { return playerOverride ? *playerOverride : player; }
void FakeWizardHost::ShowTutorialPage() { calls << "ShowTutorialPage"; }
void FakeWizardHost::StartHelp(const QString& topicUrl) { calls << "StartHelp(" + topicUrl + ")"; }
void FakeWizardHost::SetCdProgramRunning(bool running) {
    calls << QStringLiteral("SetCdProgramRunning(%1)").arg(running ? "true" : "false");
}
void FakeWizardHost::ShowDialogHelp(QWidget* dialog, const QString& topicUrl, const QRect& frame) {
    calls << "ShowDialogHelp(" + topicUrl + ")";
    dialogHelpOwner = dialog;
    dialogHelpFrame = frame;
}
bool FakeWizardHost::UnloadMainWindow() {
    calls << "UnloadMainWindow";
    return unloadAnswer;
}
void FakeWizardHost::ResetPlatterwise() { calls << "ResetPlatterwise"; }
void FakeWizardHost::UnloadTrackMarks() {
    calls << "UnloadTrackMarks";
    if (unloadTrackMarks) unloadTrackMarks();
}
void FakeWizardHost::MakeAudioCD() {
    calls << "MakeAudioCD";
    if (makeAudioCD) makeAudioCD();
}
void FakeWizardHost::RunNext() {
    calls << "RunNext";
    if (onRunNext) onRunNext();
}

}  // namespace testsupport
