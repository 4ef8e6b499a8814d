/*
 * Holds the console text as a ring of fixed-size line slots in storage on the heap, in the page
 * file or in a named file, behind a header that stores the ring start, write cursor, line serial
 * and pending-wrap flag. SetActive builds the storage through AllocBuffer, which either takes over
 * the header of existing contents or clears everything through InitCleared. WriteBuffer copies
 * text runs into the cursor row and calls LineBreakChar and NewLine. NewLine scrolls by turning
 * the ring and moving the marks. StoreHeader runs after each change of ring or cursor so the
 * stored header always matches the fields, and the layout setters require an inactive buffer.
 */
#include "console/ConsoleBufferU.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quarn {

namespace cl = console_layout;

namespace {

// The unit name reported by the assertions.
constexpr const char* kUnit = "ConsoleU";
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr std::uint8_t kBlank = 0x20;
// Cleared lines get this attribute, while lines added by scrolling get attribute 0.
constexpr std::uint8_t kClearedAttr = 255;

} // namespace

// Columns fix the slot layout, so they can only change while inactive.
void TConsoleBuffer::SetCols(int cols) {
    QUARN_ASSERT(!active_, kUnit);
    QUARN_ASSERT(cols >= 1 && cols <= cl::kMaxCols, kUnit);
    cols_ = cols;
}

// Unlike the other setters this works while active: the buffer is taken down, the storage dropped
// and the buffer rebuilt at the new size. For example, going from 500 to 800 rows on a full disk
// sets 500 again and reactivates, and the original error is thrown even if that second activation
// succeeds.
void TConsoleBuffer::SetRows(int rows) {
    QUARN_ASSERT(rows >= 1, kUnit);
    if (rows == rows_) {
        return;
    }
    const bool wasActive = active_;
    if (wasActive) {
        SetActive(false);
    }
    // The inactive buffer was built for the old size; nothing may read it any more.
    storage_.reset();
    // rows_ must hold the new size before SetActive, because AllocBuffer reads it.
    const int oldRows = std::exchange(rows_, rows);
    if (!wasActive) {
        return;
    }
    try {
        SetActive(true);
    } catch (...) {
        // A size that cannot be had (a full disk) leaves a buffer that still takes text, as an empty
        // one of the old size, where that can still be had.
        rows_ = oldRows;
        try {
            SetActive(true);
        } catch (...) {
        }
        throw;
    }
}

void TConsoleBuffer::SetFileName(const std::filesystem::path& fileName) {
    QUARN_ASSERT(!active_, kUnit);
    fileName_ = fileName;
}

void TConsoleBuffer::SetVirtualMemory(bool virtualMemory) {
    QUARN_ASSERT(!active_, kUnit);
    virtualMemory_ = virtualMemory;
}

// Deactivating also allocates storage, with active_ false, so an inactive buffer still holds its
// contents. A failed allocation leaves the buffer inactive with no storage.
void TConsoleBuffer::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    storage_.reset();
    active_ = active;
    try {
        AllocBuffer();
    } catch (...) {
        active_ = false;
        storage_.reset();
        throw;
    }
    // Caret and anchor start at the beginning of the bottom row.
    if (active_) {
        marks_.caretCol = 0;
        marks_.caretRow = rows_ - 1;
        marks_.anchor = {0, rows_ - 1};
    }
}

void TConsoleBuffer::AllocBuffer() {
    const std::size_t size = cl::BufferSize(cols_, rows_);
    if (!virtualMemory_) {
        storage_ = ConsoleStorage::Heap(size);
    } else if (fileName_.empty()) {
        storage_ = ConsoleStorage::PageFile(size);
    } else {
        storage_ = ConsoleStorage::File(fileName_, cols_, rows_);
    }
    if (storage_.needsClear()) {
        if (!active_) {
            // Left as it is: the version stays unknown, so the next activation clears it.
            return;
        }
        InitCleared();
        return;
    }
    std::uint8_t* header = storage_.data();
    cl::Store32(header + cl::kVersionOffset, cl::kVersion);
    // The stored ring start is reduced to the row count; for example, 1203 with 500 rows gives
    // 203.
    ringStart_ = cl::Load32(header + cl::kRingStartOffset) % static_cast<std::uint32_t>(rows_);
    serial_ = cl::Load32(header + cl::kSerialOffset);
    const auto storedCol = static_cast<std::int32_t>(cl::Load32(header + cl::kCursorColOffset));
    const bool wrapPending = (cl::Load32(header + cl::kFlagsOffset) & cl::kFlagWrapPending) != 0;
    // SetWriteCursor clamps the cursor and clears the wrap flag, so the flag is worked out
    // afterwards. With 80 columns, a stored column 80 becomes 79 with a wrap pending.
    SetWriteCursor(storedCol, static_cast<std::int32_t>(cl::Load32(header + cl::kCursorRowOffset)));
    // A pending wrap only ever waits on the last cell; a flag beside another column is not ours. Files of
    // earlier versions kept a full line's waiting cursor as column Cols.
    wrapPending_ = (wrapPending && storedCol == cols_ - 1) || storedCol == cols_;
    // Writes the normalised values back, so the header matches the fields.
    StoreHeader();
}

