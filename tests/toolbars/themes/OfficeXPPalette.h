#pragma once

#include "ClassicPalette.h"
#include "toolbars/TKXUtils.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <functional>

namespace quarn::test {

// The classic palette the OfficeXP tests work their expected colours out from: white window, face
// (212, 208, 200), mid-grey shadow and grey text, black text, navy highlight. The old palette comes
// back with the guard.
class ClassicPalette {
public:
    explicit ClassicPalette(QColor face = QColor(212, 208, 200)) : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        const auto both = [&palette](QPalette::ColorRole role, const QColor& color) {
            palette.setColor(QPalette::Active, role, color);
            palette.setColor(QPalette::Inactive, role, color);
        };
        both(QPalette::Base, Qt::white);
        both(QPalette::Window, face);
        both(QPalette::Button, face);
        both(QPalette::Dark, QColor(128, 128, 128));
        both(QPalette::Light, Qt::white);
        both(QPalette::Midlight, face);
        both(QPalette::Shadow, Qt::black);
        both(QPalette::Text, Qt::black);
        both(QPalette::WindowText, Qt::black);
        both(QPalette::ButtonText, Qt::black);
        both(QPalette::Highlight, QColor(0, 0, 128));
        both(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        QApplication::setPalette(palette);
    }
    ~ClassicPalette() { QApplication::setPalette(saved_); }
    ClassicPalette(const ClassicPalette&) = delete;
    ClassicPalette& operator=(const ClassicPalette&) = delete;

private:
    QPalette saved_;
};

inline TColor Grey(int level) {
    return RGBColor(level, level, level);
}

// What a probe finds where nothing was painted.
inline const TColor kUnpainted = FromQColor(QColor::fromRgb(kBlank));

// Paints into a blank image of the size.
inline QImage Paint(QSize size, const std::function<void(QPainter&)>& paint) {
    QImage image = BlankImage(size.width(), size.height());
    QPainter canvas(&image);
    paint(canvas);
    canvas.end();
    return image;
}

inline int CountColor(const QImage& image, TColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += PixelColor(image, x, y) == color ? 1 : 0;
        }
    }
    return count;
}

} // namespace quarn::test
