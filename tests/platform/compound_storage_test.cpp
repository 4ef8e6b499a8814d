/*
 * Runs the compound-file store end to end on real files: each test creates or opens a
 * CompoundFile, works through its Root storage with CreateStorage, CreateStream, OpenStorage,
 * OpenStream, EnumElements and DestroyElement, and then checks what reopening or the disk shows.
 * Edits are pending until Commit, as HasChanges reports, and a file is reopened only after the
 * writing CompoundFile is gone, because the file stays locked while one is open. The tests cover
 * name rules, locking, file modes and temporary files, error codes, salvage of a cut file, and
 * exchange with libgsf as a writer and python3-olefile as a reader.
 */
#include "platform/CompoundStorage.h"
#include "support/TempDir.h"

#include <gsf/gsf.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Reads exactly Size() bytes, so the whole stream comes back; a null stream yields "<missing>", so
// a failed open shows up as a mismatch in the expectation instead of a crash.
std::string ReadAllOf(const std::shared_ptr<IStream>& stream) {
    return stream ? stream->Read(static_cast<std::size_t>(stream->Size())) : std::string("<missing>");
}

// The stream from CreateStream is used only for one Write and then dropped; CreateStream on an
// existing name replaces that stream, as the case-insensitive name test shows.
void WriteStream(IStorage& storage, std::string_view name, std::string_view bytes) {
    storage.CreateStream(name)->Write(bytes);
}

// Deterministic bytes that keep changing over long runs: for i = 300, 300*7 + 300/251 = 2100 + 1 =
// 2101, and 2101 & 0xFF = 53. The Python check script recomputes the same formula, so both must
// change together.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// The fixture builds a fresh dir and file for each test; the name "Stations.qvd" matters to the
// stale-temporary-file test, whose names are built from it.
class CompoundStorageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir / "Stations.qvd";
};

TEST_F(CompoundStorageTest, EverythingWrittenIsReadBackAfterReopening) {
    // At 70000 bytes this stream is far above the 4096-byte mini-stream limit, so it is stored in
    // regular sectors, unlike "N" and "Inner".
    const std::string big = Pattern(70000);
    {
        auto compound = CompoundFile::Create(file, false);
        auto root = compound->Root();
        auto station = root->CreateStorage("DL1ABC-3");
        WriteStream(*station, "N", "Name \xE4\xF6\xFC");
        station->CreateStream("C"); // empty
        WriteStream(*station, "BIG", big);
        WriteStream(*station, "EXACT", Pattern(4096)); // just at the mini-stream limit
        auto nested = station->CreateStorage("Nested");
        WriteStream(*nested, "Inner", std::string("a\0b", 3));
        root->CreateStorage("EMPTY");
        // A leading control character is an allowed name character, unlike the characters refused
        // in the invalid-name test.
        WriteStream(*root, "\x05SummaryInformation", "props");
        // 31 characters is the longest name accepted; the invalid-name test shows that 32 is
        // refused.
        WriteStream(*root, std::string(31, 'L'), "longest name");
        compound->Commit();
    }
    auto compound = CompoundFile::Open(file);
    auto root = compound->Root();
    auto station = root->OpenStorage("DL1ABC-3");
    ASSERT_TRUE(station);
    EXPECT_EQ(ReadAllOf(station->OpenStream("N")), "Name \xE4\xF6\xFC");
    EXPECT_EQ(ReadAllOf(station->OpenStream("C")), "");
    EXPECT_EQ(ReadAllOf(station->OpenStream("BIG")), big);
    EXPECT_EQ(ReadAllOf(station->OpenStream("EXACT")), Pattern(4096));
    EXPECT_EQ(ReadAllOf(station->OpenStorage("Nested")->OpenStream("Inner")), std::string("a\0b", 3));
    ASSERT_TRUE(root->OpenStorage("EMPTY"));
    EXPECT_TRUE(root->OpenStorage("EMPTY")->EnumElements().empty());
    EXPECT_EQ(ReadAllOf(root->OpenStream("\x05SummaryInformation")), "props");
    EXPECT_EQ(ReadAllOf(root->OpenStream(std::string(31, 'L'))), "longest name");
    // Shorter names first, then by upper-case characters, as the format orders them.
    std::vector<std::string> names;
    for (const StgElement& element : station->EnumElements()) {
        names.push_back(element.name);
    }
    // By length first: "C" and "N" (1), "BIG" (3), "EXACT" (5), "Nested" (6); "C" sorts before "N"
    // within the same length.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "N", "BIG", "EXACT", "Nested"}));
}

