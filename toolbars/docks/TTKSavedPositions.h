#pragma once

#include "toolbars/docks/TTKDockTypes.h"

#include <optional>
#include <string_view>

class QWidget;

namespace quarn {

// The layout version the saved values belong to; other versions are ignored window by window.
inline constexpr int kSavedPositionsRev = 2000;

// Writes the place of every dockable window of `form`, one section per window named after it: "Rev",
// "Visible", "DockedTo", "LastDock", "DockRow", "DockPos", "FloatLeft", "FloatTop", then what the window
// adds itself. A window neither docked nor floating is not written. A window without a name, or a dock
// without a name that a docked window refers to, raises an exception.
void SaveDockablePositions(QWidget& form, const TTKPositionCallbacks& callbacks);

// Puts every dockable window of `form` back where its section says, with the docks' arrangement held
// back until all are read. A window moves only where a drag could take it; anything else leaves it where
// it is, with its saved visibility. One window's failure does not keep the others from being restored:
// the first error is raised after the last window.
void LoadDockablePositions(QWidget& form, const TTKPositionCallbacks& callbacks);

// What a saved "DockedTo" does to a window.
enum class TTKSavedPlace { Stay, Dock, Float };

// The dock a saved name found, as far as the rules ask about it.
struct TTKSavedDock {
    bool allowDrag = false;
    TTKDockPosition position = dpTop;
    bool isCurrentDock = false;
};

// "+" floats a window that may float; a dock name docks only into a dock that allows dragging, lies in
// the window's DockableTo and, for dmCannotFloatOrChangeDocks, is its own dock. `found` is the dock of
// that name, if any.
TTKSavedPlace DecideSavedPlace(std::string_view dockedTo, const std::optional<TTKSavedDock>& found,
                               TTKDockMode mode, TTKDockableTo dockableTo);

// Whether a saved "LastDock" may be taken: a dock a drag could put the window in.
bool MayBeLastDock(const TTKSavedDock& dock, TTKDockableTo dockableTo);

} // namespace quarn
