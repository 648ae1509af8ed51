#pragma once
// The record page (picRecord): Record, Pause/Resume, Stop, the 1 s clock, the 65 ms level graph,
// the flip pause, the automatic stop and the standby guard.
#include <QObject>

namespace wizard {

class WizardHost;

class RecordPage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls inside host.Panel(Page::Record).
    explicit RecordPage(WizardHost& host, QObject* parent = nullptr);

    void cmdRec_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void timRecord_Timer();
    void timRecordGraph_Timer();
    void StopRecording();
    void WaveFormStep();

    // Page machine and start-up hooks.
    void SetGraphTimerEnabled(bool on);           // timRecordGraph
    void SetPauseButtonVisible(bool visible);     // cmdPause
    void SetStatus(const QString& text);          // lblRecStatus
    void SetRecordedCaption(const QString& text); // mblRecorded
    void SetRemainCaption(const QString& text);   // mblRemain
    void FocusRecordButton();
    // The standby guard: whether it is held, and its release at exit or reset.
    bool StandbyGuardInstalled() const;
    void RemoveStandbyGuard();

private:
    WizardHost& host_;
};

}  // namespace wizard
