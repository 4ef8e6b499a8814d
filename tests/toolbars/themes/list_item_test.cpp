// The list item: its size from rows and limits, painting, keys, wheel, and choosing a row with the mouse
// inside a running menu.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../items/LoopDriver.h"
#include "TTKTestList.h"

namespace quarn {
namespace {

using test::OpenPopups;
using test::ScopedFakeSettings;
using test::TextList;
using test::TextListViewer;

// This is the height of one list row as these tests expect it: the application font's line height
// plus two. For example, a 13-pixel font gives 15-pixel rows.
int FontRow() {
    return QFontMetrics(QApplication::font()).height() + 2;
}

class ListItem : public ::testing::Test {
protected:
    // Pop-ups opened during a test come from the kit factory; TearDown sets the factory back to
    // null.
    void SetUp() override { SetPopupFactory(&KitPopupFactory()); }
    void TearDown() override {
        SetPopupFactory(nullptr);
        // Every test must leave no pop-up open and no widget holding the mouse or keyboard grab.
        // The loop's capture depth must be back to zero and the loop must not be paused, so a menu
        // run that leaks state fails here.
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(LoopCaptureDepth(), 0);
        EXPECT_FALSE(MenuLoopPaused());
    }

    TextList* AddList(int rows) {
        TextList* list = root.AddNew<TextList>(rows);
        // Each change callback appends the item's selected row, so `changes` holds the committed
        // rows in order.
        list->OnChange = [this](TTKXCustomList* sender) { changes.push_back(sender->SelectedRow()); };
        return list;
    }

    // A pop-up style view of the root on a plain window, laid out.
    TextListViewer& ViewerOf(TTKCustomItem* list) {
        // The view is made once and then reused; a test that needs the viewer rebuilt from the
        // item's state resets `view` first.
        if (!view) {
            view = std::make_unique<TTKView>(nullptr, nullptr, &root, &window, false, false, false);
            window.setFont(QApplication::font());
        }
        // Layout runs on every call so the viewer reflects the latest item state. The cast relies
        // on a TextList's viewer being a TextListViewer.
        view->ValidatePositions();
        return static_cast<TextListViewer&>(*view->FindViewer(list));
    }

    void Paint() {
        // The image is a throwaway target; this only runs the paint path of the current view.
        QImage image(400, 600, QImage::Format_ARGB32);
        QPainter painter(&image);
        view->Paint(painter);
    }

    // Opens the menu with the script queued and runs the loop to its end.
    void Run(std::function<void()> script) {
        // The script is queued on a zero timer so that it runs once ShowAsPopup's loop is running.
        // Afterwards, up to five Escapes close any levels still open, so the loop cannot be left
        // waiting.
        QTimer::singleShot(0, [script] {
            script();
            for (int i = 0; i < 5 && !OpenPopups().empty(); ++i)
                test::KeyTo(nullptr, Qt::Key_Escape);
        });
        // A false result fails the test before the caller checks what the script recorded.
        ASSERT_TRUE(root.ShowAsPopup(QPoint(100, 100), false, TTKPopupAlignment::Left));
    }

