// The OfficeXP look on real themed toolbars: a menu bar with its first submenu open, a toolbar docked
// at the bottom with a split button and cut short by its chevron, and a floating toolbar.
#include "../TTKFakeSettings.h"
#include "OfficeXPPalette.h"
#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

// A small coloured picture for each button.
QPixmap Picture(int index) {
    // Premultiplied ARGB filled transparent, so only the drawn shape covers the button.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // The hue steps by 50 and wraps at 360, so index 8 gives 400 % 360 = 40. Even indices draw
    // circles and odd indices draw squares.
    painter.setBrush(QColor::fromHsv(index * 50 % 360, 190, 220));
    if (index % 2 == 0) {
        painter.drawEllipse(1, 1, 13, 13);
    } else {
        painter.drawRect(2, 2, 11, 11);
    }
    // The painter is ended so it releases the image before the conversion reads it.
    painter.end();
    return QPixmap::fromImage(image);
}

// SetUp installs the kit popup factory, selects OfficeXP, loads pictures 0..7 and builds a grey
// 420 x 260 form. TearDown undoes this in reverse. The form goes first, and its child toolbars
// with it, before the factory is removed and the Default theme is selected again.
class OfficeXPScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        settings_->keyboardCues = false;
        SetPopupFactory(&KitPopupFactory());
        RegisterOfficeXPTheme();
        SelectCurrentTheme("OfficeXP");
        for (int i = 0; i < 8; ++i) {
            images_.Add(Picture(i));
        }
        form_ = std::make_unique<QWidget>();
        form_->setGeometry(100, 100, 420, 260);
        form_->setAutoFillBackground(true);
        form_->setPalette(QPalette(QColor(0x80, 0x80, 0x80)));
    }
    void TearDown() override {
        form_.reset();
        SetPopupFactory(nullptr);
        SelectCurrentTheme("Default");
    }

    // The toolbar is parented to form_, so it is destroyed with the form in TearDown.
    TTKXToolbar* Toolbar(const char* name) {
        auto* toolbar = new TTKXToolbar(form_.get());
        toolbar->setObjectName(QLatin1String(name));
        toolbar->SetHideWhenInactive(false);
        return toolbar;
    }
    TTKXItem* Button(TTKXToolbar* toolbar, const char* caption, int image) {
        auto* item = toolbar->Items()->AddNew<TTKXItem>(QString::fromUtf8(caption));
        item->SetImages(&images_);
        item->SetImageIndex(image);
        return item;
    }

    test::ClassicPalette palette_;
    test::ScopedFakeSettings settings_;
    TTKCustomImageList images_{16, 16};
    std::unique_ptr<QWidget> form_;
};

