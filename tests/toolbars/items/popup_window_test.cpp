// Submenus open as frameless pop-up windows beside the row that opened them, turned back at the
// monitor's edge, scrolled when taller than the monitor, and closed with their parents.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKPopupAnimation.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKPopupWindow.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <typeinfo>

#include "TTKTestItems.h"

namespace quarn {
namespace {

using test::ScopedFakeSettings;

using test::SubmenuItem;

// The factory registers itself while it lives, so submenu requests open real pop-up windows
// through ShowSubmenuWindow; RunPopupMenu returns an empty outcome. As a fixture member it is
// built before root and destroyed after it.
class WindowFactory : public ITTKPopupFactory {
public:
    WindowFactory() { SetPopupFactory(this); }
    ~WindowFactory() { SetPopupFactory(nullptr); }
    QWidget* CreateSubmenu(TTKCustomItem& item, const TTKSubmenuRequest& request) override {
        return ShowSubmenuWindow(item, request);
    }
    TTKMenuOutcome RunPopupMenu(TTKCustomItem&, const QPoint&, bool, TTKPopupAlignment) override {
        return {};
    }
};

// Every shown pop-up window painted where it stands on the monitor.
QImage Screen(const std::vector<QWidget*>& windows) {
    // The 1024 by 768 image matches the monitor the tests use. Windows are drawn at their global
    // positions in list order, so later windows cover earlier ones; null or hidden windows are
    // skipped.
    QImage image(1024, 768, QImage::Format_ARGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&image);
    for (QWidget* window : windows)
        if (window && window->isVisible())
            painter.drawPixmap(window->pos(), window->grab());
    return image;
}

void Save(const QImage& image, const char* name) {
    // QUARN_BINARY_DIR is a string literal joined to the path at compile time. A failure to create
    // the directory stops the helper before it tries to save.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/") + QLatin1String(name)));
}

class PopupWindow : public ::testing::Test {
protected:
    // The tree built here is: Öffnen, a disabled Speichern, a separator, then the Ansicht submenu
    // holding the Größe submenu (Groß, Klein), Text and Tabelle. view and size keep pointers so
    // that tests can select those rows.
    void SetUp() override {
        root.AddNew<TTKItem>(QStringLiteral("&Öffnen"));
        root.AddNew<TTKItem>(QStringLiteral("&Speichern"))->SetEnabled(false);
        root.AddNew<TTKSeparatorItem>();
        view = root.AddNew<SubmenuItem>(QStringLiteral("&Ansicht"));
        size = view->AddNew<SubmenuItem>(QStringLiteral("&Größe"));
        size->AddNew<TTKItem>(QStringLiteral("&Groß"));
        size->AddNew<TTKItem>(QStringLiteral("&Klein"));
        view->AddNew<TTKItem>(QStringLiteral("&Text"));
        view->AddNew<TTKItem>(QStringLiteral("&Tabelle"));
    }

    // The menu's own pop-up at a point, with `item` selected and its submenu opened.
    std::unique_ptr<TTKPopupWindow> OpenMenuAt(QPoint at) {
        // The caller owns the window through the returned pointer. The Ansicht row is selected,
        // but its submenu is not opened.
        TTKSubmenuRequest request;
        request.point = at;
        std::unique_ptr<TTKPopupWindow> menu(ShowSubmenuWindow(root, request));
        menu->View().SetSelection(menu->View().FindViewer(view));
        return menu;
    }

    ScopedFakeSettings settings;
    WindowFactory factory;
    TTKRootItem root;
    SubmenuItem* view = nullptr;
    SubmenuItem* size = nullptr;
};

TEST_F(PopupWindow, ASubmenuOpensBesideItsRowWithoutTakingTheKeyboard) {
    const auto menu = OpenMenuAt(QPoint(100, 100));
    EXPECT_EQ(menu->pos(), QPoint(100, 100));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The window is 6 pixels wider and 6 pixels taller than the view's content.
    EXPECT_EQ(menu->size(), menu->View().TotalSize() + QSize(6, 6));

    // With true the submenu opens with its first row selected, which is why the check below finds
    // size selected.
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(true));
    QPointer<QWidget> submenu = menu->View().OpenSubmenuWindow();
    const auto* popup = qobject_cast<TTKPopupWindow*>(submenu.data());
    ASSERT_NE(popup, nullptr);
    // The row's bounds are local to the view, so they are moved by the content widget's global
    // origin to compare them with window positions.
    const QRect row = menu->View().Selected()->BoundsRect().translated(menu->Content().mapToGlobal(QPoint()));
    // The frame overlaps the row: if row.right() were 150 and kFrame 3, the pop-up's x would be
    // 148.
    EXPECT_EQ(popup->x(), row.right() + 1 - TTKPopupWindow::kFrame);
    EXPECT_EQ(popup->y(), row.top() - TTKPopupWindow::kFrame);
    EXPECT_EQ(&popup->View().Selected()->Item(), size);
    EXPECT_FALSE(popup->View().OpensSubmenusLeft());

