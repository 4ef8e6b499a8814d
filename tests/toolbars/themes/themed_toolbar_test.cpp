/*
 * Checks the themed toolbar's colour resolution, view-type flags, repaint on a system colour
 * change and floating frame drawing, plus the pop-ups that menu bars, chevrons, root items and
 * popup menus open. TColourTheme answers fixed colours by whether the view type has the floating
 * flag, gives floating views a 5x4 border, keeps the last floating-caption record, and counts
 * background paints per paint device in a static map. The fixture destroys the nexus, installs
 * TColourTheme, and shows a form with a set window colour and a top dock. MakeToolbar adds two
 * items and docks the toolbar on request. TearDown deletes the form, and so every toolbar under
 * it, before destroying the nexus.
 */
#include "../TTKFakeSettings.h"
#include "../items/LoopDriver.h"
#include "RecordingTheme.h"

#include "toolbars/docks/TTKDock.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/themes/TTKXChevron.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXPopupMenu.h"
#include "toolbars/themes/TTKXPopupWindow.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace quarn::test {
namespace {

// Distinct colours, unlike the form's, so each test can tell which answer a toolbar used.
constexpr TColor kDockedColor = RGBColor(40, 50, 60);
constexpr TColor kFloatingColor = RGBColor(70, 80, 90);

// Answers its own colours by view type and counts the backgrounds it paints per widget.
class TColourTheme : public TTKXPlainTheme {
public:
    // Keyed by paint device, so each toolbar's content widget can be checked on its own.
    static std::map<const QPaintDevice*, int>& Painted() {
        static std::map<const QPaintDevice*, int> painted;
        return painted;
    }
    static TTKXFloatingWindowInfo& LastFloating() {
        static TTKXFloatingWindowInfo info;
        return info;
    }
    QPoint ViewBorder(std::uint32_t viewType) const override {
        // Floating views get 5 across and 4 down; all others keep the plain theme's border.
        return (viewType & tvt::Floating) != 0 ? QPoint(5, 4) : TTKXPlainTheme::ViewBorder(viewType);
    }
    void DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                             const TTKXFloatingWindowInfo& info) override {
        LastFloating() = info;
        // Sets the marker bit 0x100 in the stored copy when the canvas brush has the floating
        // colour, so a test can check the brush from the record alone.
        LastFloating().RedrawPart |= canvas.brush().color() == ToQColor(kFloatingColor) ? 0x100 : 0;
        TTKXPlainTheme::DrawFloatingCaption(canvas, rect, info);
    }
    TColor ViewColor(std::uint32_t viewType) const override {
        return (viewType & tvt::Floating) != 0 ? kFloatingColor : kDockedColor;
    }
    void DrawBackground(QPainter& canvas, const QRect& dockRect, std::uint32_t viewType, bool dockPainted,
                        TColor color, const QRect& client, const QRect& clip) override {
        // Counted before delegating, so each background request is counted whatever the plain
        // drawing does.
        ++Painted()[canvas.device()];
        TTKXPlainTheme::DrawBackground(canvas, dockRect, viewType, dockPainted, color, client, clip);
    }
};

class ThemedToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        TTKXNexus::Destroy();
        UseTheme(&MakeTheme<TColourTheme>, "Default");
        form_ = std::make_unique<QWidget>();
        form_->setGeometry(100, 100, 600, 400);
        QPalette palette = form_->palette();
        // A colour no theme answers, so a toolbar showing it must have read it from the form.
        palette.setColor(QPalette::Window, QColor(11, 22, 33));
        form_->setPalette(palette);
        dock_ = new TTKDock(form_.get(), dpTop);
        dock_->setGeometry(0, 0, 600, 0);
        form_->show();
    }
    void TearDown() override {
        // Resetting the form deletes the dock and every toolbar the test made, while the nexus and
        // theme still exist.
        form_.reset();
        TTKXNexus::Destroy();
    }

    TTKXToolbar* MakeToolbar(bool docked) {
        auto* toolbar = new TTKXToolbar(form_.get());
        toolbar->Items()->AddNew<TTKItem>("Verbinden");
        toolbar->Items()->AddNew<TTKItem>("Trennen");
        if (docked) {
            toolbar->SetParent(dock_);
        }
        toolbar->show();
        return toolbar;
    }

    ScopedFakeSettings settings_;
    std::unique_ptr<QWidget> form_;
    TTKDock* dock_ = nullptr;
};

