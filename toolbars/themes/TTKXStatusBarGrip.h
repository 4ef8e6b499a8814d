#pragma once

class QPoint;
class QString;
class QWidget;

namespace quarn {

// Resizes the top-level window by its bottom-right corner until the left button goes up: the window
// manager does it where the platform offers that and hands the button back, otherwise the kit's own loop
// follows the mouse (Escape, another press or a lost grab put the size back). `pressAt` is where the
// press was, in screen coordinates.
void ResizeWindowByGrip(QWidget& window, const QPoint& pressAt);

// Whether a platform's window-manager resize leaves the application's mouse state whole. Under X11 the
// manager takes the pointer and the release goes to it: the application would take the button as held
// and send every later move to the grip, so that nothing lights up under the mouse until the next click.
bool SystemResizeReturnsTheButton(const QString& platformName);

// The kit's loop alone, for platforms that refuse a system resize.
void RunGripResizeLoop(QWidget& window, const QPoint& pressAt);

} // namespace quarn
