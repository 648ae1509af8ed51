#pragma once
// A stand-in for the main window: one real window with a real panel per page, the four bottom
// buttons, a scripted recorder and player, the shared session, and logs of the calls pages make
// into the main window.
#include "support/fake_recorder.h"
#include "wizard/session.h"
#include "wizard/wizard_host.h"
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QPushButton;
class QWidget;

namespace testsupport {

class FakeWizardHost : public wizard::WizardHost {
public:
    FakeWizardHost();
    ~FakeWizardHost() override;

    QWidget* HostWindow() override;
    QWidget* Panel(wizard::Page page) override;
    bool IsPageVisible(wizard::Page page) override;
    void ShowPage(wizard::Page page) override;
    void HidePage(wizard::Page page) override;
    QPushButton* cmdNext() override;
    QPushButton* cmdBack() override;
    QPushButton* cmdCancel() override;
    wizard::Session& State() override;
    audio::AudioRecord& Recorder() override;
    audio::AudioPlay& Player() override;
    void ShowTutorialPage() override;
    void RunNext() override;
    void DisableWaveformButtons(bool enable) override;
    bool LoadWaveform() override;
    void ShowLoadedWaveform() override;

    // Shows exactly this page (every other panel hidden).
    void ShowOnly(wizard::Page page);

    FakeRecorder recorder;
    // When set, Recorder() answers this one (a real recorder for sound-server tests).
    audio::AudioRecord* recorderOverride = nullptr;
    FakePlayer player;
    wizard::Session session;
    // Every call into the host, in order: "ShowTutorialPage", "RunNext", "LoadWaveform",
    // "ShowLoadedWaveform", "DisableWaveformButtons(false)", "ShowPage(picRecord)", ...
    QStringList calls;
    // LoadWaveform's answer; by default true.
    std::function<bool()> loadWaveform;
    std::function<void()> onRunNext;

    int CountCalls(const QString& name) const { return int(calls.count(name)); }

private:
    std::unique_ptr<QWidget> window_;
    std::map<wizard::Page, QWidget*> panels_;
    QPushButton *next_ = nullptr, *back_ = nullptr, *cancel_ = nullptr;
};

}  // namespace testsupport
