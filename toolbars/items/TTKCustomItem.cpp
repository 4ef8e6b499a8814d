/*
 * Holds one node of the item tree: an owned list of children, a parent link, view listeners
 * counted by registration, and the two sides of a subitem link (linkSubitems_ and linkedBy_).
 * Every change goes out through Notify and then DispatchNotice. That call first relays up through
 * embedded-group parents, then calls this item's own listeners, then passes the notice to each
 * item that links here, with a cap on depth. QPointer guards stop each step once a listener has
 * destroyed the item. Click, ShowSubmenu and ShowAsPopup hand the work to the action link, the
 * event handlers and the installed pop-up factory.
 */
#include "toolbars/items/TTKCustomItem.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomItemActionLink.h"
#include "toolbars/items/TTKPopupSeam.h"

#include <QAction>

namespace quarn {

// Paired calls: 1 from the constructor and -1 as the last step of the destructor.
void CountItem(int delta);

namespace {

// Deeper chains of embedded groups and links than this are a broken tree, not a menu.
constexpr int kMaxNoticeDepth = 32;

} // namespace

TTKCustomItem::TTKCustomItem() {
    CountItem(1);
}

TTKCustomItem::~TTKCustomItem() {
    // Items that show this one's children through a link show their own again.
    if (linkedBy_) {
        // A copy, since SetLinkSubitems on a linker may change *linkedBy_ while it is being
        // walked.
        const std::vector<QPointer<TTKCustomItem>> linkers = *linkedBy_;
        for (const QPointer<TTKCustomItem>& linker : linkers) {
            if (linker) {
                linker->SetLinkSubitems(nullptr);
            }
        }
    }
    // The children go last first; each leaves this list as it goes.
    while (!children_.empty()) {
        delete children_.back();
    }
    // The item leaves its own parent only after its children are gone; Remove goes through Delete,
    // so the parent's views get a Deleting notice for it.
    if (parent_) {
        parent_->Remove(this);
    }
    // Takes this item off the linker list of the item it links to, so that item's notices stop
    // reaching it through DispatchNotice.
    if (linkSubitems_) {
        ListRemoveAndFree(linkSubitems_->linkedBy_, QPointer<TTKCustomItem>(this));
    }
    actionLink_.reset();
    CountItem(-1);
}

TTKCustomItem* TTKCustomItem::Items(int index) const {
    // Valid indices run from 0 to Count()-1; on an item with no children every index throws.
    CheckIndex(index, Count() - 1);
    return children_[static_cast<std::size_t>(index)];
}

// last is inclusive: Items and Delete pass Count()-1, while Insert passes Count() so that an item
// can be appended.
void TTKCustomItem::CheckIndex(int index, int last) const {
    if (index < 0 || index > last) {
        throw ETKItemError(kTextItemIndexOutOfRange);
    }
}

void TTKCustomItem::Add(TTKCustomItem* item) {
    // Appending is Insert at Count(), the one index past the end that Insert's check accepts.
    Insert(Count(), item);
}

void TTKCustomItem::Insert(int index, TTKCustomItem* item) {
    QUARN_ASSERT(item != nullptr, "TTKItem");
    // Putting an item below itself would make the tree a circle that no walk ever leaves.
    bool cycle = false;
    // Walks from this item up to the root; meeting the new item on the way means it is this item
    // or one of its ancestors, as when A is inserted into its own grandchild.
    for (const TTKCustomItem* up = this; up; up = up->parent_) {
        cycle = cycle || up == item;
    }
    // An item that has a parent must be removed first, or two lists would own and later free it.
    if (item->parent_ || cycle) {
        throw ETKItemError(kTextItemAlreadyInserted);
    }
    // Checked before the list is touched, so a throw leaves the tree as it was.
    CheckIndex(index, Count());
    children_.insert(children_.begin() + index, item);
    item->parent_ = this;
    // By the time listeners hear Inserting, the item is already at index and has its parent; the
    // notices from RecalcOptions fall inside the same BeginUpdate/EndUpdate pair.
    Notify(TTKItemChangeKind::BeginUpdate, nullptr, -1);
    Notify(TTKItemChangeKind::Inserting, item, index);
    // Runs after parent_ is set, so the recalculation sees the new parent.
    item->RecalcOptions();
    Notify(TTKItemChangeKind::EndUpdate, nullptr, -1);
}

void TTKCustomItem::Delete(int index) {
    CheckIndex(index, Count() - 1);
    TTKCustomItem* item = children_[static_cast<std::size_t>(index)];
    // Listeners hear Deleting while the item is still in the list and before anything changes.
    Notify(TTKItemChangeKind::Deleting, item, index);
    // A listener may have changed the list meanwhile: remove the item wherever it is now.
    const int now = IndexOf(item);
    if (now >= 0) {
        children_.erase(children_.begin() + now);
    }
    // The detached item now belongs to the caller; Delete never frees it.
    item->parent_ = nullptr;
}

int TTKCustomItem::IndexOf(const TTKCustomItem* item) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == item) {
            return static_cast<int>(i);
        }
    }
    // -1 for null or for an item that is not a direct child.
    return -1;
}

