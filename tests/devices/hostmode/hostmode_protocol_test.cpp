// The host-mode protocol of the device against the simulated TNC in-process: entering host mode, the
// identification, own calls, transactions, a TNC that fell back to terminal mode, leaving host mode.
// The transaction faults, lost bytes and switch retries are in hostmode_tncsim_test.cpp.
#include "TncSimHostmode.h"
#include "devices/MonitorFrameU.h"
#include "foundation/DebOutU.h"
#include "support/Elapsed.h"
#include "tools/tncsim/TncSimCore.h"

#include "TraceLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

// Four channels, starting in host mode unless asked otherwise; an identity that has a PACTOR
// channel gets it moved to 4, the last of the four.
TncSimConfig SmallTnc(Identity identity = Identity::Tnc2, bool inHostMode = true) {
    TncSimConfig config = ConfigFor(identity);
    config.channels = 4;
    config.startInHostMode = inHostMode;
    if (config.pactorChannel > 0) {
        config.pactorChannel = 4;
    }
    return config;
}

// The commands the program sent on one channel, in order.
std::vector<std::string> CommandsOn(const TncSimCore& core, int channel) {
    // Only command frames count, in the order the TNC received them; information frames on the
    // channel are skipped.
    std::vector<std::string> commands;
    for (const ReceivedFrame& frame : core.Received()) {
        if (frame.channel == channel && frame.command) {
            commands.push_back(frame.data);
        }
    }
    return commands;
}

std::vector<std::string> OwnCallCommandsOn(const TncSimCore& core, int channel) {
    std::vector<std::string> commands = CommandsOn(core, channel);
    // The empty check comes first so that text[0] is never read on an empty command. A bare "I"
    // probe stays in the list.
    std::erase_if(commands, [](const std::string& text) { return text.empty() || text[0] != 'I'; });
    return commands;
}

// The result of Hochfahren is written through the pointer only when the caller passed one.
void Start(TncSimHostmode& device, bool* started = nullptr) {
    device.RunOnThread([&](TncSimHostmode& d) {
        const bool ok = d.Hochfahren();
        if (started != nullptr) {
            *started = ok;
        }
    });
}

TEST(HostmodeProtocol, StartInHostModeSendsNoSwitchAndAsksTheVersionFirst) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    bool started = false;
    Start(*device, &started);
    EXPECT_TRUE(started);
    // Starting already in host mode, no switch request reaches the TNC.
    EXPECT_EQ(core.SwitchRequests(), 0);
    const std::vector<ReceivedFrame> frames = core.Received();
    ASSERT_GE(frames.size(), 2u);
    // std::string from the two-byte literal; the first frame goes to channel 1, and the version
    // query "V" on channel 0 follows it.
    EXPECT_EQ(std::tie(frames[0].channel, frames[0].command, frames[0].data),
              std::make_tuple(1, true, std::string("\x01\x01"))); // the host-mode check
    EXPECT_EQ(std::tie(frames[1].channel, frames[1].command, frames[1].data),
              std::make_tuple(0, true, std::string("V")));
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Bereit);
    EXPECT_EQ(device->GetStatusText(), "Bereit");
}

struct PortRow {
    Identity identity;
    std::set<int> ports;                                                 // "#PORTp" known
    std::vector<std::tuple<int, std::string, int, std::string>> entries; // entry, description, number, name
};

