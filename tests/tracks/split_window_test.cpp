#include "track_fixtures.h"

#include "wizard/main_window_fixture.h"
#include "common/message_box.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "tracks/split_page.h"
#include "tracks/waveform_page.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Next on the waveform page, confirmed, in the real window: the split refuses Close, Exit and
// Back while it writes, then the output page shows and the recording is gone.
TEST(SplitInMainWindow, NextConfirmSplitsAndRefusesCloseWhileWriting) {
    wizardtest::MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.window->show();
    auto& s = f.window->State();
    s.Recording.RecordDirectory = f.home.Path() + "/";
    s.Recording.RecordingFile = f.home.File("recording.wav");
    const std::vector<tracktest::Stretch> plan = {{5, false}, {40, true}, {5, false}, {40, true}, {5, false}};
    tracktest::Layout layout;
    layout.rate = 8000;
    ASSERT_TRUE(tracktest::WriteRecording(s.Recording.RecordingFile, layout, tracktest::FramesOf(plan, 8000),
                                          tracktest::Stretches(plan, 8000)));
    auto* page = f.window->findChild<tracks::WaveformPage*>();
    ASSERT_NE(page, nullptr);
    f.window->HidePage(pagehost::Page::Welcome);
    ASSERT_TRUE(f.window->EnterPage(pagehost::Page::Waveform));
    ASSERT_EQ(page->Marks().Count(), 2);
    bool tried = false;
    QTimer::singleShot(0, [&] {
        tried = true;
        ASSERT_TRUE(s.Busy());
        EXPECT_EQ(s.BusyWhat(), "splitting");
        EXPECT_FALSE(f.window->close());
        f.window->cmdCancel_Click();
        f.window->cmdBack_Click();
        EXPECT_TRUE(f.window->isVisible());
        EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Split));
        EXPECT_TRUE(QFileInfo::exists(s.Recording.RecordingFile));
    });
    f.messages.answers = {common::vbYes};
    f.window->cmdNext_Click();
    EXPECT_TRUE(tried);
    ASSERT_FALSE(f.messages.shown.isEmpty());
    EXPECT_EQ(f.messages.shown[0].title, "Confirm");
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Output));
    EXPECT_FALSE(f.window->IsPageVisible(pagehost::Page::Split));
    EXPECT_EQ(s.Tracks.TrackCount, 2);
    EXPECT_FALSE(QFileInfo::exists(s.Recording.RecordingFile));
    for (int n = 1; n <= 2; ++n) EXPECT_TRUE(QFileInfo::exists(tracks::TrackFileName(s.Recording.RecordDirectory, n)));
    EXPECT_TRUE(QFileInfo::exists(s.Tracks.RecordingXmlPath));

    // The take is gone; a file the user puts at its name since (a copy saved as "recording.wav")
    // is theirs, and Exit leaves it with the tracks gone.
    testsupport::WriteFile(s.Recording.RecordingFile, "the user's own recording.wav");
    s.Recording.HasRecording = true;
    f.messages.answers = {common::vbYes};  // "Anything you recorded will be lost."
    ASSERT_TRUE(f.window->close());
    EXPECT_EQ(testsupport::ReadFile(s.Recording.RecordingFile), "the user's own recording.wav");
    for (int n = 1; n <= 2; ++n) EXPECT_FALSE(QFileInfo::exists(tracks::TrackFileName(s.Recording.RecordDirectory, n)));
}

// Only Yes to "you cannot come back after splitting" splits: No, Cancel or a box closed without
// an answer leave the waveform page with the recording and its marks.
TEST(SplitInMainWindow, AnyAnswerButYesStaysOnTheWaveformPage) {
    for (const int answer : {int(common::vbNo), int(common::vbCancel), 0}) {
        SCOPED_TRACE(answer);
        wizardtest::MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        auto& s = f.window->State();
        s.Recording.RecordDirectory = f.home.Path() + "/";
        s.Recording.RecordingFile = f.home.File("recording.wav");
        const std::vector<tracktest::Stretch> plan = {{5, false}, {40, true}, {5, false}};
        tracktest::Layout layout;
        layout.rate = 8000;
        ASSERT_TRUE(tracktest::WriteRecording(s.Recording.RecordingFile, layout, tracktest::FramesOf(plan, 8000),
                                              tracktest::Stretches(plan, 8000)));
        f.window->HidePage(pagehost::Page::Welcome);
        ASSERT_TRUE(f.window->EnterPage(pagehost::Page::Waveform));
        f.messages.answers = {answer};
        f.window->cmdNext_Click();
        ASSERT_EQ(f.messages.shown.size(), 1);
        EXPECT_EQ(f.messages.shown[0].title, "Confirm");
        EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Waveform));
        EXPECT_FALSE(f.window->IsPageVisible(pagehost::Page::Split));
        EXPECT_TRUE(QFileInfo::exists(s.Recording.RecordingFile));
        EXPECT_EQ(s.Tracks.TrackCount, 0);
    }
}

