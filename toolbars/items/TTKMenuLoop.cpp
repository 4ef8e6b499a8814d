#include "toolbars/items/TTKMenuLoop.h"

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKToolbarLoop.h"
#include "toolbars/items/TTKView.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quarn {

namespace {

constexpr int kScrollInterval = 100;
// No mouse position seen yet in this loop: the first move always counts as one.
constexpr QPoint kNoMousePosition(INT_MIN, INT_MIN);

// The window whose status bar shows the application's hint while the menu is open.
QWidget* HintWindow(const TTKView& root) {
    QWidget* top = root.Window() ? root.Window()->window() : nullptr;
    if (const auto* popup = qobject_cast<TTKPopupWindow*>(top))
        return popup->OwnerWindow();
    return top;
}

// The keys that open a window's own menu from its menu bar.
bool IsWindowMenuKey(const QString& text) {
    return text == QLatin1String(" ") || text == QLatin1String("-");
}

// A mouse event kept for later, by value: a kept QMouseEvent shares its point with the events made after
// it, and its position would follow theirs.
struct KeptMouseEvent {
    QEvent::Type type;
    QPointF global;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

KeptMouseEvent Keep(const QMouseEvent& event) {
    return {event.type(), event.globalPosition(), event.button(), event.buttons(), event.modifiers()};
}

std::unique_ptr<QMouseEvent> EventFor(const QWindow& window, const KeptMouseEvent& kept) {
    return std::make_unique<QMouseEvent>(kept.type, window.mapFromGlobal(kept.global), kept.global,
                                         kept.button, kept.buttons, kept.modifiers);
}

// One run of the loop: an application event filter that applies the menu rules to every key and mouse
// event while a nested event loop waits for the end.
class MenuLoop : public QObject, private ITTKMenuLoopControl {
public:
    MenuLoop(TTKView& root, const TTKMenuLoopStart& start)
        : root_(&root), trackRightButton_(start.trackRightButton) {
        // A toolbar at the root brings the rules of a bar.
        if (root.IsToolbarStyle()) {
            ITTKMenuLoopControl& control = *this;
            toolbar_ = std::make_unique<TTKToolbarLoop>(control, root, start);
        }
        const bool selectFirst = start.selectFirst;
        openTimer_.setSingleShot(true);
        connect(&openTimer_, &QTimer::timeout, this, [this] { OpenTimerElapsed(); });
        closeTimer_.setSingleShot(true);
        connect(&closeTimer_, &QTimer::timeout, this, [this] { CloseTimerElapsed(); });
        scrollTimer_.setInterval(kScrollInterval);
        connect(&scrollTimer_, &QTimer::timeout, this, [this] { ScrollTimerElapsed(); });
        root.ValidatePositions();
        // Each loop's first submenu of the root may animate again.
        root.SetNoOpenAnimation(false);
        if (selectFirst && !root.Selected())
            root.SetSelection(root.FirstSelectable());
    }

