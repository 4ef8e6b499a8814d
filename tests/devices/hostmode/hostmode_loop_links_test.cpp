// The run loop's connections: incoming links by rule, the link-status reports, data in, the full check
// and the disconnect levels, on the simulator in-process with cycles run one by one.
#include "HostmodeLoopFixture.h"
#include "TraceLines.h"
#include "connections/ConnectionsListU.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

// The notice the device sends as information on a channel when it turns a station away. The tests
// count it byte for byte in what the simulator received, so the raw non-ASCII byte must stay
// exactly as written.
const std::string kBelegt = "<Quarn>: Alle Kan\xe4le sind belegt.\r";

// Walks every frame the simulator received and counts only information frames (command false) on
// the given channel. An empty `data` counts any payload; otherwise only an exact match counts.
// Example: info "a" and "b" on channel 2 with data "a" gives 1.
int CountInformation(const TncSimCore& core, int channel, std::string_view data = {}) {
    int count = 0;
    for (const ReceivedFrame& frame : core.Received()) {
        if (frame.channel == channel && !frame.command && (data.empty() || frame.data == data)) {
            ++count;
        }
    }
    return count;
}

// Reads a channel's pending reports away behind the device's back, so only data or the full check
// can tell the device of the link.
void DrainReports(LoopDevice& d, int channel) {
    // Each "G" poll on the channel answers with a code. A nonzero code means a report was taken,
    // so the loop polls again until the channel answers 0. An ASSERT failure here returns from
    // this helper only, not from the calling test.
    int code = 0;
    std::string text;
    do {
        ASSERT_TRUE(d.Sende(channel, true, code, text, "G"));
    } while (code != 0);
}

// One case of the incoming-connect rule: how many free channels the fixture claims, whether the
// channel keeps an entry, whether the full-channels notice goes out, and how many "D" commands the
// TNC sees on channel 2.
struct RuleRow {
    const char* name;
    TIncomingConnects rule;
    int freeChannels;
    bool kept;
    bool rejectText;
    int disconnects;
};

// Each row gets its own simulator so that command counts and received frames start at zero. The
// station always connects on channel 2, and a single cycle is enough for the device to see the
// report and decide.
TEST_F(LoopTest, IncomingConnectsByRule) {
    const std::vector<RuleRow> rows = {
        {"accept", TIncomingConnects::Accept, 5, true, false, 0},
        {"accept, no free channel", TIncomingConnects::Accept, 0, false, true, 1},
        {"ignore", TIncomingConnects::Ignore, 5, false, false, 4},
        {"reject", TIncomingConnects::Reject, 5, false, true, 1},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rule and the free-channel count are fixture fields the device consults while
        // deciding. They are set before `Run` so each row is judged by its own values.
        rule_ = row.rule;
        freeChannels_ = row.freeChannels;
        TncSimCore core(LoopTnc());
        TraceLines trace;
        Run(core, [&](LoopDevice& d) {
            ASSERT_TRUE(core.IncomingConnect(2, "DL2BBB"));
            d.Zyklus();
            const std::shared_ptr<IVerbindung> entry = d.GetKanalVerbindung(2);
            EXPECT_EQ(entry != nullptr, row.kept);
            if (entry) {
                const auto fake = Fake(entry);
                EXPECT_TRUE(core.HasCommand("I", 2));
                EXPECT_EQ(fake->Get_MyCall(), "DL1AAA-1"); // what the TNC answered
                EXPECT_EQ(fake->Get_Path(), "DL2BBB");
                EXPECT_EQ(fake->Get_Handle(), 2);
                EXPECT_FALSE(fake->GetAusgehend());
                EXPECT_TRUE(fake->GetConnectText());
                EXPECT_TRUE(fake->GetFernsteuerung()); // at once, not at the next full check
                EXPECT_NE(fake->GetKanal(), nullptr);
                EXPECT_EQ(fake->Starts(), 1);
            }
        });
        // In every row exactly one connection is made, even for a station that is turned away. It
        // is released exactly when the channel did not keep it.
        const auto made = NewlyMade();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->Released(), !row.kept);
        EXPECT_EQ(CountInformation(core, 2, kBelegt), row.rejectText ? 1 : 0);
        EXPECT_EQ(core.CountCommand("D", 2), row.disconnects);
        if (row.rule == TIncomingConnects::Ignore) {
            EXPECT_TRUE(trace.Contains("Verbindungswunsch von DL2BBB ignoriert."));
        }
        if (row.freeChannels == 0) {
            EXPECT_TRUE(trace.Contains("Verbindungswunsch von DL2BBB abgelehnt (kein freier Kanal)."));
        }
    }
}

