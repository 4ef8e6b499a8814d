#pragma once

#include "ClassicPalette.h"

#include "../TTKFakeSettings.h"
#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStripesTheme.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <set>

namespace quarn::test {

// A fresh nexus with the real Default and Stripes themes, the classic palette and the fake settings;
// visual styles on or off as the test asks.
class ThemeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TTKXNexus::Destroy();
        RegisterStripesTheme();
        SetStyles(false);
    }
    void TearDown() override {
        TTKXNexus::Destroy();
        TTKXNexus::SetScreenDepthForTest(0);
    }
    static void SetStyles(bool on) { TTKXNexus::Instance().SetEnableXPStyles(on); }

    ScopedClassicPalette palette_;
    ScopedFakeSettings settings_;
};

// An item of a toolbar or a pop-up menu as the themed viewer describes it.
inline TTKXItemInfo ItemInfo(std::uint32_t viewType, bool enabled, std::uint8_t hover = HoverNone) {
    TTKXItemInfo info;
    info.ViewType = viewType;
    info.ItemOptions = (viewType & tvt::Toolbar) != 0 ? tio::ToolbarStyle : 0;
    info.Enabled = enabled ? 1 : 0;
    info.HoverKind = hover;
    return info;
}

// The colours painted in an image, the blank background left out.
inline std::set<TColor> ColorsIn(const QImage& image) {
    std::set<TColor> colors;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kBlank) {
                colors.insert(PixelColor(image, x, y));
            }
        }
    }
    return colors;
}

} // namespace quarn::test