TEST(HostmodeProtocol, RadioPortsAreNumberedAndNamedAfterTheDevicesPort) {
    const std::vector<PortRow> rows = {
        {Identity::Tnc2, {0, 1}, {{0, "TNC2 intern", 0, "HM10"}, {1, "TNC2 Port 1", 1, "HM11"}}},
        {Identity::Tnc3, {0, 1}, {{0, "TNC3 intern", 0, "HM10"}, {1, "TNC3 Port 1", 1, "HM11"}}},
        {Identity::PtcII,
         {},
         {{0, "PTC-II DSP", 1, "HM11"}, {1, "PTC-II DSP", 2, "HM12"}, {7, "PTC-II PACTOR", 255, "HM1255"}}},
        {Identity::PtcIIe, {}, {{0, "PTC-IIe ", -1, "HM10"}, {7, "PTC-IIe PACTOR", 255, "HM1255"}}},
    };
    // Each row swaps in its own set of known ports, and the device is set to port 1. The name
    // follows the number: 0 gives HM10 and 255 gives HM1255. A number of -1, as on the PTC-IIe,
    // still gives HM10.
    for (const PortRow& row : rows) {
        TncSimConfig config = SmallTnc(row.identity);
        config.ports = row.ports;
        SCOPED_TRACE(config.version);
        TncSimCore core(config);
        auto device = std::make_shared<TncSimHostmode>(core);
        device->Parameter().portNummer = 1;
        Start(*device);
        const auto entries = device->GetFunkKanalEintraege();
        // The count of filled entries must equal the row's list, so an entry that is not expected
        // fails the test too.
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                         [](const auto& e) { return e.has_value(); })),
                  row.entries.size());
        for (const auto& [index, description, number, name] : row.entries) {
            ASSERT_TRUE(entries[static_cast<std::size_t>(index)].has_value()) << index;
            EXPECT_EQ(entries[static_cast<std::size_t>(index)]->bezeichnung, description);
            EXPECT_EQ(entries[static_cast<std::size_t>(index)]->nummer, number);
            EXPECT_EQ(entries[static_cast<std::size_t>(index)]->name, name);
        }
    }
}

TEST(HostmodeProtocol, OwnCallsTooLongForACommandAreSkippedWithATraceLine) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    // The 300-byte call is dropped whole. The 253-byte one is kept for SSID 0, but its "-15" form
    // is skipped with a trace line.
    const std::string longest(253, 'Y'); // "I" + 253 bytes fits a frame, with "-15" it does not
    device->calls = {{std::string(300, 'X'), {0}}, {"A", {0}}, {longest, {0, 15}}};
    TraceLines trace;
    bool started = false;
    Start(*device, &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Bereit);
    EXPECT_EQ(device->EigeneRufzeichen(), (std::vector<std::string>{"A", longest}));
    ASSERT_FALSE(OwnCallCommandsOn(core, 2).empty());
    EXPECT_EQ(OwnCallCommandsOn(core, 2).back(), "I" + longest);
    // Skipping calls does not shrink the probed channel count.
    EXPECT_EQ(device->GetKanalAnzahl(), 4);
    EXPECT_TRUE(trace.Contains("FEHLER: Rufzeichen \"" + longest + "-15\""));
}

TEST(HostmodeProtocol, WithoutOwnCallsTheChannelsAreProbedAndY0Sent) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    Start(*device);
    EXPECT_EQ(device->GetKanalAnzahl(), 4);
    // Channel 5, one past the four the TNC has, sees only the single "I" probe.
    EXPECT_EQ(CommandsOn(core, 5), std::vector<std::string>{"I"});
    EXPECT_TRUE(core.HasCommand("Y0", 0));
}

TEST(HostmodeProtocol, OwnCallWalkEndsAtTheLastChannelWhenTheTncNeverSaysInvalid) {
    TncSimConfig config = SmallTnc();
    // No channel is ever reported invalid, so the walk runs on to its last channel. It returns
    // 255, sends the call there and sends "Y255" on channel 0.
    config.everyChannelValid = true;
    TncSimCore core(config);
    auto device = std::make_shared<TncSimHostmode>(core);
    device->calls = {{"A", {0}}};
    int count = 0;
    device->RunOnThread([&](TncSimHostmode& d) {
        d.CommOpen();
        d.EigeneRufzeichenGeaendert();
        count = d.EigeneRufzeichenSetzen(true);
    });
    EXPECT_EQ(count, 255);
    EXPECT_EQ(CommandsOn(core, 255), std::vector<std::string>{"IA"});
    EXPECT_TRUE(core.HasCommand("Y255", 0));
}

TEST(HostmodeProtocol, EmptyOwnCallListSendsNoCallToThePactorChannel) {
    TncSimConfig config = SmallTnc(Identity::PtcII);
    // Even with an empty call list, the PACTOR channel gets only the probes "%T" and "I", and
    // never an own call.
    config.pactorChannel = 3;
    TncSimCore core(config);
    auto device = std::make_shared<TncSimHostmode>(core);
    Start(*device);
    ASSERT_EQ(device->GetPactorKanal(), 3);
    EXPECT_EQ(CommandsOn(core, 3), (std::vector<std::string>{"%T", "I"})); // the probes only
}

