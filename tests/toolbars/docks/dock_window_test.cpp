/*
 * Exercises docks and dockable windows on a real, shown top-level form. SetUp builds the form,
 * MakeDock adds a TTKDock on one of its sides, and Dock hands a FakeDockableWindow to a dock, with
 * its row and position already stored. The tests then check layout geometry, the order of
 * callbacks, floating parents, error texts, the shared background and a saved screenshot. Docks
 * and windows take the form as their Qt parent, so destroying form_ at teardown frees them all.
 */
#include "FakeDockableWindow.h"
#include "FourDocks.h"
#include "TTKFakeSettings.h"
#include "controls/ButtonGlyph.h"
#include "toolbars/docks/TTKBasicBackground.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <QWindow>
#include <climits>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

using test::FakeDockableWindow;

// Each test gets a fresh 600 x 400 form at 100, 100, and a scoped set of fake settings.
class DockWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<QWidget>();
        form_->setObjectName("MainForm");
        form_->setGeometry(100, 100, 600, 400);
        // The form is shown so that the isVisible checks on its docks and floating forms can ever
        // be true, because Qt counts a child visible only when its ancestors are.
        form_->show();
    }

    // The geometry asked for is only a start: the dock sets its own thickness from its content, as
    // the first test shows with 10 asked and 0 given.
    TTKDock* MakeDock(TTKDockPosition position, const QRect& geometry, const char* name) {
        auto* dock = new TTKDock(form_.get(), position);
        dock->setObjectName(name);
        dock->setGeometry(geometry);
        dock->show();
        return dock;
    }

    // A window of `content` client size, docked in `dock` at `row`.
    FakeDockableWindow* Dock(TTKDock* dock, QSize content, const char* name, int row = 0, int pos = -1) {
        auto* window = new FakeDockableWindow(content, form_.get());
        window->setObjectName(name);
        window->SetDockRow(row);
        window->SetDockPos(pos);
        // Row and position are stored before SetParent, so the dock already has them when it takes
        // the window in and lays it out.
        window->SetParent(dock);
        return window;
    }

    // Declared before form_, so it is destroyed after it, because members go in reverse order; the
    // settings stay in force while the docks are torn down.
    test::ScopedFakeSettings settings_;
    std::unique_ptr<QWidget> form_;
};

TEST_F(DockWindowTest, AnEmptyDockIsNoPixelThickOrOneWithFixAlign) {
    // The requested height of 10 collapses to 0, since the dock holds no window.
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 10), "TKDock1");
    EXPECT_EQ(dock->height(), 0);
    dock->SetFixAlign(true);
    EXPECT_EQ(dock->height(), 1);
}

TEST_F(DockWindowTest, DockedWindowsGoIntoRowsAndTheDockTakesTheirThickness) {
    // At 200 wide, the dock cannot hold 130 + 100 = 230 pixels in one row.
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 200, 0), "TKDock1");
    std::vector<std::pair<bool, QString>> told;
    // Records every insert and remove, including those caused by hiding and showing.
    dock->OnInsertRemoveBar = [&](TTKDock*, bool inserting, TTKCustomDockableWindow* bar) {
        told.emplace_back(inserting, bar->objectName());
    };
    // Outer lengths 130 and 100 (the frame adds 4 and the 6-pixel handle), too long for one row.
    FakeDockableWindow* first = Dock(dock, QSize(120, 22), "First");
    FakeDockableWindow* second = Dock(dock, QSize(90, 22), "Second");

    // Outer size is 120 + 4 + 6 = 130 by 22 + 4 = 26. The second window wraps to row 1 at y 26, so
    // the dock is 2 x 26 = 52 high.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 130, 26));
    EXPECT_EQ(second->geometry(), QRect(0, 26, 100, 26));
    // The client starts after the 2-pixel frame and the 6-pixel handle: x 2 + 6 = 8, y 2.
    EXPECT_EQ(first->ClientRect(), QRect(8, 2, 120, 22));
    EXPECT_EQ(dock->height(), 52);
    EXPECT_EQ(dock->HighestRow(true), 1);
    bool fullSize = true;
    // The full-size flag comes back false because neither window in the row is full size.
    EXPECT_EQ(dock->RowThickness(1, &fullSize), 26);
    EXPECT_FALSE(fullSize);

    // A hidden window leaves the rows but keeps its stored place and its place in the dock list.
    second->hide();
    // Only visible windows take part in the layout. The hidden one reports EffectiveRow -1 and
    // drops out of VisibleList, but stays in DockList.
    EXPECT_EQ(dock->height(), 26);
    EXPECT_EQ(second->EffectiveRow(), -1);
    EXPECT_EQ(dock->DockList().size(), 2u);
    EXPECT_EQ(dock->VisibleList().size(), 1u);
    second->show();
    EXPECT_EQ(dock->height(), 52);
    // Hiding reports as a removal and showing as a fresh insertion, after the two original
    // insertions.
    const std::vector<std::pair<bool, QString>> expected = {
        {true, "First"}, {true, "Second"}, {false, "Second"}, {true, "Second"}};
    EXPECT_EQ(told, expected);

    // Bound lines take their pixel from the inside; without dragging the handle goes.
    dock->SetBoundLines(blTop | blBottom);
    // Each bound line takes one pixel: 52 + 2 = 54, and the rows start at y 1.
    EXPECT_EQ(dock->height(), 54);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(0, 1));
    dock->SetAllowDrag(false);
    // Without the 6-pixel handle, only the 2-pixel frame is left on each side: 4 x 4, with the
    // client at 2, 2.
    EXPECT_EQ(first->NonClientSize(), QSize(4, 4));
    EXPECT_EQ(first->ClientRect(), QRect(2, 2, 120, 22));
}

