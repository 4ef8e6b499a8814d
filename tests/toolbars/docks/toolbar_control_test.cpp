// The toolbar control on offscreen forms: its size, the chevron and its pop-up, the menu bar's keys
// (Alt, accelerators, the bar's own loop keys), buttons clicked by the mouse and the shortcut keys it
// handles for its form. Scripts that run inside a menu loop are queued before the key or press that
// starts it.
#include "TTKFakeSettings.h"
#include "TTKTestItems.h"
#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKShortCutFilter.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace quarn {
namespace {

using test::ScopedFakeSettings;
using test::SubmenuItem;

std::vector<QWidget*> OpenPopups() {
    std::vector<QWidget*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TTKPopupWindow*>(widget) && widget->isVisible())
            popups.push_back(widget);
    return popups;
}

TTKView* OpenMenuView() {
    const auto popups = OpenPopups();
    if (popups.size() != 1)
        return nullptr;
    return popups.front()->findChild<TTKView*>();
}

QString Selected(const TTKView* view) {
    return view && view->Selected() ? view->Selected()->Item().Caption() : QString();
}

void Mouse(QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = QApplication::widgetAt(global);
    ASSERT_NE(target, nullptr);
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QPoint CentreOf(const TTKCustomToolbar& toolbar, const TTKCustomItem* item) {
    return toolbar.Content()->mapToGlobal(toolbar.View()->FindViewer(item)->BoundsRect().center());
}

class ToolbarControl : public ::testing::Test {
protected:
    void SetUp() override {
        SetPopupFactory(&KitPopupFactory());
        settings->keyboardCues = false;
        form.setGeometry(100, 100, 500, 300);
    }
    void TearDown() override {
        SetPopupFactory(nullptr);
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(LoopCaptureDepth(), 0);
    }

    void ShowForm() {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Runs `script` inside the menu loop the next action starts, and ends a loop it left running. QTest
    // lets events run between the keys of a key click, so the script waits for the loop to hold the mouse.
    void Queue(std::function<void()> script) {
        ran = false;
        queued.disconnect();
        queued.setInterval(0);
        QObject::connect(&queued, &QTimer::timeout, [this, script] {
            if (LoopCaptureDepth() == 0)
                return;
            queued.stop();
            ran = true;
            script();
            for (int i = 0; i < 5 && LoopCaptureDepth() > 0; ++i)
                QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        });
        queued.start();
    }

    // A menu bar with "&Datei" (two entries), "&Dokument" (one) and "&Bearbeiten" (one) at the form's top.
    TTKCustomToolbar& MenuBar() {
        menuBar = std::make_unique<TTKToolbar>(&form);
        menuBar->setObjectName(QStringLiteral("MenueBar"));
        menuBar->SetMenuBar(true);
        datei = menuBar->Items()->AddNew<SubmenuItem>(QStringLiteral("&Datei"));
        neu = datei->AddNew<TTKItem>(QStringLiteral("&Neu"));
        datei->AddNew<TTKItem>(QStringLiteral("&Öffnen"));
        dokument = menuBar->Items()->AddNew<SubmenuItem>(QStringLiteral("&Dokument"));
        dokument->AddNew<TTKItem>(QStringLiteral("&Drucken"));
        bearbeiten = menuBar->Items()->AddNew<SubmenuItem>(QStringLiteral("&Bearbeiten"));
        kopieren = bearbeiten->AddNew<TTKItem>(QStringLiteral("&Kopieren"));
        menuBar->setGeometry(0, 0, 500, 24);
        menuBar->show();
        return *menuBar;
    }

    ScopedFakeSettings settings;
    QWidget form;
    std::unique_ptr<TTKToolbar> menuBar;
    SubmenuItem* datei = nullptr;
    TTKItem* neu = nullptr;
    SubmenuItem* dokument = nullptr;
    SubmenuItem* bearbeiten = nullptr;
    TTKItem* kopieren = nullptr;
    bool ran = false;
    // Goes with the test, so a script the test never reached cannot run in the next one.
    QTimer queued;
};

TEST_F(ToolbarControl, ANewToolbarIs23By22AndShrinksByChevron) {
    TTKToolbar toolbar;
    EXPECT_EQ(toolbar.size(), QSize(23, 22));
    EXPECT_EQ(toolbar.ShrinkMode(), tbsmChevron);
    EXPECT_TRUE(toolbar.SystemFont());
    EXPECT_FALSE(toolbar.MenuBar());
    toolbar.RelayoutFromView();
    EXPECT_EQ(toolbar.View()->TotalSize(), QSize(23, 22));
}

TEST_F(ToolbarControl, TheDefaultChevronHintIsNotStored) {
    TTKToolbar toolbar;
    EXPECT_EQ(toolbar.ChevronHint(), QStringLiteral("More Buttons|"));
    EXPECT_FALSE(toolbar.ChevronHintStored());
    toolbar.SetChevronHint(QStringLiteral("Weitere Knöpfe|"));
    EXPECT_TRUE(toolbar.ChevronHintStored());
    toolbar.SetChevronHint(QStringLiteral("More Buttons|"));
    EXPECT_FALSE(toolbar.ChevronHintStored());
}

TEST_F(ToolbarControl, OnAPlainFormWhatDoesNotFitHidesBehindTheChevronWhosePopupShowsButtons) {
    TTKToolbar toolbar(&form);
    toolbar.SetAutoResize(false);
    std::vector<TTKItem*> items;
    for (const char* caption : {"Eins", "Zwei", "Drei", "Vier", "Fünf", "Sechs"})
        items.push_back(toolbar.Items()->AddNew<TTKItem>(QString::fromUtf8(caption)));
    toolbar.Items()->Insert(3, new TTKSeparatorItem);
    const int full = toolbar.BaseSize().width();
    toolbar.setGeometry(10, 40, full / 2, 26);
    toolbar.show();
    ShowForm();

    TTKToolbarView& view = *toolbar.View();
    const TTKItemViewer* chevron = view.FindViewer(toolbar.ChevronItem());
    ASSERT_TRUE(chevron->Shown());
    EXPECT_TRUE(toolbar.ChevronItem()->Enabled());
    std::vector<TTKItem*> hidden;
    for (TTKItem* item : items) {
        const TTKItemViewer* viewer = view.FindViewer(item);
        if (viewer->OffEdge())
            hidden.push_back(item);
        else
            EXPECT_LE(viewer->BoundsRect().right(), chevron->BoundsRect().left())
                << item->Caption().toStdString();
    }
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.back(), items.back());
    EXPECT_LE(chevron->BoundsRect().right(), toolbar.Content()->width());

    // A press on the chevron opens the hidden items as buttons in a row.
    Queue([&] {
        TTKView* popup = OpenMenuView();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->IsToolbarStyle());
        std::vector<TTKItem*> shown;
        int lastRight = -1;
        for (int i = 0; i < popup->ViewerCount(); ++i) {
            const TTKItemViewer* viewer = popup->Viewers(i);
            if (!viewer->Shown() || (viewer->Item().StyleBits() & tbis::Separator))
                continue;
            shown.push_back(static_cast<TTKItem*>(&viewer->Item()));
            EXPECT_TRUE(viewer->ButtonStyled());
            EXPECT_GT(viewer->BoundsRect().left(), lastRight);
            lastRight = viewer->BoundsRect().right();
        }
        EXPECT_EQ(shown, hidden);
    });
    Mouse(QEvent::MouseButtonPress, toolbar.Content()->mapToGlobal(chevron->BoundsRect().center()));
    EXPECT_TRUE(ran);

    // Wide enough again, nothing is hidden and the chevron goes.
    toolbar.resize(full + 10, 26);
    EXPECT_FALSE(view.FindViewer(toolbar.ChevronItem())->Shown());
    for (TTKItem* item : items)
        EXPECT_FALSE(view.FindViewer(item)->OffEdge());
}

