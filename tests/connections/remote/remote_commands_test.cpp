// The remote-command interpreter on a real connection: the command table and its abbreviations, the
// permission lookup, and the replies of the commands that do not touch the remote folder.
#include "RemoteFixture.h"
#include "connections/send/DateiSendenU.h"
#include "foundation/DebOutU.h"
#include "support/ManualClock.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>
#include <mutex>

namespace quarn::test {
namespace {

using RemoteCommandsTest = RemoteFixture;

// Each pair is a typed word and the command name FindCommand must return, empty for no match: "d"
// and "di" are too short, "dis" already reaches disconnect, and "DISC" shows that case does not
// matter.
TEST_F(RemoteCommandsTest, AbbreviationsFindTheFirstCommandTheyAreLongEnoughFor) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d", ""},     {"di", ""},     {"dir", "dir"}, {"dis", "disconnect"}, {"DISC", "disconnect"},
        {"r", "read"}, {"ri", "ring"}, {"rt", "rtt"},  {"ne", "news"},        {"n", "name"},
        {"E", "echo"}, {"c", ""},      {"cd", "cd"},   {"cs", "cstatus"},     {"bin", "binmode"},
        {"dirx", ""},  {"", ""},       {"si", ""},     {"sid", "sid"},        {"versionx", ""},
    };
    for (const auto& [word, name] : cases) {
        // found is passed by reference and, on a match, is rewritten to the full command name,
        // which is checked below.
        std::string found = word;
        const TRemoteCommandEintrag* command = manager->FindCommand(found);
        EXPECT_EQ(command ? command->name : "", name) << word;
        if (command) {
            EXPECT_EQ(found, name) << word;
        }
    }
    // The capitals of each display name match the shortest word the table above accepts, e.g.
    // "RTt" for "rt" and "RIng" for "ri". The sixteen names come in alphabetical order.
    std::vector<std::string> names;
    manager->GetDisplayNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"BINmode", "CD", "CStatus", "DIR", "DISconnect", "Echo",
                                               "Help", "Info", "Name", "NEws", "Quit", "Read", "RIng", "RTt",
                                               "SID", "Version"}));
}

TEST_F(RemoteCommandsTest, PermissionOfTheFullCallBeatsTheCallWithoutSsidWhichBeatsTheGlobalOne) {
    const std::string echoed = "hallo\r";
    const std::string locked = Line("Fernsteuerbefehl gesperrt.");
    // Defaults written at registration: echo allowed, dir locked.
    EXPECT_EQ(Run("//e hallo"), echoed);
    EXPECT_EQ(Run("//dir"), locked);

    // An entry for the call without SSID locks echo for DL1XYZ-2 too.
    database->CreateEintrag("DL1XYZ")->SetRemoteCommand("echo", false);
    EXPECT_EQ(Run("//e hallo"), locked);
    // The entry for the full call beats the one without SSID, so echo works again.
    database->CreateEintrag("DL1XYZ-2")->SetRemoteCommand("echo", true);
    EXPECT_EQ(Run("//e hallo"), echoed);
    // Another SSID of the same station only has the value without SSID.
    peer->Set_Call("DL1XYZ-5");
    EXPECT_EQ(Run("//e hallo"), locked);

    // The manager's value for DL1XYZ lets echo through even though the database entry for DL1XYZ
    // still says false.
    manager->SetAllowed("DL1XYZ", "echo", true);
    EXPECT_EQ(Run("//e hallo"), echoed);
    manager->ClearOverride("DL1XYZ", "echo");
    manager->SetAllowed({}, "echo", false);
    EXPECT_EQ(Run("//e hallo"), locked);
    bool allowed = true;
    // After ClearOverride, IsAllowed reports that no value is stored for DL1XYZ. The empty call
    // holds the global false written just before.
    EXPECT_FALSE(manager->IsAllowed("DL1XYZ", "echo", allowed));
    EXPECT_TRUE(manager->IsAllowed({}, "echo", allowed));
    EXPECT_FALSE(allowed);
}

