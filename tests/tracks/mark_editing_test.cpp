// The hand edits of the marks on the model, in units (twips), without widgets.
#include "pagehost/session.h"
#include "tracks/mark_editing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using tracks::MoveCheck;
using tracks::Pointer;
using tracks::SplitCase;
using tracks::TabPicture;

// Scale width passed to DragStep and CheckMove: a mark may end exactly at 10000, and any position
// past it is refused.
constexpr double kScale = 10000;  // the picture's scale width
// Width floor for edge drags: a right edge dragged to 1500 from the mark's left is refused, while
// 1501 gives a 1501-wide mark.
constexpr int kMinTrackSize = 1500;
using Spans = std::vector<std::pair<double, double>>;

class MarkEditingTest : public ::testing::Test {
protected:
    // Marks from (start, end) pairs, each with its own length text "L<i>"; the last one selected.
    void Make(std::initializer_list<std::pair<double, double>> spans) {
        // Clears any earlier case's marks, so each case or loop pass starts from only the listed
        // spans.
        marks.RemoveAll();
        int i = 0;
        for (const auto& [start, end] : spans) {
            // AddTrack returns the new mark's index, which gets that mark's length text, so later
            // checks can tell which mark ended up where after renumbering.
            const int n = marks.AddTrack(start, end);
            marks.SetLengthText(n, "L" + QString::number(i++));
        }
        marks.ColorTracks(marks.Count() - 1, 150);
    }
    void Select(int i) { marks.ColorTracks(i, 150); }
    // One mouse move over mark i: the pointer is chosen first, as the page does.
    bool Move(int i, int button, double x) {
        // DragStep reads marks.pointer to decide between an edge drag and a whole-mark move, so
        // the pointer must be set first.
        marks.pointer = tracks::PointerFor(marks, x, button, i);
        return tracks::DragStep(marks, i, button, x, kScale, kMinTrackSize, [&](const MoveCheck& c) { checks.push_back(c); });
    }
    Spans Current() const {
        Spans out;
        for (int i = 0; i < marks.Count(); ++i) out.emplace_back(marks.Mark(i).left, marks.Mark(i).End());
        return out;
    }
    QStringList Texts() const {
        QStringList out;
        for (int i = 0; i < marks.Count(); ++i) out << marks.Mark(i).lengthText;
        return out;
    }

    // Must stay declared before marks: members are built in declaration order, and marks is built
    // from selection.
    pagehost::TrackState selection;
    tracks::TrackMarks marks{selection};
    std::vector<MoveCheck> checks;
};


// ------------------------------------------------------------------ dragging