TEST_F(ToolbarControl, AMenuBarShowsAcceleratorsOnlyAfterAlt) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    EXPECT_FALSE(bar.View()->AccelsVisible());
    QTest::keyPress(form.windowHandle(), Qt::Key_Alt);
    EXPECT_TRUE(bar.View()->AccelsVisible());
    // Alt let go after another key opens nothing and hides them again.
    QTest::keyClick(form.windowHandle(), Qt::Key_F5, Qt::AltModifier);
    QTest::keyRelease(form.windowHandle(), Qt::Key_Alt);
    EXPECT_FALSE(bar.View()->AccelsVisible());
    EXPECT_TRUE(OpenPopups().empty());

    // When the system always shows keyboard cues, so does the bar.
    settings->keyboardCues = true;
    bar.View()->SetAccelVisibility(false);
    EXPECT_TRUE(bar.View()->AccelsVisible());
}

TEST_F(ToolbarControl, AltWithALetterTwoItemsShareSelectsTheFirstWithoutOpening) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    QString selected;
    Queue([&] {
        selected = Selected(bar.View());
        EXPECT_TRUE(OpenPopups().empty());
        // In the loop the letter needs no Alt: the second "D" moves on, still without opening.
        QTest::keyClick(form.windowHandle(), Qt::Key_D);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Dokument"));
        EXPECT_TRUE(OpenPopups().empty());
    });
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(ran);
    EXPECT_EQ(selected, QStringLiteral("&Datei"));
    EXPECT_EQ(bar.View()->Selected(), nullptr);

    // A letter of one item opens its submenu with the first entry selected.
    Queue([&] { selected = Selected(OpenMenuView()); });
    QTest::keyClick(form.windowHandle(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(ran);
    EXPECT_EQ(selected, QStringLiteral("&Kopieren"));
}

TEST_F(ToolbarControl, TheBarsLoopKeysWalkTheBarAndCarryTheOpenSubmenuAlong) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    std::vector<QString> clicked;
    kopieren->OnClick = [&](TTKCustomItem* sender) { clicked.push_back(sender->Caption()); };
    QWindow* window = form.windowHandle();
    Queue([&] {
        // Alt alone selects the first item and opens nothing.
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Datei"));
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Dokument"));
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Down);
        EXPECT_EQ(Selected(OpenMenuView()), QStringLiteral("&Drucken"));
        // Right in a submenu without one of its own goes on along the bar and opens there.
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Bearbeiten"));
        EXPECT_EQ(Selected(OpenMenuView()), QStringLiteral("&Kopieren"));
        QTest::keyClick(window, Qt::Key_Left);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Dokument"));
        ASSERT_EQ(OpenPopups().size(), 1u);
        // Escape closes the submenu; the bar stays selected and Right no longer opens.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Bearbeiten"));
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_EQ(LoopCaptureDepth(), 0);
    });
    QTest::keyClick(window, Qt::Key_Alt);
    EXPECT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("&Kopieren")});
    EXPECT_FALSE(bar.View()->AccelsVisible());
}

