#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <cstdint>

class QPainter;

namespace quarn {

// A colour value of the kit: 0x00BBGGRR (red in the low byte), or with the top bit set a system colour
// whose low byte is the system-colour index; clNone means no colour. Every helper below resolves a
// system colour before it computes anything.
using TColor = std::uint32_t;

inline constexpr TColor kSystemColorFlag = 0x80000000U;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;

inline constexpr TColor clScrollBar = kSystemColorFlag | 0;
inline constexpr TColor clActiveCaption = kSystemColorFlag | 2;
inline constexpr TColor clInactiveCaption = kSystemColorFlag | 3;
inline constexpr TColor clMenu = kSystemColorFlag | 4;
inline constexpr TColor clWindow = kSystemColorFlag | 5;
inline constexpr TColor clWindowFrame = kSystemColorFlag | 6;
inline constexpr TColor clMenuText = kSystemColorFlag | 7;
inline constexpr TColor clWindowText = kSystemColorFlag | 8;
inline constexpr TColor clCaptionText = kSystemColorFlag | 9;
inline constexpr TColor clHighlight = kSystemColorFlag | 13;
inline constexpr TColor clHighlightText = kSystemColorFlag | 14;
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;
inline constexpr TColor clBtnShadow = kSystemColorFlag | 16;
inline constexpr TColor clGrayText = kSystemColorFlag | 17;
inline constexpr TColor clBtnText = kSystemColorFlag | 18;
inline constexpr TColor clInactiveCaptionText = kSystemColorFlag | 19;
inline constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
inline constexpr TColor cl3DDkShadow = kSystemColorFlag | 21;
inline constexpr TColor cl3DLight = kSystemColorFlag | 22;
inline constexpr TColor clInfoText = kSystemColorFlag | 23;
inline constexpr TColor clInfoBk = kSystemColorFlag | 24;
inline constexpr TColor clHotLight = kSystemColorFlag | 26;
inline constexpr TColor clGradientActiveCaption = kSystemColorFlag | 27;
inline constexpr TColor clGradientInactiveCaption = kSystemColorFlag | 28;
inline constexpr TColor clMenuHighlight = kSystemColorFlag | 29;
inline constexpr TColor clMenuBar = kSystemColorFlag | 30;

constexpr TColor RGBColor(int red, int green, int blue) {
    return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(TColor color) {
    return static_cast<int>(color & 0xFFU);
}
constexpr int GreenOf(TColor color) {
    return static_cast<int>((color >> 8) & 0xFFU);
}
constexpr int BlueOf(TColor color) {
    return static_cast<int>((color >> 16) & 0xFFU);
}
constexpr bool IsSystemColor(TColor color) {
    return (color & kSystemColorFlag) != 0;
}

// ---- Colours ----

// The colour as 0x00BBGGRR: a system colour through the application's palette, any other as it is
// (clNone too, so a caller that must skip clNone tests it first).
TColor ResolveColor(TColor color);
// The resolved colour for Qt's painting.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Per channel (C1 * W + C2 * (255 - W)) / 256; W must be below 256.
TColor WeightedMix(TColor color1, TColor color2, int weight);
// WeightedMix, then the nearest colour the screen shows.
TColor WeightedMixNearest(TColor color1, TColor color2, int weight);
// The colour itself from 16 bits per pixel up; below, the nearest of the 16 standard colours.
TColor NearestColor(TColor color, int bitsPerPixel);
// W is a percentage below 100 and per mille from 100 on: PercentMix(a, b, 165) is 16.5 % of a.
TColor PercentMix(TColor color1, TColor color2, int weight);
// N added to each channel, clamped to 0..255.
TColor ShiftBrightness(TColor color, int amount);
// 0..255.
int Luminance(TColor color);
bool IsBelowLuminance(TColor color, int threshold);
// The weighted distance of two colours; black to white is about 440.85.
float ColorDistance(TColor color1, TColor color2);
// The contrast asked of a colour on a background whose distance from black is `luminance`: dark
// backgrounds need more.
float AdjustedMinContrast(float minContrast, float luminance);
bool HasContrast(TColor color, TColor background, bool adjust, float minContrast);
// Moves `color` (lighter or darker, whichever has room) until it stands `minContrast` from the
// background; a colour that already has the contrast is left alone (but resolved).
void EnsureContrast(TColor& color, TColor background, float minContrast);
// Exchanges red and blue: a colour value becomes a 32-bit pixel value and back.
constexpr TColor SwapRedBlue(TColor color) {
    return (color & 0xFF00FF00U) | ((color & 0xFFU) << 16) | ((color >> 16) & 0xFFU);
}

// ---- Rectangles ----

// Fills the rectangle; nothing for clNone. True when the colour is not clNone.
bool FillRectColor(QPainter& canvas, const QRect& rect, TColor color);
// Frames the rectangle 1 pixel wide; nothing for clNone. With `shrink` the rectangle then loses a pixel
// on every side (for clNone too). True when the colour is not clNone.
bool FrameRectColor(QPainter& canvas, QRect& rect, TColor color, bool shrink);
// Fills with the 8 x 8 checker of the two colours (pixel (0, 0) in the first), aligned to the canvas.
void FillChecker(QPainter& canvas, const QRect& rect, TColor color1, TColor color2);
// Left and top edges in the first colour, right and bottom in the second; the rectangle ends inset by
// one pixel on every side.
void DrawBevelLines(QPainter& canvas, QRect& rect, TColor topLeft, TColor bottomRight);

// ---- Shared resources ----

// The font of small (tool window) captions.
QFont SmallCaptionFont();
// Makes the kit's drawing resources again after the system's settings changed.
void RebuildDrawingResources();

} // namespace quarn
