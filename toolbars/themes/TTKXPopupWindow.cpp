/*
 * A themed pop-up window has two layers: the outer window paints the theme's frame, and an event
 * filter paints the content widget with the theme background and then the view's items. The window
 * is sized to the content plus the theme's border on each side. The view type is fixed at
 * construction from the item. From then on it answers theme queries and chooses the frame,
 * background and shadow. The owner button's screen rectangle lets the frame join it, refuses the
 * open animation and is passed to the shadow. The shadow is rebuilt when showing finishes and on
 * moves, and dropped on hide.
 */
#include "toolbars/themes/TTKXPopupWindow.h"

#include "toolbars/TKXShadows.h"
#include "toolbars/items/TTKEditItem.h"
#include "toolbars/themes/TTKXCustomList.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPaintEvent>
#include <QPainter>

namespace quarn {

std::uint32_t PopupViewTypeFor(const TTKCustomItem* item) {
    // Checked in order: no item, then edit items or tool-box submenus, then a shown item whose
    // only child is a custom list; anything else is a pop-up menu.
    if (item == nullptr) {
        return tvt::PopupMenu;
    }
    const auto* submenu = qobject_cast<const TTKXSubmenuItem*>(item);
    if (qobject_cast<const TTKEditItem*>(item) != nullptr ||
        (submenu != nullptr && submenu->ToolBoxPopup())) {
        return tvt::ToolboxPopup;
    }
    const TTKCustomItem* shown = const_cast<TTKCustomItem*>(item)->ShownItem();
    if (shown != nullptr && shown->Count() == 1 &&
        qobject_cast<const TTKXCustomList*>(shown->Items(0)) != nullptr) {
        return tvt::ListBox;
    }
    return tvt::PopupMenu;
}

bool AnswerThemeQuery(QEvent& event, std::uint32_t viewType) {
    // Returns true only for the two theme events it answers, so the caller stops dispatching them;
    // the colour event is also marked handled.
    if (event.type() == ThemeEventType(TKX_GETVIEWTYPE)) {
        static_cast<TTKXViewTypeEvent&>(event).Result = viewType;
        return true;
    }
    if (event.type() == ThemeEventType(TKX_GETCOLOR)) {
        auto& colorEvent = static_cast<TTKXColorEvent&>(event);
        colorEvent.Result = CurrentTheme().ViewColor(viewType);
        colorEvent.Handled = true;
        return true;
    }
    return false;
}

void PaintThemedPopupFrame(QWidget& window, const QWidget& content, const TTKXPopupInfo& info) {
    QPainter painter(&window);
    // Only the frame: the client is the content's.
    painter.setClipRegion(QRegion(window.rect()) - QRegion(content.geometry()));
    CurrentTheme().DrawPopupFrame(painter, window.rect(), info);
}

void PaintThemedPopupContent(QWidget& content, TTKView& view, std::uint32_t viewType, const QRect& dirty) {
    QPainter painter(&content);
    TTKXTheme& theme = CurrentTheme();
    // Passing `false` for the dock flag forces the background fill over the dirty area before the
    // view paints its items on top.
    theme.DrawBackground(painter, QRect(), viewType, false, theme.ViewColor(viewType), content.rect(), dirty);
    view.Paint(painter);
}

namespace {

std::unique_ptr<TTKPopupView> MakeThemedView(TTKPopupWindow& window, TTKView* parentView, TTKCustomItem* item,
                                             bool customizing) {
    return std::unique_ptr<TTKPopupView>(
        new TTKXPopupView(&window, parentView, item, &window.Content(), false, customizing, false));
}

} // namespace

void TTKXPopupView::FitWindowToContent(int width, int height) {
    TTKView::FitWindowToContent(width, height);
    QWidget* content = Window();
    // Content that is its own top-level window has no outer frame to size.
    if (content == nullptr || content->window() == content) {
        return;
    }
    const QPoint border = CurrentTheme().ViewBorder(PopupViewTypeFor(RootItem()));
    content->move(border);
    // Content of 100x50 with a border of (1,2) sits at (1,2) in a 102x54 window.
    content->window()->resize(width + 2 * border.x(), height + 2 * border.y());
}

TTKXPopupWindow::TTKXPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing)
    : TTKPopupWindow(parentView, item, customizing, &MakeThemedView), viewType_(PopupViewTypeFor(item)) {
    // The filter routes the content's paint events to `PaintThemedPopupContent`.
    Content().installEventFilter(this);
    if (parentView != nullptr && parentView->Window() != nullptr) {
        const TTKItemViewer* owner = parentView->Selected();
        // Only a button-styled owner is recorded, in global coordinates; otherwise the rectangle
        // stays empty, which turns off the join, the animation refusal and the owner rectangle
        // given to the shadow.
        if (owner != nullptr && owner->ButtonStyled()) {
            ownerScreenRect_ = QRect(parentView->Window()->mapToGlobal(owner->BoundsRect().topLeft()),
                                     owner->BoundsRect().size());
        }
    }
}