// Lookups ignore case, and the stored spelling is that of the latest CreateStream: "PUBdl1abc"
// becomes "PUBDL1ABC" once it is written again.
TEST_F(CompoundStorageTest, NamesAreComparedWithoutCaseAndKeptAsWritten) {
    auto root = CompoundFile::Create(file, false)->Root();
    WriteStream(*root, "PUBdl1abc", "one");
    EXPECT_EQ(ReadAllOf(root->OpenStream("PUBDL1ABC")), "one");
    WriteStream(*root, "PUBDL1ABC", "two"); // replaces, does not add
    ASSERT_EQ(root->EnumElements().size(), 1u);
    EXPECT_EQ(root->EnumElements()[0].name, "PUBDL1ABC");
    EXPECT_EQ(ReadAllOf(root->OpenStream("pubdl1abc")), "two");
    // OpenStorage on a stream's name returns an empty pointer rather than throwing.
    EXPECT_FALSE(root->OpenStorage("PUBDL1ABC")) << "a stream is not a storage";
}

// Covers the empty name, 32 characters, and the characters '/', '\\', ':' and '!'. Creating throws
// InvalidName, while OpenStorage and DestroyElement just answer false.
TEST_F(CompoundStorageTest, NamesTheFormatCannotHoldAreRefused) {
    auto root = CompoundFile::Create(file, false)->Root();
    for (const std::string& name : {std::string(), std::string(32, 'X'), std::string("DL1ABC/P"),
                                    std::string("A\\B"), std::string("A:B"), std::string("A!B")}) {
        SCOPED_TRACE(name);
        try {
            root->CreateStorage(name);
            ADD_FAILURE() << "accepted";
        } catch (const EStorageError& error) {
            EXPECT_EQ(error.error(), StgError::InvalidName);
        }
        EXPECT_THROW(root->CreateStream(name), EStorageError);
        EXPECT_FALSE(root->OpenStorage(name));
        EXPECT_FALSE(root->DestroyElement(name));
    }
}

// The lock must survive Commit, so committing may not drop it even for a moment; only destroying
// the CompoundFile (first.reset()) lets a second Open in.
TEST_F(CompoundStorageTest, TheFileIsLockedWhileOpenAndAcrossCommits) {
    auto first = CompoundFile::Create(file, false);
    const auto expectShareViolation = [&] {
        try {
            CompoundFile::Open(file);
            ADD_FAILURE() << "second open succeeded";
        } catch (const EStorageError& error) {
            EXPECT_EQ(error.error(), StgError::ShareViolation);
        }
    };
    expectShareViolation();
    first->Root()->CreateStorage("X");
    first->Commit();
    expectShareViolation();
    first.reset();
    EXPECT_TRUE(CompoundFile::Open(file)->Root()->OpenStorage("X"));
}

