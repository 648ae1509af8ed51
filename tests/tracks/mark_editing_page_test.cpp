// The waveform page's hand edits through its handlers and real mouse events (offscreen).
#include "track_fixtures.h"

#include "common/message_box.h"
#include "core/files.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_paths.h"
#include "tracks/wave_units.h"
#include "tracks/waveform_page.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using pagehost::Page;
using tracks::ToPixels;
using tracktest::Stretch;
using Spans = std::vector<std::pair<double, double>>;

// 200 s at 8000 Hz: 50 units a second, 10,000 units.
const std::vector<Stretch> kTwoSongs = {{5, false}, {90, true}, {10, false}, {90, true}, {5, false}};

class MarkEditingPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::SetSettingsFilePath(home.File("settings.xml"));
        host.session.Recording.RecordDirectory = home.Path() + "/";
        host.session.Recording.RecordingFile = home.File("recording.wav");
        host.ShowOnly(Page::Waveform);
        page = std::make_unique<tracks::WaveformPage>(host);
        page->SetAutoSplit(true);
        tracktest::Layout l;
        l.rate = 8000;
        ASSERT_TRUE(tracktest::WriteRecording(host.session.Recording.RecordingFile, l,
                                              tracktest::FramesOf(kTwoSongs, 8000),
                                              tracktest::Stretches(kTwoSongs, 8000)));
        ASSERT_TRUE(page->Enter());
    }
    void Marks(const Spans& spans) {
        page->UnloadTrackMarks();
        for (const auto& [start, end] : spans) page->AddTrack(start, end);
    }
    Spans Current() const {
        Spans out;
        if (!page->FirstTrackMarkVisible()) return out;
        for (int i = 0; i < page->Marks().Count(); ++i)
            out.emplace_back(page->Marks().Mark(i).left, page->Marks().Mark(i).End());
        return out;
    }
    // A left release inside mark i at x units from its left edge.
    void Click(int i, double x) { page->imgTrack_MouseUp(i, 1, 0, x, 150); }
    QStringList LengthTexts() const {
        QStringList out;
        for (QLabel* l : page->lblLength) out << l->text();
        return out;
    }
    // A mouse event on mark i at picture position x (units), with the buttons held.
    void Mouse(QEvent::Type type, int i, double x, Qt::MouseButtons held) {
        QWidget* area = page->imgTrack[size_t(i)];
        const QPointF local(ToPixels(x) - area->x() + 0.5, 60);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, area->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
    // How many pixels of mark i's tab show a control of another mark; the tab, length text and
    // delete button of a selected mark lie over every other control.
    int ForeignPixelsOnTab(int i) const {
        const size_t k = size_t(i);
        const QWidget* own[] = {page->imgTrack[k], page->imgTab[k], page->lblLength[k], page->imgX[k]};
        const QRect tab = page->imgTab[k]->geometry();
        int foreign = 0;
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x)
                if (std::find(std::begin(own), std::end(own), page->picWave->childAt(x, y)) == std::end(own))
                    ++foreign;
        return foreign;
    }
    // Whether mark i's length text shows, not covered even by its own tab.
    bool LengthTextOnTop(int i) const {
        const QLabel* label = page->lblLength[size_t(i)];
        const QRect r = label->geometry();
        return page->picWave->childAt(r.topLeft()) == label && page->picWave->childAt(r.center()) == label;
    }
    Qt::CursorShape Shape() const {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    std::unique_ptr<tracks::WaveformPage> page;
};

