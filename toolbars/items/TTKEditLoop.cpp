// Editing an edit item's text in place: a line edit over the box holds the keyboard while a small loop
// of its own runs; TAB, ENTER, ESC and the menu keys end it.
#include "toolbars/items/TTKEditItem.h"

#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QValidator>
#include <QWidget>

namespace quarn {

namespace {

constexpr int kEditInset = 3;

// Keeps what is typed in the item's case.
class CharCaseValidator : public QValidator {
public:
    CharCaseValidator(TEditCharCase charCase, QObject* parent) : QValidator(parent), charCase_(charCase) {}
    State validate(QString& input, int&) const override {
        input = ApplyCharCase(input, charCase_);
        return Acceptable;
    }

private:
    TEditCharCase charCase_;
};

bool IsMousePress(const QEvent& event) {
    return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick ||
           event.type() == QEvent::NonClientAreaMouseButtonPress;
}

} // namespace

TTKViewerInput TTKEditItemViewer::HandleKey(int key, Qt::KeyboardModifiers shift) {
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !Item().Enabled())
        return TTKViewerInput::Pass;
    return EditLoop(shift);
}

TTKViewerInput TTKEditItemViewer::PressAt(Qt::KeyboardModifiers shift, int, int) {
    if (!Item().Enabled()) {
        // A disabled box on the loop's root toolbar ends the loop, as any disabled button there does.
        const bool rootToolbar = View().IsToolbarStyle() && !View().ParentView();
        return rootToolbar ? TTKViewerInput::EndLoop : TTKViewerInput::Consumed;
    }
    // Toolbar boxes edit on the press, menu rows on the release.
    return View().IsToolbarStyle() ? EditLoop(shift) : TTKViewerInput::Consumed;
}

TTKViewerInput TTKEditItemViewer::ReleaseAt(int, int) {
    if (View().IsToolbarStyle())
        return TTKViewerInput::Consumed;
    if (!Item().Enabled())
        return TTKViewerInput::Consumed;
    return EditLoop(Qt::NoModifier);
}

TTKViewerInput TTKEditItemViewer::EditLoop(Qt::KeyboardModifiers shift) {
    if (!Item().Enabled() || edit_)
        return TTKViewerInput::Consumed;
    const std::shared_ptr<bool> alive = alive_;
    TTKView* view = &View();
    bool shiftTab = shift.testFlag(Qt::ShiftModifier);
    PressElsewhere press;
    const bool edited = RunEditing(shiftTab, press);
    TTKViewerInput answer = TTKViewerInput::Consumed;
    if (!*alive) {
        answer = TTKViewerInput::EndLoop;
    } else if (edited) {
        if (endState_ == TTKEditEnd::Tab || endState_ == TTKEditEnd::Enter)
            view->MarkUsed(this);
        if (endState_ == TTKEditEnd::Enter || endState_ == TTKEditEnd::Leaving)
            answer = TTKViewerInput::EndLoop;
        else if (endState_ == TTKEditEnd::Tab && LoopCaptureDepth() > 0)
            view->StepSelection(!shiftTab);
    }
    // The press that ended editing now goes where it was meant to (the menu loop sees it first).
    if (press.event && press.target && answer != TTKViewerInput::EndLoop)
        QApplication::sendEvent(press.target, press.event.get());
    return answer;
}

