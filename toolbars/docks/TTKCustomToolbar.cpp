// The toolbar's items, properties and sizes; its keyboard and mouse are in TTKToolbarInput.cpp.
#include "toolbars/docks/TTKCustomToolbar.h"

#include "platform/Codepage.h"
#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKShortCutFilter.h"
#include "toolbars/docks/TTKTabOrder.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKItems.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>

namespace quarn {

namespace {

// The size a new toolbar starts with, before its first layout gives it one of its own.
constexpr QSize kNewToolbarSize(23, 22);
// The minimum length leaves room for the chevron beside the first item.
constexpr int kMinimumLengthExtra = 12;
// The key under which the floating width is written and read back with the toolbar's position
// data.
constexpr char kFloatRightX[] = "FloatRightX";

// Only a vertical dock runs items down the length; floating, plain and horizontal-docked toolbars
// all count as horizontal here.
bool IsHorizontalCode(TTKOrientationCode code) {
    return code != ocVerticalDock;
}

} // namespace

// Defined with the input handling.
QWidget* CreateToolbarContent(TTKCustomToolbar& toolbar);

// The public constructor hands the default makers of the view, chevron and root item to the
// protected one.
TTKCustomToolbar::TTKCustomToolbar(QWidget* parent)
    : TTKCustomToolbar(
          parent,
          [](TTKCustomToolbar& toolbar, TTKCustomItem* root, QWidget* content) {
              return new TTKToolbarView(toolbar, root, content);
          },
          [](TTKCustomToolbar& toolbar) { return std::make_unique<TTKChevronItem>(toolbar); },
          [](TTKCustomToolbar& toolbar) { return std::make_unique<TTKRootItem>(&toolbar); }) {}

// Order matters: the chevron links to the root's subitems, so the root comes first, and the view
// lays items out on the content widget, so the content comes before it.
TTKCustomToolbar::TTKCustomToolbar(QWidget* parent, TTKToolbarViewClass viewClass,
                                   TTKChevronItemClass chevronClass, TTKRootItemClass rootClass)
    : TTKCustomDockableWindow(parent) {
    root_ = rootClass(*this);
    chevron_ = chevronClass(*this);
    chevron_->SetLinkSubitems(root_.get());
    content_ = CreateToolbarContent(*this);
    view_ = viewClass(*this, root_.get(), content_);
    // A toolbar is resized only by its own sizes: no corner sizing, no cursor clipping.
    SetDockableWindowStyles(0);
    resize(kNewToolbarSize);
    PlaceContent();
    // Installed on the application so eventFilter sees ApplicationFontChange, which goes to the
    // application object and not to this widget.
    QCoreApplication::instance()->installEventFilter(this);
}

TTKCustomToolbar::~TTKCustomToolbar() {
    // No dock may ask for sizes once the view is gone.
    DetachFromDocks();
    // registered_ mirrors the last registration, so a toolbar never registered is not taken off
    // the shortcut list.
    if (registered_)
        UnregisterShortCutToolbar(this);
    registered_ = false;
    // Clearing view_ makes RelayoutFromView and FollowPlacement, which both test it, do nothing
    // for the rest of the teardown.
    delete view_;
    view_ = nullptr;
    // The chevron links to the root's subitems, so it goes before the root.
    chevron_.reset();
    root_.reset();
}

// ---- properties ----

void TTKCustomToolbar::SetMenuBar(bool value) {
    if (menuBar_ == value)
        return;
    menuBar_ = value;
    // A menu bar hides its accelerator underlines until the keyboard is used, and starts with them
    // hidden.
    view_->SetHideAccelsUntilKeyboard(value);
    view_->SetAccelVisibility(false);
    // Turning the menu bar on makes it span its dock, wrap instead of using the chevron, drop the
    // close button and handle shortcuts; turning it off undoes each, including shortcut
    // processing.
    SetFullSize(value);
    SetShrinkMode(value ? tbsmWrap : tbsmChevron);
    SetCloseButton(!value);
    SetProcessShortCuts(value);
    // SetProcessShortCuts has already called this; the second call returns at once when nothing
    // changed.
    UpdateShortCutRegistration();
}

void TTKCustomToolbar::SetProcessShortCuts(bool value) {
    processShortCuts_ = value;
    UpdateShortCutRegistration();
}

// Registration follows processShortCuts_ or menuBar_, and registered_ keeps the last state, so
// each change sends exactly one register or unregister. Example: a menu bar with processShortCuts_
// false still registers.
void TTKCustomToolbar::UpdateShortCutRegistration() {
    const bool wanted = processShortCuts_ || menuBar_;
    if (wanted == registered_)
        return;
    registered_ = wanted;
    if (wanted)
        RegisterShortCutToolbar(this);
    else
        UnregisterShortCutToolbar(this);
}

void TTKCustomToolbar::SetShrinkMode(TTKShrinkMode value) {
    if (shrinkMode_ == value)
        return;
    shrinkMode_ = value;
    // Only a docked or plain toolbar lays out again here; a floating one is left as it is.
    if (!Floating())
        RelayoutFromView();
}

void TTKCustomToolbar::SetSystemFont(bool value) {
    if (systemFont_ == value)
        return;
    systemFont_ = value;
    RelayoutFromView();
}

void TTKCustomToolbar::SetFloatingWidth(int value) {
    // Negative widths are kept as 0. Only a floating toolbar lays out again, since PlacementFor
    // reads floatingWidth_ only in the floating case.
    value = std::max(value, 0);
    if (floatingWidth_ == value)
        return;
    floatingWidth_ = value;
    if (Floating())
        RelayoutFromView();
}

// The images, LinkSubitems and Options accessors below hold no state of their own; the root item
// keeps the values.
TTKCustomImageList* TTKCustomToolbar::Images() const {
    return root_->SubMenuImages();
}

void TTKCustomToolbar::SetImages(TTKCustomImageList* value) {
    root_->SetSubMenuImages(value);
}

TTKCustomItem* TTKCustomToolbar::LinkSubitems() const {
    return root_->LinkSubitems();
}

void TTKCustomToolbar::SetLinkSubitems(TTKCustomItem* value) {
    root_->SetLinkSubitems(value);
}

TTKItemOptions TTKCustomToolbar::Options() const {
    return root_->Options();
}

void TTKCustomToolbar::SetOptions(TTKItemOptions value) {
    root_->SetOptions(value);
}

QString TTKCustomToolbar::ChevronHint() const {
    return chevron_->Hint();
}

void TTKCustomToolbar::SetChevronHint(const QString& value) {
    chevron_->SetHint(value);
}

bool TTKCustomToolbar::ChevronHintStored() const {
    // The hint counts as stored only when it differs from the default text.
    return chevron_->Hint() != QString::fromLatin1(kTextChevronHint);
}

void TTKCustomToolbar::BeginUpdate() {
    // Begin and end of an update reach the view as item notifications on the root.
    view_->ItemNotification(TTKItemChangeKind::BeginUpdate, root_.get(), false, nullptr, -1);
}

void TTKCustomToolbar::EndUpdate() {
    view_->ItemNotification(TTKItemChangeKind::EndUpdate, root_.get(), false, nullptr, -1);
}

TTKControlItem* TTKCustomToolbar::InsertControl(QWidget* control) {
    // Reparented into the content widget so its geometry is in the same coordinates as the viewer
    // rectangles.
    control->setParent(content_);
    TakeOutOfTabOrder(*control);
    // The item is added at the end of the root; the relayout then sizes the toolbar for it.
    auto* item = root_->AddNew<TTKControlItem>(control);
    control->show();
    RelayoutFromView();
    return item;
}

std::vector<QWidget*> TTKCustomToolbar::HostedControls() const {
    std::vector<QWidget*> controls;
    // Goes by viewers, not items, so a control whose viewer is not shown is left out.
    for (int i = 0; i < view_->ViewerCount(); ++i) {
        const TTKItemViewer* viewer = view_->Viewers(i);
        if (const auto* item = qobject_cast<const TTKControlItem*>(&viewer->Item());
            item && item->Control() && viewer->Shown())
            controls.push_back(item->Control());
    }
    return controls;
}

// ---- layout and sizes ----

TTKOrientationCode TTKCustomToolbar::CurrentOrientation() const {
    // Docked but without a current dock falls through to floating or plain.
    if (Docked() && CurrentDock())
        return CurrentDock()->IsVertical() ? ocVerticalDock : ocHorizontalDock;
    return Floating() ? ocFloating : ocNotDocked;
}

TTKToolbarPlacement TTKCustomToolbar::PlacementFor(TTKOrientationCode orientation,
                                                   TTKDock* targetDock) const {
    TTKToolbarPlacement p;
    using Where = TTKToolbarPlacement::Where;
    switch (orientation) {
    case ocHorizontalDock:
    case ocVerticalDock: {
        p.where = Where::Docked;
        p.dockVertical = orientation == ocVerticalDock;
        // targetDock lets a dock ask for the layout it would give before the toolbar belongs to
        // it; ArrangeNow passes itself.
        TTKDock* dock = targetDock ? targetDock : CurrentDock();
        // Without a dock the placement stays docked, with the dock fields at their defaults.
        if (!dock)
            break;
        p.dockLength = dock->AvailableLength();
        // The frame the toolbar has in that dock, whatever state it is in now.
        const QSize probe(1000, 1000);
        const TTKFrameGeometry frame = DockedFrameGeometry(probe, dock->Position(), dock->AllowDrag(),
                                                           CloseButtonWhenDocked(), DragHandleStyle());
        // Frame along the dock is probe minus client: if the probe's client comes out 1000 by 978,
        // a vertical dock gets frameAlong 22.
        p.frameAlong =
            p.dockVertical ? probe.height() - frame.client.height() : probe.width() - frame.client.width();
        // The current size carries over only when the toolbar already sits in this very dock.
        if (Docked() && dock == CurrentDock())
            p.dockedLength = CurrentSize();
        break;
    }
    case ocFloating:
        p.where = Where::Floating;
        p.floatingWidth = floatingWidth_;
        break;
    case ocNotDocked:
        p.where = Where::Plain;
        p.width = width();
        p.frameWidth = NonClientSize().width();
        p.autoResize = AutoResize();
        break;
    }
    return p;
}

TTKToolbarLayoutParams TTKCustomToolbar::CurrentParams() const {
    return ToolbarLayoutParams(PlacementFor(CurrentOrientation(), nullptr), shrinkMode_);
}

void TTKCustomToolbar::CommitLayout(const TTKToolbarLayoutParams& params) {
    // The raised layoutNesting_ keeps resize events caused by the commit from starting
    // FollowPlacement in the middle of it.
    ++layoutNesting_;
    view_->SetOrientation(params.orientation);
    view_->SetWrapOffset(params.wrapOffset);
    view_->SetChevron(params.chevronOffset, params.chevronSize);
    view_->Commit();
    // Kept so FollowPlacement can tell whether where the toolbar sits now needs other parameters.
    committed_ = params;
    --layoutNesting_;
}

void TTKCustomToolbar::FollowPlacement() {
    // When the parameters match the last commit, nothing is laid out again, so repeated resizes at
    // one placement cost nothing.
    if (view_ && CurrentParams() != committed_)
        CommitLayout(CurrentParams());
}

QSize TTKCustomToolbar::CalculateSize(bool apply, TTKOrientationCode orientation, TTKDock* targetDock) {
    const TTKToolbarLayoutParams params =
        ToolbarLayoutParams(PlacementFor(orientation, targetDock), shrinkMode_);
    // Without apply this is a trial layout: only its size is returned, and neither the view nor
    // committed_ changes.
    if (!apply)
        return view_
            ->TryLayout(params.orientation, params.wrapOffset, params.chevronOffset, params.chevronSize)
            .size;
    CommitLayout(params);
    return view_->TotalSize();
}

QSize TTKCustomToolbar::BaseSize() {
    // The full length: nothing hidden behind the chevron, wherever the toolbar sits.
    const TTKToolbarLayoutParams params = CurrentParams();
    // A trial layout, so committed_ and the shown layout are untouched.
    return view_->TryLayout(params.orientation, params.wrapOffset, 0, params.chevronSize).size;
}

int TTKCustomToolbar::MinimumLength() const {
    const bool horizontal = IsHorizontalCode(CurrentOrientation());
    int first = 0;
    // The minimum is the first shown item that is neither a separator nor the chevron, measured
    // along the toolbar, plus frame and extra. Example: a 23-wide first item and a 4-wide frame
    // give 23+4+12 = 39; with no such item, the frame and extra alone.
    for (int i = 0; i < view_->ViewerCount(); ++i) {
        const TTKItemViewer* viewer = view_->Viewers(i);
        if (!viewer->Shown() || (viewer->Item().StyleBits() & tbis::Separator) != 0 ||
            &viewer->Item() == chevron_.get())
            continue;
        first = horizontal ? viewer->BoundsRect().width() : viewer->BoundsRect().height();
        break;
    }
    const QSize frame = NonClientSize();
    return first + (horizontal ? frame.width() : frame.height()) + kMinimumLengthExtra;
}

void TTKCustomToolbar::RelayoutFromView() {
    // A relayout asked for during a commit or an arrange is ignored: the outer one already covers
    // it.
    if (!view_ || layoutNesting_ > 0)
        return;
    // The content changed: laid out where it sits, the dock (or the floating form, or the toolbar's own
    // size on a form) takes the new size, and the view follows the length it was given.
    CommitLayout(CurrentParams());
    // Arrange runs with nesting raised so the resizes it causes do not follow the placement one by
    // one; FollowPlacement at the end catches the final length at once.
    ++layoutNesting_;
    Arrange();
    --layoutNesting_;
    PlaceContent();
    FollowPlacement();
}

void TTKCustomToolbar::ViewContentSized(const QSize&) {
    // The chevron is enabled only when the view says it has something to show.
    chevron_->SetEnabled(view_->ChevronEnabled());
}

void TTKCustomToolbar::ArrangeDone() {
    TTKCustomDockableWindow::ArrangeDone();
    // The dock's arrangement may have given a length other than the one last committed.
    FollowPlacement();
}

void TTKCustomToolbar::PlaceContent() {
    if (content_)
        content_->setGeometry(ClientRect());
}

bool TTKCustomToolbar::eventFilter(QObject* watched, QEvent* event) {
    // The application tells itself when its fonts change; the system's menu font is one of them.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange &&
        systemFont_)
        RelayoutFromView();
    // The filter never consumes events; it only watches.
    return TTKCustomDockableWindow::eventFilter(watched, event);
}

