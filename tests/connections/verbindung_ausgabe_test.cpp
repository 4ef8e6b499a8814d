// What a link shows before its channel is attached: a station may talk as soon as the link is up, and
// the channel may come later. Nothing is lost, and it all arrives in the order it was meant for.
#include "VerbindungTestFixture.h"
#include "connections/KanalVorrat.h"
#include "platform/WaitForAny.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::test {
namespace {

using VerbindungAusgabeTest = VerbindungFixture;

TEST_F(VerbindungAusgabeTest, WhatCameBeforeTheChannelIsShownInOrderWhenItIsAttachedAndThenStraightOn) {
    const auto connection = Make();
    EXPECT_EQ(connection->ZeigeEmpfangen("Willkommen in der Mailbox\r"), -1) << "no console row yet";
    connection->ZeigeEmpfangenWeiter("1001 DL1ABC > ALLE Treffen\r");
    connection->MarkiereLetzteEmpfangsZeile();
    connection->ZeigeGesendet("antwort\r");
    connection->KanalNotify("Hinweis", 1);
    connection->KanalPrompt("Gespeichertes Passwort zu kurz.", 3);
    EXPECT_EQ(connection->LetzteEmpfangsZeile(), -1);

    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    EXPECT_EQ(channel->Lines(),
              (std::vector<std::string>{"Status", "Empfangen Willkommen in der Mailbox\r",
                                        "Empfangen 1001 DL1ABC > ALLE Treffen\r", "Markiert 1",
                                        "Gesendet antwort\r", "Notify 1 Hinweis",
                                        "Prompt 3 Gespeichertes Passwort zu kurz."}));

    // Attached, the text goes through at once, and what was kept is not shown a second time.
    EXPECT_EQ(connection->ZeigeEmpfangen("weiter\r"), 7);
    connection->SetKanal(channel);
    const std::vector<std::string> lines = channel->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Empfangen Willkommen in der Mailbox\r"), 1);
    EXPECT_EQ(lines.back(), "Status");
}

// The link's thread keeps talking while the channel is attached: what it shows meanwhile waits behind
// what was kept, and the link's announcement comes first.
TEST_F(VerbindungAusgabeTest, TextShownWhileTheChannelIsAttachedKeepsItsPlaceBehindTheKeptText) {
    constexpr int kVorher = 200;
    constexpr int kNachher = 2000;
    Event vorher{EventReset::Manual, false};
    TVerbindungThread::SetHandlerForTests([&vorher](const std::shared_ptr<IVerbindungFuerModul>& connection) {
        int n = 0;
        for (; n < kVorher; ++n) {
            connection->ZeigeEmpfangenWeiter(std::to_string(n) + "\r");
        }
        vorher.Set();
        // Goes on until the channel is there, and a good while after.
        while (!connection->GetKanal()) {
            connection->ZeigeEmpfangenWeiter(std::to_string(n++) + "\r");
        }
        for (const int end = n + kNachher; n < end; ++n) {
            connection->ZeigeEmpfangenWeiter(std::to_string(n) + "\r");
        }
        connection->KanalPrompt("Ende", 3);
        WaitForAny({*connection->GetHandle(4)}, kInfinite);
    });
    const auto connection = Make();
    connection->Start();
    ASSERT_EQ(WaitForAny({vorher}, 10000), 0);

    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    ASSERT_TRUE(PumpUntil([&] { return channel->Has("Prompt 3 Ende"); }));

    const std::vector<std::string> lines = channel->Lines();
    ASSERT_GE(lines.size(), 3U + kVorher + kNachher);
    EXPECT_EQ(lines[0], "Status");
    EXPECT_EQ(lines[1], "Verbunden");
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i], "Empfangen " + std::to_string(i - 2) + "\r") << "line " << i;
    }
    connection->Getrennt(0);
}

TEST(KanalVorrat, PastItsBoundTheOldestGoesAndTheRestKeepsItsOrder) {
    TKanalVorrat vorrat;
    const std::size_t drittel = TKanalVorrat::kLimitBytes / 3 + 1;
    for (const char c : {'a', 'b', 'c', 'd'}) {
        vorrat.Behalten(TKanalAusgabe{TKanalAusgabe::Art::Empfangen, std::string(drittel, c), 0});
    }
    const auto kept = vorrat.Nehmen();
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].text.front(), 'c');
    EXPECT_EQ(kept[1].text.front(), 'd');
    EXPECT_TRUE(vorrat.Leer());
}

} // namespace
} // namespace quarn::test
