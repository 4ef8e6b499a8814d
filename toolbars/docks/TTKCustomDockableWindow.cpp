#include "toolbars/docks/TTKCustomDockableWindow.h"

#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"

namespace quarn {

TTKCustomDockableWindow::TTKCustomDockableWindow(QWidget* parent) : QWidget(parent) {}
TTKCustomDockableWindow::~TTKCustomDockableWindow() = default;

void TTKCustomDockableWindow::SetAutoResize(bool value) {
    autoResize_ = value;
}
void TTKCustomDockableWindow::SetBorderStyle(TTKBorderStyle value) {
    borderStyle_ = value;
}
void TTKCustomDockableWindow::SetCloseButton(bool value) {
    closeButton_ = value;
}
void TTKCustomDockableWindow::SetCloseButtonWhenDocked(bool value) {
    closeButtonWhenDocked_ = value;
}
void TTKCustomDockableWindow::SetCurrentDock(TTKDock* dock) {
    SetParent(dock);
}
void TTKCustomDockableWindow::SetDockPos(int value) {
    dockPos_ = value;
}
void TTKCustomDockableWindow::SetDockRow(int value) {
    dockRow_ = value < 0 ? 0 : value;
}
void TTKCustomDockableWindow::SetDragHandleStyle(TTKDragHandleStyle value) {
    dragHandleStyle_ = value;
}
void TTKCustomDockableWindow::SetFloatingMode(TTKFloatingMode value) {
    floatingMode_ = value;
}
void TTKCustomDockableWindow::SetFullSize(bool value) {
    fullSize_ = value;
}
void TTKCustomDockableWindow::SetHideWhenInactive(bool value) {
    hideWhenInactive_ = value;
}
void TTKCustomDockableWindow::SetLastDock(TTKDock* value) {
    lastDock_ = value;
}
void TTKCustomDockableWindow::SetResizable(bool value) {
    resizable_ = value;
}
void TTKCustomDockableWindow::SetShowCaption(bool value) {
    showCaption_ = value;
}
void TTKCustomDockableWindow::SetStretch(bool value) {
    stretch_ = value;
}
void TTKCustomDockableWindow::SetUseLastDock(bool value) {
    useLastDock_ = value;
}
void TTKCustomDockableWindow::SetColor(std::uint32_t value) {
    color_ = value;
}
void TTKCustomDockableWindow::SetCaption(const QString& value) {
    setWindowTitle(value);
}
void TTKCustomDockableWindow::setVisible(bool visible) {
    visibleWish_ = visible;
    QWidget::setVisible(visible);
}
TTKFloatingWindowParent* TTKCustomDockableWindow::FloatParent() const {
    return floatParent_.data();
}
void TTKCustomDockableWindow::SetFloatingPosition(const QPoint& value) {
    floatingPosition_ = value;
}
void TTKCustomDockableWindow::SetEffectivePlace(int row, int pos) {
    effectiveRow_ = row;
    effectivePos_ = pos;
}
void TTKCustomDockableWindow::SetCloseButtonState(bool hover, bool down) {
    closeButtonHover_ = hover;
    closeButtonDown_ = down;
}
void TTKCustomDockableWindow::SetParent(QWidget* newParent) {
    QWidget::setParent(newParent);
}
void TTKCustomDockableWindow::SetFloating(bool) {}
void TTKCustomDockableWindow::KeepOnScreen(bool) {}
void TTKCustomDockableWindow::Arrange() {}
QWidget* TTKCustomDockableWindow::OwningForm() const {
    return window();
}
void TTKCustomDockableWindow::UpdateVisibility() {}
bool TTKCustomDockableWindow::ShouldBeVisible() const {
    return visibleWish_ && hidden_ == 0;
}
void TTKCustomDockableWindow::AddHidden() {
    ++hidden_;
}
void TTKCustomDockableWindow::RemoveHidden() {
    --hidden_;
}
void TTKCustomDockableWindow::EnableArrange() {
    --disableArrange_;
}
TTKFrameGeometry TTKCustomDockableWindow::DockedFrame() const {
    return {};
}
QRect TTKCustomDockableWindow::ClientRect() const {
    return rect();
}
int TTKCustomDockableWindow::HitTest(const QPoint&) const {
    return htClient;
}
QSize TTKCustomDockableWindow::NonClientSize() const {
    return {0, 0};
}
bool TTKCustomDockableWindow::IsPointOverChild(const QPoint&) const {
    return false;
}
void TTKCustomDockableWindow::PaintDockedNonClient(QPainter&) {}
QRect TTKCustomDockableWindow::CloseButtonRect() const {
    return {};
}
void TTKCustomDockableWindow::FloatingMinMaxSize(QSize& minSize, QSize& maxSize) const {
    minSize = QSize(0, 0);
    maxSize = QSize(0, 0);
}
QSize TTKCustomDockableWindow::FloatingBorderSize() const {
    return {4, 4};
}
void TTKCustomDockableWindow::BeforeParentChange(bool, TTKDock*) {}
void TTKCustomDockableWindow::ResizingStarting(int) {}
void TTKCustomDockableWindow::ResizingFinished(int) {}
void TTKCustomDockableWindow::ResizingTrack(int, QRect&) {}
void TTKCustomDockableWindow::ResizeApplying(const QRect&) {}
void TTKCustomDockableWindow::ResizeApplied(const QRect&) {}
void TTKCustomDockableWindow::ReadingPositionData(const TTKPositionCallbacks&) {}
void TTKCustomDockableWindow::ReadPositionDataDone(const TTKPositionCallbacks&) {}
void TTKCustomDockableWindow::WritingPositionData(const TTKPositionCallbacks&) {}
void TTKCustomDockableWindow::paintEvent(QPaintEvent*) {}
void TTKCustomDockableWindow::resizeEvent(QResizeEvent*) {}
void TTKCustomDockableWindow::moveEvent(QMoveEvent*) {}
void TTKCustomDockableWindow::mousePressEvent(QMouseEvent*) {}
void TTKCustomDockableWindow::mouseDoubleClickEvent(QMouseEvent*) {}
void TTKCustomDockableWindow::mouseMoveEvent(QMouseEvent*) {}
void TTKCustomDockableWindow::leaveEvent(QEvent*) {}
void TTKCustomDockableWindow::changeEvent(QEvent*) {}

} // namespace quarn
