/*
 * Sets up the Stripes theme object, its view colours and metrics, the dotted grip fill shared by
 * its handles and captions, and its registration. The constructor takes the glyph list used for
 * MDI buttons. Setup derives the panel and line colours that ViewColor and most drawing methods
 * read, so until it runs they keep their member defaults.
 */
#include "toolbars/themes/TTKXStripesTheme.h"

#include "toolbars/themes/TTKXDefaultShapes.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPointer>

#include <QImage>
#include <QPainter>

namespace quarn {

TTKXStripesTheme::TTKXStripesTheme() : glyphs_(AcquireGlyphList()) {}

void TTKXStripesTheme::Setup() {
    panelColor_ = WeightedMixNearest(clBtnFace, clWindow, 64);
    lineColor_ = KitShared().LowColor ? ResolveColor(clBtnShadow) : WeightedMix(clBtnShadow, clBtnFace, 210);
}

// Only list box popups outside floating, toolbar and panel views get a 2-pixel border.
QPoint TTKXStripesTheme::ViewBorder(std::uint32_t viewType) const {
    if ((viewType & (tvt::Floating | tvt::Toolbar | tvt::Panel)) == 0 &&
        (viewType & 0xF00F) == tvt::ListBox) {
        return {2, 2};
    }
    return TTKXDefaultTheme::ViewBorder(viewType);
}

// A popup colour takes precedence, then toolbar, then panel; anything else gets the shared toolbar
// colour.
TColor TTKXStripesTheme::ViewColor(std::uint32_t viewType) const {
    if (const std::optional<TColor> popup = PopupViewColor(viewType)) {
        return *popup;
    }
    if ((viewType & tvt::Toolbar) != 0) {
        return clBtnFace;
    }
    if ((viewType & tvt::Panel) != 0) {
        return panelColor_;
    }
    return KitShared().ToolbarColor;
}

int TTKXStripesTheme::IntegerMetric(int index) const {
    switch (index) {
    case tim::SplitBtnWidth:
        return 12;
    case tim::MenuMdiDW:
        return 1;
    case tim::MenuMdiDH:
        return 2;
    case tim::EditFrameWidth:
        return 1;
    case tim::EditTextMarginVert:
        return 2;
    case tim::EditMenuMiddleWidth:
        return 14;
    default:
        return TTKXDefaultTheme::IntegerMetric(index);
    }
}

bool TTKXStripesTheme::BooleanMetric(int /*index*/) const {
    return false;
}

void FillGripPattern(QPainter& canvas, const QRect& rect, TColor background) {
    // Each side is shrunk to 4k + 2 and centred. For example, 13 gives (11 / 4) * 4 + 2 = 10,
    // placed at offset 1.
    const int width = rect.width() < 2 ? rect.width() : (rect.width() - 2) / 4 * 4 + 2;
    const int height = rect.height() < 2 ? rect.height() : (rect.height() - 2) / 4 * 4 + 2;
    if (width <= 0 || height <= 0) {
        return;
    }
    const QRect grip(rect.left() + (rect.width() - width) / 2, rect.top() + (rect.height() - height) / 2,
                     width, height);
    // The tile has a highlight dot and, diagonally below-right of it, a shadow dot every 4 pixels.
    // Setting the brush origin at the grip's corner starts the tile there wherever the grip lies.
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(ToQColor(background));
    const QRgb highlight = ToQColor(clBtnHighlight).rgb();
    const QRgb shadow = ToQColor(clBtnShadow).rgb();
    for (const int y : {0, 4}) {
        for (const int x : {0, 4}) {
            pattern.setPixel(x, y, highlight);
            pattern.setPixel(x + 1, y + 1, shadow);
        }
    }
    canvas.save();
    canvas.setBrushOrigin(grip.topLeft());
    canvas.fillRect(grip, QBrush(pattern));
    canvas.restore();
}

void RegisterStripesTheme() {
    // Tracks the nexus it registered with: a nexus made anew (tests) is told again.
    static QPointer<TTKXNexus> registeredWith;
    TTKXNexus& nexus = TTKXNexus::Instance();
    if (registeredWith.data() != &nexus) {
        nexus.RegisterTheme(&MakeTheme<TTKXStripesTheme>, QStringLiteral("Stripes"));
        registeredWith = &nexus;
    }
}

} // namespace quarn
