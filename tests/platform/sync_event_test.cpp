/*
 * Tests for the two kinds of event and for waiting on several handles at once. A manual-reset
 * event stays set for every waiter, while an auto-reset event is taken by exactly one wait. Waits
 * on events and on poll-style file descriptors share one index-returning call that gives
 * kWaitTimeout when nothing is ready. The two parameter tables spell out, case by case, what each
 * wait and state query must return. Timing checks go through ShortestRound, so one late wake-up on
 * a busy machine cannot fail a test. The signal test installs a do-nothing SIGUSR1 handler and
 * puts the previous one back at the end.
 */
#include "platform/Event.h"
#include "platform/WaitForAny.h"

#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace quarn {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

using test::msSince;

// Calls the predicate about every millisecond until it holds. It returns false once the limit has
// passed, so callers can ASSERT on the result instead of hanging. The predicate is checked before
// the clock, so a predicate that is already true wins even after the deadline.
template <typename Predicate> bool eventually(Predicate predicate, milliseconds limit = milliseconds(30000)) {
    const auto end = SteadyClock::now() + limit;
    while (!predicate()) {
        if (SteadyClock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// A busy machine may wake a waiter late in any one round, but a wait that starts its time-out again ends
// late in every round: runs `round`, which returns how long its wait took, until a round ends before
// `boundMs` or five have run, and returns the shortest.
template <typename Round> long long ShortestRound(Round round, long long boundMs) {
    // Starting at the maximum makes the loop condition true for the first round. For example, with
    // a bound of 3000 and rounds taking 3100 and then 2050, the loop stops after the second round
    // and returns 2050.
    long long shortest = std::numeric_limits<long long>::max();
    for (int i = 0; i < 5 && shortest >= boundMs; ++i) {
        shortest = std::min(shortest, round());
    }
    return shortest;
}

// A fresh pipe per test; pipe2 puts the read end in ends[0] and the write end in ends[1].
struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read.reset(ends[0]);
        write.reset(ends[1]);
    }
    FileDescriptor read;
    FileDescriptor write;
};

// firstWait and secondWait are the results expected from two successive zero time-out waits;
// firstWait is also what IsSet must report before them.
struct EventCase {
    const char* name;
    EventReset reset;
    bool initiallySet;
    int sets;
    bool firstWait;
    bool secondWait;
};

class EventStateTest : public ::testing::TestWithParam<EventCase> {};

// IsSet is checked twice and must give the same answer, then two Wait(0) calls show whether the
// first one consumed the signal. The final Reset must clear a manual event that the waits left
// set.
TEST_P(EventStateTest, WaitConsumesOnlyAnAutoResetSignal) {
    const EventCase& c = GetParam();
    Event event(c.reset, c.initiallySet);
    for (int i = 0; i < c.sets; ++i) {
        event.Set();
    }
    EXPECT_EQ(event.IsSet(), c.firstWait);
    EXPECT_EQ(event.IsSet(), c.firstWait) << "IsSet must not consume";
    EXPECT_EQ(event.Wait(0), c.firstWait);
    EXPECT_EQ(event.Wait(0), c.secondWait);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
}

// The lambda uses each case's name as the test name. In ManualSetTwice, for example, both waits
// succeed because a manual event stays set, while AutoSetOnce succeeds only once.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventStateTest,
    ::testing::Values(EventCase{"ManualUnset", EventReset::Manual, false, 0, false, false},
                      EventCase{"ManualInitiallySet", EventReset::Manual, true, 0, true, true},
                      EventCase{"ManualSetTwice", EventReset::Manual, false, 2, true, true},
                      EventCase{"AutoUnset", EventReset::Auto, false, 0, false, false},
                      EventCase{"AutoInitiallySet", EventReset::Auto, true, 0, true, false},
                      EventCase{"AutoSetOnce", EventReset::Auto, false, 1, true, false},
                      // Setting a set event changes nothing: one wait takes it all.
                      EventCase{"AutoSetThrice", EventReset::Auto, false, 3, true, false},
                      EventCase{"AutoInitiallySetAndSet", EventReset::Auto, true, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventTest, WaitOnAnUnsetEventLastsTheWholeTimeOut) {
    Event event(EventReset::Auto);
    const auto start = SteadyClock::now();
    // Expected to return false without ending early on an event nobody sets.
    EXPECT_FALSE(event.Wait(40));
    EXPECT_GE(msSince(start), 40);
}

TEST(EventTest, ManualResetReleasesEveryWaiter) {
    Event event(EventReset::Manual);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    // Threads may start waiting before or after the Set; a manual event stays set, so every
    // thread's wait succeeds and each join returns.
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kInfinite)) {
                ++released;
            }
        });
    }
    event.Set();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(event.IsSet());
}

