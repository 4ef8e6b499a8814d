/*
 * Exercises the station database and its entries through the fixture's Open, Reopen, Close,
 * WriteFile and Options. Tests write fields through entry setters, read them back after reopening,
 * and also read raw streams of a station's storage to pin down the stored forms other programs
 * share. Further tests cover read limits, parsing of malformed stream contents, call lookup,
 * sharing and deletion of held entries, when changes reach the file, and the rules of opening: one
 * instance, a file in use, a damaged or older file, permissions and a full disk.
 */
#include "stationen_test_fixture.h"

#include "foundation/DebOutU.h"
#include "platform/CompoundStorage.h"
#include "support/Elapsed.h"
#include "support/SmallFileSystem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace quarn {
namespace {

using test::SmallFileSystem;
using test::StationenDatenbankFixture;
using DatabaseTest = StationenDatenbankFixture;

TEST_F(DatabaseTest, EveryFieldSurvivesReopening) {
    Open();
    {
        // The call is created in lower case and found below as DL1ABC-3, so calls are stored
        // upper-cased.
        auto entry = database->CreateEintrag("dl1abc-3");
        ASSERT_TRUE(entry);
        entry->SetName("Hans \xC4rger");
        entry->SetNotizen("line 1\r\nline 2, \"quoted\"");
        entry->SetTyp(TStationType::st_box);
        entry->SetFirewall(TIncomingConnects::Reject);
        entry->SetPasswort("DB0XYZ", TPasswortArt::Sysop, "s3cr3t", TPasswortMethode::MD5);
        entry->SetPasswort("DB0XYZ-1", TPasswortArt::Benutzer, "", TPasswortMethode::DieBox);
        EXPECT_TRUE(entry->SetSoundEvent(7, 2, 1, "/home/op/sounds/ring tone.wav"));
        EXPECT_TRUE(entry->SetText(3, "Hallo %N, \"willkommen\"", false));
        EXPECT_TRUE(entry->SetText(4, std::string(10000, 'x') + "end", true));
        entry->SetRemoteCommand("dir", true);
        entry->SetRemoteCommand("read", false);
    }
    Reopen();
    auto entry = database->GetEintrag("DL1ABC-3");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetRufzeichen(), "DL1ABC-3");
    EXPECT_EQ(entry->GetName(), "Hans \xC4rger");
    EXPECT_EQ(entry->GetNotizen(), "line 1\r\nline 2, \"quoted\"");
    EXPECT_EQ(entry->GetTyp(), TStationType::st_box);
    EXPECT_EQ(entry->GetFirewall(), TIncomingConnects::Reject);
    EXPECT_EQ(entry->GetPasswort("DB0XYZ", TPasswortArt::Sysop, TPasswortMethode::MD5), "s3cr3t");
    // Password streams are named P, a kind letter, a method letter, then the call: Sysop with MD5
    // for DB0XYZ gives PSMDB0XYZ, Benutzer with DieBox for DB0XYZ-1 gives PUDDB0XYZ-1, whose empty
    // password still leaves a stream of size 0.
    EXPECT_EQ(entry->GetPasswortStream("PSMDB0XYZ"), "s3cr3t");
    EXPECT_EQ(entry->GetPasswort("DB0XYZ", TPasswortArt::Benutzer, TPasswortMethode::MD5), "");
    int signal = -1;
    int announcement = -1;
    std::string wave;
    entry->GetSoundEvent(7, signal, announcement, wave);
    EXPECT_EQ(signal, 2);
    EXPECT_EQ(announcement, 1);
    EXPECT_EQ(wave, "/home/op/sounds/ring tone.wav");
    std::string text;
    bool globalFirst = true;
    entry->GetText(3, text, globalFirst);
    EXPECT_EQ(text, "Hallo %N, \"willkommen\"");
    EXPECT_FALSE(globalFirst);
    entry->GetText(4, text, globalFirst); // a long macro comes back whole
    EXPECT_EQ(text, std::string(10000, 'x') + "end");
    bool allowed = false;
    // Command lookup ignores case: dir was stored in lower case and DIR finds it.
    EXPECT_TRUE(entry->GetRemoteCommand("DIR", allowed));
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(entry->GetRemoteCommand("read", allowed));
    EXPECT_FALSE(allowed);
    EXPECT_FALSE(entry->GetRemoteCommand("help", allowed));

