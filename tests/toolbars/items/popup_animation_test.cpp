// The pop-up animation: its worker's steps, every way it ends, and the window it leaves behind.
#include "support/RunEvents.h"
#include "toolbars/items/TTKPopupAnimation.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quarn {
namespace {

using test::RunEventsUntil;

// A pop-up that counts the animation's end.
class Popup : public QWidget {
public:
    // The fixed geometry covers x 300 to 419 and y 200 to 289. The cursor at (10, 10) lies outside
    // this area, and the point (350, 240) lies inside it.
    Popup() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) { setGeometry(300, 200, 120, 90); }
    int done = 0;

protected:
    // Each animation-done event is counted and consumed, so QWidget never sees it. All other
    // events go on to the base class.
    bool event(QEvent* event) override {
        if (event->type() == AnimationDoneEventType()) {
            ++done;
            return true;
        }
        return QWidget::event(event);
    }
};

class Animation : public ::testing::Test {
protected:
    // Every test starts with the cursor outside the pop-up, because moving it inside ends the
    // animation early, as the mouse test checks.
    Animation() { QCursor::setPos(10, 10); }
    // Every test gets its animation through Instance(), so each run is finished on teardown. This
    // keeps a run that one test leaves going from reaching the next test.
    ~Animation() override { animation.Finish(); }
    TTKPopupAnimation& animation = TTKPopupAnimation::Instance();
};

TEST_F(Animation, ADurationOfZeroShowsTheWindowAtOnce) {
    Popup popup;
    // With a duration of 0 the window shows fully at once, and no worker is started.
    animation.Start(popup, 0, true, 0);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(animation.Running());
    EXPECT_FALSE(animation.WorkerAlive());
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 1.0);
}

TEST_F(Animation, AFadeStepsUpAndEndsWithTheDoneEventAndNoThreadLeft) {
    Popup popup;
    QElapsedTimer clock;
    clock.start();
    animation.Start(popup, 150, true, 0);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(animation.Running());
    int highest = 0;
    // On each pass of the event loop the largest Step() value is kept, until the done event
    // arrives.
    ASSERT_TRUE(RunEventsUntil([&] {
        highest = std::max(highest, animation.Step());
        return popup.done > 0;
    }));
    // The 150 ms duration is checked against looser bounds, at least 100 ms elapsed and a step
    // above 100, so that the checks tolerate timer slack.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_GT(highest, 100);
    EXPECT_FALSE(animation.Running());
    EXPECT_FALSE(animation.WorkerAlive());
    EXPECT_EQ(popup.done, 1);
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 1.0);
}

TEST_F(Animation, ASlideMovesTheVisiblePartInAndClearsTheMaskAtTheEnd) {
    Popup popup;
    animation.Start(popup, 400, false, tkad::Downwards);
    EXPECT_FALSE(popup.mask().isEmpty());
    EXPECT_LT(popup.mask().boundingRect().height(), 10) << "a downward slide starts from the top edge";
    // The mask follows the worker's steps on the GUI thread, later on a busy machine: look at every mask
    // it gets on the way rather than at the one a given step left.
    std::vector<QRect> masks;
    ASSERT_TRUE(RunEventsUntil([&] {
        // Only masks that change are recorded, so repeated looks at the same mask do not count
        // twice.
        if (!popup.mask().isEmpty() && (masks.empty() || masks.back() != popup.mask().boundingRect())) {
            masks.push_back(popup.mask().boundingRect());
        }
        return popup.done > 0;
    }));
    EXPECT_TRUE(popup.mask().isEmpty());
    ASSERT_FALSE(masks.empty());
    EXPECT_TRUE(std::all_of(masks.begin(), masks.end(), [](const QRect& r) { return r.top() == 0; }));
    // The comparison uses less-than, so equal heights in a row still pass; what must hold is that
    // the height never shrinks.
    EXPECT_TRUE(std::is_sorted(masks.begin(), masks.end(), [](const QRect& a, const QRect& b) {
        return a.height() < b.height();
    })) << "the visible part only grows, from the top edge down";
}

TEST_F(Animation, MovingTheMouseIntoTheWindowShowsItFullyAtOnce) {
    Popup popup;
    // The 5000 ms duration means the animation can end within the test only through the cursor.
    // Waiting for the first nonzero step makes sure the worker has begun before the cursor moves.
    animation.Start(popup, 5000, true, 0);
    ASSERT_TRUE(RunEventsUntil([&] { return animation.Step() > 0; }));
    QCursor::setPos(350, 240);
    ASSERT_TRUE(RunEventsUntil([&] { return popup.done > 0; }, 30000));
    EXPECT_FALSE(animation.WorkerAlive());
    EXPECT_DOUBLE_EQ(popup.windowOpacity(), 1.0);
}

TEST_F(Animation, HidingFreeingOrStartingAnotherEndsTheRunningOne) {
    Popup first;
    animation.Start(first, 5000, true, 0);
    // Hiding the window ends the animation at once: the done event arrives synchronously, and the
    // worker is gone.
    first.hide();
    EXPECT_EQ(first.done, 1);
    EXPECT_FALSE(animation.WorkerAlive());

    Popup second;
    animation.Start(second, 5000, false, tkad::Leftwards);
    Popup third;
    // Starting the third pop-up ends the second one, which gets its done event and loses its slide
    // mask.
    animation.Start(third, 5000, false, tkad::Upwards);
    EXPECT_EQ(second.done, 1);
    EXPECT_TRUE(second.mask().isEmpty());

    auto fourth = std::make_unique<Popup>();
    animation.Start(*fourth, 5000, true, 0);
    EXPECT_EQ(third.done, 1);
    // Freeing the window while it animates stops the run without a done event ever reaching it.
    fourth.reset();
    EXPECT_FALSE(animation.Running());
    EXPECT_FALSE(animation.WorkerAlive());
    // Late steps of the ended animations find nothing to do.
    RunEventsUntil([] { return false; }, 50);
}

} // namespace
} // namespace quarn
