/*
 * Gives toolbars their docked, floating and plain states and moves them between these states.
 * SetParent is the single path: it keeps the window hidden and both docks' arrangement held while
 * it reparents, updates each dock's list, disposes of a floating form left behind and fires the
 * dock-change events in order. Visibility combines the visibleWish_ set through setVisible with a
 * hidden_ counter; floating, the application's activation and the owning form's state also count.
 * A message hook feeds activation and form moves into UpdateVisibility. Arrange defers itself
 * while disableArrange_ is nonzero and runs once when EnableArrange brings the count back to zero.
 */
#include "toolbars/docks/TTKCustomDockableWindow.h"

#include "controls/ButtonGlyph.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKHooks.h"
#include "toolbars/items/TTKSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>

namespace quarn {

namespace {

// Floating windows follow the application's activation and their forms' showing, hiding and moving.
// They go with their form as its children, so a destroyed form needs no handling here.
void FollowFormsHook(const THookEvent& event) {
    // Every dockable window in the application is told, whether docked or not.
    if (event.kind == THookKind::AppActivation) {
        // Docked ones too: they may float later.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* window = qobject_cast<TTKCustomDockableWindow*>(widget)) {
                window->ApplicationActivationChanged(event.active);
            }
        }
        return;
    }
    // Floating forms are skipped as targets; only other top-level windows' moves, shows and hides
    // are followed.
    if (event.kind != THookKind::WindowPosChanged || !IsTopLevelWindowEvent(event) ||
        qobject_cast<TTKFloatingWindowParent*>(event.target)) {
        return;
    }
    // Floating forms are direct children of the form they float over, so only those need their
    // visibility checked again.
    const auto floating = event.target->findChildren<TTKFloatingWindowParent*>(Qt::FindDirectChildrenOnly);
    for (TTKFloatingWindowParent* form : floating) {
        if (form->DockableWindow()) {
            form->DockableWindow()->UpdateVisibility();
        }
    }
}

constexpr THookKinds kFollowedKinds =
    HookKindBit(THookKind::AppActivation) | HookKindBit(THookKind::WindowPosChanged);

// Holds a dock's arrangement back for a scope and runs a pending one at its end.
class DockArrangeBracket {
public:
    // The dock is held in a QPointer, so a dock destroyed within the scope is not re-enabled.
    explicit DockArrangeBracket(TTKDock* dock) : dock_(dock) {
        if (dock_) {
            dock_->DisableArrange();
        }
    }
    ~DockArrangeBracket() {
        if (dock_) {
            dock_->EnableArrange();
        }
    }
    DockArrangeBracket(const DockArrangeBracket&) = delete;
    DockArrangeBracket& operator=(const DockArrangeBracket&) = delete;

private:
    QPointer<TTKDock> dock_;
};

} // namespace

TTKCustomDockableWindow::TTKCustomDockableWindow(QWidget* parent)
    : QWidget(parent), applicationActive_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
    // Mouse tracking delivers move events without a button held.
    setMouseTracking(true);
    SubscribeMessageHook(&FollowFormsHook, kFollowedKinds);
    if (auto* dock = qobject_cast<TTKDock*>(parent)) {
        currentDock_ = dock;
        docked_ = true;
        // useLastDock_ still holds its member default here, which is true.
        if (useLastDock_) {
            lastDock_ = dock;
        }
        dock->AddToDockList(this);
    }
}

TTKCustomDockableWindow::~TTKCustomDockableWindow() {
    UnsubscribeMessageHook(&FollowFormsHook);
    DetachFromDocks();
    // floatParent_ and the form's back pointer are cleared first, so nothing reaches this
    // half-destroyed window through the form.
    if (TTKFloatingWindowParent* form = floatParent_) {
        floatParent_ = nullptr;
        form->window_ = nullptr;
        if (parentWidget() == form) {
            // With the flag set, a setVisible call during the reparent goes straight to QWidget
            // and leaves visibleWish_ alone; the flag is not reset because the object is going
            // away.
            applyingVisibility_ = true;
            QWidget::setParent(nullptr);
        }
        form->hide();
        form->deleteLater();
    }
}

void TTKCustomDockableWindow::DetachFromDocks() {
    if (currentDock_) {
        currentDock_->RemoveFromDockList(this);
    }
    // The last dock keeps the window listed even while it is elsewhere, so both lists must be
    // left.
    if (lastDock_ && lastDock_ != currentDock_) {
        lastDock_->RemoveFromDockList(this);
    }
}

void TTKCustomDockableWindow::DockDestroying(TTKDock* dock) {
    if (currentDock_ == dock) {
        currentDock_ = nullptr;
        docked_ = false;
        // -1 means no row has been given by a dock.
        effectiveRow_ = -1;
    }
    if (lastDock_ == dock) {
        lastDock_ = nullptr;
    }
    if (defaultDock_ == dock) {
        defaultDock_ = nullptr;
    }
}