// Each slot gets blank text and the cleared attribute, and the cursor starts at the beginning of
// the bottom row with no wrap pending.
void TConsoleBuffer::InitCleared() {
    std::uint8_t* buffer = storage_.data();
    std::memset(buffer, 0, storage_.size());
    std::memcpy(buffer, cl::kSignature.data(), cl::kSignature.size());
    cl::Store32(buffer + cl::kVersionOffset, cl::kVersion);
    cl::Store32(buffer + cl::kRowsOffset, static_cast<std::uint32_t>(rows_));
    for (int slot = 0; slot < rows_; ++slot) {
        std::uint8_t* text = buffer + cl::SlotOffset(cols_, slot) + cl::kLineHeaderSize;
        std::memset(text, kBlank, static_cast<std::size_t>(cols_));
        std::memset(text + cols_, kClearedAttr, static_cast<std::size_t>(cols_));
    }
    ringStart_ = 0;
    serial_ = 0;
    cursorCol_ = 0;
    cursorRow_ = rows_ - 1;
    wrapPending_ = false;
    StoreHeader();
}

void TConsoleBuffer::StoreHeader() {
    std::uint8_t* header = storage_.data();
    cl::Store32(header + cl::kRingStartOffset, ringStart_);
    cl::Store32(header + cl::kCursorColOffset, static_cast<std::uint32_t>(cursorCol_));
    cl::Store32(header + cl::kCursorRowOffset, static_cast<std::uint32_t>(cursorRow_));
    cl::Store32(header + cl::kSerialOffset, serial_);
    cl::Store32(header + cl::kFlagsOffset, wrapPending_ ? cl::kFlagWrapPending : 0);
}

void TConsoleBuffer::AssertWritable() const {
    QUARN_ASSERT(active_ && storage_.allocated(), kUnit);
    QUARN_ASSERT(!threadCheck_ || threadCheck_(), kUnit);
}

// Row 0 is the oldest line: with 500 rows and a ring start of 499, row 1 lies in slot 0.
std::size_t TConsoleBuffer::SlotOffsetOfRow(int row) const {
    const auto slot = (static_cast<std::uint32_t>(row) + ringStart_) % static_cast<std::uint32_t>(rows_);
    return cl::SlotOffset(cols_, static_cast<int>(slot));
}

const std::uint8_t* TConsoleBuffer::SlotOfRow(int row) const {
    return storage_.data() + SlotOffsetOfRow(row);
}

std::uint8_t* TConsoleBuffer::SlotOfRow(int row) {
    return storage_.data() + SlotOffsetOfRow(row);
}

