#pragma once

class QRect;

namespace quarn {

class TTKCustomDockableWindow;

// Resizes a floating window by one of its edges (0 left, 1 right, 2 top, 3 top-left, 4 top-right,
// 5 bottom, 6 bottom-left, 7 bottom-right) until the left button is released; Escape, another press, a
// lost grab, deactivation or the application's end leave the size as it was. Nothing happens unless the
// window floats.
void SizeFloatingDockableWindow(TTKCustomDockableWindow& window, int edge);

// Gives the floating form `rect` (screen) and the window the client size inside it, then keeps the form
// on screen.
void ApplyFloatingRect(TTKCustomDockableWindow& window, const QRect& rect);

} // namespace quarn
