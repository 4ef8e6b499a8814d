/*
 * Keeps one item viewer for each item a view shows, lays the viewers out, and owns the submenu
 * window opened from one of them. BuildViewers fills viewers_ from the root's shown item.
 * ItemNotification, called for the root and for its shown item, keeps the list in step with
 * insertions, deletions and changes. Layout runs in two steps: LayoutInput turns the viewers into
 * entries for ComputeLayout, and ComputeAndStore writes the resulting slots back into the viewers.
 * Both steps skip the chevron's viewer, so the n-th entry matches the n-th other viewer.
 * positionsValid_ marks a stale layout, which ValidatePositions, Paint and Relayout redo.
 */
#include "toolbars/items/TTKView.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKSettings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace quarn {

namespace {

// Control items hidden for lack of room are parked out of sight.
const QPoint kParkedControl(-10000, -10000);

// Control items own real child widgets, which are placed rather than painted.
bool IsControlItem(const TTKCustomItem& item) {
    return qobject_cast<const TTKControlItem*>(&item) != nullptr;
}

} // namespace

void TTKView::WindowDeleter::operator()(QWidget* window) const {
    delete window;
}

// The view listens to its root item and, when the root shows another item's children, to that item
// too, so changes on either reach ItemNotification. shownItem_ must be set before BuildViewers
// reads it.
TTKView::TTKView(QObject* owner, TTKView* parentView, TTKCustomItem* parentItem, QWidget* window,
                 bool toolbarStyle, bool customizing, bool usePriorityList)
    : QObject(owner), window_(window), parentView_(parentView), rootItem_(parentItem),
      isPopup_(!toolbarStyle), customizing_(customizing), usePriorityList_(usePriorityList),
      background_(QColor::fromRgba(0x20000000)) {
    if (rootItem_) {
        rootItem_->AddViewListener(this);
        shownItem_ = rootItem_->ShownItem();
        if (shownItem_ && shownItem_ != rootItem_)
            shownItem_->AddViewListener(this);
        connect(rootItem_, &QObject::destroyed, this, &TTKView::RootDestroyed);
    }
    BuildViewers();
}

// Open submenus close before the listeners go. The shown item is dropped only when it is not the
// root, just as it was added.
TTKView::~TTKView() {
    CloseSubmenus();
    if (shownItem_ && shownItem_ != rootItem_)
        shownItem_->RemoveViewListener(this);
    if (rootItem_)
        rootItem_->RemoveViewListener(this);
}

void TTKView::FitWindowToContent(int width, int height) {
    if (window_)
        window_->resize(width, height);
}

// Recomputes and commits the layout, sizes the window to the layout's size through the overridable
// FitWindowToContent, and repaints.
void TTKView::Relayout() {
    ComputeAndStore(true);
    FitWindowToContent(layout_.size.width(), layout_.size.height());
    if (window_)
        window_->update();
}

QMargins TTKView::MarginsFor(TTKOrientation orientation) const {
    return quarn::MarginsFor(orientation);
}

QFont TTKView::ViewFont() const {
    return KitSettings().MenuFont();
}

// Only flags the layout; it is recomputed on the next ValidatePositions, for example from Paint.
void TTKView::MarkLayoutStale() {
    positionsValid_ = false;
    if (window_)
        window_->update();
}

// A plain view takes no keys as the root of a menu loop.
bool TTKView::HandleRootLoopKey(const QKeyEvent&, TTKView&) {
    return false;
}

void TTKView::SetOrientation(TTKOrientation orientation) {
    orientation_ = orientation;
    MarkLayoutStale();
}

void TTKView::SetWrapOffset(int offset) {
    wrapOffset_ = offset;
    MarkLayoutStale();
}

void TTKView::SetChevron(int offset, int size) {
    chevronOffset_ = offset;
    chevronSize_ = size;
    MarkLayoutStale();
}

