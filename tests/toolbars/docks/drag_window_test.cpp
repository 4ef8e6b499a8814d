// Dragging, resizing and closing dockable windows with real mouse and key events on offscreen windows:
// each script is queued before the loop starts and runs inside it.
#include "DragTestForm.h"
#include "TTKTestItems.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKDragOutline.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::DragFakeWindow;

// Sends one synthetic mouse event to the widget under `global` by plain event delivery, so window
// placement decides the receiver. When no widget is under the point, the first top-level widget
// gets it instead, so at least one top-level widget must exist. The local position is mapped into
// whichever widget receives the event.
void Mouse(QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::NoButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButtons held = Qt::LeftButton) {
    QWidget* target = QApplication::widgetAt(global);
    if (!target) {
        target = QApplication::topLevelWidgets().front();
    }
    // A release reports the buttons still held after it, so the released button is taken out of
    // `held`: ReleaseAt's left release with the default Qt::LeftButton held leaves Qt::NoButton.
    if (type == QEvent::MouseButtonRelease) {
        held &= ~Qt::MouseButtons(button);
    }
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

// A move carries no button of its own but keeps the left button held by default, as during a drag.
void MoveTo(const QPoint& global, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, global, Qt::NoButton, modifiers);
}

void ReleaseAt(const QPoint& global, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonRelease, global, Qt::LeftButton, modifiers);
}

