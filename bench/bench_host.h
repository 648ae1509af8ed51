#pragma once
// The least of a main window that a page needs in a benchmark: one hidden panel per page, a
// session, the sound layer's recorder and player; the bottom buttons are not there.
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"

#include <QWidget>
#include <map>
#include <memory>

class BenchHost : public pagehost::WizardHost {
public:
    // The player is made before anything is timed: it connects to the sound server at once.
    BenchHost() : player_(audio::CreatePlayer()) {
        window.resize(640, 480);
        for (int i = 0; i < pagehost::kPageCount; ++i) {
            auto* panel = new QWidget(&window);
            panel->setGeometry(0, 0, 640, 440);
            panel->hide();
            panels_[pagehost::Page(i)] = panel;
        }
    }
    QWidget* OwnerWindow() override { return &window; }
    QWidget* Panel(pagehost::Page page) override { return panels_.at(page); }
    bool IsPageVisible(pagehost::Page page) override { return !panels_.at(page)->isHidden(); }
    void ShowPage(pagehost::Page page) override { panels_.at(page)->show(); }
    void HidePage(pagehost::Page page) override { panels_.at(page)->hide(); }
    bool EnterPage(pagehost::Page page) override {
        ShowPage(page);
        return true;
    }
    void EnableNext(bool) override {}
    void EnableBack(bool) override {}
    void EnableExit(bool) override {}
    bool IsNextEnabled() override { return true; }
    void SetNextCaption(const QString&) override {}
    void FocusNext() override {}
    void RunNext() override {}
    pagehost::Session& State() override { return session; }
    audio::AudioRecord& Recorder() override {
        if (!recorder_) recorder_ = audio::CreateRecorder();
        return *recorder_;
    }
    audio::AudioPlay& Player() override { return *player_; }
    void ShowTutorialPage() override {}
    void StartHelp(const QString&) override {}
    void ShowDialogHelp(QWidget*, const QString&, const QRect&) override {}

    QWidget window;
    pagehost::Session session;

private:
    std::map<pagehost::Page, QWidget*> panels_;
    std::unique_ptr<audio::AudioRecord> recorder_;
    std::unique_ptr<audio::AudioPlay> player_;
};
