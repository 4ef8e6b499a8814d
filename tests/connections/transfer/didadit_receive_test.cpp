// Receiving DIDADIT: the recorded mailbox sessions, a lossy link, resume, and a scripted peer's faults.
#include "DidaditReceiveFixture.h"
#include "connections/transfer/RestVerwerfenU.h"
#include "connections/transfer/UnfertigeDateienU.h"
#include "foundation/DebOutU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Codepage.h"
#include "support/KillWhileWriting.h"
#include "support/ManualClock.h"
#include "support/SmallFileSystem.h"

#include <csignal>
#include <set>
#include <sys/wait.h>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Hex digest under which the recorded resume test places its held part and its index.
const std::string kDigest = "23B04F232D6CBB9BB9640804DAF7F5C2";

std::string Kopie(const std::string& name) {
    // Reads a file from the didadit folder of the test data.
    return ReadFile(fs::path(QUARN_TESTDATA_DIR) / "didadit" / name);
}

// The whole frames among pieces (text such as "#OK#" left out), joined.
std::string Frames(const std::vector<std::string>& pieces) {
    std::string bytes;
    for (const std::string& piece : pieces) {
        // Only pieces that begin with kDidaditFend count. Text pieces such as "#OK#\r" are
        // skipped.
        if (!piece.empty() && piece.front() == kDidaditFend) {
            bytes += piece;
        }
    }
    return bytes;
}

std::string OhneErstenFrame(const std::string& frames) {
    // Searching from index 1 skips the opening delimiter and finds the first frame's closing one.
    // The input must start with a frame.
    return frames.substr(frames.find(kDidaditFend, 1) + 1);
}

std::string ErrText(const TDidaditBlock& block) {
    // A fixed text for other types makes a wrong block type show in the failure message instead of
    // its data.
    return block.typ == static_cast<std::uint16_t>(TDidaditTyp::Err) ? block.data : "kein ERR";
}

class DidaditEmpfang : public DidaditReceiveFixture {
protected:
    // The mailbox's side from its "#DIDADIT#" line on, as the link delivered it.
    void Abspielen(const DidaditMitschnitt& mitschnitt) {
        // Replay starts with the piece after the one holding "#DIDADIT#". Every piece before it is
        // the mailbox's plain text.
        std::size_t i = 0;
        while (mitschnitt.vonBox[i].find("#DIDADIT#") == std::string::npos) {
            ++i;
        }
        Beginne();
        Sende({mitschnitt.vonBox.begin() + static_cast<std::ptrdiff_t>(i) + 1, mitschnitt.vonBox.end()});
        Ende();
    }
    // A fresh file over a link that loses the DATA frames of the blocks in `verloren`; the answers to FIN.
    std::vector<TDidaditBlock> Verlustreich(const DidaditPeer& peer, std::int64_t block,
                                            const std::set<std::int64_t>& verloren, unsigned seed) {
        // Blocks are numbered by offset divided by block size, and the last block is cut to what
        // is left of the file. With 9500 bytes and blocks of 1000, block 9 is 500 bytes.
        std::string strom;
        for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(peer.datei.size());
             offset += block) {
            if (!verloren.contains(offset / block)) {
                strom += peer.Data(offset, std::min<std::int64_t>(
                                               block, static_cast<std::int64_t>(peer.datei.size()) - offset));
            }
        }
        // The stream, with the lost blocks left out and the FIN at the end, is cut into pieces by
        // the seed, so frames arrive split.
        SendeZerstueckelt(strom + peer.Fin(), seed);
        return Antworten();
    }
};

TEST_F(DidaditEmpfang, RecordedFullDownloadGetsTheRecordedAnswersAndStoresTheFile) {
    const DidaditMitschnitt mitschnitt = LiesDidaditTrace("didadit_dl_full.trace");
    Abspielen(mitschnitt);
    // connection->sent holds only the text reply; our frames are compared through Ausgang.
    EXPECT_EQ(connection->sent, std::vector<std::string>{"#OK#\r"});
    // START and FINACK, byte for byte as the recording client sent them.
    EXPECT_EQ(Ausgang(), Frames(mitschnitt.vonUns));
    EXPECT_EQ(ReadFile(empfang / "test.bin"), Kopie("didadit_dl_full.bin"));
    // After a complete transfer, no incomplete file and no job remain.
    EXPECT_TRUE(Unfertig().empty());
    EXPECT_EQ(connection->job, nullptr);
}

