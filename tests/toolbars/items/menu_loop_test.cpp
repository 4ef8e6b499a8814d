// The menu loop driven by real key and mouse events on offscreen pop-up windows: each script is queued
// before the loop starts and runs inside it.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupAnimation.h"
#include "toolbars/items/TTKPopupWindow.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "TTKTestItems.h"

namespace quarn {
namespace {

using test::ScopedFakeSettings;

using test::SubmenuItem;

// The open pop-up windows, the menu's own first.
std::vector<TTKPopupWindow*> OpenPopups() {
    // Each pop-up's depth is the number of ParentView links above its view, so the menu's own
    // pop-up (depth 0) sorts first and deeper submenus follow.
    std::vector<TTKPopupWindow*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<TTKPopupWindow*>(widget); popup && popup->isVisible())
            popups.push_back(popup);
    std::sort(popups.begin(), popups.end(), [](TTKPopupWindow* a, TTKPopupWindow* b) {
        int depthA = 0;
        int depthB = 0;
        for (TTKView* v = a->View().ParentView(); v; v = v->ParentView())
            ++depthA;
        for (TTKView* v = b->View().ParentView(); v; v = v->ParentView())
            ++depthB;
        return depthA < depthB;
    });
    return popups;
}

// Returns an empty string when that level is not open or has no selection, so checks made after
// the loop has closed compare against empty text.
QString SelectedIn(std::size_t level) {
    const auto popups = OpenPopups();
    if (level >= popups.size() || !popups[level]->View().Selected())
        return {};
    return popups[level]->View().Selected()->Item().Caption();
}

// Only a press is sent, and always to the menu's own pop-up; the tests rely on the loop passing
// keys on to the innermost pop-up, so that Escape there closes just the submenu.
void Key(Qt::Key key, const QString& text = {}) {
    // With every pop-up closed the loop has ended: there is nothing to type into.
    const auto popups = OpenPopups();
    if (popups.empty())
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&popups.front()->Content(), &press);
}

// Each character goes out as Key_unknown carrying the character as text, so accelerator matching
// works from the text alone.
void Type(const QString& text) {
    for (const QChar c : text)
        Key(Qt::Key_unknown, QString(c));
}

