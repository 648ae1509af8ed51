#pragma once
// The track marks over the waveform and the page's editing state, without widgets: the page
// mirrors this model into its controls. Mark i owns an area (left, width), a tab (normally at
// the mark's start) carrying its length text and its delete button. Element 0 always exists;
// when it is hidden there are no marks.
#include "pagehost/session.h"
#include "tracks/wave_units.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tracks {

enum class TabPicture { Normal, Selected, Combine };
// The application-wide pointer while marks are edited.
enum class Pointer { Default, SizeHor, SizeAll };

struct TrackMark {
    double left = 0;
    double width = 0;
    double tabLeft = 0;
    QString lengthText;
    TabPicture tab = TabPicture::Normal;
    bool visible = false;
    // Stacking order: a higher value lies in front.
    int64_t z = 0;

    double End() const { return left + width; }
    double LabelLeft() const { return tabLeft + kLabelOffset; }
    double DeleteLeft() const { return tabLeft + kDeleteOffset; }
};

class TrackMarks {
public:
    // The selection (SelTrack, SelStart, SelEnd) lives in the shared session.
    explicit TrackMarks(pagehost::TrackState& selection);

    // Element count (1 when only a hidden mark 0 exists).
    int Count() const { return int(marks_.size()); }
    // There is at least one mark: mark 0 is shown.
    bool AnyMark() const { return marks_[0].visible; }
    const TrackMark& Mark(int index) const { return marks_.at(size_t(index)); }

    // A mark from start to end (a negative width becomes 0), its tab selected and every other
    // tab normal. Reuses mark 0 when there are no marks. Returns its index; the caller selects it.
    int AddTrack(double start, double end);
    // Destroys every element above 0 and hides mark 0.
    void RemoveAll();
    // Destroys the highest element (never element 0).
    void RemoveLast();

    // Where Add Track puts a new mark: 100 with no marks, else 2 × spacing after the end of the
    // highest-numbered mark; nothing when start + size + 100 passes the picture's scale width.
    std::optional<double> AddTrackStart(double scaleWidth, int minTrackSize, int minTrackSpacing) const;

    // Brings the mark's controls in front of all others.
    void BringToFront(int index);
    // SelTrack = current; every tab normal, the selected one selected, the first combine pick
    // in combine colour; the tabs are laid out again for the picture's left edge.
    void ColorTracks(int current, double pictureLeft);
    void ResetTags();
    // Every tab shows the normal picture (none selected, no combine pick shown).
    void NormalTabs();
    void MoveTag(int index, double left);
    // Keeps the selected mark's tab in view while the picture (left edge pictureLeft) scrolls.
    void DoTag(double pictureLeft);

    // The selection range of mark `index` in whole seconds, written to SelStart and SelEnd,
    // and the mark's length text; returns the length in seconds.
    int32_t SelectRange(int index, int32_t waveWidth, int32_t waveSeconds);
    void SetLengthText(int index, const QString& text) { marks_.at(size_t(index)).lengthText = text; }
    void SetMark(int index, double left, double width);

    pagehost::TrackState& Selection() { return sel_; }
    int SelTrack() const { return sel_.SelTrack; }

    // Editing state of the page.
    bool CombineMode = false;
    int CombineFirst = -1;
    bool SplitMode = false;
    bool SkipMouseUp = false;
    Pointer pointer = Pointer::Default;
    double DragX = 0;

private:
    pagehost::TrackState& sel_;
    std::vector<TrackMark> marks_;
    int64_t nextZ_ = 1;
};

// Seconds on the waveform: units ÷ width × seconds, rounded half to even.
int32_t UnitsToSeconds(double units, int32_t waveWidth, int32_t waveSeconds);

}  // namespace tracks
