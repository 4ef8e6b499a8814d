/*
 * Tests, each run once under the Fusion style and once under the classic Windows style, that the
 * theme API opens handles only under a themed style. They also check that parts drawn through
 * DrawThemeBackground paint something and change between states, that toolbar separators and rebar
 * grippers match the style's own primitives, and that group boxes and panels paint as expected,
 * including right after a style change. ThemeTest switches the application style in SetUp and
 * restores the saved one in TearDown, so each test sees only its parameter's style. PartPicture
 * renders one part into a transparent image and Blank checks whether any pixel got alpha.
 */
#include "Screenshot.h"
#include "controls/GroupboxKio.h"
#include "controls/PanelKio.h"
#include "controls/UxTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Runs one test under a named application style and brings the previous one back.
class ThemeTest : public ::testing::TestWithParam<const char*> {
protected:
    // The current style's name is saved before switching so TearDown can bring it back; without
    // it, later suites would run under whatever style the last parameter left.
    void SetUp() override {
        previous_ = QApplication::style()->name();
        QApplication::setStyle(GetParam());
    }
    void TearDown() override { QApplication::setStyle(previous_); }

    // Only the parameter "Windows" counts as unthemed; every other parameter, here Fusion, is
    // expected to open handles.
    static bool Themed() { return QString(GetParam()) != "Windows"; }

private:
    QString previous_;
};

TEST_P(ThemeTest, AThemeIsActiveUnderEveryStyleButTheClassicOne) {
    EXPECT_EQ(IsThemeActive(), Themed());
    QWidget widget;
    // Class names are matched regardless of case, as "BUTTON", "Tab" and "scrollbar" show. A
    // semicolon list opens when one of its classes can be opened, so "Clock;tab" succeeds through
    // "tab" while "Clock" alone is null under both styles.
    EXPECT_EQ(OpenThemeData(&widget, "BUTTON") != nullptr, Themed());
    EXPECT_EQ(OpenThemeData(&widget, "Tab") != nullptr, Themed());
    EXPECT_EQ(OpenThemeData(&widget, "Clock;tab") != nullptr, Themed());
    EXPECT_EQ(OpenThemeData(&widget, "Clock"), nullptr);
    for (const char* name : {"WINDOW", "ComboBox", "scrollbar"}) {
        EXPECT_EQ(OpenThemeData(&widget, name) != nullptr, Themed()) << name;
    }
}

// One part drawn into a blank picture.
QImage PartPicture(const TThemeData& theme, int part, int state, QSize size) {
    // ARGB32 filled with transparent lets Blank tell painted pixels by alpha alone, whatever
    // colour the style uses.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawThemeBackground(theme, painter, part, state, image.rect());
    return image;
}

// Returns false at the first pixel with nonzero alpha; an image with no pixels counts as blank.
bool Blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

TEST_P(ThemeTest, WindowComboBoxAndScrollBarPartsPaintOverTheStyleInTheirStates) {
    QWidget widget;
    const HTHEME window = OpenThemeData(&widget, "WINDOW");
    const HTHEME combo = OpenThemeData(&widget, "COMBOBOX");
    const HTHEME scroll = OpenThemeData(&widget, "SCROLLBAR");
    // Under the classic style all three handles must be null, and the drawing cases are skipped
    // because there is nothing to draw with.
    if (!Themed()) {
        EXPECT_FALSE(window || combo || scroll) << "the classic style opens no handles";
        return;
    }
    // ASSERT stops here, so the table below never dereferences a null handle.
    ASSERT_TRUE(window && combo && scroll);
    const struct {
        const char* name;
        const TThemeData& theme;
        int part;
        int plainState;
        int otherState; // 0: only that it paints
        QSize size;
    } cases[] = {
        {"small caption active/inactive", *window, WP_SMALLCAPTION, 1, 2, {120, 18}},
        {"small frame left", *window, WP_SMALLFRAMELEFT, 1, 0, {4, 60}},
        {"small frame right", *window, WP_SMALLFRAMERIGHT, 1, 0, {4, 60}},
        {"small frame bottom", *window, WP_SMALLFRAMEBOTTOM, 1, 0, {80, 4}},
        {"small close normal/hot", *window, WP_SMALLCLOSEBUTTON, 1, 2, {16, 16}},
        {"MDI restore normal/pressed", *window, WP_MDIRESTOREBUTTON, 1, 3, {16, 16}},
        {"combo box normal/hot", *combo, 0, 1, 0, {80, 22}},
        {"combo button normal/pressed", *combo, CP_DROPDOWNBUTTON, 1, 3, {17, 20}},
        {"arrow up/down", *scroll, SBP_ARROWBTN, 1, 5, {16, 16}},
        {"arrow up normal/pressed", *scroll, SBP_ARROWBTN, 1, 3, {16, 16}},
        {"vertical thumb", *scroll, SBP_THUMBBTNVERT, 1, 0, {16, 40}},
        {"upper vertical track", *scroll, SBP_UPPERTRACKVERT, 1, 0, {16, 40}},
        {"lower horizontal track", *scroll, SBP_LOWERTRACKHORZ, 1, 0, {40, 16}},
    };
    // Each part must leave some alpha in its plain state. Where a second state is given, its
    // picture must differ: for example, the small caption at state 1 and at state 2, both 120x18,
    // must not be pixel-equal.
    for (const auto& c : cases) {
        const QImage plain = PartPicture(c.theme, c.part, c.plainState, c.size);
        EXPECT_FALSE(Blank(plain)) << c.name;
        if (c.otherState != 0) {
            EXPECT_NE(plain, PartPicture(c.theme, c.part, c.otherState, c.size)) << c.name;
        }
    }
    // Part 0 of the window class is no part: nothing is drawn.
    EXPECT_TRUE(Blank(PartPicture(*window, 0, 1, {16, 16})));
}

