/*
 * Computes a status bar's geometry as pure functions of sizes and rectangles, without touching
 * widgets. LayoutStatusPanels shows panels with a non-zero view priority, then drops low-priority
 * panels while they are too wide. It hands the spare width to stretchable panels and then places
 * the shown panels left to right. Other functions give the size grip's rectangle and visibility
 * and place an image and text inside a panel's content.
 */
#include "toolbars/themes/TTKXStatusLayout.h"

#include <algorithm>
#include <cstddef>

namespace quarn {

namespace {

// The shown panel to drop next: the lowest view priority, of equal ones the later in collection order.
std::size_t NextToDrop(const std::vector<TTKXStatusPanelSizes>& panels,
                       const std::vector<TTKXStatusPanelPlace>& places) {
    // places.size() stands for "none yet". Because the comparison is `<=`, the later of equal
    // priorities wins, so priorities 50, 30, 30 give index 2.
    std::size_t lowest = places.size();
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].shown &&
            (lowest == places.size() || panels[i].viewPriority <= panels[lowest].viewPriority))
            lowest = i;
    }
    return lowest;
}

void DropWhileTooWide(const std::vector<TTKXStatusPanelSizes>& panels,
                      std::vector<TTKXStatusPanelPlace>& places, int& sum, int available) {
    while (sum > available) {
        const auto shown = std::count_if(places.begin(), places.end(), [](const auto& p) { return p.shown; });
        // The last shown panel is never dropped, even when it alone is too wide.
        if (shown < 2)
            return;
        const std::size_t lowest = NextToDrop(panels, places);
        // The lowest shown priority being 100 or more means every shown panel is, so nothing more
        // can go.
        if (panels[lowest].viewPriority >= kStatusNeverDropped)
            return;
        places[lowest].shown = false;
        sum -= places[lowest].width;
    }
}

// The width a stretching panel reaches with `spare` pixels on offer. A bound at or below the panel's
// width is no reason to swallow all the spare: such a panel keeps its width and leaves the rest.
int StretchedWidth(const TTKXStatusPanelSizes& panel, int width, int spare) {
    // With width 50 and 100 spare, a maxSize of 0 gives 150, a maxSize of 80 gives 80 and leaves
    // 70 spare, and a maxSize of 40 keeps 50 and leaves all 100.
    if (panel.maxSize <= 0)
        return width + spare;
    if (panel.maxSize <= width)
        return width;
    return std::min(width + spare, panel.maxSize);
}

void Stretch(const std::vector<TTKXStatusPanelSizes>& panels, std::vector<TTKXStatusPanelPlace>& places,
             int spare) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].shown && panels[i].stretchPriority > 0)
            candidates.push_back(i);
    }
    // Highest stretch priority first; equal ones in collection order.
    std::stable_sort(candidates.begin(), candidates.end(), [&panels](std::size_t a, std::size_t b) {
        return panels[a].stretchPriority > panels[b].stretchPriority;
    });
    for (const std::size_t i : candidates) {
        // The spare may run out before the lower-priority candidates are reached; they keep their
        // width.
        if (spare <= 0)
            return;
        const int width = StretchedWidth(panels[i], places[i].width, spare);
        spare -= width - places[i].width;
        places[i].width = width;
    }
}

} // namespace

std::vector<TTKXStatusPanelPlace> LayoutStatusPanels(const std::vector<TTKXStatusPanelSizes>& panels,
                                                     const QRect& client) {
    std::vector<TTKXStatusPanelPlace> places(panels.size());
    if (panels.empty())
        return places;
    const int available = client.width();
    int sum = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // A view priority of 0 hides the panel, and its width never counts toward the sum.
        places[i].shown = panels[i].viewPriority > 0;
        places[i].width = panels[i].size;
        if (places[i].shown)
            sum += places[i].width;
    }
    DropWhileTooWide(panels, places, sum, available);
    // When panels still overflow after dropping, nothing stretches.
    if (available > sum)
        Stretch(panels, places, available - sum);

    const int top = client.top() + kStatusPanelTop;
    const int height = client.bottom() + 1 - top;
    int x = 0;
    for (auto& place : places) {
        // Panels that could not be dropped may still overflow. With 200 pixels, widths of 150, 100
        // and 50 all at priority 100 show the first two, and the second runs past the edge, while
        // the third, starting at 250, is hidden.
        if (place.shown && x >= available)
            place.shown = false;
        if (!place.shown)
            continue;
        place.rect = QRect(client.left() + x, top, place.width, height);
        x += place.width;
        // True only for a panel ending exactly on the right edge; one that overflows or falls
        // short is not at the end.
        place.atEnd = x == available;
    }
    return places;
}

QRect StatusGripRect(const QRect& client, int scrollBarWidth) {
    // With a client of 0..299 and a scroll bar width of 17, the grip spans x 283..299 and starts 3
    // pixels below the top.
    return QRect(client.right() + 1 - scrollBarWidth, client.top() + kStatusGripTop, scrollBarWidth,
                 client.height() - kStatusGripTop);
}

bool StatusGripShown(bool sizeGrip, bool windowNormal, const QPoint& barCorner, const QPoint& windowCorner) {
    return sizeGrip && windowNormal && barCorner == windowCorner;
}

TTKXStatusContentPlace PlaceStatusContent(const QRect& content, const QSize& imageSize,
                                          TTKXStatusAlignment alignment) {
    // The image and text sit one pixel in from each side of the content.
    const QRect inner = content.adjusted(1, 0, -1, 0);
    TTKXStatusContentPlace place{QRect(), inner};
    if (imageSize.isEmpty())
        return place;
    // Integer halving puts an odd leftover pixel below the image.
    const int y = inner.top() + (inner.height() - imageSize.height()) / 2;
    constexpr int gap = 4;
    switch (alignment) {
    case TTKXStatusAlignment::Left:
        place.image = QRect(QPoint(inner.left(), y), imageSize);
        place.text.setLeft(place.image.right() + 1 + gap);
        break;
    case TTKXStatusAlignment::Right:
        place.image = QRect(QPoint(inner.right() + 1 - imageSize.width(), y), imageSize);
        place.text.setRight(place.image.left() - 1 - gap);
        break;
    case TTKXStatusAlignment::Center:
        // A centred image leaves the text rectangle at the full inner width.
        place.image = QRect(QPoint(inner.left() + (inner.width() - imageSize.width()) / 2, y), imageSize);
        break;
    }
    return place;
}

} // namespace quarn