TEST_F(DockWindowTest, ABottomDockGrowsUpwardsAndAVerticalDockAcross) {
    TTKDock* bottom = MakeDock(dpBottom, QRect(0, 400, 600, 0), "TKDock4");
    Dock(bottom, QSize(100, 22), "One");
    // A bottom dock keeps its bottom edge at 400. One 26-pixel row puts its top at 374, and a
    // second row puts it at 348.
    EXPECT_EQ(bottom->geometry(), QRect(0, 374, 600, 26));
    Dock(bottom, QSize(100, 22), "Two", 1);
    EXPECT_EQ(bottom->geometry(), QRect(0, 348, 600, 52));

    TTKDock* left = MakeDock(dpLeft, QRect(0, 0, 0, 300), "TKDock2");
    FakeDockableWindow* down = Dock(left, QSize(100, 22), "Down");
    // Turned: 22 across plus the frame, 100 along plus the frame and the handle at the top.
    EXPECT_EQ(down->geometry(), QRect(0, 0, 26, 110));
    EXPECT_EQ(down->ClientRect(), QRect(2, 8, 22, 100));
    EXPECT_EQ(left->width(), 26);
}

TEST_F(DockWindowTest, ParentChangeMovesAWindowBetweenDockedFloatingAndPlain) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar");
    // Keeps the application's active state from hiding the floating form while the test runs.
    window->SetHideWhenInactive(false);
    window->SetFloatingPosition(QPoint(300, 200));
    std::vector<std::string> events;
    window->OnDockChanging = [&](TTKCustomDockableWindow*, bool floating, TTKDock* newDock) {
        events.push_back(std::string("changing ") + (floating ? "floating" : "") + (newDock ? "dock" : ""));
    };
    window->OnRecreating = [&](TTKCustomDockableWindow*) { events.push_back("recreating"); };
    window->OnDockChangingHidden = [&](TTKCustomDockableWindow* sender, bool, TTKDock*) {
        events.push_back(sender->isVisible() ? "changing, still shown" : "changing hidden");
    };
    window->OnRecreated = [&](TTKCustomDockableWindow*) { events.push_back("recreated"); };
    window->OnDockChanged = [&](TTKCustomDockableWindow*) { events.push_back("changed"); };
    EXPECT_EQ(window->LastDock(), dock);
    // Cleared so that only the calls made by SetFloating are compared below.
    window->calls.clear();

    window->SetFloating(true);
    EXPECT_TRUE(window->Floating());
    EXPECT_FALSE(window->Docked());
    EXPECT_EQ(window->CurrentDock(), nullptr);
    // The window is already hidden when OnDockChangingHidden fires, between recreating and
    // recreated.
    EXPECT_EQ(events, (std::vector<std::string>{"changing floating", "recreating", "changing hidden",
                                                "recreated", "changed"}));
    EXPECT_EQ(window->calls, (std::vector<std::string>{"before parent change floating"}));
    TTKFloatingWindowParent* floating = window->FloatParent();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->objectName().startsWith("NBFloatingWindowParent_"));
    EXPECT_EQ(floating->parentWidget(), form_.get());
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(floating->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The form is the window plus a 4-pixel border and the 15-pixel caption, at the floating position.
    EXPECT_EQ(floating->geometry(), QRect(300, 200, 128, 45));
    EXPECT_EQ(window->geometry(), QRect(4, 19, 120, 22));
    EXPECT_TRUE(floating->isVisible());
    ASSERT_NE(floating->windowHandle(), nullptr);
    // The floating form's native window is transient for the form's own window, and so is owned by
    // it.
    EXPECT_EQ(floating->windowHandle()->transientParent(), form_->windowHandle());
    // It stays in its last dock's list, but has no place there.
    EXPECT_EQ(dock->DockList().size(), 1u);
    EXPECT_TRUE(dock->VisibleList().empty());
    EXPECT_EQ(dock->height(), 0);

    // Switching the mode changes the flags and keeps the floating form shown.
    window->SetFloatingMode(fmOnTopOfAllForms);
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(floating->isVisible());

    // Plain: a child of the form; the floating form goes.
    QPointer<TTKFloatingWindowParent> gone = floating;
    events.clear();
    window->SetParent(form_.get());
    // The floating form is deleted later through DeferredDelete, so those posted events must be
    // sent before the QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(window->Floating());
    EXPECT_FALSE(window->Docked());
    EXPECT_EQ(window->parentWidget(), form_.get());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dock->DockList().empty());
    // Neither floating nor a dock, so the changing event prints just "changing ".
    EXPECT_EQ(events, (std::vector<std::string>{"changing ", "recreating", "changing hidden", "recreated",
                                                "changed"}));

    // And docked again, once in the list.
    window->SetParent(dock);
    EXPECT_TRUE(window->Docked());
    EXPECT_EQ(window->CurrentDock(), dock);
    EXPECT_EQ(dock->DockList().size(), 1u);
    EXPECT_EQ(dock->height(), 26);

    // Straight into another dock: the new one is its last dock, the old one lets it go.
    TTKDock* bottom = MakeDock(dpBottom, QRect(0, 400, 600, 0), "TKDock4");
    // Moving dock to dock directly also clears the old dock's list and thickness, with no plain or
    // floating step between.
    window->SetParent(bottom);
    EXPECT_EQ(window->LastDock(), bottom);
    EXPECT_TRUE(dock->DockList().empty());
    EXPECT_EQ(dock->height(), 0);
    EXPECT_EQ(bottom->height(), 26);
}

