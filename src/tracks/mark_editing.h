#pragma once
// Editing the track marks by hand, on the model (units, doubles): dragging a mark or one of its
// edges, splitting a mark in two or trimming a short part off, combining two neighbours and
// deleting a mark. The page runs these and then mirrors the model into its controls; the
// selection of a mark (which stops playback and fills the panel) stays with the page.
#include "tracks/track_marks.h"

namespace tracks {

// Edge zones: within this many units of a mark's edge the pointer sizes the mark.
inline constexpr double kEdgeZone = 100;
// A neighbour's edge this close (units) shows the join line.
inline constexpr double kJoinDistance = 15;

// ------------------------------------------------------------------ dragging and resizing

// The pointer for the mouse at x inside mark `index` with `button` held (1 = left alone).
Pointer PointerFor(const TrackMarks& marks, double x, int button, int index);

// Whether mark `trackNum` may have an edge at picture position x, and what it does to the join
// line: untouched when refused, else shown at x (an index neighbour's edge within 15 units) or
// hidden.
struct MoveCheck {
    enum class Join { Untouched, Show, Hide };
    bool ok = false;
    Join join = Join::Untouched;
    double x = 0;
};
MoveCheck CheckMove(const TrackMarks& marks, double x, int trackNum, double scaleWidth);

// One mouse move over mark `index` after the pointer was chosen: moves the selected mark (move
// pointer) or one of its edges (sizing pointer, left button). `onCheck` sees every edge check in
// order, so the caller can mirror the join line. True when an edge moved: the mark is then to
// be selected again.
template <typename OnCheck>
bool DragStep(TrackMarks& marks, int index, int button, double x, double scaleWidth, int minTrackSize,
              OnCheck onCheck);

// ------------------------------------------------------------------ splitting and trimming

enum class SplitCase { Split, BothShort, LeftShort, RightShort };
// Which parts of a mark `width` wide, clicked at x, are shorter than `minUnits` (a part of
// exactly minUnits is long enough).
SplitCase ClassifySplit(double width, double x, double minUnits);

// Trims the part left of x off: the mark then begins at the click. False (nothing changes) when
// what stays, nearest(width) − x, is shorter than minUnits.
bool TrimLeft(TrackMarks& marks, int track, double x, double minUnits);
// Trims the part right of x off: the mark ends at the click.
void TrimRight(TrackMarks& marks, int track, double x);

// Splits mark `track` at x with a gap of drawScale units centred on the click: the left part
// keeps the index, the right part becomes track + 1 and every later mark moves up one index
// (with its length text). Returns track + 1. The tabs are laid out at the marks' starts.
int SplitMark(TrackMarks& marks, int track, double x, int drawScale);

// ------------------------------------------------------------------ combining and deleting

// Joins two index neighbours into the lower index, which then runs from the earlier start to the
// later end (whatever order a drag left them in); the later marks move down one index. Swaps the
// two when one > two. False when both name mark 0 (nothing happens).
bool CombineMarks(TrackMarks& marks, int& one, int& two);

// Deletes mark `index`: the later marks move down one index with their length texts; the tab
// pictures and the selection index stay. The only mark is hidden instead. A first combine pick
// on the deleted mark is dropped (−1), one above it moves down with its mark.
void DeleteMark(TrackMarks& marks, int index);

// ------------------------------------------------------------------ template definition

template <typename OnCheck>
bool DragStep(TrackMarks& marks, int index, int button, double x, double scaleWidth, int minTrackSize,
              OnCheck onCheck) {
    if (index != marks.SelTrack() || index < 0 || index >= marks.Count()) return false;
    auto check = [&](double at) {
        const MoveCheck c = CheckMove(marks, at, index, scaleWidth);
        onCheck(c);
        return c.ok;
    };
    const TrackMark m = marks.Mark(index);
    if (marks.pointer == Pointer::SizeAll) {
        if (marks.DragX == 0) marks.DragX = x;
        const double d = x - marks.DragX;
        const bool okStart = check(m.left + d);
        const bool okEnd = check(m.End() + d);
        if (okStart && okEnd) {
            marks.SetMark(index, m.left + d, m.width);
            marks.MoveTag(index, m.tabLeft + d);
        }
        return false;
    }
    marks.DragX = 0;
    if (marks.pointer != Pointer::SizeHor || button != 1) return false;
    if (x >= kEdgeZone) {
        if (x > minTrackSize && check(m.left + x)) {
            marks.SetMark(index, m.left, x);
            return true;
        }
        return false;
    }
    if (m.width - x > minTrackSize && check(m.left + x)) {
        const double end = m.End();
        marks.SetMark(index, m.left + x, end - (m.left + x));
        marks.MoveTag(index, m.tabLeft + x);
        return true;
    }
    return false;
}

}  // namespace tracks
