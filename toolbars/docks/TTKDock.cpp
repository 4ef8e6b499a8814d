#include "toolbars/docks/TTKDock.h"

#include "toolbars/docks/TTKBasicBackground.h"
#include "toolbars/docks/TTKCustomDockableWindow.h"

namespace quarn {

TTKDock::TTKDock(QWidget* parent, TTKDockPosition position) : QWidget(parent), position_(position) {}
TTKDock::~TTKDock() = default;

void TTKDock::SetAllowDrag(bool value) {
    allowDrag_ = value;
}
void TTKDock::SetBackground(TTKBasicBackground* value) {
    background_ = value;
}
void TTKDock::SetBackgroundOnToolbars(bool value) {
    backgroundOnToolbars_ = value;
}
void TTKDock::SetBoundLines(TTKDockBoundLines value) {
    boundLines_ = value;
}
void TTKDock::SetColor(std::uint32_t value) {
    color_ = value;
}
void TTKDock::SetFixAlign(bool value) {
    fixAlign_ = value;
}
void TTKDock::SetLimitToOneRow(bool value) {
    limitToOneRow_ = value;
}
void TTKDock::SetPosition(TTKDockPosition value) {
    position_ = value;
}
void TTKDock::ArrangeRows() {}
void TTKDock::DisableArrange() {
    ++disableArrange_;
}
void TTKDock::EnableArrange() {
    --disableArrange_;
}
int TTKDock::HighestRow(bool) const {
    return -1;
}
int TTKDock::RowThickness(int, bool* hasFullSize) const {
    if (hasFullSize) {
        *hasFullSize = false;
    }
    return 0;
}
int TTKDock::LargestLastRowSize(int, const TTKCustomDockableWindow*) const {
    return 0;
}
QRect TTKDock::ClientRect() const {
    return rect();
}
int TTKDock::AvailableLength() const {
    return 0;
}
bool TTKDock::Accepts(const TTKCustomDockableWindow&) const {
    return false;
}
void TTKDock::paintEvent(QPaintEvent*) {}
void TTKDock::resizeEvent(QResizeEvent*) {}
void TTKDock::changeEvent(QEvent*) {}
void TTKDock::childEvent(QChildEvent*) {}
void TTKDock::AddToDockList(TTKCustomDockableWindow*) {}
void TTKDock::RemoveFromDockList(TTKCustomDockableWindow*) {}
void TTKDock::AddToVisibleList(TTKCustomDockableWindow*) {}
void TTKDock::RemoveFromVisibleList(TTKCustomDockableWindow*) {}
void TTKDock::UpdateVisibleList(TTKCustomDockableWindow*) {}
void TTKDock::SetThickness(int) {}
void TTKDock::BackgroundChanged() {}
void TTKDock::UpdateNonClientThickness() {}

} // namespace quarn
