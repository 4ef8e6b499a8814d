/*
 * Gives a toolbar its chevron: an item that draws a double arrow and, when its submenu is asked
 * for, opens a pop-up of the toolbar's items that lie off its edge. TTKChevronItem names
 * TTKChevronItemViewer as its viewer class for painting. Its ShowSubmenu builds the pop-up window
 * with TTKChevronPopupView::Create as the view maker and places it against the chevron's on-screen
 * rectangle. The pop-up view starts from the toolbar's root item and keeps only the viewers that
 * ViewerWanted accepts.
 */
#include "toolbars/docks/TTKChevronItem.h"

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKPlacePopup.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKSettings.h"

#include <QPainter>
#include <qdrawutil.h>

namespace quarn {

namespace {

// The double arrow of the chevron, 8 x 8: two ">" one beside the other (one above the other on a
// vertical toolbar, pointing down).
void DrawChevronGlyph(QPainter& painter, QPoint origin, bool vertical, const QColor& colour) {
    painter.setPen(colour);
    for (int arrow = 0; arrow < 2; ++arrow) {
        for (int i = 0; i < 4; ++i) {
            // Each ">" is four two-pixel strokes stepping out and back: for i = 0..3 the offset
            // along is 0, 1, 1, 0 and across is 0, 2, 4, 6. The second arrow sits 4 pixels further
            // along, so the glyph covers 6 pixels along and 8 across.
            const int along = arrow * 4 + (i < 2 ? i : 3 - i);
            const int across = i * 2;
            const QPoint a = vertical ? QPoint(across, along) : QPoint(along, across);
            const QPoint b = vertical ? QPoint(across + 1, along) : QPoint(along, across + 1);
            painter.drawLine(origin + a, origin + b);
        }
    }
}

} // namespace

// Submenu marks the item as one that opens a pop-up; NoAutoOpen is set alongside it.
TTKChevronItem::TTKChevronItem(TTKCustomToolbar& toolbar) : toolbar_(&toolbar) {
    SetStyleBits(StyleBits() | tbis::Submenu | tbis::NoAutoOpen);
    SetHint(QString::fromLatin1(kTextChevronHint));
}

// toolbar_ is a QPointer, so this yields null once the toolbar is destroyed.
TTKView* TTKChevronItem::HiddenItemsSourceView() const {
    return toolbar_ ? toolbar_->View() : nullptr;
}

TTKItemViewerClass TTKChevronItem::ViewerClass(const TTKView&) const {
    return &TTKChevronItemViewer::Create;
}

std::unique_ptr<TTKPopupWindow> TTKChevronItem::CreatePopupWindow(TTKView& sourceView) {
    return std::make_unique<TTKPopupWindow>(&sourceView, sourceView.RootItem(), false,
                                            &TTKChevronPopupView::Create);
}

QWidget* TTKChevronItem::ShowSubmenu(const TTKSubmenuRequest&) {
    // The NotifyPopup calls can run other code; the guard shows whether this item survived them
    // before it is touched again.
    QPointer<TTKCustomItem> guard(this);
    if (TTKCustomItem* shown = ShownItem(); shown != this)
        shown->NotifyPopup(this, true);
    if (guard)
        NotifyPopup(this, false);
    TTKView* source = guard ? HiddenItemsSourceView() : nullptr;
    // Without a window there are no screen coordinates to place the pop-up against, so no pop-up
    // is made.
    if (!source || !source->Window())
        return nullptr;
    std::unique_ptr<TTKPopupWindow> window = CreatePopupWindow(*source);

    // Stays an empty rectangle if no viewer of the source view shows this item.
    QRect chevron;
    for (int i = 0; i < source->ViewerCount(); ++i)
        if (&source->Viewers(i)->Item() == this)
            chevron = source->Viewers(i)->BoundsRect();
    TTKPopupPlacement placement;
    placement.hasParentView = true;
    placement.parentIsChevron = true;
    // Placement works in screen coordinates, so the chevron's rectangle is mapped from the toolbar
    // window.
    placement.parent = QRect(source->Window()->mapToGlobal(chevron.topLeft()), chevron.size());
    placement.parentVertical = source->Orientation() == TTKOrientation::Vertical;
    placement.dropRightAligned = KitSettings().MenuDropAlignment();
    placement.size = window->size();
    placement.nx = TTKPopupWindow::kFrame;
    placement.ny = TTKPopupWindow::kFrame;
    for (int i = 0; i < source->ViewerCount(); ++i)
        if (source->Viewers(i)->Shown())
            placement.parentViewers.push_back(
                QRect(source->Window()->mapToGlobal(source->Viewers(i)->BoundsRect().topLeft()),
                      source->Viewers(i)->BoundsRect().size()));
    // The monitor is chosen by the chevron's rectangle, so the pop-up stays on the screen the
    // toolbar is on.
    placement.monitor = KitSettings().MonitorRectForRect(placement.parent, false);
    const TTKPopupPlace place = PlacePopup(placement, PopupStartPosition(placement));
    window->move(place.position);
    ShowWithPopupSound(*window, [&window] { window->show(); });
    // The caller receives the shown window as a raw pointer and takes over its ownership.
    return window.release();
}

std::unique_ptr<TTKItemViewer> TTKChevronItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKChevronItemViewer>(view, item);
    viewer->SetClass(&TTKChevronItemViewer::Create);
    return viewer;
}

