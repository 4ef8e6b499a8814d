/*
 * Tests three small controls. The link label opens web and mail addresses through its replaceable
 * OpenUrl and copies them from its menu. The wrapping check box's height follows its width, and
 * its caption keeps marks above capitals. The page control's tabs switch pages. Tinte counts dark
 * pixels so that two renderings of the same caption can be compared, and two tests save
 * screenshots.
 */
#include "Screenshot.h"
#include "controls/MultiCheckBox.h"
#include "controls/PageControlKio.h"
#include "controls/UrlLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace quarn {
namespace {

TEST(UrlLabel, OnlyWebAndMailAddressesAreOpened) {
    for (const char* text :
         {"http://www.example.org/", "HTTPS://example.org/x?y=1", " mailto:dl1abc@example.org "}) {
        // The scheme is matched without regard to case, and surrounding spaces are ignored.
        EXPECT_TRUE(OpensAsUrl(text)) << text;
    }
    for (const char* text : {"ftp://x", "/home/op/.bashrc", "file:///etc/passwd", "Stationendatenbank",
                             "http://", "mailto:", ""}) {
        // Other schemes, local paths, bare words, empty text and a scheme with nothing after it
        // are all refused.
        EXPECT_FALSE(OpensAsUrl(text)) << text;
    }
}

class UrlLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        label.setText("www-Seite");
        label.SetUrl(" https://www.example.org/quarn ");
        // OpenUrl is replaced so that clicks are recorded instead of opened.
        label.OpenUrl = [this](const QUrl& url) { opened.push_back(url.toString()); };
        label.resize(120, 20);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    }

    QColor TextColour() const { return label.palette().color(QPalette::WindowText); }

    TUrlLabel label;
    std::vector<QString> opened;
};

TEST_F(UrlLabelTest, PressShowsTheActiveColourAndTheClickOpensTheTrimmedUrl) {
    const QColor normal = TextColour();
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Pressing only recolours the text; opening waits for the release.
    EXPECT_EQ(TextColour(), QColor(0x80, 0x00, 0x80));
    EXPECT_TRUE(opened.empty());
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(TextColour(), normal);
    // The URL is opened with its surrounding spaces trimmed.
    EXPECT_EQ(opened, std::vector<QString>{"https://www.example.org/quarn"});
}

TEST_F(UrlLabelTest, ACaptionThatIsNoWebAddressIsNotOpened) {
    // Without a URL the caption itself is the candidate, and neither caption is a web address.
    for (const char* caption : {"ftp://x", "/home/op/Dokumente"}) {
        label.SetUrl(QString());
        label.setText(caption);
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(UrlLabelTest, KopierenPutsTheAddressOnTheClipboard) {
    const QList<QAction*> actions = label.PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "&Kopieren");
    actions[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://www.example.org/quarn");
}

TEST(MultiCheckBox, TheCaptionWrapsAndAClickOnItsSecondLineToggles) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new TMultiCheckBox(
        "Beim Start von Quarn die Verbindungen wiederherstellen, die beim letzten Beenden bestanden", &form);
    auto* single = new TMultiCheckBox("Einzeilig", &form);
    single->SetMultiLine(false);
    layout->addWidget(box);
    layout->addWidget(single);
    form.setFixedWidth(220);
    // The form takes its height for the fixed width of 220, so the long caption can wrap.
    form.resize(220, form.heightForWidth(220));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const int line = box->fontMetrics().height();
    // At 220 pixels the caption takes at least two lines; at 2000 it fits on one.
    EXPECT_GE(box->height(), 2 * line);
    EXPECT_GE(box->height(), box->heightForWidth(box->width()));
    EXPECT_LT(box->heightForWidth(2000), 2 * line);
    // The click lands half a line above the bottom, on the caption's second line.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                      QPoint(box->width() / 2, box->height() - line / 2));
    EXPECT_TRUE(box->isChecked());
    single->setChecked(true);
    EXPECT_TRUE(test::SaveScreenshot(form, "controls_multicheckbox.png"));
}

// Ink of `image` inside `area`: pixels clearly darker than the white ground.
int Tinte(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // QRect bottom and right are inclusive, so the loops run up to them; a grey level
            // under 160 counts as ink.
            count += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        }
    }
    return count;
}

// The dots of "Ö" reach above the font's ascent; the caption must show them, not lose them to the top.
TEST(MultiCheckBox, MarksAboveCapitalsAreNotCut) {
    const QString zeichen = QString::fromUtf8("ÖÄÜ");
    QWidget form;
    QPalette weiss = form.palette();
    weiss.setColor(QPalette::Window, Qt::white);
    weiss.setColor(QPalette::WindowText, Qt::black);
    form.setPalette(weiss);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new TMultiCheckBox(zeichen, &form);
    layout->addWidget(box);
    form.resize(form.sizeHint());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage bild = box->grab().toImage();
    // The area starts past the indicator, so only the caption's ink is counted.
    const int links = box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 1;
    const int gezeigt = Tinte(bild, QRect(links, 0, bild.width() - links, bild.height()));

    // The same caption drawn with room all around.
    QImage frei(bild.width() * 2, bild.height() * 4, QImage::Format_RGB32);
    frei.fill(Qt::white);
    {
        QPainter painter(&frei);
        painter.setFont(box->font());
        painter.setPen(Qt::black);
        // The baseline sits twice the box height down in an image four times as tall, which leaves
        // room for the marks above.
        painter.drawText(QPoint(10, 2 * bild.height()), zeichen);
    }
    const int ganz = Tinte(frei, frei.rect());
    ASSERT_GT(ganz, 0);
    // At most 3 percent of the free drawing's ink may be missing: with 1000 pixels of ink, at
    // least 970 must show.
    EXPECT_GE(gezeigt, ganz * 97 / 100) << gezeigt << " of " << ganz;
}

TEST(PageControlKio, TabsAreButtonsAndSwitchThePages) {
    TPageControlKio pages;
    pages.addTab(new QWidget, "&Allgemein");
    pages.addTab(new QWidget, "&Farben");
    pages.resize(300, 120);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    QTabBar* bar = pages.findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    // Clicking the centre of the second tab switches to page 1.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_TRUE(pages.documentMode());
}

} // namespace
} // namespace quarn
