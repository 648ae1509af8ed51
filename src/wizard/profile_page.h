#pragma once
// The profile page (picRecordFrom): the recording profiles of profiles.xml, the profile editor,
// the recording folder with its dialog, and the disk-space line.
#include "wizard/wizard_types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace wizard {

class ProfilePage : public QObject, public WizardPage {
    Q_OBJECT
public:
    // Builds the page's controls inside host.Panel(Page::RecordFrom).
    explicit ProfilePage(WizardHost& host, QObject* parent = nullptr);

    Page Id() const override { return Page::RecordFrom; }
    // From the volume page: shows the page and the selected profile (or says there is none).
    bool Enter() override;
    // Next: a profile and a usable recording folder, then on to the record page.
    void Next() override;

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

    // Bytes a recording of this many minutes needs: minutes x 60 x 176526 x 1.25.
    static int64_t RequiredBytes(int minutes);
    // Bytes the user may write on the file system of the recording folder; 0 when unknown.
    int64_t GetFreeSpace() const;
    // Tests replace the free-space query (argument: the recording folder).
    void SetFreeSpaceFunction(std::function<int64_t(const QString&)> query);
    // The default profiles.xml copied on first use (default: beside the program).
    void SetDefaultProfilesFile(const QString& path) { defaultProfilesFile_ = path; }
    // Tests replace the modal show of the two dialogs (default: exec()).
    void SetDialogRunner(std::function<void(QDialog&)> runner);

    // Every section path of profiles.xml in file order (the invisible raw list).
    const QStringList& lstRawProfiles() const { return rawProfiles_; }

    QListWidget* lstProfiles = nullptr;
    QPushButton* AddProfile = nullptr;
    QPushButton* cmdEditProfile = nullptr;
    QPushButton* cmdDeleteProfile = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* lblProfileName = nullptr;
    QLabel* lblProfileSettings = nullptr;
    QLabel* lblProfileDescription = nullptr;
    QWidget* picNoProfiles = nullptr;
    QLabel* lblHardDisk = nullptr;
    QLabel* lblRecLocation = nullptr;

private:
    QString Profiles() const;
    // Writes a profile's four keys; false (after a box saying why) when the file refused them.
    bool SaveProfile(const QString& section, const QString& name, const QString& description,
                     const QString& length, const QString& pause);
    // Removes profile `index` of `count`: the later ones move down one place and the last section
    // goes. All or nothing: the list keeps every profile as it was when a step fails (false then).
    bool RemoveProfile(int index, int count);
    void RunDialog(QDialog& dialog);
    void Select(int index);

    WizardHost& host_;
    QStringList rawProfiles_;
    QString defaultProfilesFile_;
    std::function<int64_t(const QString&)> freeSpace_;
    std::function<void(QDialog&)> dialogRunner_;
};

}  // namespace wizard
