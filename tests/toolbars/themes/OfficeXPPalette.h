#pragma once

#include "toolbars/TKXUtils.h"

#include <QApplication>
#include <QPalette>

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

} // namespace quarn::test
