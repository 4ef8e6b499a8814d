/*
 * Builds the frameless pop-up windows that hold a menu view, places and shows submenus, and
 * reports each stage of showing through a custom event. ShowSubmenuWindow gets a window from the
 * item's window factory (by default Create, which runs the constructor, which builds the view
 * through CreateView). It limits the view's height to the monitor, asks the item where to put the
 * window, then shows it either through the shared animation or directly, always through
 * ShowWithPopupSound. The showing stages go to the window as synchronous TTKPopupShowingEvent:
 * AnimationStart (which a receiver may refuse) before animating, then AnimationEnded when the
 * animation's done event arrives, or ShownWithoutAnimation from showEvent.
 */
#include "toolbars/items/TTKPopupWindow.h"

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKPlacePopup.h"
#include "toolbars/items/TTKPopupAnimation.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKViewContent.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quarn {

namespace {

// Starting size only, until the view's first layout fits the window to its content.
constexpr QSize kInitialSize(320, 240);
constexpr int kOpenAnimationMs = 150;

// Registered once at static initialisation, so every showing event shares this type. Qt hands out
// another free id if the TTK_POPUPSHOWING hint is already taken, so receivers compare against
// PopupShowingEventType rather than the hint.
const QEvent::Type kPopupShowingEvent =
    static_cast<QEvent::Type>(QEvent::registerEventType(TTK_POPUPSHOWING));

// What the window answers to the start of its open animation.
bool RefusesAnimation(TTKPopupWindow& window) {
    // sendEvent delivers synchronously, so Refused already holds the receivers' answer when it is
    // read.
    TTKPopupShowingEvent ask(TTKPopupShowing::AnimationStart);
    QCoreApplication::sendEvent(&window, &ask);
    return ask.Refused;
}

void TellShowing(TTKPopupWindow& window, TTKPopupShowing stage) {
    TTKPopupShowingEvent notice(stage);
    QCoreApplication::sendEvent(&window, &notice);
}

// A pop-up menu's content also shows the hint of the item under the mouse.
class PopupContent : public TTKViewContent {
public:
    explicit PopupContent(QWidget* parent) : TTKViewContent(parent, QPalette::Window) {}

protected:
    // The tool tip is the selected item's short hint, shown for as long as the mouse stays on its row.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !View())
            return QWidget::event(event);
        const TTKItemViewer* selected = View()->Selected();
        const QString hint = selected ? selected->Item().HintWithShortCut() : QString();
        // An empty hint hides a tip still showing from an earlier row; returning true ends the
        // handling of the event here.
        if (hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // With BoundsRect as the tip's rectangle, Qt hides the tip once the mouse leaves that
        // item, in this content widget's coordinates.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, this, selected->BoundsRect());
        return true;
    }
};

} // namespace

QEvent::Type PopupShowingEventType() {
    return kPopupShowingEvent;
}

TTKPopupShowingEvent::TTKPopupShowingEvent(TTKPopupShowing stage)
    : QEvent(kPopupShowingEvent), Stage(stage) {}

// The top-level pop-up's font is the one the constructor took from the parent view or the menu
// settings. A view with no window falls back to the base font.
QFont TTKPopupView::ViewFont() const {
    const QWidget* window = Window();
    return window && window->window() ? window->window()->font() : TTKView::ViewFont();
}

// The content sits kFrame in from each edge, so the top-level window is the content size plus
// 2·kFrame each way. The check skips a view whose window is already top-level.
void TTKPopupView::FitWindowToContent(int width, int height) {
    TTKView::FitWindowToContent(width, height);
    if (QWidget* window = Window(); window && window->window() != window)
        window->window()->resize(width + 2 * TTKPopupWindow::kFrame, height + 2 * TTKPopupWindow::kFrame);
}

TTKPopupWindow::TTKPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing)
    : TTKPopupWindow(parentView, item, customizing, &TTKPopupWindow::CreateView) {}

