/*
 * Tests the console view in two layers: pure geometry helpers that map pixels to cells, hint
 * targets and selection ranges on fixed metrics, and a live TConsole widget driven by synthetic
 * mouse, key and wheel events sent through QApplication. The fixture shows the widget with an
 * 80-column, 40-row buffer and resizes it so the viewport holds exactly a chosen number of rows.
 * Paint tests compare the window's backing store with a fresh painting of the viewport and count
 * painted area through an event filter. Font tests add the program's bitmap font file for their
 * duration and save screenshots under the binary directory.
 */
#include "console/ConsoleU.h"

#include "platform/Codepage.h"
#include "platform/FontFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quarn {
namespace {

// ---- mouse position to cell and selection ranges, on fixed cell metrics ----

TEST(ConsoleGeometryTest, PointToCellRoundsToTheNearestBoundaryAndClamps) {
    // Only width 8 and height 12 are relied on below; the view puts the text 14 pixels right of
    // the gutter's left edge with row 10 at the top.
    const TCellMetrics cell{8, 12, 10, 0};
    const TViewOrigin view{0, 10, 14, 80, 25};
    struct Case {
        QPoint point;
        TCellPos expected;
    };
    // Worked column: x = 14 + 43 = 57 gives 43 / 8 = 5.375, below half, so column 5; one pixel
    // more gives 5.5 and rounds up to 6. Rows floor y / 12 and add the top row, so y = 30 gives 2
    // + 10 = 12; y = 480 gives 50, clamped to the row count 25.
    const Case cases[] = {
        {{14 + 5 * 8 + 3, 5}, {5, 10}}, // left half of cell 5
        {{14 + 5 * 8 + 4, 5}, {6, 10}}, // right half: the caret goes after the cell
        {{2, 30}, {0, 12}},             // in the gutter: column 0
        {{14 + 200 * 8, 5}, {80, 10}},  // far right: after the last column, not beyond
        {{15, 12 * 40}, {0, 25}},       // far below: one row past the newest line, not beyond
        {{15, -500}, {0, 0}},           // far above the view
    };
    for (const Case& c : cases) {
        // The streamed coordinates name the failing case in the test output.
        EXPECT_EQ(CellAtPoint(c.point, cell, view), c.expected) << c.point.x() << "," << c.point.y();
    }
    const TViewOrigin scrolled{10, 0, 14, 80, 25};
    // A first field of 10 shifts the column: a point in the gutter, which clamps to column 0
    // unscrolled, lands on column 10 here.
    EXPECT_EQ(CellAtPoint({0, 0}, cell, scrolled), (TCellPos{10, 0}));
}

TEST(ConsoleGeometryTest, HintKindsFollowThePointer) {
    const TCellMetrics cell{8, 12, 10, 0};
    const TViewOrigin view{0, 0, 14, 80, 25};
    // x = 3 is left of the 14-pixel text edge, so the target is the gutter with no column; y = 49
    // floors to row 4.
    const THintTarget gutter = HintTargetAt({3, 12 * 4 + 1}, cell, view);
    EXPECT_EQ(gutter.type, THintType::Gutter);
    EXPECT_EQ(gutter.col, -1);
    EXPECT_EQ(gutter.row, 4);
    // Unlike caret placement, hints floor the column: x = 71 gives 57 / 8 = 7.1, column 7.
    const THintTarget text = HintTargetAt({14 + 8 * 7 + 1, 12 * 2 + 1}, cell, view);
    EXPECT_EQ(text.type, THintType::Text);
    EXPECT_EQ(text.col, 7);
    EXPECT_EQ(text.row, 2);
    // Column 80 and row 25 are one past the grid on each axis, so both points report Outside.
    EXPECT_EQ(HintTargetAt({14 + 8 * 80 + 1, 5}, cell, view).type, THintType::Outside);
    EXPECT_EQ(HintTargetAt({20, 12 * 25}, cell, view).type, THintType::Outside);
}

TEST(ConsoleGeometryTest, SelectionFromTheAnchorToACell) {
    struct Case {
        TCellPos anchor;
        TCellPos cell;
        TCellPos start;
        TCellPos end;
    };
    // The end is inclusive and the pair is ordered whatever the drag direction; an end at column 0
    // steps back to column 79 of the row above, and a start at column 80 steps forward to column 0
    // of the row below.
    const Case cases[] = {
        {{0, 5}, {4, 3}, {4, 3}, {79, 4}},    // backwards over a line start
        {{0, 5}, {10, 5}, {0, 5}, {9, 5}},    // Shift+End on 10 used cells
        {{3, 2}, {0, 4}, {3, 2}, {79, 3}},    // ends at column 0: the previous row's last column
        {{80, 2}, {5, 3}, {0, 3}, {4, 3}},    // start after the last column: next row
        {{2, 20}, {5, 25}, {2, 20}, {0, 25}}, // past the newest line
    };
    for (const Case& c : cases) {
        // 80 and 25 are the column and row counts the range is clamped against.
        const TSelection range = SelectRange(c.anchor, c.cell, 80, 25);
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.end);
    }
    // Anchor equal to the cell selects nothing, and a default-constructed anchor counts as no
    // anchor.
    EXPECT_TRUE(SelectRange({4, 3}, {4, 3}, 80, 25).IsNone()); // empty
    EXPECT_TRUE(SelectRange({}, {4, 3}, 80, 25).IsNone());     // no anchor
}