void TTKView::SetLargestHeight(int height) {
    largestHeight_ = height;
    MarkLayoutStale();
}

// ---- the viewer list ----

void TTKView::AddViewersFor(TTKCustomItem& item, ViewerList& into) {
    // An embedded group's children get viewers of their own right after the group's, recursively,
    // so a group inside a group is flattened too. While customizing, only the group's own viewer
    // is made. Viewers join the priority list in the order they are built.
    const TTKItemViewerClass maker = item.ViewerClass(*this);
    std::unique_ptr<TTKItemViewer> viewer = maker(*this, item);
    // The maker is recorded so that ViewerClassChanged can later tell when the item wants another
    // kind of viewer.
    viewer->SetClass(maker);
    if (usePriorityList_)
        priorityList_.push_back(viewer.get());
    into.push_back(std::move(viewer));
    if ((item.StyleBits() & tbis::EmbeddedGroup) != 0 && !customizing_) {
        TTKCustomItem* group = item.ShownItem();
        for (int i = 0; group && i < group->Count(); ++i)
            AddViewersFor(*group->Items(i), into);
    }
}

// Rebuilds the whole list in a fixed order: the leading extra item, the shown children, the
// trailing extra item's children, then the chevron. For 1 leading viewer, 4 children, 2 trailing
// children and a chevron, the list holds 8 viewers; leadingCount_ is 1, beforeTrailing is 5 and
// trailingCount_ is 3, so the chevron counts as trailing.
void TTKView::BuildViewers() {
    CloseSubmenus();
    selected_ = nullptr;
    positionsValid_ = false;
    viewers_.clear();
    priorityList_.clear();
    leadingCount_ = 0;
    trailingCount_ = 0;
    if (TTKCustomItem* leading = LeadingExtraItem()) {
        AddViewersFor(*leading, viewers_);
        leadingCount_ = ViewerCount();
    }
    for (int i = 0; shownItem_ && i < shownItem_->Count(); ++i)
        AddViewersFor(*shownItem_->Items(i), viewers_);
    const int beforeTrailing = ViewerCount();
    if (TTKCustomItem* trailing = TrailingExtraItem())
        for (int i = 0; i < trailing->Count(); ++i)
            AddViewersFor(*trailing->Items(i), viewers_);
    if (TTKCustomItem* chevron = ChevronItemOf())
        AddViewersFor(*chevron, viewers_);
    trailingCount_ = ViewerCount() - beforeTrailing;
    for (const auto& viewer : viewers_)
        if (viewer->Item().Visible())
            viewer->Item().UpdateAction();
}

// Drops every reference the view keeps to a viewer that is about to be freed; a submenu opened
// from that viewer is closed with it.
void TTKView::ForgetViewer(const TTKItemViewer* viewer) {
    if (selected_ == viewer)
        selected_ = nullptr;
    if (openViewer_ == viewer)
        CloseSubmenus();
    std::erase(priorityList_, viewer);
}

void TTKView::RemoveViewersOf(const TTKCustomItem* item) {
    std::vector<const TTKCustomItem*> gone = {item};
    // A group's direct children go with it, because their viewers were added after its own. When
    // the group links its subitems elsewhere, only the group's viewer is removed.
    if (item && (item->StyleBits() & tbis::EmbeddedGroup) != 0)
        for (int i = 0; item->LinkSubitems() == nullptr && i < item->Count(); ++i)
            gone.push_back(item->Items(i));
    for (auto it = viewers_.begin(); it != viewers_.end();) {
        if (std::find(gone.begin(), gone.end(), &(*it)->Item()) != gone.end()) {
            ForgetViewer(it->get());
            // erase hands back the next element, so the loop goes on without skipping one.
            it = viewers_.erase(it);
        } else {
            ++it;
        }
    }
    positionsValid_ = false;
}

