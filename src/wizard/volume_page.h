#pragma once
// The volume page (picVolume): recording device and input line, the level monitor, Scan and
// Adjust. One 200 ms timer drives the level bar, the scan and the optimisation as a state machine.
#include "wizard/wizard_types.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

namespace wizard {

class VolumePage : public QObject, public WizardPage {
    Q_OBJECT
public:
    // Builds the page's controls inside host.Panel(Page::Volume).
    explicit VolumePage(WizardHost& host, QObject* parent = nullptr);

    Page Id() const override { return Page::Volume; }
    // From the connect page: shows the page, selects the input and starts the level monitor;
    // false (after the box) when the monitor could not start.
    bool Enter() override;
    // Next: the one-time volume warning, then on to the profile page.
    void Next() override;
    // Back to the connect page.
    void Back() override;

    // Back from the profile page: the monitor and the level timer run again.
    void Resume();
    // After a reset of the wizard: the page shows with the monitor on the current input.
    void ShowAfterReset();
    // Closing the window: a scan gives the input its own volume back, the monitor stops and its
    // file goes.
    void StopMonitorAtExit();

    // ---- sound card, mixer and input line ----
    bool LoadMixer();
    void LoadLines();
    // The recorder read its devices anew (the sound server came back): the list is filled again
    // and the monitor runs on the device chosen before, when it is still there.
    void DevicesChanged();
    void cboMixer_Click();
    void cboLine_Click();

    // ---- level monitor, Scan, Adjust ----
    // False when the monitor capture could not start (the page being visible).
    bool VolPreviewStart();
    void VolPreviewStop();
    void sliVolume_ValueChanged();
    void sliVolume_Moved();
    void cmdScan_Click();
    void cmdAdjust_Click();
    void timDoVolume_Timer();
    // The level bar's next value from its current value and the level.
    static int NextLevelBarValue(int previous, double level);
    // The bar values of the two triangles the level should stay between.
    static constexpr int kLowMark = 24000;
    static constexpr int kHighMark = 31500;

    // Page state.
    bool Scanning = false;
    int32_t ScanTicks = 0;
    int16_t ScanAttempts = 0;
    int16_t ScanSavedMixer = 0;
    int16_t ScanSavedLine = 0;
    int32_t ScanSavedSlider = 0;
    int16_t ScanSavedVolume = 0;
    bool Adjusting = false;
    int16_t AdjustProgress = 0;
    bool AdjustLevelSeen = false;
    int16_t MonitorTicks = 0;

    QTimer timDoVolume;

    QComboBox* cboMixer = nullptr;
    QLabel* lblVolumeCaption = nullptr;
    QComboBox* cboLine = nullptr;
    QLabel* lblRecordingLineCaption = nullptr;
    QLabel* lblScanInfo = nullptr;
    QSlider* sliVolume = nullptr;
    QProgressBar* barVolume = nullptr;
    QPushButton* cmdScan = nullptr;
    QPushButton* cmdAdjust = nullptr;
    QLabel* lblAdjustInfo = nullptr;

private:
    void BuildVolumePage(QWidget* panel);
    QString VolsetPath() const;
    // Removes volset.wav when it is the monitor's own file of this run (or lies in the program's
    // private folder); a file of the user's at that name stays.
    void RemoveVolset();
    bool IsWindowVisibleNow() const;
    bool OlderWindows() const;
    double Level();
    // Selects a list position the way the old lists did: the change handler runs even when the
    // position stays the same.
    void SelectMixerPosition(int index);
    // Fills the device list with the recorder's first `count` devices, without a change event.
    void FillMixerList(int count);
    void SelectLinePosition(int index);
    // Keeps the volume of the input the scan is on (once per input) and raises it to the top.
    void KeepScanVolume();
    void ScanStep();
    void ScanFailed();
    void ScanEnded();
    // The device and line now selected, stored as the user's own choice would be.
    void SaveInputChoice();
    void OptimisationStep(double level);

    WizardHost& host_;
    // The input (device, line) whose own volume ScanSavedVolume holds during a scan.
    int scanKeptMixer_ = -1, scanKeptLine_ = -1;
    // A failed scan is putting the device and line from before it back: the inputs it passes on
    // the way keep their volumes.
    bool scanRestoring_ = false;
    // A volume tick is running; a box it shows runs a nested event loop in which the timer fires.
    bool inVolumeTick_ = false;
    // The recorder's device list the page shows.
    unsigned deviceGeneration_ = 0;
};

}  // namespace wizard
