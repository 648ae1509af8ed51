#include "wizard/profile_page.h"
#include "wizard/wizard_host.h"

// Placeholder until the profile page lands.
namespace wizard {
ProfilePage::ProfilePage(WizardHost& host, QObject* parent) : QObject(parent), host_(host) {}
void ProfilePage::LoadProfiles() {}
void ProfilePage::lstProfiles_Click() {}
void ProfilePage::AddProfile_Click() {}
void ProfilePage::cmdEditProfile_Click() {}
void ProfilePage::cmdDeleteProfile_Click() {}
void ProfilePage::lblRecLocation_Click() {}
void ProfilePage::CalcRecSpace(int) {}
int ProfilePage::SelectedIndex() const { return -1; }
int ProfilePage::ProfileCount() const { return 0; }
void ProfilePage::SaveLastUsed() {}
}  // namespace wizard