TEST_F(DidaditEmpfang, RecordedResumeAsksForTheNextOffsetAndCompletesTheHeldPart) {
    const std::string datei = Kopie("didadit_dl_full.bin");
    fs::create_directories(IncompleteFilesFolder());
    // Index ranges are inclusive, so 0,2999 covers the 3000 held bytes.
    WriteFile(Resume(kDigest, ".qvf"), datei.substr(0, 3000));
    WriteFile(Resume(kDigest, ".qvi"), "[Blocks]\n0000=0,2999\n");
    const DidaditMitschnitt mitschnitt = LiesDidaditTrace("didadit_dl_resume.trace");
    Abspielen(mitschnitt);
    const std::string ausgang = Ausgang();
    EXPECT_EQ(ausgang, Frames(mitschnitt.vonUns));
    // START asks for the byte after the held range.
    EXPECT_NE(ausgang.find("OFFSET=3000\r"), std::string::npos);
    EXPECT_EQ(ReadFile(empfang / "test.bin"), datei);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, RecordedGapsAreRequestedAsTheRecordingClientDid) {
    const DidaditMitschnitt mitschnitt = LiesDidaditTrace("didadit_dl_req.trace");
    std::string strom;
    for (const std::string& piece : mitschnitt.vonBox) {
        strom += piece;
    }
    // 10 is the length of "#DIDADIT#\r".
    strom = strom.substr(strom.find("#DIDADIT#\r") + 10);
    // The first DATA frames at 1000, 2000 and 4000 are lost on the way in; their resends pass.
    std::set<std::int32_t> verlieren{1000, 2000, 4000};
    std::vector<std::string> pieces;
    TDidaditFrameSplitter splitter;
    splitter.Add(strom);
    while (auto frame = splitter.Next()) {
        const auto block = DidaditDecodeFrame(*frame);
        ASSERT_TRUE(block);
        // erase returns 1 only the first time an offset is met. So only the first DATA frame for
        // each of the three offsets is dropped, and the resends pass.
        if (block->typ == static_cast<std::uint16_t>(TDidaditTyp::Data) &&
            verlieren.erase(ParseDidaditData(block->data)->offset) == 1) {
            continue;
        }
        // The splitter returns frame content, so the delimiters are put back before the frames are
        // sent.
        pieces.push_back(kDidaditFend + *frame + kDidaditFend);
    }
    // All three offsets must have been met, or the replay would have lost nothing.
    ASSERT_TRUE(verlieren.empty());
    Beginne();
    Sende(pieces);
    Ende();
    // Our START differs (the recording client asked for a smaller block size); REQ and FINACK match.
    const std::string ausgang = Ausgang();
    EXPECT_EQ(OhneErstenFrame(ausgang), OhneErstenFrame(Frames(mitschnitt.vonUns)));
    // Block 0 is our START and block 1 the REQ. The lost ranges at 1000 and 2000 come back as one
    // request of 2000 bytes.
    const auto req = ParseDidaditReq(DidaditBloecke(ausgang)[1].data);
    EXPECT_EQ(*req, (std::vector<TDidaditRequest>{{1000, 2000}, {4000, 1000}}));
    EXPECT_EQ(ReadFile(empfang / "test.bin"), Kopie("didadit_dl_full.bin"));
}