TEST_F(ThemedToolbarTest, ColourNoneComesFromTheFormOnAFormAndFromTheThemeDockedOrFloating) {
    TTKXToolbar* plain = MakeToolbar(false);
    TTKXToolbar* docked = MakeToolbar(true);
    EXPECT_EQ(plain->Color(), clNone);
    // With colour none a toolbar on a form takes the form's window colour.
    EXPECT_EQ(plain->EffectiveColor(), RGBColor(11, 22, 33));
    EXPECT_EQ(docked->EffectiveColor(), kDockedColor);

    docked->SetFloating(true);
    ASSERT_TRUE(docked->Floating());
    // Once floating, the view type carries the floating flag and the theme answers the floating
    // colour.
    EXPECT_EQ(docked->EffectiveColor(), kFloatingColor);
    // The answer to 1262 is the same, and a plain toolbar asks its parent with it.
    EXPECT_EQ(GetEffectiveColor(docked, clRed), kFloatingColor);

    auto* inner = new TTKXToolbar(plain);
    // A toolbar inside a toolbar with colour none follows the outer toolbar's effective colour,
    // first the form's and then the colour set on the outer one.
    EXPECT_EQ(inner->EffectiveColor(), RGBColor(11, 22, 33));
    plain->SetColor(RGBColor(1, 2, 3));
    EXPECT_EQ(inner->EffectiveColor(), RGBColor(1, 2, 3));
    EXPECT_EQ(plain->EffectiveColor(), RGBColor(1, 2, 3));
}

TEST_F(ThemedToolbarTest, ViewTypesTellBarKindPlaceAndItemTransparency) {
    TTKXToolbar* plain = MakeToolbar(false);
    TTKXToolbar* docked = MakeToolbar(true);
    TTKXToolbar* menu = MakeToolbar(true);
    menu->SetMenuBar(true);

    EXPECT_EQ(GetViewType(menu), 0x1002U);
    EXPECT_EQ(GetViewType(docked), 0x1001U);
    // On a plain form the automatic transparency draws items opaque.
    EXPECT_EQ(GetViewType(plain), 0x1001U | 0x200U);
    // itEnable clears the 0x200 bit on the plain form, itDisable sets it even on a docked bar, and
    // itAuto restores the docked answer.
    plain->SetItemTransparency(itEnable);
    EXPECT_EQ(GetViewType(plain), 0x1001U);
    docked->SetItemTransparency(itDisable);
    EXPECT_EQ(GetViewType(docked), 0x1001U | 0x200U);
    docked->SetItemTransparency(itAuto);

    docked->SetResizable(true);
    docked->SetFloating(true);
    // Floating adds 0x800 and resizable adds 0x400 on top; turning resizing off removes only the
    // latter.
    EXPECT_EQ(GetViewType(docked), 0x1001U | 0x800U | 0x400U);
    docked->SetResizable(false);
    EXPECT_EQ(GetViewType(docked), 0x1001U | 0x800U);
}

TEST_F(ThemedToolbarTest, SystemColourChangeRecreatesTheThemeAndRepaintsEveryToolbar) {
    TTKXToolbar* first = MakeToolbar(true);
    TTKXToolbar* second = MakeToolbar(false);
    // Pending paints are run first, so the counts taken after clearing come from the colour change
    // alone.
    QApplication::processEvents();
    const TTKXTheme* before = &CurrentTheme();
    TColourTheme::Painted().clear();

    // The system's colour notice alone (Qt repaints on its own palette change anyway).
    TTKXNexus::Instance().SystemColorsChanged();
    QApplication::processEvents();

    // A new theme object was built, so its address differs from the one before.
    EXPECT_NE(&CurrentTheme(), before);
    // Both the docked and the undocked toolbar's content widgets got at least one background
    // paint.
    EXPECT_GE(TColourTheme::Painted()[first->Content()], 1);
    EXPECT_GE(TColourTheme::Painted()[second->Content()], 1);
}

TEST_F(ThemedToolbarTest, TheThemePaintsTheBackgroundInTheEffectiveColour) {
    TTKXToolbar* docked = MakeToolbar(true);
    QApplication::processEvents();
    const QImage image = docked->Content()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // A corner pixel of the grabbed content is compared with the docked colour the theme answered.
    EXPECT_EQ(FromQColor(image.pixelColor(image.width() - 1, image.height() - 1)), kDockedColor);
}