TEST_F(MarkEditingPageTest, DraggingAMarkAndBothEdgesWithThePointerShapes) {
    Marks({{1500, 4500}, {6000, 9000}});
    page->imgTrack_MouseUp(0, 1, 0, 0, 0);
    // The middle with the left button: the move pointer; the mark follows.
    Mouse(QEvent::MouseButtonPress, 0, 3000, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 0, 3000, Qt::LeftButton);
    EXPECT_EQ(Shape(), Qt::SizeAllCursor);
    Mouse(QEvent::MouseMove, 0, 3600, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 0, 4500, Qt::LeftButton);
    EXPECT_EQ(Shape(), Qt::SizeAllCursor);
    Mouse(QEvent::MouseButtonRelease, 0, 4500, Qt::NoButton);
    EXPECT_EQ(page->Marks().Mark(0).left, 3000);
    EXPECT_EQ(page->Marks().Mark(0).End(), 6000);
    // The end now meets mark 1's start: the join line shows there, across the picture.
    EXPECT_TRUE(page->linJoin->isHidden());  // the release hid it
    Mouse(QEvent::MouseMove, 0, 4500, Qt::NoButton);
    EXPECT_EQ(Shape(), Qt::ArrowCursor);

    // The right edge: the sizing pointer, then the drag; the panel follows.
    Mouse(QEvent::MouseMove, 0, 5950, Qt::NoButton);
    EXPECT_EQ(Shape(), Qt::SizeHorCursor);
    Mouse(QEvent::MouseButtonPress, 0, 5950, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 0, 5990, Qt::LeftButton);
    EXPECT_FALSE(page->linJoin->isHidden());
    EXPECT_EQ(page->linJoin->height(), tracks::kPictureRows);
    Mouse(QEvent::MouseMove, 0, 8000, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, 0, 8000, Qt::NoButton);
    EXPECT_EQ(page->Marks().Mark(0).left, 3000);
    EXPECT_NEAR(page->Marks().Mark(0).End(), 8000, 15);
    EXPECT_EQ(page->lblWaveTrackLength->text(), "1:40");

    // The left edge keeps the end.
    const double end = page->Marks().Mark(0).End();
    Mouse(QEvent::MouseMove, 0, 3050, Qt::NoButton);
    EXPECT_EQ(Shape(), Qt::SizeHorCursor);
    Mouse(QEvent::MouseButtonPress, 0, 3050, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 0, 2000, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, 0, 2000, Qt::NoButton);
    EXPECT_NEAR(page->Marks().Mark(0).left, 2000, 15);
    EXPECT_EQ(page->Marks().Mark(0).End(), end);
    EXPECT_EQ(page->imgTrack[0]->x(), ToPixels(page->Marks().Mark(0).left));
    page->picWave_MouseMove();
    EXPECT_EQ(Shape(), Qt::ArrowCursor);
}

// Add Track after the pointer crossed a mark's edge on its way to the button (the sizing pointer
// still set): the new mark is selected all the same, shows its own length, names itself in the
// panel, and is scrolled into view.
TEST_F(MarkEditingPageTest, AnAddedMarkIsSelectedShownAndInViewWhateverThePointerWas) {
    Marks({{100, 3000}, {6500, 7500}});
    page->imgTrack_MouseUp(1, 1, 0, 0, 0);
    Mouse(QEvent::MouseMove, 1, 7450, Qt::NoButton);
    ASSERT_EQ(Shape(), Qt::SizeHorCursor);
    page->cmdAddTrack_MouseUp();
    ASSERT_EQ(page->Marks().Count(), 3);
    EXPECT_EQ(page->Marks().SelTrack(), 2);
    EXPECT_EQ(page->lblWaveTrackName->text(), "Track 3");
    const tracks::TrackMark& added = page->Marks().Mark(2);
    EXPECT_FALSE(page->lblLength[2]->text().isEmpty());
    EXPECT_EQ(page->lblLength[2]->text(), page->lblWaveTrackLength->text());
    EXPECT_EQ(Shape(), Qt::ArrowCursor);
    // Its end lies inside the visible part of the picture.
    const int end = page->picWave->x() + ToPixels(added.End());
    EXPECT_GT(page->picWave->x() + ToPixels(added.left), 0);
    EXPECT_LE(end, ToPixels(tracks::kViewportWidth));
}