bool TTKEditItemViewer::RunEditing(bool& shiftTab, PressElsewhere& press) {
    QRect rect = EditBoxRect();
    const QPointer<QWidget> window = View().Window();
    if (rect.isEmpty() || !window)
        return false;
    // The kit's grab (the menu loop's, or a toolbar's) is given back afterwards.
    const HeldBefore before{QApplication::focusWidget(), QWidget::mouseGrabber(), QWidget::keyboardGrabber()};
    rect.translate(BoundsRect().topLeft());
    rect.adjust(kEditInset, kEditInset, -kEditInset, -kEditInset);

    std::unique_ptr<QLineEdit> owned = MakeEditControl(*window, rect);
    QLineEdit& edit = *owned;
    edit_ = &edit;
    // The window may take the edit with it; the viewer itself may go while editing.
    const QPointer<QLineEdit> editAlive = &edit;
    const auto freeEdit = [&] {
        if (editAlive)
            owned.reset();
        else
            (void)owned.release();
    };
    endState_ = TTKEditEnd::Editing;
    const std::shared_ptr<bool> alive = alive_;
    QPointer<TTKCustomItem> guardedItem = &EditItem();
    EditItem().DoBeginEdit(*this, edit);
    if (!*alive) {
        freeEdit();
        return true;
    }
    edit.show();
    edit.setFocus();
    edit.grabKeyboard();

    // The edit shows the I-beam; elsewhere the window takes the mouse so the arrow shows.
    const auto trackMouse = [&](const QPoint& global) {
        const bool inside = edit.rect().contains(edit.mapFromGlobal(global));
        if (!window)
            return;
        if (inside && QWidget::mouseGrabber() == window)
            window->releaseMouse();
        else if (!inside && QWidget::mouseGrabber() != window)
            window->grabMouse();
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(inside ? Qt::IBeamCursor : Qt::ArrowCursor);
    };

    TTKInputTracker tracker([&](QObject* watched, QEvent* event) {
        // Editing lasts while the edit holds the keyboard and the item stays enabled.
        if (!*alive || !edit_ || !guardedItem || !guardedItem->Enabled() ||
            endState_ != TTKEditEnd::Editing || QWidget::keyboardGrabber() != edit_) {
            tracker.Quit();
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!EndsEditing(*static_cast<QKeyEvent*>(event), shiftTab))
                return false;
            tracker.Quit();
            return true;
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
                endState_ = TTKEditEnd::Leaving;
                tracker.Quit();
                return true;
            }
            return false;
        case QEvent::MouseMove:
            trackMouse(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return window && watched == window.data();
        default:
            break;
        }
        if (IsMousePress(*event) && watched != edit_) {
            // A press elsewhere ends editing; it is handed on afterwards.
            const auto& mouse = *static_cast<QMouseEvent*>(event);
            press.event =
                std::make_unique<QMouseEvent>(mouse.type(), mouse.position(), mouse.globalPosition(),
                                              mouse.button(), mouse.buttons(), mouse.modifiers());
            press.target = watched;
            tracker.Quit();
            return true;
        }
        if (window && watched == window.data() && dynamic_cast<QMouseEvent*>(event))
            return true;
        return false;
    });
    tracker_ = &tracker;
    tracker.Run();
    if (editAlive && QWidget::keyboardGrabber() == editAlive)
        editAlive->releaseKeyboard();
    freeEdit();
    if (!*alive)
        return true;
    RestoreAfterEditing(window, before);
    return true;
}

std::unique_ptr<QLineEdit> TTKEditItemViewer::MakeEditControl(QWidget& window, const QRect& rect) {
    const TTKEditItem& item = EditItem();
    auto edit = std::make_unique<QLineEdit>(&window);
    edit->hide();
    edit->setObjectName(QString::asprintf("%s_edit_control_%p", ViewerClassName(), static_cast<void*>(this)));
    edit->setFrame(false);
    edit->setFont(KitSettings().MenuFont());
    if (item.MaxLength() > 0)
        edit->setMaxLength(item.MaxLength());
    if (item.CharCase() != TEditCharCase::ecNormal)
        edit->setValidator(new CharCaseValidator(item.CharCase(), edit.get()));
    edit->setText(item.Text());
    edit->setGeometry(rect);
    edit->selectAll();
    return edit;
}

bool TTKEditItemViewer::EndsEditing(const QKeyEvent& key, bool& shiftTab) {
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        shiftTab = key.key() == Qt::Key_Backtab || key.modifiers().testFlag(Qt::ShiftModifier);
        endState_ = TTKEditEnd::Tab;
        Accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endState_ = TTKEditEnd::Enter;
        Accept();
        return true;
    case Qt::Key_Escape:
        endState_ = TTKEditEnd::Cancelled;
        return true;
    default:
        // A menu key (ALT with another key, F10) leaves editing and the menu.
        if ((key.modifiers().testFlag(Qt::AltModifier) && key.key() != Qt::Key_Alt) ||
            key.key() == Qt::Key_F10) {
            endState_ = TTKEditEnd::Leaving;
            return true;
        }
        return false;
    }
}

void TTKEditItemViewer::RestoreAfterEditing(QWidget* window, const HeldBefore& before) {
    if (window && QWidget::mouseGrabber() == window)
        window->releaseMouse();
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
    if (View().Window())
        View().Window()->update();
    if (before.mouseGrab)
        before.mouseGrab->grabMouse();
    if (before.keyboardGrab)
        before.keyboardGrab->grabKeyboard();
    if (before.focus && QApplication::activeWindow())
        before.focus->setFocus();
}

void TTKEditItemViewer::Accept() {
    if (!edit_)
        return;
    QString text = edit_->text();
    EditItem().DoAcceptText(text);
}

} // namespace quarn
