// What happens to a received file: plain files move into the receive folder at a free name; BinSplit
// parts wait in the folder of incomplete files until their set is complete and are then joined.
#include "BinSplitTestWriter.h"
#include "connections/FakeModulVerbindung.h"
#include "connections/send/DateiSendenU.h"
#include "connections/transfer/DateiEmpfangenPostprozessorU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/MemoryStreamU.h"
#include "foundation/OrdnerU.h"
#include "support/FileContents.h"
#include "support/KillWhileWriting.h"
#include "support/TempDir.h"

#include "platform/Codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// A connection that records the system lines shown on its channel. The channel gets Windows-1252 text;
// it is kept as UTF-8, so the expected lines read as they do on screen.
class PromptVerbindung final : public FakeModulVerbindung {
public:
    // Stores each system line with its kind, converted from Windows-1252 to UTF-8 under the lock,
    // because the post-processor may write from another thread.
    void KanalPrompt(std::string_view text, int kind) override {
        const std::lock_guard lock(mutex_);
        prompts_.emplace_back(Cp1252ToUtf8(text), kind);
    }
    std::vector<std::pair<std::string, int>> Prompts() const {
        const std::lock_guard lock(mutex_);
        return prompts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, int>> prompts_;
};

// Lists only the direct entries of `folder`. A set keeps the comparison free of directory order.
std::set<std::string> Namen(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Postprozessor : public ::testing::Test {
protected:
    // Only the incomplete folder is made here. The receive folder is left missing, so tests can
    // show that the post-processor creates it.
    void SetUp() override {
        fs::create_directories(eingang_);
        TOrdner().SetEmpfang(empfang_);
    }
    void TearDown() override {
        // Releases every item Uebergib kept alive; each one still owns its stream.
        for (const auto& item : items_) {
            item->Release();
        }
    }

    // Hands `inhalt`, received as `name`, to the post-processor as a receiver does: the file lies in the
    // incomplete folder and the item's stream holds it locked. The item stays alive, as a receiver's may.
    // Returns the one system line shown.
    std::string Empfange(const std::string& name, const std::string& inhalt,
                         const std::string& anzeige = "") {
        WriteFile(eingang_ / name, inhalt);
        return Uebergib(name, anzeige);
    }
    // The same for a file already in the incomplete folder.
    std::string Uebergib(const std::string& name, const std::string& anzeige = "") {
        const fs::path datei = eingang_ / name;
        // Opens the part read-write and exclusive, as a receiver still writing it would. The
        // stream then passes to the item.
        auto stream = std::make_unique<TFileStreamKio>();
        stream->SetFileName(datei);
        stream->SetMode(fmOpenReadWrite | fmShareExclusive);
        stream->Open();
        EXPECT_TRUE(stream->IsOpen());
        auto item = std::make_shared<TDateiSenden>(verbindung_);
        item->SetDateiname(datei);
        // Without a display name the part's own file name is shown.
        item->SetAnzeigename(anzeige.empty() ? name : anzeige);
        item->SetStream(std::move(stream));
        items_.push_back(item);
        return Verarbeite(item);
    }

    // Expects Execute to add exactly one system line, of kind 3. On any other count it returns an
    // empty string, so the caller's comparison fails rather than checking an older line.
    std::string Verarbeite(const std::shared_ptr<TDateiSenden>& item) {
        const std::size_t vorher = verbindung_->Prompts().size();
        // Keeps Execute's result for tests that check whether the file was stored.
        gespeichert_ = TDateiEmpfangenPostprozessor(verbindung_).Execute(item);
        const auto prompts = verbindung_->Prompts();
        EXPECT_EQ(prompts.size(), vorher + 1);
        if (prompts.size() != vorher + 1) {
            return {};
        }
        EXPECT_EQ(prompts.back().second, 3);
        return prompts.back().first;
    }

    // The path as the system line shows it.
    std::string Im(const fs::path& folder, const std::string& name) const { return (folder / name).string(); }

    TempDir dir_;
    // Parts and plain files are written here before they are handed over.
    const fs::path eingang_ = dir_ / "Incomplete Files";
    const fs::path empfang_ = dir_ / "Empfang";
    const std::shared_ptr<PromptVerbindung> verbindung_ = std::make_shared<PromptVerbindung>();
    std::vector<std::shared_ptr<TDateiSenden>> items_;
    // What the last Execute returned.
    bool gespeichert_ = false;
};

// Builds the missing-parts text that follows the header with no separator. For example, kopf "Teil
// 1 von x.bin empfangen." with "2" and "02" gives "...empfangen.Folgende Teile fehlen noch:\rdez:
// 2\rhex: 02\r".
std::string Fehlen(const std::string& kopf, const std::string& dez, const std::string& hex) {
    return kopf + "Folgende Teile fehlen noch:\rdez: " + dez + "\rhex: " + hex + "\r";
}

// Consecutive missing numbers collapse to a range and lone ones stand apart. For example, 12 parts
// with 1, 2, 11 and 12 received leave "3..10", and after part 9 arrives this becomes "3..8, 10".
// The hex line pads each number to two digits, so 10 becomes 0A.
TEST_F(Postprozessor, PartsInAnyOrderTellWhatIsMissingAndJoinWhenComplete) {
    struct Schritt {
        std::size_t teil;
        std::string dez; // empty: the last part, which joins the set
        std::string hex;
    };
    struct Satz {
        std::size_t anzahl;
        std::vector<Schritt> schritte;
    };
    const std::vector<Satz> saetze = {
        {3, {{1, "2..3", "02..03"}, {3, "2", "02"}, {2, "", ""}}},
        {5,
         {{4, "1..3, 5", "01..03, 05"},
          {2, "1, 3, 5", "01, 03, 05"},
          {5, "1, 3", "01, 03"},
          {1, "3", "03"},
          {3, "", ""}}},
        {12,
         {{12, "1..11", "01..0B"},
          {1, "2..11", "02..0B"},
          {11, "2..10", "02..0A"},
          {2, "3..10", "03..0A"},
          {9, "3..8, 10", "03..08, 0A"},
          {3, "4..8, 10", "04..08, 0A"},
          {8, "4..7, 10", "04..07, 0A"},
          {4, "5..7, 10", "05..07, 0A"},
          {7, "5..6, 10", "05..06, 0A"},
          {5, "6, 10", "06, 0A"},
          {6, "10", "0A"},
          {10, "", ""}}},
    };
    for (const Satz& satz : saetze) {
        SCOPED_TRACE(satz.anzahl);
        const std::string name = "satz" + std::to_string(satz.anzahl) + ".bin";
        // The file is 123 bytes short of full parts. For 3 parts it has 2877 bytes, split 1000,
        // 1000, 877, so the count still comes out at `anzahl`.
        const std::string datei = binsplit::Muster(satz.anzahl * 1000 - 123);
        const auto teile = binsplit::Teile(datei, 1000, name, "20240102030405");
        ASSERT_EQ(teile.size(), satz.anzahl);
        for (const Schritt& schritt : satz.schritte) {
            const std::string gezeigt =
                Empfange(binsplit::TeilDateiName(name, schritt.teil), teile[schritt.teil - 1]);
            const std::string kopf = "Teil " + std::to_string(schritt.teil) + " von " + name + " empfangen.";
            if (!schritt.dez.empty()) {
                EXPECT_EQ(gezeigt, Fehlen(kopf, schritt.dez, schritt.hex));
                continue;
            }
            EXPECT_EQ(gezeigt, kopf +
                                   "Alle Teile verfügbar. Kombiniere...\r\rEmpfangene Datei gespeichert:\r" +
                                   Im(empfang_, name) + "\r");
        }
        EXPECT_EQ(ReadFile(empfang_ / name), datei);
        // After a join the incomplete folder is empty: each used part has been removed.
        EXPECT_TRUE(Namen(eingang_).empty());
    }
}

TEST_F(Postprozessor, PartOfAnotherDateAndASecondFileForAPartAreLeftAlone) {
    const std::string datei = binsplit::Muster(2500);
    const auto teile = binsplit::Teile(datei, 1000, "x.bin", "20240102030405");
    // Same name and sizes, another date: another file.
    const auto fremd =
        binsplit::Teile(binsplit::Muster(2500).replace(0, 3, "abc"), 1000, "x.bin", "20240102030406");
    WriteFile(eingang_ / "aaa.b02", fremd[1]);

    EXPECT_EQ(Empfange("x.b03", teile[2]), Fehlen("Teil 3 von x.bin empfangen.", "1..2", "01..02"));
    EXPECT_EQ(Empfange("x.b02", teile[1]), Fehlen("Teil 2 von x.bin empfangen.", "1", "01"));

    // A damaged copy of part 1 lies where the scan meets it first; the part received is the one used.
    std::string kaputt = teile[0];
    // Flips bits in the middle byte, so aaa.b01 no longer matches part 1.
    kaputt[kaputt.size() / 2] ^= 0x55;
    WriteFile(eingang_ / "aaa.b01", kaputt);
    EXPECT_EQ(
        Empfange("x.b01", teile[0]),
        "Teil 1 von x.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\rEmpfangene Datei gespeichert:\r" +
            Im(empfang_, "x.bin") + "\r");
    EXPECT_EQ(ReadFile(empfang_ / "x.bin"), datei);
    // Files from other sets and damaged copies stay where they were.
    EXPECT_EQ(Namen(eingang_), (std::set<std::string>{"aaa.b01", "aaa.b02"}));
}

TEST_F(Postprozessor, DamagedPartIsReportedAndABrokenChainJoinsNothing) {
    const std::string datei = binsplit::Muster(2500);
    const auto teile = binsplit::Teile(datei, 1000, "x.bin", "20240102030405");
    std::string kaputt = teile[1];
    kaputt[kaputt.size() / 2] ^= 0x01;

    // A part whose own CRC fails is reported and kept, but it starts no join; this line has no
    // trailing \r.
    EXPECT_EQ(Empfange("x.b02", kaputt), "CRC-Fehler:\rx.bin, Teil 2 von 3");
    EXPECT_EQ(Namen(eingang_), (std::set<std::string>{"x.b02"}));

    // Its header is sound, so it fills the gap; only the chain of accumulated CRCs shows the damage.
    EXPECT_EQ(Empfange("x.b01", teile[0]), Fehlen("Teil 1 von x.bin empfangen.", "3", "03"));
    EXPECT_EQ(Empfange("x.b03", teile[2]),
              "Teil 3 von x.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\r"
              "Fehler im akkumulierten CRC von Teil 2.");
    EXPECT_EQ(Namen(eingang_), (std::set<std::string>{"x.b01", "x.b02", "x.b03"}));
    // The failed join writes no file and removes no part.
    EXPECT_FALSE(fs::exists(empfang_ / "x.bin"));

    // The parts were kept for another try.
    EXPECT_EQ(
        Empfange("x.b02", teile[1]),
        "Teil 2 von x.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\rEmpfangene Datei gespeichert:\r" +
            Im(empfang_, "x.bin") + "\r");
    EXPECT_EQ(ReadFile(empfang_ / "x.bin"), datei);
}

// Each case is refused with one line, and the part file stays byte for byte. The cases are a
// marker followed by filler, 64 header bytes cut short, a part count of "00", part "03" of "02",
// and a good part missing its last byte.
TEST_F(Postprozessor, UnusablePartsAreRefusedAndStay) {
    const std::string gut = binsplit::Teile(binsplit::Muster(1500), 1000, "x.bin", "20240102030405")[0];
    binsplit::Kopf nullTeile{"01", "00", "1000", "1500", "x.bin", "20240102030405"};
    std::uint32_t crc = 0xFFFFFFFF;
    binsplit::Kopf ausserhalb = nullTeile;
    ausserhalb.nummer = "03";
    ausserhalb.anzahl = "02";
    struct Case {
        std::string inhalt;
        std::string gezeigt;
    };
    const std::vector<Case> cases = {
        {">BS<\n" + std::string(6000, 'x'), "FEHLER: Header ungültig oder zu kurz."},
        {gut.substr(0, 64) + "00\n", "FEHLER: Header ungültig oder zu kurz."},
        {binsplit::Teil(nullTeile, binsplit::Muster(1000), crc), "FEHLER: Falsche Daten im Header."},
        {binsplit::Teil(ausserhalb, binsplit::Muster(500), crc), "FEHLER: Falsche Daten im Header."},
        {gut.substr(0, gut.size() - 1), "FEHLER: Falsche Daten im Header."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gezeigt);
        EXPECT_EQ(Empfange("x.b01", c.inhalt), c.gezeigt);
        EXPECT_EQ(ReadFile(eingang_ / "x.b01"), c.inhalt);
    }
}

TEST_F(Postprozessor, IndexFilesAndPartsHeldByAReceiverArePassedOver) {
    const std::string datei = binsplit::Muster(1500);
    const auto teile = binsplit::Teile(datei, 1000, "x.bin", "20240102030405");
    WriteFile(eingang_ / "x.b02", teile[1]);
    // This file holds a valid part 2 under an index name. The missing list below still names 2, so
    // it is not taken as a part.
    WriteFile(eingang_ / "x.QVI", teile[1]);
    {
        // Holds x.b02 open exclusively, as a receiver would, for the whole first scan. The scan
        // passes over it, so 2 is still missing.
        TFileStreamKio empfaenger;
        empfaenger.SetFileName(eingang_ / "x.b02");
        empfaenger.SetMode(fmOpenReadWrite | fmShareExclusive);
        empfaenger.Open();
        ASSERT_TRUE(empfaenger.IsOpen());
        EXPECT_EQ(Empfange("x.b01", teile[0]), Fehlen("Teil 1 von x.bin empfangen.", "2", "02"));
    }
    // The first item still lives; its part is open to the next scan all the same.
    EXPECT_EQ(
        Empfange("x.b02", teile[1]),
        "Teil 2 von x.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\rEmpfangene Datei gespeichert:\r" +
            Im(empfang_, "x.bin") + "\r");
    EXPECT_EQ(ReadFile(empfang_ / "x.bin"), datei);
}

// A set name taken from the header loses every path part, and a taken name gets " (n)". Results
// accumulate across cases, so x.bin becomes x (1), x (2), x (3). When nothing usable is left, as
// with ".." or "", DL1ABC.dat is used, then DL1ABC (1).dat.
TEST_F(Postprozessor, SetNameNeverLeadsOutOfTheReceiveFolderNorOverAFile) {
    fs::create_directories(empfang_);
    WriteFile(empfang_ / "x.bin", "schon da");
    struct Case {
        std::string name;
        std::string gespeichert;
    };
    const std::vector<Case> cases = {
        {"../../x.bin", "x (1).bin"}, {"..\\..\\x.bin", "x (2).bin"}, {"/etc/x.bin", "x (3).bin"},
        {"..", "DL1ABC.dat"},         {"", "DL1ABC (1).dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 700 bytes fit in one 1000-byte part, so each receive joins at once.
        const std::string datei = binsplit::Muster(700);
        const auto teile = binsplit::Teile(datei, 1000, c.name, "20240102030405");
        EXPECT_EQ(Empfange("p.b01", teile[0]), "Teil 1 von " + c.name +
                                                   " empfangen.Alle Teile verfügbar. Kombiniere...\r\r"
                                                   "Empfangene Datei gespeichert:\r" +
                                                   Im(empfang_, c.gespeichert) + "\r");
        EXPECT_EQ(ReadFile(empfang_ / c.gespeichert), datei);
    }
    EXPECT_EQ(ReadFile(empfang_ / "x.bin"), "schon da");
    // Only the two folders exist under the temporary folder, so nothing was written above the
    // receive folder.
    EXPECT_EQ(Namen(dir_.path()), (std::set<std::string>{"Empfang", "Incomplete Files"}));
}

TEST_F(Postprozessor, SetNameTooLongForTheFileSystemIsJoinedShortened) {
    // 304 characters. The stored name is cut to 251 n plus ".bin", 255 in all, while the system
    // line still shows the full set name.
    const std::string name = std::string(300, 'n') + ".bin";
    const std::string datei = binsplit::Muster(1500);
    const auto teile = binsplit::Teile(datei, 1000, name, "20240102030405");
    // Part 1 is laid down directly; only part 2 goes through Execute.
    WriteFile(eingang_ / "x.b01", teile[0]);

    const std::string kurz = std::string(251, 'n') + ".bin";
    EXPECT_EQ(Empfange("x.b02", teile[1]), "Teil 2 von " + name +
                                               " empfangen.Alle Teile verfügbar. Kombiniere...\r\r"
                                               "Empfangene Datei gespeichert:\r" +
                                               Im(empfang_, kurz) + "\r");
    EXPECT_TRUE(gespeichert_);
    EXPECT_EQ(ReadFile(empfang_ / kurz), datei);
    EXPECT_TRUE(Namen(eingang_).empty());
}

TEST_F(Postprozessor, JoinedFileThatCannotBeMadeKeepsThePartsAndSaysWhere) {
    // Not even root may make a file there.
    if (!fs::is_directory("/proc/self")) {
        GTEST_SKIP() << "no /proc";
    }
    // A receive folder where the target file cannot be opened. The join fails, says where the
    // parts remain and keeps both of them.
    TOrdner().SetEmpfang("/proc");
    const auto teile = binsplit::Teile(binsplit::Muster(1500), 1000, "x.bin", "20240102030405");
    WriteFile(eingang_ / "x.b01", teile[0]);

    EXPECT_EQ(Empfange("x.b02", teile[1]),
              "Teil 2 von x.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\r"
              "Kann Zieldatei nicht öffnen:\r" +
                  Im("/proc", "x.bin") + "\rDie Teile liegen weiterhin in:\r" + eingang_.string() + "\r");
    EXPECT_FALSE(gespeichert_);
    EXPECT_EQ(Namen(eingang_), (std::set<std::string>{"x.b01", "x.b02"}));
}

TEST_F(Postprozessor, JoinKilledMidWriteLeavesNoTruncatedFileAndThePartsForTheNextTry) {
    // 3 MiB in 1 MiB parts gives three parts, so the joined file is large enough to be cut off
    // partway.
    const std::string datei = binsplit::Muster(3 * 1024 * 1024);
    const auto teile = binsplit::Teile(datei, 1024 * 1024, "gross.bin", "20240102030405");
    for (std::size_t i = 0; i < teile.size(); ++i) {
        WriteFile(eingang_ / binsplit::TeilDateiName("gross.bin", i + 1), teile[i]);
    }
    const std::set<std::string> teilNamen = Namen(eingang_);

    // Killed when a third of the joined file is written.
    ASSERT_TRUE(KilledWhileWriting(datei.size() / 3, [&] { Uebergib(binsplit::TeilDateiName("gross.bin", 3)); }));
    EXPECT_TRUE(!fs::exists(empfang_) || Namen(empfang_).empty());
    EXPECT_EQ(Namen(eingang_), teilNamen);

    // The same hand-over run again completes the join and clears the incomplete folder.
    EXPECT_EQ(Uebergib(binsplit::TeilDateiName("gross.bin", 3)),
              "Teil 3 von gross.bin empfangen.Alle Teile verfügbar. Kombiniere...\r\r"
              "Empfangene Datei gespeichert:\r" +
                  Im(empfang_, "gross.bin") + "\r");
    EXPECT_EQ(ReadFile(empfang_ / "gross.bin"), datei);
    EXPECT_TRUE(Namen(eingang_).empty());
}

TEST_F(Postprozessor, PlainFileTakesAFreeNameBesideATakenOne) {
    fs::create_directories(empfang_);
    WriteFile(empfang_ / "bericht.txt", "alt");

    // A plain file is stored under its display name, not the name it was received under. Because
    // bericht.txt is taken, it becomes bericht (1).txt and the old file is kept.
    EXPECT_EQ(Empfange("a1b2.qvf", "neu", "bericht.txt"),
              "Empfangene Datei gespeichert:\r" + Im(empfang_, "bericht (1).txt"));
    EXPECT_EQ(ReadFile(empfang_ / "bericht.txt"), "alt");
    EXPECT_EQ(ReadFile(empfang_ / "bericht (1).txt"), "neu");
    EXPECT_TRUE(Namen(eingang_).empty());

    // A name reading like a path stays inside too.
    EXPECT_EQ(Empfange("c3d4.qvf", "weiter", "../../bericht.txt"),
              "Empfangene Datei gespeichert:\r" + Im(empfang_, "bericht (2).txt"));
}

TEST_F(Postprozessor, StoredFileLosesThePrivacyOfTheIncompleteFolderAndTakesTheUmask) {
    fs::create_directories(empfang_);
    for (const mode_t maske : {022, 007}) {
        const std::string name = "privat" + std::to_string(maske) + ".qvf";
        WriteFile(eingang_ / name, "inhalt");
        // The received file is made owner-only before the hand-over.
        fs::permissions(eingang_ / name, fs::perms::owner_read | fs::perms::owner_write);
        const mode_t vorher = ::umask(maske);
        Empfange(name, "inhalt", name + ".txt");
        ::umask(vorher);
        struct stat info {};
        ASSERT_EQ(::stat((empfang_ / (name + ".txt")).c_str(), &info), 0);
        // The stored file gets 0666 less the umask, not the 0600 it had: 022 gives 0644 and 007
        // gives 0660.
        EXPECT_EQ(info.st_mode & 07777, 0666U & ~maske) << "umask " << maske;
    }
}

TEST_F(Postprozessor, MissingReceiveFoldersAreMadeTheOwnersAloneWhateverTheUmask) {
    const fs::path tief = empfang_ / "Funk" / "heute";
    TOrdner().SetEmpfang(tief);
    // With umask 0 a plainly made folder would be 0777; each folder made here must still come out
    // 0700.
    const mode_t vorher = ::umask(0);
    const std::string gezeigt = Empfange("a7b8.qvf", "inhalt", "x.txt");
    ::umask(vorher);
    EXPECT_EQ(gezeigt, "Empfangene Datei gespeichert:\r" + Im(tief, "x.txt"));
    for (const fs::path& ordner : {empfang_, empfang_ / "Funk", tief}) {
        struct stat info {};
        // lstat, so a link in place of a folder would not pass as one.
        ASSERT_EQ(::lstat(ordner.c_str(), &info), 0) << ordner;
        EXPECT_EQ(info.st_mode & 07777, 0700U) << ordner;
    }
    EXPECT_EQ(ReadFile(tief / "x.txt"), "inhalt");
}

TEST_F(Postprozessor, PlainFileMovesOntoAnotherFileSystemWithoutReplacing) {
    char vorlage[] = "/dev/shm/quarn-empfang-XXXXXX";
    if (::mkdtemp(vorlage) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to hold a receive folder";
    }
    const fs::path anderes(vorlage);
    struct stat hier {};
    struct stat dort {};
    // The test is skipped unless /dev/shm is on another device than the incomplete folder, which
    // is the case it exists to cover.
    if (::stat(eingang_.c_str(), &hier) != 0 || ::stat(anderes.c_str(), &dort) != 0 ||
        hier.st_dev == dort.st_dev) {
        fs::remove_all(anderes);
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";
    }
    TOrdner().SetEmpfang(anderes);
    WriteFile(anderes / "log.txt", "alt");
    const std::string inhalt = binsplit::Muster(300000);

    const std::string gezeigt = Empfange("e5f6.qvf", inhalt, "log.txt");

    // The existing log.txt is kept and the moved file takes log (1).txt, with its contents intact
    // across the file system change.
    EXPECT_EQ(gezeigt, "Empfangene Datei gespeichert:\r" + Im(anderes, "log (1).txt"));
    EXPECT_EQ(ReadFile(anderes / "log.txt"), "alt");
    EXPECT_EQ(ReadFile(anderes / "log (1).txt"), inhalt);
    EXPECT_TRUE(Namen(eingang_).empty());
    fs::remove_all(anderes);
}

TEST_F(Postprozessor, NothingIsLostWhenTheFileCannotBeStored) {
    WriteFile(dir_ / "datei", "");
    // The receive folder lies under a regular file, so it cannot be made.
    TOrdner().SetEmpfang(dir_ / "datei" / "Empfang");
    EXPECT_EQ(Empfange("a1.qvf", "inhalt", "x.txt"),
              "Empfangene Datei NICHT gespeichert.\rEmpfangs-Ordner konnte nicht angelegt werden:\r" +
                  TOrdner().GetEmpfang().string() + "\rDie Daten liegen weiterhin in:\r" +
                  (eingang_ / "a1.qvk").string());
    EXPECT_FALSE(gespeichert_);
    // Under the name the operator was told, which the cleanup at the next start leaves alone.
    EXPECT_EQ(ReadFile(eingang_ / "a1.qvk"), "inhalt");

    // Received into memory there is no file to move.
    auto item = std::make_shared<TDateiSenden>(verbindung_);
    // A memory stream has no file name, so only the not-stored line is shown.
    item->SetStream(std::make_unique<TMemoryStream>("text"));
    items_.push_back(item);
    // The receive folder is made valid again, so the memory stream alone explains the refusal.
    TOrdner().SetEmpfang(empfang_);
    EXPECT_EQ(Verarbeite(item), "Empfangene Datei NICHT gespeichert.");
    EXPECT_FALSE(gespeichert_);
}

} // namespace
} // namespace quarn::test
