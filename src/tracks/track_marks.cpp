/*
 * Keeps the waveform page's marks in a vector whose element 0 is never removed, only hidden. It
 * also keeps the shared selection in the session's TrackState. Adding, removing and colouring
 * marks change the vector and the tab pictures. ColorTracks writes SelTrack and then lays the tabs
 * out again through ResetTags and DoTag. SelectRange turns a mark's units into whole seconds.
 */
#include "tracks/track_marks.h"

#include "core/numbers.h"
#include "tracks/wave_units.h"

#include <algorithm>
#include <cmath>

namespace tracks {

using core::CInt;

int32_t UnitsToSeconds(double units, int32_t waveWidth, int32_t waveSeconds) {
    // A zero-wide waveform would divide by zero; it reads as 0 s. Example: 300 units of a
    // 600-unit, 120 s waveform give 60 s.
    if (waveWidth <= 0) return 0;
    return int32_t(CInt(units / waveWidth * waveSeconds));
}

// Built with one element so AnyMark can read marks_[0] from the start.
TrackMarks::TrackMarks(pagehost::TrackState& selection) : sel_(selection), marks_(1) {}

int TrackMarks::AddTrack(double start, double end) {
    int n = 0;
    // With no marks the hidden element 0 is reused; otherwise the new mark takes index Count()
    // before the append, and a fresh z puts it in front.
    if (AnyMark()) {
        n = Count();
        marks_.emplace_back();
        marks_.back().z = nextZ_++;
    }
    // Every tab is cleared first so only the new mark shows the selected picture.
    for (TrackMark& m : marks_) m.tab = TabPicture::Normal;
    TrackMark& m = marks_[size_t(n)];
    // A picture narrower than the start and end asked for gives no negative width.
    m.width = std::max(0.0, end - start);
    m.left = start;
    m.tabLeft = start;
    m.tab = TabPicture::Selected;
    m.visible = true;
    return n;
}

void TrackMarks::RemoveAll() {
    // Element 0 keeps its old position and width; AddTrack overwrites them when it reuses it.
    marks_.resize(1);
    marks_[0].visible = false;
}

void TrackMarks::RemoveLast() {
    // With only element 0 left this does nothing, even when it is shown.
    if (marks_.size() > 1) marks_.pop_back();
}

std::optional<double> TrackMarks::AddTrackStart(double scaleWidth, int minTrackSize,
                                                int minTrackSpacing) const {
    if (!AnyMark()) return 100.0;
    // Follows the last element, not the rightmost mark. Example: last mark 100 + 400 ends at 500,
    // spacing 10 gives 520; with size 200 it fits only if 820 ≤ scaleWidth.
    const double start = marks_.back().End() + 2.0 * minTrackSpacing;
    if (start + minTrackSize + 100 > scaleWidth) return std::nullopt;
    return start;
}

// nextZ_ only grows, so each later call lies in front of every earlier one.
void TrackMarks::BringToFront(int index) { marks_.at(size_t(index)).z = nextZ_++; }

void TrackMarks::ColorTracks(int current, double pictureLeft) {
    sel_.SelTrack = int16_t(current);
    for (TrackMark& m : marks_) m.tab = TabPicture::Normal;
    if (current >= 0 && current < Count()) marks_[size_t(current)].tab = TabPicture::Selected;
    // Set after the selected picture, so when the combine pick is the selected mark the combine
    // picture wins.
    if (CombineMode && CombineFirst >= 0 && CombineFirst < Count())
        marks_[size_t(CombineFirst)].tab = TabPicture::Combine;
    // Every tab goes back to its mark's start before DoTag moves the selected one, so only that
    // tab can stay moved.
    ResetTags();
    DoTag(pictureLeft);
}

void TrackMarks::ResetTags() {
    for (TrackMark& m : marks_) m.tabLeft = m.left;
}

void TrackMarks::NormalTabs() {
    for (TrackMark& m : marks_) m.tab = TabPicture::Normal;
}

void TrackMarks::MoveTag(int index, double left) { marks_.at(size_t(index)).tabLeft = left; }

void TrackMarks::DoTag(double pictureLeft) {
    const int sel = sel_.SelTrack;
    if (sel < 0 || sel >= Count()) {
        ResetTags();
        return;
    }
    TrackMark& m = marks_[size_t(sel)];
    // An unscrolled picture needs no pinning: the tab sits at its rounded start.
    if (pictureLeft > 0) {
        MoveTag(sel, double(CInt(m.left)));
        return;
    }
    // e is the picture's visible left edge plus 30. Example: pictureLeft −1000 gives e 1030; a tab
    // left of it is pinned at 1030, or at End − kTabWidth when the mark ends within a tab's width
    // of e.
    const double e = double(CInt(std::fabs(pictureLeft) + 30));
    if (m.tabLeft < e) {
        if (m.End() <= e + kTabWidth) MoveTag(sel, double(CInt(m.End() - kTabWidth)));
        else MoveTag(sel, e);
    } else if (m.tabLeft <= m.left) {
        // already at or left of the start
    } else if (m.left > e) {
        MoveTag(sel, double(CInt(m.left)));
    } else {
        MoveTag(sel, e);
    }
}

int32_t TrackMarks::SelectRange(int index, int32_t waveWidth, int32_t waveSeconds) {
    const TrackMark& m = marks_.at(size_t(index));
    if (waveWidth <= 0) {
        sel_.SelStart = sel_.SelEnd = 0;
        return 0;
    }
    sel_.SelStart = int32_t(CInt(m.left / waveWidth * waveSeconds));
    // The end adds the already rounded start to the scaled width. Example: left 150, width 300 of
    // 600 units, 120 s: SelStart 30, SelEnd 90, returns 60.
    sel_.SelEnd = int32_t(CInt(m.width / waveWidth * waveSeconds + sel_.SelStart));
    return sel_.SelEnd - sel_.SelStart;
}

void TrackMarks::SetMark(int index, double left, double width) {
    TrackMark& m = marks_.at(size_t(index));
    m.left = left;
    m.width = std::max(0.0, width);
}

}  // namespace tracks