// Only a key press is sent, never a release, to the focus widget or else the first top-level
// widget.
void Key(Qt::Key key) {
    QWidget* target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::topLevelWidgets().front();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The cursor is read from the application's override stack, so with no override set it counts as
// the arrow.
Qt::CursorShape ShownCursor() {
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

QPoint Global(const QWidget& widget, const QPoint& local) {
    return widget.mapToGlobal(local);
}

// Runs `action` under the application's own loop, as the program does: a quit or an exit ends every
// running loop and leaves the application's with the code returned here.
int UnderApplicationLoop(const std::function<void()>& action) {
    // The action is queued, so it runs only once exec below has started the loop.
    QTimer::singleShot(0, action);
    // Should nothing end the loop, the test ends it with another code.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(10000);
    // A quit yields 0 here, and an exit yields the code it was given.
    return QCoreApplication::exec();
}

class Dragging : public ::testing::Test {
protected:
    // Each test must end with no mouse or keyboard grab, no loop capture, no override cursor, no
    // leftover grab widget and no visible drag outline, whatever way its drag ended.
    void TearDown() override {
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(LoopCaptureDepth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(widget->objectName() == "TTKDockLoopGrab" ||
                         (widget->objectName() == "TTKDragOutline" && widget->isVisible()))
                << "left over: " << widget->objectName().toStdString();
        }
    }

    // Starts a drag of `window` at `grab` (its own coordinates) with `script` queued to run inside the loop.
    static void Drag(TTKCustomDockableWindow& window, const QPoint& grab, std::function<void()> script) {
        // The form lays its docks out anew first, as it would have before the user pressed the mouse.
        QApplication::processEvents();
        // Each check after Drag depends on the script ending the drag, so the loop in DragWindow
        // has returned before those checks run.
        QTimer::singleShot(0, [script] { script(); });
        // DragWindow takes the grab relative to the client rectangle. For example, a client
        // top-left at (9, 0) and a grab at (10, 10) pass (1, 10).
        window.DragWindow(grab - window.ClientRect().topLeft());
    }

    test::DragTestForm form;
};

TEST_F(Dragging, DropOnARowsQuartersOpensAboveJoinsOrGoesOn) {
    DragFakeWindow* a = form.Docked(form.top, "A", QSize(200, 22), 0, 0);
    DragFakeWindow* b = form.Docked(form.top, "B", QSize(200, 22), 1, 0);
    DragFakeWindow* c = form.Docked(form.top, "C", QSize(150, 22), 2, 0);
    // Row thicknesses are read before any drag, while A, B and C each sit in a row of their own.
    const int t0 = form.top->RowThickness(0);
    ASSERT_GT(t0, 0);
    const int t1 = form.top->RowThickness(1);
    const QPoint grab(c->width() / 2, c->height() / 2);
    // The drag rectangle's centre across the dock follows the cursor, the grab being the window's centre.
    const int client = form.top->mapToGlobal(form.top->ClientRect().topLeft()).y();
    struct Case {
        const char* where;
        int across;
        int cRow, aRow, bRow;
    };
    // Expected rows after the drop: a drop in the upper quarter of row 0 opens a new row 0 for C
    // and pushes A to 1 and B to 2. A drop in the middle of row 0 joins A, and B moves up to 1
    // once C's own row is empty. A drop in the lower quarter opens a row between A and B.
    const Case cases[] = {
        {"upper quarter of row 0", 1, 0, 1, 2},
        {"middle of row 0", t0 / 2, 0, 0, 1},
        {"lower quarter of row 0", t0 - 2, 1, 0, 2},
        {"middle of row 1", t0 + t1 / 2, 1, 0, 1},
    };
    for (const Case& k : cases) {
        // Back to three rows of their own.
        a->SetDockRow(0);
        b->SetDockRow(1);
        c->SetDockRow(2);
        for (DragFakeWindow* w : {a, b, c}) {
            w->SetDockPos(0);
        }
        form.top->DragState().commitNewPositions = true;
        form.top->ArrangeRows();
        // x 500 in dock coordinates lies right of every window, so only the position across the
        // dock decides the result.
        const QPoint drop(form.top->mapToGlobal(QPoint(500, 0)).x(), client + k.across);
        Drag(*c, grab, [&] {
            // The pointer first goes one pixel off, so the final move to the drop point is a real
            // change of position.
            MoveTo(drop + QPoint(0, 1));
            MoveTo(drop);
            ReleaseAt(drop);
        });
        EXPECT_EQ(c->CurrentDock(), form.top) << k.where;
        EXPECT_EQ(c->EffectiveRow(), k.cRow) << k.where;
        EXPECT_EQ(a->EffectiveRow(), k.aRow) << k.where;
        EXPECT_EQ(b->EffectiveRow(), k.bRow) << k.where;
    }
}

TEST_F(Dragging, APressOnTheHandleOrTheCaptionDragsAndTheWindowKeepsItsPlaceUnderTheCursor) {
    DragFakeWindow* window = form.Docked(form.top, "Leiste", QSize(120, 22), 0, 100);
    // x 3 lies on the drag handle, as the assertion below checks.
    const QPoint handle = window->mapToGlobal(QPoint(3, window->height() / 2));
    ASSERT_EQ(window->HitTest(window->mapFromGlobal(handle)), htDragHandle);
    const QPoint before = window->mapToGlobal(QPoint(0, 0));
    // The script is queued before the press because the press starts the drag and returns only
    // after the release.
    QTimer::singleShot(0, [&] {
        MoveTo(handle + QPoint(30, 0));
        ReleaseAt(handle + QPoint(30, 0));
    });
    Mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    // The docked window follows the cursor by exactly its 30 pixels of travel.
    EXPECT_EQ(window->mapToGlobal(QPoint(0, 0)), before + QPoint(30, 0));

    DragFakeWindow* loose = form.Floating("Frei", QSize(100, 22), QPoint(300, 300));
    TTKFloatingWindowParent* parent = loose->FloatParent();
    // A point 8 by 4 pixels inside the caption of the floating form, which stands at (300, 300).
    const QPoint caption = parent->mapToGlobal(parent->CaptionRect().topLeft() + QPoint(8, 4));
    QTimer::singleShot(0, [&] {
        MoveTo(caption + QPoint(-40, 25));
        ReleaseAt(caption + QPoint(-40, 25));
    });
    Mouse(QEvent::MouseButtonPress, caption, Qt::LeftButton);
    ASSERT_TRUE(loose->Floating());
    // The form moves by the cursor's travel: (300 - 40, 300 + 25) gives (260, 325).
    EXPECT_EQ(loose->FloatParent()->pos(), QPoint(260, 325));
}

TEST_F(Dragging, CtrlKeepsAWindowFloatingOverADock) {
    for (const bool ctrl : {true, false}) {
        DragFakeWindow* loose =
            form.Floating(ctrl ? "MitStrg" : "OhneStrg", QSize(100, 22), QPoint(300, 300));
        // A QPointer, so the check below can tell whether the floating form was deleted.
        const QPointer<TTKFloatingWindowParent> formAfter = loose->FloatParent();
        ASSERT_NE(formAfter, nullptr);
        const QPoint grab(10, 10);
        const QPoint overDock = Global(*form.top, QPoint(400, 5));
        const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        Drag(*loose, grab, [&] {
            // The modifier goes with every move and with the release; with Ctrl held, the window
            // stays floating even though the cursor is over the dock.
            MoveTo(overDock + QPoint(0, 20), modifiers);
            MoveTo(overDock, modifiers);
            ReleaseAt(overDock, modifiers);
        });
        EXPECT_EQ(loose->Floating(), ctrl);
        EXPECT_EQ(loose->CurrentDock(), ctrl ? nullptr : form.top);
        // Docked, the window leaves its floating form behind for good and takes the dock as its last one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(formAfter.isNull(), !ctrl);
        EXPECT_EQ(loose->LastDock(), ctrl ? nullptr : form.top);
    }
}

TEST_F(Dragging, ADockingFloatingWindowEndsOnTheReleaseTheGrabWindowGetsWhileItsFormIsHidden) {
    DragFakeWindow* loose = form.Floating("Frei", QSize(100, 22), QPoint(300, 300));
    const QPoint overDock = Global(*form.top, QPoint(400, 5));
    bool formHidden = false;
    Drag(*loose, QPoint(10, 10), [&] {
        MoveTo(overDock + QPoint(0, 20));
        MoveTo(overDock);
        // Recorded over the dock, before the release: the floating form must be gone or hidden by
        // now.
        formHidden = !loose->FloatParent() || !loose->FloatParent()->isVisible();
        // Under a grab the windowing system sends the release to the window holding the grab, whichever
        // window is under the pointer or has been hidden meanwhile: that window must be shown.
        QWidget* grabber = QWidget::mouseGrabber();
        const QWindow* holder = grabber ? grabber->windowHandle() : nullptr;
        if (!holder || !holder->isVisible()) {
            ADD_FAILURE() << "no shown window holds the drag's grab: the release has nowhere to go";
            // Escape ends the drag's loop, so the test fails without hanging.
            Key(Qt::Key_Escape);
            return;
        }
        // The release goes straight to the grabbing widget with no buttons held, as the windowing
        // system would deliver it.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grabber->mapFromGlobal(overDock)),
                            QPointF(overDock), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grabber, &release);
    });
    EXPECT_TRUE(formHidden);
    EXPECT_EQ(LoopCaptureDepth(), 0);
    EXPECT_EQ(loose->CurrentDock(), form.top);
    EXPECT_EQ(loose->LastDock(), form.top);
}

TEST_F(Dragging, ADragStartedFromTheMenuBarsMenuModeEndsOnItsRelease) {
    // Popups for the bar's submenus come from this factory until it is reset at the end of the
    // test.
    SetPopupFactory(&KitPopupFactory());
    auto* bar = new TTKToolbar(form.form.get());
    bar->SetMenuBar(true);
    auto* datei = bar->Items()->AddNew<test::SubmenuItem>(QStringLiteral("&Datei"));
    datei->AddNew<TTKItem>(QStringLiteral("&Neu"));
    bar->SetDockRow(0);
    // The menu bar docks in row 0 of the top dock, and the dragged window goes below it in row 1.
    bar->SetParent(form.top);
    bar->show();
    DragFakeWindow* window = form.Docked(form.top, "Leiste", QSize(120, 22), 1, 100);
    const QPoint handle = window->mapToGlobal(QPoint(3, window->height() / 2));
    ASSERT_EQ(window->HitTest(window->mapFromGlobal(handle)), htDragHandle);
    const QPoint before = window->mapToGlobal(QPoint(0, 0));
    const QPoint title = bar->Content()->mapToGlobal(bar->View()->FindViewer(datei)->BoundsRect().center());
    // A loop left waiting for a release that went elsewhere would wait for ever.
    QTimer::singleShot(3000, form.form.get(), [] {
        for (int i = 0; i < 5 && LoopCaptureDepth() > 0; ++i) {
            Key(Qt::Key_Escape);
        }
    });
    bool menuMode = false;
    // Queued before the press on the title, whose loop this script then runs inside.
    QTimer::singleShot(0, [&] {
        ReleaseAt(title);
        // Esc closes the menu; the bar stays highlighted, its loop running.
        Key(Qt::Key_Escape);
        // Menu mode means a capturing loop is still running and the bar still has a selected item
        // after the menu closed.
        menuMode = LoopCaptureDepth() > 0 && bar->View()->Selected() != nullptr;
        // A quick drag: press, move and release in one batch, all delivered before the menu's loop returns.
        Mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton);
        MoveTo(handle + QPoint(30, 0));
        ReleaseAt(handle + QPoint(30, 0));
    });
    Mouse(QEvent::MouseButtonPress, title, Qt::LeftButton);
    // Anything still queued after the menu's loop returns is delivered before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuMode);
    EXPECT_EQ(LoopCaptureDepth(), 0);
    EXPECT_EQ(window->CurrentDock(), form.top);
    EXPECT_EQ(window->mapToGlobal(QPoint(0, 0)), before + QPoint(30, 0));
    SetPopupFactory(nullptr);
}

