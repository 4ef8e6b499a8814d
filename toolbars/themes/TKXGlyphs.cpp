/*
 * Cuts an image strip into 16-pixel glyph masks and shares one list. AcquireGlyphList keeps only a
 * weak reference, so the list is loaded on the first request, reused while any holder lives, and
 * loaded again after the last holder lets go. Draw tints a fresh copy of a mask on each call.
 */
#include "toolbars/themes/TKXGlyphs.h"

#include <QPainter>

namespace quarn {

TTKXGlyphList::TTKXGlyphList(const QImage& strip) {
    const QImage source = strip.convertToFormat(QImage::Format_RGB32);
    height_ = source.height();
    // Columns past the last whole 16-pixel glyph are dropped: a 70-pixel strip gives 4 glyphs.
    for (int left = 0; left + Width() <= source.width(); left += Width()) {
        QImage mask(Width(), height_, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height_; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + left;
            auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < Width(); ++x) {
                // Pure white, ignoring alpha, becomes fully transparent; every other colour
                // becomes opaque black.
                out[x] = (in[x] & 0xFFFFFFU) == 0xFFFFFFU ? 0U : 0xFF000000U;
            }
        }
        masks_.push_back(std::move(mask));
    }
}

QImage TTKXGlyphList::Mask(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return masks_[static_cast<std::size_t>(index)];
}

void TTKXGlyphList::Draw(QPainter& canvas, const QPoint& topLeft, int index, TColor color) const {
    // clNone draws nothing.
    if (index < 0 || index >= Count() || color == clNone) {
        return;
    }
    QImage tinted = masks_[static_cast<std::size_t>(index)];
    QPainter tint(&tinted);
    // SourceIn keeps the mask's alpha and replaces its colour, so only the ink takes `color`.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), ToQColor(color));
    tint.end();
    canvas.drawImage(topLeft, tinted);
}

std::shared_ptr<const TTKXGlyphList> AcquireGlyphList() {
    static std::weak_ptr<const TTKXGlyphList> shared;
    std::shared_ptr<const TTKXGlyphList> list = shared.lock();
    if (!list) {
        list = std::make_shared<const TTKXGlyphList>(QImage(QStringLiteral(":/TKXGLYPHS")));
        shared = list;
    }
    return list;
}

} // namespace quarn