TTKPopupWindow::TTKPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing,
                               TTKPopupViewClass viewClass)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    // The pop-up neither activates nor takes focus, so the window that was active stays active
    // while the menu is open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(kInitialSize);
    setFont(parentView ? parentView->ViewFont() : KitSettings().MenuFont());
    // A submenu belongs to the window its menu belongs to; the first pop-up to the window that was
    // active when it opened.
    QWidget* parentTop = parentView && parentView->Window() ? parentView->Window()->window() : nullptr;
    // A submenu copies its parent pop-up's owner, so every window in a chain shares the root's
    // owner. The active window is used only when it is not itself a pop-up; otherwise owner_ stays
    // unset.
    if (const auto* parentPopup = qobject_cast<TTKPopupWindow*>(parentTop))
        owner_ = parentPopup->OwnerWindow();
    else if (parentTop)
        owner_ = parentTop;
    else if (QWidget* active = QApplication::activeWindow(); !qobject_cast<TTKPopupWindow*>(active))
        owner_ = active;
    auto* content = new PopupContent(this);
    content->move(kFrame, kFrame);
    content->setAttribute(Qt::WA_AlwaysShowToolTips);
    content_ = content;
    // The view is created with the window as its parent object, so releasing it here leaves the
    // window to free it.
    view_ = viewClass(*this, parentView, item, customizing).release();
    content->SetView(view_);
    // A toolbar-style view takes the button colour as its window colour, which PaintFlatPopupFrame
    // then fills with.
    if (view_->IsToolbarStyle()) {
        QPalette buttonFace = palette();
        buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
        setPalette(buttonFace);
    }
    // Accelerator display follows the parent view; a root pop-up starts with accelerators hidden.
    if (parentView) {
        view_->SetHideAccelsUntilKeyboard(parentView->HideAccelsUntilKeyboard());
        view_->SetAccelVisibility(parentView->AccelsVisible());
    } else {
        view_->SetAccelVisibility(false);
    }
    // Without a height limit until ShowSubmenuWindow knows the monitor it goes on.
    view_->Relayout();
}

TTKPopupWindow::~TTKPopupWindow() {
    // Open submenus are closed before the window's children, the view among them, are destroyed.
    view_->CloseSubmenus();
}

std::unique_ptr<TTKPopupWindow> TTKPopupWindow::Create(TTKView* parentView, TTKCustomItem* item,
                                                       bool customizing) {
    return std::make_unique<TTKPopupWindow>(parentView, item, customizing);
}

// The view is a child object of the window, which frees it.
std::unique_ptr<TTKPopupView> TTKPopupWindow::CreateView(TTKPopupWindow& window, TTKView* parentView,
                                                         TTKCustomItem* item, bool customizing) {
    return std::make_unique<TTKPopupView>(&window, parentView, item, &window.Content(), false, customizing,
                                          false);
}

// The default window factory for items; the result of PopupWindowClass is what ShowSubmenuWindow
// calls.
TTKPopupWindowClass TTKCustomItem::PopupWindowClass() const {
    return &TTKPopupWindow::Create;
}

void PaintFlatPopupFrame(QWidget& window) {
    QPainter painter(&window);
    const QPalette& p = window.palette();
    painter.fillRect(window.rect(), p.color(QPalette::Window));
    painter.setPen(p.color(QPalette::Shadow));
    // Qt's outline covers one pixel more than the rectangle's width and height, so shrinking it by
    // one keeps the right and bottom lines inside the window.
    painter.drawRect(window.rect().adjusted(0, 0, -1, -1));
}

void TTKPopupWindow::paintEvent(QPaintEvent*) {
    PaintFlatPopupFrame(*this);
}

bool TTKPopupWindow::event(QEvent* event) {
    // The animation sends this event when it finishes, so an animated window hears AnimationEnded
    // instead of ShownWithoutAnimation.
    if (event->type() == AnimationDoneEventType()) {
        TellShowing(*this, TTKPopupShowing::AnimationEnded);
        return true;
    }
    return QWidget::event(event);
}

void TTKPopupWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An animated window is told when its animation ends instead.
    const TTKPopupAnimation& animation = TTKPopupAnimation::Instance();
    // Reported also when the shared animation is busy with some other window.
    if (!animation.Running() || animation.Window() != this)
        TellShowing(*this, TTKPopupShowing::ShownWithoutAnimation);
}