TTKXPopupWindow::~TTKXPopupWindow() = default;

std::unique_ptr<TTKPopupWindow> TTKXPopupWindow::Create(TTKView* parentView, TTKCustomItem* item,
                                                        bool customizing) {
    return std::make_unique<TTKXPopupWindow>(parentView, item, customizing);
}

TTKXPopupInfo TTKXPopupWindow::PopupInfo() const {
    TTKXPopupInfo info;
    info.WindowHandle = const_cast<TTKXPopupWindow*>(this);
    info.ViewType = viewType_;
    if (!ownerScreenRect_.isEmpty()) {
        // Mapped back from global coordinates on each call, so the rectangle stays right after the
        // window moves.
        info.ParentRect = QRect(mapFromGlobal(ownerScreenRect_.topLeft()), ownerScreenRect_.size());
    }
    return info;
}

bool TTKXPopupWindow::RefusesOpenAnimation() const {
    // A pop-up joined to its button would slide its joining edge away from the button.
    return !ownerScreenRect_.isEmpty() && CurrentTheme().BooleanMetric(tbm::SubmenuOverlapsParent);
}

bool TTKXPopupWindow::event(QEvent* event) {
    if (event->type() == PopupShowingEventType()) {
        auto* showing = static_cast<TTKPopupShowingEvent*>(event);
        if (showing->Stage == TTKPopupShowing::AnimationStart) {
            // The showing event is consumed at every stage, whether the animation is refused or
            // the shadow is built.
            showing->Refused = RefusesOpenAnimation();
        } else {
            // Shown at last, at once or at the end of its animation: now the shadow can follow it.
            BuildShadow();
        }
        return true;
    }
    if (AnswerThemeQuery(*event, viewType_)) {
        return true;
    }
    return TTKPopupWindow::event(event);
}

void TTKXPopupWindow::paintEvent(QPaintEvent*) {
    PaintThemedPopupFrame(*this, Content(), PopupInfo());
}

bool TTKXPopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Content() && event->type() == QEvent::Paint) {
        PaintThemedPopupContent(Content(), View(), viewType_, static_cast<QPaintEvent*>(event)->rect());
        // Returning true keeps the content's own paint handling from drawing over the themed one.
        return true;
    }
    return TTKPopupWindow::eventFilter(watched, event);
}

void TTKXPopupWindow::BuildShadow() {
    // Any old shadow is dropped first; list boxes and hidden windows then get none.
    shadows_.reset();
    if (viewType_ == tvt::ListBox || !isVisible()) {
        return;
    }
    const int kind = CurrentTheme().PopupShadowKind();
    // Kind 1 is the window manager's own drop shadow: nothing to make.
    if (kind != ShadowOwnExceptOwner && kind != ShadowOwn) {
        return;
    }
    // Only the "own except owner" kind passes the owner's rectangle to `TShadows`; the other kind
    // passes an empty one.
    const QRect owner = kind == ShadowOwnExceptOwner ? ownerScreenRect_ : QRect();
    shadows_ = std::make_unique<TShadows>(frameGeometry(), owner, kPopupShadowSize, kPopupShadowOpacity,
                                          KitShared().LowColor);
    shadows_->ShowBehind(this);
}

void TTKXPopupWindow::hideEvent(QHideEvent* event) {
    // The shadow is a separate object behind the window, so it is dropped before the window hides.
    shadows_.reset();
    TTKPopupWindow::hideEvent(event);
}

void TTKXPopupWindow::moveEvent(QMoveEvent* event) {
    TTKPopupWindow::moveEvent(event);
    // Only an existing shadow is rebuilt, so a move never creates one for a window that has none.
    if (shadows_) {
        BuildShadow();
    }
}

} // namespace quarn