void TTKCustomDockableWindow::FloatParentDestroying(TTKFloatingWindowParent* form) {
    if (floatParent_ == form) {
        floatParent_ = nullptr;
        floating_ = false;
    }
}

// Visibility.

void TTKCustomDockableWindow::setVisible(bool visible) {
    // Visibility changes made by this class itself go straight through without touching the wish
    // or firing OnVisibleChanged.
    if (applyingVisibility_) {
        QWidget::setVisible(visible);
        return;
    }
    const bool changed = visibleWish_ != visible;
    visibleWish_ = visible;
    UpdateVisibility();
    // The event fires only when the wish changes, even though visibility is applied again on every
    // call.
    if (changed && OnVisibleChanged) {
        OnVisibleChanged(this);
    }
}

void TTKCustomDockableWindow::SetWidgetVisible(bool visible) {
    // The previous flag is restored, not cleared, so a call nested inside another reparent keeps
    // bypassing.
    const bool wasApplying = applyingVisibility_;
    applyingVisibility_ = true;
    QWidget::setVisible(visible);
    applyingVisibility_ = wasApplying;
}

bool TTKCustomDockableWindow::ShouldBeVisible() const {
    // Example: a floating window in fmOnTopOfParentForm whose form is minimized is hidden, even
    // while the wish is true and hidden_ is 0.
    if (!visibleWish_ || hidden_ > 0) {
        return false;
    }
    if (!floating_) {
        return true;
    }
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    if (floatingMode_ == fmOnTopOfParentForm) {
        const QWidget* form = OwningForm();
        if (!form || !form->isVisible() || form->isMinimized() || state == Qt::ApplicationHidden ||
            state == Qt::ApplicationSuspended) {
            return false;
        }
    }
    return !hideWhenInactive_ || applicationActive_;
}

void TTKCustomDockableWindow::ApplicationActivationChanged(bool active) {
    if (applicationActive_ != active) {
        applicationActive_ = active;
        UpdateVisibility();
    }
}

void TTKCustomDockableWindow::UpdateVisibility() {
    // The widget follows only the wish and the hidden count; the floating rules are applied to the
    // floating form through SetShouldShow.
    SetWidgetVisible(visibleWish_ && hidden_ == 0);
    if (docked_ && currentDock_) {
        currentDock_->UpdateVisibleList(this);
    }
    if (floating_ && floatParent_) {
        const bool show = ShouldBeVisible();
        // Hiding the active window hands activation on, as the system would.
        if (!show && floatParent_->isActiveWindow()) {
            if (QWidget* form = OwningForm()) {
                form->activateWindow();
            }
        }
        floatParent_->SetShouldShow(show);
    }
}

void TTKCustomDockableWindow::AddHidden() {
    // The count nests; only the step from 0 to 1 and back changes what is shown.
    if (++hidden_ == 1) {
        UpdateVisibility();
    }
}

void TTKCustomDockableWindow::RemoveHidden() {
    QUARN_ASSERT(hidden_ > 0, "TTKDockableWindow");
    if (--hidden_ == 0) {
        UpdateVisibility();
    }
}

// Arrangement.

void TTKCustomDockableWindow::EnableArrange() {
    QUARN_ASSERT(disableArrange_ > 0, "TTKDockableWindow");
    // A request made while arrangement was held runs once, when the last hold is released.
    if (--disableArrange_ == 0 && arrangeNeeded_) {
        Arrange();
    }
}

void TTKCustomDockableWindow::Arrange() {
    if (disableArrange_ > 0) {
        // Remembered so EnableArrange can run it later.
        arrangeNeeded_ = true;
        return;
    }
    arrangeNeeded_ = false;
    // Docked, the dock places the window; floating, the window takes its content size and the form
    // fits around it; plain, it resizes only with autoResize_.
    if (docked_ && currentDock_) {
        currentDock_->ArrangeRows();
    } else if (floating_ && floatParent_) {
        resize(CalculateSize(true, ocFloating, nullptr));
        floatParent_->FitToWindow();
    } else if (autoResize_) {
        resize(CalculateSize(true, ocNotDocked, nullptr));
    }
    ArrangeDone();
}

void TTKCustomDockableWindow::ApplyPlace(const QRect& rect) {
    // updatingBounds_ is nonzero exactly while this placement's setGeometry runs.
    ++updatingBounds_;
    setGeometry(rect);
    --updatingBounds_;
}

// Docking.

