#pragma once

#include "toolbars/TKXUtils.h"

#include <QImage>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace quarn {

class TTKCustomImageList;

// The image helpers of the themed layer. Each draws one image into a rectangle (limited to the image's
// size) by copying the background under it into a 32-bit work image (premultiplied ARGB, a pixel is a
// QRgb), working on its pixels and putting the result back. Where the painter's target cannot be read
// (not a raster image), the background counts as transparent and the result is laid over it.

// The colour the image is drawn on where only its own pixels are wanted.
inline constexpr QRgb kImageMarkerPixel = 0xFF413220;

// ---- Pixel rules: `work` is the background copy, `drawn` the image drawn as the rule says (same size,
// both Format_ARGB32_Premultiplied). ----

// `drawn` on the marker: every image pixel with v = 76 R + 150 G + 29 B above 0xFD00 becomes black, below
// 25600 white, then 32 brighter, and replaces the background pixel.
void ContrastPixels(QImage& work, const QImage& drawn);
// `drawn` over the background: every changed pixel becomes (background (255 - A) + image A) / 256.
void TranslucentPixels(QImage& work, const QImage& drawn, int opacity);
// `drawn` on the marker: every image pixel becomes (tint (255 - A) + image A) / 256.
void TintedPixels(QImage& work, const QImage& drawn, TColor tint, int opacity);
// `drawn` over the background: under every changed pixel the background darkens to F / 256, with
// F = L / 8 + 223 (light) or L / 3 + 170 and L the image pixel's brightness.
void ShadePixels(QImage& work, const QImage& drawn, bool light);
// `drawn` on black: the light image pixels (v at least 46081) are the mask, painted in `color`; dark
// pixels and the rest keep the background.
void SilhouettePixels(QImage& work, const QImage& drawn, TColor color);

// ---- Painting ----

void DrawImageContrast(QPainter& canvas, const QRect& rect, const QPixmap& image, bool highContrast);
void DrawImageTranslucent(QPainter& canvas, const QRect& rect, const QPixmap& image, int opacity);
void DrawImageTinted(QPainter& canvas, const QRect& rect, const QPixmap& image, int opacity, TColor color);
void DrawImageShade(QPainter& canvas, const QRect& rect, const QPixmap& image, bool light);
void DrawImageSilhouette(QPainter& canvas, const QRect& rect, const QPixmap& image, TColor color);

// The same with image `index` of a list; an index outside the list draws nothing.
void DrawImageContrast(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, bool highContrast,
                       int index);
void DrawImageTranslucent(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, int opacity,
                          int index);
void DrawImageTinted(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, int opacity,
                     TColor color, int index);
void DrawImageShade(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, bool light,
                    int index);
void DrawImageSilhouette(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, TColor color,
                         int index);

} // namespace quarn