TEST_F(DidaditEmpfang, LossyLinkRequestsExactlyTheLostRangesAndTheFileEndsIdentical) {
    struct Fall {
        std::set<std::int64_t> verloren;
        std::vector<TDidaditRequest> requests;
    };
    // 9500 bytes in blocks of 1000: the last block is short.
    const Fall faelle[] = {
        {{0}, {{0, 1000}}},
        {{1, 2, 5}, {{1000, 2000}, {5000, 1000}}},
        {{9}, {{9000, 500}}},
        {{0, 3, 8, 9}, {{0, 1000}, {3000, 1000}, {8000, 1500}}},
    };
    // The seed grows for each file and each send, so every case gets its own content and its own
    // cuts.
    unsigned seed = 1;
    for (const Fall& fall : faelle) {
        const DidaditPeer peer{ZufallsDatei(9500, seed)};
        Beginne(peer.Info("verlust.bin"));
        // The one answer to INFO is our START.
        ASSERT_EQ(Antworten().size(), 1U);
        const auto antworten = Verlustreich(peer, 1000, fall.verloren, ++seed);
        ASSERT_EQ(antworten.size(), 1U);
        ASSERT_EQ(antworten[0].typ, static_cast<std::uint16_t>(TDidaditTyp::Req));
        // Adjacent lost blocks come as one request. {1,2,5} gives {1000,2000} and {5000,1000}. In
        // the last case, blocks 8 and 9 join at 8000 with 1000 plus 500 bytes.
        EXPECT_EQ(*ParseDidaditReq(antworten[0].data), fall.requests);

        std::string nachgereicht;
        for (const TDidaditRequest& request : fall.requests) {
            // Sending exactly the requested ranges, then FIN, must complete the file.
            nachgereicht += peer.Data(request.offset, request.length);
        }
        SendeZerstueckelt(nachgereicht + peer.Fin(), ++seed);
        const auto schluss = Antworten();
        ASSERT_EQ(schluss.size(), 1U);
        EXPECT_EQ(schluss[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
        Ende();
        EXPECT_EQ(ReadFile(empfang / "verlust.bin"), peer.datei);
        // Removing the stored file lets the next case store under the same name.
        fs::remove(empfang / "verlust.bin");
        EXPECT_TRUE(Unfertig().empty());
    }
}

TEST_F(DidaditEmpfang, ManyGapsAreRequestedWithinTheCapacityOfOneBlock) {
    // Block size 256 holds 31 requests; 40 gaps need a second round.
    const DidaditPeer peer{ZufallsDatei(80 * 256, 7)};
    // The INFO is written by hand to set BLOCKSIZE=256, which the REQ capacity follows.
    Beginne(peer.Frame(TDidaditTyp::Info, "FILENAME=viele.bin\rSIZE=20480\rMD5=" +
                                              MD5DigestToHex(peer.digest) + "\rBLOCKSIZE=256\r"));
    Antworten();
    std::set<std::int64_t> verloren;
    // Every second block of 80 is lost: 40 gaps, none adjacent, so none can be joined.
    for (std::int64_t i = 0; i < 80; i += 2) {
        verloren.insert(i);
    }
    auto antworten = Verlustreich(peer, 256, verloren, 3);
    ASSERT_EQ(antworten.size(), 1U);
    auto req = *ParseDidaditReq(antworten[0].data);
    ASSERT_EQ(req.size(), 31U);
    for (const TDidaditRequest& r : req) {
        Sende({peer.Data(r.offset, r.length)});
    }
    Sende({peer.Fin()});
    // The FIN after the first 31 resends is answered with the remaining 40 - 31 = 9 gaps.
    req = *ParseDidaditReq(Antworten()[0].data);
    ASSERT_EQ(req.size(), 9U);
    for (const TDidaditRequest& r : req) {
        Sende({peer.Data(r.offset, r.length)});
    }
    Sende({peer.Fin()});
    EXPECT_EQ(Antworten()[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "viele.bin"), peer.datei);
}

TEST_F(DidaditEmpfang, BrokenSessionResumesAtTheHighestOffsetAndAsksForTheLowerGapsAfterFin) {
    const DidaditPeer peer{ZufallsDatei(8000, 11)};
    const std::string digest = MD5DigestToHex(peer.digest);
    Beginne(peer.Info("wieder.bin"));
    Antworten();
    // Four blocks of 1000 came, the second of them lost; then the link goes down.
    Sende({peer.Data(0, 1000), peer.Data(2000, 1000), peer.Data(3000, 1000)});
    // The link drops with blocks 0, 2 and 3 held. In the index, 2000,3999 covers blocks 2 and 3
    // together.
    Abbruch();
    ASSERT_TRUE(fs::exists(Resume(digest, ".qvf")));
    EXPECT_EQ(ReadFile(Resume(digest, ".qvi")), "[Blocks]\r\n0000=0,999\r\n0001=2000,3999\r\n");
    // Nothing is placed in the receive folder while the file is incomplete.
    EXPECT_FALSE(fs::exists(empfang / "wieder.bin"));

    Beginne(peer.Info("wieder.bin"));
    const auto start = Antworten();
    ASSERT_EQ(start.size(), 1U);
    // The resume goes on from the end of the highest held range (3999 + 1), not from the gap at
    // 1000.
    EXPECT_EQ(ParseDidaditStart(start[0].data).offset, 4000);
    SendeZerstueckelt(peer.Data(4000, 2000) + peer.Data(6000, 2000) + peer.Fin(), 5);
    const auto req = Antworten();
    ASSERT_EQ(req.size(), 1U);
    // Only after FIN is the gap below asked for: 1000 bytes from offset 1000.
    EXPECT_EQ(*ParseDidaditReq(req[0].data), (std::vector<TDidaditRequest>{{1000, 1000}}));
    Sende({peer.Data(1000, 1000), peer.Fin()});
    EXPECT_EQ(Antworten()[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "wieder.bin"), peer.datei);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, FreshIncompleteFileNeverTrustsAnOldIndex) {
    const DidaditPeer peer{ZufallsDatei(3000, 13)};
    const std::string digest = MD5DigestToHex(peer.digest);
    fs::create_directories(IncompleteFilesFolder());
    // An index with no .qvf beside it, claiming bytes 0 to 2999.
    WriteFile(Resume(digest, ".qvi"), "[Blocks]\n0000=0,2999\n");
    Beginne(peer.Info("alt.bin"));
    // The stale index is not used, so START asks from offset 0.
    EXPECT_EQ(ParseDidaditStart(Antworten()[0].data).offset, 0);
    // Gone at once: a crash now must not leave it beside the new file.
    EXPECT_FALSE(fs::exists(Resume(digest, ".qvi")));
    Sende({peer.Fin()});
    // With nothing held, the FIN gets the whole 3000-byte file requested.
    EXPECT_EQ(*ParseDidaditReq(Antworten()[0].data), (std::vector<TDidaditRequest>{{0, 3000}}));
    receiver->Stop();
    EXPECT_EQ(EndeBisText(), "Prompt>\r");
}

TEST_F(DidaditEmpfang, AFileBeingReceivedIsNotOpenedByASecondReception) {
    const DidaditPeer peer{ZufallsDatei(2000, 17)};
    Beginne(peer.Info("a.bin"));
    Sende({peer.Data(0, 1000)});
    // Keeping the first receiver alive while receiver is reset lets Beginne start a second
    // reception of the same file.
    auto erster = receiver;
    receiver.reset();
    // Drains the first reception's output, so Antworten below sees only the second one's.
    Ausgang();

    Beginne(peer.Info("a.bin"));
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 1U);
    // The second reception is refused with 300 instead of opening the same file.
    EXPECT_EQ(ErrText(antworten[0]), "300 Could not create file");
    EXPECT_EQ(EndeBisText(), "Prompt>\r");

    // The first reception's files are untouched and it completes.
    receiver = erster;
    Sende({peer.Data(1000, 1000), peer.Fin()});
    EXPECT_EQ(Antworten().back().typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "a.bin"), peer.datei);
}

TEST_F(DidaditEmpfang, InvalidDataIsRefusedFatallyWithoutWriting) {
    const DidaditPeer peer{ZufallsDatei(3000, 19)};
    const std::string digest = MD5DigestToHex(peer.digest);
    // The DATA head is the first 6 bytes of a block.
    const std::string head = BuildDidaditData(0, "").substr(0, 6);
    struct Fall {
        const char* name;
        std::string data;
    };
    // Writes a length into head bytes 4 and 5, low byte first, so the head can claim more bytes
    // than follow.
    auto kopf = [](std::int32_t offset, std::uint16_t length) {
        std::string bytes = BuildDidaditData(offset, "");
        bytes[4] = static_cast<char>(length & 0xFF);
        bytes[5] = static_cast<char>(length >> 8);
        return bytes;
    };
    const Fall faelle[] = {
        {"negative offset", BuildDidaditData(-1, "ab")},
        {"past the size", BuildDidaditData(2999, "ab")},
        {"far past the size", BuildDidaditData(0x7FFFFF00, "ab")},
        {"longer than present", kopf(1000, 10) + "abc"},
        {"short head", head.substr(0, 5)},
    };
    // Each case sends a good block, then the bad one, then another good block.
    for (const Fall& fall : faelle) {
        Beginne(peer.Info("x.bin"));
        Antworten();
        Sende({peer.Data(0, 1000), peer.Frame(TDidaditTyp::Data, fall.data), peer.Data(1000, 1000)});
        const auto antworten = Antworten();
        ASSERT_EQ(antworten.size(), 1U) << fall.name;
        // Every case gets 104. The case at 2999 with 2 bytes ends one byte past the 3000-byte
        // file.
        EXPECT_EQ(ErrText(antworten[0]), "104 Invalid offset/blocksize") << fall.name;
        EXPECT_EQ(EndeBisText(), "Prompt>\r") << fall.name;
        // Neither the bad block nor any after it was written.
        EXPECT_EQ(fs::file_size(Resume(digest, ".qvf")), 1000U) << fall.name;
        EXPECT_EQ(ReadFile(Resume(digest, ".qvi")), "[Blocks]\r\n0000=0,999\r\n") << fall.name;
        EXPECT_TRUE(Prompted("3 Didadit-Empfang abgebrochen.")) << fall.name;
    }
}