// The window on the waveform page of a take of two songs, recorded into `folder` (a folder of the
// user's, chosen as the recording location).
void ToTheWaveformPage(wizardtest::MainWindowFixture& f, const QString& folder) {
    auto& s = f.window->State();
    s.Recording.RecordDirectory = folder + "/";
    s.Recording.RecordingFile = folder + "/recording.wav";
    const std::vector<tracktest::Stretch> plan = {{5, false}, {40, true}, {5, false}, {40, true}, {5, false}};
    tracktest::Layout layout;
    layout.rate = 8000;
    ASSERT_TRUE(tracktest::WriteRecording(s.Recording.RecordingFile, layout, tracktest::FramesOf(plan, 8000),
                                          tracktest::Stretches(plan, 8000)));
    // The take as this run recorded it.
    s.Made.Note(s.Recording.RecordingFile);
    s.Recording.HasRecording = true;
    for (int i = 0; i < pagehost::kPageCount; ++i) f.window->HidePage(pagehost::Page(i));
    ASSERT_TRUE(f.window->EnterPage(pagehost::Page::Waveform));
    ASSERT_EQ(f.window->findChild<tracks::WaveformPage*>()->Marks().Count(), 2);
}

// Next on the waveform page, "you cannot come back" answered Yes, then `answers` for what follows.
void Next(wizardtest::MainWindowFixture& f, QList<int> answers) {
    f.messages.answers = QList<int>{common::vbYes} + answers;
    f.window->cmdNext_Click();
}