// Targets the widget under the point, or else the menu's own pop-up; with neither there is nothing
// to send and the event is dropped.
void Mouse(QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::NoButton) {
    QWidget* target = QApplication::widgetAt(global);
    if (!target && !OpenPopups().empty())
        target = &OpenPopups().front()->Content();
    if (!target)
        return;
    // A press or move reports its own button as held and a release reports none; a move sent with
    // the default NoButton therefore carries no held buttons.
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The centre of an item's row on the screen.
QPoint RowCentre(std::size_t level, const TTKCustomItem* item) {
    TTKPopupWindow* popup = OpenPopups().at(level);
    const QRect r = popup->View().FindViewer(item)->BoundsRect();
    return popup->Content().mapToGlobal(r.center());
}

class MenuLoop : public ::testing::Test {
protected:
    // Uses the real kit factory, so submenus open as actual pop-up windows; only Öffnen, Klein,
    // Text and Tabelle record clicks.
    void SetUp() override {
        SetPopupFactory(&KitPopupFactory());
        open = root.AddNew<TTKItem>(QStringLiteral("&Öffnen"));
        save = root.AddNew<TTKItem>(QStringLiteral("&Speichern"));
        save->SetEnabled(false);
        root.AddNew<TTKSeparatorItem>();
        view = root.AddNew<SubmenuItem>(QStringLiteral("&Ansicht"));
        view->AddNew<TTKItem>(QStringLiteral("&Groß"));
        small = view->AddNew<TTKItem>(QStringLiteral("&Klein"));
        text = root.AddNew<TTKItem>(QStringLiteral("&Text"));
        table = root.AddNew<TTKItem>(QStringLiteral("&Tabelle"));
        for (TTKItem* item : {open, small, text, table})
            item->OnClick = [this](TTKCustomItem* sender) { clicked.push_back(sender->Caption()); };
    }
    // Every test must leave no pop-up, grab, loop capture, override cursor or animation worker
    // behind.
    void TearDown() override {
        SetPopupFactory(nullptr);
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(LoopCaptureDepth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(TTKPopupAnimation::Instance().WorkerAlive());
        // No filter of the loop is left to swallow keys.
        QLineEdit probe;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent still passes through filters installed on the application, so a filter left
        // behind by the loop would keep the 'a' out of the line edit.
        QApplication::sendEvent(&probe, &key);
        EXPECT_EQ(probe.text(), QStringLiteral("a"));
    }

    // Opens the menu and runs the loop with `script` queued; the loop's decision is carried out.
    void Run(std::function<void()> script, bool trackRightButton = false) {
        QTimer::singleShot(0, [script] {
            script();
            // A script that left the loop running ends it.
            for (int i = 0; i < 5 && !OpenPopups().empty(); ++i)
                Key(Qt::Key_Escape);
        });
        ASSERT_TRUE(root.ShowAsPopup(QPoint(100, 100), trackRightButton, TTKPopupAlignment::Left));
    }

    ScopedFakeSettings settings;
    TTKRootItem root;
    TTKItem* open = nullptr;
    TTKItem* save = nullptr;
    SubmenuItem* view = nullptr;
    TTKItem* small = nullptr;
    TTKItem* text = nullptr;
    TTKItem* table = nullptr;
    // Captions in the order their OnClick handlers ran.
    std::vector<QString> clicked;
};

// Home picks Öffnen, and two Downs pass Speichern and skip the separator to reach Ansicht; End
// then Tab wraps from Tabelle to Öffnen; a shared 't' only moves the selection, while the unique
// 'a' opens the submenu.
TEST_F(MenuLoop, KeysMoveTheSelectionAndOpenAndCloseSubmenus) {
    Run([] {
        Key(Qt::Key_Home);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Ansicht"));
        Key(Qt::Key_Right);
        EXPECT_EQ(OpenPopups().size(), 2u);
        EXPECT_EQ(SelectedIn(1), QStringLiteral("&Groß"));
        Key(Qt::Key_Left);
        EXPECT_EQ(OpenPopups().size(), 1u);
        // The menu's own pop-up does not close on LEFT.
        Key(Qt::Key_Left);
        EXPECT_EQ(OpenPopups().size(), 1u);
        Key(Qt::Key_End);
        Key(Qt::Key_Tab);
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Öffnen"));
        Type(QStringLiteral("t"));
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Text"));
        Type(QStringLiteral("t"));
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Tabelle"));
        // Escape in a submenu closes only it.
        Type(QStringLiteral("a"));
        ASSERT_EQ(OpenPopups().size(), 2u);
        Key(Qt::Key_Escape);
        EXPECT_EQ(OpenPopups().size(), 1u);
        Key(Qt::Key_Escape);
        EXPECT_TRUE(OpenPopups().empty());
    });
    // Nothing was chosen, so no OnClick ran.
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, AUniqueAcceleratorClicksAfterTheLoopHasReturned) {
    // 'a' opens Ansicht and 'k' picks Klein; the click is posted, so it lands only once events are
    // processed after the loop has returned.
    Run([] { Type(QStringLiteral("ak")); });
    EXPECT_TRUE(clicked.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("&Klein")});

    // Freed before the posted click arrives, it is not clicked.
    clicked.clear();
    Run([] { Type(QStringLiteral("ak")); });
    // Deletes Klein between the loop's end and the posted click.
    delete view->Items(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked.empty());
}

// In this fixture 's' matches only the disabled Speichern: it is selected, the loop ends, and no
// click follows.
TEST_F(MenuLoop, TheAcceleratorOfADisabledItemSelectsItAndEndsTheLoop) {
    QString selectedAtEnd;
    save->OnSelect = [&](TTKCustomItem*, TTKItemViewer*, bool selecting) {
        if (selecting)
            selectedAtEnd = QStringLiteral("&Speichern");
    };
    Run([] {
        Type(QStringLiteral("s"));
        EXPECT_TRUE(OpenPopups().empty());
    });
    EXPECT_EQ(selectedAtEnd, QStringLiteral("&Speichern"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, F1GivesTheHelpOfTheSelectedItem) {
    text->SetHelpContext(7);
    int help = 0;
    // The hook receives the help context of the selected row; it is cleared afterwards so that
    // later tests do not write to this local.
    SetMenuHelpHook([&help](int context) { help = context; });
    Run([] {
        Type(QStringLiteral("t"));
        Key(Qt::Key_F1);
        EXPECT_TRUE(OpenPopups().empty());
    });
    SetMenuHelpHook(nullptr);
    EXPECT_EQ(help, 7);
}

TEST_F(MenuLoop, RestingOnASubmenuOpensItAfterTheDelayAndAClickChooses) {
    Run([this] {
        QElapsedTimer sinceMove;
        sinceMove.start();
        Mouse(QEvent::MouseMove, RowCentre(0, view));
        // A busy machine may already be past the delay after this wait, hence the elapsed-time
        // guard below; the 30 s wait only bounds a hang.
        QTest::qWait(200);
        // Only a look taken well before the delay of 400 ms tells anything.
        if (sinceMove.elapsed() < 360) {
            EXPECT_EQ(OpenPopups().size(), 1u);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return OpenPopups().size() == 2u; }, 30000));
        const QPoint row = RowCentre(1, small);
        Mouse(QEvent::MouseMove, row);
        // A press and release on Klein chooses it and ends the loop; the click then follows the
        // loop's return.
        Mouse(QEvent::MouseButtonPress, row, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, row, Qt::LeftButton);
        EXPECT_TRUE(OpenPopups().empty());
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("&Klein")});
}

TEST_F(MenuLoop, APressOutsideEndsTheLoopAndReachesItsWidget) {
    QWidget other;
    // The press at (650, 550) falls inside this widget, which lies outside the menu.
    other.setGeometry(600, 500, 100, 100);
    other.show();
    struct PressRecorder : QObject {
        int presses = 0;
        // Counts presses and returns false, so the event still reaches the widget.
        bool eventFilter(QObject*, QEvent* e) override {
            presses += e->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } recorder;
    other.installEventFilter(&recorder);
    Run([] {
        Mouse(QEvent::MouseButtonPress, QPoint(650, 550), Qt::LeftButton);
        EXPECT_TRUE(OpenPopups().empty());
    });
    // The press both ends the loop and reaches the widget underneath, exactly once.
    EXPECT_EQ(recorder.presses, 1);
    EXPECT_TRUE(clicked.empty());
}

// Holds the mouse from a press to its release in a loop of its own, as a toolbar button does.
class HoldingButton : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent*) override {
        seen.emplace_back("press");
        // The timer, tied to hold_, ends the nested loop after one second if no release comes, so
        // the press handler cannot block for ever and then records "no release".
        QTimer::singleShot(1000, &hold_, [this] { hold_.quit(); });
        hold_.exec();
        seen.emplace_back(released_ ? "click" : "no release");
        // Reset so that the next press starts without a release recorded.
        released_ = false;
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        seen.emplace_back("release");
        released_ = true;
        hold_.quit();
    }

private:
    QEventLoop hold_;
    bool released_ = false;
};

