/*
 * TConsole is a scroll area that shows a TConsoleBuffer: writes, fills and cursor moves go to
 * buffer_ first, and the widget then moves its view and repaints only the rows that changed.
 * leftCol_ and topRow_ are the view's origin in buffer cells, and visibleCols_ and visibleRows_
 * are whole cells that fit the viewport, set by Layout. ScrollTo is the one place that moves the
 * origin; it clamps it and then brings the scroll bars and scrollState_ up to date. scrollState_
 * records whether the view sits at the top, follows the write row or stays in the middle, and
 * WriteBuffer uses it to decide how the view reacts to new lines. Every font change measures the
 * font before Layout runs, because Layout divides by the cell size.
 */
#include "console/ConsoleU.h"

#include "console/DragSource.h"
#include "foundation/ConfigU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Exception.h"
#include "platform/FontFile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr const char* kUnit = "ConsoleU";

// Sixteen entries, one per palette index; the constructor copies them into palette_.
constexpr std::array<QRgb, 16> kDefaultPalette = {
    qRgb(127, 0, 0), qRgb(159, 0, 0), qRgb(191, 0, 0),   qRgb(223, 0, 0),  qRgb(255, 0, 0), qRgb(0, 127, 0),
    qRgb(0, 159, 0), qRgb(0, 191, 0), qRgb(0, 111, 111), qRgb(95, 95, 95), qRgb(0, 0, 127), qRgb(0, 0, 159),
    qRgb(0, 0, 191), qRgb(0, 0, 223), qRgb(0, 0, 255),   qRgb(0, 0, 0)};

// Blends each channel by weight, with weightA for `a` and the rest for `b`; red 100 at 0.6 against
// red 200 gives lround(60 + 80) = 140. The result is always opaque.
QColor Mix(const QColor& a, double weightA, const QColor& b) {
    const double weightB = 1.0 - weightA;
    return QColor(static_cast<int>(std::lround(a.red() * weightA + b.red() * weightB)),
                  static_cast<int>(std::lround(a.green() * weightA + b.green() * weightB)),
                  static_cast<int>(std::lround(a.blue() * weightA + b.blue() * weightB)));
}

// The configured terminal face; a stand-in fixed-pitch font is used by Qt until the faces are loaded.
QFont ConfiguredTerminalFont() {
    const TConfig* config = Config();
    // Without a configuration the fixed font name here is used.
    return TerminalFont(config != nullptr ? config->GetFont() : std::string("08x12"));
}

} // namespace

TConsole::TConsole(QWidget* parent) : QAbstractScrollArea(parent) {
    // Each buffer write then asserts that it runs on the GUI thread.
    buffer_.SetThreadCheck([] { return IsGuiThread(); });
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        palette_[i] = QColor(kDefaultPalette[i]);
    }
    color_ = palette().color(QPalette::Base);
    const QPalette& system = QApplication::palette();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Blended gutter and mark colours are used on screens of at least 16 bits, or when there is no
    // primary screen; shallower screens take plain palette roles and a fixed grey.
    if (screen == nullptr || screen->depth() >= 16) {
        const QColor face = system.color(QPalette::Button);
        gutterLineColor_ = Mix(system.color(QPalette::Dark), 0.6, face);
        gutterColor_ = Mix(system.color(QPalette::Light), 0.8, face);
        markedLineColor_ = Mix(system.color(QPalette::Light), 0.4, face);
    } else {
        gutterLineColor_ = system.color(QPalette::Shadow);
        gutterColor_ = system.color(QPalette::Midlight);
        markedLineColor_ = QColor(216, 216, 216);
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFont(ConfiguredTerminalFont());
    // The font has just been set, so the cell size is measured before anything is laid out.
    MeasureFont();

    selectRepeatTimer_.setInterval(20);
    selectRepeatTimer_.setSingleShot(true);
    // Single shot of 20 ms that replays the last mouse move with the same capture state.
    connect(&selectRepeatTimer_, &QTimer::timeout, this,
            [this] { HandleMouseMove(lastMousePoint_, captured_); });
    hintDelayTimer_.setSingleShot(true);
    // The hint appears after the style's tooltip delay and hides again after 2.5 seconds.
    hintDelayTimer_.setInterval(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    connect(&hintDelayTimer_, &QTimer::timeout, this, [this] { ShowHintNow(); });
    hintHideTimer_.setSingleShot(true);
    hintHideTimer_.setInterval(2500);
    connect(&hintHideTimer_, &QTimer::timeout, this, [this] { HideHint(); });
    // The terminal faces may be added after the console was made: measure the font again.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        MeasureFont();
        Layout();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hint is never left up while the application is not active.
        if (state != Qt::ApplicationActive) {
            HideHint();
        }
    });
    resize(209, 129);
}