    // The stored forms other programs' files hold.
    auto storage = entry->GetStorage();
    // The T stream holds two bytes, the station kind followed by the incoming-connection rule.
    EXPECT_EQ(storage->OpenStream("T")->Read(10), std::string("\x02\x03", 2));
    EXPECT_EQ(storage->OpenStream("R")->Read(100), "dir=1,read=0");
    // S07 holds signal, quoted wave path, announcement, while SetSoundEvent takes the announcement
    // before the path.
    EXPECT_EQ(storage->OpenStream("S07")->Read(100), "2,\"/home/op/sounds/ring tone.wav\",1");
    EXPECT_EQ(storage->OpenStream("PUDDB0XYZ-1")->Size(), 0u);

    entry->DeleteSoundEvent(7);
    entry->DeleteText(3);
    entry->DeleteRemoteCommand("dir");
    entry->GetSoundEvent(7, signal, announcement, wave);
    EXPECT_EQ(signal, 0);
    EXPECT_FALSE(entry->GetRemoteCommand("dir", allowed));
}

TEST_F(DatabaseTest, StreamsAreReadUpToTheirLimits) {
    Open();
    auto entry = database->CreateEintrag("DL2XYZ");
    struct Case {
        std::string stream;
        std::size_t limit;
    };
    for (const Case& c :
         {Case{"N", 200}, Case{"C", 16384}, Case{"PUBDB0ABC", 4096}, Case{"X01", 4096}, Case{"S02", 4096}}) {
        // Each stream is written 1000 bytes past its limit through the storage itself, so the
        // getters below must stop reading at the limit.
        entry->GetStorage()->CreateStream(c.stream)->Write(std::string(c.limit + 1000, 'a'));
    }
    EXPECT_EQ(entry->GetName().size(), 200u);
    EXPECT_EQ(entry->GetNotizen().size(), 16384u);
    EXPECT_EQ(entry->GetPasswort("DB0ABC", TPasswortArt::Benutzer, TPasswortMethode::BayCom).size(), 4096u);
    std::string text;
    bool globalFirst = false;
    // X01 holds 5096 filler bytes without a comma, read as a single item: the text stays empty and
    // the flag comes back true.
    entry->GetText(1, text, globalFirst); // one item only: padded, then the flag
    EXPECT_EQ(text, "");
    EXPECT_TRUE(globalFirst);
    entry->GetStorage()->CreateStream("R")->Write("help=1," + std::string(4090, 'a') + ",dir=1");
    bool allowed = false;
    EXPECT_TRUE(entry->GetRemoteCommand("help", allowed));
    // 'help=1,' and the 4090 filler bytes take 4097 bytes, so dir=1 starts at index 4098 and falls
    // outside what is read, while help=1 at the start is found.
    EXPECT_FALSE(entry->GetRemoteCommand("dir", allowed)) << "past the read limit";
}

TEST_F(DatabaseTest, SoundAndTextStreamsOfOtherShapes) {
    Open();
    auto entry = database->CreateEintrag("DL3SND");
    auto storage = entry->GetStorage();
    struct SoundCase {
        std::string stored;
        int signal;
        std::string wave;
        int announcement;
    };
    // In these cases only three fields with a numeric signal give a result; two or four fields or
    // a non-numeric signal leave signal, wave and announcement at zero and empty, and a
    // non-numeric announcement alone reads as 0 while signal and wave are kept.
    for (const SoundCase& c : {SoundCase{"1,a.wav", 0, "", 0}, SoundCase{"1,a.wav,2,3", 0, "", 0},
                               SoundCase{"x,a.wav,2", 0, "", 0}, SoundCase{"4,a.wav,y", 4, "a.wav", 0},
                               SoundCase{"4,a.wav,2", 4, "a.wav", 2}}) {
        SCOPED_TRACE(c.stored);
        storage->CreateStream("S05")->Write(c.stored);
        int signal = -1;
        int announcement = -1;
        std::string wave = "old";
        entry->GetSoundEvent(5, signal, announcement, wave);
        EXPECT_EQ(signal, c.signal);
        EXPECT_EQ(wave, c.wave);
        EXPECT_EQ(announcement, c.announcement);
    }
    struct TextCase {
        std::string stored;
        std::string text;
        bool globalFirst;
    };
    // The stored form is flag then text: a lone item is the flag, with 0 read as false and 1 as
    // true, and three items fall back to empty text with the flag true.
    for (const TextCase& c : {TextCase{"0", "", false}, TextCase{"1", "", true}, TextCase{"0,", "", false},
                              TextCase{"0,hi", "hi", false}, TextCase{"0,a,b", "", true}}) {
        SCOPED_TRACE(c.stored);
        storage->CreateStream("X02")->Write(c.stored);
        std::string text = "old";
        bool globalFirst = !c.globalFirst;
        entry->GetText(2, text, globalFirst);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(globalFirst, c.globalFirst);
    }
    std::string text;
    bool globalFirst = false;
    entry->GetText(9, text, globalFirst); // missing stream
    EXPECT_TRUE(globalFirst);
}

