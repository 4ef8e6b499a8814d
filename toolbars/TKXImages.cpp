/*
 * Toolbar images are drawn with effects (high contrast, translucent, tinted, shaded, silhouette)
 * by running one per-pixel rule on a 32-bit work image of the area under the target rectangle.
 * PaintThroughWork gets that work image from BackgroundUnder, lets the rule compare it with the
 * image drawn either onto a copy of the same background or onto a filled base, and paints the work
 * image back. When the painter's device is an unscaled 32-bit raster image, the real background is
 * copied and replaced with Source composition; otherwise the work image starts transparent and is
 * painted SourceOver. The image-list overloads draw nothing for an index outside the list.
 */
#include "toolbars/TKXImages.h"

#include "toolbars/items/TTKCustomImageList.h"

#include <QPaintEngine>
#include <QPainter>
#include <functional>

namespace quarn {
namespace {

// Alpha byte set, colour bytes zero.
constexpr QRgb kOpaque = 0xFF000000U;

// 76 R + 150 G + 29 B: 0 for black, 65025 for white.
int Brightness(QRgb pixel) {
    return 76 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel);
}

// SwapRedBlue converts between TColor's channel order and QRgb's, and the alpha byte is forced
// opaque.
QRgb PixelOf(TColor color) {
    return kOpaque | SwapRedBlue(ResolveColor(color) & 0xFFFFFFU);
}

// opacity is the image's share out of 255; the shift by 8 makes a fully opaque 255 come out as
// 254.
int MixChannel(int background, int image, int opacity) {
    return (background * (255 - opacity) + image * opacity) >> 8;
}

// Only the overlap of both images is visited; each scan line is read as QRgb, so both images must
// hold 32 bits per pixel.
template <typename Rule> void ForEachPixel(QImage& work, const QImage& drawn, Rule rule) {
    const int width = std::min(work.width(), drawn.width());
    const int height = std::min(work.height(), drawn.height());
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(work.scanLine(y));
        const auto* source = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            rule(target[x], source[x]);
        }
    }
}

