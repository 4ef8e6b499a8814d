// A picture of an edit item and a list item, in a menu and on a toolbar, for a person to look at.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKEditItem.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/themes/TTKXEditItem.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "TTKTestList.h"

namespace quarn {
namespace {

// Only the directory creation and the save are checked; nothing in the picture itself is asserted.
TEST(KitEditList, Screenshot) {
    test::ScopedFakeSettings settings;
    TTKRootItem menu;
    menu.AddNew<TTKItem>(QStringLiteral("&Verbinden"));
    auto* search = menu.AddNew<TTKEditItem>();
    search->SetEditCaption(QStringLiteral("&Suchen:"));
    search->SetEditWidth(110);
    search->SetText(QStringLiteral("DB0ABC"));
    auto* password = menu.AddNew<TTKXEditItem>();
    password->SetEditCaption(QStringLiteral("&Kennwort:"));
    password->SetEditWidth(110);
    password->SetPasswordChar(QLatin1Char('*'));
    password->SetText(QStringLiteral("geheim"));
    menu.AddNew<TTKSeparatorItem>();
    auto* list = menu.AddNew<test::TextList>(20);
    // Row 3 is selected, so the picture shows a highlighted row.
    list->SetSelectedRow(3);
    menu.AddNew<TTKItem>(QStringLiteral("&Schließen"));

    TTKSubmenuRequest request;
    request.point = QPoint(20, 60);
    // The window is owned here and destroyed when the test ends; the assertion stops the test
    // before it is used if none was made.
    std::unique_ptr<TTKPopupWindow> popup(ShowSubmenuWindow(menu, request));
    ASSERT_NE(popup, nullptr);
    // The search edit's viewer is selected, so it is the hot item in the picture.
    popup->View().SetSelection(popup->View().FindViewer(search));

    // A toolbar with a box beside a button.
    TTKRootItem bar;
    bar.AddNew<TTKItem>(QStringLiteral("&Rufen"));
    auto* call = bar.AddNew<TTKEditItem>();
    call->SetEditWidth(90);
    call->SetText(QStringLiteral("DL1XYZ-7"));
    QWidget strip;
    strip.setFont(QApplication::font());
    TTKView toolbar(nullptr, nullptr, &bar, &strip, true, false, false);
    // Layout must run before TotalSize and Paint read the item positions.
    toolbar.ValidatePositions();

    QImage image(420, 400, QImage::Format_ARGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    {
        QPainter painter(&image);
        // The strip is four pixels taller than the toolbar, and the toolbar is painted shifted by
        // 2,2. This leaves a two-pixel margin above and below it.
        const QRect stripRect(0, 0, image.width(), toolbar.TotalSize().height() + 4);
        painter.fillRect(stripRect, strip.palette().color(QPalette::Button));
        painter.translate(2, 2);
        toolbar.Paint(painter);
        // The shift is undone so the pop-up grab lands at the window's own position.
        painter.resetTransform();
        painter.drawPixmap(popup->pos(), popup->grab());
    }
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    // A failed save only marks the test failed; the directory must already exist.
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-edit-list.png")));
}

} // namespace
} // namespace quarn