TEST_F(DidaditEmpfang, DataOrFinBeforeInfoIsAnUnexpectedBlock) {
    const DidaditPeer peer{ZufallsDatei(100, 23)};
    // Without an INFO there is no file yet. The error text names the block that came first.
    for (const auto& [block, text] : {std::pair{peer.Data(0, 100), "100 Unexpected block type (DATA)"},
                                      std::pair{peer.Fin(), "100 Unexpected block type (FIN)"}}) {
        Beginne(block);
        const auto antworten = Antworten();
        ASSERT_EQ(antworten.size(), 1U);
        EXPECT_EQ(ErrText(antworten[0]), text);
        EXPECT_EQ(EndeBisText(), "Prompt>\r");
        EXPECT_TRUE(Unfertig().empty());
    }
}

TEST_F(DidaditEmpfang, FinackFromThePeerDoesNotPassAnIncompleteFile) {
    const DidaditPeer peer{ZufallsDatei(3000, 41)};
    Beginne(peer.Info("halb.bin"));
    Antworten();
    // A FINACK from the peer is refused with the 100 error; the peer is not taken to have the
    // whole file.
    Sende({peer.Data(0, 1000), peer.Frame(TDidaditTyp::FinAck, {})});
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 1U);
    EXPECT_EQ(ErrText(antworten[0]), "100 Unexpected block type (FINACK)");
    EndeBisText();
    // Nothing reaches the receive folder, but the index stays so the file can resume.
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    EXPECT_TRUE(fs::exists(Resume(MD5DigestToHex(peer.digest), ".qvi")));
}

TEST_F(DidaditEmpfang, EmptyFileIsAcknowledgedAtTheFirstFin) {
    const DidaditPeer peer{""};
    // INFO and FIN arrive in one piece. With a size of 0 nothing is missing, so the first FIN is
    // acknowledged.
    Beginne(peer.Info("leer.bin") + peer.Fin());
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 2U);
    // Answer 0 is START, answer 1 the FINACK.
    EXPECT_EQ(antworten[1].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    ASSERT_TRUE(fs::exists(empfang / "leer.bin"));
    EXPECT_EQ(fs::file_size(empfang / "leer.bin"), 0U);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, AnnouncedNameLeadsNowhereButIntoTheReceiveFolder) {
    const DidaditPeer peer{"abc"};
    // Only the last part of the announced path is kept, split at / and at \. An empty name gets a
    // generated name.
    for (const auto& [name, ziel] :
         {std::pair{"../../x/../boese.bin", "boese.bin"}, std::pair{"C:\\dos\\pfad.bin", "pfad.bin"},
          std::pair{"", "DB0ABC-8.dat"}}) {
        Beginne(peer.Info(name) + peer.Data(0, 3) + peer.Fin());
        Ende();
        EXPECT_EQ(ReadFile(empfang / ziel), "abc") << name;
    }
    // Three offers give three distinct files, all in the receive folder.
    EXPECT_EQ(Dateien(empfang.path()).size(), 3U);
}

TEST_F(DidaditEmpfang, SizeMissingIsRefusedWithoutAFile) {
    const DidaditPeer peer{"abc"};
    const std::string md5 = "MD5=" + MD5DigestToHex(peer.digest) + "\r";
    // SIZE is absent or not a number. Both are refused with 300, with no resume files and nothing
    // received.
    for (const std::string& info : {"FILENAME=a.bin\r" + md5, "FILENAME=a.bin\rSIZE=zwei\r" + md5}) {
        Beginne(peer.Frame(TDidaditTyp::Info, info));
        const auto antworten = Antworten();
        ASSERT_EQ(antworten.size(), 1U) << info;
        EXPECT_EQ(ErrText(antworten[0]), "300 Could not create file") << info;
        EXPECT_EQ(EndeBisText(), "Prompt>\r");
        EXPECT_TRUE(Unfertig().empty()) << info;
    }
    EXPECT_TRUE(Dateien(empfang.path()).empty());
}

TEST_F(DidaditEmpfang, SizeBeyondWhatCanBeHeldIsRefusedNamingTheSize) {
    const DidaditPeer peer{"abc"};
    const std::string md5 = "MD5=" + MD5DigestToHex(peer.digest) + "\r";
    // 2147483648 is one past the largest size read, and the second does not fit 64 bits either.
    for (const std::string size : {"2147483648", "99999999999999999999999"}) {
        // Clearing prompts makes Prompted check only this round's messages.
        connection->prompts.clear();
        Beginne(peer.Frame(TDidaditTyp::Info, "FILENAME=a.bin\rSIZE=" + size + "\r" + md5));
        const auto antworten = Antworten();
        ASSERT_EQ(antworten.size(), 1U) << size;
        // Not 203: the size is there and the file is not empty; no file of that size can be made.
        EXPECT_EQ(ErrText(antworten[0]), "300 Could not create file") << size;
        EXPECT_EQ(EndeBisText(), "Prompt>\r");
        EXPECT_TRUE(Prompted("3 Didadit-Empfang abgelehnt: " + size +
                             " Bytes sind zu gro\xdf (h\xf6"
                             "chstens 2147483647 Bytes)."))
            << size;
        EXPECT_TRUE(Unfertig().empty()) << size;
    }
    EXPECT_TRUE(Dateien(empfang.path()).empty());
}

