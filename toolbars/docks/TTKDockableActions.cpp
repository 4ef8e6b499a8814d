#include "toolbars/docks/TTKCustomDockableWindow.h"

// Dragging, resizing, toggling and closing of a dockable window.

namespace quarn {

void TTKCustomDockableWindow::DragWindow(const QPoint&) {}
void TTKCustomDockableWindow::SizeFloatingWindow(int) {}
void TTKCustomDockableWindow::ToggleDockedFloating() {}
void TTKCustomDockableWindow::CloseWindow() {}
void TTKCustomDockableWindow::TrackCloseButton() {}

} // namespace quarn
