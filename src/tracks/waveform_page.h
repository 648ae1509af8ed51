#pragma once
// The waveform page (picWaveform): the recording drawn, its track marks, detection and playing.
// The model (summaries, picture, detection, marks) lives beside it without widgets; this page
// mirrors it into controls. The check box that switches automatic detection lives on the
// profile page's panel but belongs to the detection, so this page builds and owns it.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"
#include "tracks/detection.h"
#include "tracks/mark_editing.h"
#include "tracks/track_marks.h"
#include "tracks/wave_file.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

namespace pagehost { class WizardHost; struct Session; }

namespace tracks {

// The waveform picture: shows the persistent image; its marks and lines are its children.
class WavePicture : public QWidget {
public:
    explicit WavePicture(QWidget* parent);
    void SetImage(const QImage* image) { image_ = image; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* image_ = nullptr;
};

// The play slider reports the press and release of the mouse wherever it lands (the handle or
// the groove), after the slider has moved.
class WaveSlider : public QSlider {
public:
    explicit WaveSlider(QWidget* parent);
    std::function<void()> onMouseDown, onMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class WaveformPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    explicit WaveformPage(pagehost::WizardHost& host, QObject* parent = nullptr);
    ~WaveformPage() override;

    pagehost::Page Id() const override { return pagehost::Page::Waveform; }
    // From the record page: reads and draws the take, proposes the marks. False when the
    // recording's header is not accepted (the recording is damaged).
    bool Enter() override;
    // Next: at least one mark, the one-time question, then the split.
    void Next() override;
    // A new recording: the marks go.
    void Reset() override { UnloadTrackMarks(); }

    // Reads and draws the finished recording; false when its header is not accepted. Holds the
    // busy scope, with Back, Next and Exit disabled, while it reads.
    bool LoadWaveform();
    void LoadWaveFormFileData(const QString& fileName);
    // Draws the recording whose samples `layout` places.
    void GraphWave(const QString& fileName, const RecordingLayout& layout);
    // After a successful load: the scroll bar, the whole recording selected, the tracks detected.
    void ShowLoadedWaveform();
    // Sets up hsWave for the drawn width.
    void SetWaveform();
    // Enables (true) or disables the play, stop, slide, combine, split and add buttons.
    void DisableWaveformButtons(bool enable);

    // Detection.
    void DetectTracksLoad();
    void DetectTracks();
    void cmdTrackOptions_Click();
    void cmdResetTracks_Click();
    // The automatic-detection switch; setting it from code runs its handler when it changes.
    void SetAutoSplit(bool on);
    void chkAutoSplit_Click();

    // Marks.
    bool FirstTrackMarkVisible() const;
    // Removes every track mark but the first and hides the first.
    void UnloadTrackMarks();
    // Hands the marks on in the session, for the split.
    void PublishMarks();
    int AddTrack(double trackStart, double trackEnd);
    void cmdAddTrack_MouseUp();
    // Selecting a mark; X and Y in units inside the mark (made-up calls pass 0, 0).
    void imgTrack_MouseUp(int index, int button, int shift, double x, double y);
    // Scrolls so that mark `index` shows, when it ends beyond the view (a double-click, an added
    // mark); `toTheEnd`: a mark beyond the bar's range scrolls the view as far as it goes.
    void ScrollToMark(int index, bool toTheEnd);
    void imgTrack_DblClick(int index);
    void imgTab_Click(int index);
    void lblLength_Click(int index);
    void ColorTracks(int currentTrack);
    void ResetTags();
    void MoveTag(int tagIndex, double leftValue);
    void DoTag();
    void cmdWaveSplit_Click();
    void hsWave_Change();
    void hsWave_Scroll();
    // Dragging and resizing: X in units from the mark's left edge, Button the held buttons
    // (1 = left alone).
    void imgTrack_MouseMove(int index, int button, int shift, double x, double y);
    void SetMousePointer(double x, int button, int index);
    // Whether mark trackNum may have an edge at picture position x; shows or hides linJoin.
    bool OKtoMove(double x, int trackNum);
    // Splitting or trimming the clicked mark at x (split mode).
    void SplitWave(int index, double x);
    // The combine step of a selection: false when the selection ends there.
    bool CombineStep(int index, int button);
    void cmdWaveCombine_Click();
    // Joins two index neighbours; swaps the two so that trackOne holds the lower index.
    void CombineTracks(int& trackOne, int& trackTwo);
    void imgX_Click(int index);