TEST_F(DidaditEmpfang, CompleteFileWhoseLinkDroppedIsAcknowledgedAtOnceOnTheNextOffer) {
    const DidaditPeer peer{ZufallsDatei(3000, 43)};
    const std::string digest = MD5DigestToHex(peer.digest);
    Beginne(peer.Info("voll.bin"));
    Antworten();
    // 1750 plus 1250 is the whole 3000-byte file, but the link drops before the FIN.
    Sende({peer.Data(0, 1750), peer.Data(1750, 1250)});
    Abbruch();
    EXPECT_EQ(ReadFile(Resume(digest, ".qvi")), "[Blocks]\r\n0000=0,2999\r\n");

    Beginne(peer.Info("voll.bin"));
    const auto start = Antworten();
    ASSERT_EQ(start.size(), 1U);
    // The offset equals the size, so nothing is left to send.
    EXPECT_EQ(ParseDidaditStart(start[0].data).offset, 3000);
    // A FIN alone then completes the file.
    Sende({peer.Fin()});
    const auto ende = Antworten();
    ASSERT_EQ(ende.size(), 1U);
    ASSERT_EQ(ende[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "voll.bin"), peer.datei);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, DownloadAbortedBeforeAnyDataLeavesNoEmptyIncompleteFile) {
    const DidaditPeer peer{ZufallsDatei(3000, 47)};
    Beginne(peer.Info("nein.bin"));
    ASSERT_EQ(Antworten().size(), 1U);
    Sende({peer.Frame(TDidaditTyp::Abort, {})});
    Ende();
    // An ABORT before any DATA leaves no incomplete file behind.
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, TraceSaysTheEmptyFileOfARefusedDownloadIsDeletedNotKept) {
    std::vector<std::string> spur;
    // Collects every trace line while the capture is in scope.
    const ScopedTraceCapture capture([&](std::string_view line) { spur.emplace_back(line); });
    const DidaditPeer peer{ZufallsDatei(3000, 47)};
    Beginne(peer.Info("nein.bin"));
    Antworten();
    Sende({peer.Frame(TDidaditTyp::Abort, {})});
    Ende();
    // Release and reset end the receiver, so its cleanup and the trace lines it writes come before
    // the checks.
    receiver->Release();
    receiver.reset();
    const std::string datei = Resume(MD5DigestToHex(peer.digest), ".qvf").string();
    const auto gesagt = [&](const std::string& text) {
        return std::any_of(spur.begin(), spur.end(), [&](const std::string& line) {
            // A trace line must hold the text directly followed by the .qvf path.
            return line.find(text + datei) != std::string::npos;
        });
    };
    EXPECT_FALSE(fs::exists(datei));
    EXPECT_TRUE(gesagt("Gelöscht: "));
    EXPECT_FALSE(gesagt("Behalte: "));
}

TEST_F(DidaditEmpfang, DiskFullMidTransferTellsTheCauseAndWhereTheDataStays) {
    // A 200 KiB file system mounted on the incomplete files folder, so the disk can be filled.
    const SmallFileSystem disk(IncompleteFilesFolder(), 200 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    // Without a digest the file cannot resume and would go to the trash, which is on the full disk too.
    const DidaditPeer peer{ZufallsDatei(100 * 1024, 59)};
    Beginne(peer.Frame(TDidaditTyp::Info, "FILENAME=voll.bin\rSIZE=102400\rMD5=kaputt\r"));
    Antworten();
    Sende({peer.Data(0, 1000)});
    // Fill takes the rest of the space. Its filler file is left out of the check below.
    disk.Fill();
    // Beyond the memory page the first bytes took.
    Sende({peer.Data(5000, 1000)});
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 1U);
    EXPECT_EQ(ErrText(antworten[0]), "300 Could not create file");
    EndeBisText();

    EXPECT_TRUE(Prompted("3 Didadit-Empfang abgebrochen."));
    // The system's error text is converted to cp1252 before it is compared with the prompt.
    EXPECT_TRUE(Prompted("3 Didadit-Empfang: Fehler beim Schreiben (" + Utf8ToCp1252(SysErrorText(ENOSPC)) +
                         ") in:\r" + IncompleteFilesFolder().string()));
    std::vector<fs::path> reste;
    for (const fs::path& name : Unfertig()) {
        if (name != disk.Filler()) {
            reste.push_back(name);
        }
    }
    // Exactly one incomplete file is left beside the filler, and it starts with the first block.
    ASSERT_EQ(reste.size(), 1U);
    EXPECT_EQ(ReadFile(reste[0]).substr(0, 1000), peer.datei.substr(0, 1000));
    EXPECT_TRUE(Prompted("3 Die Daten liegen weiterhin in:\r" + reste[0].string()));
}