    TTKMenuOutcome Run() {
        QWidget* window = root_->Window();
        if (!window || !window->isVisible())
            return outcome_;
        delay_ = KitSettings().MenuOpenDelay();
        held_ = QGuiApplication::mouseButtons();
        hintWindow_ = HintWindow(*root_);
        qApp->installEventFilter(this);
        BeginLoopCapture(*window);
        captured_ = true;
        if (toolbar_)
            toolbar_->Started();
        if (!done_)
            loop_.exec();
        Leave();
        qApp->removeEventFilter(this);
        ReplayPressOutside();
        return outcome_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // What the windows the loop hides send while the press that ends it is handled is nobody's input.
        if (left_)
            return !handling_ && HoldBehindPressOutside(*event);
        const QScopedValueRollback<bool> handling(handling_, true);
        return Filter(watched, event);
    }

private:
    bool Filter(QObject* watched, QEvent* event) {
        if (MenuLoopPaused())
            return false;
        // The loop lives only while the grab is still the kit's.
        if (!root_ || QWidget::mouseGrabber() != root_->Window()) {
            End();
            return false;
        }
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            // The event carries the state the application has just gone into.
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
                Qt::ApplicationActive)
                End();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            return true;
        case QEvent::KeyPress:
            Key(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseMove:
            held_ = static_cast<QMouseEvent*>(event)->buttons();
            if (!toolbar_ || !toolbar_->Move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                MouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            held_ = static_cast<QMouseEvent*>(event)->buttons();
            if (!toolbar_ || !toolbar_->Press(*static_cast<QMouseEvent*>(event)))
                Press(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            held_ = static_cast<QMouseEvent*>(event)->buttons();
            if (!toolbar_ || !toolbar_->Release(*static_cast<QMouseEvent*>(event)))
                Release(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Wheel:
            Wheel(*static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
        AfterMessage();
        return true;
    }

    // What a toolbar's rules may do.
    void EndLoop() override { End(); }
    void ChooseItem(TTKCustomItem& item, bool playSound) override {
        outcome_.playSound = playSound;
        Finish(TTKMenuOutcome::Kind::Click, &item);
    }
    void EndWithPress(const QMouseEvent& event) override {
        pressOutside_ = Keep(event);
        End();
    }
    TTKView* InnermostView() const override { return Innermost(); }
    TTKView* ViewAtPoint(const QPoint& global, QPoint& local) const override { return ViewAt(global, local); }

    // The menu closes the moment the loop is decided, not when the event that decided it has returned.
    void End() {
        done_ = true;
        loop_.quit();
        Leave();
    }

    void Leave() {
        if (left_)
            return;
        left_ = true;
        // A press that goes on keeps the mouse events behind it until it has gone out.
        if (!pressOutside_)
            qApp->removeEventFilter(this);
        StopSubmenuTimers();
        scrollTimer_.stop();
        if (captured_)
            EndLoopCapture();
        ShowHint({});
        if (!root_)
            return;
        root_->CloseSubmenus();
        if (root_->IsPopup() && root_->Window())
            root_->Window()->window()->hide();
    }

    // After each message the application's hint is the long hint of the innermost selected item.
    void AfterMessage() {
        if (left_)
            return;
        for (TTKView* view = Innermost(); view; view = view->ParentView()) {
            if (view->Selected()) {
                ShowHint(view->Selected()->Item().LongHint());
                return;
            }
            if (view == root_)
                break;
        }
        ShowHint({});
    }

    void ShowHint(const QString& text) {
        if (text == hint_)
            return;
        hint_ = text;
        if (hintWindow_) {
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(hintWindow_, &tip);
        }
    }

    Qt::MouseButtons TrackedButtons() const {
        return trackRightButton_ ? Qt::LeftButton | Qt::RightButton : Qt::MouseButtons(Qt::LeftButton);
    }

    TTKView* Innermost() const {
        TTKView* view = root_;
        while (view && view->OpenView())
            view = view->OpenView();
        return view;
    }

    // The view of the loop whose window holds the global point, innermost first.
    TTKView* ViewAt(const QPoint& global, QPoint& local) const {
        for (TTKView* view = Innermost(); view; view = view->ParentView()) {
            QWidget* window = view->Window();
            if (window && window->isVisible()) {
                local = window->mapFromGlobal(global);
                if (window->rect().contains(local))
                    return view;
            }
            if (view == root_)
                break;
        }
        return nullptr;
    }

    bool IsRootToolbar(const TTKView& view) const { return &view == root_ && view.IsToolbarStyle(); }

    void Finish(TTKMenuOutcome::Kind kind, TTKCustomItem* item) {
        outcome_.kind = kind;
        outcome_.item = item;
        End();
    }

    // The item becomes the loop's click; a button of the root toolbar clicks without the menu sound.
    void Choose(TTKView& view, TTKItemViewer* viewer, TTKCustomItem& item) {
        view.MarkUsed(viewer);
        outcome_.playSound = !IsRootToolbar(view);
        Finish(TTKMenuOutcome::Kind::Click, &item);
    }

    // ENTER or a unique accelerator: open a submenu, or choose the item.
    void Execute(TTKView& view) {
        TTKItemViewer* viewer = view.Selected();
        if (!viewer || !viewer->Item().Enabled()) {
            End();
            return;
        }
        TTKCustomItem& item = viewer->Item();
        if (viewer->HasSubmenu() && (item.StyleBits() & tbis::Combo) == 0) {
            view.OpenSelectedSubmenu(true);
            return;
        }
        if ((item.StyleBits() & tbis::Selectable) == 0) {
            End();
            return;
        }
        Choose(view, viewer, item);
    }

    // ---- keys ----

    // The decision of a viewer's own input; true when the loop's rules are not wanted.
    bool Answered(TTKViewerInput answer) {
        if (answer == TTKViewerInput::EndLoop)
            End();
        return answer != TTKViewerInput::Pass;
    }

    void Wheel(const QWheelEvent& event) {
        QPoint local;
        TTKView* view = ViewAt(event.globalPosition().toPoint(), local);
        if (TTKItemViewer* viewer = view ? view->ViewerAtPoint(local) : nullptr) {
            const QPoint at = ViewerLocalPoint(*viewer, local);
            Answered(viewer->WheelAt(event.angleDelta().y(), at.x(), at.y()));
        }
    }

    void Key(const QKeyEvent& event) {
        QToolTip::hideText();
        // A key pressed while the mouse chooses would fight it; only help is always there.
        if ((held_ & TrackedButtons()) != 0 && event.key() != Qt::Key_F1)
            return;
        TTKView* view = Innermost();
        if (!view)
            return;
        view->SetAccelVisibility(true);
        if (TTKItemViewer* selected = view->Selected();
            selected && Answered(selected->HandleKey(event.key(), event.modifiers())))
            return;
        if (root_->HandleRootLoopKey(event, *view))
            return;
        const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
        switch (event.key()) {
        case Qt::Key_Tab:
            view->StepSelection(!shift);
            return;
        case Qt::Key_Backtab:
        case Qt::Key_Up:
            view->StepSelection(false);
            return;
        case Qt::Key_Down:
            view->StepSelection(true);
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            view->SetSelection(nullptr);
            view->StepSelection(event.key() == Qt::Key_Home);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Execute(*view);
            return;
        case Qt::Key_Alt:
        case Qt::Key_F10:
            End();
            return;
        case Qt::Key_Escape:
            // At the root the menu ends; in a submenu only that pop-up closes.
            if (view == root_)
                End();
            else if (TTKView* parent = view->ParentView())
                parent->CloseSubmenus();
            return;
        case Qt::Key_Left:
            // The menu's own pop-up stays: LEFT closes submenus only.
            if (view != root_)
                if (TTKView* parent = view->ParentView())
                    parent->CloseSubmenus();
            return;
        case Qt::Key_Right:
            if (view->Selected() && view->Selected()->HasSubmenu())
                view->OpenSelectedSubmenu(true);
            return;
        case Qt::Key_F1:
            for (TTKView* v = view; v; v = v->ParentView()) {
                if (v->Selected() && v->Selected()->Item().HelpContext() != 0) {
                    Finish(TTKMenuOutcome::Kind::Help, &v->Selected()->Item());
                    return;
                }
                if (v == root_)
                    break;
            }
            return;
        default:
            break;
        }
        const QString text = event.text();
        if (text.isEmpty() || !text.front().isPrint())
            return;
        bool onlyOne = false;
        if (TTKItemViewer* hit = view->FindAccelTarget(view->Selected(), text.front(), false, onlyOne)) {
            view->SetSelection(hit);
            view->RevealSelection();
            if (onlyOne)
                Execute(*view);
            return;
        }
        // The window menu's key at the bar: that menu is the window manager's, so the menu just ends.
        if (IsRootToolbar(*view) && IsWindowMenuKey(text) && QApplication::activeWindow()) {
            Finish(TTKMenuOutcome::Kind::SystemMenu, nullptr);
            return;
        }
        QApplication::beep();
    }

    // ---- hot tracking and the submenu timers ----

    void StopSubmenuTimers() {
        openTimer_.stop();
        closeTimer_.stop();
    }

    void MouseMove(const QPoint& global) {
        if (global == lastMouse_)
            return;
        lastMouse_ = global;
        HotTrack(global);
    }

    // The row under the mouse becomes the selection in its view; the views it left give theirs up,
    // except the row whose submenu is open.
    void HotTrack(const QPoint& global) {
        QPoint local;
        TTKView* hot = ViewAt(global, local);
        MouseOverViewer(hot ? hot->ViewerAtPoint(local) : nullptr, local);
        TrackScrollArrows(hot, local);
        // Entering a submenu re-selects, in its parent, the row that opened it; the parent's timers stop.
        if (TTKView* parent = hot && hot != root_ ? hot->ParentView() : nullptr;
            parent && parent->OpenView() == hot) {
            parent->SetSelection(parent->OpenViewer());
            if (timerView_ == parent)
                StopSubmenuTimers();
        }
        for (TTKView* view = Innermost(); view; view = view->ParentView()) {
            TTKItemViewer* under = view == hot ? view->ViewerAtPoint(local) : nullptr;
            if (under)
                view->SetSelection(under);
            else if (view->IsPopup() && view->Selected() && view->Selected() != view->OpenViewer())
                view->SetSelection(nullptr);
            if (view == hot && under != hotViewer_) {
                hotViewer_ = under;
                if (under)
                    Rest(*view, *under);
            }
            if (view == root_)
                break;
        }
        if (!hot)
            hotViewer_ = nullptr;
    }

    // The mouse came to rest on a row: switch submenus, at once in toolbar style, else after the delay.
    void Rest(TTKView& view, TTKItemViewer& viewer) {
        if (&viewer == view.OpenViewer()) {
            if (timerView_ == &view)
                StopSubmenuTimers();
            return;
        }
        if (!view.OpenViewer() && !viewer.HasSubmenu())
            return;
        if (view.IsToolbarStyle()) {
            StopSubmenuTimers();
            view.OpenSelectedSubmenu(false);
            return;
        }
        if (timerView_ != &view)
            StopSubmenuTimers();
        timerView_ = &view;
        // The open timer also closes what is open; the close timer only runs for rows without submenu.
        if (viewer.HasSubmenu())
            openTimer_.start(delay_);
        else if (!openTimer_.isActive())
            closeTimer_.start(delay_);
    }

    void OpenTimerElapsed() {
        closeTimer_.stop();
        if (!timerView_ || timerView_->Selected() == timerView_->OpenViewer())
            return;
        // Closes the open submenu and opens the selected row's when it is enabled.
        timerView_->OpenSelectedSubmenu(false);
        AfterMessage();
    }

    void CloseTimerElapsed() {
        if (!timerView_)
            return;
        timerView_->CloseSubmenus();
        AfterMessage();
    }

    void TrackScrollArrows(TTKView* view, const QPoint& local) {
        const bool overTop =
            view && view->IsPopup() && view->TopArrowShown() && local.y() < kScrollArrowHeight;
        const bool overBottom = view && view->IsPopup() && view->BottomArrowShown() &&
                                local.y() >= view->TotalSize().height() - kScrollArrowHeight;
        if (!overTop && !overBottom) {
            scrollTimer_.stop();
            return;
        }
        if (scrollTimer_.isActive() && scrollView_ == view && scrollDown_ == overBottom)
            return;
        scrollView_ = view;
        scrollDown_ = overBottom;
        scrollTimer_.start();
    }

    void ScrollTimerElapsed() {
        if (!scrollView_ || !(scrollDown_ ? scrollView_->BottomArrowShown() : scrollView_->TopArrowShown())) {
            scrollTimer_.stop();
            return;
        }
        scrollView_->ScrollStep(scrollDown_);
    }

    // ---- buttons ----

    void Press(const QMouseEvent& event) {
        QToolTip::hideText();
        const Qt::MouseButton button = event.button();
        const bool doubleClick = event.type() == QEvent::MouseButtonDblClick;
        // The middle button and right double clicks mean nothing to a menu.
        if ((button != Qt::LeftButton && button != Qt::RightButton) ||
            (doubleClick && button != Qt::LeftButton))
            return;
        const QPoint global = event.globalPosition().toPoint();
        QPoint local;
        TTKView* view = ViewAt(global, local);
        if (!view || PassesThroughRootToolbar(*view, local, button)) {
            // The menu closes and the press goes on to the widget under it.
            pressOutside_ = Keep(event);
            End();
            return;
        }
        if ((TrackedButtons() & button) == 0)
            return;
        root_->SetIgnoreFirstRelease(false);
        HotTrack(global);
        if (TTKItemViewer* viewer = view->ViewerAtPoint(local))
            PressAt(*view, *viewer, local, doubleClick);
    }

    // A left press on a root toolbar that hits no selectable item belongs to the toolbar's window.
    bool PassesThroughRootToolbar(const TTKView& view, const QPoint& local, Qt::MouseButton button) const {
        if (!IsRootToolbar(view) || button != Qt::LeftButton)
            return false;
        const TTKItemViewer* viewer = view.ViewerAtPoint(local);
        return !viewer || !viewer->Selectable() ||
               (viewer->Item().StyleBits() & tbis::ClicksPassThrough) != 0;
    }

    void PressAt(TTKView& view, TTKItemViewer& viewer, const QPoint& local, bool doubleClick) {
        const QPoint at = ViewerLocalPoint(viewer, local);
        const TTKViewerInput answer = viewer.PressAt(QGuiApplication::keyboardModifiers(), at.x(), at.y());
        // The viewer's own input loop may have seen the button go up.
        if (const std::optional<Qt::MouseButtons> buttons = ButtonsSeenInLastPause())
            held_ = *buttons;
        if (Answered(answer))
            return;
        TTKCustomItem& item = viewer.Item();
        if (!item.Enabled()) {
            if (IsRootToolbar(view))
                End();
            return;
        }
        if (viewer.InButtonArea(local.x() - viewer.BoundsRect().x(), local.y() - viewer.BoundsRect().y())) {
            // A menu row waits for the release; a button shows pushed until then.
            pressedViewer_ = &viewer;
            if (view.IsToolbarStyle())
                view.CloseSubmenus();
            return;
        }
        StopSubmenuTimers();
        view.OpenSelectedSubmenu(false);
        if (!doubleClick || (item.StyleBits() & tbis::Combo) != 0)
            return;
        if (TTKCustomItem* chosen = item.DefaultSubitem()) {
            outcome_.playSound = true;
            Finish(TTKMenuOutcome::Kind::Click, chosen);
        }
    }

    void Release(const QMouseEvent& event) {
        const Qt::MouseButton button = event.button();
        if ((TrackedButtons() & button) == 0)
            return;
        const QPoint global = event.globalPosition().toPoint();
        HotTrack(global);
        QPoint local;
        TTKView* view = ViewAt(global, local);
        TTKItemViewer* viewer = view ? view->ViewerAtPoint(local) : nullptr;
        const TTKItemViewer* pressed = std::exchange(pressedViewer_, nullptr);
        const bool firstRelease = root_->IgnoreFirstRelease();
        root_->SetIgnoreFirstRelease(false);
        if (!viewer) {
            // A pop-up's empty area, or the release of the press that opened the menu, changes nothing.
            if ((view && view->IsPopup()) || firstRelease)
                return;
            End();
            return;
        }
        ReleaseAt(*view, *viewer, local, pressed);
    }

    void ReleaseAt(TTKView& view, TTKItemViewer& viewer, const QPoint& local, const TTKItemViewer* pressed) {
        if (&viewer == view.Selected()) {
            const QPoint at = ViewerLocalPoint(viewer, local);
            if (Answered(viewer.ReleaseAt(at.x(), at.y())))
                return;
        }
        TTKCustomItem& item = viewer.Item();
        if (&viewer != view.Selected() || !item.Enabled() ||
            (item.StyleBits() & tbis::ClicksPassThrough) != 0) {
            if (IsRootToolbar(view))
                End();
            return;
        }
        // Over a submenu's arrow the press has done all there is to do.
        if (!viewer.InButtonArea(local.x() - viewer.BoundsRect().x(), local.y() - viewer.BoundsRect().y()))
            return;
        if (view.IsToolbarStyle() && pressed != &viewer)
            return;
        Choose(view, &viewer, item);
    }

    // The events that come in the same batch as the press (a quick click's release) are delivered before
    // the loop has returned: held back, they follow the press instead of overtaking it.
    bool HoldBehindPressOutside(const QEvent& event) {
        if (!pressOutside_)
            return false;
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            heldBehindPress_.push_back(Keep(static_cast<const QMouseEvent&>(event)));
            return true;
        }
        default:
            return false;
        }
    }

    // The press goes to the window under it, which hands it on as it does the system's (the widget pressed
    // gets what follows until the button is up, as it would have without the menu). What came behind it is
    // queued first, so that a loop the press starts (a toolbar's, a drag's) sees the release.
    void ReplayPressOutside() {
        if (!pressOutside_)
            return;
        QWidget* target = QApplication::widgetAt(pressOutside_->global.toPoint());
        QWindow* window = target ? target->window()->windowHandle() : nullptr;
        if (!window)
            return;
        for (const KeptMouseEvent& held : heldBehindPress_)
            QCoreApplication::postEvent(window, EventFor(*window, held).release());
        heldBehindPress_.clear();
        const std::unique_ptr<QMouseEvent> press = EventFor(*window, *pressOutside_);
        QApplication::sendEvent(window, press.get());
    }

    QPointer<TTKView> root_;
    bool trackRightButton_;
    QEventLoop loop_;
    bool done_ = false;
    bool left_ = false;
    bool handling_ = false;
    bool captured_ = false;
    TTKMenuOutcome outcome_;
    int delay_ = 0;
    Qt::MouseButtons held_;
    QPoint lastMouse_ = kNoMousePosition;
    // Compared only: the row the mouse was last over and the one the last press went to.
    const TTKItemViewer* hotViewer_ = nullptr;
    const TTKItemViewer* pressedViewer_ = nullptr;
    QTimer openTimer_;
    QTimer closeTimer_;
    QPointer<TTKView> timerView_;
    QTimer scrollTimer_;
    QPointer<TTKView> scrollView_;
    bool scrollDown_ = false;
    QPointer<QWidget> hintWindow_;
    QString hint_;
    std::optional<KeptMouseEvent> pressOutside_;
    std::vector<KeptMouseEvent> heldBehindPress_;
    std::unique_ptr<TTKToolbarLoop> toolbar_;
};

class KitFactory : public ITTKPopupFactory {
public:
    QWidget* CreateSubmenu(TTKCustomItem& item, const TTKSubmenuRequest& request) override {
        return ShowSubmenuWindow(item, request);
    }

    TTKMenuOutcome RunPopupMenu(TTKCustomItem& item, const QPoint& point, bool trackRightButton,
                                TTKPopupAlignment alignment) override {
        TTKSubmenuRequest request;
        request.point = point;
        request.alignment = alignment;
        // Through the item, so its OnPopup handlers fill the menu before it is laid out.
        QWidget* shown = item.ShowSubmenu(request);
        const std::unique_ptr<QWidget> owned(shown);
        auto* window = qobject_cast<TTKPopupWindow*>(shown);
        if (!window)
            return {};
        window->View().SetIgnoreFirstRelease(true);
        return RunMenuLoop(window->View(), false, trackRightButton);
    }
};

} // namespace

TTKMenuOutcome RunMenuLoop(TTKView& rootView, bool selectFirst, bool trackRightButton) {
    TTKMenuLoopStart start;
    start.selectFirst = selectFirst;
    start.trackRightButton = trackRightButton;
    return RunMenuLoop(rootView, start);
}

TTKMenuOutcome RunMenuLoop(TTKView& rootView, const TTKMenuLoopStart& start) {
    MenuLoop loop(rootView, start);
    return loop.Run();
}

ITTKPopupFactory& KitPopupFactory() {
    static KitFactory factory;
    return factory;
}

} // namespace quarn
