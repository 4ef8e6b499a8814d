// "Incomplete Files" at start: private again, what AutoBIN left behind in the trash with the operator
// told, what the operator was told is kept left alone, and trash records a crash cut off removed.
#include "BinSplitTestWriter.h"
#include "DidaditReceiveFixture.h"
#include "connections/send/DateiSendenU.h"
#include "connections/transfer/DateiEmpfangenPostprozessorU.h"
#include "connections/transfer/EmpfangsGroesseU.h"
#include "connections/transfer/UnfertigeDateienU.h"
#include "connections/transfer/VerbindungAutobinReceiveU.h"
#include "foundation/CrcU.h"
#include "foundation/FileStreamKioU.h"
#include "platform/Codepage.h"
#include "platform/XdgPaths.h"
#include "support/KillWhileWriting.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

class OffenReceive final : public TVerbindungAutobinReceive {
public:
    using TVerbindungAutobinReceive::ReceiveData;
    using TVerbindungAutobinReceive::TVerbindungAutobinReceive;
};

using UnfertigeDateien = DidaditReceiveFixture;

TEST_F(UnfertigeDateien, AtStartAutobinLeftoversGoToTheTrashAndWhatMayStillBeUsedStays) {
    const fs::path ordner = IncompleteFilesFolder();
    fs::create_directories(ordner);
    ::chmod(ordner.c_str(), 0755);
    // Left by a program killed in the middle of a reception.
    const fs::path rest = ordner / "0123456789ABCDEF0123456789ABCDEF.qvf";
    WriteFile(rest, "die erste Hälfte");
    // A whole BinSplit part that came by AutoBIN waits for the rest of its set.
    const fs::path teil = ordner / "00000000000000000000000000000001.qvf";
    WriteFile(teil, binsplit::Teile(binsplit::Muster(2500), 1000, "x.bin", "20240102030405")[0]);
    // DIDADIT resumes from its index: file and index stay. Without an index it starts anew, so its file
    // goes.
    const fs::path didadit = ordner / "23B04F232D6CBB9BB9640804DAF7F5C2.qvf";
    WriteFile(didadit, "angefangen");
    WriteFile(ordner / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi", "[Blocks]\r\n0000=0,9\r\n");
    const fs::path ohneIndex = ordner / "FEDCBA9876543210FEDCBA9876543210.qvf";
    WriteFile(ohneIndex, "ohne Index");
    // The operator was told the data of this one is kept.
    WriteFile(ordner / "00000000000000000000000000000002.qvk", "behalten");
    // A write cut off by a crash before it had a name.
    WriteFile(ordner / ".quarn-0123456789abcdef.part", "[Blocks]");
    // A reception that runs holds its file.
    connection->receive.PushString("#BIN#5000#laeuft.bin\r");
    const auto receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
    connection->receive.PushString("abc");
    receiver->ReceiveData();
    const std::vector<fs::path> vorher = Unfertig();
    ASSERT_EQ(vorher.size(), 8U);

    const std::vector<TWeggeraeumt> weg = UnfertigeDateienBeimStart().weggeraeumt;

    std::vector<fs::path> erwartet = vorher;
    std::erase(erwartet, rest);
    std::erase(erwartet, ohneIndex);
    std::erase(erwartet, ordner / ".quarn-0123456789abcdef.part");
    EXPECT_EQ(Unfertig(), erwartet);
    EXPECT_EQ(NeuImTrash(), 2U);
    ASSERT_EQ(weg.size(), 2U);
    EXPECT_EQ(weg[0].von, rest);
    EXPECT_EQ(weg[0].nach, TrashFolder() / rest.filename());
    EXPECT_EQ(weg[1].von, ohneIndex);
    EXPECT_EQ(ReadFile(weg[0].nach), "die erste Hälfte");
    EXPECT_EQ(ReadFile(weg[1].nach), "ohne Index");
    // The operator is told what went where.
    EXPECT_EQ(WeggeraeumtMeldung(weg),
              "Reste abgebrochener Empfänge wurden in den Papierkorb verschoben:\n\n" + rest.string() +
                  "\n  -> " + weg[0].nach.string() + "\n" + ohneIndex.string() + "\n  -> " +
                  weg[1].nach.string());
    EXPECT_EQ(WeggeraeumtMeldung({}), "");
    struct stat info {};
    ASSERT_EQ(::stat(ordner.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    // The running reception ends as a lost link ends it.
    connection->disconnect.Set();
    receiver->EventLoop();
    connection->disconnect.Reset();
    receiver->Release();
}

std::string Kopf(const std::string& daten, const std::string& name) {
    return "#BIN#" + std::to_string(daten.size()) + "#|" +
           std::to_string(Crc16Buf(daten.data(), daten.size(), 0)) + "#" + name + "\r";
}

// The path in the last system line that says where the data still is.
fs::path GesagterOrt(const std::vector<std::string>& prompts) {
    const std::string marke = "Die Daten liegen weiterhin in:\r";
    for (auto it = prompts.rbegin(); it != prompts.rend(); ++it) {
        if (const std::size_t at = it->find(marke); at != std::string::npos) {
            return it->substr(at + marke.size());
        }
    }
    return {};
}

TEST_F(UnfertigeDateien, WhatTheOperatorWasToldIsKeptStaysAtTheNextStart) {
    const DidaditPeer peer{ZufallsDatei(3000, 71)};
    struct Fall {
        const char* name;
        std::function<void()> empfang;
    };
    const Fall faelle[] = {
        {"AutoBIN",
         [&] {
             connection->receive.PushString(Kopf(peer.datei, "a.bin"));
             auto receiver = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
             connection->receive.PushString(peer.datei);
             receiver->ReceiveData();
             receiver->EventLoop();
             receiver->Release();
         }},
        {"DIDADIT without a digest",
         [&] {
             Beginne(peer.Frame(TDidaditTyp::Info, "FILENAME=b.bin\rSIZE=3000\rMD5=kaputt\r"));
             Sende({peer.Data(0, 3000), peer.Fin()});
             EndeBisText();
         }},
        {"DIDADIT with its digest",
         [&] {
             Beginne(peer.Info("c.bin"));
             Sende({peer.Data(0, 3000), peer.Fin()});
             EndeBisText();
         }},
    };
    // The receive folder cannot be made: every file stays where the operator is told it is.
    WriteFile(empfang / "datei", "");
    TOrdner().SetEmpfang(empfang / "datei" / "Empfang");
    for (const Fall& fall : faelle) {
        connection->prompts.clear();
        fall.empfang();
        const fs::path ort = GesagterOrt(connection->prompts);
        ASSERT_FALSE(ort.empty()) << fall.name << ::testing::PrintToString(connection->prompts);
        EXPECT_EQ(ReadFile(ort), peer.datei) << fall.name;

        EXPECT_TRUE(UnfertigeDateienBeimStart().weggeraeumt.empty()) << fall.name;
        EXPECT_EQ(ReadFile(ort), peer.datei) << fall.name;
        EXPECT_EQ(NeuImTrash(), 0U) << fall.name;
    }
}

TEST_F(UnfertigeDateien, TrashRecordsACrashLeftWithoutTheirFileAreRemovedOnlyForOwnFiles) {
    const fs::path trash = XdgDataHome() / "Trash";
    fs::create_directories(trash / "info");
    fs::create_directories(trash / "files");
    const auto satz = [&](const std::string& name, const fs::path& ort) {
        WriteFile(trash / "info" / (name + ".trashinfo"),
                  "[Trash Info]\nPath=" + (ort / name).string() + "\nDeletionDate=2026-12-13T10:00:00\n");
        return trash / "info" / (name + ".trashinfo");
    };
    // Killed between the record and the move: the file is still in "Incomplete Files".
    const fs::path eigener = satz("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.qvf", IncompleteFilesFolder());
    // Another program's cut-off move, and a whole entry of ours.
    const fs::path fremder = satz("brief.txt", empfang.path());
    const fs::path ganzer = satz("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.qvf", IncompleteFilesFolder());
    WriteFile(trash / "files" / "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.qvf", "ganz");

    EXPECT_TRUE(UnfertigeDateienBeimStart().weggeraeumt.empty());

    EXPECT_FALSE(fs::exists(eigener));
    EXPECT_TRUE(fs::exists(fremder));
    EXPECT_TRUE(fs::exists(ganzer));
    fs::remove(fremder);
    fs::remove(ganzer);
    fs::remove(trash / "files" / "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.qvf");
}

// A link in place of the folder (to another user's folder) or a folder others may write in: nothing in
// it is touched, and the operator learns at start and at every reception which folder and why.
TEST_F(UnfertigeDateien, ARefusedFolderIsLeftAloneAndToldAtStartAndAtEachReception) {
    const fs::path ordner = IncompleteFilesFolder();
    const fs::path fremd = ordner.parent_path().parent_path() / "fremd";
    const DidaditPeer peer{ZufallsDatei(3000, 5)};
    const std::string digest = MD5DigestToHex(peer.digest);
    const struct {
        const char* name;
        bool link;
        std::string why;
    } faelle[] = {
        {"link", true, "ist eine symbolische Verknüpfung"},
        {"open to others", false, "andere Benutzer dürfen darin schreiben (Rechte 0777)"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        fs::remove_all(ordner);
        fs::remove_all(fremd);
        fs::create_directories(ordner.parent_path());
        const fs::path drin = fall.link ? fremd : ordner;
        fs::create_directories(drin);
        ::chmod(drin.c_str(), fall.link ? 0755 : 0777);
        if (fall.link) {
            fs::create_directory_symlink(fremd, ordner);
        }
        // What the folder's owner left there: a leftover and a resumable DIDADIT file with its index.
        WriteFile(drin / "0123456789ABCDEF0123456789ABCDEF.qvf", "seins");
        WriteFile(drin / (digest + ".qvf"), peer.datei.substr(0, 1000));
        WriteFile(drin / (digest + ".qvi"), "[Blocks]\r\n0000=0,999\r\n");

        const TUnfertigeBeimStart ergebnis = UnfertigeDateienBeimStart();
        const std::string grund = ordner.string() + ": " + fall.why;
        EXPECT_TRUE(ergebnis.weggeraeumt.empty());
        EXPECT_EQ(ergebnis.verweigert, grund);
        EXPECT_EQ(BeimStartMeldung(ergebnis),
                  "Der Ordner für unfertige Empfänge wird nicht benutzt:\n\n" + grund +
                      "\n\nAutoBIN- und DIDADIT-Empfänge werden abgelehnt, bis das "
                      "behoben ist.");

        connection->prompts.clear();
        connection->sent.clear();
        connection->receive.PushString(Kopf("abc", "a.bin"));
        auto autobin = TVerbindungAbstract::Erzeuge<OffenReceive>(nullptr, connection);
        autobin->Release();
        EXPECT_EQ(connection->sent, std::vector<std::string>{"#NO#\r"});
        EXPECT_TRUE(Prompted(Utf8ToCp1252("3 ") + OrdnerMeldung("Autobin", grund)))
            << ::testing::PrintToString(connection->prompts);

        connection->prompts.clear();
        Ausgang();
        Beginne(peer.Info("b.bin"));
        EXPECT_TRUE(Prompted(Utf8ToCp1252("3 ") + OrdnerMeldung("Didadit", grund)))
            << ::testing::PrintToString(connection->prompts);
        const std::vector<TDidaditBlock> antworten = Antworten();
        ASSERT_FALSE(antworten.empty());
        EXPECT_EQ(antworten.back().typ, static_cast<std::uint16_t>(TDidaditTyp::Err))
            << "no resume from there";
        EXPECT_EQ(antworten.back().digest, peer.digest) << "the peer learns which file was refused";
        Ende();

        EXPECT_EQ(ReadFile(drin / "0123456789ABCDEF0123456789ABCDEF.qvf"), "seins");
        EXPECT_EQ(ReadFile(drin / (digest + ".qvf")), peer.datei.substr(0, 1000));
        EXPECT_EQ(ReadFile(drin / (digest + ".qvi")), "[Blocks]\r\n0000=0,999\r\n");
        EXPECT_EQ(Dateien(drin).size(), 3U);
        EXPECT_EQ(NeuImTrash(), 0U);
        struct stat info {};
        ASSERT_EQ(::stat(drin.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, fall.link ? 0755U : 0777U) << "refused, not changed";
    }
    receiver->Release();
    receiver.reset();
    fs::remove_all(ordner);
    fs::remove_all(fremd);
}

// A trash that is no folder of the operator's own takes nothing: the leftover stays where it is, and the
// start says so, naming the refused trash folder. The cleanup runs off the GUI thread.
TEST_F(UnfertigeDateien, ATrashLinkedAwayTakesNothingAndTheStartSaysSo) {
    const fs::path ordner = IncompleteFilesFolder();
    fs::create_directories(ordner);
    const fs::path rest = ordner / "0123456789ABCDEF0123456789ABCDEF.qvf";
    WriteFile(rest, "die erste Hälfte");
    const fs::path trash = XdgDataHome() / "Trash";
    const fs::path fremd = XdgDataHome() / "fremder Papierkorb";
    fs::remove_all(trash);
    fs::create_directory(fremd);
    ::chmod(fremd.c_str(), 0777);
    fs::create_directory_symlink(fremd, trash);

    const TUnfertigeBeimStart ergebnis = UnfertigeDateienBeimStartImHintergrund();

    EXPECT_TRUE(ergebnis.weggeraeumt.empty());
    EXPECT_EQ(ergebnis.geblieben, std::vector<fs::path>{rest});
    EXPECT_EQ(ReadFile(rest), "die erste Hälfte");
    EXPECT_TRUE(fs::is_empty(fremd));
    const std::string meldung = BeimStartMeldung(ergebnis);
    EXPECT_THAT(meldung, testing::HasSubstr("bleiben, wo sie sind"));
    EXPECT_THAT(meldung, testing::HasSubstr("\n" + rest.string()));
    EXPECT_THAT(meldung, testing::HasSubstr(trash.string() + ": ist eine symbolische Verknüpfung"));
    fs::remove(trash);
    fs::remove_all(fremd);
    fs::remove_all(ordner);
}

// A receive folder on another file system than "Incomplete Files", so the last step of a reception is
// a copy; removed at the end. Empty when there is none.
class AnderesDateisystem {
public:
    AnderesDateisystem() {
        char vorlage[] = "/dev/shm/quarn-empfang-XXXXXX";
        if (::mkdtemp(vorlage) == nullptr) {
            return;
        }
        ordner_ = vorlage;
        struct stat hier {};
        struct stat dort {};
        fs::create_directories(IncompleteFilesFolder());
        if (::stat(IncompleteFilesFolder().c_str(), &hier) != 0 || ::stat(ordner_.c_str(), &dort) != 0 ||
            hier.st_dev == dort.st_dev) {
            fs::remove_all(ordner_);
            ordner_.clear();
        }
    }
    ~AnderesDateisystem() {
        if (!ordner_.empty()) {
            std::error_code ignored;
            fs::remove_all(ordner_, ignored);
        }
    }
    AnderesDateisystem(const AnderesDateisystem&) = delete;
    AnderesDateisystem& operator=(const AnderesDateisystem&) = delete;
    const fs::path& Ordner() const { return ordner_; }

private:
    fs::path ordner_;
};

// Hands `datei`, whose data are complete and checked, to the last step of its reception, as a receiver
// does.
void Speichern(const std::shared_ptr<IVerbindung>& verbindung, const fs::path& datei,
               const std::string& name) {
    auto stream = std::make_unique<TFileStreamKio>();
    stream->SetFileName(datei);
    stream->SetMode(fmOpenReadWrite | fmShareExclusive);
    stream->Open();
    auto item = std::make_shared<TDateiSenden>(verbindung);
    item->SetDateiname(datei);
    item->SetAnzeigename(name);
    item->SetStream(std::move(stream));
    TDateiEmpfangenPostprozessor(verbindung).Execute(item);
    item->Release();
}

// Killed while the last step copies a whole, checked reception onto another file system: the next start
// stores it under its name and says where; nothing goes to the trash under a name nobody knows.
TEST_F(UnfertigeDateien, AReceptionKilledInItsFinalCopyIsStoredUnderItsNameAtTheNextStart) {
    const AnderesDateisystem anderes;
    if (anderes.Ordner().empty()) {
        GTEST_SKIP() << "no other file system to hold a receive folder";
    }
    const fs::path ordner = IncompleteFilesFolder();
    const std::string inhalt = ZufallsDatei(300000, 83);
    const std::string digest = MD5DigestToHex(DigestVon(inhalt));
    struct Fall {
        const char* name;
        fs::path datei;
        fs::path index; // the DIDADIT index beside it, when there is one
    };
    const Fall faelle[] = {
        {"AutoBIN", ordner / "0123456789ABCDEF0123456789ABCDEF.qvf", {}},
        {"DIDADIT", ordner / (digest + ".qvf"), ordner / (digest + ".qvi")},
    };
    TOrdner().SetEmpfang(anderes.Ordner());
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string name = std::string(fall.name) + ".bin";
        WriteFile(fall.datei, inhalt);
        if (!fall.index.empty()) {
            WriteFile(fall.index, "[Blocks]\r\n0000=0,299999\r\n");
        }
        ASSERT_TRUE(KilledWhileWriting(inhalt.size() / 3, [&] { Speichern(connection, fall.datei, name); }));
        ASSERT_EQ(ReadFile(fall.datei), inhalt) << "killed before the move was done";
        ASSERT_FALSE(fs::exists(anderes.Ordner() / name));

        const TUnfertigeBeimStart start = UnfertigeDateienBeimStart();

        EXPECT_TRUE(start.weggeraeumt.empty());
        EXPECT_EQ(NeuImTrash(), 0U);
        EXPECT_EQ(ReadFile(anderes.Ordner() / name), inhalt);
        EXPECT_TRUE(Unfertig().empty()) << ::testing::PrintToString(Unfertig());
        ASSERT_EQ(start.fertiggestellt.size(), 1U);
        EXPECT_EQ(start.fertiggestellt[0].ziel, anderes.Ordner() / name);
        EXPECT_TRUE(start.fertiggestellt[0].liegt.empty());
        EXPECT_EQ(BeimStartMeldung(start), "Vollständig empfangene Dateien, deren Speichern unterbrochen "
                                           "wurde, sind jetzt gespeichert:\n\n" +
                                               (anderes.Ordner() / name).string());
        EXPECT_EQ(BeimStartMeldung(UnfertigeDateienBeimStart()), "") << "nothing is left for the start after";
    }
}

// The crash came after the copy had its name, before the original went: the copy is the stored file,
// and no second one is made beside it.
TEST_F(UnfertigeDateien, AFinishedReceptionWhoseCopyWasAlreadyNamedIsNotStoredTwice) {
    fs::create_directories(IncompleteFilesFolder());
    const fs::path datei = IncompleteFilesFolder() / "00000000000000000000000000000004.qvf";
    const fs::path ziel = empfang / "brief.txt";
    WriteFile(datei, "Inhalt");
    WriteFile(ziel, "Inhalt");
    FertigVermerken(datei, ziel);

    const TUnfertigeBeimStart start = UnfertigeDateienBeimStart();

    ASSERT_EQ(start.fertiggestellt.size(), 1U);
    EXPECT_EQ(start.fertiggestellt[0].ziel, ziel);
    EXPECT_EQ(Dateien(empfang.path()), std::vector<fs::path>{ziel});
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(NeuImTrash(), 0U);
}

// When the receive folder cannot take the file at the next start either, it stays, with the operator told
// its name and where it lies, until a start can store it.
TEST_F(UnfertigeDateien, AFinishedReceptionThatCannotBeStoredAtStartStaysAndIsToldUnderItsName) {
    const AnderesDateisystem anderes;
    if (anderes.Ordner().empty()) {
        GTEST_SKIP() << "no other file system to hold a receive folder";
    }
    const fs::path empfang = anderes.Ordner() / "Empfang";
    TOrdner().SetEmpfang(empfang);
    const fs::path datei = IncompleteFilesFolder() / "00000000000000000000000000000003.qvf";
    const std::string inhalt = ZufallsDatei(200000, 89);
    WriteFile(datei, inhalt);
    ASSERT_TRUE(KilledWhileWriting(inhalt.size() / 2, [&] { Speichern(connection, datei, "bild.jpg"); }));
    // The folder went, and a file took its name.
    fs::remove_all(empfang);
    WriteFile(empfang, "");

    for (int start = 0; start < 2; ++start) {
        const TUnfertigeBeimStart ergebnis = UnfertigeDateienBeimStart();
        EXPECT_TRUE(ergebnis.weggeraeumt.empty());
        EXPECT_EQ(ReadFile(datei), inhalt);
        EXPECT_EQ(BeimStartMeldung(ergebnis),
                  "Vollständig empfangene Dateien konnten noch nicht gespeichert werden (beim nächsten Start "
                  "wird es wieder versucht):\n\nbild.jpg\n  liegt in " +
                      datei.string());
    }
    EXPECT_EQ(NeuImTrash(), 0U);

    fs::remove(empfang);
    const TUnfertigeBeimStart ergebnis = UnfertigeDateienBeimStart();
    ASSERT_EQ(ergebnis.fertiggestellt.size(), 1U);
    EXPECT_EQ(ReadFile(empfang / "bild.jpg"), inhalt);
    EXPECT_TRUE(Unfertig().empty());
}

} // namespace
} // namespace quarn::test
