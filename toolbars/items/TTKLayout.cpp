/*
 * Works out a view's layout from measured item sizes through one LayoutRun, whose Run applies its
 * passes in a fixed order. The passes decide which items show, push items behind a chevron, place
 * items in rows, size or centre each item within its row, turn spans into mirrored rectangles,
 * then scroll a tall pop-up. Each pass reads the slots and spans left by the passes before it, so
 * their order matters. All positions are worked in along/across terms, so one code path serves
 * horizontal, vertical and floating views. ScrollStepOffset and RevealOffset take a finished
 * result and pick a new scroll offset for it.
 */
#include "toolbars/items/TTKLayout.h"

#include "toolbars/items/TTKItemTypes.h"

#include <algorithm>

namespace quarn {

// Floating gets 4 left, 2 top, 4 right and 1 bottom; horizontal and vertical views get zero
// margins.
QMargins MarginsFor(TTKOrientation orientation) {
    return orientation == TTKOrientation::Floating ? QMargins(4, 2, 4, 1) : QMargins();
}

namespace {

// How thick, across the rows, a row-breaking separator is; it sits between the row before it and
// the row after.
constexpr int kLineSeparatorCross = 6;
// Reported whenever the layout yields zero width or height, such as when no item is shown.
constexpr QSize kEmptySize(23, 22);

// Positions are worked out along the row and across it; a vertical toolbar swaps the two at the end.
struct Span {
    int along = 0;
    int across = 0;
    int alongLength = 0;
    int acrossLength = 0;
};

// members holds entry indices in placement order; acrossLength is the thickest member, and
// alongEnd is where the last member ends.
struct Row {
    std::vector<int> members;
    int acrossStart = 0;
    int acrossLength = 0;
    int alongEnd = 0;
};

class LayoutRun {
public:
    // spans_ and out_.viewers are sized to the entries, so every pass can index them by entry.
    explicit LayoutRun(const TTKLayoutInput& input)
        : in_(input), vertical_(input.orientation == TTKOrientation::Vertical), spans_(input.entries.size()) {
        out_.viewers.resize(input.entries.size());
        // A floating toolbar's wrap offset is its whole width, border included: a row must end before the
        // far border, or the window comes out wider than the width it was laid out for.
        wrapLimit_ = input.wrapOffset;
        // Example: wrapOffset 200 and right margin 4 give a wrapLimit_ of 196; the max with 1
        // keeps the limit positive.
        if (input.wrapOffset > 0 && input.orientation == TTKOrientation::Floating)
            wrapLimit_ = std::max(input.wrapOffset - AlongEndMargin(), 1);
    }

    // DecideShown must run before HideForChevron, which measures shown lengths. Place and
    // FinishRows must run before Store, which needs final spans. Scroll runs last because it moves
    // stored rectangles and caps the height.
    TTKLayoutResult Run() {
        DecideShown();
        HideForChevron();
        Place();
        FinishRows();
        Store();
        Scroll();
        if (out_.size.width() == 0 || out_.size.height() == 0)
            out_.size = kEmptySize;
        return std::move(out_);
    }

private:
    int Along(const QSize& s) const { return vertical_ ? s.height() : s.width(); }
    int Across(const QSize& s) const { return vertical_ ? s.width() : s.height(); }
    int AlongStart() const { return vertical_ ? in_.margins.top() : in_.margins.left(); }
    int AcrossStart() const { return vertical_ ? in_.margins.left() : in_.margins.top(); }
    int AlongEndMargin() const { return vertical_ ? in_.margins.bottom() : in_.margins.right(); }
    int AcrossEndMargin() const { return vertical_ ? in_.margins.right() : in_.margins.bottom(); }
    // Every entry of a non-popup view is row-styled; in a pop-up only toolbarSize entries are, and
    // the rest become menu rows.
    bool RowStyled(int i) const { return !in_.popup || in_.entries[i].toolbarSize; }
    int Count() const { return static_cast<int>(in_.entries.size()); }

