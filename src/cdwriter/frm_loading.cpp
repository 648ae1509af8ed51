/*
 * Paints a fixed-size frameless splash window, centred on the primary screen, with a disc and the
 * product's name on a dark gradient; it has no controls.
 */
#include "cdwriter/frm_loading.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace cdwriter {

frmLoading::frmLoading(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmLoading");
    setWindowTitle("Loading");
    setFixedSize(424, 223);
    // Centred on the primary screen's free area; without a primary screen it keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmLoading::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(32, 58, 104));
    sky.setColorAt(1, QColor(12, 22, 44));
    p.fillRect(rect(), sky);
    // A disc with its shine.
    const QRectF disc(28, 36, 150, 150);
    // The gradient's radius, 75, is half the disc's 150-pixel side, so the shading ends at its
    // rim.
    QRadialGradient face(disc.center(), 75);
    face.setColorAt(0, QColor(235, 238, 245));
    face.setColorAt(0.7, QColor(170, 185, 210));
    face.setColorAt(1, QColor(120, 135, 170));
    p.setBrush(face);
    p.setPen(QPen(QColor(220, 225, 235), 2));
    p.drawEllipse(disc);
    // The hub takes the sky's top colour, so it reads as a hole.
    p.setBrush(QColor(32, 58, 104));
    p.drawEllipse(disc.center(), 14, 14);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    // Text starts at x 196, clear of the disc that ends at 178.
    p.drawText(QRectF(196, 60, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, "Quorvane");
    f.setPointSize(15);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(196, 100, 220, 32), Qt::AlignLeft | Qt::AlignVCenter, "CD Burner");
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(QColor(190, 200, 220));
    p.drawText(QRectF(196, 176, 220, 24), Qt::AlignLeft | Qt::AlignVCenter, "Loading...");
}

}  // namespace cdwriter