TEST_F(MarkEditingTest, PointerShapes) {
    // Both marks are 3000 wide; x is measured from the mark's left. So 99 lies in the left edge
    // zone, 2901 lies in the right edge zone, and 100 is already the middle.
    Make({{1000, 4000}, {5000, 8000}});
    Select(0);
    const struct { const char* name; int mark, button; double x; Pointer before, want; } cases[] = {
        {"left edge zone", 0, 0, 99, Pointer::Default, Pointer::SizeHor},
        {"right edge zone", 0, 0, 2901, Pointer::Default, Pointer::SizeHor},
        {"middle, no button", 0, 0, 100, Pointer::Default, Pointer::Default},
        {"middle, left button", 0, 1, 1500, Pointer::Default, Pointer::SizeAll},
        {"middle, right button", 0, 2, 1500, Pointer::Default, Pointer::Default},
        {"edge drag goes on in the middle", 0, 1, 1500, Pointer::SizeHor, Pointer::SizeHor},
        {"an unselected mark", 1, 1, 1500, Pointer::Default, Pointer::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer shown before the call matters: an edge drag that is already under way keeps
        // SizeHor even in the middle.
        marks.pointer = c.before;
        EXPECT_EQ(tracks::PointerFor(marks, c.x, c.button, c.mark), c.want);
    }
}

TEST_F(MarkEditingTest, AMoveStopsAtZeroAndAtTheScaleWidth) {
    // Each case starts from mark 1000–3000 (width 2000), grabbed at 1000. A step of d moves left
    // to 1000 + d. So -999 gives 1 and 250 gives 1250. -1000 would reach 0 and 7001 would end at
    // 10001, so both leave the mark at 1000. 7000 ends exactly at the scale width and is kept.
    const struct { double d, left; } cases[] = {
        {-999, 1}, {-1000, 1000}, {7000, 8000}, {7001, 1000}, {250, 1250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        Make({{1000, 3000}});
        // Reset so that only the grab below sets DragX.
        marks.DragX = 0;
        ASSERT_FALSE(Move(0, 1, 1000));  // grabs the middle: DragX = 1000, nothing moves
        EXPECT_EQ(marks.DragX, 1000);
        EXPECT_EQ(marks.pointer, Pointer::SizeAll);
        // The move pointer stays while the mark follows the pointer (X from the mark's left).
        EXPECT_FALSE(tracks::DragStep(marks, 0, 1, 1000 + c.d, kScale, kMinTrackSize, [](const MoveCheck&) {}));
        EXPECT_EQ(marks.Mark(0).left, c.left);
        EXPECT_EQ(marks.Mark(0).width, 2000);
        // tabLeft must follow left after every move.
        EXPECT_EQ(marks.Mark(0).tabLeft, c.left);
    }
}

TEST_F(MarkEditingTest, TheJoinLineFollowsTheIndexNeighbours) {
    Make({{500, 2500}, {4000, 6000}, {8000, 9500}});
    // Marks end at 2500 and start at 8000. So 2514 and 7986 are 14 away and show the join line,
    // while 2515 is 15 away and hides it. For mark 2 the previous mark ends at 6000, so 2505 is
    // near nothing that counts.
    const struct { const char* name; double x; int mark; MoveCheck::Join join; bool ok; } cases[] = {
        {"near the previous end", 2514, 1, MoveCheck::Join::Show, true},
        {"15 away is not near", 2515, 1, MoveCheck::Join::Hide, true},
        {"near the next start", 7986, 1, MoveCheck::Join::Show, true},
        {"a neighbour two away does not count", 2505, 2, MoveCheck::Join::Hide, true},
        {"at 0", 0, 1, MoveCheck::Join::Untouched, false},
        {"past the scale width", kScale + 1, 1, MoveCheck::Join::Untouched, false},
        {"at the scale width", kScale, 2, MoveCheck::Join::Hide, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveCheck m = tracks::CheckMove(marks, c.x, c.mark, kScale);
        EXPECT_EQ(m.ok, c.ok);
        EXPECT_EQ(m.join, c.join);
    }
    // Moving mark 1 so that its start meets mark 0's end: the end's check (near nothing) decides.
    Select(1);
    // Grabs mark 1 in its middle at 1000, which sets the drag origin and gives the move pointer.
    Move(1, 1, 1000);
    // Drops the check made by the grab, so only the drag's checks are counted.
    checks.clear();
    // Steps back by 1495, so mark 1 goes from 4000–6000 to 2505–4505. The start check sees mark
    // 0's end 5 away (Show), and the end check at 4505 is near nothing (Hide).
    tracks::DragStep(marks, 1, 1, 1000 - 1495, kScale, kMinTrackSize, [&](const MoveCheck& c) { checks.push_back(c); });
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].join, MoveCheck::Join::Show);
    EXPECT_EQ(checks[1].join, MoveCheck::Join::Hide);
    EXPECT_EQ(marks.Mark(1).left, 2505);
}

TEST_F(MarkEditingTest, DraggingAnEdge) {
    const struct { const char* name; double x; bool moved; double left, end; } cases[] = {
        {"right edge at MinTrackSize is refused", 1500, false, 1000, 4000},
        {"right edge at MinTrackSize + 1", 1501, true, 1000, 2501},
        {"right edge to the scale width", 9000, true, 1000, 10000},
        {"right edge past the scale width", 9001, false, 1000, 4000},
        {"left edge keeps the end", 50, true, 1050, 4000},
        {"left edge to the left keeps the end", -400, true, 600, 4000},
        {"left edge onto 0 is refused", -1000, false, 1000, 4000},
        {"left edge leaving MinTrackSize is refused", 1500, false, 1000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make({{1000, 4000}});
        // The button goes down in the edge zone, where the sizing pointer shows.
        marks.pointer = Pointer::SizeHor;
        // Only x below 100 drives the left edge. For mark 1000–4000, the pointer is then chosen at
        // 10 or 2990, inside the edge zones.
        const bool left = c.x < 100;
        marks.pointer = tracks::PointerFor(marks, left ? 10 : 2990, 1, 0);
        ASSERT_EQ(marks.pointer, Pointer::SizeHor);
        // A left edge at x moves left to 1000 + x and keeps the end at 4000: 50 gives 1050, -400
        // gives 600, and -1000 would reach 0 and is refused. The right edge at 9000 ends at
        // exactly 10000; 9001 is refused.
        EXPECT_EQ(tracks::DragStep(marks, 0, 1, c.x, kScale, kMinTrackSize, [](const MoveCheck&) {}), c.moved);
        EXPECT_EQ(marks.Mark(0).left, c.left);
        EXPECT_EQ(marks.Mark(0).End(), c.end);
        EXPECT_EQ(marks.Mark(0).tabLeft, c.left);
    }
}

TEST_F(MarkEditingTest, OnlyTheSelectedMarkMoves) {
    Make({{1000, 4000}, {5000, 8000}});
    Select(1);
    marks.pointer = Pointer::SizeAll;
    // Mark 0 is not selected, so even with the move pointer set nothing changes and false is
    // returned.
    EXPECT_FALSE(tracks::DragStep(marks, 0, 1, 1500, kScale, kMinTrackSize, [](const MoveCheck&) {}));
    EXPECT_EQ(Current(), (Spans{{1000, 4000}, {5000, 8000}}));
}

// ------------------------------------------------------------------ splitting and trimming

TEST_F(MarkEditingTest, SplittingAndTrimmingAMark) {
    // ClassifySplit(width, x, a) compares both pieces with a. 3500 split at 1749 leaves the left
    // piece short, at 1751 the right piece (1749) short, and 3000 at 1500 leaves both pieces under
    // 1750.
    const double a = 50 * 35;  // 1750
    EXPECT_EQ(tracks::ClassifySplit(3500, 1750, a), SplitCase::Split);
    EXPECT_EQ(tracks::ClassifySplit(3500, 1749, a), SplitCase::LeftShort);
    EXPECT_EQ(tracks::ClassifySplit(3500, 1751, a), SplitCase::RightShort);
    EXPECT_EQ(tracks::ClassifySplit(3000, 1500, a), SplitCase::BothShort);

    // Splitting 1000–4500 at 1750 cuts at 2750 and leaves a gap of one drawScale centred there:
    // 2725/2775 for 50, 2732.5/2767.5 for 35.
    const struct { const char* name; int drawScale; double x; Spans want; } splits[] = {
        {"50 units a second", 50, 1750, {{1000, 2725}, {2775, 4500}}},
        {"35 units a second: half of 35 each side", 35, 1750, {{1000, 2732.5}, {2767.5, 4500}}},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE(c.name);
        Make({{1000, 4500}});
        // SplitMark returns the index of the new right-hand mark.
        EXPECT_EQ(tracks::SplitMark(marks, 0, c.x, c.drawScale), 1);
        EXPECT_EQ(Current(), c.want);
        EXPECT_EQ(marks.Mark(1).tabLeft, c.want[1].first);
        EXPECT_TRUE(marks.Mark(1).visible);
    }

    Make({{1000, 4500}});
    // The left trim moves the start to 1000 + 1749 = 2749 and keeps the end. TrimRight below sets
    // the end to 1000 + 1751 = 2751.
    EXPECT_TRUE(tracks::TrimLeft(marks, 0, 1749, a));
    EXPECT_EQ(Current(), (Spans{{2749, 4500}}));
    EXPECT_EQ(marks.Mark(0).tabLeft, 2749);
    Make({{1000, 4500}});
    tracks::TrimRight(marks, 0, 1751);
    EXPECT_EQ(Current(), (Spans{{1000, 2751}}));
    // What stays after a left trim is measured from the rounded width.
    Make({{1000, 4499.6}});
    EXPECT_FALSE(tracks::TrimLeft(marks, 0, 2750.5, a));
    EXPECT_EQ(Current(), (Spans{{1000, 4499.6}}));
}

TEST_F(MarkEditingTest, SplittingRenumbersTheLaterMarks) {
    Make({{0, 1000}, {1100, 2000}, {2100, 6000}, {6100, 7000}, {7100, 8000}});
    // Mark 2 (2100–6000) is cut at 2100 + 2000 = 4100 with a gap of 50, giving 4075 and 4125. The
    // new mark takes index 3 and the later marks shift up one.
    EXPECT_EQ(tracks::SplitMark(marks, 2, 2000, 50), 3);
    EXPECT_EQ(Current(), (Spans{{0, 1000}, {1100, 2000}, {2100, 4075}, {4125, 6000}, {6100, 7000}, {7100, 8000}}));
    // The old marks 3 and 4 keep their own length texts at their new indices.
    EXPECT_EQ(Texts().mid(4), (QStringList{"L3", "L4"}));
    for (int i = 0; i < marks.Count(); ++i) EXPECT_EQ(marks.Mark(i).tabLeft, marks.Mark(i).left) << i;
}

// ------------------------------------------------------------------ combining and deleting

TEST_F(MarkEditingTest, CombiningInReverseOrderJoinsAndRenumbers) {
    Make({{0, 900}, {1000, 1900}, {2000, 2900}, {3000, 3900}, {4000, 4900}, {5000, 5900}});
    // The picks are passed by reference and given in descending order. CombineMarks is expected to
    // reorder them ascending, join 3000–3900 with 4000–4900, and shift mark 5 down to index 4 with
    // its text and tab.
    int one = 4, two = 3;
    ASSERT_TRUE(tracks::CombineMarks(marks, one, two));
    EXPECT_EQ(one, 3);
    EXPECT_EQ(two, 4);
    EXPECT_EQ(Current(), (Spans{{0, 900}, {1000, 1900}, {2000, 2900}, {3000, 4900}, {5000, 5900}}));
    EXPECT_EQ(Texts()[4], "L5");
    EXPECT_EQ(marks.Mark(4).tabLeft, 5000);
}

TEST_F(MarkEditingTest, CombiningNeighboursADragSwappedKeepsAPositiveLength) {
    // Mark 1 was dragged before mark 0 on the time line.
    Make({{5000, 7000}, {1000, 3000}});
    int one = 0, two = 1;
    // The joined mark spans from the smaller start to the larger end, 1000–7000, whatever the
    // index order.
    ASSERT_TRUE(tracks::CombineMarks(marks, one, two));
    EXPECT_EQ(Current(), (Spans{{1000, 7000}}));
    int zero = 0, alsoZero = 0;
    // Combining a mark with itself is refused and leaves the count as it was.
    EXPECT_FALSE(tracks::CombineMarks(marks, zero, alsoZero));
    EXPECT_EQ(marks.Count(), 1);
}

TEST_F(MarkEditingTest, DeletingRenumbersAndKeepsTheSelectionIndex) {
    Make({{0, 900}, {1000, 1900}, {2000, 2900}, {3000, 3900}});
    Select(2);
    tracks::DeleteMark(marks, 1);
    EXPECT_EQ(Current(), (Spans{{0, 900}, {2000, 2900}, {3000, 3900}}));
    EXPECT_EQ(Texts(), (QStringList{"L0", "L2", "L3"}));
    // The selected index stays 2 after deleting mark 1 below it, so it now names the old mark 3.
    EXPECT_EQ(marks.SelTrack(), 2);
    // The selected picture stays with its index: it now marks the mark that moved there.
    EXPECT_EQ(marks.Mark(2).tab, TabPicture::Selected);
    tracks::DeleteMark(marks, 2);
    EXPECT_EQ(marks.SelTrack(), 2);  // equal to the count: none
    tracks::DeleteMark(marks, 0);
    tracks::DeleteMark(marks, 0);
    // With every mark deleted, AnyMark reports none, yet Count still reports one entry.
    EXPECT_FALSE(marks.AnyMark());
    EXPECT_EQ(marks.Count(), 1);
}

TEST_F(MarkEditingTest, DeletingKeepsTheFirstCombinePickOnItsMark) {
    // The first combine pick is cleared to -1 when its own mark is deleted, moves down one when a
    // lower mark goes, stays put when a higher mark goes, and -1 stays -1.
    const struct { const char* name; int first, deleted, want; } cases[] = {
        {"the first pick itself", 2, 2, -1},
        {"a mark below it", 2, 0, 1},
        {"a mark above it", 2, 3, 2},
        {"no pick", -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make({{0, 900}, {1000, 1900}, {2000, 2900}, {3000, 3900}});
        marks.CombineMode = true;
        marks.CombineFirst = c.first;
        tracks::DeleteMark(marks, c.deleted);
        EXPECT_EQ(marks.CombineFirst, c.want);
    }
    Make({{0, 900}});
    // Deleting the only mark, when it is the first pick, clears the pick as well.
    marks.CombineFirst = 0;
    tracks::DeleteMark(marks, 0);
    EXPECT_EQ(marks.CombineFirst, -1);
}

}  // namespace
