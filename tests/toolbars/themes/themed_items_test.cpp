/*
 * Checks that themed toolbar and pop-up items take their sizes and paint calls from the current
 * theme. The checks cover plain and glyph-on-top buttons, split and arrow items, menu rows,
 * separators and edit boxes. TMetricTheme sits over the plain theme: a static map that every
 * instance shares overrides integer metrics by index, and each draw override appends a text line
 * to the shared theme log instead of painting. The fixture destroys the nexus, clears the map and
 * installs TMetricTheme before it builds a shown toolbar with two 16x16 images, then clears the
 * log so each test sees only its own calls. Expected sizes are rebuilt from the view's font
 * metrics and set against MeasureItem.
 */
#include "ItemSizes.h"
#include "RecordingTheme.h"

#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKEditItem.h"
#include "toolbars/themes/TTKXCustomList.h"
#include "toolbars/themes/TTKXEditItem.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXPopupWindow.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// Metrics a test sets, over the plain theme's; paint calls go into the theme log.
class TMetricTheme : public TTKXPlainTheme {
public:
    // A function-local static, so every theme object the factory makes reads the same overrides;
    // SetUp clears it, so a value set in one test never reaches the next.
    static std::map<int, int>& Metrics() {
        static std::map<int, int> metrics;
        return metrics;
    }
    // Answers the test's value when the index is in the map and the plain theme's otherwise, so
    // erasing a key brings the plain answer back.
    int IntegerMetric(int index) const override {
        const auto found = Metrics().find(index);
        return found != Metrics().end() ? found->second : TTKXPlainTheme::IntegerMetric(index);
    }
    void DrawButton(QPainter&, const QRect& rect, const TTKXItemInfo& info) override {
        Log("button", rect, info);
    }
    void DrawDropDownArrow(QPainter&, const QRect& rect, const TTKXItemInfo& info) override {
        Log("arrow", rect, info);
    }
    void DrawCaption(QPainter&, const QRect& rect, bool rotated, int format, const QString& text,
                     const TTKXItemInfo& info) override {
        // The suffixes let a test check the rotation flag and whether DT_HIDEPREFIX reached the
        // theme, since no pixels are drawn.
        Log("caption " + text.toStdString() + (rotated ? " rotated" : "") +
                ((format & DT_HIDEPREFIX) != 0 ? " hidden" : ""),
            rect, info);
    }
    void DrawImage(QPainter&, const QRect& rect, int index, const TTKCustomImageList&,
                   const TTKXItemInfo& info) override {
        Log("image " + std::to_string(index), rect, info);
    }
    void DrawMenuItem(QPainter&, const QRect& rect, const TTKXItemInfo& info) override {
        Log("menu item", rect, info);
    }
    void DrawCheckMark(QPainter&, const QRect& rect, const TTKXItemInfo& info) override {
        Log("check", rect, info);
    }
    void DrawSeparator(QPainter&, const QRect& rect, bool, bool horizontal,
                       const TTKXItemInfo& info) override {
        Log(horizontal ? "separator horizontal" : "separator vertical", rect, info);
    }
    void DrawEditFrame(QPainter&, const QRect& rect, const TTKXItemInfo& info, const TTKXEditInfo&) override {
        // The name depends on whether the item info carries tio::EditItem, so a test can tell that
        // the viewer marked itself as an edit item.
        Log((info.ItemOptions & tio::EditItem) != 0 ? "edit frame" : "frame of no edit item", rect, info);
    }

private:
    // Format "what x,y wxh part P hover H"; e.g. a button at 0,0 of 59x22 with combo part 2 and
    // hover kind 2 logs "button 0,0 59x22 part 2 hover 2". Tests compare whole lines or just a
    // prefix.
    static void Log(const std::string& what, const QRect& rect, const TTKXItemInfo& info) {
        ThemeLog().push_back(what + " " + std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
                             std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + " part " +
                             std::to_string(info.ComboPart) + " hover " + std::to_string(info.HoverKind));
    }
};

