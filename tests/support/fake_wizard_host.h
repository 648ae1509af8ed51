#pragma once
// A stand-in for the main window: one real window with a real panel per page, the four bottom
// buttons, a scripted recorder and player, the shared session, and logs of the calls pages make
// into the main window.
#include "support/fake_recorder.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QPushButton;
class QWidget;

namespace testsupport {

class FakeWizardHost : public pagehost::WizardHost {
public:
    FakeWizardHost();
    ~FakeWizardHost() override;

    QWidget* OwnerWindow() override;
    QWidget* Panel(pagehost::Page page) override;
    bool IsPageVisible(pagehost::Page page) override;
    void ShowPage(pagehost::Page page) override;
    void HidePage(pagehost::Page page) override;
    bool EnterPage(pagehost::Page page) override;
    void EnableNext(bool enable) override;
    void EnableBack(bool enable) override;
    void EnableExit(bool enable) override;
    bool IsNextEnabled() override;
    void SetNextCaption(const QString& caption) override;
    void FocusNext() override;
    void RunNext() override;
    pagehost::Session& State() override;
    audio::AudioRecord& Recorder() override;
    audio::AudioPlay& Player() override;
    void ShowTutorialPage() override;
    void StartHelp(const QString& topicUrl) override;
    void ShowDialogHelp(QWidget* dialog, const QString& topicUrl, const QRect& frame) override;
    void SetCdProgramRunning(bool running) override;
    // Logged as "UnloadMainWindow" and "ResetPlatterwise"; the unload answers unloadAnswer.
    bool UnloadMainWindow() override;
    void ResetPlatterwise() override;
    // Logged as "MakeAudioCD"; runs makeAudioCD when set (a fixture's finish page).
    void MakeAudioCD() override;
    std::function<void()> makeAudioCD;
    // Logged as "UnloadTrackMarks"; runs unloadTrackMarks when set (a fixture's waveform page).
    void UnloadTrackMarks() override;
    std::function<void()> unloadTrackMarks;
    bool unloadAnswer = true;

    // The bottom buttons, for tests to read.
    QPushButton* cmdNext() { return next_; }
    QPushButton* cmdBack() { return back_; }
    QPushButton* cmdCancel() { return cancel_; }

    // Shows exactly this page (every other panel hidden).
    void ShowOnly(pagehost::Page page);

    FakeRecorder recorder;
    // When set, Recorder() answers this one (a real recorder for sound-server tests).
    audio::AudioRecord* recorderOverride = nullptr;
    FakePlayer player;
    // When set, Player() answers this one (a real player for sound-server tests).
    audio::AudioPlay* playerOverride = nullptr;
    pagehost::Session session;
    // Every call into the host that moves pages, in order: "ShowTutorialPage", "RunNext",
    // "EnterPage(picWaveform)", "ShowPage(picRecord)", "StartHelp(topic)", ...
    QStringList calls;
    // The last ShowDialogHelp's dialog and frame.
    QWidget* dialogHelpOwner = nullptr;
    QRect dialogHelpFrame;
    // EnterPage's answer for a page; by default the page shows and the answer is true.
    std::function<bool(pagehost::Page)> enterPage;
    std::function<void()> onRunNext;

    int CountCalls(const QString& name) const { return int(calls.count(name)); }

private:
    std::unique_ptr<QWidget> window_;
    std::map<pagehost::Page, QWidget*> panels_;
    QPushButton *next_ = nullptr, *back_ = nullptr, *cancel_ = nullptr;
};

}  // namespace testsupport
