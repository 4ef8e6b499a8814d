// What a toolbar follows besides its own items: the status line while the mouse moves over it, the
// system's menu font, and its form's tab order around the controls it hosts.
#include "TTKFakeSettings.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"

#include <QApplication>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace quarn {
namespace {

using test::ScopedFakeSettings;

// A form that keeps every status-line text it is sent.
class StatusForm : public QWidget {
public:
    // Each StatusTip text in the order it arrived, empty ones included, so a cleared status line
    // shows up as an empty QString.
    std::vector<QString> tips;

protected:
    // Only StatusTip events are recorded and reported as handled; every other event goes on to
    // QWidget::event.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::StatusTip) {
            tips.push_back(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        return QWidget::event(event);
    }
};

// Centre of the item's viewer rectangle, used as the mouse position handed to ContentMoved.
QPoint CentreOf(const TTKCustomToolbar& toolbar, const TTKCustomItem* item) {
    return toolbar.View()->FindViewer(item)->BoundsRect().center();
}

TEST(ToolbarMessages, AHoveredItemShowsItsLongHintOnTheStatusLineUnlessItKeepsItForMenus) {
    ScopedFakeSettings settings;
    StatusForm form;
    auto* toolbar = new TTKToolbar(&form);
    auto* connect = toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Connect"));
    connect->SetHint(QStringLiteral("Verbinden|Baut eine Verbindung auf"));
    auto* send = toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Send"));
    send->SetHint(QStringLiteral("Senden|Sendet eine Datei"));
    send->SetOptions(OptionBit(tboLongHintInMenuOnly));
    auto* plain = toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Plain"));
    plain->SetHint(QStringLiteral("Ohne Strich"));
    toolbar->SetAutoResize(true);
    // Lays the items out at once, so CentreOf finds viewers with bounds before the form is shown.
    toolbar->RelayoutFromView();
    form.show();

    // Expected trace: Connect sends the part after '|'; the one-pixel move stays on Connect and
    // sends nothing; Send keeps its long hint for menus and sends an empty text; Plain has no '|'
    // and sends its whole hint; leaving sends an empty text.
    toolbar->ContentMoved(CentreOf(*toolbar, connect));
    toolbar->ContentMoved(CentreOf(*toolbar, connect) + QPoint(1, 0));
    toolbar->ContentMoved(CentreOf(*toolbar, send));
    toolbar->ContentMoved(CentreOf(*toolbar, plain));
    toolbar->ContentLeft();

    // Each change once: the same item again sends nothing.
    const std::vector<QString> expected = {QStringLiteral("Baut eine Verbindung auf"), QString(),
                                           QStringLiteral("Ohne Strich"), QString()};
    EXPECT_EQ(form.tips, expected);
}

TEST(ToolbarMessages, AChangeOfTheSystemsMenuFontLaysTheItemsOutAgain) {
    ScopedFakeSettings settings;
    const QFont before = QApplication::font();
    QWidget form;
    auto* toolbar = new TTKToolbar(&form);
    toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Verbinden"));
    toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Trennen"));
    toolbar->SetAutoResize(true);
    toolbar->RelayoutFromView();
    form.show();
    const int narrow = toolbar->View()->TotalSize().width();

    QFont larger = before;
    // QFont::pointSizeF() is -1 when the font was given in pixels, so the pixel size is doubled
    // then.
    if (before.pointSizeF() > 0)
        larger.setPointSizeF(before.pointSizeF() * 2);
    else
        larger.setPixelSize(before.pixelSize() * 2);
    QApplication::setFont(larger);
    // Read straight after setFont with no event processing, so the test needs the relayout to
    // happen inside setFont.
    const int wide = toolbar->View()->TotalSize().width();
    QApplication::setFont(before);
    const int back = toolbar->View()->TotalSize().width();

    // Two captions in a font twice the size must add more than 20 pixels; restoring the font must
    // give back the exact width.
    EXPECT_GT(wide, narrow + 20);
    EXPECT_EQ(back, narrow);
}

TEST(ToolbarMessages, ControlsHostedOnAToolbarAreLeftOutOfTheFormsTabOrder) {
    ScopedFakeSettings settings;
    QWidget form;
    auto* first = new QLineEdit(&form);
    auto* toolbar = new TTKToolbar(&form);
    // Created without a parent; InsertControl puts it on the toolbar.
    auto* hosted = new QLineEdit;
    toolbar->InsertControl(hosted);
    auto* last = new QLineEdit(&form);
    last->move(0, 60);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();

    // The Tab from first must skip the hosted control and land on last.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last) << "TAB passes the hosted control by";
    // A click still gives it the focus.
    EXPECT_TRUE(hosted->focusPolicy() & Qt::ClickFocus);

    // Once it leaves the toolbar it is a control of its form like any other.
    hosted->setParent(&form);
    hosted->show();
    // qWaitFor keeps processing events for up to 30 seconds, until the toolbar has dropped its
    // item for the control and the control's focus policy is back to StrongFocus.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return toolbar->Items()->Count() == 0 && hosted->focusPolicy() == Qt::StrongFocus; }, 30000));
}

} // namespace
} // namespace quarn
