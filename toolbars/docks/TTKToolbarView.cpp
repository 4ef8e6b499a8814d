#include "toolbars/docks/TTKToolbarView.h"

#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/items/TTKSettings.h"

namespace quarn {

TTKToolbarView::TTKToolbarView(TTKCustomToolbar& toolbar, TTKCustomItem* root, QWidget* window)
    : TTKView(&toolbar, nullptr, root, window, true, false, true), toolbar_(&toolbar) {
    // The chevron is the toolbar's: the base could not ask for it while it was being made.
    BuildViewers();
}

void TTKToolbarView::FitWindowToContent(int width, int height) {
    if (toolbar_)
        toolbar_->ViewContentSized(QSize(width, height));
}

void TTKToolbarView::Relayout() {
    if (toolbar_)
        toolbar_->RelayoutFromView();
    else
        Commit();
}

void TTKToolbarView::Commit() {
    TTKView::Relayout();
}

void TTKToolbarView::MarkLayoutStale() {
    // The toolbar's own layout sets its parameters through here; only a change from outside makes the
    // length the dock gave it stale.
    if (toolbar_ && !toolbar_->InsideLayout())
        toolbar_->ClearDockedLength();
    TTKView::MarkLayoutStale();
}

QFont TTKToolbarView::ViewFont() const {
    if (!toolbar_ || toolbar_->SystemFont())
        return KitSettings().MenuFont();
    return toolbar_->font();
}

TTKCustomItem* TTKToolbarView::ChevronItemOf() const {
    return toolbar_ ? toolbar_->ChevronItem() : nullptr;
}

} // namespace quarn