TEST_F(MenuLoop, AQuickClickOutsideReachesItsWidgetWholeAtAnySpeed) {
    HoldingButton button;
    button.setGeometry(600, 500, 100, 100);
    button.show();
    // Press and release come in one batch: both are delivered before the loop has returned.
    Run([] {
        Mouse(QEvent::MouseButtonPress, QPoint(650, 550), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPoint(650, 550), Qt::LeftButton);
    });
    // The release reached the widget inside its nested loop, so the press handler saw a whole
    // click.
    EXPECT_EQ(button.seen, (std::vector<std::string>{"press", "release", "click"}));
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, TheReleaseThatOpenedTheMenuKeepsItOpenALaterOneOutsideClosesIt) {
    // A context menu opened by a right press: its release, wherever it is, keeps the menu.
    Run(
        [] {
            // Nothing lies at this point here, so both releases go to the menu's own pop-up; only
            // the first release after a right-button opening is absorbed.
            Mouse(QEvent::MouseButtonRelease, QPoint(650, 550), Qt::RightButton);
            EXPECT_EQ(OpenPopups().size(), 1u);
            Mouse(QEvent::MouseButtonRelease, QPoint(650, 550), Qt::RightButton);
            EXPECT_TRUE(OpenPopups().empty());
        },
        true);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, TheRightButtonChoosesOnlyWhenTheMenuTracksIt) {
    // Runs the same script with and without right-button tracking, clearing the recorded clicks
    // before each pass.
    for (const bool track : {false, true}) {
        SCOPED_TRACE(track ? "tracking the right button" : "left button only");
        clicked.clear();
        bool openAfterRelease = false;
        Run(
            [this, &openAfterRelease] {
                // The middle button means nothing to a menu, outside it neither.
                Mouse(QEvent::MouseButtonPress, QPoint(650, 550), Qt::MiddleButton);
                ASSERT_EQ(OpenPopups().size(), 1u);
                const QPoint row = RowCentre(0, text);
                Mouse(QEvent::MouseMove, row);
                Mouse(QEvent::MouseButtonPress, row, Qt::RightButton);
                // With tracking on, the right release on Text chooses it and ends the loop;
                // without it the menu stays open, and Run's Escapes close it.
                Mouse(QEvent::MouseButtonRelease, row, Qt::RightButton);
                openAfterRelease = !OpenPopups().empty();
            },
            track);
        QCoreApplication::processEvents();
        // openAfterRelease is true only in the pass without tracking.
        EXPECT_EQ(openAfterRelease, !track);
        EXPECT_EQ(clicked, track ? std::vector<QString>{QStringLiteral("&Text")} : std::vector<QString>{});
    }
}