// A folder the user keeps their music in, chosen as the recording location, may hold WAV copies
// saved earlier under the names the split gives its tracks. The split asks before it replaces or
// removes such a file; only Yes gives it up. No (or a box closed) leaves every file as it was and
// the waveform page with its marks, and Exit then leaves the user's file too. Track files this run
// made itself are its own: no question for them, and Exit removes them, but not a file copied
// over one of them since.
TEST(SplitInMainWindow, AUsersFileAtATracksNameIsReplacedOrRemovedOnlyAfterTheirYes) {
    struct Case {
        const char* what;
        const char* name;        // the user's file ("" for none)
        int earlierCount;        // tracks of an earlier split in this run, whose files went since
        std::optional<int> answer;  // to the split's question; none: no question is asked
        bool keptAtExit;         // the user's file is still there, as it was, after Exit
        bool privateFolder = false;  // recorded into the program's own private folder
        bool programsList = false;   // the file is a track list of the program's (an earlier run's)
    };
    const Case cases[] = {
        {"at Track 1, No", "Track 1.wav", 0, common::vbNo, true},
        {"at Track 1, box closed", "Track 1.wav", 0, 0, true},
        {"at Track 1, Yes", "Track 1.wav", 0, common::vbYes, false},
        {"beyond the new count, No", "Track 3.wav", 3, common::vbNo, true},
        {"beyond the new count, Yes", "Track 3.wav", 3, common::vbYes, false},
        {"at none", "", 0, std::nullopt, false},
        {"at a name this split does not use", "Track 3.wav", 0, std::nullopt, true},
        // Nothing there is the user's: what stands there an earlier run left.
        {"in the program's own folder", "Track 1.wav", 0, std::nullopt, false, true},
        // A file of the user's at the track list's name; the split's list replaces it after Yes.
        {"at recording.xml, No", "recording.xml", 0, common::vbNo, true},
        {"at recording.xml, Yes", "recording.xml", 0, common::vbYes, false},
        // The list an earlier run of the program left there is the program's own.
        {"an earlier run's track list", "recording.xml", 0, std::nullopt, false, false, true},
    };
    const QByteArray theirs = "RIFF a WAV copy of the user's first tape";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wizardtest::MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        QString folder = f.home.File("My Music");
        if (c.privateFolder) {
            folder = core::TemporaryFolder();
            folder.chop(1);
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString user = QString(c.name).isEmpty() ? QString() : folder + "/" + c.name;
        if (c.programsList) {
            ASSERT_TRUE(settings::WriteSetting("1", "Tracks", "", user));
            ASSERT_TRUE(settings::WriteSetting(folder + "/Track 1.wav", "Filename", "Track1", user));
        } else if (!user.isEmpty()) {
            testsupport::WriteFile(user, theirs);
        }
        ASSERT_NO_FATAL_FAILURE(ToTheWaveformPage(f, folder));
        auto& s = f.window->State();
        s.Tracks.TrackCount = c.earlierCount;

        Next(f, {c.answer.value_or(common::vbYes), common::vbYes});
        const QStringList titles = f.messages.Titles();
        ASSERT_GE(titles.size(), 1);
        EXPECT_EQ(titles.contains("Split Tracks"), c.answer.has_value()) << titles.join(", ").toStdString();
        const bool split = !c.answer || *c.answer == common::vbYes;
        if (c.answer && titles.value(1) == "Split Tracks") {
            const common::MessageRequest& box = f.messages.shown.at(1);
            EXPECT_TRUE(box.positioned);
            EXPECT_EQ(box.style, common::vbYesNo + common::vbExclamation + common::vbDefaultButton2);
            EXPECT_TRUE(box.prompt.contains(QDir::toNativeSeparators(folder + "/"))) << box.prompt.toStdString();
            EXPECT_TRUE(box.prompt.contains(c.name)) << box.prompt.toStdString();
        }
        if (split) {
            EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Output));
            EXPECT_EQ(s.Tracks.TrackCount, 2);
            for (int n = 1; n <= 2; ++n)
                EXPECT_GT(QFileInfo(tracks::TrackFileName(s.Recording.RecordDirectory, n)).size(), 44) << n;
        } else {
            EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Waveform));
            EXPECT_FALSE(f.window->IsPageVisible(pagehost::Page::Split));
            EXPECT_EQ(f.window->findChild<tracks::WaveformPage*>()->Marks().Count(), 2);
            for (QPushButton* b : {f.window->cmdBack, f.window->cmdNext, f.window->cmdCancel}) EXPECT_TRUE(b->isEnabled());
            EXPECT_FALSE(s.Busy());
            EXPECT_EQ(s.Tracks.TrackCount, c.earlierCount);
            EXPECT_TRUE(QFileInfo::exists(s.Recording.RecordingFile));
            QStringList expected{c.name, "recording.wav"};
            expected.sort();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        }
        if (split && QString(c.name) == "recording.xml") {
            // The split's own list stands there now.
            EXPECT_EQ(settings::ReadSetting("Tracks", "", user, ""), "2");
            EXPECT_EQ(settings::ReadSetting("Filename", "Track2", user, ""), folder + "/Track 2.wav");
        }
        if (!user.isEmpty() && c.keptAtExit) {
            EXPECT_EQ(testsupport::ReadFile(user), theirs);
        }

        f.messages.answers = {common::vbYes};  // "Anything you recorded will be lost."
        ASSERT_TRUE(f.window->close());
        EXPECT_FALSE(QFileInfo::exists(s.Recording.RecordingFile));
        // The track list goes with the tracks it names, but in the program's own folder.
        const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        QStringList expected = c.keptAtExit ? QStringList{c.name} : QStringList{};
        if (split && c.privateFolder) expected << "recording.xml";
        EXPECT_EQ(left, expected) << left.join(", ").toStdString();
        if (c.keptAtExit) {
            EXPECT_EQ(testsupport::ReadFile(user), theirs);
        }
    }
}

