// The channel set: how many channels, which one is current, the free-channel search for connects,
// growing and shrinking with their buffer files, and the monitor output.
#include "KanalTestFixture.h"
#include "TncSimHostmode.h"
#include "TraceLines.h"
#include "console/ConsoleU.h"
#include "devices/MonitorFrameU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/MappedFile.h"
#include "stations/fake_verbindung.h"
#include "support/FileContents.h"
#include "support/SmallFileSystem.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace quarn {
namespace {

using test::GuiWorkers;

class KanaeleTest : public test::KanalFixture {
protected:
    void SetUp() override {
        KanalFixture::SetUp();
        // Each test starts without buffer files, so the existence checks see only files made by
        // this test's channel set.
        std::filesystem::remove_all(AppDataFolder() / "Text Buffers");
    }

    std::filesystem::path Puffer(int number) const {
        return KanalPufferDatei(AppDataFolder() / "Text Buffers", number);
    }

    static void Verbinden(TKanaele& kanaele, int number) {
        // Gives the channel a connection, which makes it count as connected for the shrink and the
        // free-channel search below.
        kanaele.GetTKanal(number)->SetVerbindung(std::make_shared<test::FakeVerbindung>("DB0ABC"));
    }

    // The text of a console's rows, blanks at the ends dropped, empty rows left out.
    static std::vector<std::string> Zeilen(TConsole& console) {
        std::vector<std::string> rows;
        for (int row = 0; row < console.Rows(); ++row) {
            // Each row is read as Cols bytes from column 0 and trailing blanks are cut; a row of
            // only blanks becomes empty, because find_last_not_of gives npos and npos + 1 is 0.
            std::string text(reinterpret_cast<const char*>(console.TextPtr(0, row)), console.Cols());
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) {
                rows.push_back(text);
            }
        }
        return rows;
    }
};

TEST_F(KanaeleTest, CreatesTheStoredNumberOfChannelsWithChannelOneCurrent) {
    config.SetChannels(3);
    TKanaele kanaele(fenster);
    EXPECT_EQ(TKanaele::Instance(), &kanaele);
    EXPECT_EQ(kanaele.GetAnzahl(), 3);
    EXPECT_EQ(fenster.updates, 0);
    EXPECT_EQ(kanaele.GetAktuellNr(), 1);
    EXPECT_TRUE(kanaele.GetTKanal(1)->IsAktiv());
    EXPECT_EQ(kanaele.GetKontextKanal(), kanaele.GetKanal(1));
    EXPECT_EQ(kanaele.GetTKanal(0)->GetKnopf()->Caption(), "Monitor");
    // A channel without a link shows a caption of blanks rather than an empty one.
    EXPECT_EQ(kanaele.GetTKanal(2)->GetKnopf()->Caption(), "         ");
    EXPECT_EQ(kanaele.GetFont().family(), "quarn 08x12");
    // Buffer files exist for the monitor (0) and for each of the three channels, four in all.
    for (int number = 0; number <= 3; ++number) {
        EXPECT_TRUE(std::filesystem::exists(Puffer(number))) << number;
    }
    EXPECT_EQ(kanaele.GetKanal(4), nullptr);

    kanaele.SetAktuellNr(3);
    EXPECT_EQ(kanaele.GetAktuellNr(), 3);
    EXPECT_FALSE(kanaele.GetTKanal(1)->IsAktiv());
    EXPECT_TRUE(kanaele.GetTKanal(3)->IsAktiv());
    EXPECT_TRUE(kanaele.GetTKanal(3)->GetKnopf()->Checked());
    EXPECT_FALSE(kanaele.GetTKanal(1)->GetKnopf()->Checked());
}