// The file already exists with mode 0644 and is replaced (Create with true). After Commit it must
// be 0600 and be the only entry in the folder, so no temporary copy is left beside it.
TEST_F(CompoundStorageTest, CommitWritesAnOwnerOnlyFileAndLeavesNoTemporaryFiles) {
    { std::ofstream(file) << ""; }
    ::chmod(file.c_str(), 0644);
    auto compound = CompoundFile::Create(file, true);
    compound->Root()->CreateStorage("A");
    EXPECT_TRUE(compound->HasChanges());
    compound->Commit();
    EXPECT_FALSE(compound->HasChanges());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    int files = 0;
    // The loop only counts entries, so [[maybe_unused]] keeps the unused loop variable from
    // drawing a warning.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Create(file, false) on an existing file throws FileAlreadyExists and must leave the old content
// untouched.
TEST_F(CompoundStorageTest, CreateWithoutReplaceRefusesAnExistingFile) {
    std::ofstream(file) << "keep me";
    try {
        CompoundFile::Create(file, false);
        ADD_FAILURE() << "replaced";
    } catch (const EStorageError& error) {
        EXPECT_EQ(error.error(), StgError::FileAlreadyExists);
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "keep me");
}

// An empty or plain-text file gives FileAlreadyExists; content that starts with `signature` but is
// junk after it gives DocfileCorrupt. IsStorageFile answers true exactly when the content starts
// with `signature`.
TEST_F(CompoundStorageTest, FilesThatAreNotCompoundFilesAreTold) {
    struct Case {
        std::string content;
        StgError error;
    };
    const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    for (const Case& c :
         {Case{"", StgError::FileAlreadyExists}, Case{"plain text", StgError::FileAlreadyExists},
          Case{signature + std::string(600, '\x7F'), StgError::DocfileCorrupt}}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(CompoundFile::IsStorageFile(file), c.content.starts_with(signature));
        try {
            CompoundFile::Open(file);
            ADD_FAILURE() << "opened";
        } catch (const EStorageError& error) {
            EXPECT_EQ(error.error(), c.error);
        }
    }
    // A missing file gives FileNotFound, and StgErrorName turns the code into its STG_E_ name.
    try {
        CompoundFile::Open(dir / "missing.qvd");
        ADD_FAILURE() << "opened";
    } catch (const EStorageError& error) {
        EXPECT_EQ(error.error(), StgError::FileNotFound);
        EXPECT_STREQ(StgErrorName(error.error()), "STG_E_FILENOTFOUND");
    }
}

// The real file is set to 0644 after its Commit. If Open followed the link and narrowed the mode,
// as a Commit does, the final check would see 0600.
TEST_F(CompoundStorageTest, ALinkInPlaceOfTheFileIsNotFollowed) {
    const fs::path elsewhere = dir / "elsewhere.qvd";
    CompoundFile::Create(elsewhere, false)->Commit();
    ::chmod(elsewhere.c_str(), 0644);
    fs::create_symlink(elsewhere, file);
    EXPECT_THROW(CompoundFile::Open(file), EStorageError);
    struct stat info {};
    ASSERT_EQ(::stat(elsewhere.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "left as it was";
}

// Twenty storages each hold a small "N" and a 5000-byte "BIG". Cutting 2000 bytes, less than one
// BIG stream, can destroy at most the last one.
TEST_F(CompoundStorageTest, AFileCutShortOpensOnlyWhenSalvagingWithItsLostStreamsEmpty) {
    {
        auto compound = CompoundFile::Create(file, false);
        auto root = compound->Root();
        for (int i = 0; i < 20; ++i) {
            auto station = root->CreateStorage("ST" + std::to_string(i));
            WriteStream(*station, "N", "name " + std::to_string(i));
            WriteStream(*station, "BIG", Pattern(5000));
        }
        compound->Commit();
    }
    // The big streams lie at the end of the file, in the order of their storages: the last one is lost.
    fs::resize_file(file, fs::file_size(file) - 2000);
    try {
        CompoundFile::Open(file);
        ADD_FAILURE() << "opened";
    } catch (const EStorageError& error) {
        EXPECT_EQ(error.error(), StgError::DocfileCorrupt);
    }
    // Salvage mode opens what the default mode refuses with DocfileCorrupt; UnreadableStreams
    // counts the streams it could not read, and such a stream reads back empty.
    auto compound = CompoundFile::Open(file, CompoundReadMode::Salvage);
    EXPECT_EQ(compound->UnreadableStreams(), 1u);
    auto root = compound->Root();
    ASSERT_EQ(root->EnumElements().size(), 20u);
    int lost = 0;
    for (int i = 0; i < 20; ++i) {
        auto station = root->OpenStorage("ST" + std::to_string(i));
        ASSERT_TRUE(station);
        EXPECT_EQ(ReadAllOf(station->OpenStream("N")), "name " + std::to_string(i));
        const std::string big = ReadAllOf(station->OpenStream("BIG"));
        lost += big.empty() ? 1 : 0;
        EXPECT_TRUE(big.empty() || big == Pattern(5000)) << i;
    }
    EXPECT_EQ(lost, 1);
}

// A stale name is "Stations.qvd." followed by exactly six letters or digits. Five or seven
// characters, a '-', another base name or a missing dot all keep a file. A folder or link with a
// matching name stays, and so does a matching file that someone holds an exclusive flock on.
TEST_F(CompoundStorageTest, OpeningRemovesTemporaryFilesThatNoLiveWriterHolds) {
    CompoundFile::Create(file, false).reset();
    // What killed commits leave: whole copies under the temporary name pattern of the writer.
    const std::vector<std::string> stale{"Stations.qvd.AbC123", "Stations.qvd.zzzzzz", "Stations.qvd.000000"};
    // Names of other things, a folder, a link and the temporary file of a live writer stay.
    const std::vector<std::string> kept{"Stations.qvd.AbC12",  "Stations.qvd.AbC1234", "Stations.qvd.bak",
                                        "Stations.qvd.Ab-123", "Other.qvd.AbC123",     "Stations.qvdAbC123",
                                        "Stations.qvd.LIVE01"};
    for (const std::string& name : stale) {
        std::ofstream(dir / name) << "passwords";
    }
    for (const std::string& name : kept) {
        std::ofstream(dir / name) << "other";
    }
    fs::create_directory(dir / "Stations.qvd.DIR123");
    fs::create_symlink(dir / "Stations.qvd.bak", dir / "Stations.qvd.LNK123");
    // Taking an exclusive flock on this file marks it as held by a live writer; Open must then
    // leave it in place.
    FileDescriptor live(::open((dir / "Stations.qvd.LIVE01").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(live);
    ASSERT_EQ(::flock(live.get(), LOCK_EX | LOCK_NB), 0);

    auto compound = CompoundFile::Open(file);
    for (const std::string& name : stale) {
        // symlink_status is used so that a leftover link would also count as still being there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir / "Stations.qvd.DIR123"));
    EXPECT_TRUE(fs::is_symlink(dir / "Stations.qvd.LNK123"));
    // Our own commits still work beside the live writer's file, and clean up after themselves.
    compound->Root()->CreateStorage("A");
    compound->Commit();
    EXPECT_TRUE(CompoundFile::IsStorageFile(file));
    // After the lock is dropped and our file is closed, the next Open finds LIVE01 unheld and
    // removes it like any other stale copy.
    live.reset();
    compound.reset();
    CompoundFile::Open(file).reset();
    EXPECT_FALSE(fs::exists(dir / "Stations.qvd.LIVE01")) << "stale once its writer has gone";
}

// A file made by another writer opens (libgsf links every element of a storage into one chain).
TEST_F(CompoundStorageTest, AFileWrittenByLibgsfOpens) {
    // 10000 bytes is beyond the mini-stream limit, so these streams use regular sectors in a file
    // laid out by libgsf.
    const std::string big = Pattern(10000);
    {
        GError* error = nullptr;
        GsfOutput* sink = gsf_output_stdio_new(file.c_str(), &error);
        ASSERT_NE(sink, nullptr);
        GsfOutfile* outfile = gsf_outfile_msole_new(sink);
        g_object_unref(sink);
        const auto writeStream = [](GsfOutput* storage, const char* name, const std::string& bytes) {
            GsfOutput* stream = gsf_outfile_new_child(GSF_OUTFILE(storage), name, FALSE);
            gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
            gsf_output_close(stream);
            g_object_unref(stream);
        };
        // Fifty storages "DB0XY" to "DB49XY", each with a short "N" and the 10000-byte "BIG".
        for (int i = 0; i < 50; ++i) {
            const std::string name = "DB" + std::to_string(i) + "XY";
            GsfOutput* station = gsf_outfile_new_child(outfile, name.c_str(), TRUE);
            writeStream(station, "N", name);
            writeStream(station, "BIG", big);
            gsf_output_close(station);
            g_object_unref(station);
        }
        gsf_output_close(GSF_OUTPUT(outfile));
        g_object_unref(outfile);
    }
    auto root = CompoundFile::Open(file)->Root();
    EXPECT_EQ(root->EnumElements().size(), 50u);
    // The lowercase lookup "db17xy" shows that case-insensitive matching also holds for names
    // another writer stored.
    EXPECT_EQ(ReadAllOf(root->OpenStorage("db17xy")->OpenStream("N")), "DB17XY");
    EXPECT_EQ(ReadAllOf(root->OpenStorage("DB49XY")->OpenStream("BIG")), big);
}

// An independent reader (python3-olefile) must see exactly what we wrote, including a file large
// enough to need the extra FAT index sectors.
TEST_F(CompoundStorageTest, AnIndependentReaderReadsOurFile) {
    const char* interpreter = nullptr;
    // Tries the interpreter on PATH first, then the absolute path; the probe only succeeds when
    // olefile can be imported.
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import olefile' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            interpreter = candidate;
            break;
        }
    }
    if (interpreter == nullptr) {
        GTEST_SKIP() << "python3 with olefile not installed";
    }
    {
        auto compound = CompoundFile::Create(file, false);
        auto root = compound->Root();
        // 1500 storages make a directory with thousands of entries; every hundredth storage also
        // gets an empty "E" stream.
        for (int i = 0; i < 1500; ++i) {
            auto station = root->CreateStorage("ST" + std::to_string(i));
            WriteStream(*station, "N", "name " + std::to_string(i));
            WriteStream(*station, "T", std::string("\x02\x01", 2));
            if (i % 100 == 0) {
                station->CreateStream("E"); // empty streams have no sectors
            }
        }
        // With 512-byte sectors, 8 MiB is 16384 sectors, whose FAT needs 16384/128 = 128 sectors,
        // more than the 109 that the header can list itself.
        WriteStream(*root->CreateStorage("HUGE"), "DATA", Pattern(8 * 1024 * 1024));
        compound->Commit();
    }
    const fs::path script = dir / "check.py";
    // The listdir count is 1500 storages times 3 entries (the storage, "N" and "T") = 4500, plus
    // 15 "E" streams (i = 0, 100, ..., 1400), plus "HUGE" and "HUGE/DATA": 4517. The expected
    // bytes repeat Pattern's formula.
    std::ofstream(script) << R"(import olefile, sys
o = olefile.OleFileIO(sys.argv[1])
n = 0
for i in range(1500):
    assert o.openstream('ST%d/N' % i).read() == b'name %d' % i, i
    assert o.openstream('ST%d/T' % i).read() == b'\x02\x01'
    if i % 100 == 0:
        assert o.openstream('ST%d/E' % i).read() == b''
    n += 1
data = o.openstream('HUGE/DATA').read()
expected = bytes(((i * 7 + i // 251) & 0xFF) for i in range(len(data)))
assert len(data) == 8 * 1024 * 1024 and data == expected
assert len(o.listdir(storages=True)) == 1500 * 3 + 15 + 2
print('ok', n)
)";
    // 2>&1 puts a Python traceback into `output`, so a failing assert is shown with the pclose
    // check.
    const std::string command =
        std::string(interpreter) + " " + script.string() + " " + file.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    // pclose returns the script's exit status, which is nonzero when any assert in it fails.
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output, "ok 1500\n");
    // And our own reader copes with the same large file.
    auto root = CompoundFile::Open(file)->Root();
    EXPECT_EQ(ReadAllOf(root->OpenStorage("HUGE")->OpenStream("DATA")), Pattern(8 * 1024 * 1024));
    EXPECT_EQ(ReadAllOf(root->OpenStorage("ST1499")->OpenStream("N")), "name 1499");
}

} // namespace
} // namespace quarn
