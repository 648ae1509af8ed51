#pragma once
// The profile page (picRecordFrom): the recording profiles of profiles.xml, the profile editor,
// the recording folder with its dialog, and the disk-space line.
#include <QObject>
#include <QString>

class QListWidget;

namespace wizard {

class WizardHost;

class ProfilePage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls inside host.Panel(Page::RecordFrom).
    explicit ProfilePage(WizardHost& host, QObject* parent = nullptr);

    void LoadProfiles();
    void lstProfiles_Click();
    void AddProfile_Click();
    void cmdEditProfile_Click();
    void cmdDeleteProfile_Click();
    void lblRecLocation_Click();
    void CalcRecSpace(int minutes);

    int SelectedIndex() const;   // -1 when nothing is selected
    int ProfileCount() const;
    // profiles.xml (root) LastUsed as written at exit and at a reset: " 2", or "-1".
    void SaveLastUsed();

private:
    WizardHost& host_;
};

}  // namespace wizard