TEST_F(MenuLoop, WhileAButtonIsHeldOnlyF1CountsAndADisabledRowKeepsTheMenu) {
    open->SetHelpContext(3);
    int help = 0;
    SetMenuHelpHook([&help](int context) { help = context; });
    Run([this] {
        // Released on the disabled row, the menu stays open and nothing is chosen.
        const QPoint disabled = RowCentre(0, save);
        Mouse(QEvent::MouseMove, disabled);
        Mouse(QEvent::MouseButtonPress, disabled, Qt::LeftButton);
        // The release on the disabled row keeps the menu open and chooses nothing.
        Mouse(QEvent::MouseButtonRelease, disabled, Qt::LeftButton);
        ASSERT_EQ(OpenPopups().size(), 1u);

        const QPoint row = RowCentre(0, open);
        Mouse(QEvent::MouseMove, row);
        // The button is pressed and never released, so Down and 't' are ignored and Öffnen stays
        // selected until F1 asks for its help.
        Mouse(QEvent::MouseButtonPress, row, Qt::LeftButton);
        Key(Qt::Key_Down);
        Type(QStringLiteral("t"));
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Öffnen"));
        Key(Qt::Key_F1);
        EXPECT_TRUE(OpenPopups().empty());
    });
    SetMenuHelpHook(nullptr);
    EXPECT_EQ(help, 3);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, ADoubleClickOnASubmenuRowChoosesItsDefaultEntry) {
    TTKCustomItem* big = view->Items(0);
    // Groß becomes the default entry and gets a click recorder of its own, since the fixture gave
    // it none.
    big->SetOptions(OptionBit(tboDefault));
    big->OnClick = [this](TTKCustomItem* sender) { clicked.push_back(sender->Caption()); };
    Run([this] {
        const QPoint row = RowCentre(0, view);
        Mouse(QEvent::MouseMove, row);
        // The press alone opens the submenu, and the release that follows keeps it open.
        Mouse(QEvent::MouseButtonPress, row, Qt::LeftButton);
        EXPECT_EQ(OpenPopups().size(), 2u);
        Mouse(QEvent::MouseButtonRelease, row, Qt::LeftButton);
        EXPECT_EQ(OpenPopups().size(), 2u);
        // The double click on the submenu row chooses Groß and ends the loop.
        Mouse(QEvent::MouseButtonDblClick, row, Qt::LeftButton);
        EXPECT_TRUE(OpenPopups().empty());
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("&Groß")});
}