void TTKCustomItem::Remove(TTKCustomItem* item) {
    const int index = IndexOf(item);
    if (index >= 0) {
        Delete(index);
    }
}

void TTKCustomItem::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) {
        return;
    }
    // Both indices are checked before anything happens, so a wrong one cannot drop the item.
    CheckIndex(curIndex, Count() - 1);
    // newIndex is checked against the count before removal: with three children, Move(0, 2)
    // removes index 0 leaving two, then inserts at 2, the end.
    CheckIndex(newIndex, Count() - 1);
    TTKCustomItem* item = children_[static_cast<std::size_t>(curIndex)];
    // This outer pair wraps Delete's Deleting notice and Insert's own nested pair.
    Notify(TTKItemChangeKind::BeginUpdate, nullptr, -1);
    Delete(curIndex);
    Insert(newIndex, item);
    Notify(TTKItemChangeKind::EndUpdate, nullptr, -1);
}

void TTKCustomItem::AddViewListener(ITTKItemChangeListener* listener) {
    // Made on first use and freed when the last listener leaves, so an item with no views carries
    // only a null pointer.
    if (!listeners_) {
        listeners_ = std::make_unique<std::vector<ListenerEntry>>();
    }
    // Adding the same listener again raises its count; it must be removed that many times to stop
    // hearing, and each notice still reaches it once.
    for (ListenerEntry& entry : *listeners_) {
        if (entry.listener == listener) {
            ++entry.count;
            return;
        }
    }
    listeners_->push_back({listener, 1});
}

void TTKCustomItem::RemoveViewListener(ITTKItemChangeListener* listener) {
    if (!listeners_) {
        return;
    }
    for (auto entry = listeners_->begin(); entry != listeners_->end(); ++entry) {
        if (entry->listener == listener) {
            // An entry is erased only when its count reaches zero; removing a listener that was
            // never added does nothing.
            if (--entry->count == 0) {
                listeners_->erase(entry);
            }
            break;
        }
    }
    if (listeners_->empty()) {
        listeners_.reset();
    }
}

void TTKCustomItem::Notify(TTKItemChangeKind kind, TTKCustomItem* item, int index) {
    // The notice starts here, unrelayed at depth 0, and names this item as the ancestor.
    DispatchNotice(kind, this, false, item, index, 0);
}

void TTKCustomItem::DispatchNotice(TTKItemChangeKind kind, TTKCustomItem* ancestor, bool relayed,
                                   TTKCustomItem* item, int index, int depth) {
    if (depth > kMaxNoticeDepth) {
        return;
    }
    // Each later step checks this guard, since any listener call may destroy the item.
    QPointer<TTKCustomItem> guard(this);
    // An embedded group is shown inside its parent's views, so the parent's listeners hear the
    // notice first, with the same ancestor and index.
    if ((styleBits_ & tbis::EmbeddedGroup) && parent_) {
        parent_->DispatchNotice(kind, ancestor, relayed, item, index, depth + 1);
    }
    if (!guard) {
        return;
    }
    WalkListeners(kind, ancestor, relayed, item, index);
    if (!guard || !linkedBy_) {
        return;
    }
    // A copy, since a listener may add or drop links during the walk; each linker passes the
    // notice on with relayed set to true.
    const std::vector<QPointer<TTKCustomItem>> linkers = *linkedBy_;
    for (const QPointer<TTKCustomItem>& linker : linkers) {
        if (linker) {
            linker->DispatchNotice(kind, ancestor, true, item, index, depth + 1);
        }
    }
}