TEST_F(ToolbarControl, OnAVerticalBarUpAndDownWalkAndLeftOrRightOpens) {
    auto* dock = new TTKDock(&form, dpLeft);
    dock->setGeometry(0, 0, 0, 300);
    TTKToolbar bar(&form);
    auto* first = bar.Items()->AddNew<SubmenuItem>(QStringLiteral("Erstes"));
    first->AddNew<TTKItem>(QStringLiteral("Eins"));
    auto* second = bar.Items()->AddNew<SubmenuItem>(QStringLiteral("Zweites"));
    second->AddNew<TTKItem>(QStringLiteral("Zwei"));
    bar.SetParent(dock);
    ShowForm();
    ASSERT_EQ(bar.View()->Orientation(), TTKOrientation::Vertical);
    QWindow* window = form.windowHandle();
    Queue([&] {
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("Erstes"));
        QTest::keyClick(window, Qt::Key_Down);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("Zweites"));
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Left);
        EXPECT_EQ(Selected(OpenMenuView()), QStringLiteral("Zwei"));
        // Left in the submenu goes back to the bar, which from now on carries a submenu along.
        QTest::keyClick(window, Qt::Key_Left);
        EXPECT_TRUE(OpenPopups().empty());
        QTest::keyClick(window, Qt::Key_Up);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("Erstes"));
        EXPECT_EQ(Selected(OpenMenuView()), QStringLiteral("Eins"));
    });
    EXPECT_TRUE(bar.OpenByKeyboard(QChar(), false));
    EXPECT_TRUE(ran);
}

