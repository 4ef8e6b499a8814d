#pragma once

#include "toolbars/TKXUtils.h"

#include <array>

namespace quarn {

// Fill, text and frame of one item state; clNone leaves that part unpainted.
struct TTKXItemStateColors {
    TColor fill = clNone;
    TColor text = clNone;
    TColor frame = clNone;
};

// Border, caption fill and caption text of a floating window's non-client area.
struct TTKXFloatingColors {
    TColor border = clNone;
    TColor captionFill = clNone;
    TColor captionText = clNone;
};

// Toolbar item states: the row of the item table a toolbar-style item is painted with.
enum TTKXOfficeXPToolbarState : int {
    oxsNormal = 0,
    oxsDisabled = 1,
    oxsChecked = 2,
    oxsPushed = 3,
    oxsHot = 4,
    oxsDisabledHot = 5,
    oxsCheckedHot = 6,
    oxsPopupParent = 7,
};

// Pop-up menu item states.
enum TTKXOfficeXPPopupState : int {
    oxpNormal = 0,
    oxpDisabled = 1,
    oxpHot = 2,
    oxpDisabledHot = 3,
};

// The OfficeXP look's colours, all derived from the system colours. In low colour every entry is the
// plain system colour (kept symbolic, so it follows the palette); otherwise every entry is a concrete
// colour already brought to the nearest one the screen shows.
struct TTKXOfficeXPColors {
    TColor barColor = clNone;          // menu bars
    TColor toolbarBackground = clNone; // docked and floating toolbars, the pop-up's image column
    TColor popupBackground = clNone;
    TColor panelBackground = clNone;
    TColor popupFrame = clNone;
    // Row 0 for an active window, row 1 for an inactive one.
    std::array<TTKXFloatingColors, 2> floatingToolbar{};
    std::array<TTKXFloatingColors, 2> floatingPanel{};
    TColor popupSeparator = clNone;
    TColor toolbarSeparator = clNone;
    TColor grip = clNone;
    TColor darkSelectionTint = clNone;
    TColor statusBar = clNone;
    // The hot fill of items and page-scroll buttons.
    TColor selection = clNone;
    std::array<TTKXItemStateColors, 8> toolbarItems{};
    std::array<TTKXItemStateColors, 4> popupItems{};
};

// The cache as the theme's Setup computes it from the application's palette. `lowColor` is the kit's
// low-colour flag; `bitsPerPixel` the screen depth the derived colours are brought down to.
TTKXOfficeXPColors ComputeOfficeXPColors(bool lowColor, int bitsPerPixel);

} // namespace quarn