// A failure to make or to start the connection object must refuse the station the same way as a
// full channel set. It must not end the device's run.
TEST_F(LoopTest, ALinkTheProgramCannotTakeOnIsRefusedAndTheDeviceRunsOn) {
    const struct {
        const char* name;
        MittelFehlen where;
        std::size_t made;
    } rows[] = {
        {"no descriptor for the connection", MittelFehlen::Beim_Erzeugen, 0},
        {"no thread for the link", MittelFehlen::Beim_Start, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Selects the step at which the fixture's connection creation fails. With Beim_Erzeugen no
        // object exists; with Beim_Start an object is made but its start fails.
        mittelFehlen_ = row.where;
        TncSimCore core(LoopTnc());
        TraceLines trace;
        Run(core, [&](LoopDevice& d) {
            ASSERT_TRUE(core.IncomingConnect(2, "DL2BBB"));
            d.Zyklus();
            EXPECT_EQ(d.GetKanalVerbindung(2), nullptr);
            EXPECT_FALSE(d.IsTerminated());
            // Once there is room again, the next station is taken.
            mittelFehlen_ = MittelFehlen::Nie;
            ASSERT_TRUE(core.IncomingConnect(3, "DL3CCC"));
            d.Zyklus();
            const auto accepted = Fake(d.GetKanalVerbindung(3));
            ASSERT_NE(accepted, nullptr);
            EXPECT_EQ(accepted->Starts(), 1);
            // The link, reset by the TNC while the shortage is back, is given up the same way.
            mittelFehlen_ = MittelFehlen::Beim_Erzeugen;
            ASSERT_TRUE(core.LinkReset(3, true));
            d.Zyklus();
            EXPECT_TRUE(accepted->Released());
            EXPECT_EQ(d.GetKanalVerbindung(3), nullptr);
            EXPECT_EQ(core.CountCommand("D", 3), 1);
            EXPECT_FALSE(d.IsTerminated());
        });
        const auto made = NewlyMade();
        // The count is the failed attempt's objects plus the one accepted on channel 3. For
        // Beim_Start that is 1 + 1 = 2. The reset under Beim_Erzeugen makes none, so it adds
        // nothing.
        ASSERT_EQ(made.size(), row.made + 1);
        if (row.made > 0) {
            // In the Beim_Start row the first object made is the refused one; it must not stay
            // held.
            EXPECT_TRUE(made[0]->Released());
        }
        EXPECT_EQ(CountInformation(core, 2, kBelegt), 1) << "told as for a full channel set";
        EXPECT_EQ(core.CountCommand("D", 2), 1);
        EXPECT_TRUE(trace.Contains("Verbindungswunsch von DL2BBB abgelehnt (Keine Mittel"));
    }
}

// One report on the device: what set it off, and what the connection of the channel shows after.
struct ReportRow {
    // Both callbacks run inside the same `Run`, with `act` first, so `check` sees the channel as
    // `act` left it.
    const char* name;
    std::function<void(LoopTest&, TncSimCore&, LoopDevice&)> act;
    std::function<void(LoopTest&, TncSimCore&, LoopDevice&)> check;
};

// A link the device accepted on channel 2.
std::shared_ptr<FakeVerbindung> Accepted(TncSimCore& core, LoopDevice& d) {
    EXPECT_TRUE(core.IncomingConnect(2, "DL2BBB"));
    d.Zyklus();
    return std::dynamic_pointer_cast<FakeVerbindung>(d.GetKanalVerbindung(2));
}

// The rule is reset to Accept for every row because the incoming LINK RESET row switches it to
// Ignore. The busy outcome is configured for all rows alike.
TEST_F(LoopTest, LinkStatusReports) {
    const std::vector<ReportRow> rows = {
        {"CONNECTED to (outgoing)",
         [](LoopTest& t, TncSimCore& core, LoopDevice& d) {
             // The typed path is lower case with a doubled space. The report's spelling must
             // replace it as the real path.
             const auto connection = t.Outgoing(d, 2, "dl2bbb  db0xyz");
             int code = 0;
             std::string text;
             // The connect command goes straight to the TNC on channel 2. The CONNECTED report is
             // picked up on the next cycle, which starts the connection once.
             ASSERT_TRUE(d.Sende(2, true, code, text, "CDL2BBB via DB0XYZ"));
             d.Zyklus();
             EXPECT_EQ(connection->Starts(), 1);
             EXPECT_EQ(connection->Get_RealPath(), "DL2BBB DB0XYZ"); // the report's, not the typed one
             EXPECT_FALSE(connection->GetConnectText());
             for (int i = 0; i < 51; ++i) {
                 d.Zyklus(); // the next full check keeps it
             }
             EXPECT_EQ(d.GetKanalVerbindung(2), connection);
             EXPECT_TRUE(connection->GetrenntGruende().empty());
         },
         [](LoopTest&, TncSimCore&, LoopDevice&) {}},
        {"LINK RESET fm (incoming, now ruled 'ignore')",
         [](LoopTest& t, TncSimCore& core, LoopDevice& d) {
             const auto old = Accepted(core, d);
             // The rule changes after the link was accepted. A reset of an existing link must
             // renew it without applying the rule again, hence no "D" below.
             t.rule_ = TIncomingConnects::Ignore;
             ASSERT_TRUE(core.LinkReset(2, true));
             d.Zyklus();
             // A reset ends the old connection with reason 0 and hands the channel to a new
             // connection with the same channel and own call.
             EXPECT_EQ(old->GetrenntGruende(), std::vector<int>{0});
             EXPECT_TRUE(old->Released());
             const auto renewed = std::dynamic_pointer_cast<FakeVerbindung>(d.GetKanalVerbindung(2));
             ASSERT_NE(renewed, nullptr);
             EXPECT_NE(renewed, old);
             EXPECT_FALSE(renewed->GetAusgehend());
             EXPECT_FALSE(renewed->GetConnectText()); // no second greeting
             EXPECT_EQ(renewed->GetKanal(), old->GetKanal());
             EXPECT_EQ(renewed->Get_MyCall(), old->Get_MyCall());
             EXPECT_EQ(renewed->Starts(), 1);
             EXPECT_EQ(core.CountCommand("D", 2), 0); // the rule was not applied
         },
         [](LoopTest&, TncSimCore&, LoopDevice&) {}},
        {"LINK RESET to (outgoing)",
         [](LoopTest& t, TncSimCore& core, LoopDevice& d) {
             const auto old = t.Outgoing(d, 2, "DL2BBB");
             int code = 0;
             std::string text;
             ASSERT_TRUE(d.Sende(2, true, code, text, "CDL2BBB"));
             d.Zyklus();
             // The false argument makes the reset one of an outgoing link. The renewed connection
             // keeps the outgoing direction and the typed path.
             ASSERT_TRUE(core.LinkReset(2, false));
             d.Zyklus();
             const auto renewed = std::dynamic_pointer_cast<FakeVerbindung>(d.GetKanalVerbindung(2));
             ASSERT_NE(renewed, nullptr);
             EXPECT_NE(renewed, old);
             EXPECT_TRUE(renewed->GetAusgehend());
             EXPECT_EQ(renewed->Get_Path(), "DL2BBB");
         },
         [](LoopTest&, TncSimCore&, LoopDevice&) {}},
        {"DISCONNECTED fm",
         [](LoopTest&, TncSimCore& core, LoopDevice& d) {
             const auto connection = Accepted(core, d);
             ASSERT_TRUE(core.RemoteDisconnect(2));
             d.Zyklus();
             EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{0});
             EXPECT_TRUE(connection->Released());
             // The TNC gave the channel channel 0's call; the device gave it its own again.
             EXPECT_EQ(core.Channel(2).ownCall, "DL1AAA-1");
         },
         [](LoopTest&, TncSimCore&, LoopDevice& d) { EXPECT_EQ(d.GetKanalVerbindung(2), nullptr); }},
        {"LINK FAILURE with",
         [](LoopTest&, TncSimCore& core, LoopDevice& d) {
             const auto connection = Accepted(core, d);
             ASSERT_TRUE(core.LinkFailure(2));
             d.Zyklus();
             // A link failure ends the connection with reason 1, unlike the reason 0 of a remote
             // disconnect.
             EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{1});
         },
         [](LoopTest&, TncSimCore&, LoopDevice& d) { EXPECT_EQ(d.GetKanalVerbindung(2), nullptr); }},
        {"CONNECT REQUEST fm",
         [](LoopTest&, TncSimCore& core, LoopDevice& d) {
             // A mere connect-request notice must create no connection and leave the channel
             // empty.
             ASSERT_TRUE(core.ConnectRequestNotice(2, "DL3CCC"));
             d.Zyklus();
         },
         [](LoopTest& t, TncSimCore&, LoopDevice& d) {
             EXPECT_TRUE(t.NewlyMade().empty());
             EXPECT_EQ(d.GetKanalVerbindung(2), nullptr);
         }},
        {"FRAME REJECT",
         [](LoopTest&, TncSimCore& core, LoopDevice& d) {
             const auto connection = Accepted(core, d);
             ASSERT_TRUE(core.FrameReject(2));
             d.Zyklus();
             // A frame reject reaches the connection as a prompt and does not end it.
             EXPECT_EQ(connection->Prompts(), std::vector<std::string>{"Frame Reject (fm DL2BBB)|3"});
             EXPECT_TRUE(connection->GetrenntGruende().empty());
         },
         [](LoopTest&, TncSimCore&, LoopDevice& d) { EXPECT_NE(d.GetKanalVerbindung(2), nullptr); }},
    };
    for (const ReportRow& row : rows) {
        SCOPED_TRACE(row.name);
        rule_ = TIncomingConnects::Accept;
        TncSimConfig config = LoopTnc();
        config.outcomes["DL7BSY"] = ConnectOutcome::Busy;
        TncSimCore core(config);
        Run(core, [&](LoopDevice& d) {
            row.act(*this, core, d);
            row.check(*this, core, d);
        });
    }
}

