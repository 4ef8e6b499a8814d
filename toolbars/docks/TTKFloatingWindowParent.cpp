/*
 * Frameless tool window that holds a floating dockable window and draws the frame around it. It
 * sizes itself from the window's client size and frame metrics and paints the bevel, caption and
 * close button. It turns left presses on its frame into the window's drag, close-button tracking
 * or resize by hit-testing the frame geometry. Its position is written back to the window on each
 * move, a press on its native window can activate the owning form, and closing it closes the
 * owning form instead.
 */
#include "toolbars/docks/TTKFloatingWindowParent.h"

#include "toolbars/TKXUtils.h"
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKFramePaint.h"
#include "toolbars/items/TTKSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quarn {

namespace {

// Caps the form's size on both axes.
constexpr int kLargestForm = 0x7FFF;

// The form never takes the keyboard: typing goes on where it went before the toolbar was touched. Edit
// boxes on the toolbar grab the keyboard while they edit.
Qt::WindowFlags FlagsFor(TTKFloatingMode mode) {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus;
    // Only fmOnTopOfAllForms keeps the form above other windows; UpdateWindowFlags applies a
    // changed mode again.
    if (mode == fmOnTopOfAllForms) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

// Resize cursor for a frame hit code; any other code, the caption and close button included, gets
// the arrow.
Qt::CursorShape CursorFor(int code) {
    switch (code) {
    case htLeft:
    case htRight:
        return Qt::SizeHorCursor;
    case htTop:
    case htBottom:
        return Qt::SizeVerCursor;
    case htTopLeft:
    case htBottomRight:
        return Qt::SizeFDiagCursor;
    case htTopRight:
    case htBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

TTKFloatingWindowParent::TTKFloatingWindowParent(TTKCustomDockableWindow& window, QWidget& owningForm)
    : QWidget(&owningForm, FlagsFor(window.FloatingMode())), window_(&window) {
    // Gives each form a name of its own, built from its address in zero-padded hex.
    setObjectName(QStringLiteral("NBFloatingWindowParent_%1")
                      .arg(reinterpret_cast<quintptr>(this), 8, 16, QLatin1Char('0')));
    setWindowTitle(window.Caption());
    setMinimumSize(1, 1);
    setMaximumSize(kLargestForm, kLargestForm);
    setMouseTracking(true);
    // Shows without taking activation, in line with WindowDoesNotAcceptFocus.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

TTKFloatingWindowParent::~TTKFloatingWindowParent() {
    // Tells the window that this form is being destroyed.
    if (window_) {
        window_->FloatParentDestroying(this);
    }
}

void TTKFloatingWindowParent::SetShouldShow(bool value) {
    // Remembered so UpdateWindowFlags knows whether to show the form again; the form is fitted to
    // the window before it shows.
    shouldShow_ = value;
    if (value) {
        FitToWindow();
    }
    setVisible(value);
}

void TTKFloatingWindowParent::UpdateWindowFlags() {
    if (!window_) {
        return;
    }
    const Qt::WindowFlags flags = FlagsFor(window_->FloatingMode());
    // Equal flags are skipped, since setWindowFlags would hide the form for nothing.
    if (windowFlags() == flags) {
        return;
    }
    // Changing the flags hides a top-level; it comes back if it should show.
    setWindowFlags(flags);
    if (shouldShow_) {
        FitToWindow();
        show();
    }
}

TTKFloatingFrameMetrics TTKFloatingWindowParent::FrameMetrics() const {
    // Without a window the metrics keep their default values; with one they match what
    // FloatingFormSize builds when no form exists.
    TTKFloatingFrameMetrics metrics{};
    if (!window_) {
        return metrics;
    }
    metrics.border = window_->FloatingBorderSize();
    metrics.captionHeight = window_->ShowCaption() ? KitSettings().SmallCaptionHeight() : 0;
    metrics.closeButton = window_->CloseButton();
    metrics.resizable = window_->Resizable();
    metrics.eightCorner = (window_->DockableWindowStyles() & dwsResizeEightCorner) != 0;
    return metrics;
}

TTKFrameGeometry TTKFloatingWindowParent::Frame() const {
    // The client size is 0 by 0 once the window is gone.
    const QSize client = window_ ? window_->size() : QSize(0, 0);
    TTKFrameGeometry frame = FloatingFrameGeometry(client, FrameMetrics());
    // The form may be larger than its window for a moment (while a resize applies); hit-test what shows.
    frame.outer = size();
    return frame;
}

QRect TTKFloatingWindowParent::CaptionRect() const {
    return Frame().caption;
}

QRect TTKFloatingWindowParent::CloseButtonRect() const {
    return Frame().closeButton;
}

QPoint TTKFloatingWindowParent::ClientOrigin() const {
    // The client's offset inside the form, computed with an empty client.
    return FloatingFrameGeometry(QSize(0, 0), FrameMetrics()).client.topLeft();
}

QSize TTKFloatingWindowParent::FormSizeFor(const QSize& clientSize) const {
    return FloatingFrameGeometry(clientSize, FrameMetrics()).outer;
}

int TTKFloatingWindowParent::HitTest(const QPoint& point) const {
    return FrameHitTest(Frame(), point);
}

void TTKFloatingWindowParent::FitToWindow() {
    if (!window_) {
        return;
    }
    // Sizes the form first, then places the window at the client origin and the form at the
    // window's floating position.
    resize(FormSizeFor(window_->size()));
    window_->move(ClientOrigin());
    move(window_->FloatingPosition());
}

void TTKFloatingWindowParent::paintEvent(QPaintEvent*) {
    if (!window_) {
        return;
    }
    QPainter painter(this);
    // Fills with the window's colour, then draws two bevel rings with DrawBevelLines.
    painter.fillRect(rect(), ToQColor(window_->Color()));
    QRect ring = rect();
    DrawBevelLines(painter, ring, cl3DLight, cl3DDkShadow);
    DrawBevelLines(painter, ring, clBtnHighlight, clBtnShadow);

    const TTKFrameGeometry frame = Frame();
    if (frame.caption.isEmpty()) {
        return;
    }
    const QWidget* form = OwningForm();
    // The caption reads active when this form or its owning form is active; activation events
    // repaint it.
    const bool active = isActiveWindow() || (form && form->isActiveWindow());
    painter.fillRect(frame.caption, ToQColor(active ? clActiveCaption : clInactiveCaption));
    // Text is inset by 2 on each side and stops 2 pixels before the close button.
    QRect text = frame.caption.adjusted(2, 0, -2, 0);
    if (!frame.closeButton.isEmpty()) {
        text.setRight(frame.closeButton.left() - 2);
    }
    QFont font = SmallCaptionFont();
    font.setBold(true);
    // The font fits the caption at 4 pixels less than its height and at least 1, e.g. 12 for a
    // 16-pixel caption.
    font.setPixelSize(std::max(1, frame.caption.height() - 4));
    painter.setFont(font);
    painter.setPen(ToQColor(active ? clCaptionText : clInactiveCaptionText));
    const QString caption = painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    if (!frame.closeButton.isEmpty()) {
        // Drawn sunken only while the button is held and the cursor is over it.
        const bool pressed = window_->CloseButtonDown() && window_->CloseButtonHover();
        DrawFrameCloseButton(painter, frame.closeButton,
                             pressed ? TTKFrameButtonState::Sunken : TTKFrameButtonState::Raised);
    }
}

void TTKFloatingWindowParent::mousePressEvent(QMouseEvent* event) {
    if (!window_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int code = HitTest(point);
    // A caption press starts a drag at the point moved into client coordinates. A close-button
    // press is tracked. A sizing code on a resizable window passes its offset from htLeft as the
    // sizing type.
    if (code == htFloatingCaption) {
        window_->DragWindow(point - ClientOrigin());
    } else if (code == htCloseButton) {
        window_->SetCloseButtonState(true, true);
        window_->TrackCloseButton();
    } else if (IsSizingHitCode(code) && window_->Resizable()) {
        window_->SizeFloatingWindow(code - htLeft);
    }
}

void TTKFloatingWindowParent::mouseDoubleClickEvent(QMouseEvent* event) {
    if (window_ && event->button() == Qt::LeftButton &&
        HitTest(event->position().toPoint()) == htFloatingCaption) {
        window_->ToggleDockedFloating();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TTKFloatingWindowParent::mouseMoveEvent(QMouseEvent* event) {
    if (!window_) {
        return;
    }
    const int code = HitTest(event->position().toPoint());
    // While the close button is held, its tracking owns the hover state.
    if (!window_->CloseButtonDown()) {
        window_->SetCloseButtonState(code == htCloseButton, false);
    }
    // A window that cannot be resized always shows the arrow.
    setCursor(window_->Resizable() ? CursorFor(code) : Qt::ArrowCursor);
}

void TTKFloatingWindowParent::leaveEvent(QEvent* event) {
    if (window_ && !window_->CloseButtonDown()) {
        window_->SetCloseButtonState(false, false);
    }
    QWidget::leaveEvent(event);
}

void TTKFloatingWindowParent::closeEvent(QCloseEvent* event) {
    // Closing the small form closes the form it belongs to, as the system's close does.
    event->ignore();
    if (QWidget* form = OwningForm()) {
        // Queued, so the owning form closes after this event has returned.
        QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
    }
}

void TTKFloatingWindowParent::ActivateOwningForm() {
    QWidget* form = OwningForm();
    // Activates the owning form only when the window asks for it through ActivateParent, the form
    // is visible, enabled and not yet active, and no modal widget is open.
    if (!window_ || !window_->ActivateParent() || !form || !form->isVisible() || !form->isEnabled() ||
        form->isActiveWindow() || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    form->activateWindow();
}

bool TTKFloatingWindowParent::eventFilter(QObject* watched, QEvent* event) {
    // Seen on the native window before any widget of the form: a press anywhere on it, the caption or
    // a button of the toolbar, before a drag or a menu takes the mouse.
    if (watched == windowHandle() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // Runs before the press reaches the form's widgets; the event still goes on.
        ActivateOwningForm();
    }
    return QWidget::eventFilter(watched, event);
}

bool TTKFloatingWindowParent::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // The native window is made anew when the flags change; installing twice keeps one filter.
        if (QWindow* handle = windowHandle()) {
            handle->installEventFilter(this);
        }
        break;
    case QEvent::Move:
        // Stores the new position as the window's floating position, writing its field directly,
        // but only while this form is still its float parent.
        if (window_ && window_->floatParent_ == this) {
            window_->floatingPosition_ = pos();
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Repaints so the caption colours follow activation.
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace quarn