    // Its own submenu, then closing the first closes both.
    ASSERT_TRUE(popup->View().OpenSelectedSubmenu(false));
    // QPointer becomes null when the window is deleted, which is how the checks below see that
    // CloseSubmenus destroyed both pop-ups.
    QPointer<QWidget> inner = popup->View().OpenSubmenuWindow();
    Save(Screen({menu.get(), submenu.data(), inner.data()}), "kit-popup-base.png");
    menu->View().CloseSubmenus();
    EXPECT_TRUE(submenu.isNull());
    EXPECT_TRUE(inner.isNull());
}

TEST_F(PopupWindow, AtTheMonitorsRightEdgeSubmenusOpenLeftAndTheirsToo) {
    // At x 900 on the 1024-pixel monitor, a submenu opened to the right would cross the edge.
    const auto menu = OpenMenuAt(QPoint(900, 100));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(true));
    auto* popup = qobject_cast<TTKPopupWindow*>(menu->View().OpenSubmenuWindow());
    ASSERT_NE(popup, nullptr);
    // Its frame overlaps the row by the frame's width, as on the right.
    EXPECT_EQ(popup->x() + popup->width(), menu->x() + 2 * TTKPopupWindow::kFrame);
    EXPECT_TRUE(popup->View().OpensSubmenusLeft());

    ASSERT_TRUE(popup->View().OpenSelectedSubmenu(false));
    QWidget* inner = popup->View().OpenSubmenuWindow();
    // The inner submenu keeps opening to the left, so it lies left of its own parent.
    EXPECT_LT(inner->x(), popup->x());
}

TEST_F(PopupWindow, ASubmenuFadesInAndMovingIntoItShowsItFullyAtOnce) {
    // Animation and fade are both turned on so that opening a submenu starts the fade. The cursor
    // is parked outside so that the fade is not cut short.
    settings->animation = true;
    settings->fade = true;
    QCursor::setPos(10, 10);
    const auto menu = OpenMenuAt(QPoint(100, 100));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    QWidget* popup = menu->View().OpenSubmenuWindow();
    TTKPopupAnimation& animation = TTKPopupAnimation::Instance();
    EXPECT_TRUE(animation.Running());
    EXPECT_EQ(animation.Window(), popup);
    QCursor::setPos(popup->geometry().center());
    // Moving the cursor to the pop-up's centre ends the fade; the wait allows up to 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&animation] { return !animation.Running(); }, 30000));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_DOUBLE_EQ(popup->windowOpacity(), 1.0);

    // Once a view's submenu has closed, the next one it opens shows at once.
    menu->View().CloseSubmenus();
    // After its submenu has closed, the view is marked so that its next opening skips the
    // animation.
    EXPECT_TRUE(menu->View().NoOpenAnimation());
    menu->View().SetSelection(menu->View().FindViewer(view));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    EXPECT_FALSE(animation.Running());
    EXPECT_TRUE(menu->View().OpenSubmenuWindow()->isVisible());

    // Opened from the keyboard, with its first item selected, even a view's first submenu shows at once.
    auto* popup2 = qobject_cast<TTKPopupWindow*>(menu->View().OpenSubmenuWindow());
    ASSERT_NE(popup2, nullptr);
    popup2->View().SetSelection(popup2->View().FindViewer(size));
    ASSERT_TRUE(popup2->View().OpenSelectedSubmenu(true));
    EXPECT_FALSE(animation.Running());
    EXPECT_TRUE(popup2->View().OpenSubmenuWindow()->isVisible());
    // Neither opening started a worker.
    EXPECT_FALSE(animation.WorkerAlive());
}

// A window kind of its own, as the themed layer brings, with its own kind of view.
class MarkedView : public TTKPopupView {
public:
    using TTKPopupView::TTKPopupView;
};

// The window class passes MakeView to the base constructor, so the base builds a MarkedView inside
// the window's content. Create has the shape that PopupWindowClass returns.
class MarkedWindow : public TTKPopupWindow {
public:
    MarkedWindow(TTKView* parentView, TTKCustomItem* item, bool customizing)
        : TTKPopupWindow(parentView, item, customizing, &MakeView) {}
    static std::unique_ptr<TTKPopupWindow> Create(TTKView* parentView, TTKCustomItem* item,
                                                  bool customizing) {
        return std::make_unique<MarkedWindow>(parentView, item, customizing);
    }

private:
    static std::unique_ptr<TTKPopupView> MakeView(TTKPopupWindow& window, TTKView* parentView,
                                                  TTKCustomItem* item, bool customizing) {
        // The view is parented to the window's content widget; the other flags are passed as
        // given.
        return std::make_unique<MarkedView>(&window, parentView, item, &window.Content(), false, customizing,
                                            false);
    }
};