class ThemedItemsTest : public ::testing::Test {
protected:
    // Order matters: the nexus goes before the theme is chosen so the new factory takes effect,
    // the map is emptied before anything measures, and the log is cleared last so paints from
    // construction and show are not counted.
    void SetUp() override {
        TTKXNexus::Destroy();
        TMetricTheme::Metrics().clear();
        UseTheme(&MakeTheme<TMetricTheme>, "Default");
        images_.Add(QPixmap(16, 16));
        images_.Add(QPixmap(16, 16));
        form_.setGeometry(100, 100, 600, 300);
        toolbar_ = new TTKXToolbar(&form_);
        toolbar_->SetImages(&images_);
        form_.show();
        ThemeLog().clear();
    }
    // The toolbar is deleted while the nexus and its theme still exist.
    void TearDown() override {
        delete toolbar_;
        TTKXNexus::Destroy();
    }

    static QSize Measure(const TTKCustomItem* item, TTKView& view) { return MeasureItem(item, view); }
    // Measures against the toolbar's own view, as for items on the bar; pop-up tests pass their
    // window's view to the static overload.
    QSize Measure(const TTKCustomItem* item) { return Measure(item, *toolbar_->View()); }

    QFontMetrics Metrics() const { return QFontMetrics(toolbar_->View()->ViewFont()); }
    // Width of the text as drawn with the prefix ampersand dropped, so "&Verbinden" measures as
    // "Verbinden".
    int TextWidth(const QString& text) const { return TextWidthNoPrefix(Metrics(), text, true); }

    ScopedFakeSettings settings_;
    QWidget form_;
    TTKCustomImageList images_{16, 16};
    TTKXToolbar* toolbar_ = nullptr;
};

TEST_F(ThemedItemsTest, ToolbarItemSizesFollowLayoutImageAndArrows) {
    auto* left = toolbar_->Items()->AddNew<TTKXItem>("&Verbinden");
    left->SetImageIndex(0);
    left->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    auto* top = toolbar_->Items()->AddNew<TTKXItem>("Trennen");
    top->SetImageIndex(1);
    top->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    top->SetLayout(tbxlGlyphTop);
    auto* image = toolbar_->Items()->AddNew<TTKXItem>("Nur Bild");
    image->SetImageIndex(0);
    auto* split = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Senden");
    split->SetDropdownCombo(true);
    auto* arrow = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Ziel");
    arrow->SetOptions(OptionBit(tboDropdownArrow));
    auto* arrowTop = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Ab");
    arrowTop->SetOptions(OptionBit(tboDropdownArrow));
    arrowTop->SetImageIndex(0);
    arrowTop->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
    arrowTop->SetLayout(tbxlGlyphTop);
    const int th = Metrics().height();

    // Glyph left: the text with 6 on each side plus the 16-pixel image; the height is the text row
    // plus 6 but at least 22, e.g. a font 16 high gives max(22, 22) = 22.
    EXPECT_EQ(Measure(left), QSize(6 + TextWidth("Verbinden") + 6 + 16, std::max(6 + th, 22)));
    // Glyph on top: the 16-pixel image adds to the height instead, and the width is at least 23.
    EXPECT_EQ(Measure(top), QSize(std::max(12 + TextWidth("Trennen"), 23), 6 + th + 16));
    EXPECT_EQ(Measure(image), QSize(22, 22));
    // The split combo adds 11 for its arrow part under the plain theme, while a plain drop-down
    // arrow below adds 8.
    EXPECT_EQ(Measure(split), QSize(12 + TextWidth("Senden") + 11, 6 + th));
    EXPECT_EQ(Measure(arrow), QSize(12 + TextWidth("Ziel") + 8, 6 + th));
    // Glyph on top: the arrow only widens the item to its own room beside the image.
    EXPECT_EQ(Measure(arrowTop), QSize(std::max({12 + TextWidth("Ab"), 23, 8 + 16 + 9}), 6 + th + 16));

    // Other split widths as the themes answer them.
    for (const int splitWidth : {12, 14}) {
        // Overriding tim::SplitBtnWidth replaces the plain 11 one for one, so the width grows by 1
        // for 12 and by 3 for 14.
        TMetricTheme::Metrics()[tim::SplitBtnWidth] = splitWidth;
        EXPECT_EQ(Measure(split).width(), 12 + TextWidth("Senden") + splitWidth);
    }

    // The minimum sizes are lower bounds only.
    image->SetMinWidth(40);
    // A minimum height of 10 is below the measured 22, so only the minimum width of 40 shows in
    // the result.
    image->SetMinHeight(10);
    EXPECT_EQ(Measure(image), QSize(40, 22));
}