TEST_F(DatabaseTest, LookupTriesTheFullCallFirstThenTheCallWithoutSsid) {
    Open();
    for (const char* call : {"DL1ABC", "DL1ABC-0", "DL1ABC-3", "DB0BOX"}) {
        database->CreateEintrag(call)->SetName(call);
    }
    struct Case {
        std::string call;
        bool baseCall;
        std::string found; // empty: nothing
    };
    // A bare call like dl1abc prefers the entry stored as DL1ABC-0 over DL1ABC, while DB0BOX,
    // having no -0 entry, is found as given; an unstored SSID is found under the bare call only
    // when baseCall is true, and an empty call finds nothing.
    for (const Case& c :
         {Case{"dl1abc", false, "DL1ABC-0"}, Case{"DL1ABC-3", false, "DL1ABC-3"}, Case{"DL1ABC-5", false, ""},
          Case{"DL1ABC-5", true, "DL1ABC"}, Case{"db0box", false, "DB0BOX"}, Case{"DB0BOX-2", true, "DB0BOX"},
          Case{"DB0BOX-2", false, ""}, Case{"", true, ""}}) {
        SCOPED_TRACE(c.call);
        auto entry = database->FindEintrag(c.call, c.baseCall);
        EXPECT_EQ(entry ? entry->GetName() : "", c.found);
    }
    EXPECT_TRUE(database->GetEintrag("db0box"));
    EXPECT_FALSE(database->GetEintrag("DB0BOX-0"));
}

TEST_F(DatabaseTest, AHeldEntryIsSharedAndCannotBeDeleted) {
    Open();
    database->CreateEintrag("DL4DEL");
    auto first = database->GetEintrag("DL4DEL");
    auto second = database->FindEintrag("dl4del", true);
    EXPECT_EQ(first.get(), second.get());
    first->SetTyp(TStationType::st_digi);
    // While any shared_ptr to the entry is held, DeleteEintrag refuses; it succeeds only after
    // both holders are released, and deleting the gone station again fails.
    EXPECT_FALSE(database->DeleteEintrag("DL4DEL"));
    second.reset();
    EXPECT_FALSE(database->DeleteEintrag("dl4del"));
    first.reset();
    EXPECT_TRUE(database->DeleteEintrag("dl4del"));
    EXPECT_FALSE(database->GetEintrag("DL4DEL"));
    EXPECT_FALSE(database->DeleteEintrag("DL4DEL"));
}

// Reads up to 100 bytes of a stream, or returns <missing> when the station storage or the stream
// does not exist.
std::string StreamOf(const std::shared_ptr<IStorage>& station, const char* stream) {
    const auto found = station ? station->OpenStream(stream) : nullptr;
    return found ? found->Read(100) : std::string("<missing>");
}

TEST_F(DatabaseTest, KindAndRuleAreStoredTogetherAndEachKeepsTheOthersValue) {
    Open();
    auto entry = database->CreateEintrag("DL5TYP");
    entry->SetFirewall(TIncomingConnects::Ignore);
    // Setting only the rule on a new station still writes both bytes, with 0 in the kind position.
    EXPECT_EQ(StreamOf(entry->GetStorage(), "T"), std::string("\x00\x02", 2));
    entry.reset();
    entry = database->GetEintrag("DL5TYP");
    entry->SetTyp(TStationType::st_convers); // the rule keeps its stored value
    EXPECT_EQ(StreamOf(entry->GetStorage(), "T"), std::string("\x03\x02", 2));
}

