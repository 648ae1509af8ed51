#include "tracks/mark_editing.h"

#include "core/numbers.h"

#include <algorithm>
#include <cmath>

namespace tracks {

Pointer PointerFor(const TrackMarks& marks, double x, int button, int index) {
    // An edge drag goes on where the mouse has left the edge zone.
    if (button == 1 && marks.pointer == Pointer::SizeHor) return Pointer::SizeHor;
    if (index != marks.SelTrack() || index < 0 || index >= marks.Count()) return Pointer::Default;
    const double width = marks.Mark(index).width;
    if (x < kEdgeZone || width - x < kEdgeZone) return Pointer::SizeHor;
    return button == 1 ? Pointer::SizeAll : Pointer::Default;
}

MoveCheck CheckMove(const TrackMarks& marks, double x, int trackNum, double scaleWidth) {
    MoveCheck c;
    if (x <= 0 || x > scaleWidth) return c;
    c.ok = true;
    c.x = x;
    // Only the index neighbours count; they never stop the move.
    if (trackNum > 0 && std::fabs(marks.Mark(trackNum - 1).End() - x) < kJoinDistance) {
        c.join = MoveCheck::Join::Show;
    } else if (trackNum < marks.Count() - 1 &&
               std::fabs(x - marks.Mark(trackNum + 1).left) < kJoinDistance) {
        c.join = MoveCheck::Join::Show;
    } else {
        c.join = MoveCheck::Join::Hide;
    }
    return c;
}

SplitCase ClassifySplit(double width, double x, double minUnits) {
    const bool leftShort = x < minUnits;
    const bool rightShort = width - x < minUnits;
    if (leftShort && rightShort) return SplitCase::BothShort;
    if (leftShort) return SplitCase::LeftShort;
    if (rightShort) return SplitCase::RightShort;
    return SplitCase::Split;
}

bool TrimLeft(TrackMarks& marks, int track, double x, double minUnits) {
    const TrackMark m = marks.Mark(track);
    const double rest = double(core::CInt(m.width)) - x;
    if (rest < minUnits) return false;
    marks.SetMark(track, m.left + x, rest);
    marks.MoveTag(track, m.left + x);
    return true;
}

void TrimRight(TrackMarks& marks, int track, double x) {
    const TrackMark m = marks.Mark(track);
    marks.SetMark(track, m.left, x);
}

int SplitMark(TrackMarks& marks, int track, double x, int drawScale) {
    const int last = marks.Count() - 1;
    if (track == last) {
        const TrackMark m = marks.Mark(track);
        const int n = marks.AddTrack(m.left, m.End());
        marks.SetLengthText(n, m.lengthText);
    } else {
        // A copy of the last mark becomes the new last; the marks after `track` move up one.
        const TrackMark l = marks.Mark(last);
        const int n = marks.AddTrack(l.left, l.End());
        marks.SetLengthText(n, l.lengthText);
        for (int j = n - 1; j >= track + 1; --j) {
            const TrackMark below = marks.Mark(j - 1);
            marks.SetMark(j, below.left, below.width);
            marks.SetLengthText(j, below.lengthText);
        }
    }
    marks.ResetTags();
    const TrackMark m = marks.Mark(track);
    const double h = drawScale / 2.0;
    const int n = track + 1;
    marks.SetMark(n, m.left + x + h, m.width - x - h);
    marks.MoveTag(n, m.left + x + h);
    marks.SetMark(track, m.left, x - h);
    return n;
}

namespace {

// Mark `from` goes: every later mark takes the place (start, width, tab and length text) of the
// one before it, and the last one is removed.
void CloseUp(TrackMarks& marks, int from) {
    for (int j = from; j <= marks.Count() - 2; ++j) {
        const TrackMark next = marks.Mark(j + 1);
        marks.SetMark(j, next.left, next.width);
        marks.MoveTag(j, next.tabLeft);
        marks.SetLengthText(j, next.lengthText);
    }
    marks.RemoveLast();
}

}  // namespace

bool CombineMarks(TrackMarks& marks, int& one, int& two) {
    if (one > two) std::swap(one, two);
    if (two == 0) return false;
    const TrackMark a = marks.Mark(one);
    const TrackMark b = marks.Mark(two);
    // Neighbours by index may lie the other way round on the time line after a drag.
    const double start = std::min(a.left, b.left);
    const double end = std::max(a.End(), b.End());
    marks.SetMark(one, start, end - start);
    marks.MoveTag(one, start);
    CloseUp(marks, two);
    return true;
}

void DeleteMark(TrackMarks& marks, int index) {
    if (index < 0 || index >= marks.Count()) return;
    if (marks.CombineFirst == index) marks.CombineFirst = -1;
    else if (marks.CombineFirst > index) --marks.CombineFirst;
    if (marks.Count() == 1) {
        marks.RemoveAll();
        return;
    }
    CloseUp(marks, index);
}

}  // namespace tracks
