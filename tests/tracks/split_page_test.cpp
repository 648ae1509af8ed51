// The split page with the waveform page it starts from: the files it leaves, the pages it shows,
// and what a failure keeps.
#include "track_fixtures.h"

#include "common/message_box.h"
#include "settings/settings_store.h"
#include "support/child_run.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "tracks/split_page.h"
#include "tracks/waveform_page.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

using pagehost::Page;
using tracktest::Stretch;

// 150 s at 8000 Hz (50 units a second): a 40-s song and a 90-s song.
const std::vector<Stretch> kSongs = {{5, false}, {40, true}, {10, false}, {90, true}, {5, false}};
constexpr int64_t kBytesPerSecond = 8000 * 4;

class SplitPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::SetFlavour(settings::Flavour::Main);
        settings::SetSettingsFilePath(home.File("settings.xml"));
        folder = home.Path() + "/";
        host.session.Recording.RecordDirectory = folder;
        host.session.Recording.RecordingFile = home.File("recording.wav");
        host.ShowOnly(Page::Waveform);
        waveform = std::make_unique<tracks::WaveformPage>(host);
        waveform->SetAutoSplit(true);
        split = std::make_unique<tracks::SplitPage>(host);
        host.unloadTrackMarks = [this] { waveform->UnloadTrackMarks(); };
        tracktest::Layout l;
        l.rate = 8000;
        ASSERT_TRUE(tracktest::WriteRecording(host.session.Recording.RecordingFile, l,
                                              tracktest::FramesOf(kSongs, 8000),
                                              tracktest::Stretches(kSongs, 8000)));
        ASSERT_TRUE(waveform->Enter());
        ASSERT_EQ(waveform->Marks().Count(), 2);
        recordingHash = Hash(host.session.Recording.RecordingFile);
    }
    // The split as the waveform page's Next starts it (its question already answered once):
    // the playback stopped and the marks handed on, then the split page entered.
    void StartSplit() {
        settings::WriteSetting("1", "WaveformMessage", "Messages", "");
        host.enterPage = [this](Page page) {
            if (page == Page::Split) return split->Enter();
            host.ShowPage(page);
            return true;
        };
        waveform->Next();
        host.enterPage = nullptr;
    }
    static QByteArray Hash(const QString& path) {
        return QCryptographicHash::hash(testsupport::ReadFile(path), QCryptographicHash::Sha256);
    }
    // The tracks the marks give, in whole seconds.
    std::vector<int64_t> Lengths() const {
        std::vector<int64_t> out;
        for (int i = 0; i < waveform->Marks().Count(); ++i)
            out.push_back(std::llround(waveform->Marks().Mark(i).width / 50));
        return out;
    }
    QStringList TrackFiles() const {
        QStringList out;
        for (int n = 1; n <= 6; ++n)
            if (QFileInfo::exists(tracks::TrackFileName(folder, n))) out << QString("Track %1.wav").arg(n);
        return out;
    }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    QString folder;
    std::unique_ptr<tracks::WaveformPage> waveform;
    std::unique_ptr<tracks::SplitPage> split;
    QByteArray recordingHash;
};