TEST_F(DockWindowTest, AFloatingWindowFollowsItsFormUnlessOnTopOfAllForms) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar");
    window->SetHideWhenInactive(false);
    window->SetFloating(true);
    TTKFloatingWindowParent* floating = window->FloatParent();
    ASSERT_TRUE(floating->isVisible());

    // In the normal mode, hiding the form hides its floating form and showing it brings the
    // floating form back.
    form_->hide();
    EXPECT_FALSE(floating->isVisible());
    form_->show();
    EXPECT_TRUE(floating->isVisible());

    window->SetFloatingMode(fmOnTopOfAllForms);
    form_->hide();
    // On top of all forms, the floating form stays visible while the form is hidden.
    EXPECT_TRUE(window->FloatParent()->isVisible());
    form_->show();

    // Hidden by its owner, it stays hidden whatever the form does.
    window->hide();
    // Hiding the window itself hides its floating form, and showing the form afterwards does not
    // bring it back.
    EXPECT_FALSE(window->FloatParent()->isVisible());
    form_->hide();
    form_->show();
    EXPECT_FALSE(window->FloatParent()->isVisible());
}

TEST_F(DockWindowTest, KeepOnScreenBringsBackOnlyAFormOffTheWorkArea) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar");
    window->SetHideWhenInactive(false);
    window->SetFloating(true);
    // The work area is 0, 0 to 1024, 740; the form is 128 x 45.
    const struct {
        QPoint stored;
        bool always;
        QPoint expected;
    } cases[] = {
        {{INT_MAX, INT_MAX}, false, {896, 695}}, {{INT_MIN, 10}, false, {0, 10}},
        {{-2000, -2000}, false, {0, 0}},         {{1000, 100}, false, {1000, 100}},
        {{1000, 100}, true, {896, 100}},         {{-100, -40}, false, {-100, -40}},
    };
    for (const auto& c : cases) {
        window->SetFloatingPosition(c.stored);
        window->KeepOnScreen(c.always);
        // The stored floating position and the floating form's real position must agree after each
        // case.
        EXPECT_EQ(window->FloatingPosition(), c.expected) << c.stored.x() << "," << c.stored.y();
        EXPECT_EQ(window->FloatParent()->pos(), c.expected);
    }
}