TEST_F(RemoteCommandsTest, StoredPermissionsOutliveTheManagerAndUnknownValuesReadAsLocked) {
    manager->SetAllowedGlobal("dir", true);
    // "1" is written as a string, not as the type the manager reads, so echo must read as locked
    // after the reload.
    store.WriteString(Hive::CurrentUser, TRemoteCommandManager::kKey, "ECHO", "1");
    // The old manager goes first, so the new one can only know the values through the store.
    manager.reset();
    manager = std::make_unique<TRemoteCommandManager>(store);
    bool allowed = false;
    // The value was written as "dir" and is read back as "DIR", so the names match regardless of
    // case.
    manager->GetAllowedGlobal("DIR", allowed);
    EXPECT_TRUE(allowed);
    manager->GetAllowedGlobal("echo", allowed);
    EXPECT_FALSE(allowed) << "a value of the wrong type";
    manager->GetAllowedGlobal("nothing", allowed);
    EXPECT_FALSE(allowed);
}

TEST_F(RemoteCommandsTest, LinesThatAreNoCommandGetNothingOrTheUnknownReply) {
    // Without a command word right after the two slashes the line is ignored. A bare "//" followed
    // by a carriage return counts as a command line, and it is unknown.
    for (const std::string line : {"//", "// e x", "///e x", "//\r"}) {
        EXPECT_EQ(Run(line), line == "//\r" ? Line("Ungültiger Fernsteuerbefehl.") : "") << line;
    }
    // "d" fits no command (see the abbreviation table), so it is reported as unknown, like a word
    // that matches nothing.
    EXPECT_EQ(Run("//d"), Line("Ungültiger Fernsteuerbefehl."));
    EXPECT_EQ(Run("//xyz 1 2\r"), Line("Ungültiger Fernsteuerbefehl."));
    // Blanks before and after the echoed text are dropped.
    EXPECT_EQ(Run("//E   padded  \r"), "padded\r");
}

TEST_F(RemoteCommandsTest, HelpListsAllowedCommandsPaddedAndTheLockedOnesInOneLine) {
    // The help text lists the enabled dir and leaves out the locked ring.
    manager->SetAllowedGlobal("dir", true);
    manager->SetAllowedGlobal("ring", false);
    // The reply is compared in Windows-1252 because of the umlauts. Names are padded to the width
    // of "DISconnect". The locked names follow in display order, separated by commas.
    const std::string expected =
        Utf8ToCp1252("<Quarn>: Verfügbare Fernsteuerbefehle:\r\r"
                     "  //DIR        - Zeigt den Inhalt des aktuellen Ordners an\r"
                     "  //DISconnect - Trennt die Verbindung\r"
                     "  //Echo       - Sendet Text zurück\r"
                     "  //Help       - Zeigt diese Hilfe an\r"
                     "  //Info       - Zeigt Informationen über diese Station\r"
                     "  //Name       - Trägt den Namen in die Datenbank ein\r"
                     "  //NEws       - Zeigt aktuelle Informationen\r"
                     "  //Quit       - Sendet Abschiedstext und trennt die Verbindung\r"
                     "  //RTt        - Misst die Laufzeit (hin und zurück)\r"
                     "  //SID        - Sendet die Terminal-Station-ID\r"
                     "  //Version    - Gibt die Version von Quarn aus\r"
                     "\r"
                     "Gesperrte Fernsteuerbefehle: BINmode, CD, CStatus, Read, RIng.\r\r");
    EXPECT_EQ(Run("//h"), expected);
}

TEST_F(RemoteCommandsTest, CStatusListsEveryOpenConnectionWithItsDirection) {
    manager->SetAllowedGlobal("cstatus", true);
    // The second link is outgoing and so gets ">", while the fixture's incoming peer gets "<". The
    // own call is padded to ten columns.
    const auto outgoing = Make();
    outgoing->Set_Call("DB0BOX-1");
    outgoing->Set_MyCall("DB0ME-3");
    outgoing->SetAusgehend(true);
    connections.Add(outgoing);
    EXPECT_EQ(Run("//cs"), "<Quarn>: Verbindungs-Status:\r\r"
                           "  DB0ME     < DL1XYZ-2 \r"
                           "  DB0ME-3   > DB0BOX-1 \r"
                           "\r");
    connections.Remove(outgoing);
}