TTKPopupWindow* ShowSubmenuWindow(TTKCustomItem& item, const TTKSubmenuRequest& request) {
    auto* parentView = qobject_cast<TTKView*>(request.parentView);
    std::unique_ptr<TTKPopupWindow> window = item.PopupWindowClass()(parentView, &item, request.customizing);

    TTKPopupPlacement placement;
    placement.hasParentView = parentView != nullptr;
    placement.point = request.point;
    placement.alignment = request.alignment;
    placement.asSubmenu = request.positionAsSubmenu;
    placement.dropRightAligned = KitSettings().MenuDropAlignment();
    placement.nx = TTKPopupWindow::kFrame;
    placement.ny = TTKPopupWindow::kFrame;
    // Without a selected parent viewer, a 1×1 rectangle at the request point decides the monitor.
    QRect anchor(request.point, QSize(1, 1));
    if (parentView && parentView->Window()) {
        QWidget* parentWindow = parentView->Window();
        // Viewer rectangles are in the parent window's coordinates; placement works in global
        // screen coordinates.
        const auto global = [parentWindow](const QRect& r) {
            return QRect(parentWindow->mapToGlobal(r.topLeft()), r.size());
        };
        if (const TTKItemViewer* viewer = parentView->Selected())
            anchor = placement.parent = global(viewer->BoundsRect());
        placement.parentVertical = parentView->Orientation() == TTKOrientation::Vertical;
        placement.parentOppositeSide = parentView->OpensSubmenusLeft();
        for (int i = 0; i < parentView->ViewerCount(); ++i)
            if (parentView->Viewers(i)->Shown())
                placement.parentViewers.push_back(global(parentView->Viewers(i)->BoundsRect()));
    }
    placement.monitor = KitSettings().MonitorRectForRect(anchor, false);
    // Taller than its monitor it scrolls, whichever monitor the parent window starts on.
    window->View().SetLargestHeight(placement.monitor.height() - 2 * TTKPopupWindow::kFrame);
    window->View().Relayout();
    // Read after the height-limited relayout, so placement uses the final size.
    placement.size = window->size();
    const TTKPopupPlace place = item.PlacePopup(placement, PopupStartPosition(placement));
    window->move(place.position);
    window->View().SetOpensSubmenusLeft(place.oppositeSide);
    if (request.selectFirst)
        window->View().SetSelection(window->View().FirstSelectable());
    // A menu opened from the keyboard (its first item selected) appears at once, and so does every
    // submenu of a view after its first one has closed.
    const bool fade = KitSettings().MenuFadeOn();
    const bool animationAllowed = !parentView || !parentView->NoOpenAnimation();
    // Animation needs all of these: the parent allows it, nothing is preselected, settings enable
    // it, there is a fade or a slide direction (0 meaning none), and the window does not refuse
    // AnimationStart. The refusal is asked last, so it is only sent when the window would
    // otherwise animate.
    if (animationAllowed && !window->View().Selected() && KitSettings().MenuAnimationOn() &&
        (fade || place.direction != 0) && !RefusesAnimation(*window))
        ShowWithPopupSound(*window, [&window, fade, &place] {
            TTKPopupAnimation::Instance().Start(*window, kOpenAnimationMs, fade, place.direction);
        });
    else
        ShowWithPopupSound(*window, [&window] { window->show(); });
    // The caller takes ownership of the shown window.
    return window.release();
}

void ShowWithPopupSound(QWidget& window, const std::function<void()>& show) {
    TTKSettings& settings = KitSettings();
    const QString sound = QStringLiteral("MenuPopup");
    if (!settings.SoundEventEnabled(sound)) {
        show();
        return;
    }
    // The first sound of the process may keep the sound layer busy waking up: the menu comes first.
    static bool soundPlayedBefore = false;
    if (soundPlayedBefore) {
        settings.PlaySoundEvent(sound);
        show();
        return;
    }
    // On the first sound the window is shown and repainted synchronously before playing. The
    // repaint is skipped when showing left the window hidden.
    soundPlayedBefore = true;
    show();
    if (window.isVisible())
        window.repaint();
    settings.PlaySoundEvent(sound);
}

} // namespace quarn