TEST(ConsoleGeometryTest, DosDisplayShowsUmlautsFromTheirDosCodes) {
    const TDosDisplayTable& table = DosDisplayTable();
    EXPECT_EQ(table[0x84], 0xE4); // CP850 ä
    EXPECT_EQ(table[0x94], 0xF6); // ö
    EXPECT_EQ(table[0xE1], 0xDF); // ß
    EXPECT_EQ(table[0xEF], 0xB4); // ´
    // Plain ASCII passes through the table unchanged.
    EXPECT_EQ(table['a'], 'a');
    EXPECT_EQ(table[0xE4], 0xE4); // the Windows ä stays itself
}

// ---- the widget ----

class ConsoleViewTest : public ::testing::Test {
protected:
    // CR line breaks let every test end its lines with "\r"; the buffer has 40 rows while the view
    // is sized for 20 of them.
    void SetUp() override {
        console.SetCols(80);
        console.SetRows(40);
        console.SetLineBreak(TConsoleLineBreak::CR);
        console.SetColor(Qt::white);
        console.SetActive(true);
        console.show();
        SizeForRows(20);
    }

    void SizeForRows(int rows) {
        // The wanted viewport is the gutter plus exactly 80 cells wide and the requested rows
        // high.
        const QSize want(console.GutterWidth() + 80 * console.Cell().width, rows * console.Cell().height);
        // Again when a scroll bar came or went with the first step.
        for (int step = 0; step < 3 && console.viewport()->size() != want; ++step) {
            // Grows or shrinks the whole widget by the viewport's shortfall, since frame and
            // scroll bars sit outside the viewport.
            console.resize(console.size() + (want - console.viewport()->size()));
            QApplication::processEvents();
        }
        ASSERT_EQ(console.VisibleRows(), rows);
        ASSERT_EQ(console.VisibleCols(), 80);
    }

    QPoint PointOf(int col, int row) const {
        const QRect cell = console.CellRect(col, row);
        // One pixel into the cell and halfway down, so caret placement, which rounds to the
        // nearest boundary, stays on this column.
        return {cell.left() + 1, cell.top() + cell.height() / 2};
    }

    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Mouse events go to the viewport, where the widget reads them, with the global position
        // filled in consistently.
        QMouseEvent event(type, point, console.viewport()->mapToGlobal(point), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(console.viewport(), &event);
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Key events go to the console itself rather than its viewport.
        QApplication::sendEvent(&console, &event);
    }

    void Lines(int count, const std::string& prefix = "line ") {
        for (int i = 0; i < count; ++i) {
            // Each call writes "line N" followed by CR, which starts the next buffer row.
            console.Write(prefix + std::to_string(i) + "\r");
        }
    }