TEST_F(ThemedToolbarTest, TheThemePaintsTheFloatingFormFromItsRecord) {
    TTKXToolbar* toolbar = MakeToolbar(true);
    toolbar->SetCaption("Verbindung");
    toolbar->SetCloseButton(true);
    toolbar->SetFloating(true);
    ASSERT_NE(qobject_cast<TTKXFloatingWindowParent*>(toolbar->FloatParent()), nullptr);
    // The floating border comes from the theme's ViewBorder for a floating view type.
    EXPECT_EQ(toolbar->FloatingBorderSize(), QSize(5, 4));
    toolbar->FloatParent()->show();
    QApplication::processEvents();
    // Grabbing forces a paint, so LastFloating holds the record from this floating window.
    toolbar->FloatParent()->grab();

    const TTKXFloatingWindowInfo& info = TColourTheme::LastFloating();
    EXPECT_EQ(info.WindowHandle, toolbar->FloatParent());
    EXPECT_EQ(info.ToolbarHandle, toolbar);
    // Resizing is not set in this test, so the expectation reads it back instead of fixing it.
    EXPECT_EQ(info.ViewType, 0x1001U | 0x800U | (toolbar->Resizable() ? 0x400U : 0U));
    EXPECT_EQ(info.FloatingBorderSize, QPoint(5, 4));
    EXPECT_EQ(info.ClientWidth, toolbar->width());
    EXPECT_EQ(info.ClientHeight, toolbar->height());
    EXPECT_TRUE(info.ShowCaption);
    EXPECT_EQ(info.CloseButtonState, tcb::Shown);
    EXPECT_EQ(info.Caption, "Verbindung");
    // Border, caption and close button, with the brush in the toolbar's colour.
    EXPECT_EQ(info.RedrawPart, tfp::Border | tfp::Caption | tfp::CloseButton | 0x100);
    // The toolbar sits inside the 5x4 border and below the small caption.
    EXPECT_EQ(toolbar->pos(), QPoint(5, 4 + settings_->SmallCaptionHeight()));
}

TEST_F(ThemedToolbarTest, AMenuBarsPopupKnowsTheButtonItDroppedFrom) {
    auto* bar = new TTKXToolbar(form_.get());
    bar->SetMenuBar(true);
    auto* file = bar->Items()->AddNew<TTKXSubmenuItem>("&Datei");
    file->AddNew<TTKXItem>("Beenden");
    bar->SetParent(dock_);
    bar->show();
    QApplication::processEvents();
    TTKView& view = *bar->View();
    TTKItemViewer* viewer = view.FindViewer(file);
    ASSERT_NE(viewer, nullptr);
    view.SetSelection(viewer);
    TTKSubmenuRequest request;
    request.parentView = &view;
    std::unique_ptr<TTKPopupWindow> popup(ShowSubmenuWindow(*file, request));
    auto* themed = qobject_cast<TTKXPopupWindow*>(popup.get());
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(GetViewType(themed), 0x2001U);
    const QRect onScreen(bar->Content()->mapToGlobal(viewer->BoundsRect().topLeft()),
                         viewer->BoundsRect().size());
    const TTKXPopupInfo info = themed->PopupInfo();
    // ParentRect is in the pop-up's own coordinates; mapped to global it must give the button's
    // rectangle on screen.
    EXPECT_EQ(QRect(themed->mapToGlobal(info.ParentRect.topLeft()), info.ParentRect.size()), onScreen);
    // It drops below the button.
    EXPECT_EQ(themed->geometry().top(), onScreen.bottom() + 1);
}

TEST_F(ThemedToolbarTest, TheChevronAndItsPopupAreThemed) {
    auto* toolbar = new TTKXToolbar(form_.get());
    // Auto-resize is off so the geometry set below keeps the half width.
    toolbar->SetAutoResize(false);
    for (const char* caption : {"Eins", "Zwei", "Drei", "Vier", "Fünf", "Sechs"}) {
        toolbar->Items()->AddNew<TTKXItem>(QString::fromUtf8(caption));
    }
    const int full = toolbar->BaseSize().width();
    // Half the width the items want leaves some of them without room, so the chevron is shown.
    toolbar->setGeometry(10, 40, full / 2, 26);
    toolbar->show();
    QApplication::processEvents();

    TTKItemViewer* chevron = toolbar->View()->FindViewer(toolbar->ChevronItem());
    ASSERT_NE(chevron, nullptr);
    ASSERT_TRUE(chevron->Shown());
    EXPECT_EQ(chevron->Class(), &TTKXChevronItemViewer::Create);

    std::unique_ptr<QWidget> popup(toolbar->ChevronItem()->ShowSubmenu(TTKSubmenuRequest{}));
    auto* themed = qobject_cast<TTKXChevronPopupWindow*>(popup.get());
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(GetViewType(themed), 0x2008U);
    // The frame record tells where the chevron sits, in the pop-up's coordinates.
    const QRect chevronOnScreen(toolbar->Content()->mapToGlobal(chevron->BoundsRect().topLeft()),
                                chevron->BoundsRect().size());
    EXPECT_EQ(themed->PopupInfo().ParentRect.size(), chevronOnScreen.size());
    EXPECT_EQ(themed->mapToGlobal(themed->PopupInfo().ParentRect.topLeft()), chevronOnScreen.topLeft());
}

