#pragma once

#include "toolbars/items/TTKPopupSeam.h"

#include <QPoint>

class QWidget;

namespace quarn {

class TTKView;

// The menu loop's hold on the mouse and the keyboard, nested by a count: the first call grabs both for
// `window` and shows the arrow cursor, the last one lets go (when the kit still holds the grab).
void BeginLoopCapture(QWidget& window);
void EndLoopCapture();
int LoopCaptureDepth();

// Runs the modal menu loop of `rootView` until an item is chosen or the menu is left, and returns what
// was decided; carrying it out (the click) is the caller's. Every pop-up opened from the root is driven
// through the chain of open submenus. With `selectFirst` the root's first item starts selected; with
// `trackRightButton` the right button chooses items as the left one does (a context menu).
TTKMenuOutcome RunMenuLoop(TTKView& rootView, bool selectFirst, bool trackRightButton = false);

// How a toolbar starts the loop at its own view.
struct TTKMenuLoopStart {
    // The root's first item starts selected.
    bool selectFirst = false;
    // The right button chooses items as the left one does (a context menu).
    bool trackRightButton = false;
    // The selected item's submenu opens at once, and submenus follow the selection from then on.
    bool followSelection = false;
    // That submenu opens with its first item selected.
    bool submenuSelectFirst = false;
    // Started by a mouse press at this screen point: the press goes to the selected viewer.
    bool byPress = false;
    QPoint pressPoint;
    bool doubleClick = false;
};
TTKMenuOutcome RunMenuLoop(TTKView& rootView, const TTKMenuLoopStart& start);

// The kit's pop-up windows and menu loop, for SetPopupFactory.
ITTKPopupFactory& KitPopupFactory();

} // namespace quarn
