// Receiving AutoBIN: the header, the answers, the checks at the end, chat and the recorded sessions.
#include "AutobinFixture.h"
#include "connections/transfer/AutobinKopfU.h"
#include "connections/transfer/DosDatumU.h"
#include "connections/transfer/EmpfangsGroesseU.h"
#include "connections/transfer/RestVerwerfenU.h"
#include "connections/transfer/VerbindungAutobinReceiveU.h"
#include "foundation/CrcU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Codepage.h"
#include "support/KillWhileWriting.h"
#include "support/SmallFileSystem.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using enum TStationType;

// Re-exposes the protected ReceiveData and inherits the constructors, so a test can feed the
// receiver one piece at a time instead of only through its event loop.
class OffenReceive final : public TVerbindungAutobinReceive {
public:
    using TVerbindungAutobinReceive::ReceiveData;
    using TVerbindungAutobinReceive::TVerbindungAutobinReceive;
};

// Builds an AutoBIN header with a length and a CRC that match daten: "#BIN#" + byte count + "#|" +
// the decimal 16-bit CRC (start value 0) + rest + CR. The caller's rest begins with "#", e.g.
// "#$58221883#name" adds date and name; "abcd" with rest "#x" gives "#BIN#4#|<crc>#x\r".
std::string Kopf(const std::string& daten, const std::string& rest) {
    return "#BIN#" + std::to_string(daten.size()) + "#|" +
           std::to_string(Crc16Buf(daten.data(), daten.size(), 0)) + rest + "\r";
}

// Modification time in whole seconds, compared with the date the header carried; the
// zero-initialised struct gives 0 if stat fails.
std::time_t Zeit(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mtim.tv_sec;
}

// Drives one AutoBIN reception per test against the fake connection; the receiver is kept so
// TearDown can release it.
class AutobinEmpfang : public AutobinFixture {
protected:
    void TearDown() override {
        if (receiver) {
            // The receiver is released before the base fixture's own teardown runs.
            receiver->Release();
        }
        AutobinFixture::TearDown();
    }
    // The header, then each piece on its own, then the loop that ends it.
    void Empfange(const std::string& kopf, const std::vector<std::string>& pieces) {
        // The header must already sit in the queue when the receiver is made: construction reads
        // it and may refuse at once, as the refusal tests show with "#NO#" right after Erzeuge.
        connection->receive.PushString(kopf);
        receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
        // Each piece gets its own ReceiveData call, so the receiver meets the data split at the
        // places the test chose.
        for (const auto& piece : pieces) {
            connection->receive.PushString(piece);
            receiver->ReceiveData();
        }
        // The loop does what is left: the checks at the end, storing, the answers and the result
        // lines.
        receiver->EventLoop();
    }
    std::shared_ptr<OffenReceive> receiver;
};

// One table case per header form, each field compared on its own with the header text as message.
TEST(AutobinKopf, FieldsAreReadInOrderAndEachMayBeMissing) {
    struct Fall {
        std::string kopf;
        std::int64_t laenge;
        bool crcGegeben;
        std::uint16_t crc;
        bool datumGegeben;
        std::uint32_t datum;
        std::string name;
    };
    // The CRC is kept to 16 bits (65541 gives 5); a non-numeric CRC or date counts as not given,
    // and so does the date FFFFFFFF; hex is read in either case ("$1ab" is 0x1AB). A name loses
    // every DOS or Unix directory part and a drive prefix. A length that is non-numeric, negative,
    // empty, too large for 64 bits or absent comes back as -1.
    const Fall faelle[] = {
        {"#BIN#123\r", 123, false, 0, false, 0, ""},
        {"#BIN#123#name.txt", 123, false, 0, false, 0, "name.txt"},
        {"#BIN#5000#|50088#$58221883#test.bin\r", 5000, true, 50088, true, 0x58221883, "test.bin"},
        {"#BIN#5#|65541#$1EDEADF0#X", 5, true, 5, true, 0x1EDEADF0, "X"},
        {"#BIN#5#|abc#$1EDEADF0#X", 5, false, 0, true, 0x1EDEADF0, "X"},
        {"#BIN#5#|7#$XYZ#X", 5, true, 7, false, 0, "X"},
        {"#BIN#5#|7#$FFFFFFFF#X", 5, true, 7, false, 0, "X"},
        {"#BIN#5#|7#$1ab", 5, true, 7, true, 0x1AB, ""},
        {"#BIN#5#$1#C:\\dos\\path/unix/datei.bin", 5, false, 0, true, 1, "datei.bin"},
        {"#BIN#5#D:name", 5, false, 0, false, 0, "name"},
        {"#BIN#5#|7#$1#", 5, true, 7, true, 1, ""},
        {"#BIN#abc#|7#x", -1, true, 7, false, 0, "x"},
        {"#BIN#-5#x", -1, false, 0, false, 0, "x"},
        {"#BIN##x", -1, false, 0, false, 0, "x"},
        {"#BIN#99999999999999999999999#x", -1, false, 0, false, 0, "x"},
        {"#BIN", -1, false, 0, false, 0, ""},
    };
    for (const Fall& fall : faelle) {
        const TAutobinKopf kopf = LiesAutobinKopf(fall.kopf);
        EXPECT_EQ(kopf.laenge, fall.laenge) << fall.kopf;
        EXPECT_EQ(kopf.crcGegeben, fall.crcGegeben) << fall.kopf;
        EXPECT_EQ(kopf.crc, fall.crc) << fall.kopf;
        EXPECT_EQ(kopf.datumGegeben, fall.datumGegeben) << fall.kopf;
        EXPECT_EQ(kopf.datum, fall.datum) << fall.kopf;
        EXPECT_EQ(kopf.name, fall.name) << fall.kopf;
    }
}

