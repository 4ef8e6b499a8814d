/*
 * Tests the hint window on its own and the hint manager that shows it for widgets with tooltips.
 * THintWindowKio is checked for its size, its plain background and a saved screenshot. The
 * HintManagerTest fixture registers that window class and builds a manager plus a form with two
 * buttons that have tooltips and a label without one. TearDown drops the manager, closes any
 * channel hint and resets the window class, so no global state carries into the next test. Shown
 * and MsUntilShown poll the manager's window for a visible hint.
 */
#include "Screenshot.h"
#include "controls/HintManager.h"
#include "controls/HintWindowKio.h"
#include "foundation/HintWindowU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quarn {
namespace {

const QString kText = QStringLiteral("DB0ABC DB0XYZ\nName: Otto, Verbunden seit 12:34");

TEST(HintWindowKio, TheSizeIsTheWrappedTextPlusTenByFive) {
    THintWindowKio window(2);
    const QFontMetrics metrics(window.font());
    // Wraps within 600 pixels under a tall height limit, so only the width bounds the text.
    const QRect text = metrics.boundingRect(QRect(0, 0, 600, 0x7FFF), Qt::TextWordWrap, kText);
    // The hint rectangle adds 10 pixels of width and 5 of height to the text's wrapped size.
    EXPECT_EQ(window.CalcHintRect(600, kText).size(), text.size() + QSize(10, 5));

    // A narrow maximum wraps the text onto more lines.
    const QRect narrow = window.CalcHintRect(80, kText);
    // The width stays within the 80-pixel maximum plus the 10 added.
    EXPECT_LE(narrow.width(), 80 + 10);
    EXPECT_GT(narrow.height(), window.CalcHintRect(600, kText).height());
}

TEST(HintWindowKio, AScreenOfFewColoursShowsThePlainHintColour) {
    THintWindowKio plain(0);
    THintWindowKio pictured(2);
    // Built with 0 the window has no background, built with 2 it has one.
    EXPECT_FALSE(plain.HasBackground());
    EXPECT_TRUE(pictured.HasBackground());

    plain.ActivateHint(plain.CalcHintRect(300, "Hinweis").translated(40, 40), "Hinweis");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const QImage image = plain.grab().toImage();
    // A pixel three in from the bottom right corner shows the palette's tooltip base colour.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3),
              QToolTip::palette().color(QPalette::ToolTipBase));
    // Showing the hint does not make it the active window.
    EXPECT_FALSE(plain.isActiveWindow());
}

TEST(HintWindowKio, ScreenshotOfAChannelHint) {
    QWidget backdrop;
    backdrop.resize(340, 110);
    auto* layout = new QVBoxLayout(&backdrop);
    layout->addWidget(new QLabel("Kanal 3", &backdrop));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    THintWindowKio window(2);
    // The rectangle is moved to a point on the backdrop in global coordinates, since the hint is a
    // top-level window.
    window.ActivateHint(window.CalcHintRect(640, kText).translated(backdrop.mapToGlobal(QPoint(10, 30))),
                        kText);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(test::SaveScreenshot(window, "controls_hint.png"));
}

class HintManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHintWindowKio();
        // The first argument is the pause before a hint shows; the first test expects at least 100
        // of these 150 milliseconds.
        manager = std::make_unique<THintManager>(150, 20, 600);
        auto* layout = new QVBoxLayout(&form);
        first = new QPushButton("Verbinden", &form);
        // Text after '|' is not part of the hint; the first test expects only the part before it.
        first->setToolTip("Verbindet den Kanal|Baut eine Verbindung auf");
        second = new QPushButton("Trennen", &form);
        second->setToolTip("Trennt die Verbindung");
        plain = new QLabel("ohne Hinweis", &form);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(plain);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void TearDown() override {
        manager.reset();
        CloseChannelHint();
        SetHintWindowClass({});
    }

    bool Shown() const { return manager->Window() != nullptr && manager->Window()->HintShown(); }
    // Milliseconds until the hint shows, or -1 when it did not within `limit`.
    int MsUntilShown(int limit = 30000) {
        QElapsedTimer timer;
        timer.start();
        // qWaitFor processes events while it polls, so the manager's timers run during the wait.
        return QTest::qWaitFor([&] { return Shown(); }, limit) ? static_cast<int>(timer.elapsed()) : -1;
    }

    QWidget form;
    std::unique_ptr<THintManager> manager;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QLabel* plain = nullptr;
};

