#include "support/fake_wizard_host.h"
#include <QPushButton>
#include <QWidget>

namespace testsupport {

using wizard::Page;

FakeWizardHost::FakeWizardHost() : window_(std::make_unique<QWidget>()) {
    window_->setObjectName("frmMain");
    window_->resize(640, 480);
    for (int i = int(Page::Welcome); i <= int(Page::Finish); ++i) {
        const auto page = Page(i);
        auto* panel = new QWidget(window_.get());
        panel->setObjectName(wizard::PageObjectName(page));
        panel->setGeometry(0, 0, 640, 420);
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

QWidget* FakeWizardHost::HostWindow() { return window_.get(); }
QWidget* FakeWizardHost::Panel(Page page) { return panels_.at(page); }
bool FakeWizardHost::IsPageVisible(Page page) { return !panels_.at(page)->isHidden(); }
void FakeWizardHost::ShowPage(Page page) {
    calls << "ShowPage(" + wizard::PageObjectName(page) + ")";
    panels_.at(page)->show();
}
void FakeWizardHost::HidePage(Page page) {
    calls << "HidePage(" + wizard::PageObjectName(page) + ")";
    panels_.at(page)->hide();
}
void FakeWizardHost::ShowOnly(Page page) {
    for (auto& [p, panel] : panels_) panel->setHidden(p != page);
}
QPushButton* FakeWizardHost::cmdNext() { return next_; }
QPushButton* FakeWizardHost::cmdBack() { return back_; }
QPushButton* FakeWizardHost::cmdCancel() { return cancel_; }
wizard::Session& FakeWizardHost::State() { return session; }
audio::AudioRecord& FakeWizardHost::Recorder() {
    return recorderOverride ? *recorderOverride : recorder;
}
audio::AudioPlay& FakeWizardHost::Player() { return player; }
void FakeWizardHost::ShowTutorialPage() { calls << "ShowTutorialPage"; }
void FakeWizardHost::RunNext() {
    calls << "RunNext";
    if (onRunNext) onRunNext();
}
void FakeWizardHost::DisableWaveformButtons(bool enable) {
    calls << QString("DisableWaveformButtons(%1)").arg(enable ? "true" : "false");
}
bool FakeWizardHost::LoadWaveform() {
    calls << "LoadWaveform";
    return loadWaveform ? loadWaveform() : true;
}
void FakeWizardHost::ShowLoadedWaveform() { calls << "ShowLoadedWaveform"; }

}  // namespace testsupport