TEST_F(Dragging, AWindowThatCannotFloatShowsTheForbiddenCursorAwayFromDocksAndSnapsBack) {
    for (const bool smooth : {true, false}) {
        DragFakeWindow* fixed =
            form.Docked(form.top, smooth ? "Glatt" : "Umriss", QSize(120, 22), smooth ? 0 : 1, 200);
        fixed->SetDockMode(dmCannotFloat);
        fixed->SetSmoothDrag(smooth);
        const QPoint start = fixed->pos();
        Qt::CursorShape away = Qt::ArrowCursor;
        Drag(*fixed, QPoint(10, 10), [&] {
            // A point in the centre area, away from every dock.
            MoveTo(Global(*form.centre, QPoint(300, 200)));
            away = ShownCursor();
            ReleaseAt(Global(*form.centre, QPoint(300, 200)));
        });
        EXPECT_EQ(away, Qt::ForbiddenCursor) << smooth;
        EXPECT_FALSE(fixed->Floating()) << smooth;
        EXPECT_EQ(fixed->CurrentDock(), form.top) << smooth;
        // The window returns to the exact spot it was dragged from.
        EXPECT_EQ(fixed->pos(), start) << smooth;
    }
}

TEST_F(Dragging, EscapeASecondPressALostGrabDeactivationOrQuitCancel) {
    DragFakeWindow* window = form.Docked(form.top, "Leiste", QSize(120, 22), 0, 200);
    window->SetSmoothDrag(false);
    // The widget takes the mouse grab away from the drag in the "lost grab" case.
    QWidget thief;
    struct Ender {
        const char* name;
        std::function<void()> end;
        bool underApplicationLoop;
    };
    const Ender enders[] = {
        {"escape", [] { Key(Qt::Key_Escape); }, false},
        {"second press", [] { Mouse(QEvent::MouseButtonPress, QPoint(50, 300), Qt::LeftButton); }, false},
        {"lost grab",
         [&thief] {
             thief.grabMouse();
             MoveTo(QPoint(51, 301));
             thief.releaseMouse();
         },
         false},
        {"deactivation",
         [] {
             // The state change is emitted directly, as when the application loses activation and
             // regains it.
             emit qApp->applicationStateChanged(Qt::ApplicationInactive);
             emit qApp->applicationStateChanged(Qt::ApplicationActive);
         },
         false},
        // Last: the quit closes the form.
        {"quit", [] { QCoreApplication::quit(); }, true},
    };
    for (const Ender& ender : enders) {
        bool outlineShown = false;
        // A point on the left dock, where a drop would move the window if the drag were still
        // running.
        const QPoint leftDock = Global(*form.left, QPoint(0, 100));
        const auto drag = [&] {
            Drag(*window, QPoint(10, 10), [&] {
                MoveTo(leftDock);
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // With smooth drag off, the outline must be visible before each ending, so
                    // each case is shown to have dragged.
                    outlineShown |= w->objectName() == "TTKDragOutline" && w->isVisible();
                }
                ender.end();
                // Whatever follows once the loop has ended is no drop.
                ReleaseAt(leftDock);
            });
        };
        // The quit must end the drag and the application's loop with 0, not the limit's 99.
        if (ender.underApplicationLoop) {
            EXPECT_EQ(UnderApplicationLoop(drag), 0) << ender.name;
        } else {
            drag();
        }
        EXPECT_TRUE(outlineShown) << ender.name;
        EXPECT_EQ(window->CurrentDock(), form.top) << ender.name;
        // The window keeps its dock and its position 200 after each way of cancelling.
        EXPECT_EQ(window->DockPos(), 200) << ender.name;
    }
}