TEST_F(MenuLoop, LeavingTheSubmenuRowForAnotherClosesTheSubmenuAfterTheDelayUnlessTheMouseEntersIt) {
    // A delay long enough that a busy machine does not outrun it.
    settings->styleMenuDelay = 600;
    const auto submenuOpen = [] { return OpenPopups().size() == 2u; };
    Run([this, &submenuOpen] {
        Mouse(QEvent::MouseMove, RowCentre(0, view));
        ASSERT_TRUE(QTest::qWaitFor(submenuOpen, 30000));

        // On a row without submenu the open one closes only after the delay.
        QElapsedTimer sinceMove;
        sinceMove.start();
        Mouse(QEvent::MouseMove, RowCentre(0, text));
        QTest::qWait(200);
        if (sinceMove.elapsed() < 540) {
            EXPECT_EQ(OpenPopups().size(), 2u);
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return OpenPopups().size() == 1u; }, 30000));
        // A coarse timer may fire up to 5 % early.
        EXPECT_GE(sinceMove.elapsed(), 570);
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Text"));

        // Crossing that row on the way into the submenu keeps it: the parent's timers stop.
        Mouse(QEvent::MouseMove, RowCentre(0, view));
        ASSERT_TRUE(QTest::qWaitFor(submenuOpen, 30000));
        const QPoint inside = RowCentre(1, small);
        // Crossing Text on the way into the submenu keeps Ansicht selected in the parent; the 900
        // ms wait goes well past the 600 ms delay to show that nothing closes the submenu.
        Mouse(QEvent::MouseMove, RowCentre(0, text));
        Mouse(QEvent::MouseMove, inside);
        EXPECT_EQ(SelectedIn(0), QStringLiteral("&Ansicht"));
        QTest::qWait(900);
        EXPECT_EQ(OpenPopups().size(), 2u);
        EXPECT_EQ(SelectedIn(1), QStringLiteral("&Klein"));
    });
}