class MarkedSubmenuItem : public SubmenuItem {
public:
    using SubmenuItem::SubmenuItem;
    // The item decides which factory builds its submenu's window, in place of the default one.
    TTKPopupWindowClass PopupWindowClass() const override { return &MarkedWindow::Create; }
};

TEST_F(PopupWindow, TheItemChoosesTheWindowClassItsSubmenuOpensIn) {
    auto* marked = root.AddNew<MarkedSubmenuItem>(QStringLiteral("&Markiert"));
    marked->AddNew<TTKItem>(QStringLiteral("&Eins"));
    const auto menu = OpenMenuAt(QPoint(100, 100));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    // typeid compares the exact dynamic type, so a plain SubmenuItem must open the base class
    // itself and not a subclass.
    EXPECT_EQ(typeid(*menu->View().OpenSubmenuWindow()), typeid(TTKPopupWindow));

    menu->View().SetSelection(menu->View().FindViewer(marked));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(true));
    QWidget* window = menu->View().OpenSubmenuWindow();
    ASSERT_EQ(typeid(*window), typeid(MarkedWindow));
    const auto& popup = static_cast<const MarkedWindow&>(*window);
    EXPECT_EQ(typeid(popup.View()), typeid(MarkedView));
    // Opened with true, the marked submenu has its first item, Eins, selected.
    EXPECT_EQ(&popup.View().Selected()->Item(), marked->Items(0));
}

// Records what it is told about its showing and refuses the open animation when asked to.
class ShowingWindow : public TTKPopupWindow {
public:
    using TTKPopupWindow::TTKPopupWindow;
    static std::unique_ptr<TTKPopupWindow> Create(TTKView* parentView, TTKCustomItem* item,
                                                  bool customizing) {
        return std::make_unique<ShowingWindow>(parentView, item, customizing);
    }
    // These are function-local statics shared by every ShowingWindow and kept between tests, so
    // each test case resets them before use.
    static bool& Refuse() {
        static bool refuse = false;
        return refuse;
    }
    static std::vector<TTKPopupShowing>& Told() {
        static std::vector<TTKPopupShowing> told;
        return told;
    }

protected:
    // Showing events are consumed here. Every stage is recorded, and Refused is set only at
    // AnimationStart, and only while Refuse() is true.
    bool event(QEvent* event) override {
        if (event->type() == PopupShowingEventType()) {
            auto* showing = static_cast<TTKPopupShowingEvent*>(event);
            Told().push_back(showing->Stage);
            showing->Refused = showing->Stage == TTKPopupShowing::AnimationStart && Refuse();
            return true;
        }
        return TTKPopupWindow::event(event);
    }
};

class ShowingSubmenuItem : public SubmenuItem {
public:
    using SubmenuItem::SubmenuItem;
    TTKPopupWindowClass PopupWindowClass() const override { return &ShowingWindow::Create; }
};

TEST_F(PopupWindow, AWindowIsAskedBeforeItsAnimationAndToldWhenItHasBeenShown) {
    settings->animation = true;
    settings->fade = true;
    QCursor::setPos(10, 10);
    auto* asking = root.AddNew<ShowingSubmenuItem>(QStringLiteral("&Fragend"));
    asking->AddNew<TTKItem>(QStringLiteral("&Eins"));
    TTKPopupAnimation& animation = TTKPopupAnimation::Instance();
    using S = TTKPopupShowing;

    // Not refused: it animates and is told when the animation has ended.
    ShowingWindow::Refuse() = false;
    ShowingWindow::Told().clear();
    auto menu = OpenMenuAt(QPoint(100, 100));
    menu->View().SetSelection(menu->View().FindViewer(asking));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    EXPECT_TRUE(animation.Running());
    EXPECT_EQ(ShowingWindow::Told(), (std::vector<S>{S::AnimationStart}));
    // Finish ends the animation synchronously, so the window has already been told AnimationEnded
    // when the next check runs.
    animation.Finish();
    EXPECT_EQ(ShowingWindow::Told(), (std::vector<S>{S::AnimationStart, S::AnimationEnded}));
    menu.reset();

    // Refused: shown at once, and told so.
    ShowingWindow::Refuse() = true;
    ShowingWindow::Told().clear();
    menu = OpenMenuAt(QPoint(100, 100));
    // Any animation left over from opening the root menu is ended first, so the Running check
    // below concerns only the submenu.
    animation.Finish();
    menu->View().SetSelection(menu->View().FindViewer(asking));
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    EXPECT_FALSE(animation.Running());
    EXPECT_TRUE(menu->View().OpenSubmenuWindow()->isVisible());
    // A refused window is still asked at AnimationStart first. It is then told
    // ShownWithoutAnimation in place of AnimationEnded.
    EXPECT_EQ(ShowingWindow::Told(), (std::vector<S>{S::AnimationStart, S::ShownWithoutAnimation}));
}