// TZ is forced to UTC because the DOS fields hold local time; otherwise the expected seconds would
// depend on the machine.
TEST(DosDatum, LayoutRoundTripAndTimesOutsideTheFormat) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 0x5822 is the date: year bits 44 (1980+44 = 2024), month 1, day 2; 0x1883 is the time: hour
    // 3, minute 4, second field 3 stored as halves, so 6 seconds.
    EXPECT_EQ(DosDatum(1704164646), 0x58221883u); // 2024-01-02 03:04:06
    // The DOS format keeps seconds in steps of two, so 6 and 7 seconds give the same value.
    EXPECT_EQ(DosDatum(1704164647), 0x58221883u); // odd seconds round down
    std::time_t zeit = 0;
    ASSERT_TRUE(DosDatumZeit(0x58221883u, zeit));
    EXPECT_EQ(zeit, 1704164646);
    // The format's years run from 1980 to 2107, so a time just before 1980 or in 2108 has no DOS
    // date.
    EXPECT_EQ(DosDatum(315532799), kKeinDosDatum);  // 1979-12-31 23:59:59
    EXPECT_EQ(DosDatum(4354819200), kKeinDosDatum); // 2108-01-01
    // Decoding rejects fields out of range rather than normalising them, so 31 February does not
    // become a day in March.
    EXPECT_FALSE(DosDatumZeit(0x00000000u, zeit));  // month 0, day 0
    EXPECT_FALSE(DosDatumZeit(0x5A5F0000u, zeit));  // 31 February
    EXPECT_FALSE(DosDatumZeit(0x5822BFFFu, zeit));  // 23:63
    EXPECT_EQ(DosDatumDatei(-1), kKeinDosDatum);
    ::unsetenv("TZ");
    ::tzset();
}

// The data holds a CR and a whole "#BIN#3\r" line, and it is split right after them: the receiver
// must count bytes up to the announced length and never read lines inside the file. The DOS path
// in the name is dropped, and the date becomes the file's time.
TEST_F(AutobinEmpfang, FileArrivesWithItsNameAndDateAndTheAnswers) {
    connection->typ = st_terminal;
    const std::string daten = "Daten\r#BIN#3\rmehr" + std::string(300, '\0');
    Empfange(Kopf(daten, "#$58221883#C:\\x\\ziel.bin"), {daten.substr(0, 7), daten.substr(7)});
    const fs::path ziel = empfang / "ziel.bin";
    ASSERT_TRUE(fs::exists(ziel));
    EXPECT_EQ(ReadFile(ziel), daten);
    EXPECT_EQ(Zeit(ziel), 1704164646);
    // A terminal station hears "#OK#" first and then the result as text.
    EXPECT_EQ(connection->sent, (std::vector<std::string>{"#OK#\r", "<Quarn>: Autobin-Empfang ok.\r"}));
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(connection->job, nullptr);
}

