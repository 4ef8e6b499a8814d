// What a link shows before its channel is attached: a station may talk as soon as the link is up, and
// the channel may come later. Nothing is lost, and it all arrives in the order it was meant for.
#include "VerbindungTestFixture.h"
#include "connections/KanalFolge.h"
#include "connections/KanalVorrat.h"
#include "platform/WaitForAny.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
        // Goes on until the channel is there (within what the store keeps), and a good while after.
        while (!connection->GetKanal()) {
            if (n < static_cast<int>(TKanalVorrat::kLimitStuecke) - 1) {
                connection->ZeigeEmpfangenWeiter(std::to_string(n++) + "\r");
            } else {
                std::this_thread::yield();
            }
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

// Text handed over by another thread just as the kept text runs out on the channel being attached is
// shown there, and so is everything after it: nothing stays behind in the store.
TEST_F(VerbindungAusgabeTest, TextShownJustAsTheKeptTextRunsOutIsNotLeftBehind) {
    const auto connection = Make();
    connection->ZeigeEmpfangenWeiter("vorher\r");
    const std::thread::id attaching = std::this_thread::get_id();
    bool widened = false;
    struct SeamReset {
        ~SeamReset() { TKanalFolge::SetNachSchrittForTests({}); }
    } const seamReset;
    TKanalFolge::SetNachSchrittForTests([&] {
        if (std::this_thread::get_id() == attaching && !std::exchange(widened, true)) {
            std::thread([&] { connection->ZeigeEmpfangenWeiter("dazwischen\r"); }).join();
        }
    });
    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    ASSERT_TRUE(widened);
    connection->ZeigeEmpfangenWeiter("danach\r");
    connection->KanalPrompt("Ende", 3);
    EXPECT_EQ(channel->Lines(),
              (std::vector<std::string>{"Status", "Empfangen vorher\r", "Empfangen dazwischen\r",
                                        "Empfangen danach\r", "Prompt 3 Ende"}));
}

// Many threads show text while the channel is attached, detached and swapped: every piece is shown once,
// each thread's in its own order, and what came while no channel was attached goes to the next one.
TEST_F(VerbindungAusgabeTest, ManyThreadsShowingWhileTheChannelComesAndGoesLoseNothingAndKeepTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kStuecke = 1500;
    static_assert(kThreads * kStuecke < static_cast<int>(TKanalVorrat::kLimitStuecke));
    const auto connection = Make();
    SharedKanalLog log;
    std::vector<std::shared_ptr<RecordingKanal>> channels;
    for (int number = 1; number <= 3; ++number) {
        channels.push_back(std::make_shared<RecordingKanal>(number, &log));
    }
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < kStuecke; ++n) {
                const std::string text = std::to_string(t) + " " + std::to_string(n);
                switch (n % 3) {
                case 0:
                    connection->ZeigeEmpfangenWeiter(text);
                    break;
                case 1:
                    connection->ZeigeEmpfangen(text);
                    break;
                default:
                    connection->KanalPrompt(text, 0);
                    break;
                }
            }
            running.fetch_sub(1);
        });
    }
    // Swapped while they run, a bounded number of times: a thread that hands in without end holds the
    // one running the queue for as long.
    for (std::size_t round = 0; running.load() > 0 && round < 2000; ++round) {
        connection->SetKanal(round % 2 == 0 ? channels[round / 2 % 2] : nullptr);
        std::this_thread::yield();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    connection->SetKanal(channels[2]);

    std::vector<int> next(kThreads, 0);
    for (const auto& [number, line] : log.lines) {
        if (line == "Status") {
            continue;
        }
        // "<what> [<kind>] <thread> <piece>"
        const std::size_t blank = line.rfind(' ');
        const std::size_t before = line.rfind(' ', blank - 1);
        ASSERT_NE(before, std::string::npos) << line;
        const auto t = static_cast<std::size_t>(std::stoi(line.substr(before + 1, blank - before - 1)));
        ASSERT_LT(t, next.size()) << line;
        ASSERT_EQ(std::stoi(line.substr(blank + 1)), next[t]++) << line << " on channel " << number;
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kStuecke));
}

// A worker far ahead of a channel that is slow to show waits for it to catch up, as it did when it showed
// its output itself, so the queue cannot grow without end; nothing is lost.
TEST_F(VerbindungAusgabeTest, AWorkerFarAheadOfTheChannelWaitsForItAndNothingIsLost) {
    constexpr int kStuecke = static_cast<int>(TKanalFolge::kWartendMax) + 100;
    const auto connection = Make();
    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    Event haelt{EventReset::Manual, false};
    Event weiter{EventReset::Manual, false};
    struct SeamReset {
        ~SeamReset() { TKanalFolge::SetNachSchrittForTests({}); }
    } const seamReset;
    // Only one thread at a time runs the queue: the first step after this is the slow one.
    TKanalFolge::SetNachSchrittForTests([&] {
        if (!haelt.IsSet()) {
            haelt.Set();
            WaitForAny({weiter}, kInfinite);
        }
    });
    std::thread zeigt([&] { connection->ZeigeEmpfangenWeiter("erster"); });
    ASSERT_EQ(WaitForAny({haelt}, 10000), 0);

    std::atomic<int> gereicht{0};
    std::thread voraus([&] {
        for (int n = 0; n < kStuecke; ++n) {
            connection->ZeigeEmpfangenWeiter(std::to_string(n));
            gereicht.store(n + 1);
        }
    });
    EXPECT_TRUE(PumpUntil([&] { return gereicht.load() >= static_cast<int>(TKanalFolge::kWartendMax); }));
    EXPECT_EQ(gereicht.load(), static_cast<int>(TKanalFolge::kWartendMax)) << "waits for the channel";
    weiter.Set();
    zeigt.join();
    voraus.join();

    const std::vector<std::string> lines = channel->Lines();
    ASSERT_EQ(lines.size(), 2U + kStuecke);
    EXPECT_EQ(lines[1], "Empfangen erster");
    for (int n = 0; n < kStuecke; ++n) {
        ASSERT_EQ(lines[2 + static_cast<std::size_t>(n)], "Empfangen " + std::to_string(n));
    }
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

TEST(KanalVorrat, ShortPiecesAreBoundedByTheirNumber) {
    TKanalVorrat vorrat;
    for (std::size_t i = 0; i < TKanalVorrat::kLimitStuecke + 100; ++i) {
        vorrat.Behalten(TKanalAusgabe{TKanalAusgabe::Art::Empfangen, std::string(1, 'a' + i % 26), 0});
    }
    EXPECT_EQ(vorrat.Stuecke(), TKanalVorrat::kLimitStuecke);
    EXPECT_EQ(vorrat.Nehmen().front().text, std::string(1, 'a' + 100 % 26)) << "the oldest went";
}

} // namespace
} // namespace quarn::test
