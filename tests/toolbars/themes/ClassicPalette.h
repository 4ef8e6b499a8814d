/*
 * Puts a classic palette with clearly distinct system colours in place for a test's lifetime and
 * puts the previous application palette back on destruction. It also gives helpers for images
 * pre-filled with a marker colour, for reading a pixel as a kit colour, and for resolving a system
 * colour to a concrete one.
 */
#pragma once

#include "toolbars/TKXUtils.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

namespace quarn::test {

// A classic palette whose system colours are all told apart, put in place for a test's scope.
class ScopedClassicPalette {
public:
    ScopedClassicPalette() : previous_(QApplication::palette()) {
        QPalette palette = previous_;
        // Only the Active and Inactive groups get these colours; in the Disabled group only Text
        // is changed, and every other disabled role keeps the value it had in the previous
        // palette.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, QColor(212, 208, 200));
            palette.setColor(group, QPalette::Window, QColor(212, 208, 200));
            palette.setColor(group, QPalette::Light, QColor(255, 255, 255));
            palette.setColor(group, QPalette::Midlight, QColor(230, 228, 224));
            palette.setColor(group, QPalette::Dark, QColor(128, 128, 128));
            palette.setColor(group, QPalette::Shadow, QColor(64, 64, 64));
            // Base (254) and ButtonText (1) are each one step away from Light (255) and Text (0),
            // so a pixel probe can tell which role painted it.
            palette.setColor(group, QPalette::Base, QColor(254, 254, 254));
            palette.setColor(group, QPalette::Text, QColor(0, 0, 0));
            palette.setColor(group, QPalette::ButtonText, QColor(1, 1, 1));
            palette.setColor(group, QPalette::Highlight, QColor(10, 36, 106));
            palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        }
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
        QApplication::setPalette(palette);
    }
    ~ScopedClassicPalette() { QApplication::setPalette(previous_); }
    // Copying is deleted so that only one guard restores the saved palette.
    ScopedClassicPalette(const ScopedClassicPalette&) = delete;
    ScopedClassicPalette& operator=(const ScopedClassicPalette&) = delete;

private:
    QPalette previous_;
};

// Fills blank images so that a probe can tell unpainted pixels from painted ones.
inline constexpr QRgb kBlank = 0xFFFF00FF;

inline QImage BlankImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kBlank);
    return image;
}

// The pixel as a kit colour (0x00BBGGRR).
inline TColor PixelColor(const QImage& image, int x, int y) {
    // QImage::pixel returns a QRgb; the alpha is dropped when it becomes a kit colour.
    return FromQColor(QColor::fromRgb(image.pixel(x, y)));
}

inline TColor Sys(TColor color) {
    return ResolveColor(color);
}

} // namespace quarn::test