// The background under `area` as a work image, and whether it is the real one. A painter on a raster
// image (a QImage, or a widget's backing store during its paint event) can be read through its engine.
QImage BackgroundUnder(QPainter& canvas, const QRect& area, bool& readable) {
    readable = false;
    const QPaintEngine* engine = canvas.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    const QTransform transform = canvas.deviceTransform();
    // Only an image device moved by a translation at most maps the area pixel for pixel; scaled or
    // rotated painters, and any other device, take the transparent fallback.
    if (device != nullptr && device->devType() == QInternal::Image &&
        transform.type() <= QTransform::TxTranslate) {
        const auto* image = static_cast<const QImage*>(device);
        if (image->depth() == 32 && image->devicePixelRatio() == 1.0) {
            readable = true;
            // The area is mapped into device coordinates and converted to the fallback's format,
            // so every rule sees the same layout either way.
            return image->copy(transform.mapRect(area)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    // Transparent start: whatever the rule leaves untouched lets the existing background show
    // through SourceOver.
    QImage work(area.size(), QImage::Format_ARGB32_Premultiplied);
    work.fill(Qt::transparent);
    return work;
}

// The pixmap goes over a copy, so pixels it leaves transparent keep the base value and rules can
// detect them by equality.
QImage DrawnOn(const QImage& base, const QPixmap& image) {
    QImage drawn = base;
    QPainter painter(&drawn);
    painter.drawPixmap(0, 0, image);
    return drawn;
}

// The fill marks every pixel the image does not cover, so a rule can tell untouched pixels from
// drawn ones.
QImage DrawnOnFill(const QSize& size, QRgb fill, const QPixmap& image) {
    QImage base(size, QImage::Format_ARGB32_Premultiplied);
    base.fill(fill);
    return DrawnOn(base, image);
}

// Runs one pixel rule on the background under the image and paints the result back.
void PaintThroughWork(QPainter& canvas, const QRect& rect, const QPixmap& image,
                      const std::function<void(QImage& work)>& rule) {
    // Clipped to the image's size; an empty area paints nothing.
    const QRect area(rect.topLeft(), rect.size().boundedTo(image.size()));
    if (area.isEmpty()) {
        return;
    }
    bool readable = false;
    QImage work = BackgroundUnder(canvas, area, readable);
    rule(work);
    canvas.save();
    // A real background already holds the finished result and is replaced; a transparent start is
    // blended over what lies there.
    canvas.setCompositionMode(readable ? QPainter::CompositionMode_Source
                                       : QPainter::CompositionMode_SourceOver);
    canvas.drawImage(area.topLeft(), work);
    canvas.restore();
}

} // namespace

// Pixels still equal to the marker keep the background; near-white pixels turn black, dark ones
// white, the rest keep their colour, and every changed pixel is then lightened by 32 per channel
// and made opaque.
void ContrastPixels(QImage& work, const QImage& drawn) {
    ForEachPixel(work, drawn, [](QRgb& target, QRgb source) {
        if (source == kImageMarkerPixel) {
            return;
        }
        QRgb pixel = source;
        const int brightness = Brightness(pixel);
        if (brightness > 0xFD00) {
            pixel = kOpaque;
        } else if (brightness < 25600) {
            pixel = 0xFFFFFFFFU;
        }
        // ShiftBrightness takes a TColor, hence the swaps around it; masking drops the alpha byte
        // first.
        target = kOpaque | SwapRedBlue(ShiftBrightness(SwapRedBlue(pixel & 0xFFFFFFU), 32));
    });
}

void TranslucentPixels(QImage& work, const QImage& drawn, int opacity) {
    ForEachPixel(work, drawn, [opacity](QRgb& target, QRgb source) {
        if (source == target) {
            return;
        }
        // The colour mix is the kit's (a shift by 8); the coverage is mixed exactly, so an opaque
        // background stays opaque.
        const int alpha = (qAlpha(target) * (255 - opacity) + qAlpha(source) * opacity) / 255;
        target = qRgba(MixChannel(qRed(target), qRed(source), opacity),
                       MixChannel(qGreen(target), qGreen(source), opacity),
                       MixChannel(qBlue(target), qBlue(source), opacity), alpha);
    });
}

// The tint replaces the background: opacity is the image pixel's share against the tint, and the
// result is opaque.
void TintedPixels(QImage& work, const QImage& drawn, TColor tint, int opacity) {
    const QRgb tintPixel = PixelOf(tint);
    ForEachPixel(work, drawn, [opacity, tintPixel](QRgb& target, QRgb source) {
        if (source == kImageMarkerPixel) {
            return;
        }
        target = qRgb(MixChannel(qRed(tintPixel), qRed(source), opacity),
                      MixChannel(qGreen(tintPixel), qGreen(source), opacity),
                      MixChannel(qBlue(tintPixel), qBlue(source), opacity));
    });
}

// Pixels where the image left the background unchanged are skipped; elsewhere the background is
// darkened by a factor from the image pixel's level, 223..254 when light and 170..255 otherwise,
// keeping its alpha.
void ShadePixels(QImage& work, const QImage& drawn, bool light) {
    ForEachPixel(work, drawn, [light](QRgb& target, QRgb source) {
        if (source == target) {
            return;
        }
        // Red carries 29 and blue 76 here, the reverse of Brightness.
        const int level = (29 * qRed(source) + 150 * qGreen(source) + 76 * qBlue(source)) >> 8;
        const int factor = light ? level / 8 + 223 : level / 3 + 170;
        target = qRgba((qRed(target) * factor) >> 8, (qGreen(target) * factor) >> 8,
                       (qBlue(target) * factor) >> 8, qAlpha(target));
    });
}

// On an opaque black base, only drawn pixels that are not black and bright enough take the brush;
// everything else keeps the background.
void SilhouettePixels(QImage& work, const QImage& drawn, TColor color) {
    const QRgb brush = PixelOf(color);
    ForEachPixel(work, drawn, [brush](QRgb& target, QRgb source) {
        if ((source & 0xFFFFFFU) != 0 && Brightness(source) >= 46081) {
            target = brush;
        }
    });
}

// Without high contrast, the pixmap is drawn directly, cut to the rectangle's size.
void DrawImageContrast(QPainter& canvas, const QRect& rect, const QPixmap& image, bool highContrast) {
    if (!highContrast) {
        const QSize size = rect.size().boundedTo(image.size());
        canvas.drawPixmap(rect.topLeft(), image, QRect(QPoint(0, 0), size));
        return;
    }
    PaintThroughWork(canvas, rect, image, [&image](QImage& work) {
        ContrastPixels(work, DrawnOnFill(work.size(), kImageMarkerPixel, image));
    });
}

void DrawImageTranslucent(QPainter& canvas, const QRect& rect, const QPixmap& image, int opacity) {
    PaintThroughWork(canvas, rect, image, [&image, opacity](QImage& work) {
        TranslucentPixels(work, DrawnOn(work, image), opacity);
    });
}

void DrawImageTinted(QPainter& canvas, const QRect& rect, const QPixmap& image, int opacity, TColor color) {
    PaintThroughWork(canvas, rect, image, [&image, opacity, color](QImage& work) {
        TintedPixels(work, DrawnOnFill(work.size(), kImageMarkerPixel, image), color, opacity);
    });
}

void DrawImageShade(QPainter& canvas, const QRect& rect, const QPixmap& image, bool light) {
    PaintThroughWork(canvas, rect, image,
                     [&image, light](QImage& work) { ShadePixels(work, DrawnOn(work, image), light); });
}

void DrawImageSilhouette(QPainter& canvas, const QRect& rect, const QPixmap& image, TColor color) {
    PaintThroughWork(canvas, rect, image, [&image, color](QImage& work) {
        SilhouettePixels(work, DrawnOnFill(work.size(), kOpaque, image), color);
    });
}

// An index outside 0..Count()-1 draws nothing, here and in every list overload below.
void DrawImageContrast(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, bool highContrast,
                       int index) {
    if (index >= 0 && index < list.Count()) {
        DrawImageContrast(canvas, rect, list.Image(index), highContrast);
    }
}

void DrawImageTranslucent(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, int opacity,
                          int index) {
    if (index >= 0 && index < list.Count()) {
        DrawImageTranslucent(canvas, rect, list.Image(index), opacity);
    }
}

void DrawImageTinted(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, int opacity,
                     TColor color, int index) {
    if (index >= 0 && index < list.Count()) {
        DrawImageTinted(canvas, rect, list.Image(index), opacity, color);
    }
}

void DrawImageShade(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, bool light,
                    int index) {
    if (index >= 0 && index < list.Count()) {
        DrawImageShade(canvas, rect, list.Image(index), light);
    }
}

void DrawImageSilhouette(QPainter& canvas, const QRect& rect, const TTKCustomImageList& list, TColor color,
                         int index) {
    if (index >= 0 && index < list.Count()) {
        DrawImageSilhouette(canvas, rect, list.Image(index), color);
    }
}

} // namespace quarn
