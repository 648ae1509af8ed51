#include "profile_fixture.h"

#include "settings/tracklist/track_list.h"
#include "support/test_files.h"
#include "wizard/frm_rec_location.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStorageInfo>

#include <sys/stat.h>
#include <QTest>
#include <QTreeView>
#include <unistd.h>

using namespace profiletest;
using wizard::frmRecLocation;

namespace {

QString StoredRecordDirectory() {
    return settings::ReadSetting("RecordDirectory", "", "", "<missing>");
}

}  // namespace

TEST_F(ProfilePageTest, OkStoresTheTypedFolderWithATrailingSlash) {
    WriteProfiles(Abcd(), " 2");
    page->LoadProfiles();
    const QString chosen = home.Path() + "/takes";
    ASSERT_TRUE(QDir().mkpath(chosen));
    QString shownOnOpen;
    page->SetDialogRunner([&](QDialog& d) {
        auto& dialog = static_cast<frmRecLocation&>(d);
        shownOnOpen = dialog.txtDirectory->text();
        dialog.txtDirectory->setText(chosen);
        dialog.cmdOK_Click();
    });
    const QString before = host.session.Recording.RecordDirectory;
    freeBytes = 0;
    page->lblRecLocation_Click();
    EXPECT_EQ(shownOnOpen, before);  // exactly as stored
    EXPECT_EQ(host.session.Recording.RecordDirectory, chosen + "/");
    EXPECT_EQ(StoredRecordDirectory(), chosen + "/");
    EXPECT_TRUE(page->lblHardDisk->text().startsWith("Not enough. ("));  // the details were redone
    EXPECT_EQ(page->lblProfileName->text(), "C");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ProfilePageTest, CancelAndCloseKeepTheFolderButStillStoreIt) {
    for (bool closeBox : {false, true}) {
        host.session.Recording.RecordDirectory = home.Path() + "/";
        page->SetDialogRunner([&](QDialog& d) {
            auto& dialog = static_cast<frmRecLocation&>(d);
            dialog.txtDirectory->setText("/somewhere/else");
            if (closeBox) dialog.close();
            else dialog.cmdCancel_Click();
            EXPECT_FALSE(dialog.chkSave->isChecked());
        });
        page->lblRecLocation_Click();
        EXPECT_EQ(host.session.Recording.RecordDirectory, home.Path() + "/");
        EXPECT_EQ(StoredRecordDirectory(), home.Path() + "/");
    }
}

// A folder chosen while settings.xml refuses it is recorded into this time, and the user hears
// once that the next start will not know it; a cancelled dialog loses nothing and says nothing.
TEST_F(ProfilePageTest, AChosenFolderTheSettingsRefuseIsSaid) {
    struct Case { const char* what; bool ok; int boxes; };
    const Case cases[] = {{"OK", true, 1}, {"Cancel", false, 0}};
    const QString chosen = home.Path() + "/takes";
    ASSERT_TRUE(QDir().mkpath(chosen));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        host.session.Recording.RecordDirectory = home.Path() + "/";
        ASSERT_TRUE(settings::WriteSetting(home.Path() + "/", "RecordDirectory", "", ""));
        page->SetDialogRunner([&](QDialog& d) {
            auto& dialog = static_cast<frmRecLocation&>(d);
            dialog.txtDirectory->setText(chosen);
            if (c.ok) dialog.cmdOK_Click();
            else dialog.cmdCancel_Click();
        });
        {
            testsupport::FileSizeLimit fullDisk(64);
            page->lblRecLocation_Click();
        }
        EXPECT_EQ(host.session.Recording.RecordDirectory, c.ok ? chosen + "/" : home.Path() + "/");
        EXPECT_EQ(StoredRecordDirectory(), home.Path() + "/");
        ASSERT_EQ(messages.shown.size(), c.boxes);
        if (c.boxes == 0) continue;
        EXPECT_EQ(messages.shown[0].title, "Recording Location");
        EXPECT_EQ(messages.shown[0].prompt,
                  "The recording location could not be kept for the next start.\r\n" +
                      QDir::toNativeSeparators(settings::SettingsFilePath()) +
                      " could not be written: the disk may be full, or the file would grow too large.");
    }
}