    // A separator must stand between two shown items: never first, never doubled, never last.
    void DecideShown() {
        // Starting true hides a leading separator; a separator right after another shown separator
        // is hidden for the same reason.
        bool afterSeparator = true;
        for (int i = 0; i < Count(); ++i) {
            const TTKLayoutEntry& e = in_.entries[i];
            TTKLayoutSlot& s = out_.viewers[i];
            // offEdge survives reruns, so items pushed behind the chevron stay hidden when
            // HideForChevron calls this again.
            s.shown = e.visible && !s.offEdge;
            if (!s.shown)
                continue;
            if (e.separator) {
                s.shown = !afterSeparator;
                afterSeparator = true;
            } else {
                afterSeparator = false;
            }
        }
        // Hides trailing separators. For A, separator, invisible B, the forward pass shows the
        // separator; this pass hides it and stops at A.
        for (int i = Count() - 1; i >= 0; --i) {
            if (!out_.viewers[i].shown)
                continue;
            if (!in_.entries[i].separator)
                break;
            out_.viewers[i].shown = false;
        }
    }

    int ShownLength() const {
        int sum = 0;
        for (int i = 0; i < Count(); ++i)
            if (out_.viewers[i].shown)
                sum += Along(in_.entries[i].size);
        return sum;
    }

    int ShownItemCount() const {
        int n = 0;
        for (int i = 0; i < Count(); ++i)
            n += (out_.viewers[i].shown && !in_.entries[i].separator) ? 1 : 0;
        return n;
    }

    // The item that gives way first: the least recently used with a priority list, else the last.
    int NextToHide() const {
        int victim = -1;
        for (int i = 0; i < Count(); ++i) {
            if (!out_.viewers[i].shown || in_.entries[i].separator)
                continue;
            if (victim < 0 || !in_.usePriorityList ||
                in_.entries[i].priorityRank > in_.entries[victim].priorityRank)
                victim = i;
        }
        return victim;
    }

    void HideForChevron() {
        // For example, chevronOffset 200 and chevronSize 14 leave a room of 186.
        if (in_.chevronOffset <= 0 || ShownLength() <= in_.chevronOffset)
            return;
        out_.chevronShown = true;
        const int room = in_.chevronOffset - in_.chevronSize;
        // Requiring two items keeps at least one shown and makes NextToHide return a valid index.
        // Rerunning DecideShown after each hide thins the separators around the hidden item.
        while (ShownLength() > room && ShownItemCount() >= 2) {
            const int victim = NextToHide();
            out_.viewers[victim].offEdge = true;
            if (!in_.entries[victim].control)
                out_.chevronEnabled = true;
            DecideShown();
        }
    }

    // Whether a separator placed at `along` ends its row.
    bool BreaksRow(int index, int along, bool wrapped) const {
        // When the wrap offset is 0 or less, or the separator has SeparatorNoBreak, it never
        // breaks. Once a row has wrapped, every such separator breaks. Otherwise it sums the
        // separator and the shown items up to the next separator, and breaks if that group would
        // pass wrapLimit_.
        const TTKLayoutEntry& e = in_.entries[index];
        if (in_.wrapOffset <= 0 || (e.styleBits & tbis::SeparatorNoBreak) != 0)
            return false;
        if (wrapped)
            return true;
        int farEdge = along + Along(e.size);
        for (int i = index + 1; i < Count(); ++i) {
            if (!out_.viewers[i].shown)
                continue;
            if (in_.entries[i].separator)
                break;
            farEdge += Along(in_.entries[i].size);
        }
        return farEdge > wrapLimit_;
    }

    void Place() {
        Row row;
        row.acrossStart = AcrossStart();
        int along = AlongStart();
        bool wrapped = false;
        // Rows with no members are never pushed, so back-to-back breaks do not produce empty rows.
        const auto endRow = [&] {
            if (row.members.empty())
                return;
            row.alongEnd = along;
            const int next = row.acrossStart + row.acrossLength;
            rows_.push_back(std::move(row));
            row = Row{};
            row.acrossStart = next;
            along = AlongStart();
        };
        for (int i = 0; i < Count(); ++i) {
            if (!out_.viewers[i].shown)
                continue;
            const TTKLayoutEntry& e = in_.entries[i];
            Span& span = spans_[i];
            if (!RowStyled(i)) {
                // A menu row stands alone, below everything before it.
                endRow();
                // A menu row takes a whole row of its own, starting at the along margin.
                span = {AlongStart(), row.acrossStart, Along(e.size), Across(e.size)};
                row.members.push_back(i);
                row.acrossLength = span.acrossLength;
                along = AlongStart() + span.alongLength;
                endRow();
                continue;
            }
            if (e.separator && BreaksRow(i, along, wrapped)) {
                endRow();
                out_.viewers[i].lineSeparator = true;
                // A line separator belongs to no row: it moves acrossStart on by its own
                // thickness, and FinishRows sets its along length later.
                span = {AlongStart(), row.acrossStart, 0, kLineSeparatorCross};
                lineSeparators_.push_back(i);
                row.acrossStart += kLineSeparatorCross;
                continue;
            }
            // An item wraps only when its row already has members, so an item longer than the
            // limit still gets a row of its own. wrapped stays true for the rest of the run.
            if (in_.wrapOffset > 0 && !row.members.empty() && along + Along(e.size) > wrapLimit_) {
                endRow();
                wrapped = true;
            }
            span = {along, row.acrossStart, Along(e.size), Across(e.size)};
            row.members.push_back(i);
            row.acrossLength = std::max(row.acrossLength, span.acrossLength);
            along += span.alongLength;
        }
        endRow();
        // After the last endRow, acrossStart is where the content ends across.
        contentAcross_ = row.acrossStart;
        out_.rowCount = static_cast<int>(rows_.size());
    }