TEST_F(ToolbarControl, F10OpensTheBarAndAnUnknownLetterBeepsWithoutALoop) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    Queue([&] { EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Datei")); });
    QTest::keyClick(form.windowHandle(), Qt::Key_F10);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(bar.KeyMenu(QLatin1Char('-')));
    EXPECT_TRUE(bar.KeyMenu(QLatin1Char('q')));
    EXPECT_FALSE(bar.KeyMenu(QLatin1Char(' ')));
    EXPECT_EQ(LoopCaptureDepth(), 0);
}

TEST_F(ToolbarControl, SpaceOrMinusAtTheBarEndsTheMenuWithoutAClickButNotInASubmenu) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    int clicks = 0;
    neu->OnClick = [&](TTKCustomItem*) { ++clicks; };
    QWindow* window = form.windowHandle();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Minus}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "space" : "minus");
        bool keptInSubmenu = false;
        bool keptWithoutWindow = false;
        bool endedAtBar = false;
        Queue([&] {
            QTest::keyClick(window, Qt::Key_Down);
            ASSERT_EQ(Selected(OpenMenuView()), QStringLiteral("&Neu"));
            // In a submenu the key is no accelerator of it and just beeps.
            QTest::keyClick(window, key);
            keptInSubmenu = OpenPopups().size() == 1u && LoopCaptureDepth() > 0;
            QTest::keyClick(window, Qt::Key_Escape);
            ASSERT_TRUE(OpenPopups().empty());
            ASSERT_EQ(Selected(bar.View()), QStringLiteral("&Datei"));
            // Without an active window there is no window menu to stand for.
            QApplication::setActiveWindow(nullptr);
            QTest::keyClick(window, key);
            keptWithoutWindow = LoopCaptureDepth() > 0;
            QApplication::setActiveWindow(&form);
            QTest::keyClick(window, key);
            endedAtBar = LoopCaptureDepth() == 0;
        });
        QTest::keyClick(window, Qt::Key_Alt);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(keptInSubmenu);
        EXPECT_TRUE(keptWithoutWindow);
        EXPECT_TRUE(endedAtBar);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(OpenPopups().empty());
    }
}

