// The main window's menu bar and command toolbar on the toolbar kit: keys, mouse, docking and the
// places kept between runs.
#include "foundation/ConfigU.h"
#include "platform/Registry.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKView.h"
#include "toolbars/themes/TTKXSwitcher.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/BefehlConnectU.h"
#include "ui/HauptPanele.h"
#include "ui/Hauptfenster.h"

#include "../toolbars/items/LoopDriver.h"
#include "support/RunEvents.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

using test::OpenPopups;

const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
// Key under the current user that holds the toolbar places. It is deleted before and after each
// test so every window starts from the default layout. The damaged-key test writes one subkey per
// toolbar name below it.
constexpr const char* kLeistenKey = "\\Software\\Velmoor\\Quarn\\Toolbar";

// Gives an empty string when there is no view or nothing is selected, so a failed lookup makes the
// comparison fail instead of dereferencing null.
QString Selected(const TTKView* view) {
    return view && view->Selected() ? view->Selected()->Item().Caption() : QString();
}

// The view of the last pop-up opened; null when none is open.
const TTKView* OffenesMenue() {
    // The pop-ups are listed in the order they opened, so the last one is the deepest open
    // submenu.
    const auto popups = OpenPopups();
    return popups.empty() ? nullptr : &popups.back()->View();
}

// Creates the folder on every call; mkpath also succeeds when the folder already exists.
QString Screenshots() {
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    QDir().mkpath(folder);
    return folder;
}

class HauptLeisten : public ::testing::Test {
protected:
    // Deleting the key before the first window is built keeps places stored by an earlier run from
    // moving the toolbars.
    void SetUp() override {
        RegistryStore::Instance().DeleteKey(Hive::CurrentUser, kLeistenKey);
        Start();
    }
    // A test that leaves a pop-up open or a menu loop capturing input fails here, before that
    // state can reach the next test.
    void TearDown() override {
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(LoopCaptureDepth(), 0);
        window_.reset();
        // The key is deleted only after the window is destroyed, so nothing stored up to and
        // during its destruction reaches the next test.
        RegistryStore::Instance().DeleteKey(Hive::CurrentUser, kLeistenKey);
    }

