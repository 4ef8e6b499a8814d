// The view's selection, its stepping and the accelerator search.
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/items/TTKView.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QWidget>

namespace quarn {

// A change of selection clears the pushed state and tells the old viewer it was left before the
// new one is stored. The mouse-over flag is worked out again even when the selection stays, from
// whether the cursor is over this window and over the selected viewer.
void TTKView::SetSelection(TTKItemViewer* viewer) {
    TTKItemViewer* old = selected_;
    const bool changed = old != viewer;
    if (changed) {
        buttonPressed_ = false;
        if (old)
            old->SelectionLeft();
        selected_ = viewer;
    }
    const bool wasOver = mouseOverSelected_;
    mouseOverSelected_ = false;
    if (selected_ && window_) {
        const QPoint global = QCursor::pos();
        if (QApplication::widgetAt(global) == window_)
            mouseOverSelected_ = ViewerAtPoint(window_->mapFromGlobal(global)) == selected_;
    }
    // Repaints follow the style bits: a new selection repaints the old and new viewers that redraw
    // on selection change, while an unchanged selection repaints only when the mouse-over state
    // flipped and the item asks for that.
    if (changed) {
        if (old && (old->Item().StyleBits() & tbis::RedrawOnSelChange) != 0)
            RepaintViewer(old);
        if (selected_ && (selected_->Item().StyleBits() & tbis::RedrawOnSelChange) != 0)
            RepaintViewer(selected_);
        if (selected_)
            selected_->SelectionEntered();
    } else if (wasOver != mouseOverSelected_ && selected_ &&
               (selected_->Item().StyleBits() & tbis::RedrawOnMouseOverChange) != 0) {
        RepaintViewer(selected_);
    }
}

// Repaints the selected viewer only when the pushed state really changes.
void TTKView::SetButtonPressed(bool value) {
    if (buttonPressed_ == value)
        return;
    buttonPressed_ = value;
    RepaintViewer(selected_);
}

namespace {

// Falls back to the character itself when the locale's lower-case string comes back empty.
QChar LowerByLocale(QChar c) {
    const QString lower = QLocale().toLower(QString(c));
    return lower.isEmpty() ? c : lower.front();
}

} // namespace

TTKItemViewer* TTKView::NextSelectable(bool forward) const {
    const int count = ViewerCount();
    if (count == 0)
        return nullptr;
    // With no selection the search starts as if from the last viewer (forward) or the first
    // (backward), so it lands on the first or last selectable viewer.
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (viewers_[i].get() == selected_)
            start = i;
    if (start < 0)
        start = forward ? count - 1 : 0;
    int i = start;
    // Adding count - 1 steps back without a negative modulo, e.g. count 4, at 0, backward: (0 + 3)
    // % 4 = 3; after count steps the selected viewer itself is the last candidate, so it is
    // returned when it is the only selectable one.
    for (int step = 0; step < count; ++step) {
        i = (i + (forward ? 1 : count - 1)) % count;
        if (viewers_[i]->Selectable())
            return viewers_[i].get();
    }
    return nullptr;
}

// Does nothing when no viewer is selectable; otherwise it selects the viewer and scrolls it into
// view.
void TTKView::StepSelection(bool forward) {
    if (TTKItemViewer* next = NextSelectable(forward)) {
        SetSelection(next);
        RevealSelection();
    }
}

// Prefers the first selectable viewer whose item lacks DontSelectFirst; when every selectable one
// carries it, the first of them is taken.
TTKItemViewer* TTKView::FirstSelectable() const {
    TTKItemViewer* first = nullptr;
    for (const auto& viewer : viewers_) {
        if (!viewer->Selectable())
            continue;
        if ((viewer->Item().StyleBits() & tbis::DontSelectFirst) == 0)
            return viewer.get();
        if (!first)
            first = viewer.get();
    }
    return first;
}

TTKItemViewer* TTKView::FindAccelTarget(TTKItemViewer* from, QChar key, bool primaryOnly,
                                        bool& onlyOne) const {
    const int count = ViewerCount();
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (viewers_[i].get() == from)
            start = i;
    const QChar wanted = LowerByLocale(key);
    // Pass 0 matches marked accelerators and pass 1 (skipped when primaryOnly) the first letter of
    // captions without one that do not start with a space. Within a pass, enabled items are tried
    // before disabled ones. Each scan starts just after `from`, or at index 0 when `from` is not
    // found (start -1 gives (-1 + 1 + count) % count = 0), and wraps once round.
    const auto search = [&](int after) -> TTKItemViewer* {
        for (int pass = 0; pass < (primaryOnly ? 1 : 2); ++pass) {
            for (const bool enabled : {true, false}) {
                for (int step = 1; step <= count; ++step) {
                    TTKItemViewer* viewer = viewers_[(after + step + count) % count].get();
                    if (!viewer->Selectable() || !viewer->ShowsCaption() ||
                        viewer->Item().Enabled() != enabled)
                        continue;
                    const QString caption = viewer->CaptionPart();
                    const QChar accel = AccelCharOf(caption);
                    if (pass == 0 && !accel.isNull() && LowerByLocale(accel) == wanted)
                        return viewer;
                    if (pass == 1 && accel.isNull() && !caption.isEmpty() &&
                        caption.front() != QLatin1Char(' ') && LowerByLocale(caption.front()) == wanted)
                        return viewer;
                }
            }
        }
        return nullptr;
    };
    // onlyOne is true when a fresh search from just after the hit finds the hit again, so no other
    // viewer ranks as high for this key; a disabled hit always counts as the only one.
    TTKItemViewer* hit = count > 0 ? search(start) : nullptr;
    onlyOne = false;
    if (hit) {
        // Cannot run past the end, because the hit came from viewers_.
        int hitIndex = 0;
        while (viewers_[hitIndex].get() != hit)
            ++hitIndex;
        onlyOne = !hit->Item().Enabled() || search(hitIndex) == hit;
    }
    return hit;
}

// Accelerators show when forced, when they are not set to wait for the keyboard, or when the
// settings report keyboard cues as shown. Only on a change are viewers repainted, and only those
// with a shown caption that has an accelerator.
void TTKView::SetAccelVisibility(bool force) {
    const bool visible = force || !hideAccelsUntilKeyboard_ || KitSettings().KeyboardCuesShown();
    if (visible == accelsVisible_)
        return;
    accelsVisible_ = visible;
    for (const auto& viewer : viewers_)
        if (viewer->ShowsCaption() && !AccelCharOf(viewer->CaptionPart()).isNull())
            RepaintViewer(viewer.get());
}

} // namespace quarn