// A station stays held for as long as a connection to it lasts: what changes meanwhile must not wait for
// its release to reach the file.
TEST_F(DatabaseTest, ChangesOfAHeldEntryReachTheFileWhileItIsHeld) {
    Open();
    auto entry = database->CreateEintrag("DL5HLD");
    entry->SetTyp(TStationType::st_box);
    entry->SetFirewall(TIncomingConnects::Reject);
    entry->SetRemoteCommand("dir", true);
    // Reads the file's current bytes as a compound image apart from the database's own handle, so
    // it shows only what has reached the disk.
    const auto onDisk = [&](const char* stream) {
        return StreamOf(ReadCompoundImage(FileBytes(file))->OpenStorage("DL5HLD"), stream);
    };
    // No flush is forced here; WaitFor polls until both streams appear, for at most its default 30
    // seconds.
    ASSERT_TRUE(test::WaitFor([&] { return onDisk("T") != "<missing>" && onDisk("R") != "<missing>"; }));
    EXPECT_EQ(onDisk("T"), std::string("\x02\x03", 2));
    EXPECT_EQ(onDisk("R"), "dir=1");

    entry->SetTyp(TStationType::st_digi);
    entry->DeleteRemoteCommand("dir");
    // Flush writes pending changes at once; removing the last remote command leaves R as an empty
    // stream rather than deleting it.
    database->Flush();
    EXPECT_EQ(onDisk("T"), std::string("\x01\x03", 2));
    EXPECT_EQ(onDisk("R"), "");
}

TEST_F(DatabaseTest, CreatingAStationThatExistsEmptiesItAndKeepsOneObject) {
    Open();
    {
        auto entry = database->CreateEintrag("DL6NEW");
        entry->SetName("old");
        entry->SetPasswort("ME", TPasswortArt::Benutzer, "pw", TPasswortMethode::BayCom);
    }
    auto holder = database->GetEintrag("DL6NEW");
    // The old object holds an unwritten kind change that must not reach the file after the station
    // is recreated.
    holder->SetTyp(TStationType::st_cluster); // pending write-back of the old object
    auto created = database->CreateEintrag("dl6new");
    // Creating a held station returns the existing object, emptied in place, so every holder sees
    // the reset.
    EXPECT_EQ(created.get(), holder.get());
    EXPECT_EQ(created->GetName(), "");
    EXPECT_EQ(created->GetTyp(), TStationType::st_unknown);
    created->SetName("new");
    holder.reset();
    created.reset();
    Reopen();
    auto entry = database->GetEintrag("DL6NEW");
    EXPECT_EQ(entry->GetName(), "new");
    EXPECT_EQ(entry->GetTyp(), TStationType::st_unknown);
    std::vector<std::string> passwords;
    EXPECT_TRUE(database->GetPasswortListe(*entry, passwords));
    EXPECT_TRUE(passwords.empty());
    // A station not in use is replaced by an empty one.
    entry.reset();
    database->CreateEintrag("DL6NEW");
    EXPECT_EQ(database->GetEintrag("DL6NEW")->GetName(), "");
}

TEST_F(DatabaseTest, CallsThatCannotNameAStorageGiveNoEntry) {
    Open();
    // A slash cannot appear in a storage name, 32 characters are too many while 31 fit, and an
    // empty call names nothing; each gives a null entry instead of throwing.
    EXPECT_FALSE(database->CreateEintrag("DL1ABC/P"));
    EXPECT_FALSE(database->CreateEintrag(std::string(32, 'A')));
    EXPECT_FALSE(database->CreateEintrag(""));
    EXPECT_FALSE(database->GetEintrag("DL1ABC/P"));
    EXPECT_TRUE(database->CreateEintrag(std::string(31, 'A')));
}

