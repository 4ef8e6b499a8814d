#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDockToggleClose.h"
#include "toolbars/docks/TTKDragWindow.h"
#include "toolbars/docks/TTKSizeFloating.h"

// Dragging, resizing, toggling and closing of a dockable window.

namespace quarn {

void TTKCustomDockableWindow::DragWindow(const QPoint& clientPoint) {
    DragDockableWindow(*this, clientPoint);
}
void TTKCustomDockableWindow::SizeFloatingWindow(int edge) {
    SizeFloatingDockableWindow(*this, edge);
}
void TTKCustomDockableWindow::ToggleDockedFloating() {
    ToggleDockableWindow(*this);
}
void TTKCustomDockableWindow::CloseWindow() {
    CloseDockableWindow(*this);
}
void TTKCustomDockableWindow::TrackCloseButton() {
    TrackDockableCloseButton(*this);
}

} // namespace quarn
