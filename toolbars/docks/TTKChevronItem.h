#pragma once

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKPopupWindow.h"

#include <QPointer>
#include <QWidget>

namespace quarn {

class TTKCustomToolbar;

// The chevron at the end of a toolbar that had to hide items: its pop-up shows what did not fit, as
// buttons. It is not in the item tree; its LinkSubitems is the toolbar's root item.
class TTKChevronItem : public TTKCustomItem {
    Q_OBJECT
public:
    explicit TTKChevronItem(TTKCustomToolbar& toolbar);

    TTKCustomToolbar* Toolbar() const { return toolbar_; }
    TTKView* HiddenItemsSourceView() const override;
    TTKItemViewerClass ViewerClass(const TTKView& view) const override;
    // Opens the pop-up of the toolbar's hidden items below (or beside) the chevron.
    QWidget* ShowSubmenu(const TTKSubmenuRequest& request) override;

protected:
    // The window of the hidden items: the kit's pop-up showing a chevron view on button face (a themed
    // chevron brings its own).
    virtual std::unique_ptr<TTKPopupWindow> CreatePopupWindow(TTKView& sourceView);

private:
    QPointer<TTKCustomToolbar> toolbar_;
};

// Paints the chevron: a double arrow, framed while hot or pressed, embossed while nothing useful is
// hidden.
class TTKChevronItemViewer : public TTKItemViewer {
public:
    using TTKItemViewer::TTKItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
};

// The view of a chevron pop-up: the toolbar's items that are off its edge (and the separators between
// them), laid out as buttons.
class TTKChevronPopupView : public TTKPopupView {
    Q_OBJECT
public:
    TTKChevronPopupView(TTKPopupWindow& window, TTKView& sourceView);
    // The maker a pop-up window takes: `parentView` is the toolbar's view whose hidden items it shows.
    static std::unique_ptr<TTKPopupView> Create(TTKPopupWindow& window, TTKView* parentView,
                                                TTKCustomItem* item, bool customizing);

protected:
    bool ViewerWanted(const TTKItemViewer& viewer) const override;

private:
    QPointer<TTKView> source_;
};

} // namespace quarn
