// The toolbar's keyboard activation, its mouse and the content widget its items live in.
#include "foundation/HintWindowU.h"
#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKTabOrder.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <memory>

namespace quarn {

namespace {

// The client area of a toolbar: it paints the view, passes the mouse to the toolbar and hosts the
// controls of control items.
class ToolbarContent : public QWidget {
public:
    explicit ToolbarContent(TTKCustomToolbar& toolbar) : QWidget(&toolbar), toolbar_(&toolbar) {
        // Tracking delivers moves without a pressed button, which hot tracking needs to follow the
        // pointer over items.
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        if (toolbar_ && toolbar_->View())
            toolbar_->View()->Paint(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (toolbar_)
            toolbar_->ContentPressed(event->position().toPoint(), event->button(), false);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (toolbar_)
            toolbar_->ContentPressed(event->position().toPoint(), event->button(), true);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (toolbar_)
            toolbar_->ContentMoved(event->position().toPoint());
    }
    void leaveEvent(QEvent*) override {
        if (toolbar_)
            toolbar_->ContentLeft();
    }
    bool event(QEvent* event) override {
        // Tooltips are replaced by the application's hint window showing the item's hint and
        // shortcut; returning true keeps Qt's own tooltip from appearing.
        if (event->type() == QEvent::ToolTip && toolbar_ && toolbar_->View()) {
            auto* help = static_cast<QHelpEvent*>(event);
            const TTKItemViewer* viewer = toolbar_->View()->ViewerAtPoint(help->pos());
            const QString hint = viewer ? viewer->Item().HintWithShortCut() : QString();
            // Any earlier hint is released first, so only one is shown at a time.
            ReleaseHint();
            if (!hint.isEmpty())
                ShowHint(*viewer, help->globalPos(), hint);
            return true;
        }
        if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::Hide)
            ReleaseHint();
        // The hint lasts while the pointer stays within the bounds of the item that showed it.
        if (event->type() == QEvent::MouseMove &&
            !hintRect_.contains(static_cast<QMouseEvent*>(event)->pos()))
            ReleaseHint();
        return QWidget::event(event);
    }
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        // A control put on the toolbar gets its item once it is made; a control that leaves takes its
        // items with it, the control itself stays its new owner's.
        if (event->added() || event->removed())
            QTimer::singleShot(0, this, [toolbar = toolbar_] {
                if (toolbar)
                    SyncControlItems(*toolbar);
            });
    }

private:
    // The item's hint in the application's hint window, below the pointer, until the pointer leaves the item.
    void ShowHint(const TTKItemViewer& viewer, const QPoint& global, const QString& hint) {
        if (!hint_)
            hint_ = CreateHintWindow();
        // The hint goes below the pointer by the arrow cursor's height, or by 16 pixels when the
        // pixmap reports no height.
        const int cursorHeight = QCursor(Qt::ArrowCursor).pixmap().height();
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        hint_->ActivateHint(global + QPoint(0, cursorHeight > 0 ? cursorHeight : 16), hint,
                            screen.isValid() ? screen.width() : 1024);
        // A non-null hintRect_ marks a hint as shown, and ReleaseHint relies on it to pair
        // removeEventFilter with the install below.
        hintRect_ = viewer.BoundsRect();
        // A key, click or wheel anywhere ends the hint, as it ends every other hint of the program.
        qApp->installEventFilter(this);
    }
    void ReleaseHint() {
        if (hint_ && !hintRect_.isNull()) {
            hint_->ReleaseHint();
            qApp->removeEventFilter(this);
        }
        hintRect_ = QRect();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ApplicationDeactivate:
            ReleaseHint();
            break;
        default:
            break;
        }
        // The filter only ends the hint and never consumes the event.
        return QWidget::eventFilter(watched, event);
    }

