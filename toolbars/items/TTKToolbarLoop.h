#pragma once

#include "toolbars/items/TTKMenuLoop.h"

#include <QPoint>
#include <QPointer>

class QKeyEvent;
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

// The key and mouse rules of a menu loop whose root is a toolbar (a menu bar above all): Left and Right
// walk the bar and carry an open submenu along, Down opens, a press on a button holds it until the
// release clicks it, a press beside the items ends the loop. Each handler answers whether it took the
// event; what it leaves goes to the loop's rules for pop-ups.
class TTKToolbarLoop {
public:
    TTKToolbarLoop(ITTKMenuLoopControl& loop, TTKView& root, const TTKMenuLoopStart& start);

    // Once the loop holds the mouse: the starting press, the first submenu.
    void Started();
    bool Key(const QKeyEvent& event);
    bool Press(const QMouseEvent& event);
    bool Release(const QMouseEvent& event);
    bool Move(const QPoint& global);
    bool FollowSelection() const { return follow_; }

private:
    bool Horizontal() const;
    void PressAt(TTKItemViewer& viewer, const QPoint& local, bool doubleClick);
    // ENTER or a unique accelerator on the bar.
    void ExecuteAtRoot();
    // After the bar's selection moved: the submenu follows, or open ones close.
    void AfterRootMove(bool selectFirst);
    void CloseInnermost(TTKView& view);

    ITTKMenuLoopControl& loop_;
    QPointer<TTKView> root_;
    TTKMenuLoopStart start_;
    bool follow_ = false;
    // The viewer the held button was pressed on, and whether that press closed its open submenu.
    const TTKItemViewer* pressedOn_ = nullptr;
    bool pressClosedSubmenu_ = false;
};

} // namespace quarn
