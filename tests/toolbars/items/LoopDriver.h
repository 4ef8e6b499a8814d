#pragma once

// Real key and mouse events for the menu loop on offscreen pop-up windows.
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

namespace quarn::test {

// The open pop-up windows, the menu's own first.
inline std::vector<TTKPopupWindow*> OpenPopups() {
    std::vector<TTKPopupWindow*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<TTKPopupWindow*>(widget); popup && popup->isVisible())
            popups.push_back(popup);
    const auto depth = [](TTKPopupWindow* p) {
        int d = 0;
        for (TTKView* v = p->View().ParentView(); v; v = v->ParentView())
            ++d;
        return d;
    };
    std::sort(popups.begin(), popups.end(), [&](auto* a, auto* b) { return depth(a) < depth(b); });
    return popups;
}

// A key to `target`, else to the menu's own pop-up.
inline void KeyTo(QWidget* target, Qt::Key key, const QString& text = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!target)
        target = &OpenPopups().front()->Content();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void MouseAt(QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = QWidget::mouseGrabber();
    if (!target)
        target = QApplication::widgetAt(global);
    if (!target)
        target = &OpenPopups().front()->Content();
    // A move carries the buttons still held from the presses sent before it, as a real one does.
    static Qt::MouseButtons held;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held |= button;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~Qt::MouseButtons(button);
    const Qt::MouseButtons buttons = held;
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void WheelAt(const QPoint& global, int delta) {
    QWidget& target = OpenPopups().front()->Content();
    QWheelEvent event(QPointF(target.mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

// A point of an item's viewer in the menu's own pop-up, on the screen.
inline QPoint ViewerPoint(const TTKCustomItem* item, QPoint inViewer) {
    TTKPopupWindow* popup = OpenPopups().front();
    const QRect r = popup->View().FindViewer(item)->BoundsRect();
    return popup->Content().mapToGlobal(r.topLeft() + inViewer);
}

} // namespace quarn::test
