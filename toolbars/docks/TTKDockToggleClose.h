#pragma once

namespace quarn {

class TTKCustomDockableWindow;

// A double click on the handle, the caption or the client: a floating window docks into its LastDock,
// else first in row 0 of its DefaultDock; a docked window that may float floats, kept on screen.
void ToggleDockableWindow(TTKCustomDockableWindow& window);

// Asks OnCloseQuery and, when the window may close, hides it and tells OnClose.
void CloseDockableWindow(TTKCustomDockableWindow& window);

// Follows the held close button (docked or on the floating form) until the left button is released,
// showing it pressed only while the cursor is over it; keys and other buttons are swallowed. Releasing over
// the button closes the window.
void TrackDockableCloseButton(TTKCustomDockableWindow& window);

} // namespace quarn