TEST_F(Dragging, WithoutSmoothDragAHalfToneOutlineShowsWhereTheWindowWouldGo) {
    form.Docked(form.top, "ToolBar", QSize(200, 22), 0, 0);
    DragFakeWindow* loose = form.Floating("Frei", QSize(150, 22), QPoint(300, 250));
    loose->SetSmoothDrag(false);
    loose->SetCaption(QStringLiteral("Frei"));
    TTKFloatingWindowParent* parent = loose->FloatParent();
    const QPoint grab(20, 10);
    const QPoint overTop = Global(*form.top, QPoint(400, 12));
    const QPoint away = Global(*form.centre, QPoint(200, 200));
    QRect overDock;
    int dockThickness = 0;
    QRect floating;
    int floatingThickness = 0;
    QImage image;
    Drag(*loose, grab, [&] {
        // Returns the first visible TTKDragOutline among the top-level widgets, or null.
        const auto outline = [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* o = dynamic_cast<TTKDragOutline*>(w); o && o->isVisible()) {
                    return o;
                }
            }
            // The typed null gives the lambda a single return type.
            return static_cast<TTKDragOutline*>(nullptr);
        };
        MoveTo(overTop);
        if (TTKDragOutline* o = outline()) {
            overDock = o->OutlineRect();
            dockThickness = o->Thickness();
            // What the operator sees: the form, the floating window and the outline's frame.
            image = form.form->grab().toImage();
            QPainter painter(&image);
            painter.drawPixmap(parent->pos() - form.form->pos(), parent->grab());
            painter.setClipRegion(o->mask().translated(o->pos() - form.form->pos()));
            painter.drawPixmap(o->pos() - form.form->pos(), o->grab());
        }
        MoveTo(away);
        if (TTKDragOutline* o = outline()) {
            floating = o->OutlineRect();
            floatingThickness = o->Thickness();
        }
        // Escape cancels, so the later checks show that showing the outline moved nothing.
        Key(Qt::Key_Escape);
    });
    // Over a dock the outline is one pixel thick; away from any dock it is the size of the
    // floating form with the floating border's width.
    EXPECT_EQ(dockThickness, 1);
    EXPECT_TRUE(overDock.intersects(QRect(form.top->mapToGlobal(QPoint(0, 0)), form.top->size())));
    EXPECT_EQ(floating.size(), parent->size());
    EXPECT_EQ(floatingThickness, loose->FloatingBorderSize().width());
    EXPECT_TRUE(loose->Floating()) << "nothing moves before the drop";
    EXPECT_EQ(parent->pos(), QPoint(300, 250));
    ASSERT_FALSE(image.isNull());
    // The screenshot is kept under the build directory.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-drag-outline.png")));
}

