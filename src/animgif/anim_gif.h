#pragma once
// AnimGif: plays an animated GIF on the encoding pages. Each frame (a graphic control extension
// and the image after it) becomes its own image element, a child label holding the frame's
// picture cut to the frame's rectangle; a timer shows the elements one after the other, each in
// place of the one before, for its frame's delay.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <vector>

class QTimer;

namespace animgif {

// The control's place on both compress pages: compress.gif is drawn at exactly this size.
inline constexpr int kCompressWidth = 160;
inline constexpr int kCompressHeight = 64;

// Errors the control gives its host.
inline constexpr quint32 kErrFileNotFound = 0x80040001;   // "File not found"
inline constexpr quint32 kErrFormat = 0x80040002;         // "File format is not supported"
inline constexpr quint32 kErrFileAccess = 75;             // the file exists but cannot be read

struct GifError {
    quint32 Number = 0;
    QString Description;
};

class AnimGif : public QWidget {
    Q_OBJECT
public:
    explicit AnimGif(QWidget* parent = nullptr);

    // Highest frame index (number of image elements - 1), set by each load. The setter keeps
    // it within the elements that exist.
    int TotalFrames() const { return totalFrames_; }
    void SetTotalFrames(int value);
    // Loop count read from the file by each load; playback repeats until StopGif whatever it
    // holds.
    int RepeatTimes() const { return repeatTimes_; }
    void SetRepeatTimes(int value) { repeatTimes_ = value; }
    QString GifPath() const { return gifPath_; }
    // Refuses a missing file (kErrFileNotFound) and a path whose last three characters are not
    // "gif" in lower case (kErrFormat); nothing is loaded yet.
    [[nodiscard]] bool SetGifPath(const QString& path);
    // Index of the element on show.
    int CurrentFrame() const { return currentFrame_; }

    // Stops the timer, loads the frames of GifPath and plays from frame 0. On failure the
    // timer stays stopped, the frames of the earlier load stay and false comes back with
    // LastError set.
    [[nodiscard]] bool StartGif();
    // Stops the timer; the frame on show stays visible.
    void StopGif();
    // Restarts the timer with its current interval, from the frame on show.
    void ContinueGif();

    // The error of the last refused GifPath or failed StartGif.
    const GifError& LastError() const { return lastError_; }

    // The image elements: element 0 always exists and spans the control.
    int ElementCount() const { return static_cast<int>(imgSource_.size()); }
    QLabel* imgSource(int index) const { return imgSource_.at(index).label; }
    // An element's delay in milliseconds (its tag).
    int ElementDelay(int index) const { return imgSource_.at(index).delayMs; }

    // The frame timer; its interval is the delay of the element on show. It ticks only while
    // the animation plays and that delay is above 0.
    QTimer* Timer = nullptr;
    // One tick: shows the next element, or element 0 after the last one.
    void Timer_Timer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Element {
        QLabel* label = nullptr;
        int delayMs = 0;
    };

    void UserControl_Resize();
    bool LoadGifFrames(const QString& path);
    bool Fail(quint32 number, const QString& description);
    void SetInterval(int ms);
    void ApplyTimer();

    std::vector<Element> imgSource_;
    int totalFrames_ = 0;
    int repeatTimes_ = 0;
    QString gifPath_;
    int currentFrame_ = 0;
    int interval_ = 0;
    bool enabled_ = true;
    GifError lastError_;
};

}  // namespace animgif
