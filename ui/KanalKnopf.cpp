/*
 * Wraps one channel's item on a toolbar. The constructor builds a TKanalKnopfItem, configures it
 * and hands it to the toolbar's item list, keeping only a guarded pointer to it. Each accessor
 * forwards to that item and falls back to an empty string, zero or false once the item is gone.
 * Widget reports the item's rectangle in screen coordinates, or an empty rectangle when the
 * toolbar, item, view, viewer or window is missing or hidden.
 */
#include "ui/KanalKnopf.h"

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"

#include <QCoreApplication>
#include <QWidget>

namespace quarn {

TKanalKnopf::TKanalKnopf(TTKCustomToolbar& toolbar, int number, std::function<void()> onClick)
    : toolbar_(&toolbar) {
    auto item = std::make_unique<TKanalKnopfItem>(number);
    // The number is zero-padded to two digits: channel 3 gets the name "ChannelButton03".
    item->SetName(QString::asprintf("ChannelButton%2.2d", number));
    // The button is the channel's: its text is translated with the channel's other texts.
    item->SetCaption(number == 0 ? QCoreApplication::translate("TKanal", "Monitor") : QString(9, ' '));
    item->SetGroupIndex(kGruppe);
    item->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    item->SetImageIndex(0);
    // Only the tboDefault bit is cleared; every other option bit the item starts with is kept.
    item->SetOptions(item->Options() & ~OptionBit(tboDefault));
    // The handler is moved into the lambda. An empty std::function is skipped, so a button made
    // without a handler ignores clicks.
    item->OnClick = [onClick = std::move(onClick)](TTKCustomItem*) {
        if (onClick) {
            onClick();
        }
    };
    TTKRootItem* items = toolbar.Items();
    // The raw pointer is taken before release(), because after release() the toolbar's list owns
    // the item and the unique_ptr no longer refers to it.
    item_ = item.get();
    // With three items already on the toolbar, channel 2 is inserted at index 2, just before the
    // last item. Channel 0, or any channel on an empty list, is appended.
    if (number >= 1 && items->Count() > 0) {
        items->Insert(items->Count() - 1, item.release());
    } else {
        items->Add(item.release());
    }
}

TKanalKnopf::~TKanalKnopf() {
    // The item leaves its toolbar as it goes; a toolbar freed first took it along.
    delete item_.data();
}

void TKanalKnopf::SetCaption(const QString& caption) {
    if (item_) {
        item_->SetCaption(caption);
    }
}

QString TKanalKnopf::Caption() const {
    return item_ ? item_->Caption() : QString();
}

void TKanalKnopf::SetHint(const QString& hint) {
    if (item_) {
        item_->SetHint(hint);
    }
}

QString TKanalKnopf::Hint() const {
    return item_ ? item_->Hint() : QString();
}

void TKanalKnopf::SetImage(int index) {
    if (item_) {
        item_->SetImageIndex(index);
    }
}

int TKanalKnopf::Image() const {
    return item_ ? item_->ImageIndex() : 0;
}

void TKanalKnopf::SetChecked(bool checked) {
    if (item_) {
        item_->SetChecked(checked);
    }
}

bool TKanalKnopf::Checked() const {
    return item_ && item_->Checked();
}

QRect TKanalKnopf::Widget() const {
    if (!item_ || !toolbar_ || !toolbar_->isVisible() || !item_->Visible()) {
        return {};
    }
    TTKToolbarView* view = toolbar_->View();
    const TTKItemViewer* viewer = view ? view->FindViewer(item_) : nullptr;
    if (viewer == nullptr || !viewer->Shown() || view->Window() == nullptr) {
        return {};
    }
    const QRect bounds = viewer->BoundsRect();
    // The viewer's bounds are relative to the view's window. mapToGlobal moves only the top-left
    // corner to screen coordinates, and the size is kept as it is.
    return QRect(view->Window()->mapToGlobal(bounds.topLeft()), bounds.size());
}

} // namespace quarn
