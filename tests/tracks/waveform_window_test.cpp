// The waveform page inside the real main window: while it reads, the window keeps it.
#include "track_fixtures.h"

#include "tracks/waveform_page.h"
#include "wizard/main_window_fixture.h"
#include "support/queued_call.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(WaveformInMainWindow, CloseExitAndBackAreRefusedWhileTheRecordingIsRead) {
    wizardtest::MainWindowFixture f;
    ASSERT_TRUE(f.Start());
    f.window->show();
    auto& s = f.window->State();
    s.Recording.RecordingFile = f.home.File("recording.wav");
    const std::vector<tracktest::Stretch> plan = {{5, false}, {40, true}, {5, false}};
    tracktest::Layout layout;
    layout.rate = 8000;
    ASSERT_TRUE(tracktest::WriteRecording(s.Recording.RecordingFile, layout,
                                          tracktest::FramesOf(plan, 8000),
                                          tracktest::Stretches(plan, 8000)));
    auto* page = f.window->findChild<tracks::WaveformPage*>();
    ASSERT_NE(page, nullptr);
    page->loadTurnMs = 0;
    bool tried = false;
    // Runs the lambda from the event loop while EnterPage is still reading, and the check on
    // s.Busy() holds it to that moment.
    const testsupport::QueuedCall whileLoading([&] {
        tried = true;
        ASSERT_TRUE(s.Busy());
        // While the state is busy, close is refused, and Cancel and Back are clicked too; the
        // checks after them expect the window and the page to be unchanged.
        EXPECT_FALSE(f.window->close());
        f.window->cmdCancel_Click();
        f.window->cmdBack_Click();
        EXPECT_TRUE(f.window->isVisible());
        EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Waveform));
    });
    // EnterPage returns only once reading ends, so `tried` shows that the queued call ran during
    // the read.
    EXPECT_TRUE(f.window->EnterPage(pagehost::Page::Waveform));
    EXPECT_TRUE(tried);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_TRUE(f.window->IsPageVisible(pagehost::Page::Waveform));
    // After the read, the first track mark shows and no message box was raised.
    EXPECT_TRUE(page->FirstTrackMarkVisible());
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

}  // namespace