    void FinishRows() {
        for (const Row& row : rows_)
            contentAlong_ = std::max(contentAlong_, row.alongEnd);
        const int rowLength = in_.wrapOffset > 0 ? wrapLimit_ : contentAlong_;
        for (const Row& row : rows_) {
            for (int i : row.members) {
                Span& span = spans_[i];
                // Menu rows stretch along to the longest row's end.
                if (in_.popup && !in_.entries[i].toolbarSize) {
                    span.alongLength = contentAlong_ - AlongStart();
                } else if (in_.popup || in_.entries[i].separator ||
                           (in_.entries[i].styleBits & tbis::Stretch) != 0) {
                    // Other pop-up items, separators and Stretch items take the row's thickness;
                    // the rest are centred: a 16-high item in a 22-high row moves down 3.
                    span.acrossLength = row.acrossLength;
                } else {
                    span.across = row.acrossStart + (row.acrossLength - span.acrossLength) / 2;
                }
            }
            const auto firstRight = std::find_if(row.members.begin(), row.members.end(), [&](int i) {
                return (in_.entries[i].styleBits & tbis::RightAlign) != 0;
            });
            // rowLength is the wrap limit when wrapping, else the longest row's end. With limit
            // 196 and a row ending at 150, RightAlign items shift by 46.
            const int shift = rowLength - row.alongEnd;
            if (firstRight == row.members.end() || shift <= 0)
                continue;
            for (auto it = firstRight; it != row.members.end(); ++it)
                spans_[*it].along += shift;
            contentAlong_ = std::max(contentAlong_, rowLength);
        }
        // A row break is painted as a line across the whole content.
        for (int i : lineSeparators_)
            spans_[i].alongLength = contentAlong_ - AlongStart();
    }

    // Example: with along 10, across 2, alongLength 22 and acrossLength 20, a horizontal view gets
    // QRect(10, 2, 22, 20); a vertical view gets QRect(2, 10, 20, 22).
    QRect ToRect(const Span& s) const {
        return vertical_ ? QRect(s.across, s.along, s.acrossLength, s.alongLength)
                         : QRect(s.along, s.across, s.alongLength, s.acrossLength);
    }

    void Store() {
        int totalAlong = contentAlong_;
        Span chevron;
        if (out_.chevronShown) {
            // The chevron goes where it is wanted, but never over the content. It spans the
            // content's whole across extent.
            const int wanted =
                in_.chevronPosition >= 0 ? in_.chevronPosition : in_.chevronOffset - in_.chevronSize;
            chevron = {std::max(wanted, contentAlong_), AcrossStart(), in_.chevronSize,
                       contentAcross_ - AcrossStart()};
            totalAlong = std::max(totalAlong, chevron.along + chevron.alongLength);
        }
        totalAlong += AlongEndMargin();
        const int totalAcross = contentAcross_ + AcrossEndMargin();
        out_.size = vertical_ ? QSize(totalAcross, totalAlong) : QSize(totalAlong, totalAcross);
        // For example, in a view 50 wide, a rect at x 0 with width 22 moves to x 28.
        const auto mirrored = [&](QRect r) {
            // The first column of a vertical toolbar stands at the right.
            if (vertical_)
                r.moveLeft(out_.size.width() - r.x() - r.width());
            return r;
        };
        for (int i = 0; i < Count(); ++i)
            if (out_.viewers[i].shown)
                out_.viewers[i].rect = mirrored(ToRect(spans_[i]));
        if (out_.chevronShown)
            out_.chevronRect = mirrored(ToRect(chevron));
    }

