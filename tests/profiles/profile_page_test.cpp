#include "profile_fixture.h"

#include "wizard/frm_new_profile.h"
#include "wizard/frm_rec_location.h"
#include "common/message_box.h"
#include "pagehost/session.h"
#include "settings/settings_store.h"
#include "support/child_run.h"
#include "support/test_files.h"
#include "core/work_journal.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace profiletest;
using wizard::frmNewProfile;

namespace {

std::vector<ProfileSpec> FiveProfiles() {
    return {{"P0", "d0", "10", "0"}, {"P1", "d1", "20", "0"}, {"P2", "d2", "92", "16"},
            {"P3", "d3", "40", "0"}, {"P4", "d4", "50", "0"}};
}

// The default list as it is shipped.
QByteArray ShippedList() {
    QFile file(PW_SOURCE_DIR "/assets/profiles.xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The profiles of a list in their order, taken from its key lines.
std::vector<ProfileSpec> ProfilesIn(const QByteArray& bytes) {
    static const QRegularExpression keyLine("<Param Name=\"(\\w+)\" Value=\"([^\"]*)\" />");
    std::vector<ProfileSpec> profiles;
    for (const QByteArray& line : bytes.split('\n')) {
        const QRegularExpressionMatch match = keyLine.match(QString::fromUtf8(line));
        if (!match.hasMatch()) continue;
        const QString key = match.captured(1), value = match.captured(2);
        if (key == "ProfileName") profiles.push_back({value, {}, {}, {}});
        if (profiles.empty()) continue;
        if (key == "Description") profiles.back().description = value;
        if (key == "RecordLength") profiles.back().length = value;
        if (key == "Pause") profiles.back().pause = value;
    }
    return profiles;
}

}  // namespace

TEST_F(ProfilePageTest, LastUsedSelectsOnlyAPositionInsideTheList) {
    struct Case { QString lastUsed; int selected; };
    const Case cases[] = {{" 2", 2}, {"-1", -1}, {"7", -1}, {"-5", -1}, {" 0", 0}, {"4", 4},
                          {"abc", 0}, {"2.9", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUsed.toStdString());
        WriteProfiles(FiveProfiles(), c.lastUsed);
        page->LoadProfiles();
        EXPECT_EQ(ListedNames(), (QStringList{"P0", "P1", "P2", "P3", "P4"}));
        EXPECT_EQ(page->SelectedIndex(), c.selected);
        EXPECT_EQ(page->cmdEditProfile->isEnabled(), c.selected >= 0);
        EXPECT_EQ(page->cmdDeleteProfile->isEnabled(), c.selected >= 0);
        EXPECT_TRUE(page->picNoProfiles->isHidden());
        if (c.selected >= 0) {
            EXPECT_EQ(page->lblProfileName->text(), QString("P%1").arg(c.selected));
        }
    }
}

TEST_F(ProfilePageTest, SelectingAProfileSetsLimitFlipAndTexts) {
    WriteProfiles({{"Tape", "line one\x01line two", "92", "16"}, {"Plain", "", "45", "0"},
                   {"Odd", "x", "abc", ""}},
                  " 0");
    page->LoadProfiles();
    EXPECT_EQ(host.session.Recording.RecordLimit, 92 * 60);
    EXPECT_EQ(host.session.Recording.FlipSecond, 16 * 60);
    EXPECT_EQ(page->lblProfileSettings->text(), "Records for 92 minutes with a pause at 16 minutes.");
    EXPECT_EQ(page->lblProfileDescription->text(), "line one\nline two");

    page->lstProfiles->setCurrentRow(1);  // a change in code runs the handler
    EXPECT_EQ(host.session.Recording.RecordLimit, 45 * 60);
    EXPECT_EQ(host.session.Recording.FlipSecond, 0);
    EXPECT_EQ(page->lblProfileSettings->text(), "Records for 45 minutes.");

    page->lstProfiles->setCurrentRow(2);  // text that is no number counts as 0
    EXPECT_EQ(host.session.Recording.RecordLimit, 0);
    EXPECT_EQ(page->lblProfileSettings->text(), "Records for 0 minutes.");
    EXPECT_TRUE(page->lblHardDisk->text().startsWith("OK. ("));
}

// A note typed after a profile's open tag ("<Profile1> my tape deck") leaves the profile in the
// list: every row shows and applies its own profile, never the one before it.
TEST_F(ProfilePageTest, NotesAfterTheProfilesTagsLeaveEveryProfileInItsRow) {
    const QByteArray shipped = ShippedList();
    const std::vector<ProfileSpec> profiles = ProfilesIn(shipped);
    ASSERT_GE(profiles.size(), 6u);
    QStringList names;
    for (const ProfileSpec& p : profiles) names << p.name;
    struct Case {
        const char* what;
        std::vector<int> noted;
    } const cases[] = {{"after the second profile's tag", {1}}, {"after every profile's tag", {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = shipped;
        for (const int i : c.noted) {
            const QByteArray tag = "<Profile" + QByteArray::number(i) + ">\r\n";
            ASSERT_EQ(bytes.count(tag), 1);
            bytes.replace(tag, tag.chopped(2) + " my tape deck\r\n");
        }
        testsupport::WriteFile(ProfilesPath(), bytes);
        page->LoadProfiles();
        EXPECT_EQ(ListedNames().join(" | ").toStdString(), names.join(" | ").toStdString());
        // Each row clicked shows and applies the profile it names.
        for (int row = page->ProfileCount() - 1; row >= 0; --row) {
            const QString listed = page->lstProfiles->item(row)->text();
            SCOPED_TRACE(listed.toStdString());
            const int at = int(names.indexOf(listed));
            ASSERT_GE(at, 0);
            page->lstProfiles->setCurrentRow(row);
            EXPECT_EQ(page->lblProfileName->text().toStdString(), listed.toStdString());
            EXPECT_EQ(host.session.Recording.RecordLimit, profiles[at].length.toInt() * 60);
            EXPECT_EQ(host.session.Recording.FlipSecond, profiles[at].pause.toInt() * 60);
        }
    }
}

TEST_F(ProfilePageTest, FirstStartCopiesTheDefaultFileAndSelectsTheFirstProfile) {
    ASSERT_TRUE(QDir().mkpath(home.File("program")));
    ASSERT_TRUE(QFile::copy(PW_SOURCE_DIR "/assets/profiles.xml", home.File("program/profiles.xml")));
    // Installed read-only, as packaged files often are.
    QFile::setPermissions(home.File("program/profiles.xml"), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                                 QFileDevice::ReadOther);
    page->LoadProfiles();
    EXPECT_TRUE(QFile::permissions(ProfilesPath()) & QFileDevice::WriteOwner);

    EXPECT_EQ(host.session.ProfilesFilePath, ProfilesPath());
    EXPECT_TRUE(QFile::exists(ProfilesPath()));
    EXPECT_GE(page->ProfileCount(), 6);
    EXPECT_EQ(page->SelectedIndex(), 0);
    EXPECT_EQ(page->lstRawProfiles().size(), page->ProfileCount());
    EXPECT_TRUE(page->picNoProfiles->isHidden());
}

TEST_F(ProfilePageTest, NoFileAnywhereLeavesAnEmptyListAndCreatesAnEmptyFile) {
    page->LoadProfiles();
    EXPECT_EQ(page->ProfileCount(), 0);
    EXPECT_FALSE(page->picNoProfiles->isHidden());
    EXPECT_FALSE(page->cmdEditProfile->isEnabled());
    EXPECT_TRUE(page->AddProfile->isEnabled());
    EXPECT_EQ(ProfilesBytes(), QByteArray("<XML Version=\"Cobaltmere\">\r\n</XML>\r\n"));
}

TEST_F(ProfilePageTest, DeleteRenumbersTheProfilesWithoutGaps) {
    struct Case { int deleted; QStringList left; int selected; bool editEnabled; };
    const Case cases[] = {
        {1, {"A", "C", "D"}, 0, true},   // the second: A stays selected
        {3, {"A", "B", "C"}, 2, true},   // the last: the one before it
        {0, {"B", "C", "D"}, 0, false},  // the first: LastUsed picks a row, Edit/Delete stay off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        WriteProfiles(Abcd(), " 0");
        page->LoadProfiles();
        page->lstProfiles->setCurrentRow(c.deleted);
        page->cmdDeleteProfile_Click();
        EXPECT_EQ(ListedNames(), c.left);
        EXPECT_EQ(page->SelectedIndex(), c.selected);
        EXPECT_EQ(page->cmdEditProfile->isEnabled(), c.editEnabled);
        QStringList sections;
        settings::ListSections(sections, ProfilesPath());
        EXPECT_EQ(sections, (QStringList{"Profile0", "Profile1", "Profile2"}));
        const auto all = Abcd();
        for (int i = 0; i < 3; ++i) {
            const ProfileSpec* original = nullptr;
            for (const auto& p : all)
                if (p.name == c.left[i]) original = &p;
            ASSERT_NE(original, nullptr);
            const QString s = QString("Profile%1").arg(i);
            EXPECT_EQ(Read("Description", s), original->description);
            EXPECT_EQ(Read("RecordLength", s), original->length);
            EXPECT_EQ(Read("Pause", s), original->pause);
        }
    }
}

// A delete that profiles.xml does not take is said, and the list keeps every profile as it was:
// none twice, none with another's values, nothing left beside it. A refusal midway through moving
// the later profiles down counts as one at the first step.
TEST_F(ProfilePageTest, ADeleteTheFileRefusesLeavesEveryProfileAsItWas) {
    const std::vector<ProfileSpec> profiles{{"A", "first", "10", "0"}, {"B", "", "20", "8"},
                                            {"C", QString(150, QLatin1Char('c')), "30", "0"},
                                            {"D", "fourth", "40", "15"}};
    struct Case { const char* what; int deleted; qint64 room; };  // room: -1 for no file at all
    const Case cases[] = {
        // B moves down over A and the list shrinks; C's long description then outgrows it.
        {"midway, moving C down", 0, 40},
        {"at the first write", 1, -1},
        {"the last profile", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        WriteProfiles(profiles, " 0");
        page->LoadProfiles();
        page->lstProfiles->setCurrentRow(c.deleted);
        const QByteArray before = ProfilesBytes();
        {
            testsupport::FileSizeLimit fullDisk(c.room < 0 ? 64 : before.size() + c.room);
            page->cmdDeleteProfile_Click();
        }
        EXPECT_EQ(messages.Titles(), QStringList({"Recording Profiles"}));
        const QString prompt = messages.shown.value(0).prompt;
        EXPECT_TRUE(prompt.startsWith("The profile could not be deleted.\r\n" +
                                      QDir::toNativeSeparators(ProfilesPath())));
        EXPECT_TRUE(prompt.endsWith("\r\nThe profiles are as they were."));
        EXPECT_EQ(ProfilesBytes(), before);
        EXPECT_EQ(ListedNames(), QStringList({"A", "B", "C", "D"}));
        EXPECT_EQ(page->SelectedIndex(), c.deleted);
        EXPECT_EQ(QDir(core::UserDataFolder()).entryList({"profiles.xml*"}, QDir::Files | QDir::Hidden),
                  QStringList({"profiles.xml"}));
    }
}

// A run killed while it moves the later profiles down (here by the file-size signal, as a full
// disk would not, in the middle of a write of the copy): the list is as it was, and the next
// start removes the copy and the store's half-written file beside it.
TEST_F(ProfilePageTest, ADeleteKilledMidwayLeavesTheListAndNothingBesideItAfterTheNextStart) {
    const std::vector<ProfileSpec> profiles{{"A", "first", "10", "0"}, {"B", "", "20", "8"},
                                            {"C", QString(150, QLatin1Char('c')), "30", "0"},
                                            {"D", "fourth", "40", "15"}};
    WriteProfiles(profiles, " 0");
    page->LoadProfiles();
    page->lstProfiles->setCurrentRow(0);
    const QByteArray before = ProfilesBytes();
    const testsupport::ChildOutcome child = testsupport::RunInChild([&] {
        // The default action of the signal ends the process where the write passes the limit.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{rlim_t(before.size() + 40), rlim_t(before.size() + 40)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        page->cmdDeleteProfile_Click();
        return QByteArray("not killed");
    });
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGXFSZ) << child.status;
    EXPECT_EQ(ProfilesBytes(), before);
    ASSERT_GT(QDir(core::UserDataFolder()).entryList({"profiles.xml.*"}, QDir::Files | QDir::Hidden).size(), 0)
        << "the kill came while the copy was written";

    core::RemoveUnfinishedWork();
    EXPECT_EQ(ProfilesBytes(), before);
    EXPECT_EQ(QDir(core::UserDataFolder()).entryList({"profiles.xml*"}, QDir::Files | QDir::Hidden),
              QStringList({"profiles.xml"}));
}

TEST_F(ProfilePageTest, DeletingTheOnlyProfileShowsTheEmptyPanelAndDisablesNext) {
    WriteProfiles({{"Only", "", "30", "0"}}, " 0");
    page->LoadProfiles();
    host.cmdNext()->setEnabled(true);
    page->cmdDeleteProfile_Click();
    EXPECT_EQ(page->ProfileCount(), 0);
    EXPECT_FALSE(page->picNoProfiles->isHidden());
    EXPECT_FALSE(host.cmdNext()->isEnabled());
    EXPECT_FALSE(page->cmdDeleteProfile->isEnabled());
}

TEST_F(ProfilePageTest, AddWritesTheNextSectionSelectsItAndEnablesNext) {
    WriteProfiles(FiveProfiles(), " 0");
    page->LoadProfiles();
    freeBytes = 0;  // the disk line says "Not enough. (" ...
    page->SetDialogRunner([](QDialog& d) {
        auto& dialog = static_cast<frmNewProfile&>(d);
        dialog.txtName->setText("Mixtape");
        dialog.txtLength->setText("64");
        dialog.chkPause->setChecked(true);
        dialog.txtPause->setText("32");
        dialog.SetDescriptionText("side A\nside B");
        dialog.cmdOK_Click();
    });
    host.cmdNext()->setEnabled(false);
    page->AddProfile_Click();

    EXPECT_EQ(page->ProfileCount(), 6);
    EXPECT_EQ(page->SelectedIndex(), 5);
    EXPECT_EQ(page->lblProfileName->text(), "Mixtape");
    EXPECT_TRUE(page->lblHardDisk->text().startsWith("Not enough. ("));
    EXPECT_TRUE(host.cmdNext()->isEnabled());  // ... and Next is enabled all the same
    EXPECT_EQ(Read("ProfileName", "Profile5"), "Mixtape");
    EXPECT_EQ(Read("Description", "Profile5"), QString("side A") + QChar(1) + "side B");
    EXPECT_EQ(Read("RecordLength", "Profile5"), "64");
    EXPECT_EQ(Read("Pause", "Profile5"), "32");
    EXPECT_EQ(page->lblProfileDescription->text(), "side A\nside B");
    EXPECT_TRUE(messages.shown.isEmpty());
    // The four keys in the writer's order, and the description on one line.
    const QByteArray bytes = ProfilesBytes();
    const int at = bytes.indexOf("<Profile5>");
    ASSERT_GE(at, 0);
    const QList<QByteArray> lines = bytes.mid(at).split('\n');
    EXPECT_TRUE(lines[1].contains("ProfileName"));
    EXPECT_TRUE(lines[2].contains("Description"));
    EXPECT_TRUE(lines[3].contains("RecordLength"));
    EXPECT_TRUE(lines[4].contains("Pause"));
}

TEST_F(ProfilePageTest, AnUntickedPauseIsStoredAsZero) {
    WriteProfiles(FiveProfiles(), " 0");
    page->LoadProfiles();
    page->SetDialogRunner([](QDialog& d) {
        auto& dialog = static_cast<frmNewProfile&>(d);
        dialog.txtName->setText("NoFlip");
        dialog.txtLength->setText("20");
        dialog.chkPause->setChecked(true);
        dialog.txtPause->setText("12");
        dialog.chkPause->setChecked(false);
        dialog.cmdOK_Click();
    });
    page->AddProfile_Click();
    EXPECT_EQ(Read("Pause", "Profile5"), "0");
    EXPECT_EQ(page->lblProfileSettings->text(), "Records for 20 minutes.");
    EXPECT_EQ(host.session.Recording.FlipSecond, 0);
}

TEST_F(ProfilePageTest, CancelledEditorLeavesTheFileUnchanged) {
    WriteProfiles(Abcd(), " 1");
    page->LoadProfiles();
    const QByteArray before = ProfilesBytes();
    for (bool closeBox : {false, true}) {
        page->SetDialogRunner([closeBox](QDialog& d) {
            auto& dialog = static_cast<frmNewProfile&>(d);
            dialog.txtName->setText("Changed");
            dialog.txtLength->setText("99");
            if (closeBox) dialog.close();
            else dialog.cmdCancel_Click();
        });
        page->AddProfile_Click();
        page->cmdEditProfile_Click();
        EXPECT_EQ(ProfilesBytes(), before);
    }
}

TEST_F(ProfilePageTest, EditShowsTheStoredValuesAndWritesThemBack) {
    WriteProfiles({{"A", "x", "10", "0"}, {"Long", QString("one") + QChar(1) + "two", "92", "30"}}, " 1");
    page->LoadProfiles();
    QString shownPause, shownDescription, proposal;
    bool ticked = false;
    page->SetDialogRunner([&](QDialog& d) {
        auto& dialog = static_cast<frmNewProfile&>(d);
        ticked = dialog.chkPause->isChecked();
        shownPause = dialog.txtPause->text();
        shownDescription = dialog.DescriptionText();
        dialog.txtLength->setText("91");
        dialog.chkPause->setChecked(false);
        dialog.chkPause->setChecked(true);
        proposal = dialog.txtPause->text();
        dialog.cmdOK_Click();
    });
    page->cmdEditProfile_Click();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(shownPause, "30");
    EXPECT_EQ(shownDescription, "one\ntwo");
    EXPECT_EQ(proposal, "45");
    EXPECT_EQ(page->SelectedIndex(), 1);
    EXPECT_EQ(Read("RecordLength", "Profile1"), "91");
    EXPECT_EQ(Read("Pause", "Profile1"), "45");
    EXPECT_EQ(Read("Description", "Profile1"), QString("one") + QChar(1) + "two");
    EXPECT_EQ(host.session.Recording.FlipSecond, 45 * 60);
}

TEST_F(ProfilePageTest, SaveLastUsedWritesTheSelectedPosition) {
    WriteProfiles(FiveProfiles(), " 0");
    page->LoadProfiles();
    page->lstProfiles->setCurrentRow(2);
    page->SaveLastUsed();
    EXPECT_TRUE(ProfilesBytes().contains("<Param Name=\"LastUsed\" Value=\" 2\" />"));
    page->LoadProfiles();
    EXPECT_EQ(page->SelectedIndex(), 2);
    page->lstProfiles->setCurrentRow(-1);
    page->SaveLastUsed();
    EXPECT_TRUE(ProfilesBytes().contains("<Param Name=\"LastUsed\" Value=\"-1\" />"));
}

// Text the settings file cannot hold never reaches it: "</" would read back as a closing tag.
TEST_F(ProfilePageTest, ClosingTagTextIsKeptOutOfTheFile) {
    WriteProfiles(Abcd(), " 0");
    page->LoadProfiles();
    page->SetDialogRunner([](QDialog& d) {
        auto& dialog = static_cast<frmNewProfile&>(d);
        dialog.txtName->setText("AC/DC </Profile4>");
        dialog.txtLength->setText("30");
        dialog.SetDescriptionText("live</XML>\r\nmore");
        dialog.cmdOK_Click();
    });
    page->AddProfile_Click();
    EXPECT_FALSE(ProfilesBytes().contains("</Profile4>\" />"));
    EXPECT_EQ(ListedNames(), (QStringList{"A", "B", "C", "D", "AC/DC < /Profile4>"}));
    EXPECT_EQ(Read("Description", "Profile4"), QString("live< /XML>") + QChar(1) + "more");
    EXPECT_EQ(Read("RecordLength", "Profile4"), "30");
    page->lstProfiles->setCurrentRow(3);
    EXPECT_EQ(page->lblProfileName->text(), "D");
}

TEST(ProfileText, StoredFormHoldsNoLineBreaksAndNoClosingTags) {
    struct Case { QString text, stored, back; };
    const QString one(QChar(1));
    const Case cases[] = {
        {"a\r\nb", "a" + one + "b", "a\nb"},
        {"a\nb\rc", "a" + one + "b" + one + "c", "a\nb\nc"},
        {"x</y", "x< /y", "x< /y"},
        {"<</", "<< /", "<< /"},
        {"a < b > c / d", "a < b > c / d", "a < b > c / d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wizard::ProfileTextToStored(c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(wizard::ProfileTextFromStored(c.stored), c.back) << c.text.toStdString();
    }
}

// A list cut at any byte (a kill, a full disc): the page shows the profiles it still holds whole,
// or the default list when it holds none; the list never stays empty, the cut original is kept
// under a name of its own, and the list saves again. Its thousands of saves each sync the list:
// its files are kept in memory where it can, so that a busy disk does not hold every save up.
TEST_F(ProfilePageTest, AListCutAtEveryByteNeverLeavesThePageEmpty) {
    const testsupport::TempHome memory(testsupport::TempHome::On::Memory);
    ASSERT_TRUE(QDir().mkpath(memory.File("program")));
    ASSERT_TRUE(QFile::copy(PW_SOURCE_DIR "/assets/profiles.xml", memory.File("program/profiles.xml")));
    page->SetDefaultProfilesFile(memory.File("program/profiles.xml"));
    ASSERT_TRUE(ProfilesPath().startsWith(memory.Path() + "/"));
    QFile source(PW_SOURCE_DIR "/assets/profiles.xml");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray full = source.readAll();
    const int defaults = int(full.count("<Param Name=\"ProfileName\""));
    const QString folder = QFileInfo(ProfilesPath()).path();
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        for (const QString& old : QDir(folder).entryList({"profiles.xml*"})) QFile::remove(folder + "/" + old);
        const QByteArray bytes = full.left(cut);
        QFile f(ProfilesPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        page->LoadProfiles();
        // Profiles whose name line is whole in what is left.
        int held = 0;
        for (qsizetype at = bytes.indexOf("<Param Name=\"ProfileName\""); at >= 0;
             at = bytes.indexOf("<Param Name=\"ProfileName\"", at + 1))
            if (bytes.indexOf("/>", at) >= 0) ++held;
        ASSERT_EQ(page->ProfileCount(), held > 0 ? held : defaults);
        EXPECT_TRUE(page->picNoProfiles->isHidden());
        EXPECT_TRUE(settings::IsWholeSettingsFile(ProfilesPath()));
        const bool whole = cut >= full.size() - 2;
        QFile kept(ProfilesPath() + ".damaged");
        if (whole) {
            EXPECT_FALSE(kept.exists());
        } else {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), bytes);
        }
        EXPECT_TRUE(settings::WriteSetting(" 1", "LastUsed", "", ProfilesPath()));
        EXPECT_EQ(settings::ReadSetting("LastUsed", "", ProfilesPath(), "d"), "1");
    }
}

// A list that is no settings file at all, or one the store cannot read, goes aside whole under a
// name of its own (an earlier copy stays) and the default list takes its place.
TEST_F(ProfilePageTest, AListThatCannotBeReadGoesAsideUnderANameOfItsOwn) {
    ASSERT_TRUE(QDir().mkpath(home.File("program")));
    ASSERT_TRUE(QFile::copy(PW_SOURCE_DIR "/assets/profiles.xml", home.File("program/profiles.xml")));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* keptAs;
    } const cases[] = {
        {"binary", QByteArray("\x00\x01GIF89a\r\n<Profile0>\r\n", 20), ".damaged"},
        {"empty", QByteArray(), ".damaged.2"},
        {"a line the store cannot cut", "<XML Version=\"Cobaltmere\">\r\n<Param Name=Cut />\r\n</XML>\r\n", ".damaged.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(ProfilesPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        page->LoadProfiles();
        EXPECT_GE(page->ProfileCount(), 6);
        QFile kept(ProfilesPath() + c.keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
    }
    QFile first(ProfilesPath() + ".damaged");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), cases[0].bytes);
}

TEST_F(ProfilePageTest, ADamagedListIsKeptAsideAndTheDefaultsTakeItsPlace) {
    ASSERT_TRUE(QDir().mkpath(home.File("program")));
    ASSERT_TRUE(QFile::copy(PW_SOURCE_DIR "/assets/profiles.xml", home.File("program/profiles.xml")));
    // A key line the store cannot cut (no quote after its "="): every read of the file fails.
    const QByteArray damaged = "<XML Version=\"Cobaltmere\">\r\n<Param Name=Cut />\r\n</XML>\r\n";
    QFile f(ProfilesPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    page->LoadProfiles();
    EXPECT_GE(page->ProfileCount(), 6);
    EXPECT_TRUE(page->picNoProfiles->isHidden());
    QFile kept(ProfilesPath() + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    // An empty but readable list is the user's own choice and stays as it is.
    WriteProfiles({}, " 0");
    page->LoadProfiles();
    EXPECT_EQ(page->ProfileCount(), 0);
}

TEST_F(ProfilePageTest, AProfileThatCannotBeSavedSaysSo) {
    WriteProfiles(Abcd(), " 0");
    page->LoadProfiles();
    page->SetDialogRunner([](QDialog& d) {
        auto& dialog = static_cast<wizard::frmNewProfile&>(d);
        dialog.txtName->setText("Mixtape");
        dialog.txtLength->setText("64");
        dialog.cmdOK_Click();
    });
    {
        // A file-size limit below the list's size: the store cannot write its copy (a full disk
        // or quota behaves alike).
        signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small{64, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        page->AddProfile_Click();
        setrlimit(RLIMIT_FSIZE, &before);
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Recording Profiles");
    EXPECT_TRUE(messages.shown[0].prompt.startsWith("The profile could not be saved.\r\n"));
    EXPECT_TRUE(messages.shown[0].prompt.contains("profiles.xml"));
    EXPECT_EQ(page->ProfileCount(), 4);
}

// A profile of the shipped list edited on a full disk: left as it was, it counts as saved, since
// the list already holds every value (the store would only lay some of its lines out anew); a
// real change the disk refuses is still said. Either way the list stays as it was.
TEST_F(ProfilePageTest, AnEditThatChangesNothingIsSavedOnAFullDisk) {
    struct Case {
        const char* what;
        const char* length;  // typed into the editor; nullptr: nothing changed
        bool said;
    } const cases[] = {{"nothing changed", nullptr, false}, {"a new length", "63", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        testsupport::WriteFile(ProfilesPath(), ShippedList());
        page->LoadProfiles();
        page->lstProfiles->setCurrentRow(1);
        const QByteArray before = ProfilesBytes();
        const QStringList names = ListedNames();
        page->SetDialogRunner([&c](QDialog& d) {
            auto& dialog = static_cast<frmNewProfile&>(d);
            if (c.length) dialog.txtLength->setText(c.length);
            dialog.cmdOK_Click();
        });
        {
            testsupport::FileSizeLimit fullDisk(64);
            page->cmdEditProfile_Click();
        }
        if (c.said) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].title, "Recording Profiles");
            EXPECT_TRUE(messages.shown[0].prompt.startsWith("The profile could not be saved.\r\n"));
        } else {
            EXPECT_EQ(messages.Titles(), QStringList()) << messages.shown.value(0).prompt.toStdString();
        }
        EXPECT_EQ(ProfilesBytes(), before);
        EXPECT_EQ(ListedNames(), names);
        EXPECT_EQ(page->SelectedIndex(), 1);
        EXPECT_EQ(host.session.Recording.RecordLimit, 62 * 60);
    }
}

TEST_F(ProfilePageTest, HandEditedNegativeValuesAreHeldToTheEditorsLimits) {
    struct Case { const char* length; const char* pause; int limit, flip; const char* text; };
    const Case cases[] = {
        {"-5000", "0", 5 * 60, 0, "Records for 5 minutes."},
        {"60", "-7", 60 * 60, 0, "Records for 60 minutes."},
        {"-1", "-1", 5 * 60, 0, "Records for 5 minutes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " " + c.pause);
        WriteProfiles({{"Odd", "", c.length, c.pause}}, " 0");
        page->LoadProfiles();
        EXPECT_EQ(host.session.Recording.RecordLimit, c.limit);
        EXPECT_EQ(host.session.Recording.FlipSecond, c.flip);
        EXPECT_EQ(page->lblProfileSettings->text(), c.text);
        EXPECT_FALSE(page->lblHardDisk->text().contains("-"));
    }
}

TEST_F(ProfilePageTest, ANameHoldingACloseTagHidesNoProfileAfterIt) {
    // Hand-edited: the stored name holds what looks like a close tag.
    WriteProfiles({{"A</Profile0>", "", "10", "0"}, {"B", "", "20", "0"}, {"C</XML>", "", "30", "0"},
                   {"D", "", "40", "0"}},
                  " 0");
    page->LoadProfiles();
    EXPECT_EQ(ListedNames(), (QStringList{"A</Profile0>", "B", "C</XML>", "D"}));
    page->lstProfiles->setCurrentRow(3);
    EXPECT_EQ(host.session.Recording.RecordLimit, 40 * 60);
}

namespace profiletest {

// Next with a recording folder that cannot be used: the question; Cancel stays on the page;
// OK opens the location dialog and, once a usable folder is chosen there, runs Next again.
TEST_F(ProfilePageTest, NextWithAnUnusableFolderAsksThenOpensTheLocationDialog) {
    WriteProfiles(Abcd());
    page->LoadProfiles();
    page->lstProfiles->setCurrentRow(0);
    const QString good = home.File("takes");
    ASSERT_TRUE(QDir().mkpath(good));
    for (const int answer : {int(common::vbCancel), int(common::vbOK)}) {
        SCOPED_TRACE(answer);
        host.session.Recording.RecordDirectory = home.File("gone") + "/";
        host.calls.clear();
        messages.shown.clear();
        messages.answers = {answer};
        bool dialogShown = false;
        page->SetDialogRunner([&](QDialog& d) {
            dialogShown = true;
            auto& location = static_cast<wizard::frmRecLocation&>(d);
            location.txtDirectory->setText(good);
            location.cmdOK_Click();
        });
        page->Next();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].prompt,
                  "Please select a recording location. The current one is invalid, blank, or read-only.");
        EXPECT_EQ(messages.shown[0].title, "Recording Location");
        EXPECT_EQ(messages.shown[0].style, common::vbOKCancel + common::vbExclamation);
        EXPECT_FALSE(host.calls.contains("EnterPage(picRecord)"));
        if (answer == common::vbCancel) {
            EXPECT_FALSE(dialogShown);
            EXPECT_FALSE(host.calls.contains("RunNext"));
            EXPECT_EQ(host.session.Recording.RecordDirectory, home.File("gone") + "/");
        } else {
            EXPECT_TRUE(dialogShown);
            EXPECT_EQ(host.session.Recording.RecordDirectory, good + "/");
            EXPECT_TRUE(host.calls.contains("RunNext")) << "Next runs again with the new folder";
        }
        EXPECT_TRUE(host.IsPageVisible(wizard::Page::RecordFrom));
    }
}

}  // namespace profiletest