void TTKView::ItemNotification(TTKItemChangeKind kind, TTKCustomItem* ancestor, bool, TTKCustomItem* item,
                               int index) {
    switch (kind) {
    case TTKItemChangeKind::Inserting: {
        // The new viewers go before those of the next sibling, or at the end of the children's part.
        TTKItemViewer* next = nullptr;
        // index is the item's place in its ancestor: at index 2 of an ancestor with 3 children
        // there is no next sibling. When several viewers match the sibling, the loop keeps the
        // last one.
        if (ancestor && index + 1 < ancestor->Count()) {
            const TTKCustomItem* sibling = ancestor->Items(index + 1);
            for (const auto& viewer : viewers_)
                if (&viewer->Item() == sibling)
                    next = viewer.get();
        }
        ViewerList added;
        if (item)
            AddViewersFor(*item, added);
        // Without a next sibling, the insertion point is known only for the shown item's own
        // children, just before the trailing viewers. Any other ancestor, such as an embedded
        // group, rebuilds the whole list.
        auto at = viewers_.end() - trailingCount_;
        if (next)
            at = std::find_if(viewers_.begin(), viewers_.end(),
                              [&](const auto& v) { return v.get() == next; });
        else if (ancestor != shownItem_) {
            BuildViewers();
            // break leaves the switch, so the relayout check at the end still runs.
            break;
        }
        viewers_.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        positionsValid_ = false;
        break;
    }
    case TTKItemChangeKind::Deleting:
        RemoveViewersOf(item);
        break;
    case TTKItemChangeKind::SubitemsChanged:
        // The root may now show another item's children, so the listener moves to the new shown
        // item before the list is rebuilt from it.
        if (rootItem_ && rootItem_->ShownItem() != shownItem_) {
            if (shownItem_ && shownItem_ != rootItem_)
                shownItem_->RemoveViewListener(this);
            shownItem_ = rootItem_->ShownItem();
            if (shownItem_ && shownItem_ != rootItem_)
                shownItem_->AddViewListener(this);
        }
        BuildViewers();
        break;
    // BeginUpdate and EndUpdate nest, and layout waits until the count is back to zero.
    case TTKItemChangeKind::BeginUpdate:
        ++updateCount_;
        break;
    case TTKItemChangeKind::EndUpdate:
        --updateCount_;
        break;
    case TTKItemChangeKind::Invalidate:
        for (const auto& viewer : viewers_)
            if (&viewer->Item() == item)
                RepaintViewer(viewer.get());
        break;
    case TTKItemChangeKind::InvalidateAndResize:
        positionsValid_ = false;
        break;
    case TTKItemChangeKind::SubMenuImagesChanged:
        positionsValid_ = false;
        if (openView_)
            openView_->MarkLayoutStale();
        break;
    // A name change returns without reaching the relayout check below.
    case TTKItemChangeKind::NameChanged:
        return;
    }
    // A change that left the layout stale relayouts at once unless an update is running. The
    // EndUpdate that brings the count back to zero relayouts here.
    if (updateCount_ == 0 && !positionsValid_)
        Relayout();
}

// The root item is being destroyed, so the view forgets every viewer, since each one refers to an
// item.
void TTKView::RootDestroyed() {
    viewers_.clear();
    priorityList_.clear();
    selected_ = nullptr;
    openViewer_ = nullptr;
    shownItem_ = nullptr;
    positionsValid_ = false;
    // The parent frees our window with its submenu; not while the root's destruction still runs here.
    if (parentView_)
        QTimer::singleShot(0, parentView_.data(), [parent = parentView_] {
            if (parent)
                parent->CloseSubmenus();
        });
}

TTKItemViewer* TTKView::FindViewer(const TTKCustomItem* item) const {
    for (const auto& viewer : viewers_)
        if (&viewer->Item() == item)
            return viewer.get();
    // An item with no viewer raises an error instead of giving a null result.
    throw ETKItemError(kTextViewerNotFound);
}