    // Playing.
    void cmdWavePlay_Click();
    void cmdWaveStop_Click();
    void StartPlay(double x);
    void WaveformTimer(bool jump, int playFrom);
    void timWaveform_Timer();
    void picWave_MouseUp(int button, int shift, double x, double y);
    void WaveSlide_MouseDown();
    void WaveSlide_MouseUp();
    void picSlider_MouseMove();
    void picWave_MouseMove();
    void picWaveform_MouseMove();

    // The picture's left edge in units (150 − ScrollStep × scroll value).
    double PictureLeftEdge() const { return pictureLeft_; }
    const TrackMarks& Marks() const { return marks_; }
    const QImage& Picture() const { return picture_; }
    // The application-wide pointer, mirrored in the model.
    void SetPointer(Pointer pointer);

    bool UserScrolled = false;
    bool ScrollKeyHeld = false;
    // How often the load lets waiting events run, in ms (tests use 0: a turn at every block).
    int loadTurnMs = 50;

    QCheckBox* chkAutoSplit = nullptr;
    QWidget* picWaveform = nullptr;
    QFrame* picSlider = nullptr;
    WavePicture* picWave = nullptr;
    QWidget* picLoading = nullptr;
    QLabel* lblLoadWave = nullptr;
    QScrollBar* hsWave = nullptr;
    QFrame* linPOS = nullptr;
    QFrame* linJoin = nullptr;
    QPushButton* cmdWavePlay = nullptr;
    QPushButton* cmdWaveStop = nullptr;
    WaveSlider* WaveSlide = nullptr;
    QLabel* lblWaveTime = nullptr;
    QLabel* lblWaveTrackName = nullptr;
    QLabel* lblWaveTrackLength = nullptr;
    QLabel* lblWaveTrackStart = nullptr;
    QTimer* timWaveform = nullptr;
    QPushButton* cmdAddTrack = nullptr;
    QPushButton* cmdWaveCombine = nullptr;
    QPushButton* cmdWaveSplit = nullptr;
    QPushButton* cmdTrackOptions = nullptr;
    QPushButton* cmdResetTracks = nullptr;
    QFrame* picWaveInfo = nullptr;
    QLabel* lblWaveDo = nullptr;
    QLabel* imgReg = nullptr;
    QLabel* imgSel = nullptr;
    QLabel* imgCombine = nullptr;
    // Mark i's controls (object name + index: "imgTrack0", "imgTab0", ...).
    std::vector<QWidget*> imgTrack;
    std::vector<QLabel*> imgTab;
    std::vector<QLabel*> lblLength;
    std::vector<QToolButton*> imgX;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    pagehost::Session& State();
    void CreateMarkControls(int index);
    void DestroyMarkControls(int index);
    // A mark's four controls, back to front: its area, tab, length text and delete button.
    std::array<QWidget*, 4> MarkControls(int index) const;
    // Puts the mark's controls on top of the others'.
    void RaiseMark(int index);
    // A mark just made (or its element reused) shown, with the tabs laid out again.
    void ShowNewMark(int index);
    // Puts mark i's controls where the model says and gives its tab its picture.
    void PlaceMark(int index);
    void PlaceTabs();
    void PlacePicture();
    // The selection panel describes mark `mark`, or the entire recording for -1.
    void ShowRangeLabels(int mark);
    // No mark selected; the play range, the slider and the panel are the whole recording's.
    void SelectWholeRecording();
    void SetSlider(int value);
    bool SetScrollValue(int value);
    void LoadProgress(double done);
    // Which mark a widget belongs to, -1 for none.
    int MarkIndexOf(QObject* widget) const;
    // Selects a mark from inside SplitWave: such selections skip the combine step.
    void SelectFromSplit(int index);
    void ApplyJoin(const MoveCheck& check);

    pagehost::WizardHost& host_;
    TrackMarks marks_;
    // The mark the selection panel describes, -1 for the entire recording.
    int describedMark_ = -1;
    DetectionSettings detection_;
    WaveSummary summary_;
    QImage picture_;
    double pictureLeft_ = 150;
    bool loading_ = false;
    // SplitWave selects marks itself; those selections are no combine picks.
    bool splitSelecting_ = false;
    // The load's monotonic clock and when the text and the event loop last had their turn.
    QElapsedTimer loadClock_;
    qint64 lastTextMs_ = 0, lastEventsMs_ = 0;
};

}  // namespace tracks