QWidget* TTKCustomDockableWindow::OwningForm() const {
    if (floating_ && floatParent_) {
        return floatParent_->OwningForm();
    }
    QWidget* top = window();
    // A top-level window has no owning form.
    if (top == this) {
        return nullptr;
    }
    // Inside a floating form even without floating_ set, the form's owner is still the owner.
    if (auto* form = qobject_cast<TTKFloatingWindowParent*>(top)) {
        return form->OwningForm();
    }
    return top;
}

void TTKCustomDockableWindow::CreateFloatParentIfNeeded(QWidget* form) {
    // A form already made for this owner is reused.
    if (floatParent_ && floatParent_->OwningForm() == form) {
        return;
    }
    // A previous form that still holds the window is not deleted here.
    if (floatParent_ && parentWidget() != floatParent_) {
        floatParent_->deleteLater();
    }
    // The form owns it as a child, so it goes with the form.
    floatParent_ = CreateFloatParent(*form);
}

TTKFloatingWindowParent* TTKCustomDockableWindow::CreateFloatParent(QWidget& form) {
    return new TTKFloatingWindowParent(*this, form);
}

void TTKCustomDockableWindow::SetParent(QWidget* newParent) {
    auto* newDock = qobject_cast<TTKDock*>(newParent);
    const bool newFloating = newParent && newParent == floatParent_.data();
    // Same parent: only the state flags are brought in line with it, and no events fire.
    if (newParent == parentWidget()) {
        currentDock_ = newDock;
        docked_ = newDock != nullptr;
        floating_ = newFloating;
        return;
    }
    if (newParent) {
        if (OnDockChanging) {
            OnDockChanging(this, newFloating, newDock);
        }
        if (OnRecreating) {
            OnRecreating(this);
        }
    }
    // The old state is kept for the rollback in the catch block.
    TTKDock* oldDock = docked_ ? currentDock_.data() : nullptr;
    const bool oldDocked = docked_;
    const bool oldFloating = floating_;
    TTKFloatingWindowParent* oldFloatParent = oldFloating ? floatParent_.data() : nullptr;

    // The window stays hidden for the whole move; RemoveHidden after the arrangement shows it
    // again.
    AddHidden();
    if (newParent && OnDockChangingHidden) {
        OnDockChangingHidden(this, newFloating, newDock);
    }
    {
        // Both docks hold arrangement until the closing brace; the brackets also release when an
        // exception unwinds.
        DockArrangeBracket oldBracket(oldDock);
        DockArrangeBracket newBracket(newDock);
        try {
            BeforeParentChange(newFloating, newDock);
            if (oldDock) {
                // A last dock kept by useLastDock_ keeps the window in its dock list so the window
                // can return there.
                if (!(useLastDock_ && lastDock_ == oldDock)) {
                    oldDock->RemoveFromDockList(this);
                }
                oldDock->RemoveFromVisibleList(this);
            }
            const bool wasApplying = applyingVisibility_;
            applyingVisibility_ = true;
            // The flag makes any visibility change caused by reparenting bypass the wish.
            QWidget::setParent(newParent);
            applyingVisibility_ = wasApplying;
        } catch (...) {
            currentDock_ = oldDock;
            docked_ = oldDocked;
            floating_ = oldFloating;
            RemoveHidden();
            throw;
        }
        currentDock_ = newDock;
        docked_ = newDock != nullptr;
        floating_ = newFloating;
        effectiveRow_ = -1;
        if (newFloating) {
            move(floatParent_->ClientOrigin());
        }
        // The floating form left behind goes, unless a smooth drag may bring the window back into it.
        if (oldFloatParent && newParent != oldFloatParent && !draggingSmoothly_) {
            if (floatParent_ == oldFloatParent) {
                floatParent_ = nullptr;
            }
            oldFloatParent->window_ = nullptr;
            oldFloatParent->hide();
            oldFloatParent->deleteLater();
        }
        // Dock-list membership: a new dock adds the window; floating keeps it in its last dock's
        // list when useLastDock_ is set.
        if (newDock) {
            if (useLastDock_ && !draggingSmoothly_) {
                SetLastDock(newDock);
            }
            newDock->AddToDockList(this);
        } else if (newFloating && useLastDock_ && lastDock_) {
            lastDock_->AddToDockList(this);
        } else if (!newFloating && lastDock_) {
            // A plain window belongs to no dock, not even its last one.
            lastDock_->RemoveFromDockList(this);
        }
        // Inside the brackets, so a docked arrangement waits until the docks are re-enabled.
        Arrange();
    }
    RemoveHidden();
    if (newParent) {
        if (OnRecreated) {
            OnRecreated(this);
        }
        if (OnDockChanged) {
            OnDockChanged(this);
        }
    }
}