TWriteResult TConsoleBuffer::WriteBuffer(const char* characters, std::size_t length) {
    AssertWritable();
    TWriteResult result;
    result.firstRow = cursorRow_;
    result.lastRow = cursorRow_;
    if (characters == nullptr || length == 0) {
        return result;
    }
    // firstCol starts past the last column so std::min can lower it; when only line breaks came,
    // it is reset to the empty range 0..-1 further down.
    result.firstCol = cols_;
    const char* next = characters;
    const char* const end = characters + length;
    while (next < end) {
        if (*next == kCR || *next == kLF) {
            LineBreakChar(*next++, result);
            continue;
        }
        if (wrapPending_) {
            // The full line wraps now that more text for it has come.
            wrapPending_ = false;
            cursorCol_ = 0;
            NewLine(result);
        }
        // A run ends at the line end, at the end of the input or at a break character, whichever
        // comes first.
        const auto room = static_cast<std::size_t>(cols_ - cursorCol_);
        const char* stop = next;
        const char* const limit = next + std::min(room, static_cast<std::size_t>(end - next));
        while (stop < limit && *stop != kCR && *stop != kLF) {
            ++stop;
        }
        const auto run = static_cast<int>(stop - next);
        std::uint8_t* slot = SlotOfRow(cursorRow_);
        // The used length becomes the end of this run, even when the line held more before a
        // carriage return.
        ConsoleLine(slot).SetUsedLength(static_cast<std::uint8_t>(cursorCol_ + run));
        std::uint8_t* text = slot + cl::kLineHeaderSize + cursorCol_;
        std::memcpy(text, next, static_cast<std::size_t>(run));
        // A slot's attributes lie cols_ bytes after its text.
        std::memset(text + cols_, textAttr_, static_cast<std::size_t>(run));
        result.firstCol = std::min(result.firstCol, cursorCol_);
        result.lastCol = std::max(result.lastCol, cursorCol_ + run - 1);
        cursorCol_ += run;
        if (cursorCol_ >= cols_) {
            // Radio frames split lines anywhere: whether the full line wraps or ends is only known
            // from the character after it, so the cursor waits on the last cell.
            cursorCol_ = cols_ - 1;
            wrapPending_ = true;
        }
        next = stop;
    }
    StoreHeader();
    const std::uint32_t stamp = ConsoleTimeStamp(timeSource_ ? timeSource_() : std::time(nullptr));
    // firstRow drops by one for each scroll, so the rows stamped are exactly the ones written; for
    // example, starting on row 499 with two scrolls stamps rows 497 to 499.
    for (int row = std::max(0, result.firstRow); row <= cursorRow_; ++row) {
        ConsoleLine(SlotOfRow(row)).SetTimeStamp(stamp);
    }
    result.lastRow = cursorRow_;
    if (result.lastCol < result.firstCol) {
        result.firstCol = 0;
        result.lastCol = -1;
    }
    return result;
}

// In CRLF mode a CR only returns to column 0, and an LF starts a new line in the same column
// unless a wrap was pending. In CR and LF modes the other break character is ignored and the
// pending wrap is restored. For example, "ab" followed by LF in CRLF mode continues at column 2 of
// the next row.
void TConsoleBuffer::LineBreakChar(char breakChar, TWriteResult& result) {
    // A line break right after a full line ends that line: the pending wrap is the line end.
    const bool wrapPending = std::exchange(wrapPending_, false);
    switch (lineBreak_) {
    case TConsoleLineBreak::CRLF:
        if (breakChar == kCR) {
            cursorCol_ = 0;
        } else {
            if (wrapPending) {
                cursorCol_ = 0;
            }
            NewLine(result);
        }
        break;
    case TConsoleLineBreak::CR:
        if (breakChar == kCR) {
            cursorCol_ = 0;
            NewLine(result);
        } else {
            wrapPending_ = wrapPending;
        }
        break;
    case TConsoleLineBreak::LF:
        if (breakChar == kLF) {
            cursorCol_ = 0;
            NewLine(result);
        } else {
            wrapPending_ = wrapPending;
        }
        break;
    }
}

// Below the bottom row the cursor just moves down. At the bottom the buffer scrolls instead: the
// caret, selection and anchor move up a row, marks already on row 0 go to its column 0, and a
// selection whose end leaves the top is dropped. The freed slot then becomes the new bottom line
// with blank text, attribute 0 and the next serial.
void TConsoleBuffer::NewLine(TWriteResult& result) {
    ConsoleLine(SlotOfRow(cursorRow_)).SetEndAttr(textAttr_);
    if (cursorRow_ + 1 < rows_) {
        ++cursorRow_;
        return;
    }
    if (marks_.caretRow >= 0) {
        marks_.caretRow = std::max(0, marks_.caretRow - 1);
    }
    if (!marks_.selStart.IsNone()) {
        if (marks_.selStart.row == 0) {
            marks_.selStart.col = 0;
        } else {
            --marks_.selStart.row;
        }
    }
    if (!marks_.selEnd.IsNone()) {
        if (--marks_.selEnd.row < 0) {
            marks_.selStart = {};
            marks_.selEnd = {};
        }
    }
    if (!marks_.anchor.IsNone()) {
        if (marks_.anchor.row == 0) {
            marks_.anchor.col = 0;
        } else {
            --marks_.anchor.row;
        }
    }
    --result.firstRow;
    ++result.linesAdded;
    ringStart_ = (ringStart_ + 1) % static_cast<std::uint32_t>(rows_);
    std::uint8_t* slot = SlotOfRow(rows_ - 1);
    ConsoleLine line(slot);
    line.Zero();
    std::memset(slot + cl::kLineHeaderSize, kBlank, static_cast<std::size_t>(cols_));
    std::memset(slot + cl::kLineHeaderSize + cols_, 0, static_cast<std::size_t>(cols_));
    ++serial_;
    line.SetSerial(serial_);
}

