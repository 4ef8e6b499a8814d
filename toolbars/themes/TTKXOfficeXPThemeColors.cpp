/*
 * Builds the OfficeXP colour cache. In low colour it returns a table of plain symbolic system
 * colours. Otherwise it mixes system colours with PercentMix, pushes each result to a minimum
 * contrast against the background it is drawn on, and finally brings every derived entry down to
 * the nearest colour the screen shows. The rows of the two item tables follow the order of the oxs
 * and oxp enumerations, which the theme uses as indices.
 */
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"

namespace quarn {
namespace {

// Works on the parameter's copy and returns it, so the caller's colour is never changed.
TColor Contrast(TColor color, TColor background, int minContrast) {
    EnsureContrast(color, background, static_cast<float>(minContrast));
    return color;
}

// Holds only system colour constants, so the table follows palette changes without being rebuilt.
TTKXOfficeXPColors LowColorTable() {
    TTKXOfficeXPColors c;
    c.barColor = clBtnFace;
    c.toolbarBackground = clBtnFace;
    c.popupBackground = clWindow;
    c.panelBackground = clWindow;
    c.popupFrame = clBtnText;
    c.floatingToolbar = {
        {{clBtnShadow, clBtnShadow, clBtnHighlight}, {clBtnShadow, clBtnShadow, clBtnHighlight}}};
    c.floatingPanel = {{{clBtnShadow, clBtnFace, clBtnText}, {clBtnShadow, clBtnFace, clBtnText}}};
    c.popupSeparator = clBtnShadow;
    c.toolbarSeparator = clBtnShadow;
    c.grip = clBtnText;
    c.darkSelectionTint = clBtnFace;
    c.statusBar = clBtnShadow;
    c.selection = clWindow;
    // The rows run from oxsNormal to oxsPopupParent. For example, row 3 (pushed) is a highlight
    // fill with highlight text.
    c.toolbarItems = {{
        {clNone, clBtnText, clNone},
        {clNone, clBtnShadow, clNone},
        {clWindow, clWindowText, clHighlight},
        {clHighlight, clHighlightText, clHighlight},
        {clWindow, clWindowText, clHighlight},
        {clWindow, clBtnShadow, clHighlight},
        {clHighlight, clHighlightText, clHighlight},
        {clBtnFace, clBtnText, clBtnText},
    }};
    // The rows run from oxpNormal to oxpDisabledHot.
    c.popupItems = {{
        {clNone, clWindowText, clNone},
        {clNone, clGrayText, clNone},
        {clWindow, clWindowText, clHighlight},
        {clWindow, clGrayText, clHighlight},
    }};
    return c;
}

TTKXOfficeXPColors DerivedTable() {
    TTKXOfficeXPColors c;
    const TColor toolbar = PercentMix(clWindow, clBtnFace, 165);
    const TColor popup = PercentMix(clBtnFace, clWindow, 143);
    const TColor grey = PercentMix(clBtnShadow, clWindow, 90);
    // The hot fill is pushed to a contrast of at least 50 against the toolbar background, so hot
    // items stay visible on it.
    const TColor selection = Contrast(PercentMix(clHighlight, clWindow, 30), toolbar, 50);
    const TColor face = ResolveColor(clBtnFace);
    const TColor shadow = ResolveColor(clBtnShadow);

    c.barColor = face;
    c.toolbarBackground = toolbar;
    c.popupBackground = popup;
    c.panelBackground = popup;
    c.popupFrame = Contrast(PercentMix(clBtnText, clBtnShadow, 20), popup, 100);
    const TColor floatingBorder = Contrast(PercentMix(clBtnText, clBtnShadow, 15), toolbar, 120);
    const TColor greyOnFace = Contrast(grey, face, 120);
    c.floatingToolbar = {{{floatingBorder, shadow, Contrast(clBtnHighlight, clBtnShadow, 180)},
                          {floatingBorder, face, greyOnFace}}};
    c.floatingPanel = {{{shadow, face, ResolveColor(clBtnText)}, {shadow, face, greyOnFace}}};
    c.popupSeparator = Contrast(PercentMix(clBtnShadow, clWindow, 70), toolbar, 50);
    // Toolbar and pop-up separators share one colour.
    c.toolbarSeparator = c.popupSeparator;
    c.grip = Contrast(PercentMix(clBtnShadow, clWindow, 75), toolbar, 85);
    // The tint is derived from the already contrast-adjusted selection, so it follows any shift
    // that adjustment made.
    c.darkSelectionTint = PercentMix(clBlack, selection, 25);
    c.statusBar = Contrast(PercentMix(clWindow, clBtnFace, 30), clBtnFace, 30);
    c.selection = selection;

    // Texts are forced to a contrast of 180 against the fill they sit on: normal text against the
    // toolbar, hot text against the selection.
    const TColor normalText = Contrast(clBtnText, toolbar, 180);
    const TColor hotText = Contrast(clMenuText, selection, 180);
    const TColor hotFrame = Contrast(clHighlight, toolbar, 100);
    const TColor highlight = ResolveColor(clHighlight);
    const TColor checkedFill =
        Contrast(PercentMix(clHighlight, PercentMix(clBtnFace, clWindow, 50), 10), toolbar, 5);
    const TColor checkedHotFill = Contrast(PercentMix(clHighlight, clWindow, 50), toolbar, 30);
    // Row 5 (disabled hot) keeps the hot fill but uses grey text. Row 6 measures its text and
    // frame against its own fill. Row 7 (pop-up parent) fills with the toolbar background and
    // frames with popupFrame, matching the edge DrawPopupFrame paints where the pop-up meets its
    // item.
    c.toolbarItems = {{
        {clNone, normalText, clNone},
        {clNone, Contrast(grey, toolbar, 80), clNone},
        {checkedFill, normalText, highlight},
        {PercentMix(clHighlight, clWindow, 50), ResolveColor(clHighlightText), highlight},
        {selection, hotText, hotFrame},
        {selection, grey, highlight},
        {checkedHotFill, Contrast(clHighlightText, checkedHotFill, 180),
         Contrast(clHighlight, checkedHotFill, 100)},
        {toolbar, normalText, c.popupFrame},
    }};
    // Used raw in the disabled-hot pop-up row, but contrast-adjusted against the pop-up background
    // in the disabled row.
    const TColor greyedText = PercentMix(clGrayText, clWindow, 70);
    c.popupItems = {{
        {clNone, Contrast(clWindowText, popup, 180), clNone},
        {clNone, Contrast(greyedText, popup, 80), clNone},
        {selection, hotText, hotFrame},
        {popup, greyedText, highlight},
    }};
    return c;
}

TColor Nearest(TColor color, int bitsPerPixel) {
    // clNone is passed through, so "leave unpainted" survives the bringing down.
    return color == clNone ? clNone : NearestColor(color, bitsPerPixel);
}

void BringToScreen(TTKXItemStateColors& state, int bitsPerPixel) {
    state.fill = Nearest(state.fill, bitsPerPixel);
    state.text = Nearest(state.text, bitsPerPixel);
    state.frame = Nearest(state.frame, bitsPerPixel);
}

void BringToScreen(TTKXFloatingColors& row, int bitsPerPixel) {
    row.border = Nearest(row.border, bitsPerPixel);
    row.captionFill = Nearest(row.captionFill, bitsPerPixel);
    row.captionText = Nearest(row.captionText, bitsPerPixel);
}

} // namespace

TTKXOfficeXPColors ComputeOfficeXPColors(bool lowColor, int bitsPerPixel) {
    // The plain system colours need no bringing down: the screen always shows them.
    if (lowColor) {
        return LowColorTable();
    }
    TTKXOfficeXPColors c = DerivedTable();
    // These are all eleven single-colour fields of the cache; a new scalar field must be added
    // here, or it keeps its exact derived value.
    for (TColor* entry : {&c.barColor, &c.toolbarBackground, &c.popupBackground, &c.panelBackground,
                          &c.popupFrame, &c.popupSeparator, &c.toolbarSeparator, &c.grip,
                          &c.darkSelectionTint, &c.statusBar, &c.selection}) {
        *entry = Nearest(*entry, bitsPerPixel);
    }
    for (auto& row : c.floatingToolbar) {
        BringToScreen(row, bitsPerPixel);
    }
    for (auto& row : c.floatingPanel) {
        BringToScreen(row, bitsPerPixel);
    }
    for (auto& state : c.toolbarItems) {
        BringToScreen(state, bitsPerPixel);
    }
    for (auto& state : c.popupItems) {
        BringToScreen(state, bitsPerPixel);
    }
    return c;
}

} // namespace quarn
