/*
 * Tests the shadows a themed pop-up window casts, using a test theme whose shadow kind and boolean
 * answer come from two static values each test sets before building a window. Shadows appear only
 * in the own kinds. They move with the window and go when it hides, and an animated pop-up gets
 * them only after its animation finishes. The kind that excludes the owner shades around the item
 * the pop-up dropped from without covering it. A pop-up that joins its button refuses the open
 * animation, and list pop-ups get no shadow.
 */
#include "../TTKFakeSettings.h"
#include "RecordingTheme.h"

#include "toolbars/TKXShadows.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKPopupAnimation.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKView.h"
#include "toolbars/themes/TTKXCustomList.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXPopupWindow.h"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// The function-local static is shared by the theme and the tests. TearDown resets only
// JoinsPopups, so every test that builds a pop-up sets this first.
int& ShadowKind() {
    static int kind = 0;
    return kind;
}

bool& JoinsPopups() {
    static bool joins = false;
    return joins;
}

class TShadowTheme : public TTKXPlainTheme {
public:
    int PopupShadowKind() const override { return ShadowKind(); }
    // This returns true only for SubmenuOverlapsParent while JoinsPopups is set; every other
    // boolean metric answers false.
    bool BooleanMetric(int index) const override {
        return index == tbm::SubmenuOverlapsParent && JoinsPopups();
    }
};

class PopupShadowTest : public ::testing::Test {
protected:
    // The nexus is destroyed first so that UseTheme installs the test theme under the name
    // Default.
    void SetUp() override {
        TTKXNexus::Destroy();
        UseTheme(&MakeTheme<TShadowTheme>, "Default");
        menu_.AddNew<TTKXItem>("Verbinden");
        menu_.AddNew<TTKXItem>("Trennen");
    }
    void TearDown() override {
        // Any animation a test left running is finished before the theme goes.
        TTKPopupAnimation::Instance().Finish();
        JoinsPopups() = false;
        TTKXNexus::Destroy();
    }

    ScopedFakeSettings settings_;
    TTKXSubmenuItem menu_{"Datei"};
};

TEST_F(PopupShadowTest, OwnShadowsFollowThePopupAndGoWithIt) {
    // Neither ShadowNone nor ShadowSystem gives the window its own strips.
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

    // Strip 0 moves by the same (60,40) the window did.
    window.move(260, 190);
    ASSERT_NE(window.Shadows(), nullptr);
    const QRect after = window.Shadows()->Strip(0).geometry();
    EXPECT_EQ(after.topLeft() - before.topLeft(), QPoint(60, 40));

    window.hide();
    EXPECT_EQ(window.Shadows(), nullptr);
}

TEST_F(PopupShadowTest, AnAnimatedPopupGetsItsShadowOnlyWhenItHasBeenShown) {
    ShadowKind() = ShadowOwn;
    // With animation and fade on, the pop-up opens animated, which is asserted below.
    settings_->animation = true;
    settings_->fade = true;
    QCursor::setPos(10, 10);
    TTKSubmenuRequest request;
    request.point = QPoint(200, 150);
    std::unique_ptr<TTKPopupWindow> popup(ShowSubmenuWindow(menu_, request));
    auto* themed = qobject_cast<TTKXPopupWindow*>(popup.get());
    ASSERT_NE(themed, nullptr);
    TTKPopupAnimation& animation = TTKPopupAnimation::Instance();
    ASSERT_TRUE(animation.Running());
    // While it fades in, a shadow would stand there fully before the pop-up does.
    EXPECT_EQ(themed->Shadows(), nullptr);
    animation.Finish();
    EXPECT_NE(themed->Shadows(), nullptr);
}

