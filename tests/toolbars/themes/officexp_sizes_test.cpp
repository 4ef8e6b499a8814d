// Items measured by the OfficeXP metrics with a fixed menu font: split arrows 12 wide, a wider image
// margin and column gap in pop-ups, and pop-up separators 3 pixels high.
#include "ItemSizes.h"
#include "OfficeXPPalette.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXPopupWindow.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// SetUp swaps in fixed-font settings and keeps the previous ones. It destroys the nexus so the
// theme is registered and selected again under those settings. TearDown deletes the toolbar while
// the theme still exists, then destroys the nexus and restores the saved settings.
class OfficeXPSizes : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetKitSettings(std::make_unique<TFixedFontSettings>());
        TTKXNexus::Destroy();
        RegisterOfficeXPTheme();
        SelectCurrentTheme(QStringLiteral("OfficeXP"));
        images_.Add(QPixmap(16, 16));
        toolbar_ = new TTKXToolbar(&form_);
        toolbar_->SetImages(&images_);
    }
    void TearDown() override {
        delete toolbar_;
        TTKXNexus::Destroy();
        SetKitSettings(std::move(previous_));
    }

    // Measure uses the toolbar's view by default; pass a pop-up's view to measure an item there.
    static QSize Measure(const TTKCustomItem* item, TTKView& view) { return MeasureItem(item, view); }
    QSize Measure(const TTKCustomItem* item) { return Measure(item, *toolbar_->View()); }
    static QFontMetrics Metrics() { return QFontMetrics(KitSettings().MenuFont()); }
    static int TextWidth(const QString& text) { return TextWidthNoPrefix(Metrics(), text, true); }

    ClassicPalette palette_;
    std::unique_ptr<TTKSettings> previous_;
    QWidget form_;
    TTKCustomImageList images_{16, 16};
    TTKXToolbar* toolbar_ = nullptr;
};

// Width is 6 + text + 6 plus the 12-wide arrow, and height is 6 plus the font height. For a text
// width of 40 that gives 64 wide.
TEST_F(OfficeXPSizes, SplitItemsCarryAnArrowTwelveWide) {
    auto* split = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Senden");
    split->SetDropdownCombo(true);
    EXPECT_EQ(Measure(split), QSize(6 + TextWidth("Senden") + 6 + 12, 6 + Metrics().height()));
}

TEST_F(OfficeXPSizes, PopupItemWithImageColumnAndShortcutText) {
    TTKXSubmenuItem menu("Datei");
    auto* open = menu.AddNew<TTKXItem>("Öffnen\tStrg+O");
    open->SetImageIndex(0);
    menu.SetSubMenuImages(&images_);
    TTKXPopupWindow window(nullptr, &menu, false);
    const QFontMetrics metrics = Metrics();
    const int th = metrics.height();
    // Image margin 3, left margin 1 on both sides, around the column 0, 8 and 3.
    const int m = 3;
    const int height = std::max(2 * m + th + metrics.leading(), 2 * m + 16);
    const int column = std::max(th + 2 * m, 16 + 2 * m) * (16 + 2 * m) / (16 + 2 * m);
    const int width = 2 + TextWidth("Öffnen") + 0 + column + 8 + 3 + metrics.horizontalAdvance("Strg+O") +
                      height - 6 + height;
    EXPECT_EQ(Measure(open, window.View()), QSize(width, height));
}

// On a toolbar a themed separator measures the same as a plain one; only in a pop-up does it take
// the theme's 3-pixel height.
TEST_F(OfficeXPSizes, SeparatorsTakeThePopupSizeButThePlainToolbarSize) {
    auto* themed = toolbar_->Items()->AddNew<TTKXSeparatorItem>();
    auto* plain = toolbar_->Items()->AddNew<TTKSeparatorItem>();
    EXPECT_EQ(Measure(themed), Measure(plain)); // OfficeXP answers -1 for the toolbar separator

    TTKXSubmenuItem menu("Datei");
    auto* inMenu = menu.AddNew<TTKXSeparatorItem>();
    menu.AddNew<TTKXItem>("Beenden");
    // The second item gives the pop-up more than a lone separator, and the separator is measured
    // in the pop-up's own view.
    TTKXPopupWindow window(nullptr, &menu, false);
    EXPECT_EQ(Measure(inMenu, window.View()).height(), 3);
}

} // namespace
} // namespace quarn::test