TEST_P(ThemeTest, StatusBarPanelsAreFramedEvenWhereTheStyleLeavesThemBare) {
    QWidget widget;
    const HTHEME status = OpenThemeData(&widget, "STATUS");
    if (!Themed()) {
        EXPECT_EQ(status, nullptr);
        return;
    }
    ASSERT_NE(status, nullptr);
    // Parts 1 and 2 of the status class are drawn at state 0 into 60x20. The probes are the
    // midpoints of the left, right, top and bottom edges (x 0 and 59, y 0 and 19), so each edge
    // must carry a frame pixel.
    for (const int part : {1, 2}) {
        const QImage panel = PartPicture(*status, part, 0, {60, 20});
        for (const QPoint edge : {QPoint(0, 10), QPoint(59, 10), QPoint(30, 0), QPoint(30, 19)}) {
            EXPECT_NE(qAlpha(panel.pixel(edge)), 0)
                << "part " << part << " at " << edge.x() << "," << edge.y();
        }
    }
}

TEST_P(ThemeTest, ToolbarSeparatorsAndRebarGrippersAreTheStylesToolBarIndicators) {
    QWidget widget;
    const HTHEME toolbar = OpenThemeData(&widget, "TOOLBAR");
    const HTHEME rebar = OpenThemeData(&widget, "REBAR");
    if (!Themed()) {
        EXPECT_FALSE(toolbar || rebar) << "the classic style opens no handles";
        return;
    }
    ASSERT_TRUE(toolbar && rebar);
    const struct {
        const char* name;
        const TThemeData& theme;
        int part;
        QStyle::PrimitiveElement primitive;
        bool horizontalBar;
        QSize size;
    } cases[] = {
        {"separator of a horizontal bar",
         *toolbar,
         TP_SEPARATOR,
         QStyle::PE_IndicatorToolBarSeparator,
         true,
         {8, 24}},
        {"separator of a vertical bar",
         *toolbar,
         TP_SEPARATORVERT,
         QStyle::PE_IndicatorToolBarSeparator,
         false,
         {24, 8}},
        {"gripper of a horizontal band",
         *rebar,
         RP_GRIPPER,
         QStyle::PE_IndicatorToolBarHandle,
         true,
         {8, 24}},
        {"gripper of a vertical band",
         *rebar,
         RP_GRIPPERVERT,
         QStyle::PE_IndicatorToolBarHandle,
         false,
         {24, 8}},
    };
    for (const auto& c : cases) {
        // The expected picture is drawn by the style itself with the same size, the enabled state
        // and State_Horizontal only for a horizontal bar.
        QImage expected(c.size, QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is compared, so the drawing is
            // complete.
            QPainter painter(&expected);
            QStyleOption option;
            option.initFrom(&widget);
            option.rect = expected.rect();
            option.state =
                QStyle::State_Enabled | (c.horizontalBar ? QStyle::State_Horizontal : QStyle::State_None);
            widget.style()->drawPrimitive(c.primitive, &option, &painter, &widget);
        }
        // The non-blank check comes first because two empty pictures would otherwise compare equal
        // and pass.
        const QImage drawn = PartPicture(c.theme, c.part, 1, c.size);
        EXPECT_FALSE(Blank(drawn)) << c.name;
        EXPECT_EQ(drawn, expected) << c.name;
    }
}

// A column of the picture that runs through the caption's middle, from the top to below the frame line.
bool ColumnIsPlain(const QImage& image, int x, int toY, QRgb background) {
    // Scans rows 0 up to toY minus 1; a toY of zero or less returns true.
    for (int y = 0; y < toY; ++y) {
        if (image.pixel(x, y) != background) {
            return false;
        }
    }
    return true;
}

TEST_P(ThemeTest, NoFrameLineRunsBehindTheGroupBoxCaption) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    // A caption of blanks leaves the place where a line would show empty.
    auto* box = new TGroupboxKio("        ", &form);
    // The layout takes the box as its parent, so the label below is laid out inside the frame.
    new QVBoxLayout(box);
    box->layout()->addWidget(new QLabel("Inhalt", box));
    layout->addWidget(box);
    form.resize(200, 90);
    form.show();
    // Waiting for exposure makes the grab use the real geometry and the style's actual painting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const QImage image = box->grab().toImage();
    const QRect caption = box->CaptionRect();
    const int h = box->fontMetrics().height();
    // The corner pixel (1, 1) serves as the background colour that the caption column is compared
    // against.
    const QRgb background = image.pixel(1, 1);
    // The blank caption must have real width, so its centre column lies inside the caption area.
    ASSERT_GT(caption.width(), 8);
    // The column is scanned from the top down to one font height, the band where the caption sits
    // and a frame line would cross it.
    EXPECT_TRUE(ColumnIsPlain(image, caption.center().x(), h, background));
    // Left of the caption the line is there.
    EXPECT_FALSE(ColumnIsPlain(image, 4, h, background));
}