TEST_F(ThemedItemsTest, PopupItemSizeHasImageColumnShortcutAndArrowRoom) {
    TTKXSubmenuItem menu("Datei");
    auto* open = menu.AddNew<TTKXItem>("Öffnen\tStrg+O");
    open->SetImageIndex(0);
    auto* plain = menu.AddNew<TTKXItem>("Beenden");
    auto* sub = menu.AddNew<TTKXSubmenuItem>("Zuletzt");
    menu.SetSubMenuImages(&images_);
    TTKXPopupWindow window(nullptr, &menu, false);
    TTKView& view = window.View();
    const QFontMetrics metrics(view.ViewFont());
    const int th = metrics.height();
    // The plain theme's metrics: 30 = 2, 31 = 0, 32 = 1, 33 = 2, 34 = 3.
    const int height = std::max(4 + th + metrics.leading(), 4 + 16);
    // The image column is the text height plus 4 but at least 20; the factor 20/20 leaves it as it
    // is, so height 16 gives 20.
    const int column = std::max(th + 4, 20) * 20 / 20;
    // With a column of 20 the base comes to 1 + 20 + 2 + 3 = 26.
    const int base = 1 + column + 2 + 3;

    EXPECT_EQ(Measure(plain, view), QSize(TextWidth("Beenden") + base + height, height));
    // The shortcut after the tab is measured apart, with no prefix handling, and is followed by a
    // gap of height - 6 before the closing room of one row height.
    EXPECT_EQ(Measure(open, view),
              QSize(TextWidth("Öffnen") + base + metrics.horizontalAdvance("Strg+O") + height - 6 + height,
                    height));
    EXPECT_EQ(Measure(sub, view), QSize(TextWidth("Zuletzt") + base + height, height));

    // Together the two overrides widen the plain row by 8 pixels over the measurement above: 2
    // ahead of the text and 6 after the base.
    TMetricTheme::Metrics()[tim::MenuLeftMargin] = 1;
    TMetricTheme::Metrics()[tim::MenuLeftCaptionMargin] = 8;
    EXPECT_EQ(Measure(plain, view).width(), 2 + TextWidth("Beenden") + base + 6 + height);
}

TEST_F(ThemedItemsTest, SeparatorTakesItsSizeOrTheThemesOrThePlainOne) {
    auto* separator = toolbar_->Items()->AddNew<TTKXSeparatorItem>();
    // The plain theme answers -1 for 50: the plain separator's size.
    EXPECT_EQ(Measure(separator), QSize(6, 6));
    // A theme value replaces the plain size in both directions.
    TMetricTheme::Metrics()[tim::TbSeparatorSize] = 7;
    EXPECT_EQ(Measure(separator), QSize(7, 7));
    // The item's own size takes precedence over the theme's 7.
    separator->SetSize(4);
    EXPECT_EQ(Measure(separator), QSize(4, 4));
    // Any negative size is stored as -1.
    separator->SetSize(-5);
    EXPECT_EQ(separator->Size(), -1);

    TTKXSubmenuItem menu("Datei");
    auto* inMenu = menu.AddNew<TTKXSeparatorItem>();
    menu.AddNew<TTKXItem>("Beenden");
    TTKXPopupWindow window(nullptr, &menu, false);
    // In a pop-up the menu separator metric sets only the height; the width is not checked here.
    TMetricTheme::Metrics()[tim::MenuSeparatorSize] = 3;
    EXPECT_EQ(Measure(inMenu, window.View()).height(), 3);
}