TEST_F(SplitPageTest, ASplitLeavesTrackFilesTheirListAndTheOutputPage) {
    // An earlier split of four tracks in this run: its files beyond the new count go too.
    host.session.Tracks.TrackCount = 4;
    for (int n = 1; n <= 4; ++n) {
        testsupport::WriteFile(tracks::TrackFileName(folder, n), "old");
        host.session.Made.Note(tracks::TrackFileName(folder, n));
    }
    waveform->cmdWavePlay_Click();
    ASSERT_TRUE(waveform->timWaveform->isActive());
    bool during = false;
    QTimer::singleShot(0, [&] {
        during = true;
        EXPECT_TRUE(host.session.Busy());
        EXPECT_EQ(host.session.BusyWhat(), "splitting");
        EXPECT_FALSE(host.cmdCancel()->isEnabled());
        EXPECT_FALSE(host.cmdBack()->isEnabled());
        EXPECT_FALSE(host.cmdNext()->isEnabled());
        EXPECT_TRUE(host.IsPageVisible(Page::Split));
        EXPECT_EQ(split->lblSplitTrack->text(), "Splitting track 1...");
    });
    const std::vector<int64_t> lengths = Lengths();
    StartSplit();
    EXPECT_TRUE(during);
    EXPECT_FALSE(waveform->timWaveform->isActive());
    EXPECT_EQ(TrackFiles(), (QStringList{"Track 1.wav", "Track 2.wav"}));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(QFileInfo(tracks::TrackFileName(folder, n)).size(), 44 + lengths[size_t(n - 1)] * kBytesPerSecond);
    }
    const pagehost::TrackState& t = host.session.Tracks;
    EXPECT_EQ(t.TrackCount, 2);
    EXPECT_EQ(t.RecordingXmlPath, folder + "recording.xml");
    EXPECT_EQ(settings::ReadSetting("Tracks", "", t.RecordingXmlPath, ""), "2");
    EXPECT_EQ(settings::ReadSetting("Filename", "Track2", t.RecordingXmlPath, ""), folder + "Track 2.wav");
    EXPECT_EQ(settings::ReadSetting("Name", "Track2", t.RecordingXmlPath, ""), "Track 2");
    EXPECT_TRUE(t.PlaylistTitle.startsWith("Recording ")) << t.PlaylistTitle.toStdString();
    EXPECT_FALSE(QFileInfo::exists(host.session.Recording.RecordingFile));
    EXPECT_EQ(split->lblSplitTrack->text(), "Splitting track 2...");
    EXPECT_EQ(split->barTrack->value(), 2);
    EXPECT_TRUE(host.IsPageVisible(Page::Output));
    EXPECT_FALSE(host.IsPageVisible(Page::Split));
    EXPECT_FALSE(host.IsPageVisible(Page::Waveform));
    for (QPushButton* b : {host.cmdBack(), host.cmdNext(), host.cmdCancel()}) EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(host.session.Busy());
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The output page is entered (it chooses the output used last itself).
TEST_F(SplitPageTest, TheOutputPageIsEnteredAfterTheSplit) {
    StartSplit();
    EXPECT_TRUE(host.calls.contains("EnterPage(picOutput)"));
    EXPECT_TRUE(host.IsPageVisible(Page::Output));
}

TEST_F(SplitPageTest, ARejectedHeaderGoesBackToTheRecordPageWithoutMarks) {
    testsupport::WriteFile(host.session.Recording.RecordingFile, QByteArray("RIFF....WAVEjunk", 16));
    StartSplit();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].prompt, "The wave recording is corrupted. Please try again.");
    EXPECT_EQ(messages.shown[0].title, "Error");
    EXPECT_EQ(messages.shown[0].style, 48);
    EXPECT_FALSE(messages.shown[0].positioned);
    EXPECT_EQ(messages.shown[1].prompt, "There was an error splitting the tracks.");
    EXPECT_EQ(messages.shown[1].title, "Critical Error");
    EXPECT_EQ(messages.shown[1].style, 16);
    EXPECT_TRUE(host.IsPageVisible(Page::Record));
    EXPECT_FALSE(host.IsPageVisible(Page::Split));
    EXPECT_FALSE(host.IsPageVisible(Page::Waveform));
    EXPECT_FALSE(waveform->FirstTrackMarkVisible());
    EXPECT_TRUE(TrackFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(host.session.Recording.RecordingFile));
    EXPECT_FALSE(host.cmdNext()->isEnabled());
    EXPECT_TRUE(host.cmdCancel()->isEnabled());
}