// A busy answer to an outgoing connect ends it within one cycle with reason 2 and releases it.
TEST_F(LoopTest, BusyEndsTheOutgoingConnectWithReasonTwo) {
    TncSimConfig config = LoopTnc();
    config.outcomes["DL7BSY"] = ConnectOutcome::Busy;
    TncSimCore core(config);
    std::shared_ptr<FakeVerbindung> connection;
    Run(core, [&](LoopDevice& d) {
        connection = Outgoing(d, 3, "DL7BSY");
        int code = 0;
        std::string text;
        ASSERT_TRUE(d.Sende(3, true, code, text, "CDL7BSY"));
        d.Zyklus();
    });
    EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{2});
    EXPECT_TRUE(connection->Released());
}

TEST_F(LoopTest, DataInArrivesByteExactAndMakesItsConnectionFirst) {
    std::string bytes;
    // 768 bytes run through every byte value three times, so any byte the framing treats specially
    // must still arrive unchanged.
    for (int i = 0; i < 3 * 256; ++i) {
        bytes += static_cast<char>(i % 256); // NUL and 0xFF included
    }
    TncSimCore core(LoopTnc());
    TraceLines trace;
    Run(core, [&](LoopDevice& d) {
        ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB via DB0XYZ"));
        // The CONNECTED report is drained away first, so the device meets the link only through
        // its data. It must make the connection from that data, log the warning, and give no
        // greeting.
        DrainReports(d, 1);
        ASSERT_TRUE(core.RemoteData(1, bytes));
        ASSERT_TRUE(core.RemoteData(1, "tail"));
        d.Zyklus();
    });
    EXPECT_TRUE(trace.Contains("WARNUNG: AX25-Daten ohne vs_connected"));
    const auto made = Made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->Get_Path(), "DL2BBB DB0XYZ");
    EXPECT_FALSE(made[0]->GetConnectText());
    EXPECT_EQ(made[0]->Starts(), 1);
    EXPECT_EQ(made[0]->Empfangen(), bytes + "tail");
}