TTKItemViewer* TTKView::ViewerAtPoint(const QPoint& point) const {
    // The first shown viewer in list order whose bounds hold the point wins.
    for (const auto& viewer : viewers_)
        if (viewer->Shown() && viewer->BoundsRect().contains(point))
            return viewer.get();
    return nullptr;
}

void TTKView::MarkUsed(TTKItemViewer* viewer) {
    if (!usePriorityList_ || !viewer)
        return;
    // Moves the viewer to the front: with the list [A, B, C], marking C gives [C, A, B], and C's
    // rank in the next layout is 0.
    std::erase(priorityList_, viewer);
    priorityList_.insert(priorityList_.begin(), viewer);
    positionsValid_ = false;
}

// ---- layout ----

bool TTKView::ViewerWanted(const TTKItemViewer& viewer) const {
    const TTKCustomItem& item = viewer.Item();
    // A control counts only while its widget is a child of this view's window and is not hidden.
    // An embedded group counts only while customizing, since otherwise its children stand in for
    // it.
    if (const auto* control = qobject_cast<const TTKControlItem*>(&item))
        return control->Control() && control->Control()->parentWidget() == window_ &&
               !control->Control()->isHidden();
    if ((item.StyleBits() & tbis::EmbeddedGroup) != 0)
        return customizing_;
    return item.Visible();
}

TTKLayoutInput TTKView::LayoutInput(std::vector<std::unique_ptr<TTKItemViewer>>& temporaries) {
    TTKLayoutInput in;
    in.orientation = orientation_;
    in.popup = isPopup_;
    in.margins = MarginsFor(orientation_);
    in.wrapOffset = wrapOffset_;
    // Chevron values reach the layout only when there is a chevron, and largestHeight_ only for
    // pop-ups.
    in.chevronOffset = ChevronItemOf() ? chevronOffset_ : 0;
    in.chevronSize = chevronSize_;
    in.usePriorityList = usePriorityList_;
    in.largestHeight = isPopup_ ? largestHeight_ : 0;
    in.scrollOffset = scrollOffset_;
    const QFont font = ViewFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    const QFontMetrics boldMetrics(bold);
    const TTKCustomItem* chevron = ChevronItemOf();
    for (auto& owned : viewers_) {
        TTKItemViewer* viewer = owned.get();
        TTKCustomItem& item = viewer->Item();
        if (&item == chevron)
            continue;
        TTKLayoutEntry e;
        e.visible = ViewerWanted(*viewer);
        e.separator = (item.StyleBits() & tbis::Separator) != 0;
        e.control = IsControlItem(item);
        e.styleBits = item.StyleBits();
        e.toolbarSize = viewer->ButtonSized();
        const auto rank = std::find(priorityList_.begin(), priorityList_.end(), viewer);
        // A viewer missing from the priority list gets the list's length as its rank, placing it
        // after every listed one.
        e.priorityRank = static_cast<int>(rank - priorityList_.begin());
        if (e.visible) {
            // An item that now wants another kind of viewer is measured with a throwaway viewer of
            // that kind. temporaries keeps it alive for the caller, and ComputeAndStore later
            // replaces the real viewer.
            if (item.ViewerClassChanged(*viewer)) {
                temporaries.push_back(item.ViewerClass(*this)(*this, item));
                viewer = temporaries.back().get();
            }
            int width = 0;
            int height = 0;
            if (const auto* control = qobject_cast<const TTKControlItem*>(&item)) {
                width = control->Control()->width();
                height = control->Control()->height();
            } else {
                viewer->MeasureSize(HasOption(item.EffectiveOptions(), tboDefault) ? boldMetrics : metrics,
                                    width, height);
            }
            e.size = QSize(width, height);
        }
        in.entries.push_back(e);
    }
    return in;
}

