#include "wizard/profile_page.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/numbers.h"
#include "settings/settings_store.h"
#include "wizard/frm_new_profile.h"
#include "wizard/frm_rec_location.h"
#include "common/message_box.h"
#include "common/not_saved.h"
#include "core/work_journal.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include <cerrno>
#include <cstdio>

namespace wizard {

using settings::ReadSetting;
using settings::WriteSetting;

namespace {

constexpr int kShortestLength = 5;  // the editor's shortest recording, in minutes
constexpr int64_t kBytesPerMinute = 13239450;  // 60 s x 176526 bytes x 1.25

QLabel* MakeLabel(const QString& text, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

QString SectionOf(int index) { return QStringLiteral("Profile") + QString::number(index); }

// Whole number of a stored value; hand-edited values beyond the field are held at its limits.
template <typename T>
T WholeValue(const QString& text, double factor) {
    const double v = core::Int(core::Val(text)) * factor;
    if (!(v == v)) return 0;
    return T(std::clamp(v, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

// Whether the store can read the whole file: a key that no file holds is searched to the end,
// so any line the store cannot cut fails the read ("" instead of the default).
bool ProfileListReadable(const QString& file) {
    return !ReadSetting(QStringLiteral("\u0001"), QString(), file, QStringLiteral("readable")).isEmpty();
}

// A section of the list with a profile's name in it.
bool HoldsAProfile(const QString& file) {
    QStringList sections;
    settings::ListSections(sections, file);
    for (const QString& section : sections)
        if (!ReadSetting(QStringLiteral("ProfileName"), section, file, QString()).isEmpty()) return true;
    return false;
}

int64_t DefaultFreeSpace(const QString& folder) {
    if (folder.isEmpty()) return 0;
    // The file system the folder is on; a folder not yet made counts on the one above it.
    QString path = QDir::cleanPath(folder);
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path || up.isEmpty()) return 0;
        path = up;
    }
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady()) return 0;
    return std::max<int64_t>(0, info.bytesAvailable());
}

}  // namespace

ProfilePage::ProfilePage(WizardHost& host, QObject* parent)
    : QObject(parent), host_(host), freeSpace_(DefaultFreeSpace) {
    QWidget* panel = host_.Panel(Page::RecordFrom);

    // The page heading ("Recording Profiles") is the main window's; the page starts below it.
    auto* subheading = MakeLabel("Select the Recording Profile that matches the media you're recording.", panel);
    QFont bold = subheading->font();
    bold.setBold(true);
    subheading->setFont(bold);

    lstProfiles = new QListWidget(panel);
    lstProfiles->setObjectName("lstProfiles");
    AddProfile = new QPushButton("&Add New...", panel);
    AddProfile->setObjectName("AddProfile");
    cmdEditProfile = new QPushButton("&Edit", panel);
    cmdEditProfile->setObjectName("cmdEditProfile");
    cmdDeleteProfile = new QPushButton("&Delete", panel);
    cmdDeleteProfile->setObjectName("cmdDeleteProfile");

    Frame1 = new QFrame(panel);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* frameTitle = MakeLabel("Properties", Frame1);
    frameTitle->setFont(bold);
    auto* details = new QWidget(Frame1);
    lblProfileName = MakeLabel(QString(), details);
    lblProfileName->setObjectName("lblProfileName");
    // A name of the longest allowed length wraps instead of being cut off.
    lblProfileName->setWordWrap(true);
    lblProfileSettings = MakeLabel(QString(), details);
    lblProfileSettings->setObjectName("lblProfileSettings");
    lblProfileDescription = MakeLabel(QString(), details);
    lblProfileDescription->setObjectName("lblProfileDescription");
    lblHardDisk = MakeLabel(QString(), details);
    lblHardDisk->setObjectName("lblHardDisk");
    lblRecLocation = new QLabel("<a href=\"#\">Change recording location</a>", details);
    lblRecLocation->setObjectName("lblRecLocation");
    lblRecLocation->setTextFormat(Qt::RichText);
    auto* grid = new QGridLayout(details);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(MakeLabel("Name:", details, false), 0, 0, Qt::AlignTop);
    grid->addWidget(lblProfileName, 0, 1);
    grid->addWidget(MakeLabel("Settings:", details, false), 1, 0, Qt::AlignTop);
    grid->addWidget(lblProfileSettings, 1, 1);
    grid->addWidget(MakeLabel("Description:", details, false), 2, 0, Qt::AlignTop);
    grid->addWidget(lblProfileDescription, 2, 1);
    grid->addWidget(MakeLabel("Hard Disk space:", details, false), 3, 0, Qt::AlignTop);
    grid->addWidget(lblHardDisk, 3, 1);
    grid->addWidget(MakeLabel("This space is only needed for temporary recording files and will be deleted afterwards.", details), 4, 0, 1, 2);
    grid->addWidget(lblRecLocation, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(4);
    // A description of many lines takes the room there is and never pushes the lines below it
    // out of the frame.
    lblProfileDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblProfileDescription->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    grid->setRowStretch(2, 1);

    picNoProfiles = new QWidget(Frame1);
    picNoProfiles->setObjectName("picNoProfiles");
    picNoProfiles->setAutoFillBackground(true);
    auto* noLayout = new QVBoxLayout(picNoProfiles);
    noLayout->addWidget(MakeLabel("There are no profiles listed. Click Add New to create a new one.", picNoProfiles));
    noLayout->addStretch();
    picNoProfiles->hide();

    auto* frameLayout = new QGridLayout(Frame1);
    frameLayout->setContentsMargins(8, 6, 8, 6);
    frameLayout->setVerticalSpacing(4);
    frameLayout->addWidget(frameTitle, 0, 0);
    frameLayout->addWidget(details, 1, 0);
    frameLayout->addWidget(picNoProfiles, 1, 0);  // covers the details
    frameLayout->setRowStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddProfile);
    buttons->addWidget(cmdEditProfile);
    buttons->addWidget(cmdDeleteProfile);
    auto* left = new QVBoxLayout;
    left->addWidget(MakeLabel("Profiles:", panel, false));
    left->addWidget(lstProfiles, 1);
    left->addLayout(buttons);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addWidget(Frame1, 3);

    auto* top = new QVBoxLayout(panel);
    // Below the main window's heading; the bottom edge keeps the automatic-split box free.
    top->setContentsMargins(24, 56, 24, 40);
    top->setSpacing(6);
    top->addWidget(subheading);
    top->addWidget(MakeLabel("Select the media you're recording from in the list. Media Platterwise will then record for the right length of time and prompt you to flip the tape if necessary.", panel));
    top->addWidget(MakeLabel("If no profiles match, you can create a custom one by clicking Add New.", panel));
    top->addLayout(columns, 1);

    cmdEditProfile->setEnabled(false);
    cmdDeleteProfile->setEnabled(false);

    // A selection change, by the user or by code, shows the profile.
    connect(lstProfiles, &QListWidget::currentRowChanged, this, [this] { lstProfiles_Click(); });
    connect(AddProfile, &QPushButton::clicked, this, [this] { AddProfile_Click(); });
    connect(cmdEditProfile, &QPushButton::clicked, this, [this] { cmdEditProfile_Click(); });
    connect(cmdDeleteProfile, &QPushButton::clicked, this, [this] { cmdDeleteProfile_Click(); });
    connect(lblRecLocation, &QLabel::linkActivated, this, [this] { lblRecLocation_Click(); });
}

QString ProfilePage::Profiles() const {
    Session& s = host_.State();
    if (s.ProfilesFilePath.isEmpty()) s.ProfilesFilePath = core::UserDataFolder() + "profiles.xml";
    return s.ProfilesFilePath;
}

void ProfilePage::SetFreeSpaceFunction(std::function<int64_t(const QString&)> query) {
    freeSpace_ = query ? std::move(query) : DefaultFreeSpace;
}

void ProfilePage::SetDialogRunner(std::function<void(QDialog&)> runner) {
    dialogRunner_ = std::move(runner);
}

void ProfilePage::RunDialog(QDialog& dialog) {
    if (dialogRunner_) dialogRunner_(dialog);
    else dialog.exec();
}

void ProfilePage::Select(int index) { lstProfiles->setCurrentRow(index); }

int ProfilePage::SelectedIndex() const { return lstProfiles->currentRow(); }
int ProfilePage::ProfileCount() const { return lstProfiles->count(); }

void ProfilePage::LoadProfiles() {
    // Refilling the list runs no handler; the selection below does.
    {
        const QSignalBlocker block(lstProfiles);
        lstProfiles->clear();
    }
    rawProfiles_.clear();

    Session& s = host_.State();
    s.ProfilesFilePath = core::UserDataFolder() + "profiles.xml";
    const QString file = s.ProfilesFilePath;
    const QString defaultFile = defaultProfilesFile_.isEmpty()
                                    ? core::AddBackslash(core::ProgramFolder()) + "profiles.xml"
                                    : defaultProfilesFile_;
    // The program's own list. One cut short is made whole again with the profiles it still holds
    // (the cut original kept aside); one that kept none, or that the store cannot read, would say
    // "no profiles" for good: it is kept aside for the user and the default list takes its place.
    if (core::FileExists(file) && !settings::IsWholeSettingsFile(file)) {
        if (!settings::IsSettingsFile(file)) {
            settings::PutAside(file);
        } else if (settings::RepairSettingsFile(file) && !(ProfileListReadable(file) && HoldsAProfile(file))) {
            QFile::remove(file);  // the repair kept the original aside
        }
    } else if (core::FileExists(file) && !ProfileListReadable(file)) {
        settings::PutAside(file);
    }
    if (!core::FileExists(file) && core::FileExists(defaultFile) && QFile::copy(defaultFile, file)) {
        // The copy takes the installed file's mode; the user's own list must stay editable.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    const double lastUsed = core::Int(core::Val(ReadSetting("LastUsed", "", file, "0")));
    settings::ListSections(rawProfiles_, file);
    {
        const QSignalBlocker block(lstProfiles);
        for (const QString& section : rawProfiles_) {
            const QString name = ReadSetting("ProfileName", section, file, "");
            if (!name.isEmpty()) lstProfiles->addItem(name);
        }
        lstProfiles->setCurrentRow(-1);
    }
    cmdEditProfile->setEnabled(false);
    cmdDeleteProfile->setEnabled(false);
    const int count = lstProfiles->count();
    if (count > 0 && lastUsed >= 0 && lastUsed <= count - 1) Select(int(lastUsed));
    picNoProfiles->setVisible(count == 0);
}

void ProfilePage::lstProfiles_Click() {
    const int index = SelectedIndex();
    const QString file = Profiles();
    // With nothing selected every key reads as missing.
    const QString section = index >= 0 ? SectionOf(index) : QString();
    auto read = [&](const QString& key, const QString& def) {
        return index >= 0 ? ReadSetting(key, section, file, def) : def;
    };
    cmdEditProfile->setEnabled(index >= 0);
    cmdDeleteProfile->setEnabled(index >= 0);

    Session& s = host_.State();
    lblProfileName->setText(read("ProfileName", ""));
    lblProfileDescription->setText(ProfileTextFromStored(read("Description", "(no description available)")));
    // A hand-edited negative length or pause is held to the editor's limits (at least 5 minutes;
    // no pause), so the page never promises a negative size or records for a second.
    QString length = read("RecordLength", "");
    if (core::Val(length) < 0) length = QString::number(kShortestLength);
    QString pause = read("Pause", "");
    if (core::Val(pause) < 0) pause = QStringLiteral("0");
    s.Recording.RecordLimit = WholeValue<int32_t>(length, 60);
    s.Recording.FlipSecond = WholeValue<int16_t>(pause, 60);
    const double lengthValue = core::Val(length);
    const double pauseValue = core::Val(pause);
    if (pauseValue <= 0)
        lblProfileSettings->setText("Records for " + core::NumberText(lengthValue) + " minutes.");
    else
        lblProfileSettings->setText("Records for " + core::NumberText(lengthValue) +
                                    " minutes with a pause at " + core::NumberText(pauseValue) + " minutes.");
    CalcRecSpace(WholeValue<int16_t>(length, 1));
}

void ProfilePage::AddProfile_Click() {
    frmNewProfile dialog(host_.OwnerWindow());
    RunDialog(dialog);
    const QString name = ProfileTextToStored(dialog.txtName->text());
    if (name.isEmpty()) return;
    const QString description = ProfileTextToStored(dialog.DescriptionText());
    const QString length = dialog.txtLength->text();
    const QString pause = dialog.txtPause->text();
    const QString file = Profiles();
    const QString section = SectionOf(int(rawProfiles_.size()));
    SaveProfile(section, name, description, length, pause);
    LoadProfiles();
    Select(ProfileCount() - 1);
    host_.EnableNext(true);
}

bool ProfilePage::SaveProfile(const QString& section, const QString& name,
                              const QString& description, const QString& length,
                              const QString& pause) {
    const QString file = Profiles();
    // The four keys in their order; the first refusal ends the save and says so. A key the list
    // already holds counts as saved, though the store would lay its line out anew (the shipped list
    // holds unindented lines): an edit that changes nothing works on a full disk.
    const bool saved = common::SaveSetting(name, "ProfileName", section, file) &&
                       common::SaveSetting(description, "Description", section, file) &&
                       common::SaveSetting(length, "RecordLength", section, file) &&
                       common::SaveSetting(pause, "Pause", section, file);
    if (!saved)
        common::ShowNotSaved(QStringLiteral("The profile could not be saved."), file,
                             QStringLiteral("Recording Profiles"));
    return saved;
}

void ProfilePage::cmdEditProfile_Click() {
    const int index = SelectedIndex();
    if (index < 0) return;
    const QString file = Profiles();
    const QString section = SectionOf(index);
    frmNewProfile dialog(host_.OwnerWindow());
    dialog.txtName->setText(ReadSetting("ProfileName", section, file, ""));
    dialog.SetDescriptionText(ProfileTextFromStored(ReadSetting("Description", section, file, "")));
    const QString pause = ReadSetting("Pause", section, file, "");
    if (core::Val(pause) != 0) {
        dialog.chkPause->setChecked(true);
        dialog.txtPause->setText(pause);
    } else {
        dialog.chkPause->setChecked(false);
    }
    dialog.txtLength->setText(ReadSetting("RecordLength", section, file, ""));
    RunDialog(dialog);
    const QString name = ProfileTextToStored(dialog.txtName->text());
    if (name.isEmpty()) return;
    SaveProfile(section, name, ProfileTextToStored(dialog.DescriptionText()), dialog.txtLength->text(),
                dialog.txtPause->text());
    LoadProfiles();
    Select(index);
}

bool ProfilePage::RemoveProfile(int index, int count) {
    const QString file = Profiles();
    // The last one is one removal, which the store makes whole or not at all.
    if (index == count - 1) return settings::DeleteSection(SectionOf(index), file);
    // The others are renumbered on a copy beside the list, which replaces it only once every
    // step has worked: a failure midway never leaves a list half moved down, with a profile
    // twice or one profile's name over another's values.
    QFile original(file);
    if (!original.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError) return false;
    original.close();
    // The copy is a job's file, named in its journal: a run killed while it works leaves nothing
    // of it that the next start does not remove. Its name is its own, so that another session of
    // the same user deleting a profile at the same time works on a copy of its own.
    core::WorkJournal journal;
    QString copy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        copy = file + QStringLiteral(".") + QString::number(QRandomGenerator::global()->generate(), 36);
        fd = journal.Create(copy, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    QFile work;
    const bool written = work.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                         work.write(bytes) == bytes.size() && work.flush();
    work.close();
    // Each write of the store puts a new version of the copy in place: the name is the job's.
    const auto renumbered = [&] {
        if (!written || !journal.Own(copy)) return false;
        for (int k = index; k <= count - 2; ++k) {
            const QString from = SectionOf(k + 1), to = SectionOf(k);
            const QString name = ReadSetting("ProfileName", from, file, "");
            const QString description = ReadSetting("Description", from, file, "");
            const QString pause = ReadSetting("Pause", from, file, "");
            const QString length = ReadSetting("RecordLength", from, file, "");
            if (!WriteSetting(name, "ProfileName", to, copy) || !WriteSetting(description, "Description", to, copy) ||
                !WriteSetting(length, "RecordLength", to, copy) || !WriteSetting(pause, "Pause", to, copy))
                return false;
        }
        if (!settings::DeleteSection(SectionOf(count - 1), copy)) return false;
        return ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0;
    };
    if (renumbered()) return true;
    QFile::remove(copy);
    return false;
}

void ProfilePage::cmdDeleteProfile_Click() {
    const int index = SelectedIndex();
    const int count = ProfileCount();
    if (index < 0) return;
    if (!RemoveProfile(index, count)) {
        common::ShowNotSaved(QStringLiteral("The profile could not be deleted."), Profiles(),
                             QStringLiteral("Recording Profiles"),
                             QStringLiteral("The profiles are as they were."));
        // The list shows the file again, with the profile the user meant to delete selected.
        LoadProfiles();
        if (index < ProfileCount()) Select(index);
        return;
    }
    LoadProfiles();
    if (index > 0) {
        Select(index - 1);
    } else {
        cmdEditProfile->setEnabled(false);
        cmdDeleteProfile->setEnabled(false);
    }
    if (ProfileCount() == 0) {
        picNoProfiles->show();
        host_.EnableNext(false);
    } else {
        picNoProfiles->hide();
    }
}

bool ProfilePage::Enter() {
    host_.ShowPage(Page::RecordFrom);
    if (ProfileCount() == 0) {
        host_.EnableNext(false);
        common::MsgBoxPositioned(QStringLiteral("There are no recording profiles installed. Before "
                                                "you can record, please click Add New to create a "
                                                "new profile."),
                                 common::vbInformation, QStringLiteral("Recording Profiles"));
    } else {
        lstProfiles_Click();
    }
    host_.ShowTutorialPage();
    return true;
}

void ProfilePage::Next() {
    if (SelectedIndex() == -1) {
        common::MsgBoxPositioned(QStringLiteral("Please select a recording profile before continuing."),
                                 common::vbOKOnly, QStringLiteral("**"));
        return;
    }
    const QString folder = host_.State().Recording.RecordDirectory;
    const bool writable = core::IsFolderWritable(folder);
    const bool exists = core::FolderExists(folder);
    if (!writable || !exists) {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("Please select a recording location. The current one is invalid, "
                           "blank, or read-only."),
            common::vbOKCancel + common::vbExclamation, QStringLiteral("Recording Location"));
        if (answer == common::vbOK) {
            lblRecLocation_Click();
            host_.RunNext();
        }
        return;
    }
    host_.HidePage(Page::RecordFrom);
    host_.EnterPage(Page::Record);
}

int64_t ProfilePage::RequiredBytes(int minutes) { return int64_t(minutes) * kBytesPerMinute; }

int64_t ProfilePage::GetFreeSpace() const { return freeSpace_(host_.State().Recording.RecordDirectory); }

void ProfilePage::CalcRecSpace(int minutes) {
    const int64_t required = RequiredBytes(minutes);
    const QString requiredText = core::FormatFileSize(double(required));
    const int64_t free = GetFreeSpace();
    const bool pageShown = host_.IsPageVisible(Page::RecordFrom);
    QPalette palette = lblHardDisk->palette();
    if (required > free) {
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        lblHardDisk->setText("Not enough. (" + core::FormatFileSize(double(GetFreeSpace())) + " free, " +
                             requiredText + " required.");
        if (pageShown) host_.EnableNext(false);
    } else {
        lblHardDisk->setText("OK. (" + core::FormatFileSize(double(GetFreeSpace())) + " free, " +
                             requiredText + " required.");
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
        if (pageShown) host_.EnableNext(true);
    }
    lblHardDisk->setPalette(palette);
}

void ProfilePage::lblRecLocation_Click() {
    Session& s = host_.State();
    // An empty folder means the default one.
    if (s.Recording.RecordDirectory.isEmpty()) s.Recording.RecordDirectory = core::TemporaryFolder();
    bool chosen = false;
    {
        frmRecLocation dialog(host_.OwnerWindow());
        dialog.SetDrive(s.Recording.RecordDirectory);
        dialog.SetFolderPath(s.Recording.RecordDirectory);
        dialog.txtDirectory->setText(s.Recording.RecordDirectory);
        RunDialog(dialog);
        chosen = dialog.chkSave->isChecked() && !dialog.txtDirectory->text().isEmpty();
        if (chosen) s.Recording.RecordDirectory = core::AddBackslash(dialog.txtDirectory->text());
    }
    lstProfiles_Click();
    // This run records in the folder chosen either way; only the next start would lose it.
    if (!common::SaveSetting(s.Recording.RecordDirectory, "RecordDirectory", "", "") && chosen)
        common::ShowNotSaved(QStringLiteral("The recording location could not be kept for the next start."),
                             settings::SettingsFilePath(), QStringLiteral("Recording Location"));
}

void ProfilePage::SaveLastUsed() {
    const int index = SelectedIndex();
    const QString value = index >= 0 ? " " + QString::number(index) : QStringLiteral("-1");
    WriteSetting(value, "LastUsed", "", Profiles());
}

}  // namespace wizard