TEST_F(RemoteCommandsTest, RttRoundTripBetweenTwoStationsReportsTheSecondsRounded) {
    ManualClock clock;
    const ScopedClock scoped(clock);
    // Our station asks the other one; both run this interpreter and see each other's lines.
    const auto other = Make();
    other->Set_Call("DB0ME");
    // The other station asks us to echo its own rtt command, stamped with its clock as a signed
    // 32-bit millisecond count.
    const std::string request = Run(*other, "//rtt");
    EXPECT_EQ(request, "//e //rtt " + std::to_string(static_cast<std::int32_t>(clock.NowMs())) + "\r");
    // Our echo carries the stamp back. 2499 ms later the other side reports 2.499 s, which rounds
    // to 2.
    const std::string echoed = Run(request);
    clock.Advance(2499);
    EXPECT_EQ(Run(*other, echoed), Line("Laufzeit: 2 sek."));
    // The stamp taken 100 ms before 2^32 is cast to int32. 1600 ms later the tick count has passed
    // zero, the difference is still 1600 ms, and 1.6 s rounds to 2.
    clock.Set(0x1'0000'0000ULL - 100); // across the wrap of the 32-bit tick count
    const std::string late = Run(*other, "//rtt");
    clock.Advance(1600);
    EXPECT_EQ(Run(*other, Run(late)), Line("Laufzeit: 2 sek."));
    // A zero stamp, text, trailing junk and a number beyond 32 bits are all refused.
    for (const std::string bad : {"//rtt 0", "//rtt abc", "//rtt 12x", "//rtt 99999999999"}) {
        EXPECT_EQ(Run(bad), Line("Fehler.")) << bad;
    }
}

TEST_F(RemoteCommandsTest, NameIsStoredForTheCallWithoutSsidAndComesBackVerbatim) {
    EXPECT_EQ(Run("//n"), Line("Name unbekannt."));
    // The caret escapes in the peer's name are neither expanded in the greeting nor when stored.
    EXPECT_EQ(Run("//name Karl ^$07^M"), "<Quarn>: Hallo Karl ^$07^M.\r");
    ASSERT_NE(database->GetEintrag("DL1XYZ"), nullptr);
    EXPECT_EQ(database->GetEintrag("DL1XYZ")->GetName(), "Karl ^$07^M");
    // Only the call without SSID gets an entry, so another SSID of the same station reads the same
    // name.
    EXPECT_EQ(database->GetEintrag("DL1XYZ-2"), nullptr);
    peer->Set_Call("DL1XYZ-9");
    EXPECT_EQ(Run("//n"), "<Quarn>: Hallo Karl ^$07^M.\r");
}

// A name the full disk does not take gets no greeting; the operator hears of it once, and once there is
// room again the name is stored and greeted.
TEST_F(RemoteCommandsTest, ANameThatCannotBeStoredIsNoSuccess) {
    // The database is closed so it can be reopened on the 256 KiB file system mounted over its
    // folder.
    database.reset();
    const SmallFileSystem disk(dir / "Database", 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system here";
    }
    database = TestDatenbank(dir.path());
    EXPECT_EQ(Run("//name Karl"), "<Quarn>: Hallo Karl.\r");

    std::mutex mutex;
    int notices = 0;
    // The counter is touched under the mutex both in the callback and in the check below.
    const ScopedTraceCapture trace([&](std::string_view line) {
        if (line.find("Speicherfehler.Melden: Die Stationsdatenbank") != std::string_view::npos &&
            line.find("Auf dem Datentr\xC3\xA4ger ist kein Platz mehr frei") != std::string_view::npos) {
            const std::lock_guard lock(mutex);
            ++notices;
        }
    });
    disk.Fill();
    // Both failing attempts reply "Fehler.", but the storage notice is traced only once.
    EXPECT_EQ(Run("//name Nachher"), Line("Fehler."));
    EXPECT_EQ(Run("//n Nachher"), Line("Fehler."));
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(notices, 1);
    }

    disk.Free();
    EXPECT_EQ(Run("//name Nachher"), "<Quarn>: Hallo Nachher.\r");
    database.reset();
    // Reopening the database shows that the name reached the disk, not only the memory.
    database = TestDatenbank(dir.path());
    EXPECT_EQ(database->GetEintrag("DL1XYZ")->GetName(), "Nachher");
    database.reset(); // before the small file system goes
}

