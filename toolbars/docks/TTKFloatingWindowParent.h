#pragma once

#include "toolbars/docks/TTKFrameHitTest.h"

#include <QPointer>
#include <QWidget>

namespace quarn {

class TTKCustomDockableWindow;

// The small frameless tool window that carries one floating dockable window. It is a child of the form
// the window belongs to, so it lives no longer than that form; with fmOnTopOfParentForm the form is its
// transient parent, with fmOnTopOfAllForms it stays on top of everything. It paints its caption, borders
// and close button itself and answers hit tests for them; it moves and resizes only through the drag. It
// never becomes the active window: the keyboard stays with the form, which a press on the floating form
// activates when the window's ActivateParent is set.
class TTKFloatingWindowParent : public QWidget {
    Q_OBJECT
public:
    TTKFloatingWindowParent(TTKCustomDockableWindow& window, QWidget& owningForm);
    ~TTKFloatingWindowParent() override;
    TTKFloatingWindowParent(const TTKFloatingWindowParent&) = delete;
    TTKFloatingWindowParent& operator=(const TTKFloatingWindowParent&) = delete;

    TTKCustomDockableWindow* DockableWindow() const { return window_; }
    QWidget* OwningForm() const { return parentWidget(); }
    // Whether the window's visibility rules currently let the form show.
    bool ShouldShow() const { return shouldShow_; }
    void SetShouldShow(bool value);

    // The frame around the window's client.
    TTKFloatingFrameMetrics FrameMetrics() const;
    TTKFrameGeometry Frame() const;
    QRect CaptionRect() const;
    QRect CloseButtonRect() const;
    // The window's client offset inside the form (border, caption).
    QPoint ClientOrigin() const;
    // The form's size for a window client of `clientSize`.
    QSize FormSizeFor(const QSize& clientSize) const;
    // htFloatingCaption, htCloseButton, a sizing code or htClient.
    int HitTest(const QPoint& point) const;

    // Follows the window's FloatingMode: stays-on-top or not.
    void UpdateWindowFlags();
    // Fits the form to the window's present size and puts the window inside the frame.
    void FitToWindow();
    // With the window's ActivateParent, makes the owning form the active window unless it is already,
    // hidden, disabled or held back by a modal dialog. Done for every press on the form.
    void ActivateOwningForm();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TTKCustomDockableWindow;

    QPointer<TTKCustomDockableWindow> window_;
    bool shouldShow_ = false;
};

} // namespace quarn