// With only a length given there is nothing to check against, yet the file is still stored; with
// no name it is named after the remote station's call, and the last line says that no CRC was
// checked.
TEST_F(AutobinEmpfang, OnlyTheLengthNeedsNoCrcAndNamesTheFileAfterTheRemoteCall) {
    connection->typ = st_terminal;
    Empfange("#BIN#4\r", {"abcd"});
    EXPECT_EQ(ReadFile(empfang / "DB0ABC-8.dat"), "abcd");
    EXPECT_EQ(connection->sent.back(), "<Quarn>: " + TVerbindungAutobinReceive::OhneCrc() + "\r");
}

// Free space -1 means unknown. Bytes already held for a resumed file count against the size, so
// 3000 with 2000 held needs 1000 free. The limit is 0x7FFFFFFF, and 4294967301 (2^32+5) must not
// pass as 5 even with room to spare.
TEST(EmpfangsGroesse, WhatTheFormatsOrTheFolderCannotHoldIsRefused) {
    using enum TEmpfangsGroesse;
    struct Fall {
        std::int64_t groesse;
        std::int64_t vorhanden;
        std::int64_t frei;
        TEmpfangsGroesse ergebnis;
    };
    const Fall faelle[] = {
        {0, 0, -1, Leer},
        {100, 0, 100, Passt},
        {101, 0, 100, KeinPlatz},
        {1, 0, 0, KeinPlatz},
        {3000, 2000, 1000, Passt}, // a resumed file holds its room already
        {3001, 2000, 1000, KeinPlatz},
        {0x7FFFFFFF, 0, -1, Passt}, // free space unknown: only the limit counts
        {0x80000000LL, 0, -1, ZuGross},
        {4294967301LL, 0, 1LL << 50, ZuGross},
    };
    for (const Fall& fall : faelle) {
        EXPECT_EQ(PruefeEmpfangsGroesse(fall.groesse, fall.vorhanden, fall.frei), fall.ergebnis)
            << fall.groesse << " " << fall.vorhanden << " " << fall.frei;
    }
    EXPECT_EQ(GroessenMeldung("Autobin", KeinPlatz, "5000", 1000, "/x/Incomplete Files"),
              "Autobin-Empfang abgelehnt: 5000 Bytes, aber nur 1000 Bytes frei in:\r/x/Incomplete Files");
}