void TTKChevronItemViewer::MeasureSize(const QFontMetrics&, int& width, int& height) {
    width = 12;
    height = 12;
}

void TTKChevronItemViewer::DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                                      bool) {
    const QPalette palette = View().Window() ? View().Window()->palette() : QPalette();
    const bool enabled = Item().Enabled();
    if (enabled && (selected || pushed))
        qDrawShadePanel(&painter, clientArea, palette, pushed, 1);
    const bool vertical = View().Orientation() == TTKOrientation::Vertical;
    // The glyph sits at the start of the chevron, where the eye looks for more buttons.
    QPoint origin =
        vertical ? QPoint((clientArea.width() - 8) / 2, 2) : QPoint(2, (clientArea.height() - 8) / 2);
    if (vertical)
        origin.setY(std::max(2, std::min(origin.y(), clientArea.height() - 10)));
    // Shifting the glyph by one pixel while pushed makes it look pressed into the sunken frame.
    if (pushed)
        origin += QPoint(1, 1);
    // Disabled: a light copy one pixel down-right under a dark copy gives the embossed look.
    if (!enabled) {
        DrawChevronGlyph(painter, origin + QPoint(1, 1), vertical, palette.color(QPalette::Light));
        DrawChevronGlyph(painter, origin, vertical, palette.color(QPalette::Dark));
        return;
    }
    DrawChevronGlyph(painter, origin, vertical, palette.color(QPalette::ButtonText));
}

// ---- the pop-up ----

TTKChevronPopupView::TTKChevronPopupView(TTKPopupWindow& window, TTKView& sourceView)
    : TTKPopupView(&window, &sourceView, sourceView.RootItem(), &window.Content(), true, false, false),
      source_(&sourceView) {}

std::unique_ptr<TTKPopupView> TTKChevronPopupView::Create(TTKPopupWindow& window, TTKView* parentView,
                                                          TTKCustomItem*, bool) {
    // parentView is dereferenced at once, so it must not be null.
    return std::make_unique<TTKChevronPopupView>(window, *parentView);
}

bool TTKChevronPopupView::ViewerWanted(const TTKItemViewer& viewer) const {
    const TTKCustomItem& item = viewer.Item();
    // Control items never appear in the pop-up.
    if (qobject_cast<const TTKControlItem*>(&item))
        return false;
    // A separator follows its own visibility; it is not matched against the toolbar.
    if ((item.StyleBits() & tbis::Separator) != 0)
        return item.Visible();
    if (!source_)
        return false;
    // An item appears only if its viewer on the toolbar is off the edge; an item with no viewer
    // there is left out.
    for (int i = 0; i < source_->ViewerCount(); ++i)
        if (&source_->Viewers(i)->Item() == &item)
            return source_->Viewers(i)->OffEdge();
    return false;
}

} // namespace quarn