TEST(EventTest, AutoResetReleasesExactlyOneWaiterPerSet) {
    Event event(EventReset::Auto);
    Event done(EventReset::Manual);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            // Index 0 means the auto event won and is counted. Setting the manual done event makes
            // the wait return 1, which ends every thread's loop.
            while (WaitForAny({event, done}, kInfinite) == 0) {
                ++released;
            }
        });
    }
    for (int round = 1; round <= 3; ++round) {
        event.Set();
        ASSERT_TRUE(eventually([&] { return released.load() == round; }));
        // The losers must have gone back to waiting instead of counting the same signal.
        std::this_thread::sleep_for(milliseconds(20));
        // After the 20 ms pause the count must still equal the round number, so at most one waiter
        // was released per Set.
        EXPECT_EQ(released.load(), round);
    }
    done.Set();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(released.load(), 3);
    // The third signal was taken by the last winner, so nothing is left set.
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, LosingWaiterWaitsOnlyForTheRestOfItsTimeOut) {
    // The signal comes at 1000 ms. The loser should time out at about 2000 ms from its own start,
    // whereas a restarted time-out would end near 3000 ms, the kTimeOutMs * 3 / 2 bound.
    static constexpr int kTimeOutMs = 2000;
    const auto round = [] {
        Event event(EventReset::Auto);
        std::array<long long, 2> elapsed{};
        std::array<bool, 2> result{};
        std::atomic<int> started{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i) {
            waiters.emplace_back([&, i] {
                // Timed from the thread's own start, which a busy machine may put off.
                const auto start = SteadyClock::now();
                ++started;
                // Each thread writes only its own slot, and the join below orders those writes
                // before the reads.
                result[i] = event.Wait(kTimeOutMs);
                elapsed[i] = msSince(start);
            });
        }
        // Both time-outs have run for half their time when the signal comes.
        EXPECT_TRUE(eventually([&] { return started.load() == 2; }));
        std::this_thread::sleep_for(milliseconds(kTimeOutMs / 2));
        event.Set();
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_NE(result[0], result[1]) << "exactly one waiter wins";
        const int loser = result[0] ? 1 : 0;
        // Losing the signal must not shorten the wait: the loser still waits its full time-out.
        EXPECT_GE(elapsed[loser], kTimeOutMs);
        return elapsed[loser];
    };
    // Started again at the signal it lost, it would end half a time-out later in every round.
    EXPECT_LT(ShortestRound(round, kTimeOutMs * 3 / 2), kTimeOutMs * 3 / 2)
        << "the loser started its time-out again";
}

TEST(EventTest, WhatTheSetterWroteIsVisibleToTheWaiter) {
    // A data race here would be reported by ThreadSanitizer.
    for (EventReset reset : {EventReset::Manual, EventReset::Auto}) {
        // payload is written before Set and read after Wait with no lock, so Set and Wait
        // themselves must order the two accesses.
        Event event(reset);
        int payload = 0;
        std::thread setter([&] {
            payload = 42;
            event.Set();
        });
        ASSERT_TRUE(event.Wait(kInfinite));
        EXPECT_EQ(payload, 42);
        setter.join();
    }
}

struct OrderCase {
    const char* name;
    // set gives the start state of each handle, expected is the index WaitForAny(…, 0) must
    // return, and setAfter is the state each handle must have afterwards.
    std::array<bool, 3> set; // handles: auto, manual, auto
    int expected;
    std::array<bool, 3> setAfter;
};

class WaitOrderTest : public ::testing::TestWithParam<OrderCase> {};