void TTKCustomToolbar::resizeEvent(QResizeEvent* event) {
    TTKCustomDockableWindow::resizeEvent(event);
    PlaceContent();
    // A dock that shrank the toolbar, or a form that gave it a width of its own: the view follows.
    if (layoutNesting_ == 0)
        FollowPlacement();
}

void TTKCustomToolbar::changeEvent(QEvent* event) {
    TTKCustomDockableWindow::changeEvent(event);
    // An own font change matters only without the system font; a theme change only with it.
    if (event->type() == QEvent::FontChange && !systemFont_)
        RelayoutFromView();
    // The desktop's theme changed: with it, maybe the system's menu font.
    if (event->type() == QEvent::ThemeChange && systemFont_)
        RelayoutFromView();
    // The content is a separate widget and repaints itself only when told.
    if (event->type() == QEvent::PaletteChange && content_)
        content_->update();
}

bool TTKCustomToolbar::IsPointOverChild(const QPoint& clientPoint) const {
    // The content widget is the toolbar's own part: only items that take the mouse and hosted controls
    // keep a press from starting a drag.
    if (const TTKItemViewer* viewer = view_->ViewerAtPoint(clientPoint))
        if ((viewer->Item().StyleBits() & tbis::ClicksPassThrough) == 0)
            return true;
    for (QWidget* control : HostedControls())
        if (control->isVisible() && control->geometry().contains(clientPoint))
            return true;
    return false;
}