TEST_F(ThemedToolbarTest, TheRootItemIsThemedSoItsItemsOpenInThemedPopups) {
    TTKXToolbar* toolbar = MakeToolbar(true);
    auto* root = qobject_cast<TTKXRootItem*>(toolbar->Items());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->OwnerComponent(), toolbar);
    TTKSubmenuRequest request;
    request.point = QPoint(150, 150);
    std::unique_ptr<TTKPopupWindow> popup(ShowSubmenuWindow(*root, request));
    auto* themed = qobject_cast<TTKXPopupWindow*>(popup.get());
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(GetViewType(themed), 0x2001U);
    // Two viewers, one for each item MakeToolbar added.
    EXPECT_EQ(themed->View().ViewerCount(), 2);
}

TEST_F(ThemedToolbarTest, APopupMenuShowsItsItemsInAThemedPopup) {
    // The factory is set before Popup and cleared after it, so later tests don't use it.
    SetPopupFactory(&KitPopupFactory());
    TTKXPopupMenu menu;
    menu.Items()->AddNew<TTKXItem>("Kopieren");
    menu.Items()->AddNew<TTKXItem>(QString::fromUtf8("Einfügen"));
    std::size_t open = 0;
    bool themed = false;
    int viewers = 0;
    // Popup runs a blocking loop; the zero-delay timer fires inside it, records the open pop-ups,
    // then sends Escape so the loop ends and Popup returns.
    QTimer::singleShot(0, [&] {
        const std::vector<TTKPopupWindow*> popups = OpenPopups();
        open = popups.size();
        if (!popups.empty()) {
            themed = qobject_cast<TTKXPopupWindow*>(popups.front()) != nullptr;
            viewers = popups.front()->View().ViewerCount();
        }
        KeyTo(nullptr, Qt::Key_Escape);
    });
    menu.Popup(150, 150);
    SetPopupFactory(nullptr);

    ASSERT_EQ(open, 1U);
    EXPECT_TRUE(themed);
    EXPECT_EQ(viewers, 2);
    EXPECT_TRUE(OpenPopups().empty()) << "the loop ended with the menu";
}

// The toolbar's items are measured again under the new theme: a split item's arrow part is 11 pixels
// wide in Default and 12 in OfficeXP.
TEST_F(ThemedToolbarTest, ASwitchOfThemeMeasuresTheItemsOfALiveToolbarAgain) {
    TTKXNexus::Destroy();
    // The nexus is rebuilt with OfficeXP registered before the toolbar exists, so
    // SelectCurrentTheme can switch to it later.
    RegisterOfficeXPTheme();
    auto* toolbar = new TTKXToolbar(form_.get());
    auto* split = toolbar->Items()->AddNew<TTKXSubmenuItem>("Senden");
    split->SetDropdownCombo(true);
    split->AddNew<TTKXItem>("An alle");
    toolbar->SetParent(dock_);
    toolbar->show();
    QApplication::processEvents();
    // The viewer is looked up afresh on each call rather than kept across the theme switch.
    const auto bounds = [&] { return toolbar->View()->FindViewer(split)->BoundsRect(); };
    const int defaultWidth = bounds().width();
    EXPECT_TRUE(toolbar->View()->FindViewer(split)->InButtonArea(defaultWidth - 12, 3));
    EXPECT_FALSE(toolbar->View()->FindViewer(split)->InButtonArea(defaultWidth - 11, 3));

    SelectCurrentTheme("OfficeXP");
    QApplication::processEvents();

    EXPECT_EQ(bounds().width(), defaultWidth + 1);
    // Under OfficeXP the arrow part is 12 wide, so width - 12 now falls in it rather than in the
    // button part.
    EXPECT_FALSE(toolbar->View()->FindViewer(split)->InButtonArea(bounds().width() - 12, 3));
}

} // namespace
} // namespace quarn::test