TEST_F(KanaeleTest, StoredCountOutsideTheRangeIsBroughtIntoItAndTraced) {
    // 0 is raised to 1 and 99 is lowered to 40; each out-of-range value is also traced as FEHLER:
    // followed by the stored number.
    for (const auto& [stored, used] : std::map<std::uint32_t, int>{{0, 1}, {99, 40}}) {
        store.WriteDWord(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Channels", stored);
        test::TraceLines trace;
        TKanaele kanaele(fenster);
        EXPECT_EQ(kanaele.GetAnzahl(), used);
        EXPECT_TRUE(trace.Contains("FEHLER: " + std::to_string(stored))) << stored;
    }
}

TEST_F(KanaeleTest, ShrinkingStopsAtAConnectedChannelAndDeletesTheBufferFilesOfTheRest) {
    TKanaele kanaele(fenster);
    // With no stored count the set starts with 8 channels.
    ASSERT_EQ(kanaele.GetAnzahl(), 8);
    Verbinden(kanaele, 6);
    kanaele.SetAktuellNr(7);

    // Asked for 4, the set removes 8 and 7 and stops at connected channel 6, so 6 channels remain
    // and the config stores 6; current channel 7 was first moved down to 4.
    kanaele.SetAnzahl(4);

    EXPECT_EQ(kanaele.GetAnzahl(), 6);
    EXPECT_EQ(config.GetChannels(), 6);
    EXPECT_FALSE(std::filesystem::exists(Puffer(7)));
    EXPECT_FALSE(std::filesystem::exists(Puffer(8)));
    EXPECT_TRUE(std::filesystem::exists(Puffer(6)));
    // The current channel went below the new count first.
    EXPECT_EQ(kanaele.GetAktuellNr(), 4);
    EXPECT_EQ(fenster.updates, 0);
}

TEST_F(KanaeleTest, ReservedChannelStopsTheShrinkAndAReleasedContextChannelIsForgotten) {
    config.SetChannels(5);
    TKanaele kanaele(fenster);
    // A device thread has just taken channel 3 for an incoming link.
    kanaele.GetKanal(3)->SetReserviert(true);
    kanaele.SetKontextKanal(kanaele.GetKanal(5));
    const std::shared_ptr<TKanal> fuenf = kanaele.GetTKanal(5);

    // Shrinking toward 1 removes 5 and 4 and stops at reserved channel 3; channel 5 is released,
    // and the context channel that pointed at it falls back to the current channel.
    kanaele.SetAnzahl(1);

    EXPECT_EQ(kanaele.GetAnzahl(), 3);
    EXPECT_TRUE(fuenf->IsReleased());
    EXPECT_EQ(kanaele.GetKontextKanal(), kanaele.GetAktuell());
    EXPECT_EQ(config.GetChannels(), 3);
}

TEST_F(KanaeleTest, GrowingCreatesChannelsAndTheirFiles) {
    config.SetChannels(2);
    TKanaele kanaele(fenster);
    kanaele.SetAnzahl(5);
    EXPECT_EQ(kanaele.GetAnzahl(), 5);
    EXPECT_EQ(config.GetChannels(), 5);
    for (int number = 3; number <= 5; ++number) {
        ASSERT_NE(kanaele.GetTKanal(number), nullptr);
        EXPECT_EQ(kanaele.GetTKanal(number)->GetNummer(), number);
        EXPECT_TRUE(std::filesystem::exists(Puffer(number))) << number;
        EXPECT_EQ(kanaele.GetTKanal(number)->GetConsole()->font().family(), "quarn 08x12");
    }
    // 41 is above the limit and is held at 40.
    kanaele.SetAnzahl(41);
    EXPECT_EQ(kanaele.GetAnzahl(), 40);
}

TEST_F(KanaeleTest, FreeChannelSearchHandsEveryChannelOutOnceAcrossThreads) {
    TKanaele kanaele(fenster);
    Verbinden(kanaele, 2);
    std::mutex mutex;
    std::map<IKanal*, int> handedOut;
    std::vector<std::thread> threads;
    // Eight threads ask 800 times in all for 8 channels; channel 2 is connected and the monitor is
    // never given out, so 7 can be handed out, each once, and every later call gets null.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // Through the source the radio ports use.
                std::shared_ptr<IKanal> channel = kanaele.GetFreienKanal();
                if (channel) {
                    const std::lock_guard lock(mutex);
                    ++handedOut[channel.get()];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(handedOut.size(), 7u); // 1 and 3..8
    for (const auto& [channel, times] : handedOut) {
        EXPECT_EQ(times, 1) << channel->GetNummer();
        EXPECT_TRUE(channel->GetReserviert());
    }
    EXPECT_FALSE(kanaele.GetKanal(2)->GetReserviert());
    EXPECT_FALSE(kanaele.GetKanal(0)->GetReserviert());

    // Every channel taken: none, and nothing more is reserved.
    kanaele.GetKanal(5)->SetReserviert(false);
    Verbinden(kanaele, 5);
    // Channel 5 was unreserved and then connected, so with every other channel still reserved the
    // search finds none and leaves 5 unreserved.
    EXPECT_EQ(kanaele.GetFreienKanal(), nullptr);
    EXPECT_FALSE(kanaele.GetKanal(5)->GetReserviert());
}

TEST_F(KanaeleTest, MonitorLinesAndNoticesReachChannelZeroFromDeviceThreads) {
    TKanaele kanaele(fenster);
    GuiWorkers device;
    device.Start([&] {
        TMonitorFrame frame;
        frame.from = "DL1ABC";
        frame.to = "DB0XYZ";
        frame.information = "Hallo Welt";
        kanaele.MonitorZeile(frame);
        frame.from.clear(); // no sender: nothing is shown
        kanaele.MonitorZeile(frame);
        kanaele.MonitorMeldung("[TNC 1: Init]", "  Y1: ok");
    });
    // The calls come from a worker thread; PumpUntil runs the GUI loop so that they reach the
    // monitor console before its rows are read.
    ASSERT_TRUE(PumpUntil([&] { return device.Running() == 0; }));
    device.Join();
    TConsole& monitor = *kanaele.GetTKanal(0)->GetConsole();
    const std::vector<std::string> rows = Zeilen(monitor);
    // Four rows: the header line with the sender, the information, and the notice header and text;
    // the frame without a sender added none.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0].find("DL1ABC"), std::string::npos);
    EXPECT_EQ(rows[1], "Hallo Welt");
    EXPECT_EQ(rows[2], "[TNC 1: Init]");
    EXPECT_EQ(rows[3], "  Y1: ok");
    // The row just above the cursor, the notice text, carries the notice colour.
    EXPECT_EQ(*monitor.AttrPtr(0, monitor.GetCursorRow() - 1), kanalfarbe::kMonitorMeldung);
}

// A host-mode device whose monitor notice the test gives.
class MeldendesGeraet : public test::TncSimHostmode {
public:
    using TncSimHostmode::TncSimHostmode;
    void Melden(std::string_view header, std::string_view text) { MonitorMeldung(header, text); }
};

TEST_F(KanaeleTest, HostModeNoticesReachTheMonitorWhileTheSetExistsAndAreTraced) {
    tncsim::TncSimCore tnc;
    auto device = std::make_shared<MeldendesGeraet>(tnc);
    {
        TKanaele kanaele(fenster);
        test::TraceLines trace;
        GuiWorkers worker;
        // The trailing carriage return does not show up in the monitor rows.
        worker.Start([&] { device->Melden("[TNC Fake: Init]", "  Y4: ok\r"); });
        ASSERT_TRUE(PumpUntil([&] { return worker.Running() == 0; }));
        worker.Join();
        EXPECT_TRUE(trace.Contains("MonitorMeldung: [TNC Fake: Init]"));
        const std::vector<std::string> rows = Zeilen(*kanaele.GetTKanal(0)->GetConsole());
        EXPECT_EQ(rows, (std::vector<std::string>{"[TNC Fake: Init]", "  Y4: ok"}));
    }
    // Without a channel set only the trace gets it.
    test::TraceLines trace;
    // Once the set is destroyed, the same call still reaches the trace and does not fail.
    device->Melden("[TNC Fake: Init]", "danach");
    EXPECT_TRUE(trace.Contains("danach"));
}

TEST_F(KanaeleTest, ConsoleBufferThatCannotBeOpenedTellsTheOperatorAndEndsWithCodeFive) {
    // A file where the buffer folder belongs: no buffer can be made.
    std::filesystem::create_directories(AppDataFolder());
    std::ofstream(AppDataFolder() / "Text Buffers") << "kein Ordner";
    // Offscreen nobody could answer a message box: the operator is told on standard error.
    testing::internal::CaptureStderr();
    try {
        TKanaele kanaele(fenster);
        // Reaching this line means the constructor did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const EKonsolenpuffer& error) {
        EXPECT_EQ(error.ExitCode(), 5);
    }
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        testing::HasSubstr("Quarn: Fehler beim Öffnen der Textpuffer. Bitte starten Sie Windows neu.\n"));
    // A failed construction leaves no instance registered.
    EXPECT_EQ(TKanaele::Instance(), nullptr);
    std::filesystem::remove(AppDataFolder() / "Text Buffers");
}

// Whatever keeps the buffers from being opened, the operator learns why and in which folder, and the
// program ends with code 5: never a crash (SIGBUS on a full disk), never a write through a planted link.
TEST_F(KanaeleTest, TheOperatorLearnsWhyAndWhereTheBuffersCannotBeOpened) {
    const std::filesystem::path folder = AppDataFolder() / "Text Buffers";
    const std::filesystem::path secret = dir / "root-only";
    struct Case {
        const char* name;
        std::function<bool()> arrange; // false: cannot be arranged here
        std::string cause;
    };
    std::unique_ptr<test::SmallFileSystem> disk;
    const Case cases[] = {
        {"blocks that cannot be reserved",
         [] {
             // Makes the next block reservation fail with ENOSPC without needing a full disk; it
             // is reset to 0 after each case.
             SetReserveFailureForTests(ENOSPC);
             return true;
         },
         "CreateFileMapping Error: " + std::string(std::strerror(ENOSPC))},
        {"a really full disk",
         [&] {
             // Mounts a 256 KiB file system on the buffer folder; where that cannot be done, the
             // case is skipped.
             disk = std::make_unique<test::SmallFileSystem>(folder, 256 * 1024);
             if (!disk->Mounted()) {
                 return false;
             }
             disk->Fill();
             return true;
         },
         "CreateFileMapping Error: " + std::string(std::strerror(ENOSPC))},
        {"a planted link",
         [&] {
             std::ofstream(secret) << "geheim";
             std::filesystem::create_directories(folder);
             // Channel 8's buffer path is a link to a file outside the folder; the set must refuse
             // it, and the target's content is checked at the end.
             std::filesystem::create_symlink(secret, Puffer(8));
             return true;
         },
         "Cannot open file \"" + Puffer(8).string() + "\". " + Puffer(8).string() +
             ": ist eine symbolische Verknüpfung"},
        {"a folder everybody may write in",
         [&] {
             std::filesystem::create_directories(folder);
             // Mode 0777 lets every user write in the folder, which the set refuses before it
             // opens channel 0's buffer.
             std::filesystem::permissions(folder, std::filesystem::perms::all);
             return true;
         },
         "Cannot open file \"" + Puffer(0).string() + "\". " + folder.string() +
             ": andere Benutzer dürfen darin schreiben (Rechte 0777)"},
    };
    // Eight channels, so channel 8's buffer path is one the set tries to open.
    config.SetChannels(8);
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        if (!refused.arrange()) {
            std::cerr << "skipped: " << refused.name
                      << " (cannot mount a small file system here; needs root)\n";
            continue;
        }
        testing::internal::CaptureStderr();
        try {
            TKanaele kanaele(fenster);
            ADD_FAILURE() << "no exception";
        } catch (const EKonsolenpuffer& error) {
            EXPECT_EQ(error.ExitCode(), 5);
        }
        // Reset right after the attempt so that later cases and tests reserve normally.
        SetReserveFailureForTests(0);
        EXPECT_THAT(
            testing::internal::GetCapturedStderr(),
            testing::HasSubstr("Quarn: Fehler beim Öffnen der Textpuffer. Bitte starten Sie Windows neu.\n\n"
                               "Ursache: " +
                               refused.cause + "\nOrdner: " + folder.string() + "\n"));
        EXPECT_EQ(TKanaele::Instance(), nullptr);
        // Unmounting the small disk and removing the folder gives the next case a clean start.
        disk.reset();
        std::filesystem::remove_all(folder);
    }
    // The link's target still holds its text, so nothing was written through the link.
    EXPECT_EQ(test::ReadFile(secret), "geheim");
}

} // namespace
} // namespace quarn