// ---- floating resize ----

std::vector<TTKFloatingSize> TTKCustomToolbar::CollectFloatingSizes() {
    // The left and right floating margins are passed on with the trial layouts.
    const QMargins margins = quarn::MarginsFor(TTKOrientation::Floating);
    return quarn::CollectFloatingSizes(
        [this](int floatingWidth) {
            const TTKLayoutResult r =
                view_->TryLayout(TTKOrientation::Floating, floatingWidth, 0, kChevronSize);
            return TTKFloatingSize{r.size, r.rowCount, floatingWidth};
        },
        margins.left() + margins.right());
}

void TTKCustomToolbar::ResizingStarting(int edge) {
    TTKCustomDockableWindow::ResizingStarting(edge);
    TTKFloatingWindowParent* form = FloatParent();
    // Snapping works only for a floating toolbar that has a floating form.
    if (!Floating() || !form)
        return;
    std::vector<QSize> windowSizes;
    std::vector<int> widths;
    for (const TTKFloatingSize& size : CollectFloatingSizes()) {
        // Content sizes become form sizes so the snap can compare them with the dragged window
        // rectangle.
        windowSizes.push_back(form->FormSizeFor(size.size));
        widths.push_back(size.floatingWidth);
    }
    // Edges 2 and 5 track the height; every other edge tracks the width.
    const bool vertical = edge == 2 || edge == 5;
    snap_ =
        std::make_unique<TTKFloatingSnap>(std::move(windowSizes), std::move(widths), vertical, form->size());
}

