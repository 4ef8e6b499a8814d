#pragma once

#include <QRect>
#include <QWidget>

namespace quarn {

// The outline of a window being dragged or resized without SmoothDrag. Nothing may draw on the desktop
// here, so the outline is a frameless top-level window masked to its frame and painted with the
// half-tone; it never takes the focus and lets the mouse through.
class TTKDragOutline : public QWidget {
public:
    TTKDragOutline();

    // Moves the outline to `rect` (screen) with a frame `thickness` pixels wide; an empty rectangle hides
    // it.
    void MoveTo(const QRect& rect, int thickness);
    QRect OutlineRect() const { return rect_; }
    int Thickness() const { return thickness_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect rect_;
    int thickness_ = 0;
};

} // namespace quarn
