// What waits in the run loop and what does not: the pause only for a TNC with nothing more, a queued
// line or a thread message served between two exchanges of a round, "@B" only for a link with data.
#include "HostmodeLoopFixture.h"
#include "hostmode/LoopExchanges.h"
#include "support/Elapsed.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

// A device running its own loop on its thread (real cycles, real pauses by the program clock).
class LoopThread {
public:
    explicit LoopThread(TncSimCore& core, SimTiming timing = SimTiming::Instant)
        : device(std::make_shared<LoopDevice>(core, timing)) {
        device->calls = kLoopCalls;
        device->Init();
    }
    ~LoopThread() {
        device->DeInit();
        for (int c = 0; c < TGeraetHostmode::kKanaele; ++c) {
            device->KanalFreigeben(c);
        }
    }
    std::shared_ptr<LoopDevice> device;
};

TEST_F(LoopTest, ThePauseComesOnlyWhenTheTncHasNothingMore) {
    // The program clock stands still: every cycle after a pause would wait for ever.
    ManualClock clock;
    const ScopedClock scoped(clock);
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended poll" : "standard poll");
        TncSimCore core(LoopTnc(extended));
        ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB"));
        std::string sent;
        for (int i = 0; i < 30; ++i) {
            const std::string frame = "frame " + std::to_string(i) + "\r";
            ASSERT_TRUE(core.RemoteData(1, frame)); // more than four cycles' 7 polls
            sent += frame;
        }
        LoopThread loop(core);
        ASSERT_TRUE(WaitFor([&] { return core.Channel(1).pendingData == 0; }, 5000))
            << core.Channel(1).pendingData << " frames still wait in the TNC";
        const auto link = Fake(loop.device->GetKanalVerbindung(1));
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(WaitFor([&] { return link->Empfangen() == sent; }));
        // Nothing more: now the loop pauses, and with the clock standing it asks nothing more.
        ASSERT_TRUE(WaitFor([&] { return loop.device->ImPause(); }));
        const std::size_t quiet = core.Received().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(core.Received().size(), quiet);
        EXPECT_FALSE(loop.device->GetMehrArbeit());
    }
}

TEST_F(LoopTest, AQueuedLineEndsThePauseAndGoesOut) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    TncSimCore core(LoopTnc(true));
    ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB"));
    LoopThread loop(core);
    ASSERT_TRUE(WaitFor([&] { return loop.device->GetKanalVerbindung(1) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return loop.device->ImPause(); }));
    const std::size_t before = core.Received().size();
    Fake(loop.device->GetKanalVerbindung(1))->SendText("#OK#\r");
    EXPECT_TRUE(WaitFor([&] { return core.CountInformation("#OK#\r", 1) == 1; }, 2000))
        << "the line waited for the program clock";
    // "L", "@B" and the frame: nothing else came first.
    EXPECT_LE(FirstFrame(core, before, [](const ReceivedFrame& f) { return !f.command; }),
              static_cast<int>(before) + 3);
}

