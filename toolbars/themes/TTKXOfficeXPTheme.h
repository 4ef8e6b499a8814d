#pragma once

#include "toolbars/themes/TKXGlyphs.h"
#include "toolbars/themes/TTKXOfficeXPThemeColors.h"
#include "toolbars/themes/TTKXTheme.h"

namespace quarn {

// "OfficeXP": flat items on light backgrounds, every colour derived from the system colours into a
// cache that Setup fills (the nexus makes the theme again after every system change).
class TTKXOfficeXPTheme : public TTKXTheme {
public:
    TTKXOfficeXPTheme();
    void Setup() override;

    QPoint ImageOffset(const TTKXItemInfo& itemInfo, const TTKCustomImageList* imageList) const override;
    TColor ItemColor(const TTKXItemInfo& itemInfo) const override;
    TColor ButtonColor(const TTKXItemInfo& itemInfo) const override;
    TTKXMargins ElementMargins(int elementId) const override;
    int PopupShadowKind() const override { return ShadowOwnExceptOwner; }
    QPoint ViewBorder(std::uint32_t viewType) const override;
    TColor ViewColor(std::uint32_t viewType) const override;
    TTKXMargins ViewMargins(std::uint32_t viewType) const override;
    void DrawBackground(QPainter& canvas, const QRect& dockRect, std::uint32_t viewType,
                        bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                        const QRect& clipRect) override;
    void DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format, const QString& text,
                     const TTKXItemInfo& itemInfo) override;
    void DrawCheckMark(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawChevron(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                       const TTKXEditInfo& editInfo) override;
    void DrawEditButton(QPainter& canvas, const QRect& rect, int buttonType, int buttonState,
                        const TTKXItemInfo& itemInfo) override;
    void DrawFloatingBorder(QPainter& canvas, const QRect& rect, const TTKXPanelInfo& panelInfo) override;
    void DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                             const TTKXFloatingWindowInfo& windowInfo) override;
    void DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawImage(QPainter& canvas, const QRect& rect, int imageIndex, const TTKCustomImageList& imageList,
                   const TTKXItemInfo& itemInfo) override;
    void DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                       const TTKXItemInfo& itemInfo) override;
    void DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) override;
    void DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) override;
    void DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) override;
    void DrawSeparator(QPainter& canvas, const QRect& rect, bool vertical, bool horizontalLine,
                       const TTKXItemInfo& itemInfo) override;
    void DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) override;
    void DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) override;
    void DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) override;
    int IntegerMetric(int index) const override;
    bool BooleanMetric(int index) const override;

    // The cache Setup computed.
    const TTKXOfficeXPColors& Colors() const { return colors_; }

private:
    // An item's fill, text and frame: the pop-up table for pop-up menu items not drawn as buttons,
    // else the toolbar table (with the opaque-item toolbar's replacements).
    TTKXItemStateColors ItemStateColors(const TTKXItemInfo& itemInfo) const;
    TTKXItemStateColors ToolbarStateColors(const TTKXItemInfo& itemInfo) const;
    // Frame (inset 1), then fill, in the given colours.
    void PaintFramedBox(QPainter& canvas, QRect rect, const TTKXItemStateColors& colors) const;

    // A glyph of the shared strip centred in the rectangle, its ink in `color`.
    void DrawStripGlyph(QPainter& canvas, const QRect& rect, int index, TColor color) const;

    TTKXOfficeXPColors colors_;
    // Held while any OfficeXP theme lives: the first one loads the strip, the last one frees it.
    std::shared_ptr<const TTKXGlyphList> glyphs_;
};

// Adds "OfficeXP" to the nexus' themes, once.
void RegisterOfficeXPTheme();

// Whether an item with this information draws as a pop-up menu item (rather than a button).
bool IsPopupMenuItem(const TTKXItemInfo& itemInfo);

} // namespace quarn
