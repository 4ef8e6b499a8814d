#include "toolbars/docks/TTKFloatingWindowParent.h"

#include "toolbars/docks/TTKCustomDockableWindow.h"

namespace quarn {

TTKFloatingWindowParent::TTKFloatingWindowParent(TTKCustomDockableWindow& window, QWidget& owningForm)
    : QWidget(&owningForm, Qt::Tool | Qt::FramelessWindowHint), window_(&window) {}
TTKFloatingWindowParent::~TTKFloatingWindowParent() = default;
void TTKFloatingWindowParent::SetShouldShow(bool value) {
    shouldShow_ = value;
}
TTKFloatingFrameMetrics TTKFloatingWindowParent::FrameMetrics() const {
    return {};
}
TTKFrameGeometry TTKFloatingWindowParent::Frame() const {
    return {};
}
QRect TTKFloatingWindowParent::CaptionRect() const {
    return {};
}
QRect TTKFloatingWindowParent::CloseButtonRect() const {
    return {};
}
QPoint TTKFloatingWindowParent::ClientOrigin() const {
    return {};
}
QSize TTKFloatingWindowParent::FormSizeFor(const QSize& clientSize) const {
    return clientSize;
}
int TTKFloatingWindowParent::HitTest(const QPoint&) const {
    return htClient;
}
void TTKFloatingWindowParent::UpdateWindowFlags() {}
void TTKFloatingWindowParent::FitToWindow() {}
void TTKFloatingWindowParent::paintEvent(QPaintEvent*) {}
void TTKFloatingWindowParent::mousePressEvent(QMouseEvent*) {}
void TTKFloatingWindowParent::mouseDoubleClickEvent(QMouseEvent*) {}
void TTKFloatingWindowParent::mouseMoveEvent(QMouseEvent*) {}
void TTKFloatingWindowParent::leaveEvent(QEvent*) {}
void TTKFloatingWindowParent::closeEvent(QCloseEvent*) {}
bool TTKFloatingWindowParent::event(QEvent* event) {
    return QWidget::event(event);
}

} // namespace quarn