TConsole::~TConsole() = default;

void TConsole::AssertGuiThread() const {
    QUARN_ASSERT(IsGuiThread(), kUnit);
}

void TConsole::SetCols(int cols) {
    buffer_.SetCols(cols);
    Layout();
}

void TConsole::SetRows(int rows) {
    buffer_.SetRows(rows);
    Layout();
    viewport()->update();
}

void TConsole::SetActive(bool active) {
    buffer_.SetActive(active);
    if (buffer_.Active()) {
        leftCol_ = 0;
        // Layout clamps this row; with 25 rows and 10 visible ones it becomes 15, so the newest
        // line sits at the bottom of the view.
        topRow_ = Rows() - 1;
    }
    Layout();
    viewport()->update();
}

void TConsole::SetShowDOS(bool show) {
    if (show == showDos_) {
        return;
    }
    showDos_ = show;
    viewport()->update();
}

void TConsole::SetTabStop(bool tabStop) {
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TConsole::SetColor(const QColor& colour) {
    color_ = colour;
    viewport()->update();
}

void TConsole::SetGutterWidth(int width) {
    gutterWidth_ = std::max(0, width);
    Layout();
    viewport()->update();
}

void TConsole::SetGutterImages(std::vector<QPixmap> images) {
    gutterImages_ = std::move(images);
    viewport()->update();
}

QColor TConsole::GetPaletteColor(int index) const {
    QUARN_ASSERT(index >= 0 && index < 16, kUnit);
    return palette_[static_cast<std::size_t>(index)];
}

void TConsole::SetPaletteColor(int index, const QColor& colour) {
    QUARN_ASSERT(index >= 0 && index < 16, kUnit);
    palette_[static_cast<std::size_t>(index)] = colour;
    viewport()->update();
}

void TConsole::WriteBuffer(const char* characters, std::size_t length) {
    AssertGuiThread();
    const TWriteResult result = buffer_.WriteBuffer(characters, length);
    if (result.linesAdded > 0) {
        const int leftBefore = leftCol_;
        const int topBefore = topRow_;
        if (scrollState_ == TScrollState::Middle) {
            // The text on screen stays where it is.
            ScrollTo(leftCol_, topRow_ - result.linesAdded);
        }
        if (scrollState_ == TScrollState::Bottom) {
            KeepBottomInView();
        }
        // Only when the view did not move and fewer rows were added than are visible can the old
        // pixels be reused.
        if (leftCol_ == leftBefore && topRow_ == topBefore && result.linesAdded < visibleRows_) {
            // The text moved up under an unmoved view: its pixels move along, and only the rows written
            // to and the oldest line (where caret and selection marks stop) are painted again.
            viewport()->scroll(0, -result.linesAdded * Cell().height);
            // firstRow may be negative once the text has moved up, so it is clamped to the first
            // row.
            RepaintRows(std::max(0, result.firstRow), result.lastRow);
            RepaintRows(0, 0);
        } else {
            viewport()->update();
        }
    } else {
        if (scrollState_ == TScrollState::Bottom) {
            KeepBottomInView();
        }
        // Without a ring advance nothing moved; only the rows written to are painted again.
        RepaintRows(std::max(0, result.firstRow), result.lastRow);
    }
}

void TConsole::Clear() {
    if (!Active()) {
        return;
    }
    buffer_.Clear();
    viewport()->update();
}

void TConsole::FillCells(int col, int row, int count, char character) {
    buffer_.FillCells(col, row, count, character);
    // The fill may continue onto the following rows, so everything down to the last row is
    // repainted.
    RepaintRows(row, Rows() - 1);
}

void TConsole::SetWriteCursor(int col, int row) {
    // The old row is read before the move; the buffer clamps the new position, so the new row is
    // read back from it.
    const int oldRow = buffer_.GetCursorRow();
    buffer_.SetWriteCursor(col, row);
    RepaintRows(oldRow, oldRow);
    RepaintRows(buffer_.GetCursorRow(), buffer_.GetCursorRow());
}

void TConsole::SetGutterImage(int index, int row) {
    // A negative row means the write row; it is resolved here so that the row painted again is the
    // row that changed.
    const int line = row < 0 ? buffer_.GetCursorRow() : row;
    buffer_.SetGutterImage(index, line);
    RepaintRows(line, line);
}

void TConsole::SetListLine(int row, bool listLine) {
    buffer_.SetListLine(row, listLine);
    RepaintRows(row, row);
}

TSelection TConsole::Selection() const {
    return {buffer_.Marks().selStart, buffer_.Marks().selEnd};
}

std::string TConsole::GetSelectedText() const {
    return SelectedText(buffer_, Selection());
}

void TConsole::CopyToClipboard() const {
    TDragTextSource source;
    source.SetText(GetSelectedText());
    source.CopyToClipboard();
}

void TConsole::ClearSelection() {
    DropSelection();
    // Unlike DropSelection, this also forgets the anchor a later selection would start from.
    buffer_.Marks().anchor = {};
}

void TConsole::DropSelection() {
    const TSelection old = Selection();
    buffer_.Marks().selStart = {};
    buffer_.Marks().selEnd = {};
    // A selection of none has row -1, so there is nothing to repaint.
    if (!old.IsNone()) {
        RepaintRows(old.start.row, old.end.row);
    }
}

bool TConsole::SelectionToEnd() const {
    const TSelection selection = Selection();
    // True when the selection's end row lies at or past Rows.
    return !selection.IsNone() && selection.end.row >= Rows();
}

void TConsole::SetCaretRow(int row) {
    TConsoleMarks& marks = buffer_.Marks();
    // The old row is repainted before the change and the new row after it; a row of -1 repaints
    // nothing.
    RepaintRows(marks.caretRow, marks.caretRow);
    marks.caretRow = row;
    RepaintRows(row, row);
    // The view follows the caret only upwards, when the row lies above the top row.
    if (row >= 0 && row < topRow_) {
        ScrollTo(leftCol_, row);
    }
    RepaintCaret();
}

void TConsole::SetCaretCol(int col) {
    buffer_.Marks().caretCol = col;
    RepaintRows(GetCaretRow(), GetCaretRow());
}

void TConsole::MoveCaret(int col, int row) {
    TConsoleMarks& marks = buffer_.Marks();
    RepaintCaret();
    RepaintRows(marks.caretRow, marks.caretRow);
    marks.caretCol = col;
    marks.caretRow = row;
    RepaintRows(row, row);
}

void TConsole::ScrollTo(int col, int row) {
    // Clamped so the view never runs past the last column or row; with 80 columns and 100 visible
    // ones the column is always 0.
    col = std::clamp(col, 0, std::max(0, Cols() - visibleCols_));
    row = std::clamp(row, 0, std::max(0, Rows() - visibleRows_));
    if (col == leftCol_ && row == topRow_) {
        return;
    }
    HideHint();
    const int dy = topRow_ - row;
    const bool horizontal = col != leftCol_;
    leftCol_ = col;
    topRow_ = row;
    // Horizontal moves, and vertical jumps of a whole page or more, repaint everything; smaller
    // vertical moves shift the existing pixels by dy rows.
    if (horizontal || std::abs(dy) >= visibleRows_) {
        viewport()->update();
    } else {
        viewport()->scroll(0, dy * Cell().height);
    }
    UpdateScrollBars();
    UpdateScrollState();
}

void TConsole::Scroll(Qt::Orientation bar, TScrollCode code, int position) {
    HideHint();
    const bool vertical = bar == Qt::Vertical;
    const int current = vertical ? topRow_ : leftCol_;
    // A vertical page keeps one line of overlap; a horizontal page is half the visible columns.
    const int page = vertical ? visibleRows_ - 1 : visibleCols_ / 2;
    const int maximum = vertical ? Rows() : Cols();
    int target = current;
    switch (code) {
    case TScrollCode::LineUp:
        target = current - 1;
        break;
    case TScrollCode::LineDown:
        target = current + 1;
        break;
    case TScrollCode::PageUp:
        target = current - page;
        break;
    case TScrollCode::PageDown:
        target = current + page;
        break;
    case TScrollCode::ThumbPosition:
    case TScrollCode::ThumbTrack:
        target = position;
        break;
    case TScrollCode::Top:
        target = 0;
        break;
    case TScrollCode::Bottom:
        // Rows or Cols is past the end, and ScrollTo clamps it to the last possible position.
        target = maximum;
        break;
    }
    if (vertical) {
        ScrollTo(leftCol_, target);
    } else {
        ScrollTo(target, topRow_);
    }
}

void TConsole::UpdateScrollState() {
    // Top takes priority, even when the write row is also visible.
    if (topRow_ == 0) {
        scrollState_ = TScrollState::Top;
    } else if (topRow_ + visibleRows_ - 1 < buffer_.GetCursorRow()) {
        scrollState_ = TScrollState::Middle;
    } else {
        scrollState_ = TScrollState::Bottom;
    }
}

void TConsole::KeepBottomInView() {
    const int writeRow = buffer_.GetCursorRow();
    // The lowest top row that still shows the write row is writeRow - visibleRows + 1; with write
    // row 24 and 10 visible rows, a top row of 3 becomes 15. A write row above the view pulls the
    // top row up to it. The column goes back to 0.
    ScrollTo(0, std::max(writeRow - visibleRows_ + 1, std::min(topRow_, writeRow)));
}

void TConsole::MeasureFont() {
    // A detached copy looks its face up again: the widget's font may still hold the stand-in that was
    // found before the terminal faces were added.
    QFont fresh;
    fresh.fromString(font().toString());
    fresh.setStyleHint(font().styleHint(), font().styleStrategy());
    glyphs_ = std::make_unique<TConsoleGlyphs>(fresh);
}

void TConsole::Layout() {
    const QSize client = viewport()->size();
    // The gutter is not text: the last columns must be reachable by scrolling.
    visibleCols_ = std::max(0, client.width() - gutterWidth_) / Cell().width;
    visibleRows_ = client.height() / Cell().height;
    // When the view grows, the top row is pulled up so no space is left below the last row.
    ScrollTo(0, std::min(topRow_, std::max(0, Rows() - visibleRows_)));
    UpdateScrollBars();
    if (Active() && scrollState_ == TScrollState::Bottom) {
        KeepBottomInView();
    }
    viewport()->update();
}

void TConsole::UpdateScrollBars() {
    // setRange and setValue make Qt call scrollContentsBy; the flag keeps those calls from moving
    // the view back.
    updatingScrollBars_ = true;
    QScrollBar* vertical = verticalScrollBar();
    const int maxTopRow = std::max(0, Rows() - visibleRows_);
    vertical->setRange(0, maxTopRow);
    vertical->setPageStep(std::max(1, visibleRows_));
    vertical->setSingleStep(1);
    vertical->setValue(topRow_);
    vertical->setEnabled(maxTopRow > 0);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, Cols() - visibleCols_));
    horizontal->setPageStep(std::max(1, visibleCols_));
    horizontal->setValue(leftCol_);
    updatingScrollBars_ = false;
}