// The stretch between the docks pushes the bottom dock to the form's lower edge.
TEST_F(OfficeXPScreenshot, MenuBarSubmenuDockedAndFloatingToolbars) {
    auto* layout = new QVBoxLayout(form_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* dock = new TTKDock(form_.get(), dpTop);
    auto* bottom = new TTKDock(form_.get(), dpBottom);
    layout->addWidget(dock);
    layout->addStretch(1);
    layout->addWidget(bottom);
    form_->show();

    // The object name is used exactly as written.
    TTKXToolbar* menuBar = Toolbar("MenueBar");
    menuBar->SetMenuBar(true);
    menuBar->SetStretch(true);
    menuBar->SetDragHandleStyle(dhNone);
    auto* file = menuBar->Items()->AddNew<TTKXSubmenuItem>(QStringLiteral("&Datei"));
    for (const char* caption : {"&Bearbeiten", "&Ansicht", "&Hilfe"}) {
        menuBar->Items()->AddNew<TTKXSubmenuItem>(QString::fromUtf8(caption));
    }
    auto* connect = file->AddNew<TTKXItem>(QStringLiteral("&Verbinden"));
    connect->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect->SetImages(&images_);
    connect->SetImageIndex(0);
    file->AddNew<TTKXItem>(QStringLiteral("&Monitor"))->SetChecked(true);
    auto* send = file->AddNew<TTKXItem>(QStringLiteral("&Senden"));
    send->SetEnabled(false);
    send->SetImages(&images_);
    send->SetImageIndex(1);
    file->AddNew<TTKXSeparatorItem>();
    auto* recent = file->AddNew<TTKXSubmenuItem>(QStringLiteral("&Letzte Stationen"));
    recent->AddNew<TTKXItem>(QStringLiteral("DB0ABC"));
    auto* quit = file->AddNew<TTKXItem>(QStringLiteral("&Beenden"));
    quit->SetShortCut(QKeySequence(Qt::ALT | Qt::Key_X));
    // The menu bar is placed in the top dock only after all its items and submenus exist.
    menuBar->SetParent(dock);

    TTKXToolbar* tools = Toolbar("ToolBar");
    // There are 17 items in all: two buttons, the split item, a separator, Monitor and twelve
    // Kanal buttons (i 4..15) reusing pictures i % 8. They are meant to overrun the dock so the
    // chevron must take the rest.
    tools->SetShrinkMode(tbsmChevron);
    Button(tools, "Verbinden", 0)->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    Button(tools, "Trennen", 1)->SetChecked(true);
    auto* split = tools->Items()->AddNew<TTKXSubmenuItem>(QStringLiteral("Senden"));
    split->SetDropdownCombo(true);
    split->SetImages(&images_);
    split->SetImageIndex(2);
    split->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    split->AddNew<TTKXItem>(QStringLiteral("Text"));
    tools->Items()->AddNew<TTKXSeparatorItem>();
    Button(tools, "Monitor", 3)->SetEnabled(false);
    for (int i = 4; i < 16; ++i) {
        Button(tools, "Kanal", i % 8);
    }
    tools->SetParent(bottom);

    TTKXToolbar* floating = Toolbar("Floating");
    floating->SetCaption(QStringLiteral("Werkzeuge"));
    for (int i = 0; i < 4; ++i) {
        Button(floating, "", i);
    }
    // The position is an offset from the form's position.
    floating->SetFloatingPosition(form_->pos() + QPoint(240, 110));
    floating->SetFloating(true);
    // Processing events lets the docks lay out and the windows show before the chevron is checked.
    QApplication::processEvents();

    // The tool bar is longer than its dock: the chevron holds the rest.
    EXPECT_TRUE(tools->View()->FindViewer(tools->ChevronItem())->Shown());
    // A hot button on the docked toolbar.
    tools->View()->SetSelection(tools->View()->FindViewer(tools->Items()->Items(0)));

    // The first menu opened from the bar, its first item hot.
    TTKView& barView = *menuBar->View();
    // The selection must be on the submenu item before OpenSelectedSubmenu opens its pop-up.
    barView.SetSelection(barView.FindViewer(file));
    ASSERT_TRUE(barView.OpenSelectedSubmenu(true));
    // The cast gives null if no submenu window is open or if it is another kind of window; the
    // assertion stops the test in that case.
    auto* popup = qobject_cast<TTKPopupWindow*>(barView.OpenSubmenuWindow());
    ASSERT_NE(popup, nullptr);
    popup->View().SetSelection(popup->View().FindViewer(connect));
    QApplication::processEvents();

    // The floating toolbar's window active, so its caption shows the dark active row.
    TTKFloatingWindowParent* floatForm = floating->FloatParent();
    ASSERT_NE(floatForm, nullptr);
    // The floating parent is made active, and then events are processed, so that its caption
    // repaints before the grab.
    QApplication::setActiveWindow(floatForm);
    QApplication::processEvents();

    // The floating window and the pop-up are separate top-level windows, so the form's grab leaves
    // them out. Each is drawn onto the image at its offset from the form. The painter is scoped so
    // it ends before the image is saved.
    QImage image = form_->grab().toImage();
    {
        QPainter painter(&image);
        painter.drawPixmap(floatForm->pos() - form_->pos(), floatForm->grab());
        painter.drawPixmap(popup->pos() - form_->pos(), popup->grab());
    }
    // The pop-up is joined to its menu-bar item: the frame's top row under the item is the toolbar
    // background, beside it the frame colour.
    const auto& colors = dynamic_cast<TTKXOfficeXPTheme&>(CurrentTheme()).Colors();
    const QImage popupImage = popup->grab().toImage();
    // Column 3 of row 0 lies under the menu-bar item and column width - 2 lies beside it.
    EXPECT_EQ(test::PixelColor(popupImage, 3, 0), colors.toolbarBackground);
    EXPECT_EQ(test::PixelColor(popupImage, popupImage.width() - 2, 0), colors.popupFrame);
    // The submenu is closed before the screenshot is written.
    barView.CloseSubmenus();

    // QUARN_BINARY_DIR is a string literal joined with the path at compile time. The directory is
    // created first because save does not create folders.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-officexp.png")));
}

} // namespace
} // namespace quarn
