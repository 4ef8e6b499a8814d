#include "toolbars/docks/TTKDockArrange.h"

#include <algorithm>
#include <map>

namespace quarn {

namespace {

// The frame's ring across a row: 2 pixels on each side.
constexpr int kRowFrame = 4;

struct Slot {
    int index = 0; // into the input
    int row = 0;
    int gap = 0;
    int full = 0;
    int min = 0;
    int current = 0;
    int overlap = 0;
    int dockPos = 0;
    int position = 0;
    TTKShrinkMode mode = tbsmNone;
    bool fullSize = false;
    bool stretch = false;
    bool openBefore = false;
};

// Input indices in row and position order; a dragged window that splits its row keeps its list place,
// so its neighbours do not jump over it while it moves.
std::vector<int> SortedOrder(const TTKArrangeInput& input) {
    const auto& windows = input.windows;
    std::vector<int> order(windows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    auto rowOf = [&](int i) { return input.limitToOneRow ? 0 : std::max(0, windows[i].dockRow); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (rowOf(a) != rowOf(b)) {
            return rowOf(a) < rowOf(b);
        }
        return windows[a].dockPos < windows[b].dockPos;
    });
    const int dragged = input.draggedIndex;
    if (input.splitting && dragged >= 0 && dragged < static_cast<int>(order.size())) {
        order.erase(std::find(order.begin(), order.end(), dragged));
        order.insert(order.begin() + dragged, dragged);
    }
    return order;
}

// Closes up row numbers no window uses, keeping their order; negative numbers count as row 0.
void CompressRows(std::vector<Slot>& entries) {
    std::map<int, int> used;
    for (const Slot& slot : entries) {
        used.emplace(std::max(0, slot.row), 0);
    }
    int next = 0;
    for (auto& [row, compact] : used) {
        compact = next++;
    }
    for (Slot& slot : entries) {
        slot.row = used[std::max(0, slot.row)];
    }
}

int HighestRow(const std::vector<Slot>& entries) {
    int highest = -1;
    for (const Slot& slot : entries) {
        highest = std::max(highest, slot.row);
    }
    return highest;
}

// Gives the first window of row `row` that `wants` a row of its own that row alone: every other window of
// the row and of later rows moves one row down.
void GiveOwnRows(std::vector<Slot>& entries, bool (*wants)(const Slot&)) {
    for (int row = 0; row <= HighestRow(entries); ++row) {
        Slot* owner = nullptr;
        int inRow = 0;
        for (Slot& slot : entries) {
            if (slot.row != row) {
                continue;
            }
            ++inRow;
            if (!owner && wants(slot)) {
                owner = &slot;
            }
        }
        if (!owner || inRow < 2) {
            continue;
        }
        for (Slot& slot : entries) {
            if (&slot != owner && slot.row >= row) {
                ++slot.row;
            }
        }
    }
}

std::vector<Slot*> SlotsOfRow(std::vector<Slot>& entries, int row) {
    std::vector<Slot*> result;
    for (Slot& slot : entries) {
        if (slot.row == row) {
            result.push_back(&slot);
        }
    }
    return result;
}

// Step one of a row: lengths, and the wrap of windows that do not fit.
void WrapRow(std::vector<Slot>& entries, int row, const TTKArrangeInput& input) {
    std::vector<Slot*> members = SlotsOfRow(entries, row);
    int count = 0;
    for (size_t k = 0; k < members.size(); ++k) {
        Slot& slot = *members[k];
        const TTKArrangeWindow& window = input.windows[slot.index];
        slot.full = window.fullLength;
        slot.current = slot.full;
        slot.min = std::min(std::max(0, window.minLength), slot.full);
        count += slot.mode == tbsmChevron ? slot.min : slot.full;
        if (k == 0 || count <= input.availableLength || input.limitToOneRow) {
            continue;
        }
        for (Slot& other : entries) {
            if (other.row > row) {
                ++other.row;
            }
        }
        for (size_t rest = k; rest < members.size(); ++rest) {
            members[rest]->row = row + 1;
        }
        return;
    }
}

// Takes up to `amount` from the gaps of `members[first..last]`, walking backwards; returns what is left.
int TakeFromGaps(const std::vector<Slot*>& members, int last, int amount) {
    for (int k = last; k >= 0 && amount > 0; --k) {
        const int take = std::min(members[k]->gap, amount);
        members[k]->gap -= take;
        amount -= take;
    }
    return amount;
}

// Step one of laying out a row: each window's wanted position gives the gap before it, or its overlap
// with the window before; while the row is too long the gaps close up instead. Returns the dragged
// window's place in the row, -1 when it is not in it.
int PlaceWanted(const std::vector<Slot*>& members, const TTKArrangeInput& input, int overflow) {
    const int available = input.availableLength;
    int previousEnd = 0;
    int sumMin = 0;
    int shift = 0;
    int draggedK = -1;
    for (size_t k = 0; k < members.size(); ++k) {
        Slot& slot = *members[k];
        if (slot.index == input.draggedIndex) {
            draggedK = static_cast<int>(k);
        }
        // Positions are far from the int limits only after this clamp: a stored position may be anything.
        long long wanted = static_cast<long long>(slot.dockPos) + shift;
        if (k == 0 && (slot.fullSize || slot.stretch)) {
            wanted = 0;
        }
        wanted = std::clamp<long long>(wanted, sumMin, std::max(sumMin, available));
        if (wanted > previousEnd) {
            const int gap = static_cast<int>(wanted - previousEnd);
            if (overflow > 0) {
                shift -= gap;
            } else {
                slot.gap = gap;
            }
        } else if (wanted < previousEnd) {
            slot.overlap = static_cast<int>(previousEnd - wanted);
        }
        previousEnd += slot.gap + slot.full;
        sumMin += slot.min;
    }
    return draggedK;
}

// A row that fits: the gaps give way where windows overlap or the row would pass its end.
void CloseGaps(const std::vector<Slot*>& members, int draggedK, int available) {
    // A dragged window pushes the gaps before it aside rather than being pushed on.
    if (draggedK > 0) {
        const int overlap = members[draggedK]->overlap;
        members[draggedK]->overlap = TakeFromGaps(members, draggedK - 1, overlap);
    }
    int end = 0;
    for (const Slot* slot : members) {
        end += slot->gap + slot->full;
    }
    TakeFromGaps(members, static_cast<int>(members.size()) - 1, end - available);
}

// A row that is too long: its windows shrink towards their minimum lengths.
void ShrinkToFit(const std::vector<Slot*>& members, int draggedK, int overflow) {
    // Overlaps shrink the chevron windows before them, down to their minimum.
    int pending = 0;
    for (size_t k = 0; k < members.size() && overflow > 0; ++k) {
        pending = std::min(pending + members[k]->overlap, overflow);
        for (int j = static_cast<int>(k) - 1; j >= 0 && pending > 0; --j) {
            Slot& before = *members[j];
            if (j == draggedK) {
                break;
            }
            if (before.mode != tbsmChevron) {
                continue;
            }
            const int take = std::min(before.current - before.min, pending);
            before.current -= take;
            pending -= take;
            overflow -= take;
        }
    }
    // What still does not fit is taken from the shrinkable windows, last first.
    for (int k = static_cast<int>(members.size()) - 1; k >= 0 && overflow > 0; --k) {
        Slot& slot = *members[k];
        if (slot.mode == tbsmNone || (slot.mode == tbsmWrap && members.size() > 1)) {
            continue;
        }
        const int take = std::min(slot.current - slot.min, overflow);
        slot.current -= take;
        overflow -= take;
    }
}

// The last step: positions one after the other, full-size and stretched windows taking the room around
// them.
void SetFinalPositions(const std::vector<Slot*>& members, int available) {
    int end = 0;
    for (size_t k = 0; k < members.size(); ++k) {
        Slot& slot = *members[k];
        if (slot.fullSize || slot.stretch) {
            slot.position = end;
            slot.current += slot.gap;
            slot.gap = 0;
        } else {
            slot.position = end + slot.gap;
        }
        if (slot.fullSize) {
            slot.current = std::max(slot.current, available);
        }
        if (slot.stretch) {
            if (k + 1 < members.size()) {
                slot.current += members[k + 1]->gap;
                members[k + 1]->gap = 0;
            } else {
                slot.current = std::max(slot.current, available - slot.position);
            }
        }
        end = slot.position + slot.current;
    }
}

// Lays out one row whose members are known: gaps, shrinking and final positions.
void LayoutRow(const std::vector<Slot*>& members, const TTKArrangeInput& input, bool& canSplit) {
    const int available = input.availableLength;
    int sumFull = 0;
    for (const Slot* slot : members) {
        sumFull += slot->full;
    }
    const int overflow = sumFull - available;
    const int draggedK = PlaceWanted(members, input, overflow);
    if (overflow <= 0) {
        CloseGaps(members, draggedK, available);
    } else {
        if (draggedK >= 0 && members.size() > 1) {
            canSplit = true;
        }
        ShrinkToFit(members, draggedK, overflow);
    }
    SetFinalPositions(members, available);
}

} // namespace

TTKArrangeResult ArrangeDockRows(const TTKArrangeInput& input) {
    TTKArrangeResult result;
    const auto& windows = input.windows;
    result.places.resize(windows.size());
    result.sortedOrder = SortedOrder(input);
    for (size_t i = 0; i < windows.size(); ++i) {
        result.places[i].storedRow = input.limitToOneRow ? 0 : std::max(0, windows[i].dockRow);
        result.places[i].storedPos = windows[i].dockPos;
        result.places[i].currentSize = windows[i].currentSize;
    }

    std::vector<Slot> entries;
    for (int i : result.sortedOrder) {
        const TTKArrangeWindow& window = windows[i];
        if (!window.visible) {
            continue;
        }
        Slot slot;
        slot.index = i;
        slot.row = result.places[i].storedRow;
        slot.dockPos = window.dockPos;
        slot.mode = window.shrinkMode;
        slot.fullSize = window.fullSize;
        slot.stretch = window.stretch;
        slot.openBefore = window.openRowBefore;
        entries.push_back(slot);
    }
    CompressRows(entries);
    if (!input.limitToOneRow) {
        GiveOwnRows(entries, [](const Slot& slot) { return slot.openBefore; });
    }
    GiveOwnRows(entries, [](const Slot& slot) { return slot.fullSize; });
    CompressRows(entries);

    for (int row = 0; row <= HighestRow(entries); ++row) {
        WrapRow(entries, row, input);
        LayoutRow(SlotsOfRow(entries, row), input, result.canSplit);
    }

    // Rows across the dock.
    const int rows = HighestRow(entries) + 1;
    result.rowThickness.assign(rows, 0);
    result.rowHasFullSize.assign(rows, false);
    for (Slot& slot : entries) {
        const TTKArrangeWindow& window = windows[slot.index];
        TTKArrangePlace& place = result.places[slot.index];
        place.row = slot.row;
        place.position = slot.position;
        place.length = slot.current;
        const bool shrunk = slot.current < slot.full;
        const int currentSize = shrunk ? slot.current : 0;
        int thickness = window.baseThickness;
        if (slot.mode != tbsmNone && currentSize != window.currentSize) {
            place.resized = true;
            const int asked = input.thicknessAtLength ? input.thicknessAtLength(slot.index, currentSize)
                                                      : window.presentThickness;
            if (slot.mode == tbsmWrap && shrunk) {
                thickness = asked;
            }
        } else if (slot.mode == tbsmWrap && shrunk) {
            thickness = window.presentThickness;
        }
        place.currentSize = currentSize;
        result.rowThickness[slot.row] = std::max(result.rowThickness[slot.row], thickness + kRowFrame);
        if (slot.fullSize) {
            result.rowHasFullSize[slot.row] = true;
        }
        place.storedRow = slot.row;
        place.storedPos = slot.position;
    }
    std::vector<int> offsets(rows, 0);
    for (int row = 0; row < rows; ++row) {
        offsets[row] = result.contentThickness;
        result.contentThickness += result.rowThickness[row];
    }
    for (const Slot& slot : entries) {
        result.places[slot.index].offset = offsets[slot.row];
        result.places[slot.index].thickness = result.rowThickness[slot.row];
    }
    // The committed order: rows and positions as they came out.
    std::stable_sort(result.sortedOrder.begin(), result.sortedOrder.end(), [&](int a, int b) {
        const TTKArrangePlace& pa = result.places[a];
        const TTKArrangePlace& pb = result.places[b];
        if (pa.storedRow != pb.storedRow) {
            return pa.storedRow < pb.storedRow;
        }
        return pa.storedPos < pb.storedPos;
    });
    return result;
}

} // namespace quarn