TEST_F(MarkEditingPageTest, SplittingAMarkAsksTrimsOrRefuses) {
    const char* const kTrim = "The minimum track length is 35 seconds. The area you selected is too short and "
                              "will simply be trimmed off. Continue?";
    const struct { const char* name; Spans marks; double x; int answer; Spans want; const char* box; } cases[] = {
        {"in the middle", {{1000, 4500}}, 1750, 0, {{1000, 2725}, {2775, 4500}}, nullptr},
        {"left part short, No", {{1000, 4500}}, 1749, common::vbNo, {{1000, 4500}}, kTrim},
        {"left part short, Yes", {{1000, 4500}}, 1749, common::vbYes, {{2749, 4500}}, kTrim},
        {"right part short, Yes", {{1000, 4500}}, 1751, common::vbYes, {{1000, 2751}}, kTrim},
        {"both short", {{1000, 4000}}, 1500, 0, {{1000, 4000}}, "The track is too short to either spit or trim."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marks(c.marks);
        messages.shown.clear();
        if (c.answer) messages.answers = {c.answer};
        page->cmdWaveSplit_Click();
        Click(0, c.x);
        EXPECT_EQ(Current(), c.want);
        ASSERT_EQ(messages.shown.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(messages.shown[0].prompt, c.box);
            EXPECT_EQ(messages.shown[0].title, "Split");
        }
        EXPECT_FALSE(page->Marks().SplitMode);
        EXPECT_EQ(host.session.Tracks.SelTrack, 0);
        EXPECT_EQ(page->lblWaveTrackName->text(), "Track 1");
        EXPECT_EQ(page->imgTrack.size(), c.want.size());
    }
}

TEST_F(MarkEditingPageTest, SplittingRenumbersAndEachPartShowsItsLength) {
    Marks({{100, 1000}, {1100, 2000}, {2100, 6000}, {6100, 7000}, {7100, 8000}});
    page->cmdWaveSplit_Click();
    Click(2, 1950);
    EXPECT_EQ(Current(), (Spans{{100, 1000}, {1100, 2000}, {2100, 4025}, {4075, 6000}, {6100, 7000}, {7100, 8000}}));
    EXPECT_EQ(LengthTexts(), (QStringList{"0:18", "0:18", "0:38", "0:38", "0:18", "0:18"}));
    EXPECT_EQ(host.session.Tracks.SelTrack, 2);
    EXPECT_EQ(page->imgTrack[3]->x(), ToPixels(4075));
    EXPECT_FALSE(page->imgX[5]->isHidden());
    // The copy added as the new last mark shows its length and delete button above its tab.
    for (QWidget* w : {static_cast<QWidget*>(page->imgX[5]), static_cast<QWidget*>(page->lblLength[5])}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(page->picWave->childAt(w->geometry().center()), w);
    }
}

// With Combine and Split both on, the split's own selections are no combine picks: the copy it
// adds on the last mark is not combined away, and the two parts are not joined again.
TEST_F(MarkEditingPageTest, SplittingWithCombineOnKeepsBothParts) {
    for (int clicked : {1, 0}) {
        SCOPED_TRACE(clicked);
        Marks({{100, 4000}, {4100, 8000}});
        page->cmdWaveCombine_Click();
        page->cmdWaveSplit_Click();
        Click(clicked, 1950);
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(page->Marks().Count(), 3);
        EXPECT_EQ(page->imgTrack.size(), 3u);
        EXPECT_EQ(page->Marks().Mark(clicked).End(), page->Marks().Mark(clicked).left + 1925);
        EXPECT_EQ(page->Marks().CombineFirst, clicked);
        EXPECT_TRUE(page->Marks().CombineMode);
        page->cmdWaveCombine_Click();
    }
}

TEST_F(MarkEditingPageTest, CombiningPicksNeighboursAndToggles) {
    Marks({{100, 1000}, {1100, 2000}, {2100, 3000}, {3100, 4000}, {4100, 5000}, {5100, 6000}});
    page->cmdWaveCombine_Click();
    EXPECT_FALSE(page->picWaveInfo->isHidden());
    EXPECT_EQ(page->lblWaveDo->text(), "Click first track or Combine to cancel.");
    Click(4, 100);
    EXPECT_EQ(page->lblWaveDo->text(), "Click second track or Combine to cancel.");
    EXPECT_EQ(page->imgTab[4]->pixmap().cacheKey(), page->imgCombine->pixmap().cacheKey());
    for (int other : {4, 2}) {
        Click(other, 100);
        EXPECT_EQ(page->lblWaveDo->text(),
                  "Please select a track that is directly before or after the selected one.");
        EXPECT_EQ(page->Marks().Count(), 6);
    }
    Click(3, 100);  // the reverse pick
    EXPECT_EQ(Current(), (Spans{{100, 1000}, {1100, 2000}, {2100, 3000}, {3100, 5000}, {5100, 6000}}));
    EXPECT_EQ(LengthTexts(), (QStringList{"0:18", "0:18", "0:18", "0:38", "0:18"}));
    EXPECT_FALSE(page->Marks().CombineMode);
    EXPECT_TRUE(page->picWaveInfo->isHidden());
    EXPECT_EQ(host.session.Tracks.SelTrack, 3);

    // Switched off after a first pick: that mark stays selected; without a pick, none.
    page->cmdWaveCombine_Click();
    Click(1, 100);
    page->cmdWaveCombine_Click();
    EXPECT_EQ(host.session.Tracks.SelTrack, 1);
    page->cmdWaveCombine_Click();
    page->cmdWaveCombine_Click();
    EXPECT_EQ(host.session.Tracks.SelTrack, -1);
}

TEST_F(MarkEditingPageTest, TheDeleteButtonRemovesItsMarkEvenWhenItIsTheLastElement) {
    Marks({{100, 1000}, {1100, 2000}, {2100, 3500}});
    page->imgTrack_MouseUp(2, 1, 0, 0, 0);
    QPointer<QToolButton> last = page->imgX[2];
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_TRUE(last.isNull() || last->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(Current(), (Spans{{100, 1000}, {1100, 2000}}));
    QTest::mouseClick(page->imgX[0], Qt::LeftButton);
    EXPECT_EQ(Current(), (Spans{{1100, 2000}}));
    EXPECT_EQ(page->lblLength[0]->text(), "0:18");
    QTest::mouseClick(page->imgX[0], Qt::LeftButton);
    EXPECT_FALSE(page->FirstTrackMarkVisible());
    EXPECT_TRUE(page->imgTrack[0]->isHidden());
}

// The selection panel describes what is there after a delete: never a deleted mark, never a
// mark under the number it had before the marks below it went.
TEST_F(MarkEditingPageTest, AfterADeleteThePanelDescribesWhatIsThere) {
    const struct {
        const char* name;
        int selected, deleted;  // selected -1: the entire recording
        int selectedAfter;
        const char* trackName;
        bool sameRange;
    } cases[] = {
        {"the described mark", 3, 3, -1, "(entire recording)", false},
        {"the described first mark", 0, 0, -1, "(entire recording)", false},
        {"a mark below it", 2, 0, 1, "Track 2", true},
        {"a mark above it", 1, 3, 1, "Track 2", true},
        {"any mark, the entire recording described", -1, 1, -1, "(entire recording)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marks({{100, 1000}, {1100, 2000}, {2100, 3000}, {3100, 4000}});
        if (c.selected >= 0) Click(c.selected, 100);
        else page->picWave_MouseUp(1, 0, 0, 0);
        const QString range = page->lblWaveTrackStart->text();
        const QString length = page->lblWaveTrackLength->text();
        const int32_t start = host.session.Tracks.SelStart, end = host.session.Tracks.SelEnd;
        page->imgX_Click(c.deleted);
        EXPECT_EQ(page->lblWaveTrackName->text(), c.trackName);
        EXPECT_EQ(host.session.Tracks.SelTrack, c.selectedAfter);
        if (c.selectedAfter >= 0) {
            EXPECT_EQ(page->Marks().Mark(c.selectedAfter).tab, tracks::TabPicture::Selected);
        }
        if (c.sameRange) {
            EXPECT_EQ(page->lblWaveTrackStart->text(), range);
            EXPECT_EQ(page->lblWaveTrackLength->text(), length);
            EXPECT_EQ(host.session.Tracks.SelStart, start);
            EXPECT_EQ(host.session.Tracks.SelEnd, end);
        } else {
            // What the panel shows is what Play plays: the whole recording.
            EXPECT_EQ(host.session.Tracks.SelStart, 0);
            EXPECT_EQ(host.session.Tracks.SelEnd, host.session.Wave.WaveSeconds);
            EXPECT_EQ(page->lblWaveTrackStart->text(), "0:00/" + core::FormatDuration(host.session.Wave.WaveSeconds));
            EXPECT_EQ(page->lblWaveTrackLength->text(), core::FormatDuration(host.session.Wave.WaveSeconds));
        }
    }
}

// Marks closer together than a tab is wide have overlapping tabs; whatever was clicked before,
// the selected mark's tab, length text and delete button lie over every other control once a
// delete has renumbered the marks.
TEST_F(MarkEditingPageTest, AfterADeleteTheSelectedTabLiesOnTop) {
    const struct {
        const char* name;
        std::vector<int> clicks;  // in this order; the last one is the selection
        int deleted;
        int selectedAfter;
    } cases[] = {
        {"the mark before it deleted", {2}, 0, 1},
        {"the mark before it deleted, its left neighbour clicked earlier", {0, 2}, 0, 1},
        {"the mark after it deleted, both neighbours clicked earlier", {1, 3, 2}, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marks({{100, 1000}, {1100, 2000}, {2100, 3000}, {3100, 4000}, {4100, 5000}});
        for (int i : c.clicks) Click(i, 100);
        page->imgX_Click(c.deleted);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(host.session.Tracks.SelTrack, c.selectedAfter);
        EXPECT_EQ(ForeignPixelsOnTab(c.selectedAfter), 0) << "pixels of the selected tab under another mark's controls";
        EXPECT_TRUE(LengthTextOnTop(c.selectedAfter));
        EXPECT_EQ(page->lblLength[size_t(c.selectedAfter)]->text(), page->lblWaveTrackLength->text());
    }
}

// With a short shortest track (10 s: 500 units) the left part of a split is narrower than its
// tab, which reaches over the right part's tab; the left part is the one selected, so its tab,
// length text and delete button lie on top, as after any selection.
TEST_F(MarkEditingPageTest, AfterASplitTheSelectedLeftPartsTabLiesOnTop) {
    ASSERT_TRUE(settings::WriteSetting("10", "MinTrackLength", "Advanced\\Track Detection", ""));
    page->DetectTracksLoad();
    const struct {
        const char* name;
        Spans marks;
        std::vector<int> clicks;  // before the split, in this order
        int split;
        double x;
    } cases[] = {
        {"the only mark", {{1000, 4500}}, {}, 0, 600},
        {"a middle mark, its neighbours clicked before", {{100, 1000}, {1100, 4500}, {4600, 6000}}, {2, 0}, 1, 600},
        {"the last mark, which the split copies", {{100, 1000}, {1100, 4500}}, {0}, 1, 520},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marks(c.marks);
        for (int i : c.clicks) Click(i, 100);
        page->cmdWaveSplit_Click();
        Click(c.split, c.x);
        ASSERT_EQ(page->Marks().Count(), int(c.marks.size()) + 1);
        ASSERT_EQ(host.session.Tracks.SelTrack, c.split);
        // The left part's tab does reach over the right part's: the case is the one meant.
        ASSERT_TRUE(page->imgTab[size_t(c.split)]->geometry().intersects(page->imgTab[size_t(c.split) + 1]->geometry()));
        EXPECT_EQ(ForeignPixelsOnTab(c.split), 0) << "pixels of the selected tab under another mark's controls";
        EXPECT_TRUE(LengthTextOnTop(c.split));
        EXPECT_EQ(page->lblLength[size_t(c.split)]->text(), page->lblWaveTrackLength->text());
    }
}

TEST_F(MarkEditingPageTest, DeletingTheFirstPickStartsThePicksAgain) {
    Marks({{100, 1000}, {1100, 2000}, {2100, 3000}, {3100, 4000}});
    page->cmdWaveCombine_Click();
    Click(3, 100);
    page->imgX_Click(3);
    EXPECT_EQ(page->Marks().CombineFirst, -1);
    EXPECT_EQ(page->lblWaveDo->text(), "Click first track or Combine to cancel.");
    Click(2, 100);
    page->imgX_Click(0);  // below the pick: the pick moves down with its mark
    EXPECT_EQ(page->Marks().CombineFirst, 1);
    Click(0, 100);
    EXPECT_EQ(Current(), (Spans{{1100, 3000}}));
}

}  // namespace