TEST_F(Dragging, OtherButtonsAreSwallowed) {
    DragFakeWindow* window = form.Docked(form.top, "Leiste", QSize(120, 22), 0, 200);
    const QPoint leftDock = Global(*form.left, QPoint(0, 100));
    Drag(*window, QPoint(10, 10), [&] {
        MoveTo(leftDock);
        // Right-button press and release while the left button is held; the drag must ignore them
        // and still drop on the left release.
        Mouse(QEvent::MouseButtonPress, leftDock, Qt::RightButton, Qt::NoModifier,
              Qt::LeftButton | Qt::RightButton);
        Mouse(QEvent::MouseButtonRelease, leftDock, Qt::RightButton, Qt::NoModifier,
              Qt::LeftButton | Qt::RightButton);
        ReleaseAt(leftDock);
    });
    EXPECT_EQ(window->CurrentDock(), form.left);
}

TEST_F(Dragging, SplittingStartsAfterMoreThanNinePixelsInTheStartingRow) {
    // Limited to one row, the bottom dock has no new row to open, so the two windows side by side
    // share row 0.
    form.bottom->SetLimitToOneRow(true);
    form.Docked(form.bottom, "Links", QSize(500, 22), 0, 0);
    DragFakeWindow* right = form.Docked(form.bottom, "Rechts", QSize(500, 22), 0, 500);
    const QPoint grab(20, 10);
    // The global point under the grab, which the travel below is measured from.
    const QPoint start = right->mapToGlobal(grab);
    bool splitAfterNine = true;
    bool splitAfterTen = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    Drag(*right, grab, [&] {
        // Splitting needs more than nine pixels of travel: nine leaves the flag off, ten sets it
        // and shows the horizontal resize cursor.
        MoveTo(start - QPoint(9, 0));
        splitAfterNine = form.bottom->DragState().splitting;
        MoveTo(start - QPoint(10, 0));
        splitAfterTen = form.bottom->DragState().splitting;
        cursor = ShownCursor();
        ReleaseAt(start - QPoint(10, 0));
    });
    EXPECT_FALSE(splitAfterNine);
    EXPECT_TRUE(splitAfterTen);
    EXPECT_EQ(cursor, Qt::SizeHorCursor);
    // The flag is cleared after the drop, and the window stays in row 0.
    EXPECT_FALSE(form.bottom->DragState().splitting);
    EXPECT_EQ(right->EffectiveRow(), 0);
}