void TTKCustomToolbar::ResizingTrack(int edge, QRect& rect) {
    TTKCustomDockableWindow::ResizingTrack(edge, rect);
    if (!snap_)
        return;
    const bool vertical = edge == 2 || edge == 5;
    const QSize chosen = snap_->Step(vertical ? rect.height() : rect.width());
    // The edge opposite the dragged one stays.
    const bool leftEdge = edge == 0 || edge == 3 || edge == 6;
    const bool topEdge = edge == 2 || edge == 3 || edge == 4;
    QRect snapped = rect;
    // The opposite side stays fixed: with right at 300 and a chosen width of 200, left becomes
    // 300-200+1 = 101, so the width is exactly 200.
    if (leftEdge)
        snapped.setLeft(rect.right() - chosen.width() + 1);
    else
        snapped.setWidth(chosen.width());
    if (topEdge)
        snapped.setTop(rect.bottom() - chosen.height() + 1);
    else
        snapped.setHeight(chosen.height());
    rect = snapped;
}

void TTKCustomToolbar::ResizeApplying(const QRect& rect) {
    TTKCustomDockableWindow::ResizeApplying(rect);
    // A smooth resize shows each snapped size at once: the content is laid out for it before it shows.
    if (!snap_ || snap_->PendingFloatingWidth() < 0)
        return;
    floatingWidth_ = snap_->PendingFloatingWidth();
    CommitLayout(CurrentParams());
}

void TTKCustomToolbar::ResizingFinished(int edge) {
    TTKCustomDockableWindow::ResizingFinished(edge);
    if (!snap_)
        return;
    // Read before the snap is dropped; the final relayout then uses the kept width.
    const int pending = snap_->PendingFloatingWidth();
    snap_.reset();
    if (pending >= 0)
        floatingWidth_ = pending;
    RelayoutFromView();
}

// ---- saved positions ----

void TTKCustomToolbar::ReadingPositionData(const TTKPositionCallbacks& callbacks) {
    TTKCustomDockableWindow::ReadingPositionData(callbacks);
    // Reading is optional; a missing or negative value gives width 0, a one-row floating layout.
    if (callbacks.readInt)
        floatingWidth_ = std::max(callbacks.readInt(QStringToCp1252(objectName()), kFloatRightX, 0), 0);
}

void TTKCustomToolbar::WritingPositionData(const TTKPositionCallbacks& callbacks) {
    TTKCustomDockableWindow::WritingPositionData(callbacks);
    if (callbacks.writeInt)
        callbacks.writeInt(QStringToCp1252(objectName()), kFloatRightX, floatingWidth_);
}

} // namespace quarn
