#pragma once

#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"

#include <QSize>
#include <array>
#include <cstdint>

namespace quarn {

// The OfficeXP look's sizes and flags, as tables: nothing here paints.

// -1 for an index the look does not answer.
int OfficeXPIntegerMetric(int index);
// 1 a submenu overlaps its parent item, 2 visual styles (never), 3 as 1; false for any other index.
bool OfficeXPBooleanMetric(int index);
// Margins left, right, top, bottom of element 1 (a button) and 3 (a status-bar panel); 0 for others.
std::array<int, 4> OfficeXPElementMargins(int element);
// The border in x and y for a view type; `systemFrame` is the system's frame of a floating window of
// that kind (sizing frame when resizable, fixed frame otherwise).
QSize OfficeXPViewBorder(std::uint32_t viewType, QSize systemFrame);
// The background of a view type.
TColor OfficeXPViewColor(std::uint32_t viewType, const TTKXOfficeXPColors& colors);

} // namespace quarn
