/*
 * Shows a drag outline as a frameless top-level window. MoveTo sets its geometry and a ring-shaped
 * mask, and paintEvent fills what the mask leaves with a half-tone.
 */
#include "toolbars/docks/TTKDragOutline.h"

#include <QPainter>
#include <QRegion>

namespace quarn {

TTKDragOutline::TTKDragOutline()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("TTKDragOutline"));
}

void TTKDragOutline::MoveTo(const QRect& rect, int thickness) {
    // Skips all work when rect and thickness match and visibility already matches emptiness.
    if (rect == rect_ && thickness == thickness_ && isVisible() == !rect.isEmpty()) {
        return;
    }
    rect_ = rect;
    thickness_ = std::max(1, thickness);
    if (rect.isEmpty()) {
        hide();
        return;
    }
    setGeometry(rect);
    const QRect inner =
        QRect(QPoint(0, 0), rect.size()).adjusted(thickness_, thickness_, -thickness_, -thickness_);
    // E.g. a 100×50 rect with thickness 2 keeps only a 2-pixel ring around a 96×46 hole.
    setMask(QRegion(QRect(QPoint(0, 0), rect.size())) - QRegion(inner));
    if (!isVisible()) {
        show();
    }
    update();
}

void TTKDragOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Black dots over white give the half-tone checkerboard.
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

} // namespace quarn