TEST_P(ThemeTest, AStyleChangeDropsTheHandlesAndTheNextPaintFollowsTheNewStyle) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new TGroupboxKio("        ", &form);
    layout->addWidget(box);
    form.resize(200, 90);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage before = box->grab().toImage();

    // Switches to the opposite of the parameter's style; TearDown still restores the style saved
    // in SetUp.
    QApplication::setStyle(Themed() ? "Windows" : "Fusion");
    // The grab comes with no event-loop turn after the switch, so the box must already paint with
    // the new style and its new handles.
    const QImage after = box->grab().toImage();
    EXPECT_NE(before, after);
    const QRgb background = after.pixel(1, 1);
    // The blank caption's column must stay free of a frame line under the new style too.
    EXPECT_TRUE(
        ColumnIsPlain(after, box->CaptionRect().center().x(), box->fontMetrics().height(), background));
}

TEST_P(ThemeTest, ScreenshotsOfPanelsAndGroupBoxes) {
    QWidget form;
    auto* grid = new QGridLayout(&form);
    const auto panel = [&](const QString& caption, TThemeMode mode, TBevelCut outer, TBevelCut inner, int row,
                           int column) {
        auto* p = new TPanelKio(&form);
        p->SetCaption(caption);
        p->SetThemeMode(mode);
        p->SetBevelOuter(outer);
        p->SetBevelInner(inner);
        // A border width of 2 is given only to panels with an inner bevel, so both bevels stay
        // apart.
        p->SetBorderWidth(inner == TBevelCut::bvNone ? 0 : 2);
        p->setMinimumSize(150, 60);
        grid->addWidget(p, row, column);
        return p;
    };
    panel("tmDefault, erhaben", TThemeMode::tmDefault, TBevelCut::bvRaised, TBevelCut::bvNone, 0, 0);
    panel("tmDefault, doppelt", TThemeMode::tmDefault, TBevelCut::bvRaised, TBevelCut::bvLowered, 0, 1);
    panel("tmNoPaint", TThemeMode::tmNoPaint, TBevelCut::bvLowered, TBevelCut::bvNone, 1, 0);
    // The tmTabBody panel has no caption, so a label placed through a layout shows what it is.
    auto* body = panel(QString(), TThemeMode::tmTabBody, TBevelCut::bvNone, TBevelCut::bvNone, 1, 1);
    auto* onBody = new QVBoxLayout(body);
    onBody->addWidget(new QLabel("tmTabBody", body));
    form.resize(340, 150);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The panel screenshot is saved only under the themed style; the group boxes below are saved
    // under both, with different file names.
    if (Themed()) {
        EXPECT_TRUE(test::SaveScreenshot(form, "controls_panel.png"));
    }

    QWidget boxes;
    auto* column = new QVBoxLayout(&boxes);
    auto* protokoll = new TGroupboxKio("&Protokoll", &boxes);
    auto* inBox = new QVBoxLayout(protokoll);
    inBox->addWidget(new QCheckBox("Mit &Prüfsumme", protokoll));
    inBox->addWidget(new QCheckBox("&Nachricht nach der Übertragung", protokoll));
    auto* leer = new TGroupboxKio(QString(), &boxes);
    leer->setMinimumHeight(40);
    auto* aus = new TGroupboxKio("Gesperrt", &boxes);
    aus->setMinimumHeight(40);
    // The disabled box is included so the screenshot shows how a disabled caption and frame are
    // drawn.
    aus->setEnabled(false);
    column->addWidget(protokoll);
    column->addWidget(leer);
    column->addWidget(aus);
    boxes.resize(260, 200);
    boxes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&boxes));
    EXPECT_TRUE(test::SaveScreenshot(boxes, Themed() ? "controls_groupbox_themed.png"
                                                     : "controls_groupbox_classic.png"));
}

// The name generator returns the style name, so each test appears as its name followed by Fusion
// or Windows.
INSTANTIATE_TEST_SUITE_P(Styles, ThemeTest, ::testing::Values("Fusion", "Windows"),
                         [](const auto& info) { return std::string(info.param); });

// Parent colour is set first and the theme mode second; switching to a mode other than tmDefault
// must clear it.
TEST(PanelKio, ANonDefaultModeSwitchesParentColourOff) {
    TPanelKio panel;
    panel.SetParentColor(true);
    panel.SetThemeMode(TThemeMode::tmNoPaint);
    EXPECT_FALSE(panel.ParentColor());
}

} // namespace
} // namespace quarn
