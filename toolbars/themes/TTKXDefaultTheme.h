#pragma once

#include "controls/ThemeServicesU.h"
#include "toolbars/themes/TTKXTheme.h"

#include <optional>

namespace quarn {

// "Default": the classic look, or the system's visual styles while the nexus has their handles open.
// The parts the visual-style layer cannot draw keep their classic look.
class TTKXDefaultTheme : public TTKXTheme {
public:
    void Setup() override {}
    QPoint ImageOffset(const TTKXItemInfo& itemInfo, const TTKCustomImageList* imageList) const override;
    TColor ItemColor(const TTKXItemInfo& itemInfo) const override;
    TColor ButtonColor(const TTKXItemInfo& itemInfo) const override;
    TTKXMargins ElementMargins(int elementId) const override;
    int PopupShadowKind() const override { return ShadowSystem; }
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

protected:
    // The handle of a visual-style class while this theme paints with visual styles, else null (also for
    // a class the layer cannot draw, which then keeps its classic look).
    const TThemeData* StyleFor(TThemedElement element) const;
    bool UsesStyles() const { return BooleanMetric(tbm::UsesVisualStyles); }
    // The close button's "x" of docked toolbars and panels, or Stripes' own.
    virtual void DrawCloseGlyph(QPainter& canvas, const QRect& rect, bool pushed);

    // Steps Stripes paints as Default does; each theme's own look stays in its override.

    // The colour of pop-up menus, chevron menus and list boxes; nothing for the other views.
    static std::optional<TColor> PopupViewColor(std::uint32_t viewType);
    // A pop-up menu item's highlight: right of the image column when the item has one, and left of the
    // arrow part of an enabled split item.
    QRect MenuItemHighlightRect(const QRect& rect, const TTKXItemInfo& itemInfo) const;
    // The image from the list's own list for the item's state (disabled, checked, hot), one pixel
    // down-right when pushed or checked; false, with nothing drawn, when that list has no such image.
    static bool DrawStateImage(QPainter& canvas, const QRect& rect, int imageIndex,
                               const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo);
    // An edit item's inside (the edit frame's width in from its rectangle) and its text area between
    // the buttons.
    struct TTKXEditAreas {
        QRect inner;
        QRect text;
    };
    TTKXEditAreas EditAreas(const QRect& rect, const TTKXEditInfo& editInfo) const;
    // The edit item's right button at the inside's right edge, in the state the edit information gives.
    void DrawEditRightButton(QPainter& canvas, const QRect& inner, const TTKXItemInfo& itemInfo,
                             const TTKXEditInfo& editInfo);
    // An edit button's arrow in the item's state, but for the button's own disabled and pressed bits.
    void DrawEditButtonArrow(QPainter& canvas, const QRect& button, int buttonState,
                             const TTKXItemInfo& itemInfo);
    // A floating panel's two frame rings: the toolbar colour outside, `innerColor` inside and below the
    // caption when it shows. Returns the caption strip along the top, or the left in vertical panels.
    static QRect DrawPanelRings(QPainter& canvas, const QRect& rect, const TTKXPanelInfo& panelInfo,
                                TColor innerColor);
    // The strip's close button, `side` pixels along the strip at its end, and the strip's text part
    // before it.
    struct TTKXCaptionParts {
        QRect button;
        QRect text;
    };
    static TTKXCaptionParts SplitCaptionStrip(const QRect& strip, bool left, int side);
    // The panel's caption in the small caption font, reading upwards along a left strip.
    static void DrawPanelCaptionText(QPainter& canvas, const QRect& text, bool left, const QString& caption,
                                     int format);
};

} // namespace quarn