TEST_F(DidaditEmpfang, StoreThatFailsIsAnErrorToThePeerAndTheNextOfferTriesAgain) {
    connection->typ = TStationType::st_terminal;
    // A plain file named "datei" becomes the parent of the receive folder, so storing there fails.
    WriteFile(empfang / "datei", "");
    TOrdner().SetEmpfang(empfang / "datei" / "Empfang");
    const DidaditPeer peer{ZufallsDatei(2000, 53)};
    const std::string digest = MD5DigestToHex(peer.digest);
    Beginne(peer.Info("s.bin"));
    Antworten();
    Sende({peer.Data(0, 2000), peer.Fin()});
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 1U);
    // The data is all taken. The failure comes only when the file is stored after the FIN.
    ASSERT_EQ(ErrText(antworten[0]), "300 Could not create file");
    EXPECT_EQ(EndeBisText(), "Prompt>\r");
    EXPECT_EQ(connection->sent.back(), "\r<Quarn>: Didadit-Empfang abgebrochen.\r");
    // A prompt must end with where the data stays: the .qvf named by the digest.
    const std::string liegt = "Die Daten liegen weiterhin in:\r" + Resume(digest, ".qvf").string();
    EXPECT_TRUE(std::any_of(connection->prompts.begin(), connection->prompts.end(),
                            [&](const std::string& p) { return p.ends_with(liegt); }));
    // The .qvf holds the whole file.
    EXPECT_EQ(ReadFile(Resume(digest, ".qvf")), peer.datei);

    // With the receive folder usable again, the next offer finds all 2000 bytes held.
    TOrdner().SetEmpfang(empfang.path());
    Beginne(peer.Info("s.bin"));
    EXPECT_EQ(ParseDidaditStart(Antworten()[0].data).offset, 2000);
    Sende({peer.Fin()});
    ASSERT_EQ(Antworten()[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(connection->sent.back(), "<Quarn>: Didadit-Empfang ok.\r");
    EXPECT_EQ(ReadFile(empfang / "s.bin"), peer.datei);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, DigestMismatchIsReportedAndLeavesNothingBehind) {
    DidaditPeer peer{ZufallsDatei(3000, 29)};
    // The announced digest is of another text, so the assembled file cannot match it.
    peer.digest = DigestVon("etwas anderes");
    const std::string digest = MD5DigestToHex(peer.digest);
    Beginne(peer.Info("falsch.bin"));
    Antworten();
    Sende({peer.Data(0, 1750)});
    Abbruch();
    // The index is kept under the announced digest, as for any file that can resume.
    ASSERT_TRUE(fs::exists(Resume(digest, ".qvi")));

    Beginne(peer.Info("falsch.bin"));
    Sende({peer.Data(1750, 1250), peer.Fin()});
    const auto antworten = Antworten();
    // The answers are START and then ERR 102.
    ASSERT_EQ(antworten.size(), 2U);
    EXPECT_EQ(ErrText(antworten[1]), "102 MD5 validation error");
    EXPECT_EQ(EndeBisText(), "Prompt>\r");
    EXPECT_TRUE(Prompted("3 Didadit-Empfang MD5-Fehler."));
    EXPECT_TRUE(Dateien(empfang.path()).empty());
    // After a mismatch neither the file nor its resume files remain.
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, WithoutADigestTheFileIsAOneOffNeverResumed) {
    const DidaditPeer peer{ZufallsDatei(2000, 31)};
    // MD5=kaputt is not 32 hex digits, so the offer has no digest.
    const std::string info = "FILENAME=ohne.bin\rSIZE=2000\rMD5=kaputt\r";
    Beginne(peer.Frame(TDidaditTyp::Info, info));
    Antworten();
    Sende({peer.Data(0, 1000)});
    Abbruch();
    // Without a digest, the part is not kept when the link drops.
    EXPECT_TRUE(Unfertig().empty());

    Beginne(peer.Frame(TDidaditTyp::Info, info));
    // The second offer starts again at offset 0.
    EXPECT_EQ(ParseDidaditStart(Antworten()[0].data).offset, 0);
    Sende({peer.Data(0, 2000), peer.Fin()});
    EXPECT_EQ(Antworten()[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "ohne.bin"), peer.datei);
    EXPECT_TRUE(Unfertig().empty());
}

TEST_F(DidaditEmpfang, NonFatalErrAndChatBothWaysKeepTheTransferGoing) {
    const DidaditPeer peer{ZufallsDatei(1500, 37)};
    // BuildDidaditInfo writes FEATURES=CHAT, and our START then offers chat as well.
    Beginne(peer.Frame(TDidaditTyp::Info, BuildDidaditInfo("chat.bin", 1500, peer.digest, std::nullopt)));
    const auto start = Antworten();
    ASSERT_EQ(start.size(), 1U);
    EXPECT_TRUE(ParseDidaditStart(start[0].data).chat);

    // ERR 150 is not fatal, so the transfer goes on, and the CHAT is shown.
    Sende({peer.Data(0, 700), peer.Frame(TDidaditTyp::Err, "150 Block type not implemented (99)"),
           peer.Frame(TDidaditTyp::Chat, "Hallo du\r")});
    EXPECT_EQ(connection->Shown(), std::vector<std::string>{"Hallo du\r"});
    // Typed text goes out as one CHAT frame when SendData runs.
    connection->typed.PushString("Moin\r");
    receiver->SendData();
    const auto chat = Antworten();
    ASSERT_EQ(chat.size(), 1U);
    EXPECT_EQ(chat[0].typ, static_cast<std::uint16_t>(TDidaditTyp::Chat));
    EXPECT_EQ(chat[0].data, "Moin\r");

    Sende({peer.Data(700, 800), peer.Fin()});
    EXPECT_EQ(Antworten()[0].typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "chat.bin"), peer.datei);
}

