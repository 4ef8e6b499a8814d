// The simulated TNC where it must answer as the firmware does: the channel range, the link states of
// "L", "C" on a busy channel, own calls per channel, refused commands, the time of one exchange, and
// the opens of its port.
#include "HostFrames.h"
#include "PtyPort.h"
#include "TraceReplay.h"
#include "support/Elapsed.h"
#include "support/ManualClock.h"
#include "tools/tncsim/PtySim.h"
#include "tools/tncsim/SimTransport.h"
#include "tools/tncsim/TncSimCore.h"
#include "tools/tncsim/TncSimText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;
using namespace std::chrono;

// The fixture's ManualClock starts at 0 and moves only when a test advances it or a SimTransport
// charges exchange time to it, so every connect and disconnect delay below passes exactly when the
// test says.
class TncSimFidelityTest : public ::testing::Test {
protected:
    ManualClock clock{0};
};

// Each case builds a fresh core with its own channel count, everyChannelValid and extendedPoll,
// then asks "I" on one channel. With 4000 channels asked for, channel 255 still answers as a valid
// channel. With everyChannelValid, channel 200 answers although only 4 channels are configured.
TEST_F(TncSimFidelityTest, ChannelRangeUpTo255AndAnOptionWithoutInvalidChannels) {
    struct Case {
        const char* name;
        int channels;
        bool everyChannelValid;
        bool extendedPoll;
        int channel;
        std::string expected;
    };
    // The error text that an "I" beyond the configured channels must bring back with code 2.
    const std::string invalid = "INVALID CHANNEL NUMBER";
    const std::vector<Case> cases = {
        {"above the last", 10, false, true, 11, Answer(11, 2, invalid)},
        {"254 channels", 254, false, false, 254, Answer(254, 1, "NOCALL")},
        {"254 channels, 255 asked", 254, false, false, 255, Answer(255, 2, invalid)},
        {"255 channels", 255, false, false, 255, Answer(255, 1, "NOCALL")},
        {"more than 255 asked for", 4000, false, false, 255, Answer(255, 1, "NOCALL")},
        {"every channel valid", 4, true, true, 200, Answer(200, 1, "NOCALL")},
        {"every channel valid, the last", 4, true, false, 255, Answer(255, 1, "NOCALL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TncSimConfig config = HostConfig();
        config.channels = c.channels;
        config.everyChannelValid = c.everyChannelValid;
        config.extendedPoll = c.extendedPoll;
        TncSimCore core(config, &clock);
        // Both sides go through Hex, so a mismatch prints byte dumps rather than raw control
        // bytes.
        EXPECT_EQ(Hex(Ask(core, c.channel, "I")), Hex(c.expected));
    }
    // A probe of the own calls that never hears "INVALID CHANNEL NUMBER"; "G" on 255 stays the
    // extended poll.
    TncSimConfig config = HostConfig();
    config.everyChannelValid = true;
    TncSimCore core(config, &clock);
    // Only the byte at index 1 is checked, and it must be 1 for every channel from 1 to 255. The
    // own call after it may vary, but no channel may fall into the invalid-channel error.
    for (int channel = 1; channel <= 255; ++channel) {
        ASSERT_EQ(Ask(core, channel, "I")[1], '\x01') << channel;
    }
    // A link stands on 254 before the poll. Even with every channel valid, "G" on 255 must keep
    // the poll's answer rather than become a channel-255 command.
    EXPECT_TRUE(core.IncomingConnect(254, "DL2BBB"));
    EXPECT_EQ(Hex(Ask(core, 255, "G")), Hex(Answer(255, 1, "\xff")));
}

// Any forced state from 0 to 15 shows as the last field of "L", and -1 removes the override. The
// values 16 and -2, and the channels 0 and 11, are refused with false and leave nothing set.
TEST_F(TncSimFidelityTest, EveryLinkStateCanBeSetForL) {
    TncSimCore core(HostConfig(), &clock);
    // A real incoming link gives channel 2 its own state, 4, which must come back once the
    // override is lifted.
    ASSERT_TRUE(core.IncomingConnect(2, "DL2BBB"));
    for (int state = 0; state <= 15; ++state) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(core.SetLinkState(2, state));
        EXPECT_EQ(Ask(core, 2, "L"), Answer(2, 1, "1 0 0 0 0 " + std::to_string(state)));
    }
    ASSERT_TRUE(core.SetLinkState(2, -1));
    EXPECT_EQ(Ask(core, 2, "L"), Answer(2, 1, "1 0 0 0 0 4")); // the link's own state again
    EXPECT_FALSE(core.SetLinkState(2, 16));
    EXPECT_FALSE(core.SetLinkState(2, -2));
    EXPECT_FALSE(core.SetLinkState(0, 4));
    EXPECT_FALSE(core.SetLinkState(11, 4));
    // Set on a free channel, it is what "L" says there as well.
    ASSERT_TRUE(core.SetLinkState(5, 12));
    EXPECT_EQ(Ask(core, 5, "L"), Answer(5, 1, "0 0 0 0 0 12"));
}

// A second "C" on channel 1 is checked in three situations: while the link is up, while it is
// being set up and while it is being cleared. The connect and disconnect delays are both 500 ms,
// so each situation is reached by whether the clock has moved.
TEST_F(TncSimFidelityTest, ConnectOnABusyChannel) {
    struct Case {
        const char* name;
        std::function<void(TncSimCore&)> setUp;
        std::string command;
        std::string expected;
        LinkState after;
    };
    const std::string already = "CHANNEL ALREADY CONNECTED";
    const auto connected = [this](TncSimCore& core) { Ask(core, 1, "C DL2BBB via DB0AA"); };
    // "G" on channel 0 with no clock movement leaves channel 1 in Setup, because its connect is
    // only due after 500 ms.
    const auto settingUp = [this](TncSimCore& core) {
        Ask(core, 1, "C DL2BBB");
        Ask(core, 0, "G"); // the connect is due later
    };
    // The 1000 ms advance completes the connect. "D" then starts a 500 ms disconnect, which is
    // never reached, so the channel stays Disconnecting.
    const auto disconnecting = [this](TncSimCore& core) {
        Ask(core, 1, "C DL2BBB");
        clock.Advance(1000);
        Ask(core, 1, "D");
    };
    const std::vector<Case> cases = {
        // As recorded: the same station again on a standing link is taken.
        {"connected, the same station", connected, "C DL2BBB", Answer(1, 0), LinkState::Connected},
        {"connected, the same station with a port", connected, "C 1:dl2bbb", Answer(1, 0),
         LinkState::Connected},
        {"connected, another station", connected, "C DL3CCC", Answer(1, 2, already), LinkState::Connected},
        {"while setting up", settingUp, "C DL2BBB", Answer(1, 2, already), LinkState::Setup},
        {"while disconnecting", disconnecting, "C DL2BBB", Answer(1, 2, already), LinkState::Disconnecting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TncSimConfig config = HostConfig();
        config.connectDelayMs = 500;
        config.disconnectDelayMs = 500;
        TncSimCore core(config, &clock);
        c.setUp(core);
        // Only the connected case advances 500 ms, completing the connect started in its set-up.
        // The other cases must stay mid-transition, so their clock does not move before the second
        // "C".
        clock.Advance(c.after == LinkState::Connected ? 500 : 0);
        EXPECT_EQ(Hex(Ask(core, 1, c.command)), Hex(c.expected));
        EXPECT_EQ(core.Channel(1).state, c.after);
        // The link was made "via DB0AA", yet the remote's first call must still be DL2BBB. Neither
        // a taken "C" nor a refused one may rewrite the link.
        EXPECT_EQ(FirstCall(core.Channel(1).remote), "DL2BBB"); // the standing link is untouched
    }
}

TEST_F(TncSimFidelityTest, OwnCallOfChannelZeroIsTheCallOfEveryChannelWithoutALink) {
    TncSimConfig config = HostConfig();
    config.connectDelayMs = 100;
    config.disconnectDelayMs = 100;
    // The outcomes map decides how a connect to a given call ends: DL4BUS ends as busy and DL5GONE
    // as a link failure.
    config.outcomes["DL4BUS"] = ConnectOutcome::Busy;
    config.outcomes["DL5GONE"] = ConnectOutcome::LinkFailure;
    TncSimCore core(config, &clock);
    // Channel 1 is linked before any own call is set, so it captured the default NOCALL.
    ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB"));
    EXPECT_EQ(Ask(core, 3, "I DL1AAA-3"), Answer(3, 0));
    // Setting channel 0's call also overwrites the DL1AAA-3 just set on channel 3. The loop below
    // therefore expects plain DL1AAA on channel 3 as well.
    EXPECT_EQ(Ask(core, 0, "I DL1AAA"), Answer(0, 0));
    EXPECT_EQ(core.Channel(1).ownCall, "NOCALL"); // its link keeps the call it was made with
    for (int channel : {2, 3, 4, 10}) {
        EXPECT_EQ(core.Channel(channel).ownCall, "DL1AAA") << channel;
    }
    // An own call cannot be changed on a linked channel.
    EXPECT_EQ(Ask(core, 1, "I DL1AAA-1"), Answer(1, 2, "NOT WHILE CONNECTED"));

    // However a link ends, its channel falls back to channel 0's call.
    struct Ending {
        const char* name;
        std::function<void(int)> end;
    };
    const std::vector<Ending> endings = {
        {"remote disconnect",
         [&](int ch) {
             ASSERT_TRUE(core.IncomingConnect(ch, "DL2BBB-5"));
             core.RemoteDisconnect(ch);
         }},
        {"own disconnect",
         [&](int ch) {
             Ask(core, ch, "C DL6AAA");
             clock.Advance(100);
             Ask(core, ch, "D");
             clock.Advance(100);
         }},
        {"set-up cancelled",
         [&](int ch) {
             Ask(core, ch, "C DL6BBB");
             Ask(core, ch, "D");
             // The "D" comes during set-up. The 200 ms covers both 100 ms delays, so the cancelled
             // attempt has fully ended before the check.
             clock.Advance(200);
         }},
        {"busy",
         [&](int ch) {
             Ask(core, ch, "C DL4BUS");
             clock.Advance(100);
         }},
        {"link failure",
         [&](int ch) {
             Ask(core, ch, "C DL5GONE");
             // A full minute passes, so the attempt to DL5GONE has ended by the time "I" is asked.
             clock.Advance(60'000);
         }},
        {"failure on the air",
         [&](int ch) {
             ASSERT_TRUE(core.IncomingConnect(ch, "DL7CCC"));
             core.LinkFailure(ch);
         }},
    };
    // The channel is incremented before each use, so the six endings run on channels 5 through 10,
    // one fresh channel each.
    int channel = 4;
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        ++channel;
        // Each channel first gets its own DL1AAA-N, so the later plain DL1AAA proves the fall-back
        // to channel 0's call rather than a kept value.
        EXPECT_EQ(Ask(core, channel, "I DL1AAA-" + std::to_string(channel)), Answer(channel, 0));
        e.end(channel);
        EXPECT_EQ(Ask(core, channel, "I"), Answer(channel, 1, "DL1AAA"));
        EXPECT_EQ(core.Channel(channel).state, LinkState::Free);
    }
}

TEST_F(TncSimFidelityTest, InformationOnAChannelWithoutALinkIsTakenAndDropped) {
    TncSimCore core(HostConfig(), &clock);
    for (const char* data : {"hello\r", "x"}) {
        // Ask's last argument, false, sends the text as data rather than as a command line. It is
        // still acknowledged with code 0.
        EXPECT_EQ(Ask(core, 3, data, false), Answer(3, 0));
    }
    // Nothing is queued. The "L" answer shows no pending frames, and "@B" on channel 0 must read
    // the same buffer count as with nothing stored.
    EXPECT_EQ(core.Channel(3).unsent, 0);
    EXPECT_EQ(Ask(core, 3, "L"), Answer(3, 1, "0 0 0 0 0 0"));
    EXPECT_EQ(Ask(core, 0, "@B"), Answer(0, 1, "8184"));
    // A link made later does not send it.
    ASSERT_TRUE(core.IncomingConnect(3, "DL2BBB"));
    // A second passes after the link comes up. "L" must show exactly the fresh-link answer, so the
    // dropped data never entered the new link.
    clock.Advance(1000);
    EXPECT_EQ(Ask(core, 3, "L"), Answer(3, 1, "1 0 0 0 0 4"));
}

// Single exchanges of the firmware recordings, each in the state it was recorded in: the answers the
// changes above must keep.
TEST_F(TncSimFidelityTest, AnswersAsRecordedFromTheFirmware) {
    struct Case {
        const char* name;
        const char* trace;
        std::size_t exchange;
        std::function<void(TncSimCore&)> setUp;
    };
    // The returned set-up connects channel 1 to the given path and polls it with "G" before the
    // recorded exchange is replayed.
    const auto connectedTo = [this](const char* path) {
        return [this, path](TncSimCore& core) {
            Ask(core, 1, std::string("C ") + path);
            Ask(core, 1, "G");
        };
    };
    const std::vector<Case> cases = {
        {"C on a connected channel, the same station: taken", "connect_twice", 3, connectedTo("DL2BBB")},
        {"the same station from another channel", "connect_twice", 4, connectedTo("DL2BBB")},
        {"D on a free channel", "disconnect_idle_channel", 0, {}},
        {"C to a station on a free channel", "link_failure", 2, {}},
        {"information on a connected channel", "g0_g1_variants", 2,
         [](TncSimCore& core) { core.IncomingConnect(1, "DL1AAA"); }},
        {"UI frame on channel 0", "unproto_ui_monitor", 3, {}},
        {"L on channel 0 with nothing pending", "jhost0_roundtrip", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exchanges = LoadTrace(c.trace);
        // Guards the index into the trace, so a shortened recording fails here instead of reading
        // out of range.
        ASSERT_GT(exchanges.size(), c.exchange) << c.trace;
        TncSimCore core(HostConfig(), &clock);
        if (c.setUp) {
            c.setUp(core);
        }
        // Drains every answer produced by the set-up. The compared output then holds only the
        // reply to the fed exchange.
        core.Take();
        core.Feed(exchanges[c.exchange].sent);
        EXPECT_EQ(Hex(core.Take()), Hex(exchanges[c.exchange].answer));
    }
}

// Exchange time is charged only when a frame is complete. The 3-byte header alone leaves the clock
// at 0, finishing the frame adds 44 ms, and two frames in one write add 88 ms, for 132 in all.
// Each Open is counted, including a reopen after Close.
TEST_F(TncSimFidelityTest, ExchangeTimeIsChargedOncePerFrame) {
    TncSimConfig config = HostConfig();
    config.exchangeDelayMs = 44;
    TncSimCore core(config, &clock);
    EXPECT_EQ(core.ExchangeDelayMs(), 44u);
    SimTransport transport(core, SimTiming::Instant, &clock);
    ASSERT_TRUE(transport.Open());
    const std::string frame = Frame(0, true, "V");
    std::size_t written = 0;
    // As the device writes: the header, then the data.
    ASSERT_TRUE(transport.Write(frame.data(), 3, written));
    EXPECT_EQ(clock.NowMs(), 0u);
    ASSERT_TRUE(transport.Write(frame.data() + 3, frame.size() - 3, written));
    EXPECT_EQ(clock.NowMs(), 44u);
    const std::string two = Frame(1, true, "G") + Frame(2, true, "G");
    ASSERT_TRUE(transport.Write(two.data(), two.size(), written));
    EXPECT_EQ(clock.NowMs(), 44u + 88u);
    EXPECT_EQ(transport.Opens(), 1);
    transport.Close();
    ASSERT_TRUE(transport.Open());
    EXPECT_EQ(transport.Opens(), 2);
}

TEST_F(TncSimFidelityTest, PtySimCountsOpensAndAnswersAfterTheExchangeTime) {
    TncSimConfig config = HostConfig();
    config.exchangeDelayMs = 44;
    // No clock is passed, so the 44 ms exchange delay is real time. Each round below must take at
    // least 40 ms, leaving some slack for timer granularity.
    TncSimCore core(config); // the process clock
    PtySim pty(core);
    EXPECT_EQ(pty.Opens(), 0);
    // Each port is opened and closed within one loop step. Opens are counted by the simulator on
    // its own, hence the wait of up to 30 s for the count to reach 3.
    for (int i = 0; i < 3; ++i) {
        PtyPort port(pty.SlavePath());
        ASSERT_TRUE(port.ok());
    }
    EXPECT_TRUE(WaitFor([&] { return pty.Opens() == 3; }, 30000)) << pty.Opens();

    PtyPort port(pty.SlavePath());
    ASSERT_TRUE(port.ok());
    const std::string version = Answer(0, 1, "TNC2 Host Firmware 2.7");
    for (int round = 0; round < 2; ++round) {
        const auto start = steady_clock::now();
        ASSERT_TRUE(port.Write(Frame(0, true, "V")));
        EXPECT_EQ(port.Read(version.size()), version);
        EXPECT_GE(steady_clock::now() - start, milliseconds(40));
    }
    // The port kept open for the version rounds is the fourth open.
    EXPECT_TRUE(WaitFor([&] { return pty.Opens() == 4; }, 30000)) << pty.Opens();
}

} // namespace
} // namespace quarn::test
