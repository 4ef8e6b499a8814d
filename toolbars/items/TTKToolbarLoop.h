#pragma once

#include "toolbars/items/TTKMenuLoop.h"

#include <QPoint>
#include <QPointer>

class QMouseEvent;

namespace quarn {

class TTKCustomItem;
class TTKItemViewer;
class TTKView;

// What the menu loop lets the rules of a toolbar at its root do.
class ITTKMenuLoopControl {
public:
    virtual void EndLoop() = 0;
    // Ends the loop with the item chosen; the click runs after the loop.
    virtual void ChooseItem(TTKCustomItem& item, bool playSound) = 0;
    // Ends the loop; the press goes on to the widget under it once the grab is let go.
    virtual void EndWithPress(const QMouseEvent& press) = 0;
    // The innermost open view of the loop, and the view whose window holds a screen point.
    virtual TTKView* InnermostView() const = 0;
    virtual TTKView* ViewAtPoint(const QPoint& global, QPoint& local) const = 0;

protected:
    ~ITTKMenuLoopControl() = default;
};

// The mouse rules of a menu loop whose root is a toolbar (a menu bar above all), and how such a loop
// starts: a press on a button holds it until the release clicks it, a press on a submenu item opens it
// and a second one closes it, a press beside the items ends the loop and goes on to the toolbar, and
// while submenus follow the selection the mouse carries them along the bar. Each handler answers whether
// it took the event; what it leaves goes to the loop's rules for pop-ups. The bar's keys are its view's
// (HandleRootLoopKey).
class TTKToolbarLoop {
public:
    TTKToolbarLoop(ITTKMenuLoopControl& loop, TTKView& root, const TTKMenuLoopStart& start);

    // Once the loop holds the mouse: the starting press, the first submenu.
    void Started();
    bool Press(const QMouseEvent& event);
    bool Release(const QMouseEvent& event);
    bool Move(const QPoint& global);

private:
    void PressAt(TTKItemViewer& viewer, const QPoint& local, bool doubleClick);

    ITTKMenuLoopControl& loop_;
    QPointer<TTKView> root_;
    TTKMenuLoopStart start_;
    // The viewer the held button was pressed on, and whether that press closed its open submenu.
    const TTKItemViewer* pressedOn_ = nullptr;
    bool pressClosedSubmenu_ = false;
};

} // namespace quarn