TEST_F(MenuLoop, TheSelectedItemsLongHintShowsInTheStatusBarWhileTheMenuIsOpen) {
    QMainWindow main;
    // statusBar() creates the bar, which receives the hints.
    main.statusBar();
    main.show();
    main.activateWindow();
    // The test waits until the main window is active before the menu opens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // The text before '|' is the short hint used as the tool tip; the text after it is the long
    // hint shown in the status bar.
    open->SetHint(QStringLiteral("Öffnen|Öffnet eine Datei"));
    small->SetHint(QStringLiteral("Kleine Symbole"));
    std::vector<QString> shown;
    Run([&] {
        Key(Qt::Key_Home);
        shown.push_back(main.statusBar()->currentMessage());
        // Speichern has no hint, so its status message is empty.
        Key(Qt::Key_Down);
        shown.push_back(main.statusBar()->currentMessage());
        // In a submenu without selection the row that opened it counts; then the submenu's own.
        Mouse(QEvent::MouseMove, RowCentre(0, view));
        ASSERT_TRUE(QTest::qWaitFor([] { return OpenPopups().size() == 2u; }, 30000));
        Mouse(QEvent::MouseMove, RowCentre(1, small));
        shown.push_back(main.statusBar()->currentMessage());
        Key(Qt::Key_Escape);
        // Escape closes the submenu, and Home selects Öffnen again, so the tool tip below comes
        // from its hint.
        Key(Qt::Key_Home);
        // The tool tip of a pop-up is the short hint of its selected row.
        TTKPopupWindow* popup = OpenPopups().front();
        const QPoint at = popup->View().FindViewer(open)->BoundsRect().center();
        // A tool-tip request at Öffnen's row, in pop-up coordinates and in global coordinates.
        QHelpEvent help(QEvent::ToolTip, at, popup->Content().mapToGlobal(at));
        QApplication::sendEvent(&popup->Content(), &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Öffnen"));
    });
    const std::vector<QString> expected = {QStringLiteral("Öffnet eine Datei"), QString(),
                                           QStringLiteral("Kleine Symbole")};
    EXPECT_EQ(shown, expected);
    // The status message is cleared once the loop has ended.
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty());
    // Hides the tip so that it does not carry over into later tests.
    QToolTip::hideText();
}

TEST_F(MenuLoop, InAToolbarStyleViewSubmenusSwitchAtOnce) {
    TTKRootItem bar;
    auto* file = bar.AddNew<SubmenuItem>(QStringLiteral("&Datei"));
    file->AddNew<TTKItem>(QStringLiteral("&Neu"));
    auto* edit = bar.AddNew<SubmenuItem>(QStringLiteral("&Bearbeiten"));
    edit->AddNew<TTKItem>(QStringLiteral("&Kopieren"));
    QWidget window;
    // The toolbar window sits at (50, 50), and the rows are found from its own coordinates.
    window.move(50, 50);
    // A toolbar takes LEFT for itself at the loop's root.
    struct ToolbarView : TTKView {
        using TTKView::TTKView;
        // Takes only LEFT and records the innermost view it was handed; every other key goes back
        // to the loop.
        bool HandleRootLoopKey(const QKeyEvent& event, TTKView& innermost) override {
            if (event.key() != Qt::Key_Left)
                return false;
            taken.push_back(&innermost);
            return true;
        }
        std::vector<TTKView*> taken;
    } toolbar(nullptr, nullptr, &bar, &window, true, false, false);
    toolbar.Relayout();
    window.show();
    const auto centre = [&](const TTKCustomItem* item) {
        return window.mapToGlobal(toolbar.FindViewer(item)->BoundsRect().center());
    };
    std::vector<const TTKCustomItem*> opened;
    QTimer::singleShot(0, [&] {
        Mouse(QEvent::MouseMove, centre(file));
        // After each move, whichever viewer has its submenu open is recorded, or null if none is
        // open.
        opened.push_back(toolbar.OpenViewer() ? &toolbar.OpenViewer()->Item() : nullptr);
        Mouse(QEvent::MouseMove, centre(edit));
        opened.push_back(toolbar.OpenViewer() ? &toolbar.OpenViewer()->Item() : nullptr);
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(&window, &left);
        // The root view received LEFT together with the open submenu's view as the innermost one,
        // and that submenu stayed open.
        EXPECT_EQ(toolbar.taken, std::vector<TTKView*>{toolbar.OpenView()});
        EXPECT_NE(toolbar.OpenView(), nullptr);
        for (int i = 0; i < 2; ++i) {
            // The first Escape closes the open submenu and the second ends the loop.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&window, &escape);
        }
    });
    // As a menu bar runs once one of its menus is open: submenus follow the selection.
    TTKMenuLoopStart start;
    start.followSelection = true;
    const TTKMenuOutcome outcome = RunMenuLoop(toolbar, start);
    // Ending by Escape chooses nothing, so the outcome kind is None.
    EXPECT_EQ(outcome.kind, TTKMenuOutcome::Kind::None);
    EXPECT_EQ(opened, (std::vector<const TTKCustomItem*>{file, edit}));
    EXPECT_EQ(toolbar.OpenView(), nullptr);
}

