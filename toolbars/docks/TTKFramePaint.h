#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>

class QPainter;

namespace quarn {

// System colours the frames paint with.
inline constexpr std::uint32_t kColorActiveCaption = 0x80000002;
inline constexpr std::uint32_t kColorInactiveCaption = 0x80000003;
inline constexpr std::uint32_t kColorCaptionText = 0x80000009;
inline constexpr std::uint32_t kColorInactiveCaptionText = 0x80000013;
inline constexpr std::uint32_t kColorBtnFace = 0x8000000F;
inline constexpr std::uint32_t kColorBtnShadow = 0x80000010;
inline constexpr std::uint32_t kColorBtnText = 0x80000012;
inline constexpr std::uint32_t kColorBtnHighlight = 0x80000014;
inline constexpr std::uint32_t kColorDarkShadow = 0x80000015;
inline constexpr std::uint32_t kColorLight = 0x80000016;

// The look of a small frame button.
enum class TTKFrameButtonState : std::uint8_t { Flat, Raised, Sunken };

// A close button: its face, a one-pixel raised or sunken ring, and the cross inset by 2 pixels, moved by
// one pixel while pressed.
void DrawFrameCloseButton(QPainter& painter, const QRect& rect, TTKFrameButtonState state);

} // namespace quarn
