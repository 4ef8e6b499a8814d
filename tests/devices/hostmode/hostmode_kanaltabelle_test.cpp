// The channel table of a host-mode device and a run's link records: an entry holds one link and is
// started fresh by the next, a kill marks its channel until the TNC reports it down, and a run's
// record of a link never passes to the link that follows it on the channel.
#include "FakeVerbindung.h"
#include "devices/hostmode/HostmodeKanalTabelle.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "hostmode/LoopExchanges.h"

#include <gtest/gtest.h>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

std::shared_ptr<FakeVerbindung> Link() {
    return std::make_shared<FakeVerbindung>(std::weak_ptr<TGeraet>());
}

TEST(HostmodeKanalTabelle, AnEntryHoldsOneLinkAndAKillMarksItsChannelUntilTheNextLink) {
    const auto first = Link();
    const auto second = Link();
    {
        THostmodeKanalTabelle table;
        EXPECT_FALSE(table.Eintragen(-1, first));
        EXPECT_FALSE(table.Eintragen(256, first));
        ASSERT_TRUE(table.Eintragen(5, first));
        EXPECT_FALSE(table.Eintragen(5, second)) << "an occupied entry is kept";
        table.Loesen(5, second, true);
        EXPECT_EQ(table.Verbindung(5), first) << "only the link it holds is taken out";
        EXPECT_FALSE(table.IstGetoetet(5));
        table.Loesen(5, first, true);
        EXPECT_EQ(table.Verbindung(5), nullptr);
        EXPECT_TRUE(table.IstGetoetet(5));
        ASSERT_TRUE(table.Eintragen(5, second));
        EXPECT_FALSE(table.IstGetoetet(5)) << "a new link starts with a fresh record";
        EXPECT_EQ(table.Verbindungen([](int c) { return c >= 1; }),
                  (std::vector<std::shared_ptr<IVerbindung>>{second}));
    }
    EXPECT_FALSE(first->Released());
    EXPECT_TRUE(second->Released()) << "the table releases what it still holds";
}

// A transfer's rest left on link A of channel 1 (the window was full) must not make the line typed
// into link B, which took the channel after A ended, wait for the status pass: B's record is new.
TEST_F(LoopTest, ANewLinkOnAChannelDoesNotInheritThePreviousLinksRecord) {
    TncSimConfig config = LoopTnc(false);
    config.neverAck = true;
    TncSimCore core(config);
    MitEinerVerbindung(core, [&](TypingDevice& d, const std::shared_ptr<FakeVerbindung>& first) {
        for (int i = 0; i < 16; ++i) {
            first->SendText("rest " + std::to_string(i) + "\r");
        }
        d.Zyklus();
        ASSERT_EQ(first->GetTransmitQueue().Count(), 2u) << "14 frames in the TNC, 2 wait";
        ASSERT_TRUE(core.RemoteDisconnect(1));
        ASSERT_TRUE(core.IncomingConnect(1, "DL3CCC"));
        std::size_t typed = SIZE_MAX;
        d.onFrame = [&](int channel, bool command, std::string_view data) {
            const std::shared_ptr<IVerbindung> now = d.GetKanalVerbindung(1);
            if (typed == SIZE_MAX && command && channel == 2 && data == "G" && now && now != first) {
                typed = core.Received().size();
                Fake(now)->SendText("hello\r");
            }
        };
        for (int cycle = 0; cycle < 3 && typed == SIZE_MAX; ++cycle) {
            d.Zyklus();
        }
        d.onFrame = nullptr;
        ASSERT_NE(typed, SIZE_MAX);
        EXPECT_EQ(Exchanges(core, typed, 4),
                  (std::vector<std::string>{"2 G", "1 L", "1 @B", "1 info hello\r"}));
    });
}

} // namespace
} // namespace quarn::test
