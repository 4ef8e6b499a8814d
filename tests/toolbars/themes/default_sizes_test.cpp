// Items measured by the Default and Stripes themes' metrics, with a fixed menu font.
#include "ClassicPalette.h"
#include "ItemSizes.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXPopupWindow.h"
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// Runs once for each theme name in the parameter list. Each run selects that theme in a fresh
// nexus with visual styles off, then measures items on a toolbar inside a 600 x 300 form.
class DefaultSizesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Fixed-font settings take the place of the kit's settings, so sizes do not depend on the
        // machine's menu font; TearDown puts the previous settings back.
        previous_ = SetKitSettings(std::make_unique<TFixedFontSettings>());
        TTKXNexus::Destroy();
        RegisterStripesTheme();
        TTKXNexus::Instance().SetEnableXPStyles(false);
        SelectCurrentTheme(QString::fromLatin1(GetParam()));
        // A single 16 x 16 image, at index 0, for the items that show an image.
        images_.Add(QPixmap(16, 16));
        form_.setGeometry(100, 100, 600, 300);
        toolbar_ = new TTKXToolbar(&form_);
        toolbar_->SetImages(&images_);
    }
    void TearDown() override {
        // The toolbar is deleted here, before the nexus is destroyed and the settings are
        // restored.
        delete toolbar_;
        TTKXNexus::Destroy();
        SetKitSettings(std::move(previous_));
    }

    static QSize Measure(const TTKCustomItem* item, TTKView& view) { return MeasureItem(item, view); }
    QSize Measure(const TTKCustomItem* item) { return Measure(item, *toolbar_->View()); }
    static QFontMetrics Metrics() { return QFontMetrics(KitSettings().MenuFont()); }
    static int TextWidth(const QString& text) { return TextWidthNoPrefix(Metrics(), text, true); }
    static int Metric(int index) { return CurrentTheme().IntegerMetric(index); }

    ScopedClassicPalette palette_;
    std::unique_ptr<TTKSettings> previous_;
    QWidget form_;
    TTKCustomImageList images_{16, 16};
    TTKXToolbar* toolbar_ = nullptr;
};

TEST_P(DefaultSizesTest, ToolbarItemsWithImageCaptionAndSplitArrow) {
    auto* left = toolbar_->Items()->AddNew<TTKXItem>("&Verbinden");
    left->SetImageIndex(0);
    left->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    left->SetLayout(tbxlGlyphLeft);
    auto* top = toolbar_->Items()->AddNew<TTKXItem>("Trennen");
    top->SetImageIndex(0);
    top->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    top->SetLayout(tbxlGlyphTop);
    auto* split = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Senden");
    split->SetDropdownCombo(true);
    const int th = Metrics().height();
    // Default reports 11 for the split arrow and Stripes 12, the same values the metric-table
    // check lists for index 10.
    const int splitWidth = GetParam() == std::string("Default") ? 11 : 12;

    EXPECT_EQ(Metric(tim::SplitBtnWidth), splitWidth);
    // Glyph left: 6 + text + 6 + image across, and as high as the larger of text plus 6 and image
    // plus 6. With a 13-pixel font and text 50 wide that gives 78 x 22.
    EXPECT_EQ(Measure(left), QSize(6 + TextWidth("Verbinden") + 6 + 16, std::max(6 + th, 16 + 6)));
    // Glyph top: the wider of the padded text and the image plus 7, and 6 + text height + 16 high,
    // so 35 with a 13-pixel font.
    EXPECT_EQ(Measure(top), QSize(std::max(6 + TextWidth("Trennen") + 6, 16 + 7), 6 + th + 16));
    EXPECT_EQ(Measure(split), QSize(6 + TextWidth("Senden") + 6 + splitWidth, 6 + th));
}

TEST_P(DefaultSizesTest, PopupItemWithImageColumnAndShortcutText) {
    TTKXSubmenuItem menu("Datei");
    auto* open = menu.AddNew<TTKXItem>("Öffnen\tStrg+O");
    open->SetImageIndex(0);
    menu.SetSubMenuImages(&images_);
    TTKXPopupWindow window(nullptr, &menu, false);
    const QFontMetrics metrics = Metrics();
    const int th = metrics.height();
    // Both themes: image margin 2, left margin 0, around the column 1, 2 and 3.
    const int m = 2;
    // With a 13-pixel font and no leading the row is max(19, 20) = 20 high, the image's height
    // plus its margins.
    const int height = std::max(2 * m + th + metrics.leading(), 2 * m + 16);
    // Multiplying and dividing by the same 20 leaves max(th + 4, 20), which is 20 for a 13-pixel
    // font.
    const int column = std::max(th + 2 * m, 16 + 2 * m) * (16 + 2 * m) / (16 + 2 * m);
    const int width =
        TextWidth("Öffnen") + 1 + column + 2 + 3 + metrics.horizontalAdvance("Strg+O") + height - 6 + height;
    EXPECT_EQ(Measure(open, window.View()), QSize(width, height));
}

TEST_P(DefaultSizesTest, SeparatorsOfSizeMinusOneTakeThePlainSize) {
    // Neither theme answers 50 or 35: the plain separator's size stays.
    EXPECT_EQ(Metric(tim::TbSeparatorSize), -1);
    EXPECT_EQ(Metric(tim::MenuSeparatorSize), -1);
    auto* themed = toolbar_->Items()->AddNew<TTKXSeparatorItem>();
    auto* plain = toolbar_->Items()->AddNew<TTKSeparatorItem>();
    EXPECT_EQ(Measure(themed), Measure(plain));
    themed->SetSize(9);
    // A size that has been set makes a square separator, here 9 x 9.
    EXPECT_EQ(Measure(themed), QSize(9, 9));

    TTKXSubmenuItem menu("Datei");
    auto* inMenu = menu.AddNew<TTKXSeparatorItem>();
    auto* plainInMenu = menu.AddNew<TTKSeparatorItem>();
    menu.AddNew<TTKXItem>("Beenden");
    TTKXPopupWindow window(nullptr, &menu, false);
    // Inside the menu only the heights are compared.
    EXPECT_EQ(Measure(inMenu, window.View()).height(), Measure(plainInMenu, window.View()).height());
}

// Uses each theme name as the instance's suffix, as in
// Themes/DefaultSizesTest.SeparatorsOfSizeMinusOneTakeThePlainSize/Stripes.
INSTANTIATE_TEST_SUITE_P(Themes, DefaultSizesTest, ::testing::Values("Default", "Stripes"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace quarn::test
