#pragma once

#include <QRect>
#include <cstdint>

class QPainter;

namespace quarn {

// The look of a small frame button.
enum class TTKFrameButtonState : std::uint8_t { Flat, Raised, Sunken };

// A close button: its face, a one-pixel raised or sunken ring, and the cross inset by 2 pixels, moved by
// one pixel while pressed.
void DrawFrameCloseButton(QPainter& painter, const QRect& rect, TTKFrameButtonState state);

} // namespace quarn
