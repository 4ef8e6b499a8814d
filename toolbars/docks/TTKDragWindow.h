#pragma once

#include "toolbars/docks/TTKDockTypes.h"

#include <QPoint>
#include <QSize>
#include <vector>

class QWidget;

namespace quarn {

class TTKCustomDockableWindow;
class TTKDock;

// Drags `window` from `point` (relative to the window's client rectangle) until the left button is released:
// over a dock that takes it the window docks there, elsewhere it floats when it may. Escape, another button
// press, a lost grab, the application's deactivation or its end cancel the drag.
void DragDockableWindow(TTKCustomDockableWindow& window, const QPoint& point);

// The docks a drag may take the window to, in the order they are tried: with
// dmCannotFloatOrChangeDocks only its own dock; otherwise its own dock when that takes it, then every dock
// of its form and of its further dock forms, walked child by child (top, bottom, left and right docks
// first), skipping hidden controls and the window itself.
std::vector<TTKDock*> CandidateDocks(TTKCustomDockableWindow& window);

// The window's outer size on its floating form for a client of `clientSize`.
QSize FloatingFormSize(const TTKCustomDockableWindow& window, const QSize& clientSize);

// The small caption's height of the floating form; 0 without caption.
int FloatingCaptionHeight(const TTKCustomDockableWindow& window);

} // namespace quarn
