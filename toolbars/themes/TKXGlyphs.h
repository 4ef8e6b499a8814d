#pragma once

#include "toolbars/TKXUtils.h"

#include <QImage>
#include <QPoint>
#include <memory>
#include <vector>

class QPainter;

namespace quarn {

// The themes' glyph strip ":/TKXGLYPHS" as a list of 16-pixel-wide monochrome glyphs, white counting as
// transparent: 0 close, 1 maximise, 2 minimise, 3 restore.
class TTKXGlyphList {
public:
    static constexpr int kClose = 0;
    static constexpr int kMaximise = 1;
    static constexpr int kMinimise = 2;
    static constexpr int kRestore = 3;

    // Cuts `strip` into glyphs of 16 pixels' width.
    explicit TTKXGlyphList(const QImage& strip);

    int Width() const { return 16; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(masks_.size()); }
    // The glyph's ink opaque, the rest clear; a null image for an index outside the list.
    QImage Mask(int index) const;
    // Paints the glyph's ink in `color` with its top-left corner at `topLeft`; nothing for an index
    // outside the list.
    void Draw(QPainter& canvas, const QPoint& topLeft, int index, TColor color) const;

private:
    int height_ = 0;
    std::vector<QImage> masks_;
};

// The strip is loaded by the first theme that needs it and freed with the last one holding it.
std::shared_ptr<const TTKXGlyphList> AcquireGlyphList();

} // namespace quarn