TEST_F(AutobinEmpfang, LengthThatCannotBeStoredIsRefusedWithTheReasonAndTakesNothingAfterIt) {
    // The literal is split after "\xf6" because a hex escape goes on through every following hex
    // digit, and "c" is one.
    const std::string zuGross = " sind zu gro\xdf (h\xf6"
                                "chstens 2147483647 Bytes).";
    struct Fall {
        std::string kopf;
        std::string zeile;
    };
    // 4294967301 would wrap to 5 if cut to 32 bits; 2147483648 is one past the limit; length 0 has
    // a reason of its own.
    const Fall faelle[] = {
        {"#BIN#99999999999#|1#gross.bin\r", "3 Autobin-Empfang abgelehnt: 99999999999 Bytes" + zuGross},
        {"#BIN#4294967301#|1#$58221883#gross.bin\r",
         "3 Autobin-Empfang abgelehnt: 4294967301 Bytes" + zuGross},
        {"#BIN#2147483648\r", "3 Autobin-Empfang abgelehnt: 2147483648 Bytes" + zuGross},
        {"#BIN#0#|0#leer.txt\r", "3 Autobin-Empfang abgelehnt: leere Datei (0 Bytes)."},
    };
    for (const Fall& fall : faelle) {
        // Cleared for each case because the checks compare whole vectors.
        connection->sent.clear();
        connection->prompts.clear();
        connection->receive.PushString(fall.kopf);
        receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
        // Refused at once: a reception that took the header would wait for its bytes for ever.
        ASSERT_EQ(connection->sent, std::vector<std::string>{"#NO#\r"}) << fall.kopf;
        // Text after the refusal must be left in the queue, not eaten as file bytes.
        connection->receive.PushString("Hallo\r");
        receiver->EventLoop();
        // The refusal with its reason is the one result line.
        EXPECT_EQ(connection->prompts, std::vector<std::string>{fall.zeile}) << fall.kopf;
        // What follows is the conversation again, for the standard handler.
        ASSERT_FALSE(connection->receive.IsEmpty()) << fall.kopf;
        EXPECT_EQ(connection->receive.PopString(), "Hallo\r") << fall.kopf;
        // Released and reset so the next case makes a fresh receiver and TearDown does not release
        // this one again.
        receiver->Release();
        receiver.reset();
    }
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(AutobinEmpfang, UnusableLengthIsRefusedAndLeavesNoFileAnywhere) {
    // Empfange with no pieces still runs the loop; non-numeric, negative and empty lengths must
    // all be refused before any file is made.
    for (const std::string kopf : {"#BIN#abc#|1#x\r", "#BIN#-5#|1#x\r", "#BIN#\r"}) {
        connection->sent.clear();
        Empfange(kopf, {});
        EXPECT_EQ(connection->sent, std::vector<std::string>{"#NO#\r"}) << kopf;
        receiver->Release();
        receiver.reset();
    }
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(NeuImTrash(), 0U);
}

TEST_F(AutobinEmpfang, IncompleteFileThatCannotBeCreatedIsRefusedWithoutRaising) {
    // The parent is created so that a plain file can take the folder's place; creating the
    // incomplete file inside it then fails.
    fs::create_directories(IncompleteFilesFolder().parent_path());
    WriteFile(IncompleteFilesFolder(), "kein Ordner");
    connection->typ = st_terminal;
    EXPECT_NO_THROW(Empfange("#BIN#3#|1#x\r", {"abc"}));
    // "#NO#" is all the station hears; the operator reads the one line with the reason.
    EXPECT_EQ(connection->sent, std::vector<std::string>{"#NO#\r"});
    ASSERT_EQ(connection->prompts.size(), 1U);
    EXPECT_TRUE(connection->prompts[0].starts_with("3 Autobin-Empfang abgelehnt, der Ordner"));
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    // The plain file is removed, so nothing of it stays behind.
    fs::remove(IncompleteFilesFolder());
}

// Flipping the lowest bit always gives a CRC that differs; the bad file goes to the trash, not the
// receive folder.
TEST_F(AutobinEmpfang, CrcMismatchKeepsTheFileOutOfTheReceiveFolder) {
    const std::string daten(600, 'x');
    Empfange("#BIN#600#|" + std::to_string(Crc16Buf(daten.data(), daten.size(), 0) ^ 1) + "#x.bin\r",
             {daten});
    EXPECT_TRUE(Prompted("3 Autobin-Empfang CRC-Fehler."));
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(NeuImTrash(), 1U);
}

// A 304-character name is cut to 255 characters, keeping the extension: 251 times "n" plus ".bin".
TEST_F(AutobinEmpfang, NameTooLongForTheFileSystemIsStoredShortenedAndReportedOk) {
    connection->typ = st_terminal;
    const std::string daten = "lang";
    Empfange(Kopf(daten, "#" + std::string(300, 'n') + ".bin"), {daten});
    EXPECT_EQ(ReadFile(empfang / (std::string(251, 'n') + ".bin")), daten);
    EXPECT_EQ(connection->sent.back(), "<Quarn>: Autobin-Empfang ok.\r");
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(AutobinEmpfang, StoreThatFailsIsReportedAsAFailureAndSaysWhereTheDataIs) {
    connection->typ = st_terminal;
    // A plain file named "datei" stands where a directory must be, so the receive folder cannot be
    // made and storing fails after the data has arrived.
    WriteFile(empfang / "datei", "");
    TOrdner().SetEmpfang(empfang / "datei" / "Empfang");
    const std::string daten(700, 'd');
    Empfange(Kopf(daten, "#x.bin"), {daten});
    EXPECT_EQ(connection->sent.back(), "\r<Quarn>: Autobin-Empfang abgebrochen.\r");
    const auto unfertig = Unfertig();
    ASSERT_EQ(unfertig.size(), 1U);
    // The whole file stays in Incomplete Files, and the line naming that path is required below.
    EXPECT_EQ(ReadFile(unfertig[0]), daten);
    const bool gesagt =
        std::any_of(connection->prompts.begin(), connection->prompts.end(), [&](const auto& p) {
            return p.ends_with("Die Daten liegen weiterhin in:\r" + unfertig[0].string());
        });
    EXPECT_TRUE(gesagt);
    EXPECT_EQ(NeuImTrash(), 0U);
}

// The system's words for a full disk, as the channel shows them.
std::string KeinPlatz() {
    // The channel shows the text in CP1252, so the expected text is converted the same way.
    return Utf8ToCp1252(SysErrorText(ENOSPC));
}

// True if any result line ends with the text, since these lines carry a prefix before the part
// that is checked.
bool EndetMit(const std::vector<std::string>& prompts, const std::string& text) {
    return std::any_of(prompts.begin(), prompts.end(),
                       [&](const std::string& p) { return p.ends_with(text); });
}

TEST_F(AutobinEmpfang, DiskFullMidTransferTellsTheCauseAndWhereTheDataStays) {
    // A 200 KiB file system mounted over Incomplete Files; without mount rights the test is
    // skipped rather than failed.
    const SmallFileSystem disk(IncompleteFilesFolder(), 200 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    // 150 KiB fits at the start. After the first 1000 bytes, Fill takes the rest of the room, so
    // the next write fails.
    const std::string daten(150 * 1024, 'v');
    connection->receive.PushString(Kopf(daten, "#voll.bin"));
    receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    connection->receive.PushString(daten.substr(0, 1000));
    receiver->ReceiveData();
    // Something else takes the room while the file arrives; what the sender sends after the failure
    // is dropped, and its text after the file is the conversation again.
    disk.Fill();
    connection->receive.PushString(daten.substr(1000, 8192));
    // The rest of the file and the prompt come as one piece: the receiver must cut at the file's
    // end and keep only "Prompt>\r".
    connection->receive.PushString(daten.substr(9192) + "Prompt>\r");
    receiver->EventLoop();
    EXPECT_EQ(connection->transmit.PopString(), "#ABORT#\r");
    ASSERT_FALSE(connection->receive.IsEmpty());
    EXPECT_EQ(connection->receive.PopString(), "Prompt>\r");
    EXPECT_TRUE(connection->Shown().empty());

    EXPECT_TRUE(Prompted("3 Autobin-Empfang abgebrochen."));
    EXPECT_TRUE(Prompted("3 Autobin-Empfang: Fehler beim Schreiben (" + KeinPlatz() + ") in:\r" +
                         IncompleteFilesFolder().string()));
    // The trash of that file system is full as well: the data stays, and the operator learns where.
    std::vector<fs::path> reste;
    // The filler file lives in the same folder and is not a remainder of the reception.
    for (const fs::path& name : Unfertig()) {
        if (name != disk.Filler()) {
            reste.push_back(name);
        }
    }
    ASSERT_EQ(reste.size(), 1U);
    // Kept under a name the cleanup at the next start leaves alone: the operator was told of it.
    EXPECT_EQ(reste[0].extension(), ".qvk") << reste[0];
    const std::string gehalten = ReadFile(reste[0]);
    // At least the 1000 bytes written before the disk filled, and only a prefix of the data, never
    // foreign bytes.
    EXPECT_GE(gehalten.size(), 1000U);
    EXPECT_TRUE(daten.starts_with(gehalten));
    EXPECT_TRUE(Prompted("3 Die Daten liegen weiterhin in:\r" + reste[0].string()));
    EXPECT_EQ(NeuImTrash(), 0U);
}

TEST_F(AutobinEmpfang, FullReceiveFolderIsNamedWithTheCause) {
    // Here only the receive folder is small: 100 KiB fit into Incomplete Files but not into 64
    // KiB, so the failure comes when the file is stored.
    const SmallFileSystem disk(empfang / "klein", 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    TOrdner().SetEmpfang(empfang / "klein");
    const std::string daten(100 * 1024, 'g');
    Empfange(Kopf(daten, "#gross.bin"), {daten});

    EXPECT_TRUE(Prompted("3 Autobin-Empfang abgebrochen."));
    const auto unfertig = Unfertig();
    ASSERT_EQ(unfertig.size(), 1U);
    EXPECT_TRUE(EndetMit(connection->prompts, "Fehler beim Speichern der Datei:\r" +
                                                  (empfang / "klein" / "gross.bin").string() + "\r" +
                                                  KeinPlatz() + "\rDie Daten liegen weiterhin in:\r" +
                                                  unfertig[0].string()));
    EXPECT_EQ(ReadFile(unfertig[0]), daten);
    // No partial copy is left at the target; the data exists only in the incomplete file.
    EXPECT_FALSE(fs::exists(empfang / "klein" / "gross.bin"));
}

TEST_F(AutobinEmpfang, LinkGoingDownTellsTheChannelThatTheReceptionFailed) {
    // 5000 bytes announced, 3 delivered: the link drop ends a reception that is still waiting for
    // data.
    connection->receive.PushString("#BIN#5000#x.bin\r");
    receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    connection->receive.PushString("abc");
    receiver->ReceiveData();
    connection->disconnect.Set();
    receiver->EventLoop();
    connection->disconnect.Reset();
    EXPECT_TRUE(Prompted("3 Autobin-Empfang abgebrochen."));
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(AutobinEmpfang, ChatPiecesAreShownAndNotStoredAndAnAbortPieceEndsIt) {
    connection->typ = st_terminal;
    // A piece is looked at only as far as the file still reaches, so the chat comes while enough is due.
    const std::string daten = std::string(50, 'a') + std::string(50, 'b');
    Empfange(Kopf(daten, "#c.bin"), {daten.substr(0, 50), "SP\\-Hallo du\r", daten.substr(50)});
    EXPECT_EQ(ReadFile(empfang / "c.bin"), daten);
    EXPECT_EQ(connection->Shown(), std::vector<std::string>{"Hallo du\r"});
    // Released before Empfange puts a new receiver in its place.
    receiver->Release();

    connection->sent.clear();
    Empfange(Kopf(daten, "#d.bin"), {daten.substr(0, 50), "#ABORT#\r"});
    EXPECT_FALSE(fs::exists(empfang / "d.bin"));
    EXPECT_EQ(connection->sent.back(), "\r<Quarn>: Autobin-Empfang abgebrochen.\r");
    EXPECT_TRUE(Unfertig().empty());
    // The trash count is the total for the test: only the 50 bytes of d.bin went there.
    EXPECT_EQ(NeuImTrash(), 1U); // the part that came
    receiver->Release();

    // Aborted before any data: the empty file is deleted, not put into the trash.
    Empfange(Kopf(daten, "#e.bin"), {"#ABORT#\r"});
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(NeuImTrash(), 1U);
}

TEST_F(AutobinEmpfang, LocalStopDropsWhatTheRemoteStationStillSends) {
    // A mailbox that reads no input while it sends: every byte still comes after our "#ABORT#".
    const auto frames = LiesTrace("autobin_dl_box_abort.trace");
    // Only the peer's direction ("<") matters; our own frames in the trace are not replayed.
    std::string peer;
    for (const auto& frame : frames) {
        if (frame.richtung == '<') {
            peer += frame.bytes;
        }
    }
    // The header runs up to and including its CR; the file bytes start right after it.
    const std::size_t kopf = peer.find("#BIN#");
    const std::size_t daten = peer.find('\r', kopf) + 1;
    connection->receive.PushString(peer.substr(kopf, daten - kopf));
    receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    connection->receive.PushString(peer.substr(daten, 1000));
    receiver->ReceiveData();
    receiver->Stop();
    // Everything after our stop comes as one piece, as from a mailbox that goes on sending.
    connection->receive.PushString(peer.substr(daten + 1000));
    receiver->EventLoop();
    EXPECT_EQ(connection->transmit.PopString(), "#ABORT#\r");
    ASSERT_FALSE(connection->receive.IsEmpty());
    // The file is 5000 bytes long, so after 1000 taken, 4000 are dropped; the peer's text from
    // byte 5000 on stays for the standard handler.
    EXPECT_EQ(connection->receive.PopString(), peer.substr(daten + 5000));
    EXPECT_TRUE(Prompted("3 " + TRestVerwerfen::Meldung("Autobin", 4000)));
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(Unfertig().empty());
}

class AutobinGestoppt : public AutobinEmpfang {
protected:
    // A reception of `daten` stopped here after its first `bis` bytes; then the sender's `pieces` come.
    void Gestoppt(const std::string& daten, std::size_t bis, const std::vector<std::string>& pieces) {
        // The header, the first bis bytes, then Stop. The sender's pieces are only queued; the
        // guarded loop in each test processes them.
        connection->receive.PushString(Kopf(daten, "#x.bin"));
        receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
        connection->receive.PushString(daten.substr(0, bis));
        receiver->ReceiveData();
        receiver->Stop();
        for (const std::string& piece : pieces) {
            connection->receive.PushString(piece);
        }
    }
    // Drains the receive queue in order: what the receiver left for the standard handler.
    std::vector<std::string> Uebrig() {
        std::vector<std::string> pieces;
        while (!connection->receive.IsEmpty()) {
            pieces.push_back(connection->receive.PopString());
        }
        return pieces;
    }
};

TEST_F(AutobinGestoppt, ASenderThatObeysTheAbortIsHeardAgainFromItsAbortLineOn) {
    // It stops at once: what it still had on the way is dropped, its answer and its talk are lines again.
    const std::string daten(60000, 'f');
    const std::vector<std::string> antwort = {"#ABORT#\r", "Datei abgebrochen. Was nun?\r"};
    // Only the 256 bytes that were already on their way are dropped; from the sender's abort line
    // on, everything is treated as text again.
    Gestoppt(daten, 1000, {daten.substr(1000, 256), antwort[0], antwort[1]});
    ASSERT_TRUE(LaufeBewacht(*receiver, *connection));
    EXPECT_EQ(connection->transmit.PopString(), "#ABORT#\r");
    EXPECT_EQ(Uebrig(), antwort);
    EXPECT_TRUE(Prompted("3 " + TRestVerwerfen::Meldung("Autobin", 256)));
    EXPECT_TRUE(connection->Shown().empty());
}

TEST_F(AutobinGestoppt, ChatWhileDroppingIsShownAndIsNotTheFilesBytes) {
    const std::string daten = std::string(500, 'a') + std::string(500, 'z');
    // The chat piece comes between the stop and the remaining 500 file bytes; it is shown, and it
    // does not count toward the 500 dropped.
    Gestoppt(daten, 500, {"SP\\-Hallo du\r", daten.substr(500), "Prompt>\r"});
    ASSERT_TRUE(LaufeBewacht(*receiver, *connection));
    EXPECT_EQ(connection->Shown(), std::vector<std::string>{"Hallo du\r"});
    EXPECT_EQ(Uebrig(), std::vector<std::string>{"Prompt>\r"});
    EXPECT_TRUE(Prompted("3 " + TRestVerwerfen::Meldung("Autobin", 500)));
}

TEST_F(AutobinGestoppt, APauseEndsTheDroppingOfASenderThatStoppedWithoutAWord) {
    // A manual clock stands in for the real one, so the pause can pass without waiting.
    ManualClock uhr;
    const ScopedClock scoped(uhr);
    const std::string daten(60000, 'f');
    // The sender stops after 2000 more bytes and is silent; only the pause of kPauseMs can end the
    // dropping, and the report names those 2000 bytes.
    Gestoppt(daten, 1000, {daten.substr(1000, 1000), daten.substr(2000, 1000)});
    ASSERT_TRUE(LaufeBewacht(*receiver, *connection, &uhr, TRestVerwerfen::kPauseMs));
    EXPECT_TRUE(Prompted("3 " + TRestVerwerfen::Meldung("Autobin", 2000)));
    EXPECT_TRUE(connection->Shown().empty());
}

TEST_F(AutobinEmpfang, SecondStopOrLostLinkEndsTheDropping) {
    // Runs once with a second Stop and once with a lost link; otherwise the loop would wait for
    // the missing 4997 bytes.
    for (const bool link : {false, true}) {
        connection->receive.PushString("#BIN#5000#x\r");
        receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
        connection->receive.PushString("abc");
        receiver->ReceiveData();
        receiver->Stop();
        // The thread acts 50 ms later, while the loop is already dropping; if there is no module,
        // no second stop is given.
        std::thread zweiter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (link) {
                connection->disconnect.Set();
            } else if (const auto modul = connection->GetModul()) {
                modul->Stop();
            }
        });
        receiver->EventLoop();
        zweiter.join();
        // Reset after the join, so the next round and TearDown start with the link up.
        connection->disconnect.Reset();
        receiver->Release();
        receiver.reset();
    }
    EXPECT_TRUE(Unfertig().empty());
}

class AutobinAufzeichnung : public AutobinFixture {
protected:
    // Everything the peer sent, in its frames, after the standard handler started.
    void Abspielen(const std::string& trace) {
        // The standard handler runs first; the whole session is queued at once, and one
        // ReceiveData lets it find the header and hand over to the receiver.
        Start();
        for (const auto& frame : LiesTrace(trace)) {
            if (frame.richtung == '<') {
                connection->receive.PushString(frame.bytes);
            }
        }
        handler->ReceiveData();
    }
};

TEST_F(AutobinAufzeichnung, MailboxThatDoesNotWaitForTheAnswerDeliversTheFile) {
    Abspielen("autobin_dl_box.trace");
    EXPECT_EQ(ReadFile(empfang / "test.bin"), TestDaten("autobin_dl_box.bin"));
    EXPECT_EQ(Zeit(empfang / "test.bin"), 1704164646);
    EXPECT_NE(std::find(connection->sent.begin(), connection->sent.end(), "#OK#\r"), connection->sent.end());
    // The mailbox's text after the file must reach the screen as lines, not be stored as part of
    // the file.
    EXPECT_NE(ShownText().find("BIN-RX OK"), std::string::npos); // the text after the file is lines again
}

TEST_F(AutobinAufzeichnung, FileThatTakesNoMoreDropsTheRestTheMailboxStillSends) {
    // The recorded mailbox reads no input while it sends: after our "#ABORT#" all 5000 bytes still
    // come, then its text. The file takes no more from its 1500th byte on.
    {
        // The limit lasts only for this block, so the checks below can read files of any size.
        const FileSizeLimit limit(1500);
        Abspielen("autobin_dl_box_abort.trace");
    }
    EXPECT_EQ(connection->transmit.PopString(), "#ABORT#\r");
    EXPECT_TRUE(Prompted("3 Autobin-Empfang: Fehler beim Schreiben (" + Utf8ToCp1252(SysErrorText(EFBIG)) +
                         ") in:\r" + IncompleteFilesFolder().string()));
    const std::string text = ShownText();
    EXPECT_NE(text.find("BIN-RX OK (50088 bit/s)"), std::string::npos);
    EXPECT_NE(text.find("Invalid command: #ABORT#"), std::string::npos);
    const std::string datei = TestDaten("autobin_dl_box_abort.bin");
    // No 16-byte run of the file past byte 1500 may show up on screen: bytes dropped after the
    // abort must not leak out as text.
    for (std::size_t offset = 1500; offset + 16 <= datei.size(); offset += 16) {
        ASSERT_EQ(text.find(datei.substr(offset, 16)), std::string::npos) << "file bytes at " << offset;
    }
    EXPECT_TRUE(Dateien(empfang.path()).empty());
}

TEST_F(AutobinAufzeichnung, OtherTerminalProgramsHeaderWithItsFixedDate) {
    Abspielen("autobin_tnt_to_terminal.trace");
    const fs::path ziel = empfang / "TEST.BIN";
    EXPECT_EQ(ReadFile(ziel), TestDaten("autobin_tnt_to_terminal.bin"));
    std::time_t erwartet = 0;
    // The expected time is worked out from the header's value rather than written as a constant,
    // so it follows the local time zone.
    ASSERT_TRUE(DosDatumZeit(0x1EDEADF0u, erwartet));
    EXPECT_EQ(Zeit(ziel), erwartet);
}

TEST_F(AutobinAufzeichnung, RealMailboxDataGivesTheHeadersCrc) {
    connection->typ = st_terminal;
    const std::string daten = TestDaten("bcm_bcmtest.bin");
    // The header gives CRC 63678 for the 6000 bytes; all the pieces are queued before a single
    // ReceiveData.
    connection->receive.PushString("#BIN#6000#|63678#$5D89B0D7#bcmtest.bin\r");
    // A local receiver that the test releases itself; the fixture member stays empty, so TearDown
    // has nothing to release.
    const auto receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    for (std::size_t i = 0; i < daten.size(); i += 256) {
        connection->receive.PushString(daten.substr(i, 256));
    }
    receiver->ReceiveData();
    receiver->EventLoop();
    receiver->Release();
    EXPECT_EQ(connection->sent.back(), "<Quarn>: Autobin-Empfang ok.\r");
    EXPECT_EQ(ReadFile(empfang / "bcmtest.bin"), daten);
}

} // namespace
} // namespace quarn::test
