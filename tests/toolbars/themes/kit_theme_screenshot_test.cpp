// Screenshots of the Default, Stripes and OfficeXP looks: a form with a menu bar whose submenu is open from
// its pushed title (a hot item with an image and a shortcut, a disabled one, a separator, a checked one, a
// submenu arrow), a toolbar docked at the bottom with a split button and a separator, cut short by its
// chevron, a status bar with a text panel, an empty one and the grip, and a floating toolbar.
#include "../TTKFakeSettings.h"
#include "ClassicPalette.h"

#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXPopupWindow.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

struct ShotCase {
    const char* theme;
    bool styles;
    const char* file;
};

QPixmap Picture(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(QColor::fromHsv(index * 47 % 360, 170, 230));
    if (index % 2 == 0) {
        painter.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    } else {
        painter.drawRect(QRectF(2.5, 2.5, 11, 11));
    }
    painter.end();
    return QPixmap::fromImage(image);
}

class KitThemeScreenshot : public ::testing::TestWithParam<ShotCase> {
protected:
    void SetUp() override {
        settings_->keyboardCues = false;
        TTKXNexus::Destroy();
        RegisterStripesTheme();
        RegisterOfficeXPTheme();
        TTKXNexus::Instance().SetEnableXPStyles(GetParam().styles);
        SelectCurrentTheme(QString::fromLatin1(GetParam().theme));
        for (int i = 0; i < 10; ++i) {
            images_.Add(Picture(i));
        }
    }
    void TearDown() override {
        form_.reset();
        TTKXNexus::Destroy();
    }

    TTKXToolbar* MakeTools(const char* name, int count) {
        static const char* const captions[] = {"Verbinden", "Trennen", "Senden", "Monitor", "Stationen",
                                               "Texte",     "Makros",  "Suchen", "Ende"};
        auto* toolbar = new TTKXToolbar(form_.get());
        toolbar->setObjectName(QLatin1String(name));
        toolbar->SetImages(&images_);
        toolbar->SetHideWhenInactive(false);
        for (int i = 0; i < count; ++i) {
            if (i == 2) {
                auto* split = toolbar->Items()->AddNew<TTKXSubmenuItem>(QString::fromLatin1(captions[i]));
                split->SetDropdownCombo(true);
                split->SetImageIndex(i);
                split->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
                split->AddNew<TTKXItem>(QStringLiteral("Datei"));
                continue;
            }
            if (i == 3) {
                toolbar->Items()->AddNew<TTKXSeparatorItem>();
            }
            auto* item = toolbar->Items()->AddNew<TTKXItem>(QString::fromLatin1(captions[i % 9]));
            item->SetImageIndex(i);
            item->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
            item->SetChecked(i == 4);
            item->SetEnabled(i != 5);
        }
        return toolbar;
    }

    ScopedClassicPalette palette_;
    ScopedFakeSettings settings_;
    TTKCustomImageList images_{16, 16};
    std::unique_ptr<QWidget> form_ = std::make_unique<QWidget>();
};

