#pragma once

#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXTheme.h"

namespace quarn::test {

// A plain painter for the tests' own themes to build on: plain fills in the classic colours, no
// decoration, and small fixed metrics the tests count with.
class TTKXPlainTheme : public TTKXTheme {
public:
    void Setup() override {}
    QPoint ImageOffset(const TTKXItemInfo& itemInfo, const TTKCustomImageList* imageList) const override;
    TColor ItemColor(const TTKXItemInfo& itemInfo) const override;
    TColor ButtonColor(const TTKXItemInfo& itemInfo) const override;
    TTKXMargins ElementMargins(int elementId) const override;
    int PopupShadowKind() const override { return ShadowNone; }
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
};

// Registers a test's theme and makes it current: the nexus starts with the real Default, and the newest
// registration of a name is the one selected by it.
inline void UseTheme(TTKXThemeClass themeClass, const QString& name) {
    RegisterTheme(themeClass, name);
    SelectCurrentTheme(name);
}

} // namespace quarn::test