    TConsole console;
};

TEST_F(ConsoleViewTest, CopiedTextDropsTrailingBlanksAndJoinsRowsWithCrLf) {
    // The trailing blanks after "abc" must not reach the copied text; "de" stays on the cursor
    // row.
    console.Write("abc   \rde");
    const int row = console.GetCursorRow();
    console.SetCaretRow(row - 1);
    Mouse(QEvent::MouseButtonPress, PointOf(0, row - 1), Qt::LeftButton, Qt::LeftButton);
    // Moving just past cell 2 puts the caret after the "e" and a blank, so the selection covers
    // the whole of "de".
    Mouse(QEvent::MouseMove, PointOf(2, row) + QPoint(console.Cell().width, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(2, row), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(console.GetSelectedText(), "abc\r\nde");
    // Ctrl+C must put the same text on the system clipboard.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "abc\r\nde");
}

TEST_F(ConsoleViewTest, ShiftEndSelectsToTheEndOfTheUsedCells) {
    console.Write("0123456789");
    const int row = console.GetCursorRow();
    // A click without drag sets the anchor at column 0 and leaves no selection.
    Mouse(QEvent::MouseButtonPress, PointOf(0, row), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(0, row), Qt::LeftButton, Qt::NoButton);
    // Shift+End extends from the anchor to the last used cell, column 9 for ten digits, not to
    // column 79.
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(console.Selection().start, (TCellPos{0, row}));
    EXPECT_EQ(console.Selection().end, (TCellPos{9, row}));
    EXPECT_EQ(console.GetSelectedText(), "0123456789");
    // Home drops the selection but keeps the anchor where the click put it.
    Key(Qt::Key_Home);
    EXPECT_TRUE(console.Selection().IsNone());
    EXPECT_EQ(console.Anchor(), (TCellPos{0, row}));
}

TEST_F(ConsoleViewTest, MouseCannotPutTheCaretOutsideTheBuffer) {
    Lines(5);
    const QPoint farAway(console.viewport()->width() + 500, console.viewport()->height() + 500);
    Mouse(QEvent::MouseButtonPress, farAway, Qt::LeftButton, Qt::LeftButton);
    // Column 80 is after the last column and row 39 the buffer's last row, though only five lines
    // hold text.
    EXPECT_EQ(console.GetCaretCol(), 80);
    EXPECT_EQ(console.GetCaretRow(), 39);
    Mouse(QEvent::MouseButtonRelease, farAway, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ConsoleViewTest, DraggingBelowTheNewestLineSelectsToTheEnd) {
    Lines(45);
    const int row = console.Rows() - 4; // the newest line is the empty one after "line 44"
    Mouse(QEvent::MouseButtonPress, PointOf(0, row), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {40, console.viewport()->height() + 200}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {40, console.viewport()->height() + 200}, Qt::LeftButton, Qt::NoButton);
    // Dragging below the viewport extends to the end, so each selected line, the last included,
    // ends in CRLF.
    EXPECT_TRUE(console.SelectionToEnd());
    EXPECT_EQ(console.GetSelectedText(), "line 42\r\nline 43\r\nline 44\r\n");
    // The caret stays inside the buffer even though the selection runs to its end.
    EXPECT_LT(console.GetCaretRow(), console.Rows());
}

TEST_F(ConsoleViewTest, ClickOnTheSelectionWithoutDraggingDropsIt) {
    console.Write("hello world");
    const int row = console.GetCursorRow();
    Mouse(QEvent::MouseButtonPress, PointOf(0, row), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, PointOf(5, row), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(5, row), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(console.GetSelectedText(), "hello");
    // A right press, as for a context menu, must leave the selection in place.
    Mouse(QEvent::MouseButtonPress, PointOf(2, row), Qt::RightButton, Qt::RightButton); // context menu
    EXPECT_EQ(console.GetSelectedText(), "hello");
    // A left click inside the selection without moving drops it.
    Mouse(QEvent::MouseButtonPress, PointOf(2, row), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(2, row), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(console.Selection().IsNone());
}

TEST_F(ConsoleViewTest, GutterClickReportsTheLine) {
    Lines(3);
    int clicked = -1;
    console.OnGutterClick = [&](TConsole&, int line) { clicked = line; };
    // x = 3 lies in the gutter; the y is the middle of buffer row 30.
    const QPoint inGutter(3, console.CellRect(0, 30).center().y());
    Mouse(QEvent::MouseButtonPress, inGutter, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, inGutter, Qt::LeftButton, Qt::NoButton);
    // The callback receives the buffer row, and the caret moves to the start of that row.
    EXPECT_EQ(clicked, 30);
    EXPECT_EQ(console.GetCaretRow(), 30);
    EXPECT_EQ(console.GetCaretCol(), 0);
}

TEST_F(ConsoleViewTest, NewLinesFollowTheScrollState) {
    Lines(60);
    EXPECT_EQ(console.ScrollState(), TScrollState::Bottom);
    // After 60 lines in 40 rows the view shows the last 20 rows, so TopRow is 40 - 20 = 20.
    EXPECT_EQ(console.TopRow(), console.Rows() - console.VisibleRows());

    console.ScrollTo(0, 10); // in the middle: the text on screen stays
    ASSERT_EQ(console.ScrollState(), TScrollState::Middle);
    // Keeps the seven characters shown at row 10, one "line N" of two digits.
    const std::string shown(reinterpret_cast<const char*>(console.TextPtr(0, 10)), 7);
    Lines(3, "more ");
    // Three new lines shift the buffer up three rows, so a view held in the middle moves from row
    // 10 to 7 to keep showing the same text.
    EXPECT_EQ(console.TopRow(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.TextPtr(0, 7)), 7), shown);

    console.ScrollToBottom(); // at the bottom: the newest line stays in view
    Lines(2, "last ");
    EXPECT_EQ(console.ScrollState(), TScrollState::Bottom);
    // At the bottom the view follows the cursor, which must lie within the visible rows.
    EXPECT_GE(console.GetCursorRow(), console.TopRow());
    EXPECT_LT(console.GetCursorRow(), console.TopRow() + console.VisibleRows());
}

// Records the area of every paint event of a widget.
class PaintRecorder : public QObject {
public:
    // The filter lives as long as the recorder and watches only this widget.
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    // Returns false so the widget still paints; only the region is recorded.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

long long AreaOf(const QRegion& region) {
    long long area = 0;
    for (const QRect& rect : region) {
        // QRegion iterates non-overlapping rectangles, so summing their areas counts each pixel
        // once.
        area += static_cast<long long>(rect.width()) * rect.height();
    }
    return area;
}

// What the window shows now (its backing store), cut to the console's text view, beside a fresh painting
// of the same view.
void ExpectShownAsPainted(TConsole& console, const char* when) {
    // Labels any failure with the burst stage that produced it.
    SCOPED_TRACE(when);
    // Delivers pending paints first so the window holds everything written so far.
    QApplication::processEvents();
    // The viewport's rectangle in console coordinates, since grabWindow returns the whole console
    // window.
    const QRect view(console.viewport()->mapTo(&console, QPoint(0, 0)), console.viewport()->size());
    const QImage shown = console.screen()->grabWindow(console.winId()).toImage().copy(view);
    const QImage fresh = console.viewport()->grab().toImage();
    ASSERT_EQ(shown.size(), fresh.size());
    // Both are converted to one format so only the pixels are compared, not how each image stores
    // them.
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32));
}

// A new line at the bottom moves the pixels on screen along; only the rows written to are painted.
TEST_F(ConsoleViewTest, NewLineAtTheBottomPaintsOnlyTheRowsItChanged) {
    Lines(60);
    QApplication::processEvents();
    // Installed after the first 60 lines are shown, so only the next write's paints are counted.
    const PaintRecorder recorder(*console.viewport());
    console.Write("one more line\r");
    QApplication::processEvents();
    ASSERT_FALSE(recorder.painted.isEmpty());
    const long long rowArea = static_cast<long long>(console.viewport()->width()) * console.Cell().height;
    // Three rows' worth of area at most: the shifted pixels are moved, not repainted.
    EXPECT_LE(AreaOf(recorder.painted), 3 * rowArea);
}

// Lines in bursts, with colours, line pieces, a selection and the view at the top or in the middle: what
// the window shows after each burst is what a full painting shows, every line in its place.
TEST_F(ConsoleViewTest, BurstsOfLinesShowAsAFullPaintingDoes) {
    // Some lines are painted between their pieces, others in one go with the rest of the burst.
    const auto burst = [this](int lines, int tag, int paintEvery = 7) {
        for (int i = 0; i < lines; ++i) {
            // Attributes cycle through 16 values and differ between the two pieces of a line, so
            // each line carries two colours.
            console.SetTextAttr(static_cast<std::uint8_t>((i + tag) % 16));
            console.Write("burst " + std::to_string(tag) + " line " + std::to_string(i) + " ");
            // Every paintEvery-th line is painted after its first piece, leaving a half-written
            // line on screen before the rest arrives.
            if (i % paintEvery == paintEvery - 1) {
                QApplication::processEvents();
            }
            console.SetTextAttr(static_cast<std::uint8_t>((i + tag + 5) % 16));
            // Second piece: up to 49 repeated letters; two of every three lines then start the
            // next line with "x" after the CR.
            console.Write(std::string(static_cast<std::size_t>(i % 50), static_cast<char>('a' + i % 26)) +
                          (i % 3 == 0 ? "\r" : "\rx"));
        }
    };
    console.activateWindow();
    console.setFocus();
    // 45 lines overflow the 40-row buffer, so the view is at the bottom with scrolling.
    burst(45, 0);
    ExpectShownAsPainted(console, "bottom");
    burst(1, 1);
    ExpectShownAsPainted(console, "one line");
    // 19 lines are one short of the 20 visible rows.
    burst(19, 2);
    ExpectShownAsPainted(console, "a view less one line");

    const int row = console.GetCursorRow();
    Mouse(QEvent::MouseButtonPress, PointOf(3, row - 4), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, PointOf(12, row - 2), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(12, row - 2), Qt::LeftButton, Qt::NoButton);
    ASSERT_FALSE(console.GetSelectedText().empty());
    QApplication::processEvents();
    // paintEvery 1 paints after every first piece while the selection scrolls up with the text.
    burst(3, 3, 1);
    ExpectShownAsPainted(console, "selection moving up");

    console.ScrollToTop();
    ASSERT_EQ(console.ScrollState(), TScrollState::Top);
    Mouse(QEvent::MouseButtonPress, PointOf(5, 1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, PointOf(9, 2), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(9, 2), Qt::LeftButton, Qt::NoButton);
    ASSERT_FALSE(console.GetSelectedText().empty());
    QApplication::processEvents();
    // Scrolled to the top, new lines push the oldest rows out from under the selection and caret.
    burst(4, 4, 1); // the selection and the caret stop at the oldest line
    ExpectShownAsPainted(console, "top");

    console.ScrollTo(0, 8);
    ASSERT_EQ(console.ScrollState(), TScrollState::Middle);
    burst(4, 5);
    ExpectShownAsPainted(console, "middle");
}

TEST_F(ConsoleViewTest, KeysMoveTheCaretAndScroll) {
    Lines(60);
    console.setFocus();
    // Ctrl+Home moves caret and view to the first row.
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(console.TopRow(), 0);
    EXPECT_EQ(console.GetCaretRow(), 0);
    // PageDown moves the caret 20 rows and the view by 19, keeping one row of context.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(console.GetCaretRow(), 20);
    EXPECT_EQ(console.TopRow(), 19); // a page is one row less than the view
    Key(Qt::Key_Up);
    EXPECT_EQ(console.GetCaretRow(), 19);
    // Ctrl+End goes to the write cursor's row and resumes following new lines.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(console.GetCaretRow(), console.GetCursorRow());
    EXPECT_EQ(console.ScrollState(), TScrollState::Bottom);
    Key(Qt::Key_Down);
    // Down from the cursor row reaches the buffer's last row while the view stays at the bottom.
    EXPECT_EQ(console.GetCaretRow(), console.Rows() - 1);
    EXPECT_EQ(console.TopRow(), console.Rows() - console.VisibleRows());
}

TEST_F(ConsoleViewTest, WheelScrollsInThreeSteps) {
    Lines(60);
    const auto wheel = [&](int delta) {
        // Vertical angle delta only; 120 is one standard wheel notch.
        QWheelEvent event(QPointF(50, 50), console.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(console.viewport(), &event);
    };
    // Rows per notch rounded to a multiple of three: a 12-pixel cell gives 120 / 12 = 10, 10 / 3
    // rounds to 3, so 9 rows.
    const int notch = 3 * static_cast<int>(std::lround(std::lround(120.0 / console.Cell().height) / 3.0));
    const int top = console.TopRow();
    wheel(120);
    // A positive delta scrolls towards older lines, lowering TopRow, and the scroll bar follows.
    EXPECT_EQ(console.TopRow(), top - notch);
    EXPECT_EQ(console.verticalScrollBar()->value(), console.TopRow());
    for (int i = 0; i < 3; ++i) {
        // Partial deltas accumulate; three of 40 make 120 and scroll one notch.
        wheel(40); // a touchpad's small steps add up to one notch
    }
    EXPECT_EQ(console.TopRow(), top - 2 * notch);
    // A negative notch scrolls back down by the same amount.
    wheel(-120);
    EXPECT_EQ(console.TopRow(), top - notch);
}

TEST_F(ConsoleViewTest, HintAsksForTheCellUnderThePointer) {
    Lines(30);
    console.SetShowHint(true);
    THintTarget asked;
    int calls = 0;
    console.OnHint = [&](TConsole&, THintType type, int col, int row) {
        asked = {type, col, row};
        ++calls;
        // The returned text is the hint shown; the test checks only what was asked for.
        return std::string("Zeile 12:00");
    };
    const QPoint point = PointOf(4, 30);
    // The real pointer is moved there too, as the hint is looked up under the cursor's position.
    QCursor::setPos(console.viewport()->mapToGlobal(point));
    Mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    QElapsedTimer waited;
    waited.start();
    // Spins the event loop in 20 ms slices for up to 5 s until the delayed hint fires.
    while (calls == 0 && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Exactly one request for one stop of the pointer.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(asked.type, THintType::Text);
    EXPECT_EQ(asked.col, 4);
    EXPECT_EQ(asked.row, 30);
}

// The program's terminal font file, added while the object lives.
class TerminalFontFile {
public:
    // AddFontResource returns the number of faces added, 0 if none.
    TerminalFontFile() : faces_(AddFontResource(kFontFile)) {}
    ~TerminalFontFile() {
        if (faces_ > 0) {
            // Removes the file only when adding it succeeded.
            RemoveFontResource(kFontFile);
        }
    }
    // Not copyable, so the file is removed exactly once.
    TerminalFontFile(const TerminalFontFile&) = delete;
    TerminalFontFile& operator=(const TerminalFontFile&) = delete;

    int Faces() const { return faces_; }
    // The size names of the added faces ("08x12"), as the configuration names them.
    static QStringList SizeNames() {
        QStringList names;
        for (const QString& family : QFontDatabase::families()) {
            if (family.startsWith(QLatin1String("quarn "))) {
                // Cuts the six-character "quarn " prefix: "quarn 08x12" becomes "08x12".
                names.append(family.mid(6));
            }
        }
        return names;
    }

    // QUARN_BINARY_DIR is a build definition; the font file lives in the build tree's bin folder.
    static constexpr const char* kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

private:
    int faces_;
};

// An image's ink (its dark pixels), to compare glyph shapes whatever their colour.
QImage InkOf(const QImage& image) {
    // One bit per pixel: 1 for ink, 0 for background.
    QImage ink(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Gray below 128 counts as ink, so coloured text and black text with the same shape
            // compare equal.
            ink.setPixel(x, y, qGray(image.pixel(x, y)) < 128 ? 1 : 0);
        }
    }
    return ink;
}

// Pictures of a console for a person to look at, one full console of 80 columns and 25 rows in every
// terminal face: colours, selection, marked list lines, gutter images, the write cursor and the DOS
// display. The text is checked to be drawn in the face itself, not in a stand-in.
TEST_F(ConsoleViewTest, ScreenshotsShowAFullConsoleInEveryTerminalFace) {
    const TerminalFontFile fontFile;
    // The font file must add six faces, and the family list must show all six by size name.
    ASSERT_EQ(fontFile.Faces(), 6);
    const QStringList faces = TerminalFontFile::SizeNames();
    ASSERT_EQ(faces.size(), 6);

    QPixmap mail(10, 10);
    mail.fill(Qt::transparent);
    {
        // The painter is scoped so it finishes before the pixmap is handed to the console.
        QPainter painter(&mail);
        painter.setBrush(QColor(255, 200, 0));
        painter.setPen(Qt::black);
        painter.drawRect(0, 1, 9, 7);
        painter.drawLine(0, 1, 5, 5);
        painter.drawLine(9, 1, 5, 5);
    }
    // Image index 0 is empty and index 1 the drawn mail icon.
    console.SetGutterImages({QPixmap(), mail});
    for (int attr = 0; attr < 16; ++attr) {
        console.SetTextAttr(static_cast<std::uint8_t>(attr));
        console.Write("colour " + std::to_string(attr) + " The quick brown fox jumps over the lazy dog\r");
    }
    console.SetTextAttr(15);
    console.Write("Mailbox list:\r");
    for (int i = 1; i <= 3; ++i) {
        console.Write(std::to_string(i) + "  DL0ABC  12.03.  Rundspruch Nr. " + std::to_string(i) + "\r");
        // Marks the list line just written; the cursor is already on the next row.
        console.SetListLine(console.GetCursorRow() - 1, true);
    }
    // The mail icon goes on the second list line, two rows above the current cursor row.
    console.SetGutterImage(1, console.GetCursorRow() - 2);
    console.Write(
        "Umlaute (DOS): \x8E\x99\x9A\x84\x94\x81\xE1\xEF   Windows: \xC4\xD6\xDC\xE4\xF6\xFC\xDF\r");
    console.Write("cmd:");
    console.activateWindow();
    console.setFocus();
    QApplication::processEvents();
    // row is the "cmd:" line; above it lie the DOS line, the three list lines, "Mailbox list:" and
    // the colour 15 line at row - 6.
    const int row = console.GetCursorRow();
    // Selects from column 7 of the first list line's predecessor row through column 19 two rows
    // down, so row - 8 is fully selected.
    Mouse(QEvent::MouseButtonPress, PointOf(7, row - 9), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, PointOf(20, row - 7), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, PointOf(20, row - 7), Qt::LeftButton, Qt::NoButton);
    ASSERT_FALSE(console.GetSelectedText().empty());

    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string blackLine = "colour 15 The quick";
    for (const QString& face : faces) {
        SCOPED_TRACE(face.toStdString());
        const QFont font = TerminalFont(face.toStdString());
        console.setFont(font);
        // Checks the font resolved to the requested face rather than a substitute family.
        EXPECT_EQ(QFontInfo(console.font()).family().toStdString(), "quarn " + face.toStdString());
        const QStringList size = face.split('x');
        // The size name gives the cell: "08x12" splits into 8 wide and 12 high.
        EXPECT_EQ(console.Cell().width, size[0].toInt());
        EXPECT_EQ(console.Cell().height, size[1].toInt());
        SizeForRows(25);
        // With the view sized for 25 rows at the bottom, it starts 25 rows above the buffer end.
        EXPECT_EQ(console.TopRow(), console.Rows() - 25);
        EXPECT_TRUE(console.grab().save(folder + "console_view_" + face + ".png"));

        const QImage view = console.viewport()->grab().toImage();
        const int y = console.CellRect(0, row - 1).center().y();
        // Two pixels left of the gutter's edge is its line colour, the far left its fill, both
        // checked on the DOS line's row.
        EXPECT_EQ(view.pixelColor(console.GutterWidth() - 2, y), console.GutterLineColor());
        EXPECT_EQ(view.pixelColor(0, y), console.GutterColor());
        // Column 10 of row - 8 lies inside the selection and must show the palette's highlight.
        EXPECT_EQ(view.pixelColor(console.CellRect(10, row - 8).topLeft()),
                  console.palette().color(QPalette::Highlight));
        // The black line's cells carry the face's own glyphs, as the face draws them itself.
        const QRect cells =
            console.CellRect(0, row - 6)
                .adjusted(0, 0, (static_cast<int>(blackLine.size()) - 1) * console.Cell().width, 0);
        // The expected cells: the same text drawn directly in the face on a white image, baseline
        // at the ascent.
        QImage expected(cells.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(0, QFontMetrics(font).ascent(), QString::fromStdString(blackLine));
        }
        // Comparing ink only ignores the line's colours and checks that glyph shapes and positions
        // match the face.
        EXPECT_EQ(InkOf(view.copy(cells)), InkOf(expected));
    }

    console.setFont(TerminalFont("08x12"));
    SizeForRows(25);
    console.ClearSelection();
    // Clears the selection and puts the caret on the second list line for the marked-line picture.
    console.SetCaretRow(row - 3); // a mailbox-list line under the caret is marked
    EXPECT_TRUE(console.grab().save(folder + "console_view_marked.png"));
    console.SetShowDOS(true);
    EXPECT_TRUE(console.grab().save(folder + "console_view_dos.png"));
    // Inactive rendering is captured last, after the DOS display is on.
    console.SetActive(false);
    EXPECT_TRUE(console.grab().save(folder + "console_view_inactive.png"));
    // Restores the default font so the face does not outlive the test.
    console.setFont(QFont());
}

// The program's own bitmap faces, once the font file is built: cells are the face's size and the text
// sits on the grid.
TEST_F(ConsoleViewTest, PaintsWithTheTerminalFaces) {
    const std::filesystem::path fontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
    // Without the built font file the test is skipped rather than failed.
    if (!std::filesystem::exists(fontFile)) {
        GTEST_SKIP() << "terminal font file not built";
    }
    ASSERT_GT(AddFontResource(fontFile), 0);
    console.setFont(TerminalFont("08x12"));
    // The 8x12 face must give exactly 8 by 12 pixel cells.
    EXPECT_EQ(console.Cell().width, 8);
    EXPECT_EQ(console.Cell().height, 12);
    SizeForRows(12);
    console.SetTextAttr(5);
    console.Write("Umlaute: \xC4\xD6\xDC\xE4\xF6\xFC\xDF  DOS: \x8E\x99\x9A\x84\x94\x81\xE1\r");
    console.SetTextAttr(15);
    // 79 digits fill columns 0 to 78.
    console.Write("0123456789012345678901234567890123456789012345678901234567890123456789012345678\r");
    console.SetShowDOS(true);
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(console.grab().save(folder + "console_view_terminal_font.png"));
    // Column 79 of the digits line holds text: the glyphs stay inside their cells up to the last one.
    const QImage view = console.viewport()->grab().toImage();
    // Column 78 holds the line's last digit, the cell checked for ink.
    const QRect last = console.CellRect(78, console.GetCursorRow() - 1);
    bool inked = false;
    for (int x = last.left(); x <= last.right(); ++x) {
        for (int y = last.top(); y <= last.bottom(); ++y) {
            // Any black pixel in the cell means the glyph was drawn inside it, not clipped away.
            inked = inked || view.pixelColor(x, y) == QColor(Qt::black);
        }
    }
    EXPECT_TRUE(inked);
    console.setFont(QFont());
    // The font is removed by hand here, as this test does not use the RAII holder.
    RemoveFontResource(fontFile);
}

} // namespace
} // namespace quarn