TEST_F(ToolbarControl, AButtonClicksOnTheReleaseOverItAndASubmenuOpensOnThePress) {
    TTKToolbar toolbar(&form);
    auto* save = toolbar.Items()->AddNew<TTKItem>(QStringLiteral("Speichern"));
    auto* more = toolbar.Items()->AddNew<SubmenuItem>(QStringLiteral("Mehr"));
    auto* first = more->AddNew<TTKItem>(QStringLiteral("Erstes"));
    int saves = 0;
    int firsts = 0;
    save->OnClick = [&](TTKCustomItem*) { ++saves; };
    first->OnClick = [&](TTKCustomItem*) { ++firsts; };
    toolbar.setGeometry(10, 40, toolbar.BaseSize().width(), toolbar.BaseSize().height());
    toolbar.show();
    ShowForm();

    const QPoint button = CentreOf(toolbar, save);
    Queue([&] {
        EXPECT_TRUE(toolbar.View()->ButtonPressed());
        Mouse(QEvent::MouseButtonRelease, button);
    });
    Mouse(QEvent::MouseButtonPress, button);
    EXPECT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);

    // Pressed, moved off and let go elsewhere: no click.
    Queue([&] { Mouse(QEvent::MouseButtonRelease, button + QPoint(0, 200)); });
    Mouse(QEvent::MouseButtonPress, button);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);

    // A submenu opens on the press, stays open over its release and its entry clicks.
    Queue([&] {
        ASSERT_EQ(OpenPopups().size(), 1u);
        Mouse(QEvent::MouseButtonRelease, CentreOf(toolbar, more));
        ASSERT_EQ(OpenPopups().size(), 1u);
        TTKView* menu = OpenMenuView();
        const QPoint entry = menu->Window()->mapToGlobal(menu->FindViewer(first)->BoundsRect().center());
        Mouse(QEvent::MouseMove, entry);
        Mouse(QEvent::MouseButtonPress, entry);
        Mouse(QEvent::MouseButtonRelease, entry);
    });
    Mouse(QEvent::MouseButtonPress, CentreOf(toolbar, more));
    QCoreApplication::processEvents();
    EXPECT_EQ(firsts, 1);
}

TEST_F(ToolbarControl, AQuickClickOnAButtonWithTheMenuOpenClicksItAndTheNextClickOpensTheMenu) {
    TTKCustomToolbar& bar = MenuBar();
    TTKToolbar commands(&form);
    auto* connect = commands.Items()->AddNew<TTKItem>(QStringLiteral("Verbinden"));
    int connects = 0;
    connect->OnClick = [&](TTKCustomItem*) { ++connects; };
    // Clear of the menu's pop-up.
    commands.setGeometry(250, 200, commands.BaseSize().width(), commands.BaseSize().height());
    commands.show();
    ShowForm();
    // A loop left waiting for a release that went elsewhere would wait for ever.
    QTimer::singleShot(3000, &form, [this] {
        for (int i = 0; i < 5 && LoopCaptureDepth() > 0; ++i)
            QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    });

    // A tap: press and release in one batch, both delivered before the menu's loop has returned. They come
    // through the window, as the system's do.
    QWindow* window = form.windowHandle();
    const QPoint button = form.mapFromGlobal(CentreOf(commands, connect));
    const QPoint title = form.mapFromGlobal(CentreOf(bar, datei));
    Queue([&] {
        QTest::mouseRelease(window, Qt::LeftButton, {}, title);
        ASSERT_EQ(OpenPopups().size(), 1u);
        ASSERT_EQ(QApplication::widgetAt(form.mapToGlobal(button)), commands.Content());
        QCursor::setPos(form.mapToGlobal(button));
        QTest::mousePress(window, Qt::LeftButton, {}, button);
        QTest::mouseRelease(window, Qt::LeftButton, {}, button);
    });
    QTest::mousePress(window, Qt::LeftButton, {}, title);
    ASSERT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(LoopCaptureDepth(), 0);
    EXPECT_FALSE(commands.View()->ButtonPressed());
    // Moved off, the button is drawn plain again.
    QCursor::setPos(form.mapToGlobal(button + QPoint(0, 60)));
    QTest::mouseMove(window, button + QPoint(0, 60));
    EXPECT_EQ(commands.View()->Selected(), nullptr);

    bool opened = false;
    Queue([&] {
        opened = OpenPopups().size() == 1u;
        QTest::mouseRelease(window, Qt::LeftButton, {}, title);
    });
    QTest::mousePress(window, Qt::LeftButton, {}, title);
    EXPECT_TRUE(opened);
}

