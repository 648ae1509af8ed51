/*
 * Gives each profile-page test its own temporary home, captured message boxes, a fake wizard host
 * and a freshly built ProfilePage, in that member order. ProfilesXml makes the exact bytes that
 * WriteProfiles puts at the user-data profiles.xml, and the readers turn the file back into bytes,
 * names and key values for the checks.
 */
#pragma once
// A profile page on a fake main window, with a private home, scripted message boxes and a
// profiles.xml written for the test.
#include "core/files.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_paths.h"
#include "wizard/profile_page.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace profiletest {

struct ProfileSpec {
    QString name, description, length, pause;
};

// profiles.xml as the settings writer leaves it: CR LF, LastUsed at the top, Profile0..N-1.
inline QByteArray ProfilesXml(const std::vector<ProfileSpec>& profiles, const QString& lastUsed) {
    // A null lastUsed leaves out the LastUsed line altogether.
    QStringList lines{"<XML Version=\"Cobaltmere\">"};
    if (!lastUsed.isNull()) lines << "<Param Name=\"LastUsed\" Value=\"" + lastUsed + "\" />";
    for (size_t i = 0; i < profiles.size(); ++i) {
        const auto& p = profiles[i];
        lines << QString("<Profile%1>").arg(i)
              << "     <Param Name=\"ProfileName\" Value=\"" + p.name + "\" />"
              << "<Param Name=\"Description\" Value=\"" + p.description + "\" />"
              << "<Param Name=\"RecordLength\" Value=\"" + p.length + "\" />"
              << "<Param Name=\"Pause\" Value=\"" + p.pause + "\" />"
              << QString("</Profile%1>").arg(i);
    }
    lines << "</XML>";
    // Joined with CR LF plus one more, so the closing tag also ends in CR LF, the same as in the
    // shipped file.
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

class ProfilePageTest : public ::testing::Test {
protected:
    // The data folder is made before the settings store is pointed at it. The host is set up
    // before the page is built from it.
    void SetUp() override {
        QDir().mkpath(core::UserDataFolder());
        settings::SetSettingsFilePath(core::UserDataFolder() + "settings.xml");
        host.session.Recording.RecordDirectory = home.Path() + "/";
        host.ShowOnly(wizard::Page::RecordFrom);
        page = std::make_unique<wizard::ProfilePage>(host);
        page->SetDefaultProfilesFile(home.File("program/profiles.xml"));
        // Reads freeBytes through this on every call, so a test can change the reported free space
        // after SetUp.
        page->SetFreeSpaceFunction([this](const QString&) { return freeBytes; });
    }
    void TearDown() override { settings::SetSettingsFilePath(QString()); }

    QString ProfilesPath() const { return core::UserDataFolder() + "profiles.xml"; }
    // The default " 0", with its leading space, selects the first profile.
    void WriteProfiles(const std::vector<ProfileSpec>& profiles, const QString& lastUsed = " 0") {
        QFile f(ProfilesPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ProfilesXml(profiles, lastUsed));
    }
    QByteArray ProfilesBytes() const {
        QFile f(ProfilesPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList ListedNames() const {
        QStringList names;
        for (int i = 0; i < page->lstProfiles->count(); ++i) names << page->lstProfiles->item(i)->text();
        return names;
    }
    QString Read(const QString& key, const QString& section) const {
        // A value that cannot be found reads back as "<missing>", which is told apart from a
        // stored empty value.
        return settings::ReadSetting(key, section, ProfilesPath(), "<missing>");
    }

    static std::vector<ProfileSpec> Abcd() {
        return {{"A", "first", "10", "0"}, {"B", "second", "20", "8"},
                {"C", "third", "30", "0"}, {"D", "fourth", "40", "15"}};
    }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    std::unique_ptr<wizard::ProfilePage> page;
    // 2^40 bytes, so the default free space is large enough for any profile length.
    int64_t freeBytes = int64_t(1) << 40;
};

}  // namespace profiletest