    void Scroll() {
        const int largest = in_.largestHeight;
        // Only a pop-up taller than a positive largestHeight scrolls. Height 400 with largest 300
        // gives a scrollLimit of 100, and the wanted offset is clamped to the range 0 to 100.
        if (!in_.popup || largest <= 0 || out_.size.height() <= largest)
            return;
        out_.scrollLimit = out_.size.height() - largest;
        out_.scrollOffset = std::clamp(in_.scrollOffset, 0, out_.scrollLimit);
        out_.topArrow = out_.scrollOffset > 0;
        out_.bottomArrow = out_.scrollOffset < out_.scrollLimit;
        for (TTKLayoutSlot& s : out_.viewers) {
            if (!s.shown)
                continue;
            s.rect.translate(0, -out_.scrollOffset);
            // An item overlapping a shown arrow after the shift is hidden and marked clipped; it
            // keeps its rect so the offset helpers can use it.
            const bool underTop = out_.topArrow && s.rect.y() < kScrollArrowHeight;
            const bool underBottom =
                out_.bottomArrow && s.rect.y() + s.rect.height() > largest - kScrollArrowHeight;
            if (underTop || underBottom) {
                s.shown = false;
                s.clipped = true;
            }
        }
        out_.size.setHeight(largest);
    }

    const TTKLayoutInput& in_;
    const bool vertical_;
    int wrapLimit_ = 0;
    std::vector<Span> spans_;
    std::vector<Row> rows_;
    std::vector<int> lineSeparators_;
    int contentAlong_ = 0;
    int contentAcross_ = 0;
    TTKLayoutResult out_;
};

int Bottom(const QRect& r) {
    return r.y() + r.height();
}

// Offsets that bring a clipped item fully between the arrows; the limits end the movement, so an item
// taller than the room between the arrows cannot keep the scrolling going.
int OffsetShowingTop(const TTKLayoutResult& layout, const QRect& r) {
    // For example, offset 50 and an item at y 5 give 50 − (19 − 5) = 36, which moves the item's
    // top to y 19.
    return std::max(layout.scrollOffset - (kScrollArrowHeight - r.y()), 0);
}

// For example, largest 300, offset 0 and an item bottom at 290 give 290 − 281 = 9, capped at
// scrollLimit.
int OffsetShowingBottom(const TTKLayoutResult& layout, int largestHeight, const QRect& r) {
    return std::min(layout.scrollOffset + Bottom(r) - (largestHeight - kScrollArrowHeight),
                    layout.scrollLimit);
}

} // namespace

TTKLayoutResult ComputeLayout(const TTKLayoutInput& input) {
    return LayoutRun(input).Run();
}

// Down picks the first clipped item past the bottom arrow's edge; up picks the last clipped item
// above the top arrow. Each is the item nearest the visible part. When there is none, the offset
// stays as it is.
int ScrollStepOffset(const TTKLayoutResult& layout, int largestHeight, bool down) {
    const int count = static_cast<int>(layout.viewers.size());
    if (down) {
        for (int i = 0; i < count; ++i) {
            const TTKLayoutSlot& s = layout.viewers[i];
            if (s.clipped && Bottom(s.rect) > largestHeight - kScrollArrowHeight)
                return OffsetShowingBottom(layout, largestHeight, s.rect);
        }
    } else {
        for (int i = count - 1; i >= 0; --i) {
            const TTKLayoutSlot& s = layout.viewers[i];
            if (s.clipped && s.rect.y() < kScrollArrowHeight)
                return OffsetShowingTop(layout, s.rect);
        }
    }
    return layout.scrollOffset;
}

int RevealOffset(const TTKLayoutResult& layout, int largestHeight, int index) {
    // at() throws for an index out of range; an item that is not clipped leaves the offset
    // unchanged.
    const TTKLayoutSlot& s = layout.viewers.at(static_cast<std::size_t>(index));
    if (!s.clipped)
        return layout.scrollOffset;
    if (s.rect.y() < kScrollArrowHeight)
        return OffsetShowingTop(layout, s.rect);
    return OffsetShowingBottom(layout, largestHeight, s.rect);
}

} // namespace quarn
