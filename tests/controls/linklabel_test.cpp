/*
 * Tests drive a TLinkLabel widget with synthetic mouse, leave, resize and font events, then check
 * link states, emitted signals, line layout and painted pixels. The helpers find the first link
 * node in the label's parsed tree and take the centre of one of its rectangles, so every hover and
 * click lands on drawn link text whatever the font measures. The fixture gives each test a shown
 * label 400 wide holding a one-link caption. The layout tests build their own parent widgets. The
 * last test saves a picture of three captions at three widths into the build folder.
 */
#include "controls/LinkLabel.h"
#include "platform/SystemColor.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>

namespace quarn {
namespace {

// Each caption holds exactly one link. kTexte and kKlaenge differ in one word, and kTreffen puts
// the link last, so the three wrap differently at narrow widths.
const QString kTexte = QString::fromUtf8(
    "In der <link>Stationendatenbank</link> können Sie rufzeichenabhängige Texte einstellen.");
const QString kKlaenge = QString::fromUtf8(
    "In der <link>Stationendatenbank</link> können Sie rufzeichenabhängige Klänge einstellen.");
const QString kTreffen = QString::fromUtf8(
    "Treffen Sie rufzeichenabhängige Einstellungen in der <link>Stationendatenbank</link>.");

// sendEvent delivers the button-less move straight to the label's handler before returning, so a
// test can check the link state on the next line. The global position is mapped from the widget
// point.
void Move(QWidget& widget, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

// Integer midpoint, truncated: a rect from 10,0 to 20,5 gives (15, 2), which lies inside the rect
// because its edges count as inside.
QPoint Centre(const TLinkRect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// FindFirst's result is dereferenced unchecked, so the label's caption must contain a link. The
// static_cast relies on a node found as TNodeType::Link being a TLinkNode.
TLinkNode& FirstLink(const TLinkLabel& label) {
    return *static_cast<TLinkNode*>(label.Tree()->Root().FindFirst(TNodeType::Link));
}

// The distinct tops of the drawn text: one per line.
int LineCount(const TLinkLabel& label) {
    // A set keeps one entry per top, so three words on two lines, at tops 4, 4 and 21, count as 2.
    std::set<int> tops;
    // The generic lambda takes itself as its first argument because a lambda cannot name itself.
    // It descends through parent nodes and reads rectangles only from string nodes.
    const auto collect = [&](const auto& self, const TParentNode& parent) -> void {
        for (const auto& child : parent.Children()) {
            if (const auto* text = dynamic_cast<const TStringNode*>(child.get())) {
                for (const TLinkRect& rect : text->Rects()) {
                    tops.insert(rect.top);
                }
            } else if (const auto* inner = dynamic_cast<const TParentNode*>(child.get())) {
                self(self, *inner);
            }
        }
    };
    collect(collect, label.Tree()->Root());
    return static_cast<int>(tops.size());
}

// The height of 17 only starts the label off; TheHeightFollowsTheTextAndItsMargin expects the
// label to set its own height from its wrapped text.
class LinkLabelTest : public ::testing::Test {
protected:
    LinkLabelTest() {
        label_.resize(400, 17);
        label_.SetCaption(kTexte);
        label_.show();
    }
    TLinkLabel label_;
};

// Signal argument 0 is the link's number, 0 for the caption's first link, and argument 1 is its
// text. Point (2, 2) falls on the caption's first word, outside the link, so it must not add a
// click.
TEST_F(LinkLabelTest, AClickOnTheLinkWordReportsItsNumberAndText) {
    QSignalSpy clicks(&label_, &TLinkLabel::LinkClick);
    const QPoint onLink = Centre(FirstLink(label_).Rects().front());
    QTest::mouseClick(&label_, Qt::LeftButton, {}, onLink);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(clicks[0][1].toString(), "Stationendatenbank");
    QTest::mouseClick(&label_, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.size(), 1) << "beside the link";
}

// With hot links off, hovering changes only the cursor, a press sets Clicked and the release
// returns the link to Normal.
TEST_F(LinkLabelTest, WithoutHotLinksALinkChangesOnlyWhilePressed) {
    TLinkNode& link = FirstLink(label_);
    const QPoint onLink = Centre(link.Rects().front());
    Move(label_, onLink);
    EXPECT_EQ(link.state, TLinkState::Normal);
    EXPECT_EQ(label_.cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(&label_, Qt::LeftButton, {}, onLink);
    EXPECT_EQ(link.state, TLinkState::Clicked);
    QTest::mouseRelease(&label_, Qt::LeftButton, {}, onLink);
    EXPECT_EQ(link.state, TLinkState::Normal);
    Move(label_, QPoint(2, 2));
    EXPECT_EQ(label_.cursor().shape(), Qt::ArrowCursor);
}

// The Leave event must clear both the hot state and ActiveLink even though the last move left the
// mouse on the link.
TEST_F(LinkLabelTest, HotLinksLightUpUnderTheMouseUntilItLeaves) {
    label_.SetHotLinks(true);
    TLinkNode& link = FirstLink(label_);
    Move(label_, Centre(link.Rects().front()));
    EXPECT_EQ(link.state, TLinkState::Hot);
    Move(label_, QPoint(2, 2));
    EXPECT_EQ(link.state, TLinkState::Normal);

    Move(label_, Centre(link.Rects().front()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label_, &leave);
    EXPECT_EQ(link.state, TLinkState::Normal);
    EXPECT_EQ(label_.ActiveLink(), nullptr);

    // A pressed link stays pressed while the mouse wanders off.
    QTest::mousePress(&label_, Qt::LeftButton, {}, Centre(link.Rects().front()));
    Move(label_, QPoint(2, 2));
    EXPECT_EQ(link.state, TLinkState::Clicked);
}

// The width is the advance of the text up to "Stationen" plus 8 pixels, so "Datenbank" must wrap
// and the link gets one rect per line.
TEST_F(LinkLabelTest, ALinkWrappedOverTwoLinesIsHotOverBothParts) {
    label_.SetHotLinks(true);
    label_.SetCaption("Sehen Sie in der <link>Stationen Datenbank</link> nach.");
    const QFontMetrics metrics(label_.font());
    label_.resize(metrics.horizontalAdvance("Sehen Sie in der Stationen") + 8, 17);
    TLinkNode& link = FirstLink(label_);
    ASSERT_EQ(link.Rects().size(), 2u) << "the link should wrap at this width";
    EXPECT_GT(link.Rects()[1].top, link.Rects()[0].top);
    for (const TLinkRect& part : link.Rects()) {
        // The bottom-right corner is used as a point off the link, so each part is checked
        // starting from Normal.
        Move(label_, QPoint(label_.width() - 2, label_.height() - 2));
        ASSERT_EQ(link.state, TLinkState::Normal);
        Move(label_, Centre(part));
        EXPECT_EQ(link.state, TLinkState::Hot) << "part at " << part.top;
    }
}

// A white background keeps the background from matching either link colour. The test expects
// normal links painted pure blue and hot links purple.
TEST_F(LinkLabelTest, EveryPaintShowsTheLinkInItsState) {
    label_.SetColor(0xFFFFFFU);
    // Counts exact matches inside the link rects, with edges included and clipped to the grabbed
    // image. Each call grabs again, so every count reflects a fresh paint.
    const auto linkPixels = [&](QRgb wanted) {
        const QImage image = label_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (const TLinkRect& rect : FirstLink(label_).Rects()) {
            for (int y = rect.top; y <= rect.bottom && y < image.height(); ++y) {
                for (int x = rect.left; x <= rect.right && x < image.width(); ++x) {
                    count += image.pixel(x, y) == wanted ? 1 : 0;
                }
            }
        }
        return count;
    };
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb purple = qRgb(128, 0, 128);
    EXPECT_GT(linkPixels(blue), 0);
    EXPECT_EQ(linkPixels(purple), 0);
    label_.SetHotLinks(true);
    Move(label_, Centre(FirstLink(label_).Rects().front()));
    EXPECT_EQ(linkPixels(blue), 0);
    EXPECT_GT(linkPixels(purple), 0);
}

// The margin height sits both above and below the text, while TextHeight includes only the top
// one. With a line height of 17 this gives a TextHeight of 4 + 34 = 38 and a widget height of 42.
// startPosition.y of 4 shows the first line starts right under the top margin.
TEST_F(LinkLabelTest, TheHeightFollowsTheTextAndItsMargin) {
    label_.SetMarginHeight(4);
    label_.SetMarginWidth(3);
    const int lineHeight = QFontMetrics(label_.font()).height();
    EXPECT_EQ(LineCount(label_), 2);
    EXPECT_EQ(label_.TextHeight(), 4 + 2 * lineHeight);
    EXPECT_EQ(label_.height(), label_.TextHeight() + 4);
    EXPECT_EQ(FirstLink(label_).startPosition.y(), 4);

    // Narrowing to 120 wraps the text again and must grow the height to both margins plus the new
    // line count times the line height.
    label_.resize(120, label_.height());
    EXPECT_GT(LineCount(label_), 2);
    EXPECT_EQ(label_.height(), 4 + LineCount(label_) * lineHeight + 4) << "a narrower label grows";

    const int lines = LineCount(label_);
    // Doubling the point size must cause a new measurement and wrap; a stale word width would keep
    // the line count unchanged.
    QFont larger = label_.font();
    larger.setPointSize(larger.pointSize() * 2);
    label_.setFont(larger);
    EXPECT_GT(LineCount(label_), lines) << "the words are measured again in the new font";
    EXPECT_EQ(label_.height(), label_.TextHeight() + 4);
}

// An alClient label takes whatever space the layout leaves. The plain label stays at its
// TextHeight, even after both captions change to two <BR>-joined paragraphs.
TEST(LinkLabelLayout, ALabelThatFillsItsPlaceKeepsItsHeight) {
    QWidget panel;
    panel.resize(300, 200);
    auto* layout = new QVBoxLayout(&panel);
    auto* filling = new TLinkLabel(&panel);
    filling->SetAlign(TAlign::alClient);
    layout->addWidget(filling);
    auto* following = new TLinkLabel(&panel);
    layout->addWidget(following);
    panel.show();
    filling->SetCaption(kTexte);
    following->SetCaption(kTexte);
    QApplication::processEvents();
    const int filled = filling->height();
    EXPECT_GT(filled, following->height());
    EXPECT_EQ(following->height(), following->TextHeight());
    filling->SetCaption(kTreffen + "<BR>" + kTreffen);
    following->SetCaption(kTreffen + "<BR>" + kTreffen);
    QApplication::processEvents();
    EXPECT_EQ(following->height(), following->TextHeight());
    // With two widgets the layout adds one spacing, plus its top and bottom content margins, so
    // the filling label gets the rest of the panel's 200 pixels.
    EXPECT_EQ(filling->height(), panel.height() - following->height() - layout->spacing() -
                                     layout->contentsMargins().top() - layout->contentsMargins().bottom());
}

// The handler replaces the tree while the label is still inside its own click handling. The label
// must end up holding the new caption, with the new link in the Normal state.
TEST(LinkLabelLayout, AClickHandlerMayGiveTheLabelANewCaption) {
    TLinkLabel label;
    label.resize(400, 17);
    label.SetCaption(kTexte);
    label.show();
    QObject::connect(&label, &TLinkLabel::LinkClick, &label,
                     [&] { label.SetCaption("<link>weiter</link>"); });
    QTest::mouseClick(&label, Qt::LeftButton, {}, Centre(FirstLink(label).Rects().front()));
    EXPECT_EQ(label.Caption(), "<link>weiter</link>");
    EXPECT_EQ(FirstLink(label).state, TLinkState::Normal);
}

// OnDynamicTagInit is called once per <DYNAMIC>, numbered from 0 in caption order. The source
// string it fills in is parsed in place of the tag, so Root().Text() joins the link texts with the
// caption's spaces.
TEST(LinkLabelLayout, DynamicElementsAskTheOwnerForTheirMarkUp) {
    TLinkLabel label;
    label.resize(400, 17);
    QList<int> asked;
    label.OnDynamicTagInit = [&](QString& source, int number) {
        asked.append(number);
        source = QString("<link>Ziel %1</link>").arg(number);
    };
    QSignalSpy changed(&label, &TLinkLabel::CaptionChanged);
    label.SetCaption("<link>a</link> <DYNAMIC> <DYNAMIC>");
    EXPECT_EQ(asked, (QList<int>{0, 1}));
    EXPECT_EQ(label.Tree()->Root().Text(), "a Ziel 0 Ziel 1");
    // CaptionChanged fires only when the caption differs; setting the same caption again emits
    // nothing.
    EXPECT_EQ(changed.size(), 1);
    label.SetCaption("<link>a</link> <DYNAMIC> <DYNAMIC>");
    EXPECT_EQ(changed.size(), 1) << "the same caption again changes nothing";
}

// The label has no colour of its own, so its background comes from the parent's Window colour and
// its non-link text from the parent's WindowText colour. It must follow a later palette change
// without being told.
TEST(LinkLabelColours, TextTakesTheFontsColourAndTheBackgroundTheParents) {
    QWidget panel;
    QPalette colours = panel.palette();
    const QColor cream(0xFF, 0xFF, 0xE1);
    const QColor green(0x00, 0x64, 0x00);
    colours.setColor(QPalette::Window, cream);
    colours.setColor(QPalette::WindowText, green);
    panel.setPalette(colours);
    auto* label = new TLinkLabel(&panel);
    label->resize(400, 17);
    label->SetCaption("<b>Stationendatenbank</b> <link>x</link>");
    panel.show();
    const auto count = [&](const QColor& wanted) {
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                pixels += image.pixel(x, y) == wanted.rgb() ? 1 : 0;
            }
        }
        return pixels;
    };
    // The top-right pixel is taken as a spot with no text, so it shows the background alone.
    EXPECT_EQ(label->grab().toImage().pixel(label->width() - 1, 0), cream.rgb()) << "the parent's colour";
    EXPECT_GT(count(green), 0) << "text outside links in the font's colour";
    EXPECT_EQ(count(QColor(Qt::black)), 0);

    colours.setColor(QPalette::WindowText, Qt::darkRed);
    panel.setPalette(colours);
    EXPECT_EQ(count(green), 0) << "a changed font colour is followed";
    EXPECT_GT(count(QColor(Qt::darkRed)), 0);

    // SetColor gives the label a colour of its own, which clears ParentColor and paints white
    // instead of cream.
    label->SetColor(0xFFFFFFU);
    EXPECT_FALSE(label->ParentColor());
    EXPECT_EQ(label->grab().toImage().pixel(label->width() - 1, 0), qRgb(0xFF, 0xFF, 0xFF));
}

// Builds a 3 by 3 grid: row 0 holds width headings and rows 1 to 3 hold the three captions. Each
// column fixes one width, so the same captions wrap at 150, 250 and 400 pixels.
TEST(LinkLabelScreenshot, TheProgramCaptionsAtThreeWidths) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    window.setPalette(colours);
    auto* grid = new QGridLayout(&window);
    const QString captions[] = {kKlaenge, kTexte, kTreffen};
    const int widths[] = {150, 250, 400};
    TLinkLabel* hot = nullptr;
    for (int column = 0; column < 3; ++column) {
        auto* heading = new QLabel(QString("%1 px").arg(widths[column]), &window);
        grid->addWidget(heading, 0, column, Qt::AlignTop);
        for (int row = 0; row < 3; ++row) {
            auto* label = new TLinkLabel(&window);
            // Transparent labels let the window's cream background show through behind the text.
            label->SetTransparent(true);
            label->SetLinkColor(0x800000U);        // clNavy
            label->SetLinkColorClicked(0x0000FFU); // clRed
            label->SetLinkColorHot(0x800080U);     // clPurple
            label->SetLinkStyle(0);
            label->SetHotLinks(true);
            label->setFixedWidth(widths[column]);
            label->SetCaption(captions[row]);
            grid->addWidget(label, row + 1, column, Qt::AlignTop);
            if (row == 1 && column == 2) {
                hot = label;
            }
        }
    }
    // Stretching the empty row 4 pushes the labels to the top, so each keeps its own text height.
    grid->setRowStretch(4, 1);
    window.show();
    QApplication::processEvents();
    // The kTexte label in the 400-pixel column is hovered before the grab, so the picture shows
    // one link in its hot colour.
    Move(*hot, Centre(FirstLink(*hot).Rects().front()));
    ASSERT_EQ(FirstLink(*hot).state, TLinkState::Hot);
    // QUARN_BINARY_DIR is pasted in by the preprocessor, and mkpath creates any missing folders
    // before the save.
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().save(folder + "linklabel_captions.png"));
}

} // namespace
} // namespace quarn