TEST_F(HintManagerTest, AHintShowsAfterThePauseInTheProgramsOwnWindowAndHidesLater) {
    QTest::mouseMove(first, QPoint(5, 5));
    const int waited = MsUntilShown();
    EXPECT_GE(waited, 100);
    EXPECT_EQ(manager->Window()->HintText(), "Verbindet den Kanal");
    // A top-level window sits just below the pointer, so the hint is a window of the program, and
    // the system tooltip stays hidden.
    EXPECT_NE(QApplication::topLevelAt(QCursor::pos() + QPoint(4, 30)), nullptr);
    EXPECT_FALSE(QToolTip::isVisible());
    // The hint later hides by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Shown(); }, 30000));
}

TEST_F(HintManagerTest, MovingOnWhileAHintShowsTakesOnlyTheShortPause) {
    // A long pause far from the short one, and a hint that stays up: a busy machine cannot blur them.
    constexpr int kPause = 3000;
    manager = std::make_unique<THintManager>(kPause, 20, 600000);
    // Where no other test left the pointer: a move to the same place is no move.
    QTest::mouseMove(first, QPoint(9, 7));
    // The first hint takes the full pause; the second takes only the shorter one, because a hint
    // is still up.
    ASSERT_GE(MsUntilShown(), 0);
    QTest::mouseMove(second, QPoint(5, 5));
    const int waited = MsUntilShown();
    ASSERT_GE(waited, 0);
    EXPECT_LT(waited, kPause);
    EXPECT_EQ(manager->Window()->HintText(), "Trennt die Verbindung");

    QTest::mouseMove(plain, QPoint(5, 5));
    // Moving onto a widget without a tooltip hides the shown hint at once.
    EXPECT_FALSE(Shown());
}

TEST_F(HintManagerTest, AClickHidesTheHintAndANewHintClosesTheChannelsHint) {
    // A channel hint is placed just below the form.
    ShowChannelHint(form.mapToGlobal(QPoint(0, form.height() + 3)), "Kanal 1: DB0ABC", 640);
    ASSERT_NE(ChannelHint(), nullptr);
    EXPECT_TRUE(ChannelHint()->HintShown());

    QTest::mouseMove(first, QPoint(5, 5));
    ASSERT_GE(MsUntilShown(), 0);
    // Showing a manager hint closed the channel hint.
    EXPECT_EQ(ChannelHint(), nullptr);

    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A click on the widget hides the hint right away.
    EXPECT_FALSE(Shown());
}

// The pause ends while another window is active: nothing shows. The pointer resting there when its
// window becomes active gets the hint without a move.
TEST_F(HintManagerTest, APointerRestingOverAButtonGetsItsHintWhenTheWindowBecomesActive) {
    QWidget other;
    other.resize(100, 50);
    // A second window, placed beyond the form's bottom right corner, is activated first.
    other.move(form.frameGeometry().bottomRight() + QPoint(50, 50));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::mouseMove(first, QPoint(5, 5));
    // The pointer must really be over the button, or the later check would prove nothing.
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), first);
    QTest::qWait(400); // past the pause
    EXPECT_FALSE(Shown()) << "not over an inactive window";

    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // No further mouse move is made; the activation alone brings the hint.
    EXPECT_GE(MsUntilShown(), 0) << "resting there as the window became active";
}

} // namespace
} // namespace quarn