    static void SyncControlItems(TTKCustomToolbar& toolbar) {
        TTKRootItem& root = *toolbar.Items();
        std::vector<QWidget*> hosted;
        // Items are walked from the end because items are deleted during the walk.
        for (int i = root.Count() - 1; i >= 0; --i) {
            auto* item = qobject_cast<TTKControlItem*>(root.Items(i));
            if (!item)
                continue;
            // An item whose control is gone or now has another parent is deleted;
            // SetDontFreeControl keeps that delete from taking the control along, and the control
            // gets its tab order back.
            if (!item->Control() || item->Control()->parentWidget() != toolbar.Content()) {
                if (item->Control())
                    PutBackInTabOrder(*item->Control());
                item->SetDontFreeControl(true);
                delete item;
                continue;
            }
            hosted.push_back(item->Control());
        }
        // Each widget child of the content that is not a window and not yet hosted gets a new
        // control item and leaves the tab order; non-widget children are skipped.
        for (QObject* child : toolbar.Content()->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control && !control->isWindow() &&
                std::find(hosted.begin(), hosted.end(), control) == hosted.end()) {
                TakeOutOfTabOrder(*control);
                root.AddNew<TTKControlItem>(control);
            }
        }
    }

    QPointer<TTKCustomToolbar> toolbar_;
    std::unique_ptr<IHintWindow> hint_;
    QRect hintRect_;
};

} // namespace

QWidget* CreateToolbarContent(TTKCustomToolbar& toolbar) {
    return new ToolbarContent(toolbar);
}

// ---- keyboard ----

bool TTKCustomToolbar::OpenByKeyboard(QChar key, bool primaryOnly) {
    // A loop already running, or a missing view, refuses the key so the loop is never entered
    // twice.
    if (inLoop_ || !view_)
        return false;
    view_->ValidatePositions();
    view_->SetAccelVisibility(true);
    TTKMenuLoopStart start;
    // A null key (Alt alone or F10) selects the first selectable item and runs the loop without
    // opening anything.
    if (key.isNull()) {
        TTKItemViewer* first = view_->FirstSelectable();
        if (!first)
            return false;
        view_->SetSelection(first);
        RunLoop(start);
        return true;
    }
    bool onlyOne = false;
    TTKItemViewer* hit = view_->FindAccelTarget(nullptr, key, primaryOnly, onlyOne);
    if (!hit || !hit->Item().Enabled())
        return false;
    // An accelerator only one item has, on an item without a submenu, clicks it at once without a
    // menu loop.
    if (onlyOne && !hit->HasSubmenu()) {
        view_->SetAccelVisibility(false);
        QPointer<TTKCustomItem> item(&hit->Item());
        view_->MarkUsed(hit);
        item->Click();
        return true;
    }
    // An accelerator only one item has, on an item with a submenu, runs the loop with that submenu
    // open and its first item selected.
    if (onlyOne) {
        view_->SetSelection(hit);
        start.followSelection = true;
        start.submenuSelectFirst = true;
        RunLoop(start);
        return true;
    }
    // A shared accelerator only selects on a menu bar; other toolbars refuse it so the key can go
    // elsewhere.
    if (!menuBar_)
        return false;
    // Shared by several items: the first is selected, nothing opens.
    view_->SetSelection(hit);
    RunLoop(start);
    return true;
}

void TTKCustomToolbar::RunLoop(const TTKMenuLoopStart& start) {
    // The loop may destroy the toolbar; the QPointer turns null then and no member is touched
    // afterwards.
    QPointer<TTKCustomToolbar> self(this);
    inLoop_ = true;
    const TTKMenuOutcome outcome = RunMenuLoop(*view_, start);
    if (!self)
        return;
    inLoop_ = false;
    // The loop left the status line empty.
    statusHint_.clear();
    view_->CloseSubmenus();
    view_->SetAccelVisibility(false);
    view_->SetSelection(nullptr);
    // The hot item is taken again from the pointer's present position, since the loop's selection
    // was just cleared.
    if (content_->isVisible())
        RecomputeHot(content_->mapFromGlobal(QCursor::pos()));
    // The outcome is carried out last, after the toolbar's loop state has been reset.
    PerformMenuOutcome(outcome);
}

