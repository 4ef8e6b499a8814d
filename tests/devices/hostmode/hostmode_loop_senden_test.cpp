// The data a link sends goes out only in the status pass, each batch right behind that pass's "L" and
// "@B" on its channel: wherever in the cycle a line was typed, while a report that ends the link waits
// in the TNC, at 300 free buffers, and with more lines pasted than the window holds.
#include "HostmodeLoopFixture.h"
#include "hostmode/LoopExchanges.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

std::string Sent(const TncSimCore& core, int channel) {
    std::string sent;
    for (const ReceivedFrame& frame : core.Received()) {
        if (frame.channel == channel && !frame.command) {
            sent += frame.data;
        }
    }
    return sent;
}

// In standard poll the status pass follows the round's last poll, that of channel 0: the information
// frames on channel 1 whose visit ("L", the reading of what waited there and "L" again, "@B") did not
// come right after a "0 G".
std::vector<std::size_t> FramesOutsideTheStatusPass(const TncSimCore& core) {
    const std::vector<std::string> x = Exchanges(core, 0);
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].rfind("1 info ", 0) != 0 || (i > 0 && x[i - 1].rfind("1 info ", 0) == 0)) {
            continue; // not a batch's first frame
        }
        std::size_t k = i >= 2 ? i - 2 : 0; // the "L" before "@B"
        while (k > 0 && x[k - 1] == "1 G") {
            --k;
        }
        if (k > 0 && x[k] == "1 G" && x[k - 1] == "1 L") {
            --k; // the visit's first "L", before the reading
        }
        if (k == 0 || x[k - 1] != "0 G") {
            outside.push_back(i);
        }
    }
    return outside;
}

struct TypedAtRow {
    const char* exchange; // the line is typed while this exchange ("channel command") is on its way
    bool extended;
};

// The peer echoes every frame and keeps a few frames of its own and the monitor busy, so that the
// line finds traffic wherever it is typed. The clock moves on so that "O" and "F" are asked too.
TEST_F(LoopTest, EveryFrameFollowsAFreshLAndBWhereverTheLineIsTyped) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    const std::vector<TypedAtRow> rows = {
        {"255 G", true}, {"1 G", true},  {"1 L", true}, {"1 O", true}, {"1 F", true},
        {"1 G", false},  {"0 G", false}, {"1 L", false}, {"1 @B", false},
    };
    for (const TypedAtRow& row : rows) {
        SCOPED_TRACE(std::string(row.exchange) + (row.extended ? " extended" : " standard"));
        TncSimCore core(LoopTnc(row.extended));
        MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
            link->SendText("first\r"); // "@B" has been asked once
            std::size_t typed = SIZE_MAX;
            d.onFrame = [&](int channel, bool command, std::string_view data) {
                if (!command && channel == 1) {
                    EXPECT_TRUE(core.RemoteData(1, data));
                    return;
                }
                const std::string exchange = std::to_string(channel) + " " + std::string(data);
                // "@B" is asked only while a line waits: the line is typed during the first one's.
                const bool firstOut = core.CountInformation("first\r", 1) == 1;
                if (typed == SIZE_MAX && command && exchange == row.exchange &&
                    (firstOut || exchange == "1 @B")) {
                    typed = core.Received().size();
                    for (int i = 0; i < 3; ++i) {
                        core.RemoteData(1, "more\r");
                        core.Monitor("fm DL7MON to CQ ctl UI^ pid F0", "beacon");
                    }
                    link->SendText("typed\r");
                }
            };
            for (int cycle = 0; cycle < 12 && core.CountInformation("typed\r", 1) == 0; ++cycle) {
                clock.Advance(TGeraetHostmode::kStatusIntervallMs);
                d.Zyklus();
            }
            d.onFrame = nullptr;
            ASSERT_NE(typed, SIZE_MAX) << "the exchange never came";
            EXPECT_EQ(Sent(core, 1), "first\rtyped\r");
            EXPECT_EQ(FramesWithoutFreshCounts(core, 0), std::vector<std::string>{});
            // The typed line's own "L" came after it was typed (or, typed while "@B" was on its way,
            // right before that "@B", whose pass takes it with the first line).
            if (!row.extended) {
                EXPECT_EQ(FramesOutsideTheStatusPass(core), std::vector<std::size_t>{});
            }
            const bool duringB = std::string_view(row.exchange) == "1 @B";
            EXPECT_EQ(FramesWithoutFreshCounts(core, duringB ? typed - 1 : typed), std::vector<std::string>{});
            EXPECT_GE(FirstFrame(core, duringB ? typed - 1 : typed,
                                 [](const ReceivedFrame& f) { return !f.command && f.data == "typed\r"; }),
                      0);
        });
    }
}