TEST_F(DatabaseTest, PasswordListSkipsNamesTooShortToSplit) {
    Open();
    auto entry = database->CreateEintrag("DL7PWD");
    // Only streams starting with P and longer than three characters are listed, sorted: P, PU and
    // PUB are too short, N and QUBX lack the P, and PUMNESTED is a storage.
    for (const char* name : {"P", "PU", "PUB", "PUBDL1ABC", "PSDDB0X-2", "N", "QUBX"}) {
        entry->GetStorage()->CreateStream(name)->Write("x");
    }
    entry->GetStorage()->CreateStorage("PUMNESTED");
    std::vector<std::string> names;
    ASSERT_TRUE(database->GetPasswortListe(*entry, names));
    EXPECT_EQ(names, (std::vector<std::string>{"PSDDB0X-2", "PUBDL1ABC"}));
    std::string myCall;
    TPasswortArt kind{};
    TPasswortMethode method{};
    ParsePasswortStreamName(names[0], myCall, kind, method);
    EXPECT_EQ(myCall, "DB0X-2");
    EXPECT_EQ(kind, TPasswortArt::Sysop);
    EXPECT_EQ(method, TPasswortMethode::DieBox);
    ParsePasswortStreamName("P??ME", myCall, kind, method);
    EXPECT_EQ(kind, TPasswortArt::Benutzer);
    EXPECT_EQ(method, TPasswortMethode::BayCom);
    // A name with nothing after the three-letter prefix fails the parser's precondition and throws
    // EAssertionFailed.
    EXPECT_THROW(ParsePasswortStreamName("PUB", myCall, kind, method), EAssertionFailed);
    EXPECT_EQ(MakePasswortStreamName("ME-1", TPasswortArt::Sysop, TPasswortMethode::MD5), "PSMME-1");
}

TEST_F(DatabaseTest, StationListIsSortedAndHoldsEveryRootElement) {
    Open();
    for (const char* call : {"OE1X", "DL1ABC-0", "DB0ABC", "DL1ABC"}) {
        database->CreateEintrag(call);
    }
    // The stale item shows the list is replaced, not appended to; the order is byte-wise, so
    // DL1ABC precedes DL1ABC-0.
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(database->GetRufzeichenListe(list));
    EXPECT_EQ(list, (std::vector<std::string>{"DB0ABC", "DL1ABC", "DL1ABC-0", "OE1X"}));
}

TEST_F(DatabaseTest, ASecondDatabaseIsAnAssertionFailure) {
    Open();
    EXPECT_EQ(StationenDatenbank(), database.get());
    // Only one database may exist at a time: a second construction throws while
    // StationenDatenbank() keeps pointing at the first.
    EXPECT_THROW(TStationenDatenbank(false, Options()), EAssertionFailed);
    EXPECT_EQ(StationenDatenbank(), database.get());
    Close();
    EXPECT_EQ(StationenDatenbank(), nullptr);
}

TEST_F(DatabaseTest, AFileInUseEndsTheOpeningWithAClearError) {
    WriteFile({{"DL1ABC", {{"N", "kept"}}}});
    // The held file yields the share-violation error from the storage layer, and it is not moved
    // aside: the later opening still reads kept.
    auto other = CompoundFile::Open(file);
    try {
        Open();
        ADD_FAILURE() << "opened";
    } catch (const EStationenDatenbank& error) {
        EXPECT_STREQ(error.what(), "OpenStorage/CreateDocfile: STG_E_SHAREVIOLATION");
    }
    EXPECT_EQ(StationenDatenbank(), nullptr);
    other.reset();
    Open();
    EXPECT_EQ(database->GetEintrag("DL1ABC")->GetName(), "kept");
}

