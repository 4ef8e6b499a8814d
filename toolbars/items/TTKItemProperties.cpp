/*
 * Setters for an item's properties. Each one returns early on an equal value, stores the new value
 * and notifies listeners through NotifyChange, whose flag asks for a new layout when the size may
 * change. Checking an item unchecks its group siblings. Image lists are watched through two
 * connections, for changes and for destruction. Effective options are built from the parent's
 * effective options, the mask and the item's own options, and are pushed down to inheriting
 * children.
 */
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKCustomItemActionLink.h"

#include <QAction>

namespace quarn {

namespace {

// Options whose change alters the look or size; the hint options alone need no repaint.
constexpr TTKItemOptions kLayoutOptions = 0xD7;

// The toolbar-size bit is kept only together with the toolbar-style bit; options holding
// tboToolbarSize alone lose it.
TTKItemOptions WithoutLoneToolbarSize(TTKItemOptions options) {
    if (!HasOption(options, tboToolbarStyle)) {
        options &= static_cast<TTKItemOptions>(~OptionBit(tboToolbarSize));
    }
    return options;
}

} // namespace

void TTKCustomItem::SetCaption(const QString& value) {
    if (caption_ == value) {
        return;
    }
    caption_ = value;
    NotifyChange(true);
}

void TTKCustomItem::SetDisplayMode(TTKItemDisplayMode value) {
    if (displayMode_ == value) {
        return;
    }
    displayMode_ = value;
    NotifyChange(true);
}

void TTKCustomItem::SetVisible(bool value) {
    if (visible_ == value) {
        return;
    }
    visible_ = value;
    NotifyChange(true);
}

void TTKCustomItem::SetChecked(bool value) {
    if (checked_ == value) {
        return;
    }
    checked_ = value;
    // A change of check state only repaints, so no new layout is asked for.
    NotifyChange(false);
    // Only a newly checked item clears its siblings; unchecking can leave the group with none
    // checked.
    if (checked_) {
        UncheckGroupSiblings();
    }
}

void TTKCustomItem::SetGroupIndex(int value) {
    if (groupIndex_ == value) {
        return;
    }
    groupIndex_ = value;
    // Moving a checked item into a group unchecks the other members, so at most one stays checked;
    // the index change itself sends no notification.
    if (checked_) {
        UncheckGroupSiblings();
    }
}

void TTKCustomItem::UncheckGroupSiblings() {
    // Group 0 means no group, and an item without a parent has no siblings.
    if (groupIndex_ == 0 || !parent_) {
        return;
    }
    // A copy: an unchecked sibling's listeners may change the list.
    const std::vector<TTKCustomItem*> siblings = parent_->children_;
    for (TTKCustomItem* sibling : siblings) {
        if (sibling != this && sibling->groupIndex_ == groupIndex_) {
            // SetChecked(false) never calls back into this method, since only checking triggers
            // it.
            sibling->SetChecked(false);
        }
    }
}

void TTKCustomItem::SetEnabled(bool value) {
    if (enabled_ == value) {
        return;
    }
    enabled_ = value;
    NotifyEnabledChange();
}

void TTKCustomItem::SetImageIndex(int value) {
    if (imageIndex_ == value) {
        return;
    }
    // A new layout is needed only when an image appears or disappears: 2 to 5 only repaints, while
    // -1 to 0 resizes.
    const bool resize = (imageIndex_ == -1) != (value == -1);
    imageIndex_ = value;
    NotifyChange(resize);
}

void TTKCustomItem::WatchImages(QPointer<TTKCustomImageList>& slot, TTKCustomImageList* value,
                                QMetaObject::Connection (&connections)[2], bool subMenu) {
    // The old list's connections are cut first, so it no longer notifies this item.
    for (QMetaObject::Connection& connection : connections) {
        disconnect(connection);
        connection = {};
    }
    slot = value;
    if (!value) {
        return;
    }
    const auto changed = [this, subMenu] {
        if (subMenu) {
            ImagesChanged(subMenuImages_, subMenuImagesWidth_, subMenuImagesHeight_, true);
        } else {
            ImagesChanged(images_, imagesWidth_, imagesHeight_, false);
        }
    };
    connections[0] = connect(value, &TTKCustomImageList::Changed, this, changed);
    // A freed list leaves the item without images: it is laid out anew.
    connections[1] = connect(value, &QObject::destroyed, this, [this, subMenu] {
        if (subMenu) {
            subMenuImages_.clear();
            ImagesChanged(nullptr, subMenuImagesWidth_, subMenuImagesHeight_, true);
        } else {
            images_.clear();
            ImagesChanged(nullptr, imagesWidth_, imagesHeight_, false);
        }
    });
}

void TTKCustomItem::ImagesChanged(TTKCustomImageList* list, int& lastWidth, int& lastHeight, bool subMenu) {
    const int width = list ? list->Width() : 0;
    const int height = list ? list->Height() : 0;
    // A missing list always counts as a size change. Otherwise the width and height are compared
    // with the stored ones, so a Changed signal that keeps the size only repaints.
    const bool sizeChanged = !list || width != lastWidth || height != lastHeight;
    lastWidth = width;
    lastHeight = height;
    if (subMenu) {
        Notify(TTKItemChangeKind::SubMenuImagesChanged, nullptr, -1);
    } else {
        NotifyChange(sizeChanged);
    }
}

void TTKCustomItem::SetImages(TTKCustomImageList* value) {
    if (images_ == value) {
        return;
    }
    WatchImages(images_, value, imagesConnection_, false);
    // This also runs when value is null, which then always asks for a new layout.
    ImagesChanged(value, imagesWidth_, imagesHeight_, false);
}

void TTKCustomItem::SetSubMenuImages(TTKCustomImageList* value) {
    if (subMenuImages_ == value) {
        return;
    }
    WatchImages(subMenuImages_, value, subMenuImagesConnection_, true);
    ImagesChanged(value, subMenuImagesWidth_, subMenuImagesHeight_, true);
}

void TTKCustomItem::SetLinkSubitems(TTKCustomItem* value) {
    // Linking an item to itself is treated as unlinking.
    if (value == this) {
        value = nullptr;
    }
    if (linkSubitems_ == value) {
        return;
    }
    if (linkSubitems_) {
        // The old target's back-list drops this item before the new target adds it, and
        // ListAddOnce avoids duplicates.
        ListRemoveAndFree(linkSubitems_->linkedBy_, QPointer<TTKCustomItem>(this));
    }
    linkSubitems_ = value;
    if (value) {
        ListAddOnce(value->linkedBy_, QPointer<TTKCustomItem>(this));
    }
    Notify(TTKItemChangeKind::SubitemsChanged, nullptr, -1);
}

void TTKCustomItem::SetInheritOptions(bool value) {
    if (inheritOptions_ == value) {
        return;
    }
    inheritOptions_ = value;
    RecalcOptions();
}

void TTKCustomItem::SetMaskOptions(TTKItemOptions value) {
    if (maskOptions_ == value) {
        return;
    }
    maskOptions_ = value;
    RecalcOptions();
}

void TTKCustomItem::SetOptions(TTKItemOptions value) {
    // Normalised before the comparison, so a value differing only in a lone toolbar-size bit is no
    // change.
    value = WithoutLoneToolbarSize(value);
    if (options_ == value) {
        return;
    }
    options_ = value;
    RecalcOptions();
}

void TTKCustomItem::RecalcOptions() {
    TTKItemOptions base = 0;
    if (inheritOptions_ && parent_) {
        // tboDefault is never inherited; only an item's own options can set it.
        base = parent_->effectiveOptions_ & static_cast<TTKItemOptions>(~OptionBit(tboDefault));
    }
    // Example: base A|B with mask B and own options C gives A|C.
    const TTKItemOptions result =
        WithoutLoneToolbarSize(static_cast<TTKItemOptions>((base & ~maskOptions_) | options_));
    if (result == effectiveOptions_) {
        return;
    }
    // The XOR holds the bits that flipped; only those in kLayoutOptions ask for a new layout, and
    // other flips are stored without any notification.
    const TTKItemOptions changed = result ^ effectiveOptions_;
    effectiveOptions_ = result;
    if (changed & kLayoutOptions) {
        NotifyChange(true);
    }
    // A copy is iterated, and a child whose result is unchanged returns early, which stops
    // recursion down that branch.
    const std::vector<TTKCustomItem*> children = children_;
    for (TTKCustomItem* child : children) {
        if (child->inheritOptions_) {
            child->RecalcOptions();
        }
    }
}

std::unique_ptr<TTKCustomItemActionLink> TTKCustomItem::CreateActionLink(QAction& action) {
    return std::make_unique<TTKCustomItemActionLink>(*this, action);
}

QAction* TTKCustomItem::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TTKCustomItem::SetAction(QAction* action) {
    if (Action() == action) {
        return;
    }
    // The old link is freed before a new one is made for the new action.
    actionLink_.reset();
    if (action) {
        actionLink_ = CreateActionLink(*action);
    }
}

QString TTKCustomItem::ShortCutText() const {
    // Text after a tab in the caption wins over shortCut_: "Open\tCtrl+O" gives "Ctrl+O".
    const qsizetype tab = caption_.indexOf(u'\t');
    if (tab >= 0) {
        return caption_.mid(tab + 1);
    }
    return shortCut_.toString(QKeySequence::NativeText);
}

QString TTKCustomItem::HintWithShortCut() const {
    // The part before the first '|', or the whole hint when there is none; for "Save|Saves the
    // file", LongHint gives "Saves the file".
    return hint_.section(u'|', 0, 0);
}

QString TTKCustomItem::LongHint() const {
    const qsizetype bar = hint_.indexOf(u'|');
    return bar < 0 ? hint_ : hint_.mid(bar + 1);
}

} // namespace quarn