TEST_F(ProfilePageTest, AnEmptyFolderBecomesTheDefaultOne) {
    host.session.Recording.RecordDirectory.clear();
    page->SetDialogRunner([](QDialog& d) { static_cast<frmRecLocation&>(d).cmdCancel_Click(); });
    page->lblRecLocation_Click();
    EXPECT_EQ(host.session.Recording.RecordDirectory, core::TemporaryFolder());
    EXPECT_EQ(StoredRecordDirectory(), core::TemporaryFolder());
}

TEST(RecLocationDialog, OkRefusesEmptyMissingAndReadOnlyFolders) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    const QString readOnly = home.File("locked");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString lineBreak = home.File("two\nlines");
    ASSERT_TRUE(QDir().mkpath(lineBreak));
    const QByteArray rawNotUtf8 = QFile::encodeName(home.Path()) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(rawNotUtf8.constData(), 0700), 0);
    // The home's removal cannot name a folder whose name is no UTF-8: it goes by its bytes.
    const auto removeNotUtf8 = qScopeGuard([&] { ::rmdir(rawNotUtf8.constData()); });
    const QString notUtf8 = QFile::decodeName(rawNotUtf8);
    struct Case { QString folder, title, text; };
    std::vector<Case> cases = {
        {"", "Recording Location", "Please select a folder."},
        {home.File("missing"), "Folder not found",
         home.File("missing") + "\r\nThis folder cannot be found. Please select a different one."},
        // Names the settings file cannot hold, though the folders exist: a line break, and bytes
        // that are no UTF-8 (they come back from the file system as replacement characters).
        {lineBreak, "Folder name not supported",
         lineBreak + "\r\nThis folder's name holds a line break or characters that cannot be saved. "
                     "Please select a different one."},
        {notUtf8, "Folder name not supported",
         notUtf8 + "\r\nThis folder's name holds a line break or characters that cannot be saved. "
                   "Please select a different one."},
    };
    // Names the settings file would give back changed: "</" comes back as "< /", a leading
    // double quote or blank is lost. The first folder exists; the others need not, as the name
    // is judged before the folder is looked for.
    ASSERT_TRUE(QDir().mkpath(home.File("tapes<")));
    for (const QString& changed : {home.File("tapes<") + "/", "\"" + home.Path() + "/", " " + home.Path() + "/"})
        cases.push_back({changed, "Folder name not supported",
                         changed + "\r\nThis folder's name holds a line break or characters that cannot be saved. "
                                   "Please select a different one."});
    if (geteuid() != 0)  // the superuser writes anywhere
        cases.push_back({readOnly, "Folder Read-Only",
                         readOnly + "\r\nThis folder can't be used as it is read-only. Please select a different one."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        messages.shown.clear();
        frmRecLocation dialog;
        dialog.show();
        dialog.txtDirectory->setText(c.folder);
        dialog.cmdOK_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, c.title);
        EXPECT_EQ(messages.shown[0].prompt, c.text);
        EXPECT_EQ(messages.shown[0].style, 48);
        EXPECT_FALSE(messages.shown[0].positioned);  // the plain box
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.chkSave->isChecked());
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The writability probe leaves the user's own files alone, whatever their names.
TEST(RecLocationDialog, AcceptingAFolderLeavesItsFilesUntouched) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    const QString folder = home.File("music");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile mine(folder + "/test.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("my notes");
    mine.close();
    frmRecLocation dialog;
    dialog.txtDirectory->setText(folder);
    dialog.cmdOK_Click();
    EXPECT_TRUE(dialog.chkSave->isChecked());
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("my notes"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"test.txt"});
}

TEST(RecLocationDialog, FolderListShowsItsPathAndReplacesTypedText) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    const QString folder = home.File("a/b");
    ASSERT_TRUE(QDir().mkpath(folder));
    frmRecLocation dialog;
    dialog.SetDrive(folder);
    dialog.SetFolderPath(folder);
    EXPECT_EQ(dialog.FolderPath(), folder);
    EXPECT_EQ(dialog.txtDirectory->text(), folder);
    EXPECT_GE(dialog.Drive->currentIndex(), 0);
    EXPECT_TRUE(folder.startsWith(dialog.DriveRoot()));

    dialog.txtDirectory->setText("typed by hand");
    auto* model = static_cast<QFileSystemModel*>(dialog.File->model());
    dialog.File->setCurrentIndex(model->index(home.File("a")));  // a click in the folder list
    EXPECT_EQ(dialog.txtDirectory->text(), home.File("a"));

    // A folder that is gone: the list shows the nearest one it can reach.
    dialog.SetFolderPath(home.File("a/gone/deeper"));
    EXPECT_EQ(dialog.FolderPath(), home.File("a"));

    dialog.cmdReset_Click();
    EXPECT_EQ(QDir::cleanPath(dialog.txtDirectory->text()), QDir::cleanPath(core::TemporaryFolder()));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Reset with a temporary folder that cannot be made: the lists go to the program's volume root.
