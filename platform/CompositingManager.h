#pragma once

struct xcb_connection_t;

namespace quarn {

// True when the desktop blends translucent windows: on X11 a compositing manager owns the selection
// _NET_WM_CM_S0, Wayland always composites; false offscreen and on every other platform. GUI thread.
bool CompositingManagerRunning();

// The X11 half of the question, on a connection of the caller's own.
bool CompositingSelectionOwned(xcb_connection_t* connection);

} // namespace quarn