TEST_F(PopupWindow, AMenuTallerThanTheMonitorScrolls) {
    TTKRootItem tall;
    // Sixty rows are more than the 768-pixel monitor can hold. The window's height is capped at
    // 768, and the rest is reached by scrolling.
    for (int i = 0; i < 60; ++i)
        tall.AddNew<TTKItem>(QStringLiteral("Eintrag &%1").arg(i));
    TTKSubmenuRequest request;
    request.point = QPoint(200, 0);
    request.selectFirst = true;
    std::unique_ptr<TTKPopupWindow> menu(ShowSubmenuWindow(tall, request));
    EXPECT_EQ(menu->height(), 768);
    EXPECT_TRUE(menu->View().BottomArrowShown());
    menu->View().ScrollStep(true);
    // After two steps downward, both scroll arrows show.
    menu->View().ScrollStep(true);
    EXPECT_TRUE(menu->View().TopArrowShown());
    EXPECT_TRUE(menu->View().BottomArrowShown());
    Save(Screen({menu.get()}), "kit-popup-scroll.png");
}

TEST_F(PopupWindow, APopupIsNoTallerThanTheMonitorItIsPlacedOn) {
    // A second, taller monitor below the first.
    settings->monitors = {{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740)},
                          {QRect(0, 768, 1280, 1024), QRect(0, 768, 1280, 1000)}};
    TTKRootItem tall;
    for (int i = 0; i < 80; ++i)
        tall.AddNew<TTKItem>(QStringLiteral("Eintrag &%1").arg(i));

    // Opened at a point on the lower monitor, it takes that monitor's whole height.
    TTKSubmenuRequest request;
    // The point at y 800 is on the lower monitor, so the window's top moves to that monitor's top,
    // 768, and the window takes that monitor's full height.
    request.point = QPoint(200, 800);
    std::unique_ptr<TTKPopupWindow> menu(ShowSubmenuWindow(tall, request));
    EXPECT_EQ(menu->geometry().top(), 768);
    EXPECT_EQ(menu->height(), 1024);
    EXPECT_TRUE(menu->View().BottomArrowShown());

    // A submenu of a bar that starts on the upper monitor, from a row on the lower one.
    TTKRootItem barItems;
    for (int i = 0; i < 5; ++i)
        barItems.AddNew<TTKItem>(QStringLiteral("Knopf %1").arg(i));
    auto* lower = barItems.AddNew<SubmenuItem>(QStringLiteral("Unten"));
    for (int i = 0; i < 80; ++i)
        lower->AddNew<TTKItem>(QStringLiteral("Eintrag &%1").arg(i));
    QWidget bar;
    // The bar is a vertical view on a plain widget placed at y 700 on the upper monitor. Its five
    // rows above Unten push that row below 768, which the assertion checks before the submenu
    // opens.
    TTKView barView(nullptr, nullptr, &barItems, &bar, true, false, false);
    barView.SetOrientation(TTKOrientation::Vertical);
    barView.Relayout();
    bar.move(100, 700);
    bar.show();
    barView.SetSelection(barView.FindViewer(lower));
    ASSERT_GE(bar.mapToGlobal(barView.Selected()->BoundsRect().topLeft()).y(), 768);
    ASSERT_TRUE(barView.OpenSelectedSubmenu(false));
    // The submenu's height follows the monitor its row lies on, not the monitor the bar starts on.
    EXPECT_EQ(barView.OpenSubmenuWindow()->height(), 1024);
}

TEST_F(PopupWindow, APopupPlaysTheMenuPopupSoundOnlyWhenTheSchemeNamesOne) {
    {
        // With no scheme entry nothing is played. The menu is destroyed at the end of the block,
        // before the sound value is written.
        const auto menu = OpenMenuAt(QPoint(100, 100));
        ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
        EXPECT_TRUE(settings->played.empty());
    }
    // The value is written with an empty value name. After that, opening the menu plays the sound
    // once, and opening a submenu plays it again.
    settings->Store().WriteString(Hive::CurrentUser,
                                  "AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current", "", "/auf.wav");
    const auto menu = OpenMenuAt(QPoint(100, 100));
    EXPECT_EQ(settings->played, std::vector<std::string>{"/auf.wav"});
    ASSERT_TRUE(menu->View().OpenSelectedSubmenu(false));
    EXPECT_EQ(settings->played, (std::vector<std::string>{"/auf.wav", "/auf.wav"}));
    EXPECT_TRUE(menu->View().OpenSubmenuWindow()->isVisible());
}

} // namespace
} // namespace quarn