TEST_F(ThemedItemsTest, SplitItemsClickOnTheButtonPartAndPaintBothParts) {
    auto* split = toolbar_->Items()->AddNew<TTKXSubmenuItem>("Senden");
    split->SetDropdownCombo(true);
    toolbar_->View()->ValidatePositions();
    TTKItemViewer* viewer = toolbar_->View()->FindViewer(split);
    const int width = viewer->BoundsRect().width();
    // The button part ends 11 pixels before the right edge: width - 12 is its last column and
    // width - 11 belongs to the arrow part.
    EXPECT_TRUE(viewer->InButtonArea(width - 12, 3));
    EXPECT_FALSE(viewer->InButtonArea(width - 11, 3));

    QImage image(width, viewer->BoundsRect().height(), QImage::Format_ARGB32);
    QPainter painter(&image);
    ThemeLog().clear();
    viewer->DrawViewer(painter, image.rect(), true, false, false);
    // ASSERT rather than EXPECT, so a short log stops the test before it is indexed out of range.
    ASSERT_GE(ThemeLog().size(), 3U);
    const std::string h = std::to_string(image.height());
    // The button part spans width - 11 from the left with combo part 2, and the arrow part the
    // last 11 columns with part 3; e.g. width 70 gives a 59-wide button and the arrow at x 59.
    EXPECT_EQ(ThemeLog()[0], "button 0,0 " + std::to_string(width - 11) + "x" + h + " part 2 hover 2");
    EXPECT_EQ(ThemeLog()[1], "button " + std::to_string(width - 11) + ",0 11x" + h + " part 3 hover 2");
    EXPECT_EQ(ThemeLog()[2].rfind("caption Senden", 0), 0U) << ThemeLog()[2];
}