// A link without a path gives no connection, neither from the data nor from the full check 51
// cycles later; the failure shows in the trace.
TEST_F(LoopTest, NoConnectionFromAnEmptyPath) {
    TncSimCore core(LoopTnc());
    TraceLines trace;
    Run(core, [&](LoopDevice& d) {
        ASSERT_TRUE(core.IncomingConnect(1, ""));
        ASSERT_TRUE(core.RemoteData(1, "data"));
        d.Zyklus();
        for (int i = 0; i < 51; ++i) {
            d.Zyklus(); // a full check on the way
        }
    });
    EXPECT_TRUE(Made().empty());
    EXPECT_TRUE(trace.Contains("Fehler bei EmpfangeText"));
}

TEST_F(LoopTest, TheDeviceNeverWaitsForTheConnectionsList) {
    // Membership is the connection's business: a list held elsewhere does not hold up the TNC's traffic.
    TConnectionsList list;
    // The list stays locked for the whole run. A device cycle that waited for it would stall, and
    // the disconnect reason would never arrive.
    const TConnectionsList::ScopedLock held(list);
    TncSimCore core(LoopTnc());
    const auto start = std::chrono::steady_clock::now();
    Run(core, [&](LoopDevice& d) {
        const auto connection = Accepted(core, d);
        ASSERT_NE(connection, nullptr);
        connection->SetDiscLevel(1);
        d.Trenne(connection);
        d.Zyklus();
        d.Zyklus();
        EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{0});
    });
    EXPECT_LT(msSince(start), 60000);
}