TEST_F(DidaditEmpfang, FramesStillComingAfterAFailedWriteAreDroppedUntilTheSendersEndOrText) {
    const DidaditPeer peer{ZufallsDatei(5000, 61)};
    struct Fall {
        const char* name;
        std::string ende;
        std::string text;
    };
    const Fall faelle[] = {
        {"text after the last frame", "", "Prompt>\r"},
        {"the sender's ABORT", peer.Frame(TDidaditTyp::Abort, {}), "\rFileSurf:fs/files/> "},
        {"the sender's fatal ERR", peer.Frame(TDidaditTyp::Err, "300 Could not read file"), "> "},
    };
    unsigned seed = 1;
    for (const Fall& fall : faelle) {
        // Each case starts without the files of the one before.
        fs::remove_all(IncompleteFilesFolder());
        // The count so far, so that only what this case shows is compared.
        const std::size_t gezeigt = connection->Shown().size();
        Beginne(peer.Info("x.bin"));
        Antworten();
        Sende({peer.Data(0, 1000)});
        {
            // The file takes no more from its 1000th byte on; the sender's frames on their way, cut
            // anywhere, still come.
            const FileSizeLimit limit(1000);
            // The cut stream carries three more blocks, a CHAT, the case's end and its text. Each
            // must be handled wherever a cut falls.
            SendeZerstueckelt(peer.Data(1000, 1000) + peer.Data(2000, 1000) +
                                  peer.Frame(TDidaditTyp::Chat, "Hallo") + peer.Data(3000, 1000) + fall.ende +
                                  fall.text,
                              seed++);
        }
        Ende();
        const auto antworten = Antworten();
        // One ERR 300 and nothing more, however much follows.
        ASSERT_EQ(antworten.size(), 1U) << fall.name;
        EXPECT_EQ(ErrText(antworten[0]), "300 Could not create file") << fall.name;
        std::string uebrig;
        while (!connection->receive.IsEmpty()) {
            uebrig += connection->receive.PopString();
        }
        // The text after the end is left in receive for the conversation, not swallowed.
        EXPECT_EQ(uebrig, fall.text) << fall.name;
        const auto shown = connection->Shown();
        // The CHAT read while data is being dropped is the only thing shown.
        EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(gezeigt), shown.end()),
                  std::vector<std::string>{"Hallo"})
            << fall.name;
        // The index still holds only the first block.
        EXPECT_EQ(ReadFile(Resume(MD5DigestToHex(peer.digest), ".qvi")), "[Blocks]\r\n0000=0,999\r\n")
            << fall.name;
    }
}

TEST_F(DidaditEmpfang, StopSendsAbortWithTheFilesDigestAndTheMailboxIsHeardAgain) {
    // A mailbox reads a digest in ABORT; without one it stays in the protocol and answers nothing.
    const DidaditPeer peer{ZufallsDatei(5000, 81)};
    Beginne(peer.Info("x.bin"));
    Antworten();
    Sende({peer.Data(0, 1750)});
    // Stop comes while another DATA frame is still on its way.
    receiver->Stop();
    connection->receive.PushString(peer.Data(1750, 1750));
    EXPECT_EQ(EndeBisText("\rFileSurf:fs/files/> "), "\rFileSurf:fs/files/> ");
    const auto antworten = Antworten();
    ASSERT_EQ(antworten.size(), 1U);
    EXPECT_EQ(antworten[0].typ, static_cast<std::uint16_t>(TDidaditTyp::Abort));
    // The ABORT carries the file's digest.
    EXPECT_EQ(antworten[0].digest, peer.digest);
    EXPECT_TRUE(connection->Shown().empty());
    // The discarded count is two bytes fewer than the whole frame.
    EXPECT_TRUE(Prompted("3 " + TRestVerwerfen::Meldung(
                                    "Didadit", static_cast<std::int64_t>(peer.Data(1750, 1750).size() - 2))));
}

TEST_F(DidaditEmpfang, FramesBehindTheSendersFinAreDroppedAfterAnErrFromUs) {
    // The mailbox answers our ERR with a frame of its own (its digest, a file-info text) behind its FIN.
    const std::string text = "\rFileSurf:fs/files/> ";
    const auto antwortVon = [](const DidaditPeer& peer) {
        return peer.Frame(TDidaditTyp::Err, "102 x.bin: MD5 validation error");
    };
    {
        SCOPED_TRACE("a write that fails mid-file");
        const DidaditPeer peer{ZufallsDatei(3000, 83)};
        Beginne(peer.Info("x.bin"));
        Antworten();
        Sende({peer.Data(0, 1000)});
        {
            const FileSizeLimit limit(1000);
            Sende({peer.Data(1000, 1000)});
        }
        // When the write fails, our answer is ERR 300.
        EXPECT_EQ(ErrText(Antworten().at(0)), "300 Could not create file");
        // The peer's remaining data, its FIN and then its ERR answer are all dropped.
        connection->receive.PushString(peer.Data(2000, 1000) + peer.Fin());
        connection->receive.PushString(antwortVon(peer));
        EXPECT_EQ(EndeBisText(text), text);
        EXPECT_TRUE(connection->Shown().empty());
    }
    {
        SCOPED_TRACE("a digest that does not match, after the FIN");
        DidaditPeer peer{ZufallsDatei(3000, 85)};
        peer.digest = DigestVon("etwas anderes");
        Beginne(peer.Info("y.bin"));
        Antworten();
        // All data and then FIN. The digest is checked after the FIN and gives 102.
        Sende({peer.Data(0, 3000), peer.Fin()});
        EXPECT_EQ(ErrText(Antworten().at(0)), "102 MD5 validation error");
        connection->receive.PushString(antwortVon(peer));
        EXPECT_EQ(EndeBisText(text), text);
        EXPECT_TRUE(connection->Shown().empty());
    }
}

TEST_F(DidaditEmpfang, AStopInAFrameWithoutA0xC0OfItsOwnDropsTheRestOfTheFile) {
    const DidaditPeer peer{ZufallsDatei(5000, 87)};
    std::vector<std::string> inhalte;
    // The contents of five DATA frames of 1000 bytes each, without their delimiters.
    for (std::int64_t offset = 0; offset < 5000; offset += 1000) {
        const std::string frame = peer.Data(offset, 1000);
        inhalte.push_back(frame.substr(1, frame.size() - 2));
    }
    struct Fall {
        const char* name;
        std::string zwischen;
    };
    const Fall faelle[] = {{"one 0xC0 shared by two frames", "\xC0"},
                           {"bytes between two frames", "\xC0\r\n\xC0"}};
    for (const Fall& fall : faelle) {
        // The stream opens with one 0xC0, then each content followed by the separator, then FIN
        // with its own delimiters.
        std::string strom(1, kDidaditFend);
        for (const std::string& inhalt : inhalte) {
            strom += inhalt + fall.zwischen;
        }
        strom += peer.Fin();
        // Into the second frame by a type's first byte, a type and part of the digest, and more.
        for (const std::size_t hinein : {1, 4, 13}) {
            SCOPED_TRACE(std::string(fall.name) + ", " + std::to_string(hinein) + " bytes in");
            fs::remove_all(IncompleteFilesFolder());
            const std::size_t gezeigt = connection->Shown().size();
            Beginne(peer.Info("x.bin"));
            Antworten();
            // Where Stop falls: hinein bytes into the second frame's content.
            const std::size_t zweiter = strom.find(inhalte[1]) + hinein;
            Sende({strom.substr(0, zweiter)});
            receiver->Stop();
            connection->receive.PushString(strom.substr(zweiter));
            EXPECT_EQ(EndeBisText(), "Prompt>\r");
            // Nothing of the rest is shown as text.
            EXPECT_EQ(connection->Shown().size(), gezeigt);
            // Only the first block was written.
            EXPECT_EQ(ReadFile(Resume(MD5DigestToHex(peer.digest), ".qvi")), "[Blocks]\r\n0000=0,999\r\n");
        }
    }
}