void TConsoleBuffer::Clear() {
    if (!active_) {
        return;
    }
    AssertWritable();
    InitCleared();
    marks_.caretCol = 0;
    // Unlike activation, a clear leaves the caret on no row.
    marks_.caretRow = -1;
}

// Fills from the given cell onward across rows, stopping after the last row. Attributes are set to
// 0, and neither the used length nor the header changes.
void TConsoleBuffer::FillCells(int col, int row, int count, char character) {
    QUARN_ASSERT(active_ && storage_.allocated(), kUnit);
    QUARN_ASSERT(col >= 0 && col < cols_ && row >= 0 && row < rows_, kUnit);
    while (count > 0 && row < rows_) {
        const int cells = std::min(count, cols_ - col);
        std::uint8_t* text = SlotOfRow(row) + cl::kLineHeaderSize + col;
        std::memset(text, static_cast<unsigned char>(character), static_cast<std::size_t>(cells));
        std::memset(text + cols_, 0, static_cast<std::size_t>(cells));
        count -= cells;
        col = 0;
        ++row;
    }
}

// Out-of-range positions are clamped to the grid.
void TConsoleBuffer::SetWriteCursor(int col, int row) {
    QUARN_ASSERT(storage_.allocated(), kUnit);
    cursorCol_ = std::clamp(col, 0, cols_ - 1);
    cursorRow_ = std::clamp(row, 0, rows_ - 1);
    wrapPending_ = false;
    StoreHeader();
}

std::uint8_t* TConsoleBuffer::TextPtr(int col, int row) {
    return const_cast<std::uint8_t*>(std::as_const(*this).TextPtr(col, row));
}

const std::uint8_t* TConsoleBuffer::TextPtr(int col, int row) const {
    QUARN_ASSERT(active_ && storage_.allocated(), kUnit);
    QUARN_ASSERT(col >= 0 && col < cols_ && row >= 0 && row < rows_, kUnit);
    return SlotOfRow(row) + cl::kLineHeaderSize + col;
}

std::uint8_t* TConsoleBuffer::AttrPtr(int col, int row) {
    return TextPtr(col, row) + cols_;
}

const std::uint8_t* TConsoleBuffer::AttrPtr(int col, int row) const {
    return TextPtr(col, row) + cols_;
}

// Returns nullptr for a row outside the grid, where Line asserts instead.
std::uint8_t* TConsoleBuffer::LineHeader(int row) {
    QUARN_ASSERT(active_ && storage_.allocated(), kUnit);
    if (row < 0 || row >= rows_) {
        return nullptr;
    }
    return SlotOfRow(row);
}

ConsoleLine TConsoleBuffer::Line(int row) {
    std::uint8_t* header = LineHeader(row);
    QUARN_ASSERT(header != nullptr, kUnit);
    return ConsoleLine(header);
}

int TConsoleBuffer::UsedLength(int row) const {
    QUARN_ASSERT(active_ && storage_.allocated() && row >= 0 && row < rows_, kUnit);
    // A stored used length beyond the width is capped at cols_.
    return std::min<int>(SlotOfRow(row)[cl::kLineUsedOffset], cols_);
}

void TConsoleBuffer::SetGutterImage(int index, int row) {
    // A negative row means the cursor row.
    Line(row < 0 ? cursorRow_ : row).SetGutterImage(static_cast<std::uint8_t>(index));
}

int TConsoleBuffer::GutterImage(int row, int imageCount) const {
    QUARN_ASSERT(active_ && storage_.allocated() && row >= 0 && row < rows_, kUnit);
    const int image = SlotOfRow(row)[cl::kLineGutterOffset];
    // An image number at or beyond imageCount reads as 0.
    return image < imageCount ? image : 0;
}

bool TConsoleBuffer::IsListLine(int row) const {
    QUARN_ASSERT(active_ && storage_.allocated() && row >= 0 && row < rows_, kUnit);
    return SlotOfRow(row)[cl::kLineListOffset] == 1;
}

void TConsoleBuffer::SetListLine(int row, bool listLine) {
    Line(row).SetListLine(listLine);
}

} // namespace quarn