TEST(HostmodeProtocol, CodeSevenWithoutLengthSkipsTheDataRead) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    TraceLines trace;
    bool ok = true;
    device->RunOnThread([&](TncSimHostmode& d) {
        d.CommOpen();
        // The literal is built with length 2 because it starts with a NUL byte. The reply carries
        // code 7 with no length byte after it.
        core.ReplaceNextReply(std::string("\x00\x07", 2));
        int code = 0;
        std::string text;
        ok = d.Befehl(0, true, code, text, "V");
    });
    EXPECT_FALSE(ok);
    // The "6b:" error line appears and no code-7 line does, so no data read was tried after the
    // short reply.
    EXPECT_TRUE(trace.Contains("FEHLER: 6b:"));
    EXPECT_FALSE(trace.Contains("FEHLER: 7"));
}

TEST(HostmodeProtocol, EmptyDataSendsNothingAndSucceeds) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    bool ok = false;
    int code = -1;
    device->RunOnThread([&](TncSimHostmode& d) {
        d.CommOpen();
        std::string text;
        // Only CommOpen ran before this, so Received staying empty shows that not even the
        // host-mode check went out for the empty data.
        ok = d.Befehl(3, true, code, text, "");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(core.Received().empty());
}

TEST(HostmodeProtocol, TncBackInTerminalModeIsSwitchedAndTheNextCycleIsAFullCheck) {
    TncSimConfig config = SmallTnc();
    config.echo = false; // an echoed frame would read as a reply of its own
    TncSimCore core(config);
    auto device = std::make_shared<TncSimHostmode>(core);
    int pollAfter = 0;
    std::string version;
    device->RunOnThread([&](TncSimHostmode& d) {
        d.Hochfahren();
        // The simulated TNC drops back to terminal mode after the device is up. The next Sende
        // must notice this, switch back once and still return the version.
        core.FallBackToTerminalMode(); // switched off and on again
        int code = 0;
        d.Sende(0, true, code, version, "V");
        pollAfter = d.GetPollZaehler();
    });
    EXPECT_EQ(version, SmallTnc().version);
    EXPECT_EQ(core.SwitchRequests(), 1);
    // The poll counter is left at -1, which the test name calls a full check on the next cycle.
    EXPECT_EQ(pollAfter, -1);
}

TEST(HostmodeProtocol, StopEndsAResyncThatNeverSucceedsWithinASecond) {
    TncSimConfig config = SmallTnc(Identity::Tnc2, false);
    // The TNC ignores every switch request, so Resync never succeeds on its own.
    config.ignoreSwitches = 1000000;
    TncSimCore core(config);
    auto device = std::make_shared<TncSimHostmode>(core);
    device->body = [](TncSimHostmode& d) {
        d.CommOpen();
        d.Resync();
    };
    device->Init();
    // At least two switch requests show that the resync is looping before the stop is asked for.
    ASSERT_TRUE(WaitFor([&] { return core.SwitchRequests() >= 2; }));
    const auto start = std::chrono::steady_clock::now();
    device->DeInit();
    // Well short of the limit after which a device thread is given up.
    EXPECT_LT(msSince(start), TGeraet::kStopLimitMs * 3 / 4);
    EXPECT_FALSE(device->HasThread());
}

TEST(HostmodeProtocol, LeavingHostModeSendsDeinitAndSwitchesBack) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    // The surrounding blanks of " K 1 " are trimmed before it is sent, and the empty entry sends
    // nothing.
    device->Parameter().deinitListe = {" K 1 ", ""};
    device->RunOnThread([](TncSimHostmode& d) {
        d.Hochfahren();
        d.Herunterfahren();
    });
    const std::vector<std::string> all = CommandsOn(core, 0);
    ASSERT_GE(all.size(), 5u);
    // The last five commands on channel 0 are the trimmed deinit entry followed by the fixed leave
    // sequence, ending with the switch back to terminal mode.
    EXPECT_EQ(std::vector<std::string>(all.end() - 5, all.end()),
              (std::vector<std::string>{"K 1", "MN", "Z3", "S0", "JHOST0"}));
    EXPECT_FALSE(core.InHostMode());
    EXPECT_FALSE(device->CommIsOpen());
}