void TConsole::scrollContentsBy(int, int) {
    if (updatingScrollBars_) {
        return;
    }
    // Qt's pixel deltas are ignored; the bar values are taken directly as the column and row.
    ScrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TConsole::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Layout();
}

void TConsole::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        Layout();
    }
}

TViewOrigin TConsole::Origin() const {
    return {leftCol_, topRow_, gutterWidth_, Cols(), Rows()};
}

TCellPos TConsole::CellAt(QPoint point) const {
    return CellAtPoint(point, Cell(), Origin());
}

QRect TConsole::CellRect(int col, int row) const {
    return {gutterWidth_ + (col - leftCol_) * Cell().width, (row - topRow_) * Cell().height, Cell().width,
            Cell().height};
}

void TConsole::RepaintRows(int firstRow, int lastRow) {
    if (firstRow < 0 && lastRow < 0) {
        return;
    }
    const int first = std::max(firstRow, topRow_);
    // The row below the last whole row is included, because a partly visible row is still painted.
    const int last = std::min(lastRow, topRow_ + visibleRows_);
    if (last < first) {
        return;
    }
    const int height = Cell().height;
    // Each update spans the full width, gutter included.
    viewport()->update(0, (first - topRow_) * height, viewport()->width(), (last - first + 1) * height);
}

void TConsole::RepaintCaret() {
    const int row = GetCaretRow();
    if (row >= 0) {
        // The caret's cell is widened by one pixel on each side.
        viewport()->update(CellRect(GetCaretCol(), row).adjusted(-1, 0, 1, 0));
    }
}

} // namespace quarn
