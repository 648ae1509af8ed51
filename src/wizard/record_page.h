#pragma once
// The record page (picRecord): Record, Pause/Resume, Stop, the 1 s clock, the 65 ms level graph,
// the flip pause, the automatic stop and the standby guard.
#include "platform/system/sleep_inhibitor.h"
#include "wizard/wizard_types.h"

#include <QObject>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace wizard {

// The last 11 levels, position 0 the newest.
using LevelHistoryArray = std::array<int16_t, 11>;

// The level graph of a width x height area: the baseline's y and the trace's points.
struct GraphShape {
    int baseline = 0;
    std::vector<QPoint> points;
};
// Baseline at 3 x round(height / 4); for x = 1 .. round(width) the value runs linearly from
// history[0] towards history[1], history[2], ... one stored level every round(width / 10) units,
// and each point sits at y = |2 x value x height / 32768 - baseline|.
GraphShape ComputeRecordGraph(const LevelHistoryArray& history, double width, double height);

// The small live graph; it only paints what the history holds.
class RecordGraph : public QWidget {
public:
    RecordGraph(const LevelHistoryArray& history, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LevelHistoryArray& history_;
};

class RecordPage : public QObject, public WizardPage {
    Q_OBJECT
public:
    // Builds the page's controls inside host.Panel(Page::Record).
    explicit RecordPage(WizardHost& host, QObject* parent = nullptr);

    Page Id() const override { return Page::Record; }
    // From the profile page: the page shows, ready to record.
    bool Enter() override;
    // Next on a stopped take: WaveFormStep.
    void Next() override { WaveFormStep(); }
    // A new recording: the standby guard goes, the captions and status start over.
    void Reset() override;

    void cmdRec_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void timRecord_Timer();
    void timRecordGraph_Timer();
    void StopRecording();
    void WaveFormStep();

    // Page machine and start-up hooks.
    void SetGraphTimerEnabled(bool on);           // timRecordGraph
    void SetPauseButtonVisible(bool visible);     // cmdPause
    void SetStatus(const QString& text);          // lblRecStatus
    void SetRecordedCaption(const QString& text); // mblRecorded
    void SetRemainCaption(const QString& text);   // mblRemain
    void FocusRecordButton();
    // The standby guard: whether it is held, and its release at exit or reset.
    bool StandbyGuardInstalled() const;
    void RemoveStandbyGuard();

    // A capture is running (between a successful Record and its stop).
    bool IsRecording() const { return recording_; }
    int RecordedSeconds() const { return recordedSeconds_; }
    int RecordLimitNow() const { return recordLimitNow_; }
    const LevelHistoryArray& LevelHistory() const { return levelHistory_; }

    QPushButton* cmdRec = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdStop = nullptr;
    QLabel* mblRecorded = nullptr;
    QLabel* mblRemain = nullptr;
    QLabel* lblRecStatus = nullptr;
    RecordGraph* picRecordGraph = nullptr;
    QTimer* timRecord = nullptr;
    QTimer* timRecordGraph = nullptr;

private:
    // Whether the take may be written at `file` and the earlier one moved to `earlier`: true
    // when nothing or only this run's own files stand there, or when the user, asked about the
    // others, answers Yes. A folder at either name is said, and answers false.
    bool MayRecordInto(const QString& file, const QString& earlier);
    // Says that `path` stands in the way of the take and why its removal failed.
    void NameNotCleared(const QString& path, int error);
    void InstallStandbyGuard();
    // After a take ended before its profile's length: Record again, Back, or (long enough) Next.
    void StoppedByHand();
    void CaptureEndedByItself();
    // Keeps the window answering until the recorder has finished the take's file.
    void WaitForTakeClosed();

    WizardHost& host_;
    platform::SleepInhibitor inhibitor_;
    bool subclassed_ = false;
    bool recording_ = false;
    bool flipDone_ = false;
    int32_t recordLimitNow_ = 0;
    int32_t recordedSeconds_ = 0;
    LevelHistoryArray levelHistory_{};
};

}  // namespace wizard