TEST_F(ToolbarControl, OnAMenuBarTheOpenSubmenuFollowsTheMouseAndASecondPressClosesIt) {
    TTKCustomToolbar& bar = MenuBar();
    ShowForm();
    const auto shownItem = [] {
        TTKView* menu = OpenMenuView();
        return menu ? menu->RootItem() : nullptr;
    };
    Queue([&] {
        EXPECT_EQ(shownItem(), datei);
        Mouse(QEvent::MouseButtonRelease, CentreOf(bar, datei));
        // Resting on the next title switches at once, no delay on a bar.
        Mouse(QEvent::MouseMove, CentreOf(bar, bearbeiten), Qt::NoButton);
        EXPECT_EQ(shownItem(), bearbeiten);
        EXPECT_EQ(Selected(bar.View()), QStringLiteral("&Bearbeiten"));
        // A second press on the open title closes it, and its release ends the loop.
        Mouse(QEvent::MouseButtonPress, CentreOf(bar, bearbeiten));
        EXPECT_TRUE(OpenPopups().empty());
        Mouse(QEvent::MouseButtonRelease, CentreOf(bar, bearbeiten));
        EXPECT_EQ(LoopCaptureDepth(), 0);
    });
    Mouse(QEvent::MouseButtonPress, CentreOf(bar, datei));
    EXPECT_TRUE(ran);

    // A press on the bar beside its items ends the loop and goes on to the bar itself.
    Queue([&] {
        const QRect last = bar.View()->FindViewer(bearbeiten)->BoundsRect();
        Mouse(QEvent::MouseButtonPress,
              bar.Content()->mapToGlobal(QPoint(last.right() + 40, last.center().y())));
        EXPECT_EQ(LoopCaptureDepth(), 0);
        EXPECT_TRUE(OpenPopups().empty());
    });
    Mouse(QEvent::MouseButtonPress, CentreOf(bar, datei));
    EXPECT_TRUE(ran);
}