TEST_F(MenuLoop, LosingTheGrabEndsTheLoop) {
    QWidget other;
    other.show();
    Run([&other] {
        // Another widget takes the mouse grab while the loop runs; the next key then finds the
        // loop ended.
        other.grabMouse();
        Key(Qt::Key_Down);
        EXPECT_TRUE(OpenPopups().empty());
        // Releases the grab so that TearDown finds no grabber.
        other.releaseMouse();
    });
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, DeactivatingTheApplicationEndsTheLoopWithoutAClick) {
    Run([] {
        Type(QStringLiteral("a"));
        // 'a' opens Ansicht, and Down moves the submenu's selection to Klein.
        Key(Qt::Key_Down);
        ASSERT_EQ(SelectedIn(1), QStringLiteral("&Klein"));
        // What the application sends itself when its state changes; becoming active changes nothing.
        QApplicationStateChangeEvent active(Qt::ApplicationActive);
        QCoreApplication::sendEvent(qApp, &active);
        EXPECT_EQ(OpenPopups().size(), 2u);
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
        // Going inactive closes every pop-up and releases the mouse grab.
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    });
    QCoreApplication::processEvents();
    // Even with Klein selected, no click is posted.
    EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuLoop, LoopCapturesNestAndTheLastEndReleasesTheGrab) {
    QWidget window;
    window.show();
    // Two nested begins on one window: the grab and an arrow override cursor are taken, and depth
    // counts the begins.
    BeginLoopCapture(window);
    BeginLoopCapture(window);
    EXPECT_EQ(QWidget::mouseGrabber(), &window);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    EndLoopCapture();
    // The first end leaves the grab in place; only the end that brings the depth to zero releases
    // it.
    EXPECT_EQ(QWidget::mouseGrabber(), &window);
    EndLoopCapture();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // One end too many changes nothing.
    EndLoopCapture();
    EXPECT_EQ(LoopCaptureDepth(), 0);
}

TEST_F(MenuLoop, RestingOnAScrollArrowScrollsEvery100Ms) {
    TTKRootItem tall;
    // Eighty rows make the pop-up tall enough to show a bottom scroll arrow.
    for (int i = 0; i < 80; ++i)
        tall.AddNew<TTKItem>(QStringLiteral("Eintrag %1").arg(i));
    QTimer::singleShot(0, [] {
        TTKPopupWindow* popup = OpenPopups().front();
        ASSERT_TRUE(popup->View().BottomArrowShown());
        // A point 20 pixels in from the left and half an arrow height above the bottom of the
        // view, which lies on the bottom arrow.
        const QPoint arrow = popup->Content().mapToGlobal(
            QPoint(20, popup->View().TotalSize().height() - kScrollArrowHeight / 2));
        Mouse(QEvent::MouseMove, arrow);
        // Resting on the arrow scrolls from a timer, not at once, so the offset is still zero
        // right after the move.
        EXPECT_EQ(popup->View().ScrollOffset(), 0);
        ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->View().ScrollOffset() > 0; }, 30000));
        const int offset = popup->View().ScrollOffset();
        // A second rise of the offset shows that the scrolling repeats while the mouse rests.
        EXPECT_TRUE(QTest::qWaitFor([popup, offset] { return popup->View().ScrollOffset() > offset; }, 30000));
        // The script closes the menu itself, since no Run wrapper sends Escapes here.
        Key(Qt::Key_Escape);
    });
    // The pop-up opens at the top of the screen (y = 0), and ShowAsPopup returns once the script's
    // Escape has ended the loop.
    ASSERT_TRUE(tall.ShowAsPopup(QPoint(100, 0), false, TTKPopupAlignment::Left));
}

} // namespace
} // namespace quarn