bool TTKCustomToolbar::KeyMenu(QChar key) {
    // A space or any mouse grab refuses the key.
    if (!menuBar_ || !isEnabled() || !isVisible() || key == QLatin1Char(' ') || QWidget::mouseGrabber())
        return false;
    if (OpenByKeyboard(key, false))
        return true;
    // An unmatched '-' is left for others; any other unmatched key beeps and still counts as
    // handled.
    if (key == QLatin1Char('-'))
        return false;
    QApplication::beep();
    return true;
}

void TTKCustomToolbar::AltPressed() {
    if (menuBar_ && view_)
        view_->SetAccelVisibility(true);
}

void TTKCustomToolbar::AltReleased() {
    // While the loop runs the accelerators stay underlined even after Alt is released.
    if (menuBar_ && view_ && !inLoop_)
        view_->SetAccelVisibility(false);
}

bool TTKCustomToolbar::DialogChar(QChar key) {
    // Only toolbars that are not menu bars take dialog characters, and only their primary
    // accelerators.
    if (menuBar_ || !isEnabled() || !isVisible())
        return false;
    return OpenByKeyboard(key, true);
}

bool TTKCustomToolbar::HandleShortCutKey(QKeyCombination key) {
    bool handled = false;
    // OnShortCut is offered the key first; only if it leaves handled false do the items' own
    // shortcuts get it.
    if (OnShortCut)
        OnShortCut(this, key, handled);
    if (handled)
        return true;
    return root_->HandleShortCut(key);
}

// ---- the mouse ----

void TTKCustomToolbar::RecomputeHot(const QPoint& contentPoint) {
    if (inLoop_ || !view_)
        return;
    TTKItemViewer* viewer = view_->ViewerAtPoint(contentPoint);
    // Only a selectable viewer becomes hot; separators and the like clear the selection.
    view_->SetSelection(viewer && viewer->Selectable() ? viewer : nullptr);
    ShowStatusHint();
}

void TTKCustomToolbar::ShowStatusHint() {
    // An item may keep its long hint for the menus it is shown in.
    const TTKItemViewer* hot = view_ ? view_->Selected() : nullptr;
    const QString text = hot && !HasOption(hot->Item().EffectiveOptions(), tboLongHintInMenuOnly)
                             ? hot->Item().LongHint()
                             : QString();
    // The status event is sent only when the text changes, so moving within one item sends
    // nothing.
    if (text == statusHint_)
        return;
    statusHint_ = text;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(window(), &tip);
}

void TTKCustomToolbar::ContentPressed(const QPoint& point, Qt::MouseButton button, bool doubleClick) {
    if (button == Qt::LeftButton && !inLoop_) {
        RecomputeHot(point);
        TTKItemViewer* hot = view_->Selected();
        // A left press on an item that does not pass clicks through runs the loop by press; any
        // other press falls through to the window.
        if (hot && (hot->Item().StyleBits() & tbis::ClicksPassThrough) == 0) {
            TTKMenuLoopStart start;
            start.byPress = true;
            start.pressPoint = content_->mapToGlobal(point);
            start.doubleClick = doubleClick;
            RunLoop(start);
            return;
        }
    }
    // Beside the items the press is the window's: a drag, a double click that floats or docks it.
    const QPoint windowPoint = content_->mapTo(this, point);
    // The forwarded event's buttons include the pressed button, since this one has not yet been
    // counted as down.
    QMouseEvent forwarded(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress,
                          QPointF(windowPoint), QPointF(mapToGlobal(windowPoint)), button,
                          QApplication::mouseButtons() | button, QApplication::keyboardModifiers());
    QApplication::sendEvent(this, &forwarded);
}

void TTKCustomToolbar::ContentMoved(const QPoint& point) {
    // While another widget holds the mouse grab, moves over the content do not change the hot
    // item.
    if (QWidget::mouseGrabber() && QWidget::mouseGrabber() != content_)
        return;
    RecomputeHot(point);
}

void TTKCustomToolbar::ContentLeft() {
    if (!inLoop_ && !QWidget::mouseGrabber() && view_) {
        view_->SetSelection(nullptr);
        ShowStatusHint();
    }
}

} // namespace quarn
