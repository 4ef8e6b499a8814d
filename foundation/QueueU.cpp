/*
 * Implements the shared counting base and the queue of byte strings. Each TStringQueue operation
 * takes lock_, changes items_ and bytes_ together, and reports the new item count through
 * CountChanged whenever a whole string is added or removed. CountChanged flips NotEmptyEvent and
 * EmptyEvent only when the count crosses zero. Partial takes (PopChars, PopLine) shorten the head
 * in place and leave the count, and so both events, as they were.
 */
#include "foundation/QueueU.h"

#include "platform/Exception.h"

namespace quarn {

int TQueueBase::Count() const {
    const Locker locker(lock_);
    return static_cast<int>(count_);
}

// The events move only on a crossing of zero: 2 to 3 leaves both alone, 1 to 0 resets NotEmpty and
// sets Empty. count_ is assigned last, so the test sees the old count.
void TQueueBase::CountChanged(std::size_t count) {
    if (count_ == 0 && count > 0) {
        notEmpty_.Set();
        empty_.Reset();
    } else if (count_ > 0 && count == 0) {
        notEmpty_.Reset();
        empty_.Set();
    }
    count_ = count;
}

void TStringQueue::PushString(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const Locker locker(lock_);
    items_.emplace_back(text);
    bytes_ += text.size();
    CountChanged(items_.size());
}

void TStringQueue::PushFrontString(std::string_view text) {
    const Locker locker(lock_);
    items_.emplace_front(text);
    bytes_ += text.size();
    CountChanged(items_.size());
}

std::string TStringQueue::PopString() {
    const Locker locker(lock_);
    QUARN_ASSERT(!items_.empty(), "QueueU");
    std::string text = std::move(items_.front());
    items_.pop_front();
    bytes_ -= text.size();
    CountChanged(items_.size());
    return text;
}

std::string TStringQueue::PopChars(std::size_t max) {
    const Locker locker(lock_);
    QUARN_ASSERT(!items_.empty(), "QueueU");
    std::string& head = items_.front();
    // The head is cut, not popped: head "ABCDE" with max 3 returns "ABC" and keeps "DE" in front,
    // and the count stays the same.
    if (head.size() > max) {
        std::string part = head.substr(0, max);
        head.erase(0, max);
        bytes_ -= part.size();
        return part;
    }
    std::string text = std::move(head);
    items_.pop_front();
    bytes_ -= text.size();
    CountChanged(items_.size());
    return text;
}

std::string TStringQueue::PopLine() {
    const Locker locker(lock_);
    QUARN_ASSERT(!items_.empty(), "QueueU");
    std::string& head = items_.front();
    const std::size_t cr = head.find('\r');
    // The head is split only when the CR is not its last byte: "AB\rCD" gives "AB\r" and keeps
    // "CD", while "AB\r" falls through and is popped whole.
    if (cr != std::string::npos && cr + 1 < head.size()) {
        std::string line = head.substr(0, cr + 1);
        head.erase(0, cr + 1);
        bytes_ -= line.size();
        return line;
    }
    std::string text = std::move(head);
    items_.pop_front();
    bytes_ -= text.size();
    CountChanged(items_.size());
    return text;
}

std::size_t TStringQueue::Bytes() const {
    const Locker locker(lock_);
    return bytes_;
}

void TStringQueue::Clear() {
    const Locker locker(lock_);
    // Swapping with a fresh deque frees its storage as well as its strings.
    std::deque<std::string>().swap(items_);
    bytes_ = 0;
    CountChanged(0);
}

std::string TStringQueue::PeekString() const {
    const Locker locker(lock_);
    return items_.empty() ? std::string() : items_.front();
}

std::string TStringQueue::PeekChars(std::size_t max) const {
    const Locker locker(lock_);
    return items_.empty() ? std::string() : items_.front().substr(0, max);
}

} // namespace quarn