// Channel 1 as the TNC sees it against the device's entry, and whether the full check ends the
// entry, adopts the link, or leaves it alone.
struct CheckRow {
    const char* name;
    const char* remote; // what the TNC has on channel 1, empty: free
    const char* entry;  // the RealPath of the entry, nullptr: none
    std::uint8_t state; // of the entry
    bool ended;         // with reason 1
    bool adopted;
};

TEST_F(LoopTest, FullCheckAdoptsEndsOrKeeps) {
    // A path differing from the TNC's ends the entry with reason 1. "DL2BBB via DB0XYZ" and
    // "dl2bbb   db0xyz" count as one path and are kept. An entry still in state 2 is kept even on
    // a free channel.
    const std::vector<CheckRow> rows = {
        {"TNC connected, no entry", "DL2BBB", nullptr, 0, false, true},
        {"entry with another path", "DL2BBB", "DL9XXX", 3, true, false},
        {"same path, other spelling", "DL2BBB via DB0XYZ", "dl2bbb   db0xyz", 3, false, false},
        {"TNC free, entry running", "", "DL2BBB", 3, true, false},
        {"TNC free, connect being set up", "", "DL2BBB", 2, false, false},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        TncSimCore core(LoopTnc());
        TraceLines trace;
        std::shared_ptr<FakeVerbindung> entry;
        Run(core, [&](LoopDevice& d) {
            // An empty remote means the TNC's channel stays free. Otherwise its reports are
            // drained so only the full check can find the link.
            if (*row.remote) {
                ASSERT_TRUE(core.IncomingConnect(1, row.remote));
                DrainReports(d, 1);
            }
            if (row.entry) {
                entry = Outgoing(d, 1, row.entry);
                entry->SetState(row.state);
            }
            for (int cycle = 2; cycle <= 52; ++cycle) {
                d.Zyklus(); // cycle 52 is the next full check
            }
        });
        if (entry) {
            EXPECT_EQ(entry->GetrenntGruende(), row.ended ? std::vector<int>{1} : std::vector<int>{});
            EXPECT_EQ(entry->Released(), row.ended);
            // The full check writes its RealPath trace line only for an entry it ends.
            EXPECT_EQ(trace.Contains("FULLCHECK: RealPath = "), row.ended);
        }
        EXPECT_EQ(trace.Contains("FULLCHECK: Verbindung aufgetaucht."), row.adopted);
        if (row.adopted) {
            ASSERT_EQ(NewlyMade().size(), 1u);
            EXPECT_EQ(NewlyMade()[0]->Get_RealPath(), "DL2BBB");
            EXPECT_TRUE(NewlyMade()[0]->GetFernsteuerung());
        }
    }
}