    // Also called in the middle of a test, to build a second window from the places the first one
    // stored. An ASSERT here returns only from Start, not from the test.
    void Start() {
        window_ = std::make_unique<THauptfenster>(kFontFile);
        window_->resize(800, 600);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Keys and clicks are sent to the native window handle so they go through the same delivery
    // path as platform input.
    QWindow* Handle() const { return window_->windowHandle(); }

    // The offscreen platform hands the activation to every window shown, a menu's pop-up as well; a real
    // one leaves it with the main window, which takes it back here.
    void Aktivieren() {
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Runs `script` inside the menu loop the next key starts, and ends a loop it left running.
    void Queue(std::function<void()> script) {
        // A menu loop runs its own nested event loop, and the timer fires inside it. With an
        // interval of 0 it ticks on every pass. Ticks that come before a loop is capturing return
        // without stopping the timer, so the script waits for the loop. The earlier script's
        // connection is dropped first, so only the newest script runs.
        ran_ = false;
        queued_.disconnect();
        queued_.setInterval(0);
        // The script is captured by value because Queue returns before the loop starts.
        QObject::connect(&queued_, &QTimer::timeout, [this, script] {
            if (LoopCaptureDepth() == 0) {
                return;
            }
            queued_.stop();
            ran_ = true;
            script();
            // Each Escape closes one level, for example a submenu and then its parent. The limit
            // of five keeps a loop that Escape cannot end from hanging the test.
            for (int i = 0; i < 5 && LoopCaptureDepth() > 0; ++i) {
                QTest::keyClick(Handle(), Qt::Key_Escape);
            }
        });
        queued_.start();
    }

    // Keys typed one after another inside one loop, then the loop's state checked by `check`.
    void Keys(const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        for (const auto& [key, modifiers] : keys) {
            QTest::keyClick(Handle(), key, modifiers);
        }
    }

    std::unique_ptr<THauptfenster> window_;
    // Shared by every Queue call. It is stopped by the script's own tick once that tick runs.
    QTimer queued_;
    // Set only when a queued script actually ran inside a loop. Tests check it so that a loop
    // which never started cannot pass silently.
    bool ran_ = false;
};

TEST_F(HauptLeisten, TheDocksAndToolbarsStandWhereTheWindowPutsThem) {
    const char* names[] = {"TKDock1", "TKDock2", "TKDock3", "TKDock4"};
    // Dock indices 0 to 3 are top, left, right and bottom. Later tests rely on Dock(1) being the
    // left dock and Dock(3) the bottom one.
    const TTKDockPosition positions[] = {dpTop, dpLeft, dpRight, dpBottom};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(window_->Dock(index)->objectName(), names[index]);
        EXPECT_EQ(window_->Dock(index)->Position(), positions[index]);
        EXPECT_FALSE(window_->Dock(index)->BackgroundOnToolbars());
    }
    const TTKXToolbar& menue = *window_->Menue();
    const TTKXToolbar& befehle = *window_->Befehlsleiste();
    EXPECT_EQ(menue.CurrentDock(), window_->Dock(0));
    EXPECT_EQ(befehle.CurrentDock(), window_->Dock(0));
    EXPECT_EQ(menue.DockRow(), 0);
    // The menu bar and the command toolbar share the top dock, the menu in row 0 above the
    // commands in row 1.
    EXPECT_EQ(befehle.DockRow(), 1);
    EXPECT_TRUE(menue.MenuBar());
    EXPECT_TRUE(menue.Stretch());
    EXPECT_EQ(menue.ShrinkMode(), tbsmWrap);
    EXPECT_TRUE(HasOption(befehle.Options(), tboShowHint));
    const TTKXToolbar& kanaele = *window_->KanalLeiste();
    EXPECT_EQ(kanaele.objectName(), "ChannelToolbar");
    EXPECT_EQ(kanaele.Caption(), QString::fromUtf8("Kanäle"));
    EXPECT_EQ(kanaele.Images(), window_->BildStreifen().channelStateImages.get());
    EXPECT_EQ(kanaele.ShrinkMode(), tbsmWrap);
    // The channel toolbar is not in any of the four window docks; it sits in a dock owned by the
    // panels.
    EXPECT_EQ(kanaele.CurrentDock(), window_->Panele().ResizeDock2());
    EXPECT_EQ(kanaele.CurrentDock()->objectName(), "ResizeDock2");
    for (const TTKXToolbar* toolbar : {&menue, &befehle, &kanaele}) {
        SCOPED_TRACE(toolbar->objectName().toStdString());
        EXPECT_FALSE(toolbar->CloseButton());
        EXPECT_FALSE(toolbar->HideWhenInactive());
    }
}

// The command toolbar's Alt keys are the window's only while it is the active one.
TEST_F(HauptLeisten, TheCommandToolbarTakesItsKeysOnlyWhileTheWindowIsActive) {
    const TTKXToolbar& befehle = *window_->Befehlsleiste();
    EXPECT_TRUE(befehle.ProcessShortCuts());
    QWidget anderes;
    anderes.show();
    QApplication::setActiveWindow(&anderes);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anderes));
    EXPECT_FALSE(befehle.ProcessShortCuts());
    Aktivieren();
    EXPECT_TRUE(befehle.ProcessShortCuts());
}

