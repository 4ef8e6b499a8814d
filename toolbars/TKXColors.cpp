/*
 * Colour helpers over TColor: system colours are first resolved to plain RGB, then mixed,
 * brightened, measured for luminance or compared by a weighted Euclidean distance. Weighted,
 * FromWhite and FromWeighted move colours into and out of a scaled RGB cube in which ColorDistance
 * is measured. EnsureContrast builds on HasContrast and AdjustedMinContrast: when a colour sits
 * too close to its background, it slides the colour along its line from black, or from white,
 * until the weighted distance reaches the needed contrast. NearestColor snaps colours to sixteen
 * standard colours only for displays below 16 bits per pixel, and WeightedMixNearest reads that
 * depth from the primary screen.
 */
#include "toolbars/TKXUtils.h"

#include "platform/Exception.h"
#include "platform/SystemColor.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cmath>

namespace quarn {
namespace {

// Unit name handed to QUARN_ASSERT.
constexpr const char* kUnit = "TKXUtils";

// The weights of the distance: 195/255, 390/255 and 65/255; a weighted colour lies in 0..195 x 0..390
// x 0..65.
constexpr float kWeightRed = 0.764706F;
constexpr float kWeightGreen = 1.52941F;
constexpr float kWeightBlue = 0.254902F;
// Each range is 255 times its weight, so it is both the white corner of the weighted cube and the
// clamp bound in FromWeighted.
constexpr std::array<float, 3> kWeightedRange{195.0F, 390.0F, 65.0F};
// The distance of white from black, rounded up: no colour lies farther from another.
constexpr float kLargestDistance = 442.0F;

// Candidates for NearestColor on displays below 16 bits per pixel.
constexpr std::array<TColor, 16> kStandardColors{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                 0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

int ClampChannel(int value) {
    return std::clamp(value, 0, 255);
}

using Vector = std::array<float, 3>;

// Scales each channel by its weight, so plain Euclidean length in the result is the weighted
// colour distance.
Vector Weighted(TColor color) {
    return {static_cast<float>(RedOf(color)) * kWeightRed, static_cast<float>(GreenOf(color)) * kWeightGreen,
            static_cast<float>(BlueOf(color)) * kWeightBlue};
}

float Dot(const Vector& a, const Vector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float Length(const Vector& a) {
    return std::sqrt(Dot(a, a));
}

// The vector from white to the weighted colour, pointing into the cube.
Vector FromWhite(const Vector& weighted) {
    return {kWeightedRange[0] - weighted[0], kWeightedRange[1] - weighted[1],
            kWeightedRange[2] - weighted[2]};
}

// Inverse of Weighted: each coordinate is clamped into the cube, divided by its weight and rounded
// half up, so 390 green gives 255.5 and then 255.
TColor FromWeighted(const Vector& weighted) {
    const std::array<float, 3> weights{kWeightRed, kWeightGreen, kWeightBlue};
    std::array<int, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float clamped = std::clamp(weighted[i], 0.0F, kWeightedRange[i]);
        channels[i] = ClampChannel(static_cast<int>(clamped / weights[i] + 0.5F));
    }
    return RGBColor(channels[0], channels[1], channels[2]);
}

// Without a QGuiApplication or a primary screen, 32 is assumed, so NearestColor keeps the colour
// unchanged.
int ScreenDepth() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 32;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 32 : screen->depth();
}

} // namespace

// Only system colours are looked up; every other value is returned as it is.
TColor ResolveColor(TColor color) {
    if (!IsSystemColor(color)) {
        return color;
    }
    return FromQColor(ColorValueToQColor(color));
}

QColor ToQColor(TColor color) {
    const TColor resolved = ResolveColor(color);
    return {RedOf(resolved), GreenOf(resolved), BlueOf(resolved)};
}

TColor FromQColor(const QColor& color) {
    return RGBColor(color.red(), color.green(), color.blue());
}

// weight is color1's share out of 255; the shares always add to 255 and the sum is shifted by 8,
// so mixing white with white at any weight gives 254 per channel.
TColor WeightedMix(TColor color1, TColor color2, int weight) {
    QUARN_ASSERT(weight >= 0 && weight < 256, kUnit);
    const std::uint32_t c1 = ResolveColor(color1);
    const std::uint32_t c2 = ResolveColor(color2);
    const auto w1 = static_cast<std::uint32_t>(weight);
    const std::uint32_t w2 = 255U - w1;
    // Red and blue share one product: neither can carry into the other below 256 * 255.
    const std::uint32_t redBlue = (((c1 & 0xFF00FFU) * w1 + (c2 & 0xFF00FFU) * w2) >> 8) & 0xFF00FFU;
    const std::uint32_t green = (((c1 & 0x00FF00U) * w1 + (c2 & 0x00FF00U) * w2) >> 8) & 0x00FF00U;
    return redBlue | green;
}

TColor WeightedMixNearest(TColor color1, TColor color2, int weight) {
    return NearestColor(WeightedMix(color1, color2, weight), ScreenDepth());
}

// The nearest colour uses plain, unweighted RGB distance; on a tie, min_element keeps the earlier
// table entry.
TColor NearestColor(TColor color, int bitsPerPixel) {
    const TColor resolved = ResolveColor(color);
    if (bitsPerPixel >= 16) {
        return resolved;
    }
    const auto squaredDistance = [resolved](TColor candidate) {
        const int dr = RedOf(candidate) - RedOf(resolved);
        const int dg = GreenOf(candidate) - GreenOf(resolved);
        const int db = BlueOf(candidate) - BlueOf(resolved);
        return dr * dr + dg * dg + db * db;
    };
    return *std::min_element(kStandardColors.begin(), kStandardColors.end(),
                             [&](TColor a, TColor b) { return squaredDistance(a) < squaredDistance(b); });
}

// A weight below 100 is read as a percentage of color1 and anything larger as per mille, and
// divisor / 2 rounds to nearest: weight 50 mixes (a * 50 + b * 50 + 50) / 100; ClampChannel holds
// out-of-range weights to a valid channel.
TColor PercentMix(TColor color1, TColor color2, int weight) {
    const TColor c1 = ResolveColor(color1);
    const TColor c2 = ResolveColor(color2);
    const int divisor = weight < 100 ? 100 : 1000;
    const auto mix = [&](int a, int b) {
        return ClampChannel((a * weight + b * (divisor - weight) + divisor / 2) / divisor);
    };
    return RGBColor(mix(RedOf(c1), RedOf(c2)), mix(GreenOf(c1), GreenOf(c2)), mix(BlueOf(c1), BlueOf(c2)));
}

// The same amount goes to every channel, so a channel pinned at 0 or 255 can shift the hue.
TColor ShiftBrightness(TColor color, int amount) {
    const TColor c = ResolveColor(color);
    return RGBColor(ClampChannel(RedOf(c) + amount), ClampChannel(GreenOf(c) + amount),
                    ClampChannel(BlueOf(c) + amount));
}

// The weights add to 256, so white gives (256 * 255) >> 8 = 255.
int Luminance(TColor color) {
    const TColor c = ResolveColor(color);
    return (77 * RedOf(c) + 151 * GreenOf(c) + 28 * BlueOf(c)) >> 8;
}

// These weights also add to 256; comparing against threshold * 256 avoids the rounding a shift
// would add.
bool IsBelowLuminance(TColor color, int threshold) {
    const TColor c = ResolveColor(color);
    return 76 * RedOf(c) + 150 * GreenOf(c) + 30 * BlueOf(c) < threshold * 256;
}

// Black to white measures about 440.9 in this space.
float ColorDistance(TColor color1, TColor color2) {
    const Vector a = Weighted(ResolveColor(color1));
    const Vector b = Weighted(ResolveColor(color2));
    const Vector d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Length(d);
}

// The argument is the background's distance from black: below 220, the required contrast grows
// linearly to twice minContrast at black, so a distance of 110 asks for 1.5 times.
float AdjustedMinContrast(float minContrast, float luminance) {
    if (luminance >= 220.0F) {
        return minContrast;
    }
    return minContrast * (2.0F - luminance / 220.0F);
}

bool HasContrast(TColor color, TColor background, bool adjust, float minContrast) {
    if (adjust) {
        minContrast = AdjustedMinContrast(minContrast, ColorDistance(background, clBlack));
    }
    return ColorDistance(background, color) > minContrast;
}

void EnsureContrast(TColor& color, TColor background, float minContrast) {
    color = ResolveColor(color);
    background = ResolveColor(background);
    if (HasContrast(color, background, true, minContrast)) {
        return;
    }
    // The colour keeps its own side (lighter or darker than the background) unless the background
    // is within `needed` of that end of the cube, where no room is left and the other direction is
    // taken.
    const float fromBlackC = ColorDistance(color, clBlack);
    const float fromBlackB = ColorDistance(background, clBlack);
    const float needed = AdjustedMinContrast(minContrast, fromBlackB);

    bool lighter = false;
    if (fromBlackC > fromBlackB) {
        lighter = fromBlackB < kLargestDistance - needed;
    } else {
        lighter = fromBlackB < needed;
    }

    // From here on, coordinates are taken from black, or from white when lightening, so moving the
    // colour towards the origin always means towards that end.
    Vector u = Weighted(color);
    Vector w = Weighted(background);
    if (lighter) {
        u = FromWhite(u);
        w = FromWhite(w);
    }
    // The floor avoids a division by zero when the colour sits at the origin itself.
    const float uLength = std::max(Length(u), 0.01F);
    // Length of the background's projection onto the colour's ray; `across` is the part of the
    // background off that ray.
    float along = Dot(u, w) / uLength;
    const Vector across{w[0] - u[0] * along / uLength, w[1] - u[1] * along / uLength,
                        w[2] - u[2] * along / uLength};
    // The colour lies within `needed` of the background, so the root is real; rounding may say otherwise.
    along -= std::sqrt(std::max(needed * needed - Dot(across, across), 0.0F));
    // The point on the colour's ray exactly `needed` from the background, on the origin side; a
    // negative `along` passes the origin and FromWeighted clamps it back to black or white.
    Vector moved{u[0] * along / uLength, u[1] * along / uLength, u[2] * along / uLength};
    if (lighter) {
        moved = FromWhite(moved);
    }
    color = FromWeighted(moved);
}

} // namespace quarn