TEST_F(DatabaseTest, ADamagedFileIsMovedAsideAndAnEmptyDatabaseStarts) {
    std::filesystem::create_directories(folder);
    const std::string garbage = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(3000, 'z');
    std::ofstream(file, std::ios::binary) << garbage;
    Open();
    ASSERT_EQ(notices.size(), 1u);
    const auto aside = folder / "Stations.defekt.qvd";
    EXPECT_EQ(FileBytes(aside), garbage);
    EXPECT_NE(notices[0].find(aside.string()), std::string::npos);
    std::vector<std::string> list;
    database->GetRufzeichenListe(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(database->CreateEintrag("DL1NEW"));
    // A second damaged file does not overwrite the first one kept aside.
    Close();
    // A second damaged file gets the name with (1) added, so the first copy kept aside stays
    // untouched.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "plain text";
    Open();
    EXPECT_EQ(FileBytes(aside), garbage);
    EXPECT_EQ(FileBytes(folder / "Stations.defekt (1).qvd"), "plain text");
}

TEST_F(DatabaseTest, TheOlderFileIsTakenOverOnce) {
    WriteFile({{"DL1OLD", {{"N", "from the old file"}}}});
    // With only the older quarn-S.DAT present, the opening moves it over; a file later placed
    // under the old name is left alone and unread.
    std::filesystem::rename(file, dir / "quarn-S.DAT");
    Open();
    EXPECT_FALSE(std::filesystem::exists(dir / "quarn-S.DAT"));
    EXPECT_EQ(database->GetEintrag("DL1OLD")->GetName(), "from the old file");
    Close();
    std::ofstream(dir / "quarn-S.DAT") << "not taken";
    Open();
    EXPECT_TRUE(database->GetEintrag("DL1OLD"));
    EXPECT_EQ(FileBytes(dir / "quarn-S.DAT"), "not taken");
}

TEST_F(DatabaseTest, OpeningRemovesTheAllStationsElementAndProtectsTheFile) {
    WriteFile({{"[ alle ]", {{"N", "x"}}}, {"DL1ABC", {}}});
    ::chmod(folder.c_str(), 0755);
    Open();
    std::vector<std::string> list;
    database->GetRufzeichenListe(list);
    // The [ alle ] element written by WriteFile is removed on opening and is not listed as a
    // station.
    EXPECT_EQ(list, std::vector<std::string>{"DL1ABC"});
    database->Flush();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DatabaseTest, ChangesReachTheFileShortlyWithoutAnExplicitFlush) {
    Open();
    database->CreateEintrag("DL8BG")->SetName("background");
    std::shared_ptr<IStorage> onDisk;
    // No Flush is called; the background write must bring the name to disk within WaitFor's limit.
    ASSERT_TRUE(test::WaitFor([&] {
        onDisk = ReadCompoundImage(FileBytes(file))->OpenStorage("DL8BG");
        return onDisk && onDisk->OpenStream("N");
    }));
    ASSERT_TRUE(onDisk->OpenStream("N"));
    EXPECT_EQ(onDisk->OpenStream("N")->Read(100), "background");
}

// A station changed in a dialog is written by the background flush: when the disk is full the operator
// hears of it then, once, and not again at every retry.
TEST_F(DatabaseTest, AFullDiskIsToldByTheBackgroundWriteOnce) {
    // A 256 KiB file system mounted on the folder lets the test fill the disk; without the right
    // to mount, the test is skipped.
    const SmallFileSystem disk(folder, 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system here";
    }
    std::mutex mutex;
    std::condition_variable told;
    int notices = 0;
    // Counts trace lines that report a storage failure for this database file and wakes the
    // waiting test at each one.
    const ScopedTraceCapture trace([&](std::string_view line) {
        if (line.find("Speicherfehler.Melden: Die Stationsdatenbank \"" + file.string()) !=
            std::string_view::npos) {
            const std::lock_guard lock(mutex);
            ++notices;
            told.notify_all();
        }
    });
    Open();
    disk.Fill();
    database->CreateEintrag("DL8BG")->SetName("full");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] { return notices > 0; }));
    }
    database->CreateEintrag("DL9XX")->SetName("still full");
    // An explicit Flush on the still-full disk throws, yet the count stays at 1: the background
    // retries do not repeat the notice.
    EXPECT_THROW(database->Flush(), EStationenDatenbank);
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(notices, 1);
    }
    disk.Free();
    // With space freed, the pending changes flush, and the reopened file keeps the name written
    // while the disk was full.
    database->Flush();
    Reopen();
    EXPECT_EQ(database->GetEintrag("DL8BG")->GetName(), "full");
    Close(); // before the small file system goes
}

TEST_F(DatabaseTest, AnEntryHeldPastTheDatabaseIsWrittenAtTheEndAndStaysUsable) {
    Open();
    auto entry = database->CreateEintrag("DL9END");
    entry->SetTyp(TStationType::st_terminal);
    // Close writes the kind set before it; the entry outlives the database and stays usable in
    // memory, but the name set afterwards never reaches the file.
    Close();
    entry->SetName("after the end"); // in memory only
    EXPECT_EQ(entry->GetTyp(), TStationType::st_terminal);
    entry.reset();
    Open();
    auto reopened = database->GetEintrag("DL9END");
    EXPECT_EQ(reopened->GetTyp(), TStationType::st_terminal);
    EXPECT_EQ(reopened->GetName(), "");
}

} // namespace
} // namespace quarn
