#pragma once

class QPoint;
class QWidget;

namespace quarn {

// Resizes the top-level window by its bottom-right corner until the left button goes up: the window
// manager does it where the platform offers that, otherwise the kit's own loop follows the mouse (Escape,
// another press or a lost grab put the size back). `pressAt` is where the press was, in screen coordinates.
void ResizeWindowByGrip(QWidget& window, const QPoint& pressAt);

// The kit's loop alone, for platforms that refuse a system resize.
void RunGripResizeLoop(QWidget& window, const QPoint& pressAt);

} // namespace quarn
