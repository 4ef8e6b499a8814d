#include "../TTKFakeSettings.h"
#include "RecordingTheme.h"

#include "toolbars/TKXShadows.h"
#include "toolbars/items/TTKXCustomList.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXPopupWindow.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

int& ShadowKind() {
    static int kind = 0;
    return kind;
}

class TShadowTheme : public TTKXPlainTheme {
public:
    int PopupShadowKind() const override { return ShadowKind(); }
};

class PopupShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TTKXNexus::Destroy();
        RegisterTheme(&MakeTheme<TShadowTheme>, "Default");
        menu_.AddNew<TTKXItem>("Verbinden");
        menu_.AddNew<TTKXItem>("Trennen");
    }
    void TearDown() override { TTKXNexus::Destroy(); }

    ScopedFakeSettings settings_;
    TTKXSubmenuItem menu_{"Datei"};
};

TEST_F(PopupShadowTest, OwnShadowsFollowThePopupAndGoWithIt) {
    for (const int kind : {ShadowNone, ShadowSystem}) {
        ShadowKind() = kind;
        TTKXPopupWindow window(nullptr, &menu_, false);
        window.move(200, 150);
        window.show();
        EXPECT_EQ(window.Shadows(), nullptr) << kind;
    }

    ShadowKind() = ShadowOwn;
    TTKXPopupWindow window(nullptr, &menu_, false);
    window.move(200, 150);
    window.show();
    ASSERT_NE(window.Shadows(), nullptr);
    ASSERT_GT(window.Shadows()->Count(), 0);
    const QRect before = window.Shadows()->Strip(0).geometry();
    EXPECT_GT(before.width() * before.height(), 0);

    window.move(260, 190);
    ASSERT_NE(window.Shadows(), nullptr);
    const QRect after = window.Shadows()->Strip(0).geometry();
    EXPECT_EQ(after.topLeft() - before.topLeft(), QPoint(60, 40));

    window.hide();
    EXPECT_EQ(window.Shadows(), nullptr);
}

TEST_F(PopupShadowTest, ListPopupsGetNoShadow) {
    ShadowKind() = ShadowOwn;
    TTKXSubmenuItem listMenu("Liste");
    listMenu.AddNew<TTKXCustomList>();
    TTKXPopupWindow window(nullptr, &listMenu, false);
    ASSERT_EQ(window.ViewType(), tvt::ListBox);
    window.move(200, 150);
    window.show();
    EXPECT_EQ(window.Shadows(), nullptr);
}

} // namespace
} // namespace quarn::test