TEST_F(ToolbarControl, AKeyAWindowActionTakesNeverReachesTheToolbar) {
    TTKToolbar toolbar(&form);
    toolbar.SetProcessShortCuts(true);
    EXPECT_TRUE(ShortCutFilterInstalled());
    auto* save = toolbar.Items()->AddNew<TTKItem>(QStringLiteral("Speichern"));
    save->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* print = toolbar.Items()->AddNew<TTKItem>(QStringLiteral("Drucken"));
    print->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_P));
    int itemClicks = 0;
    save->OnClick = [&](TTKCustomItem*) { ++itemClicks; };
    print->OnClick = [&](TTKCustomItem*) { ++itemClicks; };
    QAction action(&form);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    form.addAction(&action);
    int actionRuns = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++actionRuns; });
    std::vector<QKeyCombination> offered;
    toolbar.OnShortCut = [&](TTKCustomToolbar*, QKeyCombination key, bool&) { offered.push_back(key); };
    toolbar.show();
    ShowForm();

    QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(itemClicks, 0);
    EXPECT_TRUE(offered.empty());

    QTest::keyClick(form.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(itemClicks, 1);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], QKeyCombination(Qt::ControlModifier, Qt::Key_P));

    // OnShortCut may take a key before the items look for it; a disabled toolbar gets none.
    toolbar.OnShortCut = [](TTKCustomToolbar*, QKeyCombination, bool& handled) { handled = true; };
    QTest::keyClick(form.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    toolbar.setEnabled(false);
    toolbar.OnShortCut = nullptr;
    QTest::keyClick(form.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(itemClicks, 1);

    toolbar.SetProcessShortCuts(false);
    EXPECT_FALSE(ShortCutFilterInstalled());
}

TEST_F(ToolbarControl, WithAnotherWindowActiveAShortcutGoesToItsToolbarsThenToTheMainForms) {
    const auto toolbarWithShortCut = [](QWidget* parent, std::vector<QString>& clicks, const char* caption) {
        auto toolbar = std::make_unique<TTKToolbar>(parent);
        toolbar->SetProcessShortCuts(true);
        auto* item = toolbar->Items()->AddNew<TTKItem>(QString::fromLatin1(caption));
        item->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
        item->OnClick = [&clicks](TTKCustomItem* sender) { clicks.push_back(sender->Caption()); };
        toolbar->show();
        return toolbar;
    };
    std::vector<QString> clicks;
    const auto onMainForm = toolbarWithShortCut(&form, clicks, "Hauptfenster");
    ShowForm();
    SetShortCutMainForm(&form);
    QWidget other;
    other.setGeometry(650, 100, 200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    QTest::keyClick(other.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks, std::vector<QString>{QStringLiteral("Hauptfenster")});

    // The active window's own toolbars come first.
    const auto onOther = toolbarWithShortCut(&other, clicks, "Anderes");
    QTest::keyClick(other.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.back(), QStringLiteral("Anderes"));

    // Without a main form a key no toolbar of the active window takes goes nowhere.
    onOther->setEnabled(false);
    SetShortCutMainForm(nullptr);
    QTest::keyClick(other.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ToolbarControl, AShortcutBoundToTheMainFormsFocusLeavesTheKeyToTheActiveWindowsControl) {
    TTKToolbar toolbar(&form);
    toolbar.SetProcessShortCuts(true);
    QLineEdit mainField(&form);
    mainField.move(0, 50);
    QAction paste(&form);
    paste.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    paste.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form.addAction(&paste);
    QAction save(&form);
    save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    form.addAction(&save);
    std::vector<std::string> runs;
    QObject::connect(&paste, &QAction::triggered, [&runs] { runs.emplace_back("paste"); });
    QObject::connect(&save, &QAction::triggered, [&runs] { runs.emplace_back("save"); });
    toolbar.Items()->AddNew<TTKItem>()->SetAction(&paste);
    toolbar.Items()->AddNew<TTKItem>()->SetAction(&save);
    toolbar.show();
    ShowForm();
    SetShortCutMainForm(&form);
    QWidget other;
    other.setGeometry(650, 100, 200, 100);
    QLineEdit field(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field.setFocus();
    ASSERT_TRUE(field.hasFocus());
    QApplication::clipboard()->setText(QStringLiteral("DB0ECH"));

    QTest::keyClick(other.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text().toStdString(), "DB0ECH");
    EXPECT_TRUE(runs.empty());
    // Every other shortcut still goes on to the main form's toolbars.
    QTest::keyClick(other.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, std::vector<std::string>{"save"});

    // In its own window, with the focus inside, the bound shortcut is the toolbar's.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    mainField.setFocus();
    ASSERT_TRUE(mainField.hasFocus());
    EXPECT_TRUE(toolbar.HandleShortCutKey(QKeyCombination(Qt::ControlModifier, Qt::Key_V)));
    EXPECT_EQ(runs.back(), "paste");
    SetShortCutMainForm(nullptr);
}

TEST_F(ToolbarControl, AltWithALetterGoesToAToolbarsPrimaryAcceleratorBeforeTheMenuBar) {
    MenuBar();
    TTKToolbar tools(&form);
    auto* drucken = tools.Items()->AddNew<TTKItem>(QStringLiteral("&Drucken"));
    tools.Items()->AddNew<TTKItem>(QStringLiteral("Zoom"));
    int prints = 0;
    drucken->OnClick = [&](TTKCustomItem*) { ++prints; };
    tools.setGeometry(0, 30, tools.BaseSize().width(), tools.BaseSize().height());
    tools.show();
    ShowForm();
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(LoopCaptureDepth(), 0);
    // Only primary accelerators: "Zoom" has none, so Alt+Z is the menu bar's (which has no Z).
    EXPECT_FALSE(tools.DialogChar(QLatin1Char('z')));
}

TEST_F(ToolbarControl, AltWithALetterGoesToEachDocksFloatingToolbarsThenToItsDockedOnes) {
    auto* top = new TTKDock(&form, dpTop);
    top->setGeometry(0, 0, 500, 0);
    auto* bottom = new TTKDock(&form, dpBottom);
    bottom->setGeometry(0, 280, 500, 0);
    std::vector<std::string> clicks;
    const auto toolbarIn = [&](TTKDock* dock, const char* name, std::initializer_list<const char*> captions) {
        auto* toolbar = new TTKToolbar(&form);
        toolbar->setObjectName(QLatin1String(name));
        toolbar->SetHideWhenInactive(false);
        for (const char* caption : captions)
            toolbar->Items()->AddNew<TTKItem>(QString::fromLatin1(caption))->OnClick =
                [&clicks, name](TTKCustomItem*) { clicks.emplace_back(name); };
        toolbar->SetParent(dock);
        return toolbar;
    };
    // It handles keys, and so puts the key filter in place, as the main window's menu bar does.
    toolbarIn(top, "Oben", {"&Suchen", "&Drucken"})->SetProcessShortCuts(true);
    // Floating, each stays in the list of the dock it left.
    TTKToolbar* floatingTop = toolbarIn(top, "ObenSchwebend", {"&Suchen", "&Xtra"});
    TTKToolbar* floatingBottom = toolbarIn(bottom, "UntenSchwebend", {"&Drucken", "&Zoom"});
    ShowForm();
    floatingTop->SetFloatingPosition(form.pos() + QPoint(100, 100));
    floatingTop->SetFloating(true);
    floatingBottom->SetFloatingPosition(form.pos() + QPoint(100, 200));
    floatingBottom->SetFloating(true);
    ShowForm();
    ASSERT_TRUE(floatingTop->isVisible());

    struct Case {
        Qt::Key key;
        const char* expected;
    };
    const Case cases[] = {
        {Qt::Key_S, "ObenSchwebend"}, // a dock's floating toolbars come before its docked ones
        {Qt::Key_D, "Oben"},          // and its docked ones before the next dock's floating ones
        {Qt::Key_X, "ObenSchwebend"}, // a letter only a floating toolbar has
        {Qt::Key_Z, "UntenSchwebend"},
    };
    for (const Case& c : cases) {
        clicks.clear();
        QTest::keyClick(form.windowHandle(), c.key, Qt::AltModifier);
        EXPECT_EQ(clicks, std::vector<std::string>{c.expected}) << c.expected;
    }
    // A floating toolbar that is disabled is passed over.
    floatingTop->setEnabled(false);
    clicks.clear();
    QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks, std::vector<std::string>{"Oben"});
    EXPECT_EQ(LoopCaptureDepth(), 0);
}

TEST_F(ToolbarControl, FloatRightXIsTheFloatingWidth) {
    TTKToolbar toolbar;
    toolbar.setObjectName(QStringLiteral("ToolBar"));
    std::map<std::string, int> stored;
    TTKPositionCallbacks callbacks;
    callbacks.writeInt = [&](const std::string& section, const std::string& ident, int value) {
        stored[section + "/" + ident] = value;
    };
    callbacks.readInt = [&](const std::string& section, const std::string& ident, int fallback) {
        const auto it = stored.find(section + "/" + ident);
        return it == stored.end() ? fallback : it->second;
    };
    toolbar.SetFloatingWidth(77);
    toolbar.WritingPositionData(callbacks);
    EXPECT_EQ(stored["ToolBar/FloatRightX"], 77);
    toolbar.SetFloatingWidth(0);
    toolbar.ReadingPositionData(callbacks);
    EXPECT_EQ(toolbar.FloatingWidth(), 77);
    // Missing reads as 0, a negative width as one row.
    stored.clear();
    toolbar.ReadingPositionData(callbacks);
    EXPECT_EQ(toolbar.FloatingWidth(), 0);
    stored["ToolBar/FloatRightX"] = -5;
    toolbar.ReadingPositionData(callbacks);
    EXPECT_EQ(toolbar.FloatingWidth(), 0);
}

} // namespace
} // namespace quarn