// Computes a layout for another orientation, wrap or chevron without storing anything or touching
// the viewers.
TTKLayoutResult TTKView::TryLayout(TTKOrientation orientation, int wrapOffset, int chevronOffset,
                                   int chevronSize) {
    std::vector<std::unique_ptr<TTKItemViewer>> temporaries;
    TTKLayoutInput in = LayoutInput(temporaries);
    in.orientation = orientation;
    in.margins = MarginsFor(orientation);
    in.wrapOffset = wrapOffset;
    in.chevronOffset = ChevronItemOf() ? chevronOffset : 0;
    in.chevronSize = chevronSize;
    return ComputeLayout(in);
}

void TTKView::ComputeAndStore(bool commit) {
    std::vector<std::unique_ptr<TTKItemViewer>> temporaries;
    const TTKLayoutInput in = LayoutInput(temporaries);
    layout_ = ComputeLayout(in);
    // The layout may adjust the scroll offset, and the view keeps the adjusted value.
    scrollOffset_ = layout_.scrollOffset;
    positionsValid_ = true;
    // Without commit, only layout_ changes and the viewers keep their old places.
    if (!commit)
        return;
    const TTKCustomItem* chevron = ChevronItemOf();
    std::size_t entry = 0;
    for (auto& viewer : viewers_) {
        if (&viewer->Item() == chevron) {
            viewer->bounds_ = layout_.chevronRect;
            viewer->shown_ = layout_.chevronShown;
            continue;
        }
        if (viewer->Item().ViewerClassChanged(*viewer)) {
            TTKCustomItem& item = viewer->Item();
            ForgetViewer(viewer.get());
            const TTKItemViewerClass maker = item.ViewerClass(*this);
            // The replaced viewer is forgotten first. The new one joins the priority list at its
            // end, so the old rank is lost.
            viewer = maker(*this, item);
            viewer->SetClass(maker);
            if (usePriorityList_)
                priorityList_.push_back(viewer.get());
        }
        // entry counts only non-chevron viewers, the same ones LayoutInput made entries for, so
        // slots and viewers stay paired.
        const TTKLayoutSlot& slot = layout_.viewers[entry++];
        viewer->bounds_ = slot.rect;
        viewer->shown_ = slot.shown;
        viewer->offEdge_ = slot.offEdge;
        viewer->clipped_ = slot.clipped;
        viewer->lineSeparator_ = slot.lineSeparator;
        // Control widgets are moved for real: a shown one gets its slot, one pushed off the edge
        // is parked far outside, and any other stays where it is.
        if (auto* control = qobject_cast<TTKControlItem*>(&viewer->Item()); control && control->Control()) {
            if (slot.shown)
                control->Control()->setGeometry(slot.rect);
            else if (slot.offEdge)
                control->Control()->move(kParkedControl);
        }
    }
}

void TTKView::ValidatePositions() {
    if (!positionsValid_)
        Relayout();
}

void TTKView::RepaintViewer(const TTKItemViewer* viewer) {
    if (window_ && viewer)
        window_->update(viewer->BoundsRect());
}

// ---- submenus and scrolling ----

bool TTKView::OpenSelectedSubmenu(bool selectFirst) {
    // Nothing happens when the selected viewer's submenu is already open. Otherwise any open
    // submenu closes first, and a new one opens only for an enabled item that has a submenu.
    if (selected_ != openViewer_ || !openWindow_) {
        CloseSubmenus();
        if (selected_ && selected_->Item().Enabled() && selected_->HasSubmenu()) {
            TTKSubmenuRequest request;
            request.parentView = this;
            request.selectFirst = selectFirst;
            request.positionAsSubmenu = isPopup_;
            request.customizing = customizing_;
            // A pop-up's submenu starts at the item's top right, beside it; a toolbar's starts at
            // its bottom left, below it. Both points are mapped to the screen.
            if (window_)
                request.point = window_->mapToGlobal(isPopup_ ? selected_->BoundsRect().topRight()
                                                              : selected_->BoundsRect().bottomLeft());
            if (QWidget* window = selected_->Item().ShowSubmenu(request)) {
                openWindow_.reset(window);
                openViewer_ = selected_;
                // The new window's view is found among its children, so later closes can reach
                // nested submenus.
                openView_ = window->findChild<TTKView*>();
                RepaintViewer(openViewer_);
            }
        }
    }
    return openWindow_ != nullptr;
}

