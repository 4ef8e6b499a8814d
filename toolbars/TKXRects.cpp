/*
 * Paints flat fills, one-pixel frames, bevel edges and an 8 x 8 checker in the kit's colours, and
 * keeps the small-caption font. The font lives in one optional slot: SmallCaptionFont fills it on
 * first use, and RebuildDrawingResources empties it so the next call reads the system font again.
 */
#include "toolbars/TKXUtils.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <optional>

namespace quarn {
namespace {

// The small-caption font, made on first use and again after a rebuild. GUI thread.
std::optional<QFont>& CaptionFontSlot() {
    static std::optional<QFont> font;
    return font;
}

// Neighbouring pixels alternate on (x + y) parity: (0, 0) and (1, 1) take the first colour, (1, 0)
// the second. An even 8 x 8 size keeps the pattern seamless where tiles meet.
QImage CheckerImage(TColor color1, TColor color2) {
    QImage pattern(8, 8, QImage::Format_RGB32);
    const QRgb first = ToQColor(color1).rgb();
    const QRgb second = ToQColor(color2).rgb();
    for (int y = 0; y < 8; ++y) {
        auto* line = reinterpret_cast<QRgb*>(pattern.scanLine(y));
        for (int x = 0; x < 8; ++x) {
            line[x] = (x + y) % 2 == 0 ? first : second;
        }
    }
    return pattern;
}

} // namespace

bool FillRectColor(QPainter& canvas, const QRect& rect, TColor color) {
    if (color == clNone) {
        return false;
    }
    canvas.fillRect(rect, ToQColor(color));
    return true;
}

bool FrameRectColor(QPainter& canvas, QRect& rect, TColor color, bool shrink) {
    const bool drawn = color != clNone;
    // QRect's right() and bottom() are the last pixels inside, so the frame is the rectangle's own
    // outer ring. An empty rectangle draws nothing but still reports true.
    if (drawn && rect.width() > 0 && rect.height() > 0) {
        const QColor qcolor = ToQColor(color);
        canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), qcolor);
        canvas.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), qcolor);
        canvas.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), qcolor);
        canvas.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), qcolor);
    }
    if (shrink) {
        rect.adjust(1, 1, -1, -1);
    }
    return drawn;
}

void FillChecker(QPainter& canvas, const QRect& rect, TColor color1, TColor color2) {
    canvas.save();
    // Origin (0, 0) ties the tiles to the canvas, so separate fills line up; save and restore keep
    // the origin from reaching later painting.
    canvas.setBrushOrigin(0, 0);
    canvas.fillRect(rect, QBrush(CheckerImage(color1, color2)));
    canvas.restore();
}

void DrawBevelLines(QPainter& canvas, QRect& rect, TColor topLeft, TColor bottomRight) {
    // Each of the four runs leaves out one corner, so every border pixel is painted once: for (0,
    // 0, 4, 4) the left edge takes rows 1..3, the top columns 0..2, the right rows 0..2 and the
    // bottom columns 1..3.
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();
    const QColor first = ToQColor(topLeft);
    const QColor second = ToQColor(bottomRight);
    // Up the left edge from the bottom-left corner, then along the top: the top-right corner is the
    // second colour's, the bottom-left corner the first's.
    canvas.fillRect(QRect(left, top + 1, 1, bottom - top), first);
    canvas.fillRect(QRect(left, top, right - left, 1), first);
    canvas.fillRect(QRect(right, top, 1, bottom - top), second);
    canvas.fillRect(QRect(left + 1, bottom, right - left, 1), second);
    rect.adjust(1, 1, -1, -1);
}

QFont SmallCaptionFont() {
    std::optional<QFont>& font = CaptionFontSlot();
    // Only a running QGuiApplication can give the system font; without one the slot holds a
    // default QFont.
    if (!font) {
        font = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                   ? QFontDatabase::systemFont(QFontDatabase::TitleFont)
                   : QFont();
    }
    return *font;
}

void RebuildDrawingResources() {
    CaptionFontSlot().reset();
}

} // namespace quarn