TEST_F(LoopTest, DisconnectLevels) {
    // Levels 1 and 3 both take the orderly way: Trenne handles the request at once, but the
    // connection ends only when the TNC reports the disconnect.
    for (const std::uint8_t level : {1, 3}) {
        SCOPED_TRACE(static_cast<int>(level));
        TncSimCore core(LoopTnc());
        std::shared_ptr<FakeVerbindung> connection;
        Run(core, [&](LoopDevice& d) {
            connection = Accepted(core, d);
            connection->SetDiscLevel(level);
            d.Trenne(connection);
            // Trenne completes its handling immediately, once, even though the link itself is
            // still up.
            EXPECT_EQ(connection->DiscDone(), 1);
            EXPECT_TRUE(connection->GetrenntGruende().empty()); // the TNC says when
            d.Zyklus();                                         // "D" goes out
            d.Zyklus();                                         // "DISCONNECTED fm" comes in
        });
        EXPECT_EQ(core.CountCommand("D", 2), 1);
        EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{0});
        EXPECT_TRUE(connection->Released());
    }
}

// Level 5 ends the connection inside Trenne itself. The long delay keeps the TNC from ever
// reporting the disconnect, so the channel stays marked killed: late data and the full check must
// neither feed the old connection nor make a new one.
TEST_F(LoopTest, KillEndsAtOnceAndLateDataDoesNotResurrectTheLink) {
    TncSimConfig config = LoopTnc();
    config.disconnectDelayMs = 600'000; // the TNC keeps the link in disconnect for the whole test
    TncSimCore core(config);
    TraceLines trace;
    std::shared_ptr<FakeVerbindung> connection;
    Run(core, [&](LoopDevice& d) {
        connection = Accepted(core, d);
        connection->SetDiscLevel(5);
        d.Trenne(connection);
        EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{0});
        EXPECT_TRUE(connection->Released());
        EXPECT_EQ(d.GetKanalVerbindung(2), nullptr);
        ASSERT_TRUE(core.RemoteData(2, "late"));
        for (int i = 0; i < 52; ++i) {
            d.Zyklus(); // data, the "D", and a full check that still finds the link
        }
        EXPECT_TRUE(d.IstGetoetet(2));
        EXPECT_EQ(d.GetKanalVerbindung(2), nullptr);
    });
    EXPECT_EQ(core.CountCommand("D", 2), 1);
    // Only the accepted connection was ever made; the late data and the full check added none.
    EXPECT_EQ(Made().size(), 1u);
    EXPECT_EQ(connection->Empfangen(), "");
    EXPECT_FALSE(trace.Contains("FULLCHECK: Verbindung aufgetaucht."));
}

// The kill mark lasts only until the TNC's DISCONNECTED report; after it, the channel takes the
// next station like any free one.
TEST_F(LoopTest, AKilledChannelServesAgainOnceTheTncReportsItDisconnected) {
    TncSimCore core(LoopTnc());
    Run(core, [&](LoopDevice& d) {
        const auto connection = Accepted(core, d);
        connection->SetDiscLevel(5);
        d.Trenne(connection);
        d.Zyklus(); // "D"
        d.Zyklus(); // "DISCONNECTED fm"
        EXPECT_FALSE(d.IstGetoetet(2));
        ASSERT_TRUE(core.IncomingConnect(2, "DL3CCC"));
        d.Zyklus();
        ASSERT_NE(d.GetKanalVerbindung(2), nullptr);
        EXPECT_EQ(d.GetKanalVerbindung(2)->Get_Path(), "DL3CCC");
    });
}

// Without `Run` the device has no thread to send "D" or read a report. Trenne then ends the
// connection at once with reason 0, releases it, and clears channel 3.
TEST_F(LoopTest, DisconnectWithoutADeviceThreadEndsAtOnce) {
    TncSimCore core(LoopTnc());
    auto device = std::make_shared<LoopDevice>(core);
    auto connection = std::make_shared<FakeVerbindung>(device);
    // The handle must equal the channel entered below; the channel's entry is found by this
    // number.
    connection->Set_Handle(3);
    ASSERT_TRUE(device->KanalEintragen(3, connection));
    device->Trenne(connection);
    EXPECT_EQ(connection->DiscDone(), 1);
    EXPECT_EQ(connection->GetrenntGruende(), std::vector<int>{0});
    EXPECT_TRUE(connection->Released());
    EXPECT_EQ(device->GetKanalVerbindung(3), nullptr);
}

} // namespace
} // namespace quarn::test
