#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

namespace quarn {

// What the layout of a status bar reads of one panel.
struct TTKXStatusPanelSizes {
    int size = 50;
    // Upper bound when stretching; 0 or a value not above `size` sets none.
    int maxSize = 0;
    // 0 hides the panel; lower values are dropped first; 100 or more are never dropped.
    int viewPriority = 100;
    // Share of the spare width; 0 never stretches.
    int stretchPriority = 0;
};

// What the layout gives one panel back.
struct TTKXStatusPanelPlace {
    int width = 0;
    bool shown = false;
    // The panel ends exactly at the bar's right edge.
    bool atEnd = false;
    // Empty for a hidden panel.
    QRect rect;
};

// The panel strip starts this far below the bar's client top.
inline constexpr int kStatusPanelTop = 2;
// The size grip starts this far below the bar's client top.
inline constexpr int kStatusGripTop = 3;
// Panels at or above this view priority are never dropped for lack of room.
inline constexpr int kStatusNeverDropped = 100;

// Lays the panels out in a bar whose client area is `client`: panels are dropped by view priority while
// they do not fit (of equal priorities the later one first), the spare width goes to the stretchable
// panels by stretch priority, then they are placed left to right in collection order.
std::vector<TTKXStatusPanelPlace> LayoutStatusPanels(const std::vector<TTKXStatusPanelSizes>& panels,
                                                     const QRect& client);

// The size grip's rectangle: the client rectangle from kStatusGripTop below its top, `scrollBarWidth`
// wide at its right edge.
QRect StatusGripRect(const QRect& client, int scrollBarWidth);

// The grip shows while it is wanted, the window is in its normal state and the bar's bottom-right client
// corner is the window's (both in screen coordinates).
bool StatusGripShown(bool sizeGrip, bool windowNormal, const QPoint& barCorner, const QPoint& windowCorner);

// Where a panel's image and text go inside its content rectangle.
enum class TTKXStatusAlignment { Left, Right, Center };

struct TTKXStatusContentPlace {
    // Empty when no image is drawn.
    QRect image;
    QRect text;
};

// The content rectangle narrowed by a pixel on the left and right; an image (of `imageSize`, empty for
// none) is centred vertically and sits left, right or in the middle, the text keeps 4 pixels from it.
TTKXStatusContentPlace PlaceStatusContent(const QRect& content, const QSize& imageSize,
                                          TTKXStatusAlignment alignment);

// How text that does not fit a panel is shortened.
enum class TTKXTextTruncation { twNone, twEndEllipsis, twPathEllipsis };

} // namespace quarn