TEST_F(DockWindowTest, MisplacedDocksAndFormlessWindowsAreRefusedWithTheirTexts) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar");
    // Runs the action and returns the EInvalidOperation text, or "no error" if nothing throws.
    const auto messageOf = [](const auto& action) -> std::string {
        try {
            action();
        } catch (const EInvalidOperation& error) {
            return error.what();
        }
        return "no error";
    };
    const std::string inside = "A TTKDock control cannot be placed inside a tool window or another TTKDock";
    // The check is done in the constructor, with a dock or a dockable window as parent, and again
    // in SetParent on a dock made without one.
    EXPECT_EQ(messageOf([&] { TTKDock nested(dock); }), inside);
    EXPECT_EQ(messageOf([&] { TTKDock nested(window); }), inside);
    TTKDock loose;
    EXPECT_EQ(messageOf([&] { loose.SetParent(window); }), inside);
    EXPECT_EQ(messageOf([&] { dock->SetPosition(dpLeft); }),
              "Cannot change Position of a TTKDock if it already contains controls");
    // A dock with no windows may change its position freely.
    EXPECT_EQ(messageOf([&] { loose.SetPosition(dpRight); }), "no error");
    EXPECT_EQ(loose.Position(), dpRight);

    // Made without a parent, so it has no form to float over; the refused SetFloating also leaves
    // Floating false.
    FakeDockableWindow lonely(QSize(50, 22));
    lonely.setObjectName("Lonely");
    EXPECT_EQ(messageOf([&] { lonely.SetFloating(true); }), "Control 'Lonely' has no parent window");
    EXPECT_FALSE(lonely.Floating());
}

TEST_F(DockWindowTest, NegativeDockRowIsRowZero) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    // A negative row is stored as 0.
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar", -5);
    EXPECT_EQ(window->DockRow(), 0);
    // A row past the last is laid out as the next row, here 1, so the dock becomes 2 x 26 = 52
    // high.
    FakeDockableWindow* far = Dock(dock, QSize(120, 22), "Far", INT_MAX);
    EXPECT_EQ(far->EffectiveRow(), 1);
    EXPECT_EQ(dock->height(), 52);
}

TEST_F(DockWindowTest, AFloatingWindowHiddenWhenInactiveFollowsTheApplication) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 600, 0), "TKDock1");
    FakeDockableWindow* window = Dock(dock, QSize(120, 22), "ToolBar");
    // The application's state change is emitted by hand to drive the hide-when-inactive behaviour.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    window->SetFloating(true);
    TTKFloatingWindowParent* floating = window->FloatParent();
    EXPECT_TRUE(floating->isVisible());

    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(floating->isVisible());
    // The window itself still wants to be seen.
    EXPECT_TRUE(window->Visible());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(floating->isVisible());

    // With the option off, becoming inactive leaves the floating form shown. The last emit
    // restores the active state for later tests.
    window->SetHideWhenInactive(false);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(floating->isVisible());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

// Four docks around a work area, windows in rows in each, and one floating window drawn where it floats.
TEST_F(DockWindowTest, Screenshot) {
    form_->setGeometry(100, 100, 640, 420);
    // Builds the four docks around a work area on the form, and returns them and the work area.
    const auto [top, left, right, bottom, work] = test::BuildFourDocks(*form_);

    const auto add = [&](TTKDock* dock, QSize content, const char* name, QColor fill, int row, int pos) {
        auto* window = new FakeDockableWindow(content, form_.get(), fill);
        window->setObjectName(name);
        window->SetDockRow(row);
        window->SetDockPos(pos);
        window->SetParent(dock);
        return window;
    };
    FakeDockableWindow* menu = add(top, QSize(200, 18), "MenueBar", QColor(0x6A, 0x8C, 0x5A), 0, 0);
    // Full size with no handle, it spans the whole 640-pixel top dock.
    menu->SetFullSize(true);
    menu->SetDragHandleStyle(dhNone);
    add(top, QSize(200, 22), "ToolBar", QColor(0x4A, 0x7A, 0xB8), 1, 0);
    FakeDockableWindow* channels = add(top, QSize(150, 22), "Channels", QColor(0xB8, 0x6A, 0x4A), 1, 300);
    channels->SetDragHandleStyle(dhDouble);
    add(left, QSize(110, 22), "Left", QColor(0x7A, 0x4A, 0xB8), 0, 0);
    add(left, QSize(80, 22), "Left2", QColor(0x4A, 0xB8, 0x9A), 0, 140);
    FakeDockableWindow* closable = add(right, QSize(120, 22), "Right", QColor(0xB8, 0x9A, 0x4A), 0, 20);
    closable->SetCloseButtonWhenDocked(true);
    add(bottom, QSize(260, 22), "Status", QColor(0x5A, 0x5A, 0x8C), 0, 40);
    // Added to top row 2 and then floated, so the top dock ends with only its two rows: 22 + 26 =
    // 48.
    FakeDockableWindow* floating = add(top, QSize(150, 44), "Floating", QColor(0x3A, 0x9A, 0xB8), 2, 0);
    floating->SetCaption("Floating");
    floating->SetHideWhenInactive(false);
    // Placed relative to the form's position, so the drawing below lands inside the grabbed image.
    floating->SetFloatingPosition(form_->pos() + QPoint(300, 170));
    floating->SetFloating(true);
    form_->show();
    QApplication::processEvents();

    EXPECT_EQ(top->height(), 22 + 26);
    EXPECT_EQ(menu->width(), 640);
    EXPECT_EQ(left->width(), 26);
    EXPECT_EQ(right->width(), 26);
    EXPECT_EQ(bottom->height(), 27);
    EXPECT_EQ(closable->geometry().topLeft(), QPoint(0, 20));

    // The grab holds only the form. The floating form is a separate window, so it is painted in at
    // its offset from the form.
    QImage image = form_->grab().toImage();
    {
        QPainter painter(&image);
        TTKFloatingWindowParent* form = floating->FloatParent();
        painter.drawPixmap(form->pos() - form_->pos(), form->grab());
    }
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-docks-frames.png")));
}