void TTKView::CloseSubmenus() {
    // Nested submenus close from the innermost out before this window is freed.
    if (openView_)
        openView_->CloseSubmenus();
    openView_ = nullptr;
    const TTKItemViewer* was = openViewer_;
    openViewer_ = nullptr;
    // noOpenAnimation_ is set only when a window was actually open.
    if (openWindow_)
        noOpenAnimation_ = true;
    openWindow_.reset();
    // The viewer that was open is repainted so that it loses its pushed look.
    RepaintViewer(was);
}

void TTKView::ScrollStep(bool down) {
    ValidatePositions();
    // ScrollStepOffset gives the offset one step on; when the offset is unchanged, the relayout is
    // skipped.
    const int next = ScrollStepOffset(layout_, largestHeight_, down);
    if (next == scrollOffset_)
        return;
    scrollOffset_ = next;
    Relayout();
}

void TTKView::RevealSelection() {
    ValidatePositions();
    if (!selected_ || !selected_->Clipped())
        return;
    const TTKCustomItem* chevron = ChevronItemOf();
    // entry counts the viewers before the selected one and leaves out the chevron, as the layout
    // entries do.
    int entry = 0;
    for (const auto& viewer : viewers_) {
        if (&viewer->Item() == chevron)
            continue;
        if (viewer.get() == selected_)
            break;
        ++entry;
    }
    scrollOffset_ = RevealOffset(layout_, largestHeight_, entry);
    Relayout();
}

// ---- painting ----

void TTKView::Paint(QPainter& painter) {
    // Each viewer paints in its own coordinates, clipped to its bounds. Control items are widgets
    // and are skipped.
    ValidatePositions();
    painter.setFont(ViewFont());
    const auto paintOne = [&](TTKItemViewer& viewer) {
        const QRect& r = viewer.BoundsRect();
        if (!viewer.Shown() || r.isEmpty() || IsControlItem(viewer.Item()))
            return;
        painter.save();
        painter.translate(r.topLeft());
        painter.setBrushOrigin(0, 0);
        painter.setClipRect(QRect(QPoint(0, 0), r.size()));
        const bool selected = &viewer == selected_;
        const bool pushed =
            selected && ((openViewer_ == selected_ && openWindow_) || (buttonPressed_ && mouseOverSelected_));
        viewer.DrawViewer(painter, QRect(QPoint(0, 0), r.size()), selected, pushed, !isPopup_);
        painter.restore();
    };
    // The selected viewer is painted last so that its look lies over its neighbours'.
    for (const auto& viewer : viewers_)
        if (viewer.get() != selected_)
            paintOne(*viewer);
    if (selected_)
        paintOne(*selected_);
    if (!window_)
        return;
    const QPalette palette = window_->palette();
    // Draws a triangle 8 pixels wide and 4 high, centred across the view and in the middle of an
    // arrow strip that starts at top; when up is true the point is at the top. With a width of
    // 100, the base runs from x 46 to x 54.
    const auto arrow = [&](int top, bool up) {
        const int x = layout_.size.width() / 2;
        const int y = top + kScrollArrowHeight / 2;
        const int d = up ? -1 : 1;
        const QPoint points[3] = {QPoint(x - 4, y - 2 * d), QPoint(x + 4, y - 2 * d), QPoint(x, y + 2 * d)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::WindowText));
        painter.drawPolygon(points, 3);
    };
    if (layout_.topArrow)
        arrow(0, true);
    // The bottom arrow fills the last kScrollArrowHeight pixels of the view.
    if (layout_.bottomArrow)
        arrow(layout_.size.height() - kScrollArrowHeight, false);
}

} // namespace quarn
