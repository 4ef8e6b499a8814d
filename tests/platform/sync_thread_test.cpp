/*
 * Tests the Thread wrapper: starting, naming, stop requests, joins with a time-out, detaching, the
 * destructor, and reporting of exceptions that leave a body. Bodies get their Thread object and
 * wait on its stop event through WaitForAny. HungBody gives a body that ignores stopping until it
 * is released and then keeps using its Thread object, so that use is checked after the owner is
 * gone. The exception handler is process-wide, and the fixture clears it after each test.
 */
#include "platform/Exception.h"
#include "platform/Thread.h"
#include "platform/WaitForAny.h"

#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pthread.h>

namespace quarn {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

using test::msSince;

// A body that ignores its stop event until `release` is set, then still uses its thread object.
struct HungBody {
    // Held through shared_ptr and copied into the body, so both events outlive the HungBody, the
    // Thread object and the test's scope.
    std::shared_ptr<Event> release = std::make_shared<Event>(EventReset::Manual);
    std::shared_ptr<Event> done = std::make_shared<Event>(EventReset::Manual);

    Thread::Body body() const {
        return [release = release, done = done](Thread& self) {
            // Only release ends this wait; the stop event is ignored.
            release->Wait(kInfinite);
            self.Messages().Post(ThreadMessage{});
            self.StopEvent().IsSet();
            // done is set only if every call on the thread object still works after release.
            if (self.IsCurrent() && !self.name().empty() && self.Messages().Peek(true)) {
                done->Set();
            }
        };
    }
};

TEST(ThreadTest, BodyRunsNamedOnItsOwnThreadAndStopsOnRequest) {
    std::string seenName;
    bool current = false;
    Thread thread("QuarnDeviceThread-1", [&](Thread& self) {
        // 16 bytes is the pthread name limit including the terminating NUL.
        char name[16] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        seenName = name;
        current = self.IsCurrent();
        WaitForAny({self.StopEvent()}, kInfinite);
    });
    EXPECT_FALSE(thread.IsRunning());
    thread.Start();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsCurrent());
    EXPECT_NE(thread.id(), std::thread::id());
    // Join(20) fails because the body is still blocked on its stop event.
    EXPECT_FALSE(thread.Join(20)) << "the body waits for its stop event";

    thread.RequestStop();
    ASSERT_TRUE(thread.Join(30000)) << "the stop request ends the body's wait";
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(seenName, "QuarnDeviceThre"); // the system keeps 15 characters
    EXPECT_TRUE(current);
}

TEST(ThreadTest, StartingTwiceIsAProgrammingErrorAndJoinBeforeStartSucceeds) {
    Thread thread("twice", [](Thread&) {});
    // Joining a thread that was never started succeeds at once.
    EXPECT_TRUE(thread.Join(0));
    thread.Start();
    EXPECT_THROW(thread.Start(), EAssertionFailed);
    EXPECT_TRUE(thread.Join(2000));
}

TEST(ThreadTest, DetachedWorkerFinishesSafelyAfterItsOwnerIsGone) {
    HungBody hung;
    {
        Thread thread("hung", hung.body());
        thread.Start();
        EXPECT_FALSE(thread.Join(30));
        // Detached after a failed join; the Thread object is destroyed at the closing brace while
        // its body is still blocked.
        thread.Detach();
        // After Detach the thread still runs, so Join(0) keeps failing and IsRunning stays true.
        EXPECT_FALSE(thread.Join(0));
        EXPECT_TRUE(thread.IsRunning());
    }
    // The body uses its thread object after the owner went away; ASan would report a use after free.
    hung.release->Set();
    EXPECT_TRUE(hung.done->Wait(5000));
}

TEST(ThreadTest, DestructorJoinsAWorkerThatStopsAndDetachesOneThatDoesNot) {
    auto stopped = std::make_shared<Event>(EventReset::Manual);
    {
        Thread obedient("obedient", [stopped](Thread& self) {
            WaitForAny({self.StopEvent()}, kInfinite);
            stopped->Set();
        });
        obedient.Start();
    }
    EXPECT_TRUE(stopped->IsSet()) << "the destructor asked for the stop and waited for it";

    HungBody hung;
    const auto start = SteadyClock::now();
    {
        Thread stubborn("stubborn", hung.body());
        stubborn.Start();
    }
    // The body waits until released: a destructor that waited for it would never have returned.
    EXPECT_LT(msSince(start), 30000) << "the destructor must not wait for ever";
    // The destructor has returned while the body is still blocked.
    EXPECT_FALSE(hung.done->IsSet());
    hung.release->Set();
    EXPECT_TRUE(hung.done->Wait(5000));
}

class ThreadExceptionTest : public ::testing::Test {
protected:
    // Resets the global handler so no later test calls a lambda whose captured locals are gone.
    void TearDown() override { Thread::SetUnhandledExceptionHandler(nullptr); }
};

TEST_F(ThreadExceptionTest, ExceptionLeavingTheBodyReachesTheHandler) {
    struct Report {
        std::string thread;
        std::string what;
    };
    std::mutex mutex;
    std::vector<Report> reports;
    // Two threads may report at once, hence the mutex around reports.
    Thread::SetUnhandledExceptionHandler([&](std::exception_ptr error, const std::string& threadName) {
        std::string what = "not a std::exception";
        // Rethrowing sorts the error: a std::exception gives its what(), and the thrown int
        // reaches catch (...) and keeps the default text.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        const std::lock_guard lock(mutex);
        reports.push_back({threadName, what});
    });

    Thread failing("failing", [](Thread&) { throw std::runtime_error("boom"); });
    Thread odd("odd", [](Thread&) { throw 42; });
    failing.Start();
    odd.Start();
    ASSERT_TRUE(failing.Join(5000));
    ASSERT_TRUE(odd.Join(5000));
    EXPECT_FALSE(failing.IsRunning());

    const std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& report : reports) {
        EXPECT_EQ(report.what, report.thread == "failing" ? "boom" : "not a std::exception") << report.thread;
    }
}

TEST_F(ThreadExceptionTest, WithoutAWorkingHandlerTheExceptionIsWrittenToStderr) {
    // One case with no handler and one with a handler that throws; both must fall back to stderr
    // with the thread's name and message.
    const std::optional<Thread::ExceptionHandler> handlers[] = {
        std::nullopt, Thread::ExceptionHandler([](std::exception_ptr, const std::string&) {
            throw std::logic_error("report failed");
        })};
    for (const auto& handler : handlers) {
        Thread::SetUnhandledExceptionHandler(handler.value_or(nullptr));
        Thread thread("lonely", [](Thread&) { throw std::runtime_error("nobody listens"); });
        ::testing::internal::CaptureStderr();
        thread.Start();
        // Joined before the capture ends so the worker's output is inside it, and asserted only
        // after capture stops so a failure does not leave stderr captured.
        const bool joined = thread.Join(5000);
        const std::string written = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(joined);
        EXPECT_NE(written.find("lonely"), std::string::npos) << written;
        EXPECT_NE(written.find("nobody listens"), std::string::npos) << written;
    }
}

} // namespace
} // namespace quarn