// Paints the dock's left 100 pixels red and the rest blue, in dock coordinates.
class SplitBackground : public TTKBasicBackground {
public:
    // Records register and unregister calls in order, so a test can see when a dock takes or drops
    // the background.
    std::vector<std::string> calls;
    // Holds the dock's callback between RegisterChanges and UnregisterChanges, so a test can fire
    // a change by hand.
    TChangeNotification notify;

    // Paints in the coordinates of the rectangle given, so where each half shows on a window
    // depends on the rectangle the dock passes for it.
    void Paint(QPainter& painter, const QRect& dockRect) override {
        painter.fillRect(QRect(dockRect.left(), dockRect.top(), 100, dockRect.height()), Qt::red);
        painter.fillRect(
            QRect(dockRect.left() + 100, dockRect.top(), dockRect.width() - 100, dockRect.height()),
            Qt::blue);
    }
    QPalette Palette() const override { return {}; }
    void RegisterChanges(const void*, TChangeNotification notification) override {
        calls.push_back("register");
        // Kept so the test can fire a change notification itself.
        notify = std::move(notification);
    }
    void SysColorChange() override {}
    void UnregisterChanges(const void*) override {
        calls.push_back("unregister");
        // Cleared on unregister, so the dock's callback is no longer held.
        notify = nullptr;
    }
    bool UsingBackground() const override { return true; }
};

TEST_F(DockWindowTest, ADockSharesItsBackgroundWithItsWindowsAtTheirPlace) {
    SplitBackground first;
    SplitBackground second;
    auto dock = std::make_unique<TTKDock>(form_.get(), dpTop);
    dock->setGeometry(0, 0, 300, 0);
    dock->show();
    FakeDockableWindow* left = Dock(dock.get(), QSize(60, 22), "Left", 0, 0);
    FakeDockableWindow* right = Dock(dock.get(), QSize(60, 22), "Right", 0, 150);

    dock->SetBackground(&first);
    // Setting a new background unregisters the old one: first sees register, then unregister.
    dock->SetBackground(&second);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"register", "unregister"}));
    ASSERT_TRUE(second.notify);
    // Firing the stored notification makes the dock pass the change on to its windows.
    second.notify();

    // The ring inside the raised edge shows the dock's background as it lies under each window.
    EXPECT_EQ(left->grab().toImage().pixelColor(1, 10), QColor(Qt::red));
    EXPECT_EQ(right->grab().toImage().pixelColor(1, 10), QColor(Qt::blue));
    EXPECT_EQ(right->grab().toImage().pixelColor(right->width() - 2, 10), QColor(Qt::blue));
    // Without it on the windows, the ring is the window's colour.
    dock->SetBackgroundOnToolbars(false);
    // With the option off, the ring no longer shows the dock's red.
    EXPECT_NE(left->grab().toImage().pixelColor(1, 10), QColor(Qt::red));

    dock.reset();
    // Destroying the dock unregisters the background it still held.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"register", "unregister"}));
}

} // namespace
} // namespace quarn