struct ReportRow {
    const char* name;
    std::function<bool(TncSimCore&)> report; // what the TNC then holds for the link
    std::vector<int> reasons;                 // how the link ended
};

// The report is made, and the line typed, while the TNC is asked something once the poll of the link
// is over: in the status pass ("L"), or on the monitor's channel after it.
TEST_F(LoopTest, ALineTypedWhileAReportEndingTheLinkWaitsNeverGoesOutOnIt) {
    const std::vector<ReportRow> rows = {
        {"DISCONNECTED fm", [](TncSimCore& core) { return core.RemoteDisconnect(1); }, {0}},
        {"LINK RESET fm", [](TncSimCore& core) { return core.LinkReset(1, true); }, {0}},
        {"LINK FAILURE with", [](TncSimCore& core) { return core.LinkFailure(1); }, {1}},
    };
    for (const ReportRow& row : rows) {
        for (const char* at : {"1 L", "0 G"}) {
            SCOPED_TRACE(std::string(row.name) + ", typed at " + at);
            TncSimCore core(LoopTnc(false));
            MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
                link->SendText("before\r"); // the link has sent, "@B" is known
                d.Zyklus();
                ASSERT_EQ(core.CountInformation("before\r", 1), 1);
                bool typed = false;
                d.onFrame = [&](int channel, bool command, std::string_view data) {
                    if (!typed && command && std::to_string(channel) + " " + std::string(data) == at) {
                        typed = true;
                        EXPECT_TRUE(row.report(core));
                        link->SendText("secret\r");
                    }
                };
                for (int cycle = 0; cycle < 4; ++cycle) {
                    d.Zyklus();
                }
                d.onFrame = nullptr;
                ASSERT_TRUE(typed);
                EXPECT_EQ(core.CountInformation("secret\r"), 0);
                EXPECT_EQ(link->GetrenntGruende(), row.reasons);
                EXPECT_NE(d.GetKanalVerbindung(1), link);
            });
        }
    }
}

TEST_F(LoopTest, NothingGoesOutAt300FreeBuffersAndAllOfItAt301) {
    for (const int buffers : {300, 301}) {
        SCOPED_TRACE(buffers);
        TncSimConfig config = LoopTnc(true);
        config.freeBuffers = buffers;
        config.buffersPerFrame = 0;
        TncSimCore core(config);
        MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
            for (int i = 0; i < 3; ++i) {
                link->SendText("line " + std::to_string(i) + "\r");
                d.Zyklus();
            }
            for (int cycle = 0; cycle < 3; ++cycle) {
                d.Zyklus();
            }
            EXPECT_EQ(Sent(core, 1), buffers == 300 ? "" : "line 0\rline 1\rline 2\r");
            EXPECT_EQ(FramesWithoutFreshCounts(core, 0), std::vector<std::string>{});
            if (buffers == 300) {
                EXPECT_EQ(core.CountCommand("@B", 1), 6) << "asked again at every pass";
            }
        });
    }
}

// Three frames are in the TNC unacknowledged when 14 lines are pasted: 11 of them go, and more only
// as frames are acknowledged.
TEST_F(LoopTest, APasteKeepsAtMost14FramesInTheTnc) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    TncSimConfig config = LoopTnc(true);
    config.ackDelayMs = 400;
    TncSimCore core(config);
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
        std::string expected;
        for (int i = 0; i < 3; ++i) {
            link->SendText("early " + std::to_string(i) + "\r");
            expected += "early " + std::to_string(i) + "\r";
        }
        d.Zyklus();
        ASSERT_EQ(core.Channel(1).unsent + core.Channel(1).unacked, 3);
        for (int i = 0; i < 14; ++i) {
            link->SendText("paste " + std::to_string(i) + "\r");
            expected += "paste " + std::to_string(i) + "\r";
        }
        d.Zyklus();
        EXPECT_EQ(core.Channel(1).unsent + core.Channel(1).unacked, 14);
        EXPECT_EQ(link->GetTransmitQueue().Count(), 3u);
        EXPECT_EQ(link->GetStatus()->GetOutstanding(), 3 + 14);
        for (int cycle = 0; cycle < 40 && !link->GetTransmitQueue().IsEmpty(); ++cycle) {
            clock.Advance(100);
            d.Zyklus();
            EXPECT_LE(core.Channel(1).unsent + core.Channel(1).unacked, 14);
        }
        EXPECT_EQ(Sent(core, 1), expected);
        EXPECT_EQ(FramesWithoutFreshCounts(core, 0), std::vector<std::string>{});
    });
}

} // namespace
} // namespace quarn::test
