/*
 * Works out, without any windows, where a pop-up's shadow strips go and how they look.
 * ShadowStrips picks a layout from how the pop-up and its owner sit (side by side, stacked or
 * alone) and lists non-empty rectangles with rounded-end flags. ShadowBuffer turns one strip's
 * size and flags into a black coverage image, and BlendShadow darkens a screen grab with it.
 * ShadowStyleFor and ShadowSizeFor choose the look and the thickness.
 */
#include "toolbars/TKXShadows.h"

#include <algorithm>

namespace quarn {
namespace {

// The strips are worked out on edges as the pop-up placement gives them: right and bottom are the
// first column and row outside.
int Left(const QRect& r) {
    return r.x();
}
int Top(const QRect& r) {
    return r.y();
}
int Right(const QRect& r) {
    return r.x() + r.width();
}
int Bottom(const QRect& r) {
    return r.y() + r.height();
}

// Collects strips into the caller's vector, dropping any with no width or height, such as a gap
// strip whose top lies below its bottom.
class StripList {
public:
    explicit StripList(std::vector<TShadowStrip>& strips) : strips_(strips) {}
    void Horizontal(int left, int top, int right, int bottom, int edges) {
        Add(left, top, right, bottom, true, edges);
    }
    void Vertical(int left, int top, int right, int bottom, int edges) {
        Add(left, top, right, bottom, false, edges);
    }

private:
    void Add(int left, int top, int right, int bottom, bool horizontal, int edges) {
        if (right > left && bottom > top) {
            strips_.push_back({QRect(left, top, right - left, bottom - top), horizontal, edges});
        }
    }
    std::vector<TShadowStrip>& strips_;
};

constexpr int kBoth = kShadowStartRounded | kShadowEndRounded;

// `l` is the rectangle further left, `r` the other; shadows fall right and below. The strip at l's
// right edge above r appears only where l starts higher by more than the shadow. The strip under r
// starts unrounded at r's left when l's bottom shadow reaches r's bottom.
void SideBySide(StripList& list, const QRect& l, const QRect& r, int s) {
    if (Top(l) + s < Top(r)) {
        list.Vertical(Right(l), Top(l) + s, Right(l) + s, Top(r), kShadowStartRounded);
    }
    list.Vertical(Right(r), Top(r) + s, Right(r) + s, Bottom(r) + s, kBoth);
    list.Horizontal(Left(l) + s, Bottom(l), Right(l), Bottom(l) + s, kShadowStartRounded);
    if (Bottom(r) < Bottom(l)) {
        list.Vertical(Right(l), Bottom(r), Right(l) + s, Bottom(l) + s, kBoth);
    }
    if (Bottom(l) + s < Bottom(r)) {
        list.Horizontal(Left(r) + s, Bottom(r), Right(r), Bottom(r) + s, kShadowStartRounded);
    } else {
        list.Horizontal(Left(r), Bottom(r), Right(r), Bottom(r) + s, 0);
    }
}

// The same layout turned: `u` is the upper rectangle, `d` the lower. The strip under u runs only
// where d starts further right than u's shadow. The strip at d's right edge is rounded at its
// start only when d reaches past u's shadow.
void Stacked(StripList& list, const QRect& u, const QRect& d, int s) {
    if (Left(u) + s < Left(d)) {
        list.Horizontal(Left(u) + s, Bottom(u), Left(d), Bottom(u) + s, kShadowStartRounded);
    }
    list.Horizontal(Left(d) + s, Bottom(d), Right(d) + s, Bottom(d) + s, kBoth);
    list.Vertical(Right(u), Top(u) + s, Right(u) + s, Bottom(u), kShadowStartRounded);
    if (Right(d) < Right(u)) {
        list.Horizontal(Right(d), Bottom(u), Right(u) + s, Bottom(u) + s, kBoth);
    }
    if (Right(u) + s < Right(d)) {
        list.Vertical(Right(d), Top(d) + s, Right(d) + s, Bottom(d), kShadowStartRounded);
    } else {
        list.Vertical(Right(d), Top(d) + 1, Right(d) + s, Bottom(d), 0);
    }
}

// A rounded end: the coverage falls off round the point where the straight part begins.
int CornerAlpha(int along, int across, int pieceSide) {
    const int e = ((std::max(along, across) + along + across) * 128) / pieceSide;
    return e > 254 ? 0 : 255 - e;
}

} // namespace

std::vector<TShadowStrip> ShadowStrips(const QRect& popup, const QRect& owner, int size) {
    std::vector<TShadowStrip> strips;
    StripList list(strips);
    // With one rectangle empty the other gets a plain shadow to its right and below; with both
    // empty the list stays empty.
    if (popup.isEmpty() || owner.isEmpty()) {
        const QRect& r = popup.isEmpty() ? owner : popup;
        if (!r.isEmpty()) {
            list.Vertical(Right(r), Top(r) + size, Right(r) + size, Bottom(r), kShadowStartRounded);
            list.Horizontal(Left(r) + size, Bottom(r), Right(r) + size, Bottom(r) + size, kBoth);
        }
        return strips;
    }
    const QRect& r1 = popup;
    const QRect& r2 = owner;
    // Both tests allow 2 pixels, so rectangles that only touch count as apart. A pop-up at y 50
    // under an owner ending at y 50 fails the overlap test and is laid out stacked.
    const bool overlapVertically = Top(r1) + 2 < Bottom(r2) && Top(r2) < Bottom(r1) - 2;
    const bool apartHorizontally = Left(r1) + 2 >= Right(r2) || Left(r2) >= Right(r1) - 2;
    if (overlapVertically) {
        if (!apartHorizontally) {
            return strips;
        }
        const bool popupLeft = Left(r1) < Left(r2);
        SideBySide(list, popupLeft ? r1 : r2, popupLeft ? r2 : r1, size);
    } else {
        const bool popupAbove = Top(r1) < Top(r2);
        Stacked(list, popupAbove ? r1 : r2, popupAbove ? r2 : r1, size);
    }
    return strips;
}

QImage ShadowBuffer(const QSize& size, bool horizontal, int edges) {
    QImage buffer(size, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    const int length = horizontal ? size.width() : size.height();
    const int thickness = horizontal ? size.height() : size.width();
    if (length <= 0 || thickness <= 0) {
        return buffer;
    }
    const bool roundStart = (edges & kShadowStartRounded) != 0;
    const bool roundEnd = (edges & kShadowEndRounded) != 0;
    int startPiece = 0;
    int endPiece = 0;
    if (roundStart && roundEnd) {
        // A strip too short for two full corners splits its length: length 6 and thickness 4 give
        // pieces of 3 and 3. Length 10 gives 4 and 4 with 2 straight pixels between.
        startPiece = std::min(thickness, length / 2);
        endPiece = length < 2 * thickness ? length - startPiece : thickness;
    } else if (roundStart) {
        startPiece = std::min(thickness, length);
    } else if (roundEnd) {
        endPiece = std::min(thickness, length);
    }
    const int endBegins = length - endPiece;
    for (int along = 0; along < length; ++along) {
        for (int across = 0; across < thickness; ++across) {
            int alpha = 0;
            if (along < startPiece) {
                // The start corner counts back from where the straight part begins. The divisor is
                // never below the thickness, so a shortened corner fades at the same rate as a
                // full one.
                alpha = CornerAlpha(startPiece - 1 - along, across, std::max(startPiece, thickness));
            } else if (along >= endBegins) {
                alpha = CornerAlpha(along - endBegins, across, std::max(endPiece, thickness));
            } else {
                // The straight part fades linearly across; with thickness 4 the rows get 255, 191,
                // 127 and 63.
                alpha = 255 - across * 256 / thickness;
            }
            const int x = horizontal ? along : across;
            const int y = horizontal ? across : along;
            buffer.setPixel(x, y, qRgba(0, 0, 0, alpha));
        }
    }
    return buffer;
}

QImage BlendShadow(const QImage& screen, const QImage& buffer, int opacity) {
    QImage result = screen.convertToFormat(QImage::Format_RGB32);
    // Only the area both images cover is darkened; the rest of the copy stays as grabbed.
    const int width = std::min(result.width(), buffer.width());
    const int height = std::min(result.height(), buffer.height());
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(result.scanLine(y));
        const auto* shadow = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Black at coverage a and constant opacity o leaves 1 - a o / 255² of what lies under it.
            const int keep = 255 * 255 - qAlpha(shadow[x]) * opacity;
            // Full coverage at opacity 64 keeps 48705 of 65025, so a channel of 200 becomes 149.
            const QRgb p = target[x];
            target[x] = qRgb(qRed(p) * keep / (255 * 255), qGreen(p) * keep / (255 * 255),
                             qBlue(p) * keep / (255 * 255));
        }
    }
    return result;
}

TShadowStyle ShadowStyleFor(bool lowColor, bool headless, bool compositing) {
    if (lowColor || headless) {
        return TShadowStyle::Solid;
    }
    return compositing ? TShadowStyle::Layered : TShadowStyle::Blended;
}

int ShadowSizeFor(int size, TShadowStyle style) {
    return style == TShadowStyle::Solid ? size / 2 : size;
}

} // namespace quarn