TEST_F(RemoteCommandsTest, EscapesApplyToTheOperatorsTextsButNotToWhatThePeerSent) {
    // What the peer sent is echoed with its escapes untouched.
    EXPECT_EQ(Run("//e ^$00^G^^"), "^$00^G^^\r");
    database->CreateEintrag("DL1XYZ")->SetName("Eve^$07");
    peer->Set_Call("DL1XYZ-2"); // the connection finds its station when the call is set
    // In the operator's text ^M becomes a carriage return and ^$41 the byte 0x41. The %N name is
    // inserted as stored, keeping its ^$07.
    texte->SaveGlobal(2, "Info fuer %N^M^$41");
    EXPECT_EQ(Run("//i"), "Info fuer Eve^$07\rA");
    // The greeting and the text macros follow the same rule.
    texte->SaveGlobal(0, "Hallo %N^M");
    texte->SendeText(0, peer.get());
    EXPECT_EQ(Sent(*peer), "Hallo Eve^$07\r");
    // An empty text 3 gives the no-news reply, and an empty text 2 the no-info reply.
    texte->SaveGlobal(3, "");
    EXPECT_EQ(Run("//ne"), Line("Keine Neuigkeiten."));
    texte->SaveGlobal(2, "");
    EXPECT_EQ(Run("//info"), Line("Kein Info-Text vorhanden."));
}

TEST_F(RemoteCommandsTest, QuitQueuesTheFarewellBeforeTheGracefulDisconnect) {
    texte->SaveGlobal(1, "73 %N^M");
    database->CreateEintrag("DL1XYZ")->SetName("Karl");
    peer->Set_Call("DL1XYZ-2");
    // Execute is called directly, so the reply is read from what the peer was sent.
    peer->GetRemoteCommands()->Execute("//q");
    // The farewell waits in the queue; the first disconnect step lets the queues drain before the link
    // goes down.
    EXPECT_EQ(Sent(*peer), "73 Karl\r");
    // Level 1 with no device disconnect yet: the link is still up while the farewell waits.
    EXPECT_EQ(peer->GetDiscLevel(), 1);
    EXPECT_EQ(device->trennen.load(), 0);
    // A second disconnect request replies nothing and moves the link past the first step.
    EXPECT_EQ(Run("//dis"), "");
    EXPECT_GT(peer->GetDiscLevel(), 1);
}

TEST_F(RemoteCommandsTest, BinmodeSelectsByAnyBeginningAndOtherwiseReports) {
    manager->SetAllowedGlobal("binmode", true);
    // Without an argument the protocol is reported as unknown. A word that fits AUTOBIN, such as
    // "AutoB" or "autobinx", selects AUTOBIN, and any other word, even "x", selects DIDADIT.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"//bin", "unbekannt"},         {"//bin d", "DIDADIT"},        {"//bin x", "DIDADIT"},
        {"//BINMODE AutoB", "AUTOBIN"}, {"//bin autobinx", "AUTOBIN"}, {"//bin DIDADIT", "DIDADIT"},
    };
    for (const auto& [line, protocol] : cases) {
        EXPECT_EQ(Run(line), Line("Übertragungsprotokoll: " + protocol)) << line;
    }
}

TEST_F(RemoteCommandsTest, VersionAndRingWithoutSoundService) {
    EXPECT_EQ(Run("//v"), Line("Version " + ProgramVersion()));
    // Without a sound service the ring command reports that nothing rang.
    EXPECT_EQ(Run("//ri"), Line("Es hat nicht geklingelt."));
}

} // namespace
} // namespace quarn::test