TEST_P(KitThemeScreenshot, MenuBarOpenSubmenuDockedAndFloatingToolbars) {
    form_->setGeometry(100, 100, 560, 340);
    auto* outer = new QVBoxLayout(form_.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new TTKDock(form_.get(), dpTop);
    auto* work = new QWidget(form_.get());
    work->setAutoFillBackground(true);
    work->setPalette(QPalette(QColor(0x80, 0x80, 0x80)));
    // The toolbar sits below, where the open submenu leaves all of it in sight.
    auto* bottom = new TTKDock(form_.get(), dpBottom);
    auto* status = new TTKXStatusBar(form_.get());
    for (const auto& [caption, size] :
         {std::pair{"Verbunden mit DB0ABC", 180}, std::pair{"", 90}, std::pair{"Bereit.", 120}}) {
        TTKXStatusPanel& panel = status->Panels().Add();
        panel.SetCaption(QString::fromLatin1(caption));
        panel.SetSize(size);
    }
    outer->addWidget(top);
    outer->addWidget(work, 1);
    outer->addWidget(bottom);
    outer->addWidget(status);
    form_->show();
    QApplication::processEvents();

    auto* menuBar = new TTKXToolbar(form_.get());
    menuBar->setObjectName(QStringLiteral("MenueBar"));
    menuBar->SetMenuBar(true);
    menuBar->SetStretch(true);
    menuBar->SetDragHandleStyle(dhNone);
    TTKXSubmenuItem* view = nullptr;
    for (const char* caption : {"&Datei", "&Bearbeiten", "&Ansicht", "&Kanal", "E&xtras", "&Hilfe"}) {
        auto* item = menuBar->Items()->AddNew<TTKXSubmenuItem>(QString::fromUtf8(caption));
        if (view == nullptr && QString::fromUtf8(caption) == QStringLiteral("&Ansicht")) {
            view = item;
        } else {
            item->AddNew<TTKXItem>("-");
        }
    }
    menuBar->SetParent(top);

    TTKXToolbar* tools = MakeTools("ToolBar", 9);
    tools->SetShrinkMode(tbsmChevron);
    tools->SetParent(bottom);

    TTKXToolbar* floating = MakeTools("Floating", 3);
    floating->SetCaption(QStringLiteral("Werkzeuge"));
    floating->SetFloatingPosition(form_->pos() + QPoint(230, 180));
    floating->SetFloating(true);
    QApplication::processEvents();
    ASSERT_TRUE(tools->View()->FindViewer(tools->ChevronItem())->Shown());

    // The submenu opened from "Ansicht" as the menu loop opens it: the title stays pushed while it is open.
    view->SetSubMenuImages(&images_);
    auto* monitor = view->AddNew<TTKXItem>(QStringLiteral("&Monitor\tStrg+M"));
    monitor->SetImageIndex(3);
    view->AddNew<TTKXItem>(QStringLiteral("&Verbindungen\tStrg+V"))->SetEnabled(false);
    view->AddNew<TTKXSeparatorItem>();
    view->AddNew<TTKXItem>(QStringLiteral("Status&zeile"))->SetChecked(true);
    auto* font = view->AddNew<TTKXSubmenuItem>(QStringLiteral("&Schrift"));
    font->AddNew<TTKXItem>(QStringLiteral("Größer"));
    view->AddNew<TTKXItem>(QStringLiteral("&Stationen"))->SetImageIndex(4);
    TTKView& menuView = *menuBar->View();
    menuView.SetSelection(menuView.FindViewer(view));
    SetPopupFactory(&KitPopupFactory());
    const bool opened = menuView.OpenSelectedSubmenu(false);
    SetPopupFactory(nullptr);
    ASSERT_TRUE(opened);
    auto* popup = qobject_cast<TTKXPopupWindow*>(menuView.OpenSubmenuWindow());
    ASSERT_NE(popup, nullptr);
    popup->View().SetSelection(popup->View().FindViewer(monitor));
    QApplication::processEvents();

    QImage image = form_->grab().toImage();
    {
        QPainter painter(&image);
        TTKFloatingWindowParent* floatForm = floating->FloatParent();
        ASSERT_NE(floatForm, nullptr);
        // Grabs hold the client areas: they go where those lie on the screen, frames left out.
        const QPoint origin = form_->mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(floatForm->mapToGlobal(QPoint(0, 0)) - origin, floatForm->grab());
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - origin, popup->grab());
    }
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(
        image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/") + QLatin1String(GetParam().file)));
}

// A raised frame runs round the whole docked toolbar, the drag handle's strip included, in a horizontal
// and in a vertical dock: its far end is drawn like the side along the dock.
TEST_P(KitThemeScreenshot, TheRaisedFrameOfADockedToolbarReachesItsFarEnd) {
    form_->setGeometry(100, 100, 400, 300);
    auto* top = new TTKDock(form_.get(), dpTop);
    auto* left = new TTKDock(form_.get(), dpLeft);
    top->setGeometry(0, 0, 400, 0);
    left->setGeometry(0, 40, 0, 260);
    form_->show();
    for (TTKDock* dock : {top, left}) {
        TTKXToolbar* tools = MakeTools("Werkzeuge", 2);
        tools->SetBorderStyle(TTKBorderStyle::bsSingle);
        tools->SetParent(dock);
        QApplication::processEvents();
        const QImage image = tools->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        ASSERT_GT(w, 20);
        ASSERT_GT(h, 20);
        const bool vertical = dock == left;
        // Along the dock the frame's outer line is the bottom edge (right edge in a vertical dock).
        const QRgb side = vertical ? image.pixel(w - 1, h / 2) : image.pixel(w / 2, h - 1);
        const QRgb farEnd = vertical ? image.pixel(w / 2, h - 1) : image.pixel(w - 1, h / 2);
        EXPECT_EQ(farEnd, side) << (vertical ? "left dock" : "top dock");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, KitThemeScreenshot,
                         ::testing::Values(ShotCase{"Default", false, "kit-default.png"},
                                           ShotCase{"Default", true, "kit-default-styles.png"},
                                           ShotCase{"Stripes", false, "kit-stripes.png"},
                                           ShotCase{"Stripes", true, "kit-stripes-styles.png"},
                                           ShotCase{"OfficeXP", false, "kit-officexp.png"}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             return std::string(info.param.theme) +
                                    (info.param.styles ? "Styles" : "Classic");
                         });

} // namespace
} // namespace quarn::test