void TTKCustomItem::WalkListeners(TTKItemChangeKind kind, TTKCustomItem* ancestor, bool relayed,
                                  TTKCustomItem* item, int index) {
    // A listener may leave during its call, and with the last one the list itself goes: the list and its
    // count are read afresh after every call, and the index moves on only when the entry stayed.
    std::size_t position = 0;
    // With listeners A and B, if A removes itself, B moves to position 0 and the position stays at
    // 0, so B is still called next.
    while (listeners_ && position < listeners_->size()) {
        ITTKItemChangeListener* listener = (*listeners_)[position].listener;
        listener->ItemNotification(kind, ancestor, relayed, item, index);
        if (listeners_ && position < listeners_->size() && (*listeners_)[position].listener == listener) {
            ++position;
        }
    }
}

// Once the linked item is destroyed, the QPointer reads null and the item shows its own children
// again.
TTKCustomItem* TTKCustomItem::ShownItem() {
    return linkSubitems_ ? linkSubitems_.data() : this;
}

TTKCustomItem* TTKCustomItem::DefaultSubitem() {
    TTKCustomItem* shown = ShownItem();
    for (int i = 0; shown && i < shown->Count(); ++i) {
        TTKCustomItem* child = shown->Items(i);
        if (HasOption(child->EffectiveOptions(), tboDefault) && child->Enabled() && child->Visible() &&
            (child->StyleBits() & tbis::Selectable) != 0)
            return child;
    }
    return nullptr;
}

void TTKCustomItem::NotifyChange(bool needResize) {
    if (!parent_) {
        return;
    }
    // A root item sends nothing, since it has no parent.
    parent_->Notify(needResize ? TTKItemChangeKind::InvalidateAndResize : TTKItemChangeKind::Invalidate, this,
                    parent_->IndexOf(this));
}

void TTKCustomItem::NotifyPopup(TTKCustomItem* sender, bool fromLink) {
    // OnPopup runs first; a non-combo item is then clicked as well, so opening its submenu also
    // fires its action or its OnClick.
    if (OnPopup) {
        OnPopup(sender, fromLink);
    }
    if (!(styleBits_ & tbis::Combo)) {
        Click();
    }
}

TTKPopupPlace TTKCustomItem::PlacePopup(const TTKPopupPlacement& placement, QPoint start) const {
    return quarn::PlacePopup(placement, start);
}

void TTKCustomItem::NotifyEnabledChange() {
    NotifyChange(false);
}

void TTKCustomItem::Click() {
    QAction* action = Action();
    // Toggles the checked state unless the action link already carries auto-check over from the
    // action.
    if (autoCheck_ && !(actionLink_ && actionLink_->IsAutoCheckLinked())) {
        SetChecked(!checked_);
    }
    // With an action, OnClick takes the place of executing it; without one, OnClick runs alone.
    if (OnClick && action) {
        OnClick(this);
        return;
    }
    if (action) {
        actionLink_->Execute();
        return;
    }
    if (OnClick) {
        OnClick(this);
    }
}

TTKItemViewerClass TTKCustomItem::ViewerClass(const TTKView&) const {
    // The base item gets the plain viewer in every view.
    return &TTKItemViewer::Create;
}

bool TTKCustomItem::ViewerClassChanged(const TTKItemViewer&) const {
    // Never true here, since the base ViewerClass ignores the view.
    return false;
}

void TTKCustomItem::UpdateAction() {
    if (actionLink_) {
        actionLink_->Update();
    }
}

QWidget* TTKCustomItem::ShowSubmenu(const TTKSubmenuRequest& request) {
    QPointer<TTKCustomItem> guard(this);
    // The linked item hears first, with fromLink true and this item as sender; this item's own
    // NotifyPopup follows unless the first call destroyed it.
    if (TTKCustomItem* shown = ShownItem(); shown != this) {
        shown->NotifyPopup(this, true);
    }
    if (guard) {
        NotifyPopup(this, false);
    }
    ITTKPopupFactory* factory = PopupFactory();
    if (!guard || !factory) {
        return nullptr;
    }
    // A destroyed item or a missing factory gives null, so callers must handle a submenu that did
    // not open.
    return factory->CreateSubmenu(*this, request);
}

bool TTKCustomItem::ShowAsPopup(const QPoint& point, bool trackRightButton, TTKPopupAlignment alignment) {
    ITTKPopupFactory* factory = PopupFactory();
    if (!factory) {
        return false;
    }
    PerformMenuOutcome(factory->RunPopupMenu(*this, point, trackRightButton, alignment));
    return true;
}

void TTKCustomItem::SetName(const QString& name) {
    // An unchanged name sends no NameChanged notice.
    if (name == objectName()) {
        return;
    }
    setObjectName(name);
    if (parent_) {
        parent_->Notify(TTKItemChangeKind::NameChanged, this, parent_->IndexOf(this));
    }
}

} // namespace quarn