TEST_F(PopupShadowTest, APopupJoinedToItsButtonRefusesTheOpenAnimation) {
    TTKRootItem bar;
    auto* button = bar.AddNew<TTKXSubmenuItem>("Datei");
    button->AddNew<TTKXItem>("Beenden");
    QWidget strip;
    strip.setGeometry(100, 100, 300, 30);
    strip.show();
    TTKView toolbarView(nullptr, nullptr, &bar, &strip, true, false, false);
    toolbarView.ValidatePositions();
    toolbarView.SetSelection(toolbarView.FindViewer(button));
    for (const bool joins : {false, true}) {
        JoinsPopups() = joins;
        TTKXPopupWindow fromButton(&toolbarView, button, false);
        // A pop-up with a parent view refuses the animation exactly when the theme joins pop-ups
        // to their parent.
        EXPECT_EQ(fromButton.RefusesOpenAnimation(), joins) << joins;
        // Without a button to join there is nothing to keep together.
        TTKXPopupWindow alone(nullptr, &menu_, false);
        EXPECT_FALSE(alone.RefusesOpenAnimation()) << joins;
    }
}

TEST_F(PopupShadowTest, KindTwoShadesAroundTheItemItDroppedFromAndLeavesTheItemOut) {
    TTKRootItem bar;
    auto* button = bar.AddNew<TTKXSubmenuItem>("Datei");
    button->AddNew<TTKXItem>("Beenden");
    button->AddNew<TTKXItem>(QString::fromUtf8("Schließen"));
    QWidget strip;
    strip.setGeometry(100, 100, 300, 30);
    strip.show();
    TTKView toolbarView(nullptr, nullptr, &bar, &strip, true, false, false);
    toolbarView.ValidatePositions();
    TTKItemViewer* viewer = toolbarView.FindViewer(button);
    toolbarView.SetSelection(viewer);
    // BoundsRect is in strip coordinates, so its corner is mapped to global coordinates to compare
    // with the shadow geometry.
    const QRect item(strip.mapToGlobal(viewer->BoundsRect().topLeft()), viewer->BoundsRect().size());
    // The strips of a pop-up dropped below the item, in the given kind.
    const auto strips = [&](int kind) {
        ShadowKind() = kind;
        TTKXPopupWindow popup(&toolbarView, button, false);
        // The pop-up sits on the row just below the item, starting at the item's left edge.
        popup.move(item.left(), item.bottom() + 1);
        popup.show();
        std::vector<QRect> bounds;
        // The loop condition checks Shadows again on each pass, so a kind without shadows returns
        // an empty vector.
        for (int i = 0; popup.Shadows() != nullptr && i < popup.Shadows()->Count(); ++i) {
            bounds.push_back(popup.Shadows()->Strip(i).geometry());
        }
        return bounds;
    };

    const std::vector<QRect> exceptOwner = strips(ShadowOwnExceptOwner);
    ASSERT_FALSE(exceptOwner.empty());
    bool besideTheItem = false;
    for (const QRect& bounds : exceptOwner) {
        EXPECT_FALSE(bounds.intersects(item)) << bounds.x() << "," << bounds.y();
        // A strip that starts on the column right after the item and reaches up to the item's
        // height shades beside the item.
        besideTheItem = besideTheItem || (bounds.left() == item.right() + 1 && bounds.top() <= item.bottom());
    }
    EXPECT_TRUE(besideTheItem) << "the item and its pop-up cast one shadow";
    // Kind 3 shades the pop-up alone: nothing at the item's height.
    const std::vector<QRect> own = strips(ShadowOwn);
    ASSERT_FALSE(own.empty());
    for (const QRect& bounds : own) {
        EXPECT_GT(bounds.top(), item.bottom()) << bounds.x() << "," << bounds.y();
    }
}

TEST_F(PopupShadowTest, ListPopupsGetNoShadow) {
    ShadowKind() = ShadowOwn;
    TTKXSubmenuItem listMenu("Liste");
    listMenu.AddNew<TTKXCustomList>();
    TTKXPopupWindow window(nullptr, &listMenu, false);
    // A list in the menu makes the window a list box, and this holds even though the kind is
    // ShadowOwn.
    ASSERT_EQ(window.ViewType(), tvt::ListBox);
    window.move(200, 150);
    window.show();
    EXPECT_EQ(window.Shadows(), nullptr);
}

} // namespace
} // namespace quarn::test