TEST_F(DidaditEmpfang, ASenderThatBreaksItsFrameOffAndTalksIsHeardAgain) {
    const DidaditPeer peer{ZufallsDatei(5000, 89)};
    // The first 700 bytes of a DATA frame: it opens but never closes.
    const std::string abgebrochen = peer.Data(1750, 1750).substr(0, 700);
    {
        SCOPED_TRACE("it falls silent");
        // The manual clock lets the pause pass without waiting for it.
        ManualClock uhr;
        const ScopedClock scoped(uhr);
        Beginne(peer.Info("x.bin"));
        Antworten();
        Sende({peer.Data(0, 1750)});
        receiver->Stop();
        connection->receive.PushString(abgebrochen);
        connection->receive.PushString("\rAbgebrochen.\r");
        // With the clock and kPauseMs, silence for that long ends the discarding.
        EXPECT_TRUE(LaufeBewacht(*receiver, *connection, &uhr, TRestVerwerfen::kPauseMs));
        // What it said after the broken frame is the conversation's.
        ASSERT_FALSE(connection->receive.IsEmpty());
        EXPECT_EQ(connection->receive.PopString(), "\rAbgebrochen.\r");
        EXPECT_TRUE(Prompted(
            "3 " + TRestVerwerfen::Meldung("Didadit", static_cast<std::int64_t>(abgebrochen.size() - 1))));
        EXPECT_TRUE(connection->Shown().empty());
    }
    {
        SCOPED_TRACE("it talks on, longer than any frame");
        Beginne(peer.Info("x.bin"));
        Antworten();
        receiver->Stop();
        connection->receive.PushString(abgebrochen);
        // 40000 bytes is more than any frame, so the discarding cannot wait for a frame's end.
        connection->receive.PushString(std::string(40000, 't'));
        connection->receive.PushString("Prompt>\r");
        EXPECT_TRUE(LaufeBewacht(*receiver, *connection));
        std::string uebrig;
        while (!connection->receive.IsEmpty()) {
            uebrig += connection->receive.PopString();
        }
        // Only the end is checked: the last 1000 't' and the prompt are given back.
        EXPECT_TRUE(uebrig.ends_with(std::string(1000, 't') + "Prompt>\r"));
    }
}

TEST_F(DidaditEmpfang, AfterTheSendersOwnAbortWhatFollowsIsText) {
    const DidaditPeer peer{ZufallsDatei(3000, 67)};
    Beginne(peer.Info("x.bin"));
    Antworten();
    // DATA, ABORT and text all arrive in one piece.
    Sende({peer.Data(0, 1000) + peer.Frame(TDidaditTyp::Abort, {}) + "Abbruch.\r"});
    Ende();
    // The text after the ABORT is shown, and nothing is left in receive.
    EXPECT_EQ(connection->Shown(), std::vector<std::string>{"Abbruch.\r"});
    EXPECT_TRUE(connection->receive.IsEmpty());
}

TEST_F(DidaditEmpfang, KilledMidTransferResumesFromTheIndexKeptAsTheBlocksCame) {
    const DidaditPeer peer{ZufallsDatei(6000, 73)};
    const std::string digest = MD5DigestToHex(peer.digest);
    ManualClock uhr;
    const ScopedClock scoped(uhr);
    // The kill ends only the child process. The parent checks what it left on disk.
    const pid_t child = ::fork();
    if (child == 0) {
        Beginne(peer.Info("k.bin"));
        Sende({peer.Data(0, 1750)});
        // Advancing the clock by 1000 ms moves the next block into a new second.
        uhr.Advance(1000);
        Sende({peer.Data(1750, 1750)});
        // Within the same second: on the disk, not yet in the index.
        Sende({peer.Data(3500, 1750)});
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have ended by SIGKILL, not by leaving the branch.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The index holds 0 to 3499 from the first two blocks; the third is not in it.
    EXPECT_EQ(ReadFile(Resume(digest, ".qvi")), "[Blocks]\r\n0000=0,3499\r\n");

    // The cleanup at the next start leaves a file its index describes.
    EXPECT_TRUE(UnfertigeDateienBeimStart().weggeraeumt.empty());
    Beginne(peer.Info("k.bin"));
    // The resume follows the index, at 3500.
    EXPECT_EQ(ParseDidaditStart(Antworten()[0].data).offset, 3500);
    Sende({peer.Data(3500, 1750), peer.Data(5250, 750), peer.Fin()});
    EXPECT_EQ(Antworten().back().typ, static_cast<std::uint16_t>(TDidaditTyp::FinAck));
    Ende();
    EXPECT_EQ(ReadFile(empfang / "k.bin"), peer.datei);
    EXPECT_TRUE(Unfertig().empty());
}

} // namespace
} // namespace quarn::test