TEST_F(Dragging, DoubleClickOnAFloatingWindowWithoutLastDockPutsItFirstInRowZeroOfItsDefaultDock) {
    DragFakeWindow* first = form.Docked(form.top, "Erste", QSize(150, 22), 0, 0);
    DragFakeWindow* loose = form.Floating("Frei", QSize(100, 22), QPoint(300, 300));
    loose->SetLastDock(nullptr);
    loose->SetDefaultDock(form.top);
    TTKFloatingWindowParent* parent = loose->FloatParent();
    const QPoint caption = parent->mapToGlobal(parent->CaptionRect().center());
    // The double click goes straight to the floating form at the centre of its caption.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(parent->mapFromGlobal(caption)), QPointF(caption),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(parent, &click);
    ASSERT_EQ(loose->CurrentDock(), form.top);
    EXPECT_EQ(loose->EffectiveRow(), 0);
    EXPECT_EQ(first->EffectiveRow(), 0);
    // Placed first in the row, so it lies left of the window already there.
    EXPECT_LT(loose->x(), first->x());
}

TEST_F(Dragging, ToggleDocksIntoTheLastDockOrFloatsOnScreenWhereTheModeAllows) {
    struct Case {
        const char* name;
        bool floating;
        TTKDockMode mode;
        QPoint floatAt;
        TTKDock* expected; // none: floating
    };
    const Case cases[] = {
        {"floating with a last dock", true, dmCanFloat, QPoint(300, 250), form.left},
        {"docked, may float", false, dmCanFloat, QPoint(300, 250), nullptr},
        {"docked, may float, last floated far off", false, dmCanFloat, QPoint(3000, 2000), nullptr},
        {"docked, cannot float", false, dmCannotFloat, QPoint(300, 250), form.top},
        {"docked, cannot float or change docks", false, dmCannotFloatOrChangeDocks, QPoint(300, 250),
         form.top},
    };
    // The floating form placed by each toggle must fit inside this rectangle.
    const QRect work(0, 0, 1024, 740);
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        DragFakeWindow* window = c.floating ? form.Floating(name, QSize(100, 22), c.floatAt)
                                            : form.Docked(form.top, name, QSize(100, 22), 1, 50);
        window->SetDockMode(c.mode);
        // Set in every case; when a docked window floats, this is where its form goes if that spot
        // fits.
        window->SetFloatingPosition(c.floatAt);
        if (c.floating) {
            // When floating, the window remembers dock position 30 in the left dock, which it must
            // keep when docked again.
            window->SetDockPos(30);
            window->SetLastDock(form.left);
        }
        const QPoint before = window->pos();
        window->ToggleDockedFloating();
        EXPECT_EQ(window->CurrentDock(), c.expected) << c.name;
        ASSERT_EQ(window->Floating(), c.expected == nullptr) << c.name;
        if (c.floating) {
            EXPECT_EQ(window->EffectivePos(), 30) << c.name;
        } else if (c.expected) {
            // A window that may not float stays exactly where it was.
            EXPECT_EQ(window->pos(), before) << c.name;
        }
        if (c.expected) {
            continue;
        }
        const QRect placed = window->FloatParent()->geometry();
        EXPECT_TRUE(window->FloatParent()->isVisible()) << c.name;
        EXPECT_TRUE(work.contains(placed)) << c.name;
        // At (3000, 2000) the form would not fit, so only its containment is checked; elsewhere it
        // must stand exactly at the floating position.
        if (work.contains(QRect(c.floatAt, placed.size()))) {
            EXPECT_EQ(placed.topLeft(), c.floatAt) << c.name;
        }
    }
}

