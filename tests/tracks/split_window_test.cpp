#include "track_fixtures.h"

#include "wizard/main_window_fixture.h"
#include "common/message_box.h"
#include "tracks/split_page.h"
#include "tracks/waveform_page.h"

#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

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

}  // namespace