TEST_F(ThemedItemsTest, PopupItemsPaintThroughTheMenuItemAndCheckMark) {
    TTKXSubmenuItem menu("Ansicht");
    auto* checked = menu.AddNew<TTKXItem>("Statuszeile");
    checked->SetChecked(true);
    checked->SetEnabled(false);
    TTKXPopupWindow window(nullptr, &menu, false);
    window.View().ValidatePositions();
    TTKItemViewer* viewer = window.View().FindViewer(checked);
    QImage image(viewer->BoundsRect().size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    ThemeLog().clear();
    viewer->DrawViewer(painter, image.rect(), true, false, false);
    // Exactly three theme calls, in the order background row, caption, check mark.
    ASSERT_EQ(ThemeLog().size(), 3U);
    // A disabled item that is highlighted: hover kind 1.
    EXPECT_EQ(ThemeLog()[0].rfind("menu item 0,0", 0), 0U) << ThemeLog()[0];
    EXPECT_NE(ThemeLog()[0].find("hover 1"), std::string::npos) << ThemeLog()[0];
    EXPECT_EQ(ThemeLog()[1].rfind("caption Statuszeile", 0), 0U) << ThemeLog()[1];
    // The check mark is drawn last and at the row's origin, over the menu item background.
    EXPECT_EQ(ThemeLog()[2].rfind("check 0,0", 0), 0U) << ThemeLog()[2];
}

TEST_F(ThemedItemsTest, ThemesThatAskForItDropPopupsOverlappingTheirButton) {
    class TOverlapTheme : public TMetricTheme {
    public:
        // Only SubmenuOverlapsParent answers true; every other boolean metric answers false.
        bool BooleanMetric(int index) const override { return index == tbm::SubmenuOverlapsParent; }
    };
    TTKXSubmenuItem item("Datei");
    TTKPopupPlacement placement;
    placement.monitor = QRect(0, 0, 1024, 768);
    placement.hasParentView = true;
    placement.parent = QRect(100, 50, 40, 22);
    placement.size = QSize(120, 200);
    const struct {
        bool vertical;
        QPoint plain;
        QPoint overlapping;
    } cases[] = {{false, QPoint(100, 72), QPoint(100, 71)}, {true, QPoint(-20, 50), QPoint(-19, 50)}};
    for (const auto& c : cases) {
        placement.parentVertical = c.vertical;
        // For the vertical case the monitor starts at -200, so a pop-up placed left of the parent
        // at x -20 still lies on it.
        placement.monitor = c.vertical ? QRect(-200, 0, 1224, 768) : QRect(0, 0, 1024, 768);
        // Destroying the nexus before each UseTheme makes the next placement ask the theme just
        // chosen.
        TTKXNexus::Destroy();
        UseTheme(&MakeTheme<TMetricTheme>, "Default");
        EXPECT_EQ(item.PlacePopup(placement, PopupStartPosition(placement)).position, c.plain) << c.vertical;
        TTKXNexus::Destroy();
        UseTheme(&MakeTheme<TOverlapTheme>, "Default");
        EXPECT_EQ(item.PlacePopup(placement, PopupStartPosition(placement)).position, c.overlapping)
            << c.vertical;
    }
    // Submenus beside a pop-up keep their place.
    placement.parentVertical = false;
    placement.asSubmenu = true;
    placement.nx = 3;
    placement.ny = 3;
    // TOverlapTheme is still installed here; 137 and 47 are the parent's right edge 140 and top
    // 50, each less the 3 set as nx and ny.
    EXPECT_EQ(item.PlacePopup(placement, PopupStartPosition(placement)).position, QPoint(137, 47));
}

TEST_F(ThemedItemsTest, ThemedEditBoxesSizeAndPaintThroughTheTheme) {
    TMetricTheme::Metrics()[tim::EditFrameWidth] = 2;
    TMetricTheme::Metrics()[tim::EditTextMarginHorz] = 3;
    TMetricTheme::Metrics()[tim::EditTextMarginVert] = 1;
    TMetricTheme::Metrics()[tim::EditButtonSpace] = 4;
    const int th = QFontMetrics(QApplication::font()).height();
    // Rounded down to an even height; e.g. a font 16 high gives 23, so 22, and one 15 high gives
    // 22 as well.
    const int boxHeight = (2 + th + 4 + 1) / 2 * 2;

    // On a toolbar the box only: EditWidth wide, the frame and the text margins round the text, even.
    auto* onBar = toolbar_->Items()->AddNew<TTKXEditItem>();
    onBar->SetEditCaption("Ruf:");
    onBar->SetEditWidth(90);
    // On a toolbar the caption takes no room: the width is EditWidth exactly.
    EXPECT_EQ(Measure(onBar), QSize(90, boxHeight));

    // In a menu: margin 31, image column and 32, 33, the caption, 64, the box, 34.
    TTKXSubmenuItem menu("Suchen");
    auto* inMenu = menu.AddNew<TTKXEditItem>();
    inMenu->SetEditCaption("&Rufzeichen:");
    inMenu->SetEditWidth(80);
    inMenu->SetText("DB0ABC");
    TTKXPopupWindow window(nullptr, &menu, false);
    window.View().ValidatePositions();
    auto* viewer = dynamic_cast<TTKXEditItemViewer*>(window.View().FindViewer(inMenu));
    ASSERT_NE(viewer, nullptr);
    const QFontMetrics metrics(window.View().ViewFont());
    const int column = viewer == nullptr ? 0 : ThemedImageColumnWidth(*viewer, metrics);
    // The plain menu values from the comment above go around the image column, then the caption
    // without its ampersand, then the 4 set for tim::EditButtonSpace before the box starts.
    const int captionPart = 0 + column + 1 + 2 + TextWidth("Rufzeichen:") + 4;
    EXPECT_EQ(Measure(inMenu, window.View()), QSize(captionPart + 80 + 3, boxHeight));
    EXPECT_EQ(viewer->EditBoxRect().left(), captionPart);
    // QRect's right edge is inclusive, so width - 1 - 3 leaves the 3-pixel margin right of the
    // box.
    EXPECT_EQ(viewer->EditBoxRect().right(), viewer->BoundsRect().width() - 1 - 3);
    // A theme without an image column space leaves the column out.
    TMetricTheme::Metrics()[tim::MenuImageTextSpace] = -1;
    // With -1 the measurement drops both the column and the gap of 1 that follows it.
    EXPECT_EQ(Measure(inMenu, window.View()).width(), captionPart - column - 1 + 80 + 3);
    TMetricTheme::Metrics().erase(tim::MenuImageTextSpace);
    // After the erase, the viewer is laid out again so EditBoxRect and the bounds match the normal
    // case before painting.
    window.View().ValidatePositions();

    // The caption, then the frame of the box, both told that this is an edit item.
    QImage image(viewer->BoundsRect().size(), QImage::Format_ARGB32);
    // A white fill means any window-text pixel found later can only come from drawing the text.
    image.fill(Qt::white);
    QPainter painter(&image);
    ThemeLog().clear();
    viewer->DrawViewer(painter, image.rect(), true, false, false);
    // The painter is ended so everything it drew is in the image before pixels are read.
    painter.end();
    const QRect box = viewer->EditBoxRect();
    ASSERT_EQ(ThemeLog().size(), 2U);
    // The theme gets the caption with its ampersand and the hidden-prefix flag unset in the log
    // prefix, starting at column + 3, i.e. 0 + column + 1 + 2.
    EXPECT_EQ(ThemeLog()[0].rfind("caption &Rufzeichen: " + std::to_string(column + 3) + ",0", 0), 0U)
        << ThemeLog()[0];
    EXPECT_EQ(ThemeLog()[1], "edit frame " + std::to_string(box.x()) + ",0 " + std::to_string(box.width()) +
                                 "x" + std::to_string(image.height()) + " part 0 hover 2");
    // The text inside the frame and margins, in the window text colour.
    const QRect text = TTKXEditItemViewer::TextRectIn(box);
    // The box shrinks by 5 across (frame 2 plus horizontal margin 3) and by 3 down (frame 2 plus
    // vertical margin 1) on each side.
    EXPECT_EQ(text, box.adjusted(5, 3, -5, -3));
    bool inked = false;
    // Stops at the first window-text pixel; glyph positions depend on the font, so only the
    // presence of text is checked.
    for (int x = text.left(); x <= text.right() && !inked; ++x) {
        for (int y = text.top(); y <= text.bottom() && !inked; ++y) {
            inked = image.pixelColor(x, y) == ToQColor(clWindowText);
        }
    }
    EXPECT_TRUE(inked);

    EXPECT_EQ(inMenu->PopupWindowClass(), &TTKXPopupWindow::Create);
}

class TOneRowList : public TTKXCustomList {
public:
    // Reporting one row gives the list content, so a submenu holding only this list answers a view
    // type of its own.
    int RowCount() const override { return 1; }
};

TEST_F(ThemedItemsTest, PopupsTellWhatTheyShow) {
    TTKXSubmenuItem menu("Datei");
    EXPECT_EQ(PopupViewTypeFor(&menu), 0x2001U);
    menu.SetToolBoxPopup(true);
    EXPECT_EQ(PopupViewTypeFor(&menu), 0x2004U);
    TTKXSubmenuItem listMenu("Liste");
    listMenu.AddNew<TOneRowList>();
    // A list alone changes the type; one more ordinary item turns it back to the plain menu type.
    EXPECT_EQ(PopupViewTypeFor(&listMenu), 0x2002U);
    listMenu.AddNew<TTKXItem>("Mehr");
    EXPECT_EQ(PopupViewTypeFor(&listMenu), 0x2001U);
    TTKEditItem edit;
    EXPECT_EQ(PopupViewTypeFor(&edit), 0x2004U);

    menu.SetToolBoxPopup(false);
    menu.AddNew<TTKXItem>("Beenden");
    TTKXPopupWindow window(nullptr, &menu, false);
    EXPECT_EQ(GetViewType(&window), 0x2001U);
    // The frame is the theme's border for pop-ups (the plain theme's 3).
    EXPECT_EQ(window.Content().pos(), QPoint(3, 3));
    // The content is inset by 3 on all four sides, so the window is 6 larger each way.
    EXPECT_EQ(window.size(), window.Content().size() + QSize(6, 6));
}

} // namespace
} // namespace quarn::test