TEST_F(Dragging, ResizingSixEqualButtonsSnapsToSixThreeTwoAndOneColumns) {
    DragFakeWindow* grid = form.Floating("Raster", QSize(120, 20), QPoint(200, 200));
    // A grid of six equal buttons; the form is then fitted round it.
    grid->MakeGrid(6);
    grid->SetSmoothDrag(false);
    TTKFloatingWindowParent* parent = grid->FloatParent();
    parent->FitToWindow();
    const QRect start = parent->geometry();
    // The drag starts on the form's right edge, halfway down.
    const QPoint edge(start.right(), start.center().y());
    struct Case {
        int travel;
        int columns;
    };
    // Travel to the left gives columns: up to 59 pixels gives three, 61 to 80 gives two, 81 or
    // more gives one, and none keeps six. The sizes are six's divisors.
    const Case cases[] = {{-10, 3}, {-61, 2}, {-80, 2}, {-81, 1}, {-115, 1}, {0, 6}, {-59, 3}};
    for (const Case& c : cases) {
        // Each case starts again from six columns and 120 pixels, checked against the first
        // geometry.
        grid->MakeGrid(6);
        grid->resize(120, 20);
        parent->FitToWindow();
        ASSERT_EQ(parent->geometry(), start);
        // The real cursor is placed on the edge before the resize loop starts.
        QCursor::setPos(edge);
        QTimer::singleShot(0, [&] {
            MoveTo(edge + QPoint(c.travel, 0));
            ReleaseAt(edge + QPoint(c.travel, 0));
        });
        grid->SizeFloatingWindow(1);
        EXPECT_EQ(grid->Columns(), c.columns) << c.travel;
        // Only the right edge moves; the width of the border round the grid stays the same.
        EXPECT_EQ(parent->x(), start.x()) << "the left edge stays";
        EXPECT_EQ(parent->width() - grid->width(), start.width() - 120) << c.travel;
        // The grid's width is always a whole number of buttons.
        EXPECT_EQ(grid->width(), c.columns * DragFakeWindow::kButton) << c.travel;
    }
    // Escape leaves the size as it was.
    grid->MakeGrid(6);
    grid->resize(120, 20);
    parent->FitToWindow();
    QCursor::setPos(edge);
    QTimer::singleShot(0, [&] {
        MoveTo(edge - QPoint(61, 0));
        Key(Qt::Key_Escape);
        ReleaseAt(edge - QPoint(61, 0));
    });
    grid->SizeFloatingWindow(1);
    EXPECT_EQ(parent->geometry(), start);

    // So does the application's exit. (A quit would first close the windows, and the floating form
    // passes its close on to the main form later.)
    const auto resize = [&] {
        QTimer::singleShot(0, [&] {
            MoveTo(edge - QPoint(61, 0));
            // The exit ends the resize loop before the release, so the form keeps its size; the
            // application's loop returns the exit's 0.
            QCoreApplication::exit(0);
            ReleaseAt(edge - QPoint(61, 0));
        });
        grid->SizeFloatingWindow(1);
    };
    EXPECT_EQ(UnderApplicationLoop(resize), 0);
    EXPECT_EQ(parent->geometry(), start);
}

