// The data a link sends goes out only in a status visit, each batch right behind that visit's "L" and
// "@B" on its channel: wherever in the cycle a line was typed, while a report that ends the link waits
// in the TNC, at 300 free buffers, and with more lines pasted than the window holds.
#include "HostmodeLoopFixture.h"
#include "hostmode/LoopExchanges.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        {"255 G", true}, {"1 G", true},  {"1 L", true},  {"1 O", true},   {"1 F", true},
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
            // right before that "@B", whose visit takes it with the first line).
            const bool duringB = std::string_view(row.exchange) == "1 @B";
            EXPECT_EQ(FramesWithoutFreshCounts(core, duringB ? typed - 1 : typed),
                      std::vector<std::string>{});
            EXPECT_GE(FirstFrame(core, duringB ? typed - 1 : typed,
                                 [](const ReceivedFrame& f) { return !f.command && f.data == "typed\r"; }),
                      0);
        });
    }
}

struct ReportRow {
    const char* name;
    std::function<bool(TncSimCore&)> report; // what the TNC then holds for the link
    std::vector<int> reasons;                // how the link ended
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
                // At every pass, and at the visit the first line got between two channels.
                EXPECT_EQ(core.CountCommand("@B", 1), 7) << "asked again at every pass";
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

// Thread messages that come while a batch goes out wait for its last frame: a disconnect of the link
// and the INIT list, asked for while the batch's "@B" is on its way.
TEST_F(LoopTest, NothingElseGoesToTheTncBetweenAnAtBAndTheLastFrameItAllows) {
    TncSimCore core(LoopTnc(true));
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
        for (int i = 0; i < 14; ++i) {
            link->SendText(std::string(255, static_cast<char>('a' + i)) + "\r"); // one frame each
        }
        std::size_t asked = SIZE_MAX;
        d.onFrame = [&](int channel, bool command, std::string_view data) {
            if (asked == SIZE_MAX && command && channel == 1 && data == "@B") {
                asked = core.Received().size();
                d.PostMessage(msg_trennen, 1);
                d.PostMessage(msg_init);
            }
        };
        d.Zyklus();
        d.onFrame = nullptr;
        ASSERT_NE(asked, SIZE_MAX);
        const std::vector<std::string> x = Exchanges(core, asked);
        ASSERT_GE(x.size(), 16u);
        EXPECT_EQ(x[0], "1 @B");
        for (std::size_t i = 1; i <= 14; ++i) {
            EXPECT_EQ(x[i].rfind("1 info ", 0), 0u) << i << ": " << x[i];
        }
        EXPECT_TRUE(core.HasCommand("D", 1)) << "the disconnect was handled after the batch";
        EXPECT_TRUE(core.HasCommand("U0", 0));
    });
}

struct GapRow {
    const char* name;
    bool fullCheck;
    int inTnc;                      // frames the link has in the TNC before the line is typed
    int typed;                      // lines typed at once
    std::vector<std::string> visit; // from the exchange the lines were typed during on
};

// 40 channels polled in standard host mode: lines typed while the round is at channel 20 go out in
// the gap after that channel, behind their own "L" and "@B", and no more of them than the window
// holds; the round then goes on with channel 21.
TEST_F(LoopTest, LinesTypedDuringALongRoundGetTheirVisitAtTheNextGap) {
    const std::vector<GapRow> rows = {
        {"a round", false, 0, 1, {"20 G", "1 L", "1 @B"}},
        {"a full check", true, 0, 1, {"20 C", "20 G", "1 L", "1 @B"}},
        {"a paste behind three frames", false, 3, 14, {"20 G", "1 L", "1 @B"}},
    };
    for (const GapRow& row : rows) {
        SCOPED_TRACE(row.name);
        TncSimConfig config = LoopTnc(false, 40);
        config.neverAck = true; // the counts move only by what the device sends
        TncSimCore core(config);
        MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& link) {
            for (int i = 0; i < row.inTnc; ++i) {
                link->SendText("early " + std::to_string(i) + "\r");
                d.Zyklus();
            }
            ASSERT_EQ(core.Channel(1).unsent + core.Channel(1).unacked, row.inTnc);
            const int tillFullCheck = 51 - d.GetPollZaehler();
            for (int cycle = 0; row.fullCheck ? cycle < tillFullCheck : d.GetPollZaehler() > 45; ++cycle) {
                d.Zyklus();
            }
            std::size_t typed = SIZE_MAX;
            d.onFrame = [&](int channel, bool command, std::string_view data) {
                const std::string exchange = std::to_string(channel) + " " + std::string(data);
                if (typed == SIZE_MAX && command && exchange == row.visit.front()) {
                    typed = core.Received().size();
                    for (int i = 0; i < row.typed; ++i) {
                        link->SendText("typed " + std::to_string(i) + "\r");
                    }
                }
            };
            d.Zyklus();
            d.onFrame = nullptr;
            ASSERT_NE(typed, SIZE_MAX) << "the exchange never came";
            const int frames = std::min(row.typed, 14 - row.inTnc);
            const std::vector<std::string> x = Exchanges(core, typed, row.visit.size() + frames + 1);
            ASSERT_EQ(x.size(), row.visit.size() + frames + 1);
            EXPECT_EQ(std::vector<std::string>(x.begin(),
                                               x.begin() + static_cast<std::ptrdiff_t>(row.visit.size())),
                      row.visit);
            for (int i = 0; i < frames; ++i) {
                EXPECT_EQ(x[row.visit.size() + static_cast<std::size_t>(i)],
                          "1 info typed " + std::to_string(i) + "\r");
            }
            EXPECT_EQ(x.back().rfind("21 ", 0), 0u) << "the round went on with " << x.back();
            EXPECT_EQ(core.Channel(1).unsent + core.Channel(1).unacked, row.inTnc + frames);
            EXPECT_EQ(FramesWithoutFreshCounts(core, 0), std::vector<std::string>{});
        });
    }
}

} // namespace
} // namespace quarn::test