// A monitor that keeps channel 0 busy for 20 polls a cycle, with an exchange taking a few milliseconds.
TEST_F(LoopTest, ALineAndAThreadMessageGoOutBetweenTwoPollsOfARound) {
    TncSimConfig config = LoopTnc(false, 40);
    config.exchangeDelayMs = 4;
    TncSimCore core(config);
    ASSERT_TRUE(core.IncomingConnect(5, "DL2BBB"));
    LoopThread loop(core, SimTiming::Real);
    ASSERT_TRUE(WaitFor([&] { return loop.device->GetKanalVerbindung(5) != nullptr; }));
    struct Row {
        const char* name;
        std::function<void()> ask;
        std::function<bool(const ReceivedFrame&)> sent;
        bool echoExpected; // channel 0's reading ends with it
    };
    const std::vector<Row> rows = {
        {"a line", [&] { Fake(loop.device->GetKanalVerbindung(5))->SendText("#ABORT#\r"); },
         [](const ReceivedFrame& f) { return !f.command && f.data == "#ABORT#\r"; }, true},
        {"a disconnect", [&] { loop.device->PostMessage(msg_trennen, 5); },
         [](const ReceivedFrame& f) { return f.command && f.channel == 5 && f.data == "D"; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < 60; ++i) {
            core.Monitor("fm DL7MON to CQ ctl UI^ pid F0", "beacon " + std::to_string(i));
        }
        // Once channel 0 is being read, the request comes.
        const int polls = core.CountCommand("G", 0);
        ASSERT_TRUE(WaitFor([&] { return core.CountCommand("G", 0) >= polls + 2; }));
        const std::size_t asked = core.Received().size();
        row.ask();
        ASSERT_TRUE(WaitFor([&] { return FirstFrame(core, asked, row.sent) >= 0; }, 5000));
        const int sent = FirstFrame(core, asked, row.sent);
        // Within a few exchanges ("L" and "@B" for the line), while channel 0 still had frames to give.
        EXPECT_LE(sent - static_cast<int>(asked), 4);
        const int nextChannel =
            FirstFrame(core, asked, [](const ReceivedFrame& f) { return f.channel == 1; });
        EXPECT_TRUE(nextChannel < 0 || sent < nextChannel) << "it waited for the round";
        if (row.echoExpected) {
            const auto next = static_cast<std::size_t>(sent) + 1;
            ASSERT_TRUE(WaitFor([&] { return core.Received().size() > next; }));
            const ReceivedFrame after = core.Received()[next];
            EXPECT_FALSE(after.command && after.channel == 0 && after.data == "G")
                << "the monitor went on being read while the echo was on its way";
        }
    }
}

// From the line to its echo the TNC is asked only what the next step needs: the counts, the buffers and
// the frame at once, then the rest of the round (one short look at the monitor) and the status pass,
// then the poll that names the link and the link's poll. The monitor's reports, waiting all along, come
// after the echo and every one of them arrives.
TEST_F(LoopTest, ALinesEchoIsReadBeforeTheMonitorReportsThatWaitWithIt) {
    TncSimCore core(LoopTnc(true));
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
        for (int i = 0; i < 6; ++i) {
            core.Monitor("fm DL7MON to CQ ctl UI^ pid F0", "beacon " + std::to_string(i));
        }
        std::size_t typed = 0;
        d.onFrame = [&](int channel, bool command, std::string_view data) {
            if (channel == 255 && typed == 0) {
                typed = core.Received().size();
                link->SendText("ping\r");
            } else if (channel == 1 && !command) {
                EXPECT_TRUE(core.RemoteData(1, data));
            }
        };
        for (int cycle = 0; cycle < 4 && link->Empfangen() != "ping\r"; ++cycle) {
            d.Zyklus();
        }
        ASSERT_EQ(link->Empfangen(), "ping\r");
        EXPECT_EQ(Exchanges(core, typed, 8),
                  (std::vector<std::string>{"255 G", "1 L", "1 @B", "1 info ping\r", "0 G", "1 L", "255 G",
                                            "1 G"}));

        d.onFrame = nullptr;
        for (int cycle = 0; cycle < 20 && core.Channel(0).pendingData + core.Channel(0).pendingStatus > 0;
             ++cycle) {
            d.Zyklus();
        }
        const std::vector<TMonitorFrame> shown = d.Frames();
        ASSERT_EQ(shown.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(shown[static_cast<std::size_t>(i)].information, "beacon " + std::to_string(i));
        }
    });
}

// Reports the monitor put off for a link that kept sending get a full read now and then; not in the
// round in which a line went out between two channels: its echo comes first, the monitor gets a look.
TEST_F(LoopTest, ALinesEchoDoesNotWaitBehindTheMonitorsPutOffFullRead) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    TncSimCore core(LoopTnc(true));
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
        for (int i = 0; i < 40; ++i) {
            core.Monitor("fm DL7MON to CQ ctl UI^ pid F0", "beacon " + std::to_string(i));
        }
        link->SendText("first\r");
        d.Zyklus(); // the frame goes out and the monitor's read is cut short: its reports are put off
        ASSERT_EQ(core.CountInformation("first\r", 1), 1);
        clock.Advance(TGeraetHostmode::kMonitorAufschubMs);
        std::size_t typed = SIZE_MAX;
        d.onFrame = [&](int channel, bool, std::string_view) {
            if (channel == 255 && typed == SIZE_MAX) {
                typed = core.Received().size();
                link->SendText("ping\r");
            }
        };
        d.Zyklus();
        d.onFrame = nullptr;
        ASSERT_NE(typed, SIZE_MAX);
        const std::vector<std::string> x = Exchanges(core, typed);
        const auto sent = std::find(x.begin(), x.end(), "1 info ping\r");
        ASSERT_NE(sent, x.end());
        EXPECT_LE(std::count(sent, x.end(), "0 G"), 1) << "the monitor was read in full before the echo";
    });
}