    ScopedFakeSettings settings;
    TTKRootItem root;
    QWidget window;
    std::unique_ptr<TTKView> view;
    std::vector<int> changes;
};

TEST_F(ListItem, SizeFollowsRowsLimitsAndTheScrollBar) {
    struct Case {
        const char* name;
        int rows;
        int limit;
        int minWidth;
        int maxWidth;
        int shownRows;
        bool scrollBar;
    };
    // A limit of 20 rows with 8 allowed gives 8 rows and a 16-pixel bar, while an empty list is
    // still one row tall. A maximum of 0 sets no cap; a maximum only caps the width when it is
    // above the minimum.
    const Case cases[] = {
        {"twenty rows show eight and a scroll bar", 20, 8, 32, 0, 8, true},
        {"three rows all fit", 3, 8, 32, 0, 3, false},
        {"an empty list keeps one row", 0, 8, 32, 0, 1, false},
        {"a higher limit shows all", 20, 30, 32, 0, 20, false},
        {"the minimum width wins over narrow rows", 3, 8, 300, 0, 3, false},
        {"a maximum above the minimum caps the width", 20, 8, 32, 40, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTKRootItem fresh;
        TextList* list = fresh.AddNew<TextList>(c.rows);
        list->SetVisibleRowLimit(c.limit);
        // The default least width is 32 before any case changes it.
        EXPECT_EQ(list->MinWidth(), 32);
        // The least width is the themed item's, whichever way it is set.
        static_cast<TTKXCustomItem*>(list)->SetMinWidth(c.minWidth);
        list->SetMaxWidth(c.maxWidth);
        TTKView freshView(nullptr, nullptr, &fresh, &window, false, false, false);
        freshView.ValidatePositions();
        auto& viewer = static_cast<TextListViewer&>(*freshView.FindViewer(list));
        // For example, eight shown rows at 15 pixels each give a height of 120.
        EXPECT_EQ(viewer.BoundsRect().height(), c.shownRows * FontRow());
        EXPECT_EQ(viewer.ScrollBarWidth(), c.scrollBar ? 16 : 0);
        QFontMetrics metrics(QApplication::font());
        int widest = 0;
        for (const QString& text : list->texts)
            widest = std::max(widest, metrics.horizontalAdvance(text) + 8);
        // The expected width is the widest text plus 8 pixels, plus the bar, raised to the
        // minimum. For example, 60+8+16=84 with minimum 32 and maximum 40 ends at 40.
        int width = std::max(widest + viewer.ScrollBarWidth(), c.minWidth);
        if (c.maxWidth > c.minWidth)
            width = std::min(width, c.maxWidth);
        int measuredWidth = 0;
        int measuredHeight = 0;
        viewer.MeasureSize(metrics, measuredWidth, measuredHeight);
        EXPECT_EQ(measuredWidth, width);
    }
}

TEST_F(ListItem, PaintShowsTheScrollBarOverTheWholeList) {
    TextList* list = AddList(20);
    TextListViewer& viewer = ViewerOf(list);
    Paint();
    ASSERT_NE(viewer.ScrollBar(), nullptr);
    // The range is the row count and the window is the number of rows shown.
    EXPECT_EQ(viewer.ScrollBar()->Range(), 20);
    EXPECT_EQ(viewer.ScrollBar()->Window(), 8);
    EXPECT_EQ(viewer.ScrollBar()->Bounds().height(), viewer.BoundsRect().height());
    // The bar spans the list's full height and ends on its last pixel column.
    EXPECT_EQ(viewer.ScrollBar()->Bounds().right(), viewer.BoundsRect().width() - 1);
}

TEST_F(ListItem, ARowHeightOfZeroCountsAsOne) {
    TextList* list = AddList(20);
    list->rowHeight = 0;
    TextListViewer& viewer = ViewerOf(list);
    // A row height of zero is measured as one, so eight shown rows are 8 pixels tall.
    EXPECT_EQ(viewer.MeasuredRowHeight(), 1);
    EXPECT_EQ(viewer.BoundsRect().height(), 8);
    // Painting downwards ends, and rows are found without dividing by zero.
    Paint();
    // PageDown moves by the eight shown rows; from no selection (-1) it lands on 7.
    EXPECT_EQ(viewer.HandleKey(Qt::Key_PageDown, Qt::NoModifier), TTKViewerInput::Consumed);
    EXPECT_EQ(viewer.SelectedRow(), 7);
}

TEST_F(ListItem, KeysMoveTheSelectionWithinTheRows) {
    struct Case {
        Qt::Key key;
        int from;
        int row;
        int firstShown;
    };
    // PageDown from 5 gives 13, scrolled so that 13 is the last shown row (first shown 6). End
    // gives 19 with first shown 12. PageDown from 15 stops at 19, Up at 0 stays at 0, and Down
    // from -1 selects row 0.
    const Case cases[] = {
        {Qt::Key_Down, 5, 6, 0},      {Qt::Key_Up, 5, 4, 0},          {Qt::Key_Up, 0, 0, 0},
        {Qt::Key_PageDown, 5, 13, 6}, {Qt::Key_PageUp, 5, 0, 0},      {Qt::Key_Home, 12, 0, 0},
        {Qt::Key_End, 5, 19, 12},     {Qt::Key_PageDown, 15, 19, 12}, {Qt::Key_Down, -1, 0, 0},
    };
    TextList* list = AddList(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
        list->SetSelectedRow(c.from);
        // The viewer is rebuilt for each case so it starts from the item's row and does not carry
        // the previous case's scroll.
        view.reset();
        TextListViewer& viewer = ViewerOf(list);
        EXPECT_EQ(viewer.HandleKey(c.key, Qt::NoModifier), TTKViewerInput::Consumed);
        EXPECT_EQ(viewer.SelectedRow(), c.row);
        EXPECT_EQ(viewer.FirstShownRow(), c.firstShown);
    }
    // Moving is not choosing: the item keeps its row until a commit.
    EXPECT_EQ(list->SelectedRow(), -1);
    // Left is not a list key, so it is passed on for the menu to handle.
    EXPECT_EQ(ViewerOf(list).HandleKey(Qt::Key_Left, Qt::NoModifier), TTKViewerInput::Pass);
}

TEST_F(ListItem, TheSelectedRowIsInViewWhenTheViewerIsMade) {
    TextList* list = AddList(20);
    list->SetSelectedRow(15);
    // With eight rows shown, row 15 becomes the bottom row: 15-7 gives first shown 8.
    EXPECT_EQ(ViewerOf(list).FirstShownRow(), 8);
}

TEST_F(ListItem, EveryFull120OfWheelScrollsOneRow) {
    TextList* list = AddList(20);
    list->SetSelectedRow(17);
    TextListViewer& viewer = ViewerOf(list);
    // Row 17 puts the first shown row at 17-7=10.
    ASSERT_EQ(viewer.FirstShownRow(), 10);
    viewer.WheelAt(240, 0, 0);
    EXPECT_EQ(viewer.FirstShownRow(), 8);
    viewer.WheelAt(-120, 0, 0);
    EXPECT_EQ(viewer.FirstShownRow(), 9);
    // Half a notch does not scroll; the remainder is kept and the next 60 completes a row.
    viewer.WheelAt(60, 0, 0);
    EXPECT_EQ(viewer.FirstShownRow(), 9);
    viewer.WheelAt(60, 0, 0);
    EXPECT_EQ(viewer.FirstShownRow(), 8);
    // Thirty rows down clamp at 12, the last start for 20 rows with 8 shown. The selection is
    // untouched.
    viewer.WheelAt(-120 * 30, 0, 0);
    EXPECT_EQ(viewer.FirstShownRow(), 12);
    EXPECT_EQ(viewer.SelectedRow(), 17);
}

TEST(ListAutoScroll, RateGrowsWithTheDistanceOutside) {
    struct Case {
        int outside;
        int rows;
        int interval;
    };
    // Below 10 pixels outside, one row scrolls every 150 ms. From 10 to 29 pixels it is one row
    // every 100 ms, from 30 to 50 it is two rows, and from 51 up it is four.
    const Case cases[] = {{1, 1, 150},  {5, 1, 150},  {9, 1, 150},  {10, 1, 100},
                          {20, 1, 100}, {29, 1, 100}, {30, 2, 100}, {40, 2, 100},
                          {50, 2, 100}, {51, 4, 100}, {60, 4, 100}, {500, 4, 100}};
    for (const Case& c : cases) {
        const TTKListAutoScrollRate rate = ListAutoScrollRate(c.outside);
        EXPECT_EQ(rate.rows, c.rows) << c.outside;
        EXPECT_EQ(rate.intervalMs, c.interval) << c.outside;
    }
}

// Return commits row 2 and closes the menu, which gives one change and fires OnClick on neither
// item.
TEST_F(ListItem, EnterInTheMenuCommitsTheRowAndEndsTheMenu) {
    TextList* list = AddList(20);
    TTKItem* after = root.AddNew<TTKItem>(QStringLiteral("&Danach"));
    int clicks = 0;
    list->OnClick = [&](TTKCustomItem*) { ++clicks; };
    after->OnClick = [&](TTKCustomItem*) { ++clicks; };
    Run([] {
        test::KeyTo(nullptr, Qt::Key_Down); // the menu selects the list
        test::KeyTo(nullptr, Qt::Key_Down); // the list selects its first row
        test::KeyTo(nullptr, Qt::Key_Down);
        test::KeyTo(nullptr, Qt::Key_Down);
        EXPECT_FALSE(OpenPopups().empty());
        test::KeyTo(nullptr, Qt::Key_Return);
        EXPECT_TRUE(OpenPopups().empty());
    });
    // Work queued after the loop ends runs before the checks.
    QApplication::processEvents();
    EXPECT_EQ(list->SelectedRow(), 2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(clicks, 0);
}

// The press lands on row 2 and starts a drag inside the list. The pop-ups are already closed when
// the press call returns, so the inner timer runs while the press is still being handled, and it
// moves to the middle of row 4 and releases there.
TEST_F(ListItem, ReleasingTheMouseCommitsTheRowUnderItWithoutAClick) {
    TextList* list = AddList(20);
    int clicks = 0;
    list->OnClick = [&](TTKCustomItem*) { ++clicks; };
    const int row = FontRow();
    Run([&] {
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(static_cast<TextListViewer*>(OpenPopups().front()->View().FindViewer(list))
                            ->DraggingInList());
            test::MouseAt(QEvent::MouseMove, test::ViewerPoint(list, QPoint(10, 4 * row + row / 2)));
            test::MouseAt(QEvent::MouseButtonRelease, test::ViewerPoint(list, QPoint(10, 4 * row + row / 2)));
        });
        test::MouseAt(QEvent::MouseButtonPress, test::ViewerPoint(list, QPoint(10, 2 * row + row / 2)));
        EXPECT_TRUE(OpenPopups().empty());
    });
    QApplication::processEvents();
    EXPECT_EQ(list->SelectedRow(), 4);
    EXPECT_EQ(changes, std::vector<int>{4});
    EXPECT_EQ(clicks, 0);
}

// The press hits the bar 8 pixels in from the right edge and 4 pixels up from the bottom. It
// scrolls one row without starting a drag in the list. The timed release at QPoint() ends the
// press, and the menu stays open with no commit.
TEST_F(ListItem, APressOnTheScrollBarScrollsAndTheMenuGoesOn) {
    TextList* list = AddList(20);
    bool openAfter = false;
    int firstAfter = -1;
    Run([&] {
        QTimer::singleShot(0, [&] {
            auto* viewer = static_cast<TextListViewer*>(OpenPopups().front()->View().FindViewer(list));
            EXPECT_FALSE(viewer->DraggingInList());
            test::MouseAt(QEvent::MouseButtonRelease, QPoint());
        });
        // The lower arrow of the bar at the list's right edge.
        const QRect bounds = OpenPopups().front()->View().FindViewer(list)->BoundsRect();
        test::MouseAt(QEvent::MouseButtonPress,
                      test::ViewerPoint(list, QPoint(bounds.width() - 8, bounds.height() - 4)));
        // These values are read while the menu is still open; Run's Escapes close it afterwards.
        openAfter = !OpenPopups().empty();
        firstAfter =
            static_cast<TextListViewer*>(OpenPopups().front()->View().FindViewer(list))->FirstShownRow();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(firstAfter, 1);
    EXPECT_EQ(list->SelectedRow(), -1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ListItem, TheWheelInTheMenuScrollsTheListUnderTheMouse) {
    TextList* list = AddList(20);
    list->SetSelectedRow(19);
    int firstAfter = -1;
    Run([&] {
        // Row 19 puts the first shown row at 12; two notches up bring it to 10.
        test::WheelAt(test::ViewerPoint(list, QPoint(10, 10)), 240);
        firstAfter =
            static_cast<TextListViewer*>(OpenPopups().front()->View().FindViewer(list))->FirstShownRow();
    });
    EXPECT_EQ(firstAfter, 10);
}

TEST_F(ListItem, DraggingBeyondTheRowsAutoScrollsFasterFurtherOut) {
    TextList* list = AddList(40);
    list->SetSelectedRow(20);
    // This is the pixel height of the eight shown rows. The press at y 3 lies in the first shown
    // row.
    const int rows = 8 * FontRow();
    struct Seen {
        int outside;
        int rows;
        int interval;
    };
    std::vector<Seen> seen;
    int firstBefore = -1;
    int firstAfter = -1;
    Run([&] {
        QTimer::singleShot(0, [&] {
            auto* viewer = static_cast<TextListViewer*>(OpenPopups().front()->View().FindViewer(list));
            for (int outside : {5, 20, 40, 60}) {
                test::MouseAt(QEvent::MouseMove, test::ViewerPoint(list, QPoint(10, -outside)));
                seen.push_back({outside, viewer->AutoScrollRows(), viewer->AutoScrollInterval()});
            }
            // The last pixel row is rows-1, so rows+39 is 40 pixels below the list, which scrolls
            // two rows downwards. Above the list the counts are negative.
            test::MouseAt(QEvent::MouseMove, test::ViewerPoint(list, QPoint(10, rows + 39)));
            seen.push_back({40, viewer->AutoScrollRows(), viewer->AutoScrollInterval()});
            firstBefore = viewer->FirstShownRow();
            const int before = firstBefore;
            // This waits up to 30 s for one timed step. Two rows move the first shown row by 2,
            // and the last shown row, first+7, is selected and then committed on release.
            QTest::qWaitFor([viewer, before] { return viewer->FirstShownRow() != before; }, 30000);
            firstAfter = viewer->FirstShownRow();
            test::MouseAt(QEvent::MouseButtonRelease, test::ViewerPoint(list, QPoint(10, rows + 39)));
        });
        test::MouseAt(QEvent::MouseButtonPress, test::ViewerPoint(list, QPoint(10, 3)));
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].rows, -1);
    EXPECT_EQ(seen[0].interval, 150);
    EXPECT_EQ(seen[1].rows, -1);
    EXPECT_EQ(seen[1].interval, 100);
    EXPECT_EQ(seen[2].rows, -2);
    EXPECT_EQ(seen[3].rows, -4);
    EXPECT_EQ(seen[3].interval, 100);
    EXPECT_EQ(seen[4].rows, 2);
    // A step scrolled the list and selected the last row shown.
    EXPECT_EQ(firstAfter, firstBefore + 2);
    EXPECT_EQ(list->SelectedRow(), firstAfter + 7);
}

} // namespace
} // namespace quarn