TEST_F(Dragging, TheCloseButtonHidesOnlyWhenReleasedOverIt) {
    DragFakeWindow* loose = form.Floating("Frei", QSize(100, 22), QPoint(300, 300));
    int closed = 0;
    // Counts close notifications, to show which release closed the window.
    loose->OnClose = [&](TTKCustomDockableWindow*) { ++closed; };
    TTKFloatingWindowParent* parent = loose->FloatParent();
    const QPoint button = parent->mapToGlobal(parent->CloseButtonRect().center());
    ASSERT_FALSE(parent->CloseButtonRect().isEmpty());
    bool shownPressed = false;
    bool pressedAway = true;
    QTimer::singleShot(0, [&] {
        MoveTo(button);
        // The button shows as pressed only while the pointer is over it.
        shownPressed = loose->CloseButtonDown();
        MoveTo(button + QPoint(0, 40));
        pressedAway = loose->CloseButtonDown();
        // Escape, then a release away from the button: neither closes the window.
        Key(Qt::Key_Escape);
        ReleaseAt(button + QPoint(0, 40));
    });
    loose->TrackCloseButton();
    EXPECT_TRUE(shownPressed);
    EXPECT_FALSE(pressedAway);
    EXPECT_TRUE(loose->Visible());
    EXPECT_EQ(closed, 0);

    // Moving away and back again still closes the window when the release lands on the button.
    QTimer::singleShot(0, [&] {
        MoveTo(button + QPoint(0, 40));
        MoveTo(button);
        ReleaseAt(button);
    });
    loose->TrackCloseButton();
    EXPECT_FALSE(loose->Visible());
    EXPECT_EQ(closed, 1);
}

TEST_F(Dragging, CloseQueryCanKeepTheWindow) {
    DragFakeWindow* window = form.Docked(form.top, "Leiste", QSize(120, 22), 0, 0);
    // The query vetoes every close, so CloseWindow leaves the window shown.
    window->OnCloseQuery = [](TTKCustomDockableWindow*, bool& canClose) { canClose = false; };
    window->CloseWindow();
    EXPECT_TRUE(window->Visible());
}

} // namespace
} // namespace quarn
