#pragma once

#include "toolbars/themes/TKXGlyphs.h"
#include "toolbars/themes/TTKXDefaultTheme.h"

#include <memory>

namespace quarn {

// "Stripes": the Default theme with striped toolbar backgrounds, dotted grips and octagonal buttons, and
// never the system's visual styles (but for the status bar, which asks the handles itself).
class TTKXStripesTheme : public TTKXDefaultTheme {
public:
    TTKXStripesTheme();

    void Setup() override;
    TColor PanelColor() const { return panelColor_; }
    TColor LineColor() const { return lineColor_; }

    int PopupShadowKind() const override { return ShadowOwn; }
    QPoint ViewBorder(std::uint32_t viewType) const override;
    TColor ViewColor(std::uint32_t viewType) const override;
    int IntegerMetric(int index) const override;
    bool BooleanMetric(int index) const override;

    void DrawBackground(QPainter& canvas, const QRect& dockRect, std::uint32_t viewType,
                        bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                        const QRect& clipRect) override;
    void DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format, const QString& text,
                     const TTKXItemInfo& itemInfo) override;
    void DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) override;
    void DrawSeparator(QPainter& canvas, const QRect& rect, bool vertical, bool horizontalLine,
                       const TTKXItemInfo& itemInfo) override;
    void DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                       const TTKXEditInfo& editInfo) override;
    void DrawEditButton(QPainter& canvas, const QRect& rect, int buttonType, int buttonState,
                        const TTKXItemInfo& itemInfo) override;
    void DrawImage(QPainter& canvas, const QRect& rect, int imageIndex, const TTKCustomImageList& imageList,
                   const TTKXItemInfo& itemInfo) override;
    void DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                       const TTKXItemInfo& itemInfo) override;
    void DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) override;
    void DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) override;
    void DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) override;
    void DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                             const TTKXFloatingWindowInfo& windowInfo) override;
    void DrawFloatingBorder(QPainter& canvas, const QRect& rect, const TTKXPanelInfo& panelInfo) override;

protected:
    void DrawCloseGlyph(QPainter& canvas, const QRect& rect, bool pushed) override;

private:
    // The dither of a pressed or a hot face (plain in low colour).
    void FillPressed(QPainter& canvas, const QRect& rect) const;
    void FillHot(QPainter& canvas, const QRect& rect) const;

    std::shared_ptr<const TTKXGlyphList> glyphs_;
    TColor panelColor_ = clBtnFace;
    TColor lineColor_ = clBtnShadow;
};

// The 8 x 8 dotted grip pattern on `background`, its rectangle shrunk to a multiple of 4 pixels plus 2
// and centred.
void FillGripPattern(QPainter& canvas, const QRect& rect, TColor background);

// Registers "Stripes" with the nexus (once a nexus).
void RegisterStripesTheme();

} // namespace quarn