// A real failing write: the split runs in a child process whose file size limit stops the second
// track. The child reports what it saw; the files are checked here. A track list of the user's at
// recording.xml, given up with Yes to the split's question, is replaced only by a split that
// ends: this one leaves it whole.
TEST_F(SplitPageTest, AFullDiskKeepsTheRecordingAndReturnsToTheWaveform) {
    const QByteArray theirs = "<playlist>my own track list</playlist>";
    testsupport::WriteFile(folder + "recording.xml", theirs);
    const std::vector<int64_t> lengths = Lengths();
    ASSERT_LT(44 + lengths[0] * kBytesPerSecond, 2 << 20);
    ASSERT_GT(44 + lengths[1] * kBytesPerSecond, 2 << 20);
    const testsupport::ChildOutcome child = testsupport::RunInChild([&] {
        QStringList wrong;
        auto expect = [&](bool ok, const char* what) {
            if (!ok) wrong << what;
        };
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2 << 20, 2 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool refused = false;
        messages.onShow = [&](const common::MessageRequest&) {
            refused = host.session.Busy() && !host.cmdCancel()->isEnabled();
        };
        messages.answers = {common::vbYes};  // the user's recording.xml may go
        StartSplit();
        expect(refused, "Exit was not refused while the box of the split showed");
        expect(messages.shown.size() == 2, "the question and one box");
        expect(!messages.shown.isEmpty() && messages.shown.front().title == "Split Tracks" &&
                   messages.shown.front().prompt.contains("recording.xml"),
               "the question names recording.xml");
        if (messages.shown.size() == 2) {
            const common::MessageRequest& box = messages.shown.back();
            expect(box.title == "Critical Error", "the critical-error box");
            expect(box.prompt.contains("Component: StartSplitTracks"), "the component");
            expect(box.prompt.contains(QString("(%1) ").arg(EFBIG)), "the error number");
        }
        expect(host.IsPageVisible(Page::Waveform) && !host.IsPageVisible(Page::Split), "the waveform page");
        expect(waveform->Marks().Count() == 2 && waveform->FirstTrackMarkVisible(), "the marks");
        expect(host.cmdBack()->isEnabled() && host.cmdNext()->isEnabled() && host.cmdCancel()->isEnabled(),
               "Back, Next and Exit");
        expect(host.session.Tracks.TrackCount == 0 && host.session.Tracks.RecordingXmlPath.isEmpty(),
               "no track list");
        expect(!host.session.Busy(), "not busy");
        return wrong.join("; ").toUtf8();
    });
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
    EXPECT_EQ(child.report.toStdString(), "");
    EXPECT_EQ(Hash(host.session.Recording.RecordingFile), recordingHash);
    EXPECT_TRUE(TrackFiles().isEmpty()) << TrackFiles().join(", ").toStdString();
    EXPECT_EQ(testsupport::ReadFile(folder + "recording.xml"), theirs);
    EXPECT_EQ(QDir(folder).entryList({"recording.xml*"}, QDir::AllEntries | QDir::Hidden), QStringList{"recording.xml"});

    // Room again: the same marks split, and their list takes the name once the user says so.
    messages.answers = {common::vbYes};
    StartSplit();
    EXPECT_EQ(TrackFiles(), (QStringList{"Track 1.wav", "Track 2.wav"}));
    EXPECT_TRUE(host.IsPageVisible(Page::Output));
    EXPECT_EQ(settings::ReadSetting("Tracks", "", folder + "recording.xml", ""), "2");
    EXPECT_EQ(QDir(folder).entryList({"recording.xml*"}, QDir::AllEntries | QDir::Hidden), QStringList{"recording.xml"});
}

// A file that takes a track's name while the split runs (another session of the same user
// splitting into the same folder) is not the split's: the split fails and says why, removes only
// what it made itself, and keeps the recording.
TEST_F(SplitPageTest, AFileThatTakesATracksNameMeanwhileFailsTheSplitAndStays) {
    // The split gives the event loop a turn after the first track.
    QTimer::singleShot(0, [&] { testsupport::WriteFile(tracks::TrackFileName(folder, 2), "theirs"); });
    StartSplit();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.front().title, "Critical Error");
    EXPECT_TRUE(messages.shown.front().prompt.contains(QString("(%1) ").arg(EEXIST)))
        << messages.shown.front().prompt.toStdString();
    EXPECT_EQ(TrackFiles(), QStringList{"Track 2.wav"});
    EXPECT_EQ(testsupport::ReadFile(tracks::TrackFileName(folder, 2)), "theirs");
    EXPECT_EQ(Hash(host.session.Recording.RecordingFile), recordingHash);
    EXPECT_TRUE(host.IsPageVisible(Page::Waveform));
}

}  // namespace
