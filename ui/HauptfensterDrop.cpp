// The main window's channel toolbar as the drop target sees it during a drag.
#include "ui/Hauptfenster.h"

#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/KanalKnopf.h"

namespace quarn {

std::optional<int> THauptfenster::KanalKnopfBei(const QPoint& global) const {
    const TTKToolbarView* view = kanalLeiste_->View();
    if (!kanalLeiste_->isVisible() || view == nullptr || view->Window() == nullptr) {
        return std::nullopt;
    }
    const TTKItemViewer* viewer = view->ViewerAtPoint(view->Window()->mapFromGlobal(global));
    // The toolbar's other items are no channel's.
    const auto* knopf = viewer ? dynamic_cast<const TKanalKnopfItem*>(&viewer->Item()) : nullptr;
    if (knopf == nullptr) {
        return std::nullopt;
    }
    return knopf->Tag();
}

void THauptfenster::KanalKnopfKlicken(int number) {
    const TTKRootItem* items = kanalLeiste_->Items();
    for (int index = 0; index < items->Count(); ++index) {
        auto* knopf = dynamic_cast<TKanalKnopfItem*>(items->Items(index));
        if (knopf != nullptr && knopf->Tag() == number) {
            knopf->Click();
            return;
        }
    }
}

} // namespace quarn