// A name the split cannot clear (a folder stands there) is said with the removal's own reason
// before anything is written or removed: no question, the recording, its marks and every file of
// the folder stay, and the waveform page comes back with Back, Next and Exit.
TEST(SplitInMainWindow, ANameTheSplitCannotClearIsSaidAndNothingIsRemoved) {
    for (const char* blocked : {"Track 2.wav", "recording.xml"}) {
        SCOPED_TRACE(blocked);
        wizardtest::MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        const QString folder = f.home.File("My Music");
        ASSERT_TRUE(QDir().mkpath(folder + "/" + blocked));
        testsupport::WriteFile(folder + "/Track 1.wav", "the user's own");
        ASSERT_NO_FATAL_FAILURE(ToTheWaveformPage(f, folder));
        auto& s = f.window->State();
        const QByteArray take = testsupport::ReadFile(s.Recording.RecordingFile);
        Next(f, {common::vbYes});
        ASSERT_EQ(f.messages.Titles(), (QStringList{"Confirm", "Split Tracks"}));
        const common::MessageRequest& box = f.messages.shown.at(1);
        EXPECT_EQ(box.style, common::vbExclamation);
        EXPECT_TRUE(box.positioned);
        EXPECT_TRUE(box.prompt.contains(QDir::toNativeSeparators(folder + "/" + blocked) + " could not be removed (" +
                                        std::strerror(EISDIR) + ")"))
            << box.prompt.toStdString();
        EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Waveform));
        EXPECT_FALSE(f.window->IsPageVisible(pagehost::Page::Split));
        EXPECT_EQ(f.window->findChild<tracks::WaveformPage*>()->Marks().Count(), 2);
        for (QPushButton* b : {f.window->cmdBack, f.window->cmdNext, f.window->cmdCancel}) EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(testsupport::ReadFile(s.Recording.RecordingFile), take);
        EXPECT_EQ(testsupport::ReadFile(folder + "/Track 1.wav"), "the user's own");
        EXPECT_TRUE(QFileInfo(folder + "/" + blocked).isDir());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).size(), 3);
        EXPECT_EQ(s.Tracks.TrackCount, 0);
    }
}

// The tracks of this run's own earlier split (the output page's Back, then a new take) are its
// own: the split of the new take replaces them without a question, and Exit removes them. A file
// the user copied over one of them meanwhile is theirs again: asked about, and kept at Exit.
TEST(SplitInMainWindow, ThisRunsOwnTracksAreReplacedWithoutAQuestion) {
    for (const bool copiedOver : {false, true}) {
        SCOPED_TRACE(copiedOver ? "a file copied over track 2" : "its own tracks");
        wizardtest::MainWindowFixture f;
        ASSERT_TRUE(f.Start());
        const QString folder = f.home.File("My Music");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NO_FATAL_FAILURE(ToTheWaveformPage(f, folder));
        auto& s = f.window->State();
        Next(f, {});
        ASSERT_TRUE(f.window->IsPageVisible(pagehost::Page::Output));
        ASSERT_EQ(f.messages.Titles(), QStringList{"Confirm"});
        const QString track2 = tracks::TrackFileName(s.Recording.RecordDirectory, 2);
        const QByteArray theirs = "copied over the track in place";
        if (copiedOver) {
            // In place, as cp does: the file keeps the track's inode.
            QFile over(track2);
            ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
            over.write(theirs);
        }

        f.messages.answers = {common::vbYes};  // "you cannot come back" on Back
        f.messages.shown.clear();
        f.window->cmdBack_Click();
        ASSERT_TRUE(f.window->IsPageVisible(pagehost::Page::Record));
        ASSERT_NO_FATAL_FAILURE(ToTheWaveformPage(f, folder));
        f.messages.shown.clear();
        Next(f, {common::vbNo});
        EXPECT_EQ(f.messages.Titles(), copiedOver ? QStringList({"Confirm", "Split Tracks"}) : QStringList{"Confirm"});
        if (copiedOver) {
            const QString asked = f.messages.shown.value(1).prompt;
            EXPECT_TRUE(asked.contains("Track 2.wav")) << asked.toStdString();
            EXPECT_FALSE(asked.contains("Track 1.wav")) << asked.toStdString();
            EXPECT_EQ(testsupport::ReadFile(track2), theirs);
        } else {
            EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Output));
        }

        f.messages.answers = {common::vbYes};
        ASSERT_TRUE(f.window->close());
        // The list stays while it names a file of the user's.
        const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(left, copiedOver ? QStringList({"Track 2.wav", "recording.xml"}) : QStringList{})
            << left.join(", ").toStdString();
        if (copiedOver) {
            EXPECT_EQ(testsupport::ReadFile(track2), theirs);
        }
    }
}

}  // namespace
