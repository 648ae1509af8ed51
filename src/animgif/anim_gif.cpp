#include "animgif/anim_gif.h"

#include "animgif/gif_frames.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

namespace animgif {

namespace {

QLabel* NewElement(QWidget* parent, int index) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("imgSource%1").arg(index));
    // Pictures show at their own size from the element's corner, never scaled.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setScaledContents(false);
    return label;
}

}  // namespace

AnimGif::AnimGif(QWidget* parent) : QWidget(parent) {
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    connect(Timer, &QTimer::timeout, this, &AnimGif::Timer_Timer);
    imgSource_.push_back({NewElement(this, 0), 0});
    UserControl_Resize();
}

void AnimGif::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UserControl_Resize();
}

void AnimGif::UserControl_Resize() { imgSource_[0].label->setGeometry(rect()); }

void AnimGif::SetTotalFrames(int value) {
    totalFrames_ = std::clamp(value, 0, ElementCount() - 1);
}

bool AnimGif::SetGifPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return Fail(kErrFileNotFound, QStringLiteral("File not found"));
    }
    if (!path.endsWith(QLatin1String("gif"), Qt::CaseSensitive)) {
        return Fail(kErrFormat, QStringLiteral("File format is not supported"));
    }
    gifPath_ = path;
    return true;
}

bool AnimGif::StartGif() {
    StopGif();
    if (!LoadGifFrames(gifPath_)) return false;
    currentFrame_ = 0;
    SetInterval(imgSource_[0].delayMs);
    enabled_ = true;
    ApplyTimer();
    return true;
}

void AnimGif::StopGif() {
    enabled_ = false;
    ApplyTimer();
}

void AnimGif::ContinueGif() {
    enabled_ = true;
    ApplyTimer();
}

void AnimGif::Timer_Timer() {
    // Keeps the index inside the elements whatever a host set.
    currentFrame_ = std::clamp(currentFrame_, 0, ElementCount() - 1);
    if (currentFrame_ < totalFrames_) {
        imgSource_[currentFrame_].label->hide();
        ++currentFrame_;
        imgSource_[currentFrame_].label->show();
        SetInterval(imgSource_[currentFrame_].delayMs);
    } else {
        currentFrame_ = 0;
        for (int i = 1; i < ElementCount(); ++i) imgSource_[i].label->hide();
        imgSource_[0].label->show();
        SetInterval(imgSource_[0].delayMs);
    }
}

void AnimGif::SetInterval(int ms) {
    interval_ = ms;
    ApplyTimer();
}

// A QTimer of interval 0 fires on every pass of the event loop: a delay of 0 stops the
// animation on its frame instead.
void AnimGif::ApplyTimer() {
    if (enabled_ && interval_ > 0) {
        Timer->start(interval_);
    } else {
        Timer->stop();
    }
}

bool AnimGif::Fail(quint32 number, const QString& description) {
    lastError_ = {number, description};
    return false;
}

bool AnimGif::LoadGifFrames(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return Fail(kErrFileNotFound, QStringLiteral("File not found"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(kErrFileAccess, file.errorString());
    // Never more than one byte past the longest file the reader takes: a longer file, whatever
    // size the system tells for it, reaches the reader as one byte too many and is refused there.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return Fail(kErrFileAccess, file.errorString());
    std::optional<GifFrames> loaded = ReadGifFrames(bytes);
    if (!loaded) return Fail(kErrFormat, QStringLiteral("File format is not supported"));

    // All frames are decoded: only now are the earlier ones replaced.
    for (int i = ElementCount() - 1; i >= 1; --i) delete imgSource_[i].label;
    imgSource_.resize(1);
    const QPoint origin = imgSource_[0].label->pos();
    for (std::size_t k = 0; k < loaded->frames.size(); ++k) {
        const GifFrame& frame = loaded->frames[k];
        if (k == 0) {
            imgSource_[0].delayMs = frame.delayMs;
            imgSource_[0].label->setPixmap(QPixmap::fromImage(frame.picture));
            continue;
        }
        QLabel* label = NewElement(this, static_cast<int>(k));
        label->setPixmap(QPixmap::fromImage(frame.picture));
        label->setGeometry(QRect(origin + frame.rect.topLeft(), frame.picture.size()));
        label->hide();
        imgSource_.push_back({label, frame.delayMs});
    }
    repeatTimes_ = loaded->repeatTimes;
    totalFrames_ = ElementCount() - 1;
    return true;
}

}  // namespace animgif