// Maxframe and FRACK only show: a line typed while Maxframe is asked goes out before FRACK is, and
// FRACK still comes.
TEST_F(LoopTest, ALineTypedWhileMaxframeIsAskedGoesOutBeforeFrack) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    TncSimCore core(LoopTnc());
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
        clock.Advance(TGeraetHostmode::kStatusIntervallMs);
        const int frackBefore = core.CountCommand("F", 1);
        d.onFrame = [&](int channel, bool command, std::string_view data) {
            if (channel == 1 && command && data == "O") {
                link->SendText("#ABORT#\r");
            }
        };
        for (int cycle = 0; cycle < 2 && core.CountInformation("#ABORT#\r", 1) == 0; ++cycle) {
            d.Zyklus();
        }
        ASSERT_EQ(core.CountInformation("#ABORT#\r", 1), 1);
        EXPECT_EQ(core.CountCommand("F", 1), frackBefore) << "FRACK went before the line or with it";
        // The link's frame is on its way from now on: FRACK waits for that a while, not for ever.
        clock.Advance(TGeraetHostmode::kStatusAufschubMs);
        for (int cycle = 0; cycle < 3 && core.CountCommand("F", 1) == frackBefore; ++cycle) {
            d.Zyklus();
        }
        ASSERT_EQ(core.CountCommand("F", 1), frackBefore + 1) << "FRACK never came";
        const std::vector<ReceivedFrame> frames = core.Received();
        const auto last = [&](const std::function<bool(const ReceivedFrame&)>& match) {
            return std::find_if(frames.rbegin(), frames.rend(), match) - frames.rbegin();
        };
        EXPECT_GT(last([](const ReceivedFrame& f) { return f.command && f.channel == 1 && f.data == "O"; }),
                  last([](const ReceivedFrame& f) { return !f.command && f.data == "#ABORT#\r"; }));
        EXPECT_GT(last([](const ReceivedFrame& f) { return !f.command && f.data == "#ABORT#\r"; }),
                  last([](const ReceivedFrame& f) { return f.command && f.channel == 1 && f.data == "F"; }));
    });
}

TEST_F(LoopTest, AConnectBeingSetUpIsAskedForItsReportBetweenTheChannelsOfARound) {
    TncSimConfig config = LoopTnc(false, 40);
    config.exchangeDelayMs = 4;
    TncSimCore core(config);
    LoopThread loop(core, SimTiming::Real);
    // A round has just begun: channel 1 was asked.
    const int rounds = core.CountCommand("G", 1);
    ASSERT_TRUE(WaitFor([&] { return core.CountCommand("G", 1) > rounds; }));
    const std::size_t start = core.Received().size();
    const auto connection = Outgoing(*loop.device, 40, "DL2BBB");
    ASSERT_TRUE(core.IncomingConnect(40, "DL2BBB")); // the TNC reports "CONNECTED to" there
    ASSERT_TRUE(WaitFor([&] { return connection->GetState() == 3; }));
    const int report = FirstFrame(core, start, [](const ReceivedFrame& f) { return f.channel == 40; });
    const int roundEnd = FirstFrame(core, start, [](const ReceivedFrame& f) { return f.channel == 39; });
    EXPECT_TRUE(roundEnd < 0 || report < roundEnd) << "the report waited for the round";
}

TEST_F(LoopTest, BIsAskedOnlyOfALinkWithDataToSend) {
    TncSimCore core(LoopTnc());
    Run(core, [&](LoopDevice& d) {
        ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB"));
        for (int i = 0; i < 3; ++i) {
            d.Zyklus();
        }
        EXPECT_EQ(core.CountCommand("L", 1), 3);
        EXPECT_EQ(core.CountCommand("@B", 1), 0);
        Fake(d.GetKanalVerbindung(1))->SendText("hello\r");
        d.Zyklus();
        EXPECT_EQ(core.CountCommand("@B", 1), 1);
        EXPECT_EQ(core.CountInformation("hello\r", 1), 1);
        d.Zyklus();
        EXPECT_EQ(core.CountCommand("@B", 1), 1); // sent: nothing more to ask for
    });
}

// A line typed into a quiet link goes out right after the exchange it was typed during, behind its own
// visit's "L" and "@B"; a few frames of the peer waiting are read after it.
TEST_F(LoopTest, ALineTypedIntoAQuietLinkGoesOutAtTheNextGapOfItsRound) {
    struct Row {
        const char* name;
        std::function<void(TncSimCore&)> meanwhile; // before the line is typed
        std::vector<std::string> expected;          // from the exchange the line was typed during on
    };
    const std::vector<Row> rows = {
        {"quiet", [](TncSimCore&) {}, {"255 G", "1 L", "1 @B", "1 info two\r"}},
        {"data of the peer waiting",
         [](TncSimCore& core) { EXPECT_TRUE(core.RemoteData(1, "hi\r")); },
         {"255 G", "1 L", "1 @B", "1 info two\r", "1 G"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TncSimCore core(LoopTnc(true));
        MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
            link->SendText("one\r");
            for (int cycle = 0; cycle < 3; ++cycle) {
                d.Zyklus();
            }
            ASSERT_EQ(core.CountInformation("one\r", 1), 1);
            row.meanwhile(core);
            std::size_t typed = 0;
            d.onFrame = [&](int channel, bool, std::string_view) {
                if (channel == 255 && typed == 0) {
                    typed = core.Received().size();
                    link->SendText("two\r");
                }
            };
            d.Zyklus();
            d.onFrame = nullptr;
            EXPECT_EQ(Exchanges(core, typed, row.expected.size()), row.expected);
        });
    }
}

} // namespace
} // namespace quarn::test
