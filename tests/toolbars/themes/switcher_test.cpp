// The theme switcher: the theme by name, the notifier's settings written through it, and the theme and
// colour notices it passes on.
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXSwitcher.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Counts the notices one switcher hears.
struct Heard {
    int themeChanges = 0;
    int colorChanges = 0;

    void Listen(TTKXSwitcher& switcher) {
        switcher.OnThemeChange = [this](TTKXSwitcher*) { ++themeChanges; };
        switcher.OnSysColorChange = [this](TTKXSwitcher*) { ++colorChanges; };
    }
};

class SwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program registers the themes beside Default; once a nexus is enough.
        RegisterStripesTheme();
        heard.Listen(switcher);
    }
    void TearDown() override {
        switcher.SetTheme("Default");
        switcher.SetEnableXPStyles(true);
        switcher.SetFlatMenuStyle(fmsAuto);
    }

    TTKXSwitcher switcher;
    Heard heard;
};

TEST_F(SwitcherTest, SelectsTheThemeByNameAndFallsBackToDefault) {
    switcher.SetTheme("Stripes");
    EXPECT_EQ(switcher.Theme(), "Stripes");
    EXPECT_EQ(CurrentTheme().Name(), "Stripes");
    switcher.SetTheme("stripes");
    EXPECT_EQ(switcher.Theme(), "Stripes") << "names compare without case";
    switcher.SetTheme("Nonsense");
    EXPECT_EQ(switcher.Theme(), "Default");
    switcher.SetTheme("");
    EXPECT_EQ(switcher.Theme(), "Default");
}

TEST_F(SwitcherTest, EverySelectionIsOneThemeChangeForEverySwitcher) {
    TTKXSwitcher second;
    Heard secondHeard;
    secondHeard.Listen(second);
    EXPECT_EQ(TTKXSwitcher::LiveCount(), 2);
    switcher.SetTheme("Stripes");
    // Coming from Default the toolbar colours may change with the visual styles; the same theme again
    // leaves them as they were.
    const int colourNotices = heard.colorChanges;
    switcher.SetTheme("Stripes");
    EXPECT_EQ(heard.themeChanges, 2) << "selecting the same theme again makes it anew";
    EXPECT_EQ(secondHeard.themeChanges, 2);
    EXPECT_EQ(heard.colorChanges, colourNotices);
}

TEST_F(SwitcherTest, ColourChangesOfTheSystemAndTheMenuStyleAreColourNotices) {
    QPalette palette = QApplication::palette();
    const QPalette before = palette;
    palette.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
    QApplication::setPalette(palette);
    QApplication::setPalette(before);
    EXPECT_GE(heard.colorChanges, 2);
    EXPECT_GE(heard.themeChanges, 2) << "a system change makes the theme anew";

    heard = Heard{};
    heard.Listen(switcher);
    switcher.SetFlatMenuStyle(fmsEnable);
    EXPECT_EQ(TTKXNexus::Instance().FlatMenuStyle(), fmsEnable);
    EXPECT_EQ(switcher.FlatMenuStyle(), fmsEnable);
    EXPECT_EQ(heard.colorChanges, 1);
}

TEST_F(SwitcherTest, EnableXPStylesIsWrittenOnlyWhenItChanges) {
    ASSERT_TRUE(switcher.EnableXPStyles());
    switcher.SetEnableXPStyles(true);
    EXPECT_EQ(heard.themeChanges, 0);
    switcher.SetEnableXPStyles(false);
    EXPECT_FALSE(TTKXNexus::Instance().EnableXPStyles());
    EXPECT_EQ(heard.themeChanges, 1);
    EXPECT_EQ(heard.colorChanges, 1);
}

TEST(Switchers, AreCountedWhileTheyLive) {
    const int before = TTKXSwitcher::LiveCount();
    {
        TTKXSwitcher one;
        TTKXSwitcher two;
        EXPECT_EQ(TTKXSwitcher::LiveCount(), before + 2);
    }
    EXPECT_EQ(TTKXSwitcher::LiveCount(), before);
}

} // namespace
} // namespace quarn