TEST(HostmodeProtocol, WholeStartSendsTheInitListAndIsReady) {
    TncSimCore core(SmallTnc());
    auto device = std::make_shared<TncSimHostmode>(core);
    device->Parameter().initListe = {"T 25", "c nicht senden", ""};
    device->Init();
    // The whole start runs on the device's own thread, so the test waits up to 30 s for the init
    // entry.
    ASSERT_TRUE(WaitFor([&] { return core.HasCommand("T 25", 0); }, 30000));
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Bereit);
    device->DeInit();
    EXPECT_TRUE(core.HasCommand("U0", 0));
    // Checked on any channel: the second init entry never reaches the TNC.
    EXPECT_FALSE(core.HasCommand("c nicht senden"));
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Inaktiv); // stopped
    EXPECT_FALSE(core.InHostMode());                        // left at the stop
}

// The expected values for one header text, with from and via as the expected call strings.
struct HeaderCase {
    const char* text;
    bool ok;
    int port, kind, seq1, seq2, pollFinal, command, pid, dama;
    const char* from;
    const char* via;
};

TEST(MonitorHeader, ParsesAndRejects) {
    const HeaderCase cases[] = {
        {"1:fm A to B via C ctl I23^ pid F0", true, 1, 1, 2, 3, 1, 0, 0xF0, 0, "A", "C"},
        {"1:fm A to B via C ctl RNR5v", true, 1, 3, 5, 0, 0, 0, 0, 0, "A", "C"},
        {"fm DL1AB to CQ ctl UI+ pid F0 [DAMA]", true, 0, 10, 0, 0, 1, 1, 0xF0, 1, "DL1AB", ""},
        {"fm A to B ctl SABM-", true, 0, 5, 0, 0, 0, 1, 0, 0, "A", ""},
        {"fm A to B ctl RR1 pid 08", true, 0, 2, 1, 0, 0, 0, 8, 0, "A", ""}, // no mark
        {"fm A to B ctl RR", false, 0, 0, 0, 0, 0, 0, 0, 0, "A", ""},        // nothing after the field
        {"fm A to B", false, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},                // no control field
        {"A to B ctl I00+", false, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},          // no "fm "
        {"fm A ctl I00+ xx", false, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},         // no "to "
        {"fm A to B ctl XX+", false, 0, 0, 0, 0, 0, 0, 0, 0, "A", ""},
        {"short", false, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
    };
    // Example: "1:fm A to B via C ctl I23^ pid F0" gives port 1, kind 1, sequences 2 and 3,
    // poll/final 1, pid 0xF0 and via "C".
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.text);
        TMonitorFrame frame;
        const bool ok = MonitorKopfLesen(c.text, 2, frame);
        EXPECT_EQ(ok, c.ok);
        // from is compared even on failure. "fm A to B ctl RR" is rejected but has already filled
        // in "A", while "fm A to B" leaves from empty.
        EXPECT_EQ(frame.from, c.from);
        if (!ok) {
            continue;
        }
        EXPECT_EQ(frame.geraet, 2);
        EXPECT_EQ(frame.port, c.port);
        EXPECT_EQ(frame.kind, c.kind);
        EXPECT_EQ(frame.sequence1, c.seq1);
        EXPECT_EQ(frame.sequence2, c.seq2);
        // For supervisory "RR" texts, poll/final and command are not compared.
        if (std::string_view(c.text).find("RR") == std::string_view::npos) {
            EXPECT_EQ(frame.pollFinal, c.pollFinal);
            EXPECT_EQ(frame.command, c.command);
        }
        EXPECT_EQ(frame.pid, c.pid);
        EXPECT_EQ(frame.dama, c.dama);
        EXPECT_EQ(frame.via, c.via);
    }
}

} // namespace
} // namespace quarn::test