// In AutoBeforeAuto, the first and third events are set: index 0 wins, the first event is consumed
// and the third stays set. In ManualBeforeAuto, the manual second event wins and stays set, and
// the third is untouched.
TEST_P(WaitOrderTest, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
    const OrderCase& c = GetParam();
    Event first(EventReset::Auto, c.set[0]);
    Event second(EventReset::Manual, c.set[1]);
    Event third(EventReset::Auto, c.set[2]);
    EXPECT_EQ(WaitForAny({first, second, third}, 0), c.expected);
    EXPECT_EQ(first.IsSet(), c.setAfter[0]);
    EXPECT_EQ(second.IsSet(), c.setAfter[1]);
    EXPECT_EQ(third.IsSet(), c.setAfter[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitOrderTest,
    ::testing::Values(OrderCase{"None", {false, false, false}, kWaitTimeout, {false, false, false}},
                      OrderCase{"All", {true, true, true}, 0, {false, true, true}},
                      OrderCase{"ManualBeforeAuto", {false, true, true}, 1, {false, true, true}},
                      OrderCase{"AutoBeforeAuto", {true, false, true}, 0, {false, false, true}},
                      OrderCase{"OnlyLast", {false, false, true}, 2, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitForAnyTest, TimesOutAfterTheGivenTime) {
    Event event(EventReset::Manual);
    Pipe pipe;
    const auto start = SteadyClock::now();
    // Neither the event nor the empty pipe is ready, so after 50 ms the call returns kWaitTimeout
    // rather than an index.
    EXPECT_EQ(WaitForAny({event, WaitHandle::Fd(pipe.read.get(), POLLIN)}, 50), kWaitTimeout);
    EXPECT_GE(msSince(start), 50);
}

TEST(WaitForAnyTest, ReadableFileDescriptorEndsTheWait) {
    Event event(EventReset::Auto);
    Pipe pipe;
    std::thread writer([&] {
        // The delay lets the wait block before the byte arrives; index 1 is the descriptor.
        std::this_thread::sleep_for(milliseconds(20));
        EXPECT_EQ(::write(pipe.write.get(), "x", 1), 1);
    });
    EXPECT_EQ(WaitForAny({event, WaitHandle::Fd(pipe.read.get(), POLLIN)}, 60000), 1);
    writer.join();
    // Still readable: the wait leaves the data to its reader.
    EXPECT_EQ(WaitForAny({WaitHandle::Fd(pipe.read.get(), POLLIN)}, 0), 0);
}

TEST(WaitForAnyTest, ClosedPeerAndWritableEndAreReady) {
    Pipe pipe;
    // The write end of an empty pipe is writable at once.
    EXPECT_EQ(WaitForAny({WaitHandle::Fd(pipe.write.get(), POLLOUT)}, 0), 0);
    // Closing the only write end makes the read end report hang-up or end of file.
    pipe.write.reset();
    // End of file must end the wait too, or a reader would never learn that its peer is gone.
    EXPECT_EQ(WaitForAny({WaitHandle::Fd(pipe.read.get(), POLLIN)}, 1000), 0);
}

// An empty handler replaces SIGUSR1's default action, which ends the process, so a signal only
// interrupts the wait. sa_flags stays zero, so SA_RESTART is not set.
void ignoreSignal(int) {}

TEST(WaitForAnyTest, SignalDoesNotShortenTheWait) {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    static constexpr int kTimeOutMs = 2000;
    const auto round = [] {
        Event event(EventReset::Auto);
        std::atomic<bool> waiting{false};
        int result = 0;
        long long elapsed = 0;
        std::thread waiter([&] {
            const auto start = SteadyClock::now();
            waiting = true;
            result = WaitForAny({event}, static_cast<std::uint32_t>(kTimeOutMs));
            elapsed = msSince(start);
        });
        EXPECT_TRUE(eventually([&] { return waiting.load(); }));
        // Signals arrive at 400, 800, 1200 and 1600 ms, all inside the 2000 ms time-out, and the
        // wait must still end at kWaitTimeout.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(milliseconds(kTimeOutMs / 5));
            ::pthread_kill(waiter.native_handle(), SIGUSR1);
        }
        waiter.join();
        EXPECT_EQ(result, kWaitTimeout);
        EXPECT_GE(elapsed, kTimeOutMs);
        return elapsed;
    };
    // Restarting with the full time-out after the last signal would end after 1.8 time-outs in every
    // round.
    EXPECT_LT(ShortestRound(round, kTimeOutMs * 3 / 2), kTimeOutMs * 3 / 2)
        << "each interruption must continue with the remaining time";
    ::sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace
} // namespace quarn