void TTKCustomDockableWindow::SetFloating(bool value) {
    QWidget* form = OwningForm();
    if (!value) {
        if (floating_) {
            // Not floating already means nothing to undo.
            SetParent(form);
        }
        return;
    }
    if (!form) {
        // Floating needs a form to float over.
        throw EInvalidOperation(QString::fromLatin1(kTextNoParentWindow).arg(objectName()).toStdString());
    }
    if (floating_) {
        return;
    }
    CreateFloatParentIfNeeded(form);
    SetParent(floatParent_);
}

void TTKCustomDockableWindow::KeepOnScreen(bool always) {
    if (!floating_ || !floatParent_) {
        return;
    }
    const QSize size = floatParent_->size();
    const QRect formRect(floatingPosition_, size);
    const QRect work = KitSettings().MonitorRectForRect(formRect, true);
    // Without always, a form still touching the work area is left in place.
    if (work.isEmpty() || (!always && formRect.intersects(work))) {
        return;
    }
    int left = floatingPosition_.x();
    int top = floatingPosition_.y();
    // The far edges are clamped first and the near edges last, so a form larger than the work area
    // lines up with its top-left. Example: work area 0,0 to 1919,1079, size 200 x 100 at (2500,
    // -300) misses it and moves to (1720, 0).
    left = std::min(left, work.right() + 1 - size.width());
    top = std::min(top, work.bottom() + 1 - size.height());
    left = std::max(left, work.left());
    top = std::max(top, work.top());
    SetFloatingPosition(QPoint(left, top));
}

// Slots.

QSize TTKCustomDockableWindow::NonClientSize() const {
    if (!docked_ || !currentDock_) {
        return {0, 0};
    }
    // 4 pixels of border on each axis, plus the drag handle along the dock's length: a horizontal
    // dock with a handle of width h gives (4 + h, 4).
    QSize size(4, 4);
    if (currentDock_->AllowDrag()) {
        const int handle = DragHandleWidth(closeButtonWhenDocked_, dragHandleStyle_);
        if (currentDock_->IsVertical()) {
            size.rheight() += handle;
        } else {
            size.rwidth() += handle;
        }
    }
    return size;
}

bool TTKCustomDockableWindow::IsPointOverChild(const QPoint& clientPoint) const {
    // The point is relative to the client rectangle and is moved into window coordinates before
    // the lookup.
    const QPoint point = clientPoint + ClientRect().topLeft();
    const QWidget* child = childAt(point);
    return child && child->isVisible();
}

QRect TTKCustomDockableWindow::CloseButtonRect() const {
    if (!docked_ || !currentDock_) {
        return {};
    }
    return DockedFrameGeometry(size(), currentDock_->Position(), currentDock_->AllowDrag(),
                               closeButtonWhenDocked_, dragHandleStyle_)
        .closeButton;
}

void TTKCustomDockableWindow::FloatingMinMaxSize(QSize& minSize, QSize& maxSize) const {
    minSize = QSize(0, 0);
    maxSize = QSize(0, 0);
}

QSize TTKCustomDockableWindow::FloatingBorderSize() const {
    const int frame = FloatingFrameWidth(resizable_);
    return {frame, frame};
}

TTKFrameGeometry TTKCustomDockableWindow::DockedFrame() const {
    if (!docked_ || !currentDock_) {
        TTKFrameGeometry frame;
        frame.outer = size();
        frame.client = rect();
        return frame;
    }
    TTKFrameGeometry frame = DockedFrameGeometry(size(), currentDock_->Position(), currentDock_->AllowDrag(),
                                                 closeButtonWhenDocked_, dragHandleStyle_);
    // The close button comes from the virtual CloseButtonRect, so a derived window's override is
    // used here too.
    frame.closeButton = CloseButtonRect();
    return frame;
}

QRect TTKCustomDockableWindow::ClientRect() const {
    return DockedFrame().client;
}

int TTKCustomDockableWindow::HitTest(const QPoint& point) const {
    if (!docked_) {
        // Not docked there is no frame: a point inside the window is client, anything else
        // nowhere.
        return rect().contains(point) ? htClient : htNowhere;
    }
    return FrameHitTest(DockedFrame(), point);
}

// Dynamic notifications: nothing to do in the base.

void TTKCustomDockableWindow::BeforeParentChange(bool, TTKDock*) {}
void TTKCustomDockableWindow::ResizingStarting(int) {}
void TTKCustomDockableWindow::ResizingFinished(int) {}
void TTKCustomDockableWindow::ResizingTrack(int, QRect&) {}
void TTKCustomDockableWindow::ResizeApplying(const QRect&) {}
void TTKCustomDockableWindow::ResizeApplied(const QRect&) {}
void TTKCustomDockableWindow::ReadingPositionData(const TTKPositionCallbacks&) {}
void TTKCustomDockableWindow::ReadPositionDataDone(const TTKPositionCallbacks&) {}
void TTKCustomDockableWindow::WritingPositionData(const TTKPositionCallbacks&) {}

} // namespace quarn