TEST(RecLocationDialog, ResetWithoutATemporaryFolderShowsTheProgramVolume) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    QFile blocker(home.File("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.File("not-a-folder/cache")));
    frmRecLocation dialog;
    dialog.txtDirectory->setText("typed");
    dialog.cmdReset_Click();
    qputenv("XDG_CACHE_HOME", oldCache);
    const QString root = QStorageInfo(core::ProgramFolder()).rootPath();
    EXPECT_EQ(dialog.DriveRoot(), root);
    EXPECT_EQ(dialog.txtDirectory->text(), root);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The folder list fills in the background; once it has, the current folder is the one in view.
TEST(RecLocationDialog, OpeningShowsTheCurrentFolderInTheList) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    const QString folder = home.File("a/b/c/d");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 40; ++i) QDir().mkpath(home.File(QString("a/b/c/sibling%1").arg(i, 2, 10, QChar('0'))));
    frmRecLocation dialog;
    dialog.SetDrive(folder);
    dialog.SetFolderPath(folder);
    dialog.show();
    auto* model = static_cast<QFileSystemModel*>(dialog.File->model());
    auto shown = [&] {
        const QModelIndex current = dialog.File->currentIndex();
        const QRect rect = dialog.File->visualRect(current);
        return model->filePath(current) == folder && dialog.File->viewport()->rect().contains(rect.center()) &&
               dialog.File->indexAt(rect.center()) == current;
    };
    for (int waited = 0; waited < 5000 && !shown(); waited += 20) QTest::qWait(20);
    EXPECT_TRUE(shown());
    QTest::qWait(300);  // later sorting steps keep it in view
    EXPECT_TRUE(shown());
    EXPECT_EQ(dialog.txtDirectory->text(), folder);
}

// A folder whose path is longer than any fixed box would keep, exactly `length` characters.
static QString MakeLongFolder(const QString& base, int length) {
    QString path = base;
    while (path.size() < length) {
        const int left = length - int(path.size()) - 1;  // after the "/"
        // Parts of at most 200 characters (a name's limit is 255), none shorter than 10.
        const int part = left > 210 ? 200 : left;
        path += "/" + QString(part, QChar(u'a' + int(path.size()) % 26));
    }
    return QDir().mkpath(path) ? path : QString();
}

// A long folder, typed or picked in the lists, is kept whole: OK accepts it, and the settings
// file gives it back whole.
TEST_F(ProfilePageTest, ALongFolderIsKeptWholeTypedOrPicked) {
    WriteProfiles(Abcd(), " 0");
    page->LoadProfiles();
    const QString folder = MakeLongFolder(home.Path(), 369);
    ASSERT_EQ(folder.size(), 369);
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "picked");
        host.session.Recording.RecordDirectory = home.Path() + "/";
        QString shown;
        page->SetDialogRunner([&](QDialog& d) {
            auto& dialog = static_cast<frmRecLocation&>(d);
            if (typed) {
                dialog.txtDirectory->clear();
                QTest::keyClicks(dialog.txtDirectory, folder);
            } else {
                dialog.SetDrive(folder);
                dialog.SetFolderPath(folder);
            }
            shown = dialog.txtDirectory->text();
            dialog.cmdOK_Click();
        });
        page->lblRecLocation_Click();
        EXPECT_EQ(shown.toStdString(), folder.toStdString());
        EXPECT_TRUE(messages.shown.isEmpty()) << (messages.shown.isEmpty() ? std::string()
                                                   : messages.shown[0].title.toStdString());
        messages.shown.clear();
        EXPECT_EQ(host.session.Recording.RecordDirectory.toStdString(), (folder + "/").toStdString());
        EXPECT_EQ(StoredRecordDirectory().toStdString(), (folder + "/").toStdString());
    }
    // The track list made in that folder names its files whole.
    const tracklist::TrackList list(folder + "/recording.xml");
    ASSERT_TRUE(list.SetValue(1, tracklist::TrackList::kFilename, folder + "/Track 1.wav"));
    EXPECT_EQ(list.FileName(1).toStdString(), (folder + "/Track 1.wav").toStdString());
}