TEST_F(HauptLeisten, TheKeyboardWalksTheMenusAsTheOperatorTypes) {
    const TTKView* bar = window_->Menue()->View();
    // Alt alone selects the first menu with its letters underlined and opens nothing.
    Queue([&] {
        EXPECT_EQ(Selected(bar), "&Datei");
        EXPECT_TRUE(bar->AccelsVisible());
        EXPECT_TRUE(OpenPopups().empty());
    });
    // The press carries the Alt modifier and the release carries none, as a keyboard reports a
    // lone Alt. The loop starts on the release, so events are run until the script has run, for up
    // to 30 seconds.
    QTest::keyPress(Handle(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(Handle(), Qt::Key_Alt, Qt::NoModifier);
    test::RunEventsUntil([&] { return ran_; }, 30000);
    EXPECT_TRUE(ran_);

    // Alt+D opens "Datei" on its first entry; Up wraps to the last; Right opens the next menu.
    Queue([&] {
        EXPECT_EQ(Selected(bar), "&Datei");
        EXPECT_EQ(Selected(OffenesMenue()), "Se&nden");
        QTest::keyClick(Handle(), Qt::Key_Up);
        EXPECT_EQ(Selected(OffenesMenue()), "&Beenden");
        QTest::keyClick(Handle(), Qt::Key_Right);
        EXPECT_EQ(Selected(bar), "Verbind&ung");
        EXPECT_EQ(OpenPopups().size(), 1u);
    });
    // The menu loop runs and ends inside this keyClick, which is why ran_ can be checked right
    // after it without running events.
    QTest::keyClick(Handle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(ran_);
    // The offscreen platform gave the activation to the pop-up, so the window takes it back before
    // the next key.
    Aktivieren();

    // Alt+U, P: the Pactor menu with both its entries disabled.
    Queue([&] {
        // Inside the loop opened by Alt+U, with its menu already open, P opens the Pactor submenu
        // as a second pop-up.
        QTest::keyClick(Handle(), Qt::Key_P);
        ASSERT_EQ(OpenPopups().size(), 2u);
        const TTKView* pactor = OffenesMenue();
        ASSERT_EQ(pactor->ShownItem()->objectName(), "MenuConnectPactor");
        for (int index = 0; index < pactor->ShownItem()->Count(); ++index) {
            EXPECT_FALSE(pactor->ShownItem()->Items(index)->Enabled());
        }
        // Esc twice: first the submenu, then its parent; the bar is left with the next one.
        QTest::keyClick(Handle(), Qt::Key_Escape);
        EXPECT_EQ(OpenPopups().size(), 1u);
        QTest::keyClick(Handle(), Qt::Key_Escape);
        EXPECT_TRUE(OpenPopups().empty());
    });
    QTest::keyClick(Handle(), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(ran_);
    EXPECT_TRUE(OpenPopups().empty());
    Aktivieren();
    QWidget* eingabe = window_->findChild<QWidget*>("Eingabe01");
    ASSERT_NE(eingabe, nullptr);
    // Once the loop has ended, the keys go back to the window's input line.
    EXPECT_EQ(QApplication::focusWidget(), eingabe) << "the input line has the keys again";

    // Alt+A, S, O chooses Office XP; Alt+A, B, U puts the text below the pictures.
    Queue([&] { Keys({{Qt::Key_S, Qt::NoModifier}, {Qt::Key_O, Qt::NoModifier}}); });
    QTest::keyClick(Handle(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(ran_);
    // The theme may change only after the loop has ended, so events are run until it does.
    test::RunEventsUntil([&] { return window_->ThemaSchalter().Theme() == "OfficeXP"; }, 30000);
    EXPECT_EQ(window_->ThemaSchalter().Theme(), "OfficeXP");
    EXPECT_TRUE(window_->Action("ActionDesignOfficeXP")->isChecked());
    Aktivieren();

    Queue([&] { Keys({{Qt::Key_B, Qt::NoModifier}, {Qt::Key_U, Qt::NoModifier}}); });
    QTest::keyClick(Handle(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(ran_);
    test::RunEventsUntil([&] { return window_->Action("ActionToolbarTextBottom")->isChecked(); }, 30000);
    // Text below the pictures appears as the image-above-caption option on the command toolbar.
    EXPECT_TRUE(HasOption(window_->Befehlsleiste()->Options(), tboImageAboveCaption));
    EXPECT_TRUE(window_->Action("ActionToolbarTextBottom")->isChecked());
}

TEST_F(HauptLeisten, AltVOnTheCommandToolbarOpensTheConnectDialog) {
    bool dialog = false;
    QTimer answer;
    // The dialog runs modally and blocks the keyClick. This timer polls every 10 ms for it,
    // records that it appeared and rejects it, which lets the keyClick return.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* modal = dynamic_cast<TDlgBefehlConnect*>(QApplication::activeModalWidget())) {
            dialog = true;
            modal->reject();
        }
    });
    answer.start(10);
    QTest::keyClick(Handle(), Qt::Key_V, Qt::AltModifier);
    test::RunEventsUntil([&] { return dialog; }, 30000);
    EXPECT_TRUE(dialog);
}

TEST_F(HauptLeisten, AWindowActionsOwnShortcutRunsItOnce) {
    int cuts = 0;
    QObject::connect(window_->Action("ActionEditCut"), &QAction::triggered, [&cuts] { ++cuts; });
    // Counting exactly one trigger catches a shortcut that is handled both by the window action
    // and by a toolbar item.
    QTest::keyClick(Handle(), Qt::Key_X, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(cuts, 1);
}

TEST_F(HauptLeisten, AClickOpensAMenuMovingSwitchesAndAClickOutsideCloses) {
    const TTKXToolbar& menue = *window_->Menue();
    // Items 2 and 3 are the Bearbeiten and Ansicht menus, as the captions checked in the script
    // show.
    const TTKCustomItem* bearbeiten = menue.Items()->Items(2);
    const TTKCustomItem* ansicht = menue.Items()->Items(3);
    // Maps a viewer's bounds from the toolbar content to screen coordinates, the space the test
    // mouse events use.
    const auto centre = [&](const TTKCustomItem* item) {
        return menue.Content()->mapToGlobal(menue.View()->FindViewer(item)->BoundsRect().center());
    };
    Queue([&] {
        EXPECT_EQ(Selected(menue.View()), "&Bearbeiten");
        EXPECT_EQ(OpenPopups().size(), 1u);
        // The press of the outer click starts the loop, so the script completes the click with its
        // own release. The menu stays open, and moving onto Ansicht switches the open pop-up.
        test::MouseAt(QEvent::MouseButtonRelease, centre(bearbeiten));
        test::MouseAt(QEvent::MouseMove, centre(ansicht));
        EXPECT_EQ(Selected(menue.View()), "&Ansicht");
        ASSERT_EQ(OpenPopups().size(), 1u);
        EXPECT_EQ(OpenPopups().front()->View().ShownItem(), ansicht);
        // This point in the window's client area is meant to lie off the menu bar and off the open
        // pop-up, so the press there closes the menu.
        const QPoint outside = window_->mapToGlobal(QPoint(400, 400));
        test::MouseAt(QEvent::MouseButtonPress, outside);
        test::MouseAt(QEvent::MouseButtonRelease, outside);
        EXPECT_TRUE(OpenPopups().empty());
    });
    QTest::mouseClick(menue.Content(), Qt::LeftButton, Qt::NoModifier,
                      menue.View()->FindViewer(bearbeiten)->BoundsRect().center());
    EXPECT_TRUE(ran_);
}

// A mouse event at a screen point to the widget under it, the left button held until released.
void Maus(QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::NoButton) {
    QWidget* target = QApplication::widgetAt(global);
    ASSERT_NE(target, nullptr);
    // Every event except a release reports the left button as held, so a series of moves looks
    // like a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses at `from`, moves over `via` to `to` inside the drag loop and lets go there.
void Ziehen(const QPoint& from, const QPoint& via, const QPoint& to) {
    // Pending layout is settled first. The moves and the release are queued before the press
    // because the press enters the drag loop and blocks; the queued events then run inside that
    // loop.
    QApplication::processEvents();
    QTimer::singleShot(0, [via, to] {
        Maus(QEvent::MouseMove, via);
        Maus(QEvent::MouseMove, to);
        Maus(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    });
    Maus(QEvent::MouseButtonPress, from, Qt::LeftButton);
}

TEST_F(HauptLeisten, TheCommandToolbarDragsIntoTheLeftDockFloatsAndDocksBackByADoubleClick) {
    TTKXToolbar& befehle = *window_->Befehlsleiste();
    // The drag handle of a horizontal toolbar is at its left edge: 3 pixels in, at half its
    // height. It is a lambda so the point is read again after any change in geometry.
    const auto griff = [&befehle] { return befehle.mapToGlobal(QPoint(3, befehle.height() / 2)); };
    ASSERT_EQ(befehle.HitTest(befehle.mapFromGlobal(griff())), htDragHandle);
    const QPoint links = window_->Dock(1)->mapToGlobal(QPoint(2, 60));
    // Two moves, 8 pixels apart, make the drag loop see motion before the release at the dock.
    Ziehen(griff(), links + QPoint(8, 0), links);
    ASSERT_EQ(befehle.CurrentDock(), window_->Dock(1));
    EXPECT_FALSE(befehle.Floating());
    EXPECT_EQ(befehle.View()->Orientation(), TTKOrientation::Vertical);
    EXPECT_GT(befehle.height(), befehle.width());
    EXPECT_EQ(window_->Menue()->CurrentDock(), window_->Dock(0)) << "the menu bar stays";
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(Screenshots() + "hauptfenster-leftdock.png"));

    // A window too narrow for the channel buttons in one row.
    window_->resize(480, 600);
    QApplication::processEvents();
    EXPECT_GE(window_->KanalLeiste()->View()->RowCount(), 2);

    // Off the dock into the middle of the window: it floats.
    const QPoint handle = befehle.mapToGlobal(QPoint(befehle.width() / 2, 3));
    ASSERT_EQ(befehle.HitTest(befehle.mapFromGlobal(handle)), htDragHandle);
    const QPoint mitte = window_->mapToGlobal(QPoint(240, 200));
    Ziehen(handle, mitte - QPoint(10, 10), mitte);
    ASSERT_TRUE(befehle.Floating());
    // Narrowed and moved by its border and caption, as the operator would, to stand inside the window.
    befehle.SetFloatingWidth(320);
    befehle.SetFloatingPosition(window_->mapToGlobal(QPoint(60, 120)));
    QApplication::processEvents();
    EXPECT_GE(befehle.View()->RowCount(), 2);
    EXPECT_TRUE(window_->geometry().contains(befehle.window()->geometry()));
    // The floating toolbar is a window of its own: drawn over the main window where it stands.
    QPixmap bild = window_->grab();
    {
        QPainter painter(&bild);
        painter.drawPixmap(befehle.window()->geometry().topLeft() - window_->geometry().topLeft(),
                           befehle.window()->grab());
    }
    EXPECT_TRUE(bild.save(Screenshots() + "hauptfenster-floating.png"));

    // A double click on its caption docks it where it was docked last.
    auto* parent = befehle.FloatParent();
    ASSERT_NE(parent, nullptr);
    const QPoint caption = parent->mapToGlobal(parent->CaptionRect().topLeft() + QPoint(8, 4));
    // A double click followed by its release, the order in which a real button sends them.
    Maus(QEvent::MouseButtonDblClick, caption, Qt::LeftButton);
    Maus(QEvent::MouseButtonRelease, caption, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(befehle.Floating());
    // The double click redocks the toolbar to Dock(1), where it was docked last, not to its
    // default Dock(0).
    EXPECT_EQ(befehle.CurrentDock(), window_->Dock(1));
}

TEST_F(HauptLeisten, PlacesThemeAndTextComeBackInTheNextWindow) {
    // Dock(3) is the bottom dock.
    window_->Befehlsleiste()->SetParent(window_->Dock(3));
    window_->Action("ActionDesignStripes")->trigger();
    window_->Action("ActionToolbarTextRight")->trigger();
    QApplication::processEvents();
    window_.reset();
    Start();
    EXPECT_EQ(window_->Befehlsleiste()->CurrentDock(), window_->Dock(3));
    EXPECT_EQ(window_->Menue()->CurrentDock(), window_->Dock(0));
    EXPECT_EQ(window_->ThemaSchalter().Theme(), "Stripes");
    EXPECT_TRUE(window_->Action("ActionToolbarTextRight")->isChecked());
    // Text to the right of the pictures shows as image-and-text display mode on the items.
    EXPECT_EQ(window_->Befehlsleiste()->Items()->Items(0)->DisplayMode(),
              TTKItemDisplayMode::nbdmImageAndText);
}

TEST_F(HauptLeisten, ADamagedToolbarKeyStillPlacesEveryToolbar) {
    window_.reset();
    RegistryStore& store = RegistryStore::Instance();
    for (const char* name : {"MenueBar", "ToolBar", "ChannelToolbar"}) {
        const std::string key = std::string(kLeistenKey) + "\\" + name;
        // Each toolbar's subkey gets the largest 32-bit signed row and a dock name that is not
        // among TKDock1 to TKDock4. A new window must still show each toolbar, either floating or
        // docked, and overlapping the screen.
        store.WriteDWord(Hive::CurrentUser, key, "DockRow", 2147483647u);
        store.WriteString(Hive::CurrentUser, key, "DockedTo", "TKDock9");
    }
    store.WriteDWord(Hive::CurrentUser, kLeistenKey, "Rev", 1999u);
    Start();
    for (const TTKXToolbar* toolbar : {window_->Menue(), window_->Befehlsleiste(), window_->KanalLeiste()}) {
        SCOPED_TRACE(toolbar->objectName().toStdString());
        EXPECT_TRUE(toolbar->isVisible());
        EXPECT_TRUE(toolbar->Floating() || toolbar->CurrentDock() != nullptr);
        EXPECT_TRUE(toolbar->window()->geometry().intersects(window_->screen()->geometry()));
    }
}

} // namespace
} // namespace quarn
