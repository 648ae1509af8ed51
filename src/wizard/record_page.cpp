#include "wizard/record_page.h"
#include "wizard/wizard_host.h"

// Placeholder until the record page lands.
namespace wizard {
RecordPage::RecordPage(WizardHost& host, QObject* parent) : QObject(parent), host_(host) {}
void RecordPage::cmdRec_Click() {}
void RecordPage::cmdPause_Click() {}
void RecordPage::cmdStop_Click() {}
void RecordPage::timRecord_Timer() {}
void RecordPage::timRecordGraph_Timer() {}
void RecordPage::StopRecording() {}
void RecordPage::WaveFormStep() {}
void RecordPage::SetGraphTimerEnabled(bool) {}
void RecordPage::SetPauseButtonVisible(bool) {}
void RecordPage::SetStatus(const QString&) {}
void RecordPage::SetRecordedCaption(const QString&) {}
void RecordPage::SetRemainCaption(const QString&) {}
void RecordPage::FocusRecordButton() {}
bool RecordPage::StandbyGuardInstalled() const { return false; }
void RecordPage::RemoveStandbyGuard() {}
}  // namespace wizard
