/*
 * Answers the OfficeXP look's questions about sizes, flags, margins, borders and backgrounds from
 * fixed tables and view-type bits, and paints nothing. View types are bit sets: `Has` requires
 * every bit of a kind to be present, while the pop-up sub-kinds are compared after masking with
 * `kPopupKinds`.
 */
#include "toolbars/themes/TTKXOfficeXPThemeMetrics.h"

#include <utility>

namespace quarn {
namespace {

constexpr std::uint32_t kToolbar = 0x1000;
constexpr std::uint32_t kMenuBar = 0x1002;
constexpr std::uint32_t kPopup = 0x2000;
constexpr std::uint32_t kPopupKinds = 0x200F;
constexpr std::uint32_t kPopupMenu = 0x2001;
constexpr std::uint32_t kListPopup = 0x2002;
constexpr std::uint32_t kPanel = 0x4000;
constexpr std::uint32_t kFloating = 0x0800;

// Needs all bits of `kind`, so a menu bar (0x1002) also matches `kToolbar` (0x1000), but a plain
// toolbar does not match `kMenuBar`.
bool Has(std::uint32_t viewType, std::uint32_t kind) {
    return (viewType & kind) == kind;
}

} // namespace

int OfficeXPIntegerMetric(int index) {
    // Linear search by index, so 20 gives 8 and an absent index such as 50 falls through to -1.
    static constexpr std::pair<int, int> kMetrics[] = {
        {10, 12}, {20, 8}, {21, 3}, {30, 3}, {31, 1}, {32, 0}, {33, 8}, {34, 3},  {35, 3},
        {36, 2},  {37, 2}, {40, 6}, {60, 1}, {61, 2}, {62, 2}, {64, 0}, {65, 14},
    };
    for (const auto& [key, value] : kMetrics) {
        if (key == index) {
            return value;
        }
    }
    return -1;
}

bool OfficeXPBooleanMetric(int index) {
    return index == 1 || index == 3;
}

std::array<int, 4> OfficeXPElementMargins(int element) {
    switch (element) {
    case 1:
        return {2, 2, 2, 2};
    case 3:
        return {1, 3, 1, 1};
    default:
        return {0, 0, 0, 0};
    }
}

QSize OfficeXPViewBorder(std::uint32_t viewType, QSize systemFrame) {
    // The floating case is tested first, because a floating toolbar also passes the plain toolbar
    // test below; a system frame of (4,4) gives (3,3).
    if (Has(viewType, kFloating) && (Has(viewType, kToolbar) || Has(viewType, kPanel))) {
        return systemFrame - QSize(1, 1);
    }
    if (Has(viewType, kToolbar) || Has(viewType, kPanel)) {
        return {2, 2};
    }
    if (Has(viewType, kPopup)) {
        // Pop-up menus get a one-pixel side border, and the other pop-up kinds get two.
        return {(viewType & kPopupKinds) == kPopupMenu ? 1 : 2, 2};
    }
    return {0, 0};
}

TColor OfficeXPViewColor(std::uint32_t viewType, const TTKXOfficeXPColors& colors) {
    if (Has(viewType, kToolbar)) {
        // The menu bar is tested inside the toolbar branch because its bits include the toolbar's.
        return Has(viewType, kMenuBar) ? colors.barColor : colors.toolbarBackground;
    }
    if (Has(viewType, kPopup)) {
        // Pop-up menus, chevron pop-ups, edit and tool-box pop-ups alike; only a list sits on the window.
        return (viewType & kPopupKinds) == kListPopup ? clWindow : colors.popupBackground;
    }
    if (Has(viewType, kPanel)) {
        return colors.panelBackground;
    }
    return clBtnFace;
}

} // namespace quarn
