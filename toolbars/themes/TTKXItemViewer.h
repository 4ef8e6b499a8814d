#pragma once

#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QFont>

namespace quarn {

class TTKXCustomItem;

// The view-type flags of the themed container a view draws in: the first of its window and the
// window's parents that answers 1261 (0 when none does).
std::uint32_t ContainerViewType(const TTKView& view);

// What the theme is told about any viewer's item in its present state; viewers that are not themed
// viewers themselves (the themed edit box) describe their item through these too.
TTKXItemInfo ThemedItemInfo(const TTKItemViewer& viewer, bool selected, bool pushed);
// The view's font scaled by a themed item's FontSize, bold for a default item, then OnAdjustFont.
QFont ThemedCaptionFont(TTKItemViewer& viewer, int state);
// The width of the image column of a pop-up item.
int ThemedImageColumnWidth(const TTKItemViewer& viewer, const QFontMetrics& metrics);

// A viewer that lets the current theme paint its item and measures it by the theme's metrics.
class TTKXItemViewer : public TTKItemViewer {
public:
    using TTKItemViewer::TTKItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
    bool InButtonArea(int x, int y) const override;

    // What the theme is told about the item in its present state.
    TTKXItemInfo ItemInfo(bool selected, bool pushed) const;
    // The view's font scaled by FontSize, bold for a default item, then OnAdjustFont.
    QFont CaptionFont(int state);
    bool IsGlyphTop() const;
    // A toolbar-style caption drawn turned on a vertical toolbar.
    bool IsRotated() const;
    bool IsSplit() const;
    bool ShowsDropdownArrow() const;
    // The width of the image column of a pop-up item.
    int ImageColumnWidth(const QFontMetrics& metrics) const;

protected:
    const TTKXCustomItem* ThemedItem() const;
};

// A themed separator: the theme's size and line.
class TTKXSeparatorItemViewer : public TTKXItemViewer {
public:
    using TTKXItemViewer::TTKXItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
};

// A themed chevron: the theme draws it as a button.
class TTKXChevronItemViewer : public TTKXItemViewer {
public:
    using TTKXItemViewer::TTKXItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
};

} // namespace quarn
