/*
 * Tests a console scroll-back buffer that can keep its lines in a file mapped into memory: the
 * exact bytes of the header and of a line slot, text reaching the file without a flush, when an
 * existing file is reused and when it is started over, and how stored fields that do not fit are
 * refused or clamped. Further tests cover a pending wrap across a restart, file mode 0600, one
 * buffer per file at a time, refusal of symbolic links and of folders others may write in, and
 * failed activation when disk blocks cannot be reserved. The helpers read and overwrite raw bytes,
 * storing 32-bit fields low byte first, so each case damages a freshly made file and then reopens
 * it through the same Open sequence.
 */
#include "console/ConsoleBufferU.h"
#include "foundation/FileStreamKioU.h"
#include "platform/MappedFile.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn {
namespace {

namespace cl = console_layout;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opened for reading and writing, the file is neither created nor truncated: the bytes at the
// offset are overwritten in place and the length stays as it was.
void PatchBytes(const std::filesystem::path& name, std::size_t offset,
                const std::vector<std::uint8_t>& bytes) {
    std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, as the golden layout stores its fields: 0x7FFFFFFF is written as FF FF FF 7F.
void Patch32(const std::filesystem::path& name, std::size_t offset, std::uint32_t value) {
    PatchBytes(name, offset,
               {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

std::uint32_t Stored32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return cl::Load32(bytes.data() + offset);
}

// Every setting is made before SetActive(true), so activation sees the rows, the columns and the
// file name; the tests that expect errors call this whole helper.
void Open(TConsoleBuffer& buffer, const std::filesystem::path& name, int cols, int rows) {
    buffer.SetCols(cols);
    buffer.SetRows(rows);
    buffer.SetLineBreak(TConsoleLineBreak::CR);
    buffer.SetVirtualMemory(true);
    buffer.SetFileName(name);
    buffer.SetActive(true);
}

// Only the used length of the row is returned, not its blank-padded width, so a cleared row reads
// as "".
std::string RowText(const TConsoleBuffer& buffer, int row) {
    return std::string(reinterpret_cast<const char*>(buffer.TextPtr(0, row)),
                       static_cast<std::size_t>(buffer.UsedLength(row)));
}

// A scroll-back file of 80 columns with two lines of text: "kept" ended, then "tail" open at column 4.
void MakeFile(const std::filesystem::path& name, int rows) {
    // The buffer is destroyed when the function returns, so the file is closed before a caller
    // patches it or opens it again.
    TConsoleBuffer buffer;
    Open(buffer, name, 80, rows);
    // "kept" is ended by the CR; "tail" stays the open line with the write cursor at column 4,
    // which the reuse checks look for.
    buffer.Write("kept\rtail");
}

// Each test gets its own temporary folder; name is the path most tests use for the buffer file.
class ConsoleFile : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path name = dir / "Buffer01.qvn";
};

TEST_F(ConsoleFile, HasTheGoldenLayout) {
    const char* previousZone = std::getenv("TZ");
    // The old value is copied, because setenv below may invalidate the pointer getenv returned,
    // and it is set back afterwards, or unset if it was unset.
    const std::string savedZone = previousZone ? previousZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    {
        TConsoleBuffer buffer;
        buffer.SetCols(4);
        buffer.SetRows(3);
        buffer.SetLineBreak(TConsoleLineBreak::CR);
        buffer.SetVirtualMemory(true);
        buffer.SetFileName(name);
        // A fixed clock makes the time field of the line slot a known number.
        buffer.SetTimeSource([] { return std::time_t{86460}; });
        buffer.SetActive(true);
        buffer.SetTextAttr(7);
        // The CR ends the line "ab", which advances the ring once.
        buffer.Write("ab\r");
    }
    if (previousZone) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();

    const auto bytes = ReadBytes(name);
    ASSERT_EQ(bytes.size(), 92u + 2u * 3u * (4u + 20u));
    // The signature is 59 characters of text plus CR, LF and 0x1A, 62 bytes; two zero bytes and
    // seven 32-bit fields follow: 62 + 2 + 28 = 92 bytes of header.
    const std::string signature = "Console. Terminal scroll-back buffer, a ring of fixed lines\r\n\x1a";
    std::vector<std::uint8_t> header(signature.begin(), signature.end());
    // One ended line gives ring start 1 and serial counter 1, and the write row 2 is the last view
    // row of 3.
    const std::vector<std::uint8_t> fields = {
        0, 0,       // terminating zeros
        5, 0, 0, 0, // version
        0, 0, 0, 0, // flags: no wrap pending
        3, 0, 0, 0, // rows
        1, 0, 0, 0, // ring start
        0, 0, 0, 0, // write column
        2, 0, 0, 0, // write row
        1, 0, 0, 0, // line serial counter
    };
    header.insert(header.end(), fields.begin(), fields.end());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 92), header);

    // The "ab" line is view row 1, which after one advance of the ring lies in slot 2.
    const std::vector<std::uint8_t> line = {
        0,    0,    0,    0,    // serial of a line of the cleared buffer
        0xBC, 0x51, 0x01, 0x00, // 86460: 1970-01-02 00:01 local
        2,                      // used length
        0,                      // list line
        0,                      // gutter image
        7,                      // attribute when the line ended
        0,    0,    0,    0,    0, 0, 0, 0, 'a', 'b', ' ', ' ', 7, 7, 255, 255,
    };
    // Each slot is 20 bytes before the text, then 4 text bytes and 4 attribute bytes for 4
    // columns, 28 in all; view row 1 with ring start 1 lies in slot 2, at 92 + 2 * 28. The written
    // cells carry attribute 7, the unused ones 255.
    const std::size_t slot2 = 92 + 2 * 28;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + slot2, bytes.begin() + slot2 + 28), line);
}

TEST_F(ConsoleFile, TextReachesTheFileWhileItIsStillOpen) {
    TConsoleBuffer buffer;
    Open(buffer, name, 80, 25);
    buffer.Write("on air");
    // No flush and no close: what the mapping holds is in the file for anyone who reads it now.
    const auto bytes = ReadBytes(name);
    // A fresh 25-row buffer writes on its last view row, row 24, whose slot holds its text 20
    // bytes in.
    const std::size_t lastSlot = cl::SlotOffset(80, 24);
    EXPECT_EQ(std::string(bytes.begin() + lastSlot + 20, bytes.begin() + lastSlot + 26), "on air");
}

// A file is made with madeRows, damaged, then opened with openRows; kept says whether its old text
// must survive.
struct ReuseCase {
    const char* name;
    int madeRows;
    std::function<void(const std::filesystem::path&)> damage;
    int openRows;
    bool kept;
};

TEST_F(ConsoleFile, FollowsTheReuseRules) {
    const auto none = [](const std::filesystem::path&) {};
    // Version 4 is still read and version 3 is not; a stored row count of 0 stands for 1250 rows
    // only, so with 25 rows it refuses the file; a header cut to 50 bytes is shorter than the 92
    // it needs.
    const std::vector<ReuseCase> cases = {
        {"same rows", 25, none, 25, true},
        {"version 4", 25, [](const auto& file) { Patch32(file, cl::kVersionOffset, 4); }, 25, true},
        {"stored 0 means 1250", 1250, [](const auto& file) { Patch32(file, cl::kRowsOffset, 0); }, 1250,
         true},
        {"stored 0 with 25 rows", 25, [](const auto& file) { Patch32(file, cl::kRowsOffset, 0); }, 25, false},
        {"other rows", 25, none, 30, false},
        {"unknown version", 25, [](const auto& file) { Patch32(file, cl::kVersionOffset, 3); }, 25, false},
        {"short header", 25, [](const auto& file) { std::filesystem::resize_file(file, 50); }, 25, false},
        {"empty file", 25, [](const auto& file) { std::filesystem::resize_file(file, 0); }, 25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file, so MakeFile never reuses what the previous case left.
        std::filesystem::remove(name);
        MakeFile(name, c.madeRows);
        c.damage(name);
        {
            TConsoleBuffer buffer;
            Open(buffer, name, 80, c.openRows);
            // The bottom row is where the write cursor sits, so a reused file shows "kept" one row
            // above it.
            const int last = c.openRows - 1;
            if (c.kept) {
                EXPECT_EQ(RowText(buffer, last - 1), "kept");
                EXPECT_EQ(RowText(buffer, last), "tail");
                EXPECT_EQ(buffer.GetLineSerial(), 1u);
                EXPECT_EQ(buffer.GetCursorCol(), 4);
                // Text goes on at column 4 of "tail", which shows that both the open line and the
                // cursor came back.
                buffer.Write(" more");
                EXPECT_EQ(RowText(buffer, last), "tail more");
            } else {
                // A file that is started over is cleared: empty rows, serial 0 and the cursor at
                // column 0.
                EXPECT_EQ(RowText(buffer, last - 1), "");
                EXPECT_EQ(RowText(buffer, last), "");
                EXPECT_EQ(buffer.GetLineSerial(), 0u);
                EXPECT_EQ(buffer.GetCursorCol(), 0);
            }
            EXPECT_EQ(buffer.GetCursorRow(), last);
        }
        const auto bytes = ReadBytes(name);
        // Whether kept or started over, the file ends at the layout size for the rows it was
        // opened with and carries version 5, so a version 4 file is rewritten.
        ASSERT_EQ(bytes.size(), cl::BufferSize(80, c.openRows));
        EXPECT_EQ(Stored32(bytes, cl::kVersionOffset), 5u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 59),
                  "Console. Terminal scroll-back buffer, a ring of fixed lines");
    }
}

// Stored fields that do not fit the buffer must never be used as offsets; such a file starts over.
TEST_F(ConsoleFile, CorruptedFieldsAreRefusedOrClamped) {
    // From the golden layout, byte 8 of a slot is its used length and byte 10 its gutter image.
    const std::size_t slot3 = cl::SlotOffset(80, 3);
    // A ring start must be below the row count (25 is one past), a used length above 80 columns or
    // an overlong file refuses the whole file, while an out-of-range cursor or gutter image is
    // clamped and the text is kept.
    const std::vector<ReuseCase> cases = {
        {"ring start far out", 25, [](const auto& file) { Patch32(file, cl::kRingStartOffset, 0xFFFFFFFF); },
         25, false},
        {"ring start one past", 25, [](const auto& file) { Patch32(file, cl::kRingStartOffset, 25); }, 25,
         false},
        {"used length beyond the line", 25, [=](const auto& file) { PatchBytes(file, slot3 + 8, {200}); }, 25,
         false},
        {"file longer than the buffer", 25,
         [](const auto& file) { std::filesystem::resize_file(file, cl::BufferSize(80, 25) + 100); }, 25,
         false},
        {"write cursor out of range", 25,
         [](const auto& file) {
             Patch32(file, cl::kCursorColOffset, 0x7FFFFFFF);
             Patch32(file, cl::kCursorRowOffset, static_cast<std::uint32_t>(-5));
         },
         25, true},
        {"gutter image beyond the list", 25, [=](const auto& file) { PatchBytes(file, slot3 + 10, {250}); },
         25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(name);
        MakeFile(name, c.madeRows);
        c.damage(name);
        TConsoleBuffer buffer;
        Open(buffer, name, 80, c.openRows);
        // The file counts as kept exactly when its open line "tail" is still on the bottom row.
        EXPECT_EQ(RowText(buffer, 24) == "tail", c.kept);
        EXPECT_LT(buffer.RingStart(), 25u);
        EXPECT_GE(buffer.GetCursorCol(), 0);
        EXPECT_LT(buffer.GetCursorCol(), 80);
        EXPECT_GE(buffer.GetCursorRow(), 0);
        EXPECT_LT(buffer.GetCursorRow(), 25);
        for (int row = 0; row < 25; ++row) {
            EXPECT_LE(buffer.UsedLength(row), 80);
            EXPECT_EQ(buffer.GutterImage(row, 8), 0);
        }
        // Writing through every row of the ring stays inside the buffer.
        for (int line = 0; line < 60; ++line) {
            // Each 100-byte line fills a row, wraps 20 characters onto the next and ends there,
            // three rows per line and 180 in all, so the ring wraps several times; row 23 holds
            // the last 20 and row 24 is the new empty line.
            buffer.Write(std::string(100, 'z') + "\r");
        }
        EXPECT_EQ(RowText(buffer, 23), std::string(20, 'z'));
        EXPECT_EQ(std::filesystem::file_size(name), cl::BufferSize(80, 25));
    }
}

// The write cursor field keeps its range, and the full line still waits for its next character after a
// restart.
TEST_F(ConsoleFile, PendingWrapSurvivesARestart) {
    for (const char* next : {"\r", "x"}) {
        SCOPED_TRACE(next);
        std::filesystem::remove(name);
        {
            TConsoleBuffer buffer;
            Open(buffer, name, 80, 25);
            // Exactly 80 characters fill the row without moving on: the wrap waits for the next
            // character.
            buffer.Write(std::string(80, 'f'));
        }
        const auto bytes = ReadBytes(name);
        // The stored column stays inside the row, 79, not 80.
        EXPECT_EQ(Stored32(bytes, cl::kCursorColOffset), 79u);
        EXPECT_EQ(Stored32(bytes, cl::kCursorRowOffset), 24u);

        TConsoleBuffer buffer;
        Open(buffer, name, 80, 25);
        EXPECT_TRUE(buffer.WrapPending());
        EXPECT_EQ(buffer.GetCursorCol(), 79);
        // Either a CR or a character ends the full line just once, so the serial is 1 and only "x"
        // starts a new row.
        buffer.Write(next);
        EXPECT_EQ(RowText(buffer, 23), std::string(80, 'f'));
        EXPECT_EQ(RowText(buffer, 24), next == std::string("x") ? "x" : "");
        EXPECT_EQ(buffer.GetLineSerial(), 1u);
    }

    // Earlier files stored the waiting cursor as column Cols.
    std::filesystem::remove(name);
    MakeFile(name, 25);
    // Column 80 equals Cols here; on open it is taken as a pending wrap and written back as 79.
    Patch32(name, cl::kCursorColOffset, 80);
    TConsoleBuffer buffer;
    Open(buffer, name, 80, 25);
    EXPECT_TRUE(buffer.WrapPending());
    EXPECT_EQ(Stored32(ReadBytes(name), cl::kCursorColOffset), 79u);
}

TEST_F(ConsoleFile, IsCreatedForItsOwnerOnly) {
    {
        // A zero umask lets the mode come only from the buffer's own code; the old mask is put
        // back, and the result must be exactly read and write for the owner.
        const mode_t before = ::umask(0);
        TConsoleBuffer buffer;
        Open(buffer, name, 80, 25);
        ::umask(before);
    }
    const auto perms = std::filesystem::status(name).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// While the first buffer holds the file, the second one's open throws and leaves it inactive; once
// the first is destroyed the second can activate and sees "mine" on its bottom row.
TEST_F(ConsoleFile, IsUsedByOneBufferAtATime) {
    auto first = std::make_unique<TConsoleBuffer>();
    Open(*first, name, 80, 25);
    first->Write("mine");

    TConsoleBuffer second;
    try {
        Open(second, name, 80, 25);
        FAIL() << "a locked file was opened twice";
    } catch (const EStreamError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"" + name.string() + "\". ", 0), 0u)
            << error.what();
    }
    EXPECT_FALSE(second.Active());

    first.reset();
    second.SetActive(true);
    EXPECT_EQ(RowText(second, 24), "mine");
}

TEST_F(ConsoleFile, ChangingRowsReplacesTheFile) {
    TConsoleBuffer buffer;
    Open(buffer, name, 80, 25);
    buffer.Write("old");
    // Changing rows on an active buffer resizes the file to the new layout and starts it over, so
    // "old" is not on the new bottom row.
    buffer.SetRows(40);
    EXPECT_EQ(std::filesystem::file_size(name), cl::BufferSize(80, 40));
    EXPECT_EQ(RowText(buffer, 39), "");
    buffer.Write("new");
    EXPECT_EQ(RowText(buffer, 39), "new");
}

// What another local user could plant where the buffer files live is refused, never followed.
TEST_F(ConsoleFile, ALinkInTheFilesPlaceIsNeverFollowed) {
    const std::filesystem::path secret = dir / "secret";
    std::ofstream(secret) << "geheim";
    std::filesystem::permissions(secret,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Both a link to an existing file and a link to a missing one are refused; afterwards the
    // target's content is unchanged and the missing target was not created.
    for (const std::filesystem::path& target : {secret, dir / "missing"}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(name);
        std::filesystem::create_symlink(target, name);
        TConsoleBuffer buffer;
        try {
            Open(buffer, name, 80, 25);
            ADD_FAILURE() << "a link was used as the buffer's file";
        } catch (const EStreamError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + name.string() + "\". " +
                                                     name.string() + ": ist eine symbolische Verknüpfung");
        }
        EXPECT_FALSE(buffer.Active());
    }
    EXPECT_EQ(ReadBytes(secret), (std::vector<std::uint8_t>{'g', 'e', 'h', 'e', 'i', 'm'}));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(ConsoleFile, AFolderOthersMayWriteInIsRefused) {
    // Mode 0777 on the folder makes the open fail with a message naming the folder and its mode,
    // and no file is created.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    TConsoleBuffer buffer;
    try {
        Open(buffer, name, 80, 25);
        ADD_FAILURE() << "opened in a folder everybody may write in";
    } catch (const EStreamError& error) {
        EXPECT_THAT(std::string(error.what()),
                    testing::HasSubstr(dir.path().string() +
                                       ": andere Benutzer dürfen darin schreiben (Rechte 0777)"));
    }
    EXPECT_FALSE(std::filesystem::exists(name));
}

// Makes every block reservation fail as a full disk would, for one scope.
class DiskFullForReservations {
public:
    // From here until the destructor resets the failure code to 0, every reservation fails with
    // ENOSPC; copies are deleted so that only one object resets it.
    DiskFullForReservations() { SetReserveFailureForTests(ENOSPC); }
    ~DiskFullForReservations() { SetReserveFailureForTests(0); }
    DiskFullForReservations(const DiskFullForReservations&) = delete;
    DiskFullForReservations& operator=(const DiskFullForReservations&) = delete;
};

TEST_F(ConsoleFile, ABufferWhoseBlocksCannotBeReservedIsNotActivated) {
    MakeFile(name, 25);
    // The failure holds both for a kept file and for one that has to be created.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        if (!kept) {
            std::filesystem::remove(name);
        }
        TConsoleBuffer buffer;
        const DiskFullForReservations full;
        try {
            Open(buffer, name, 80, 25);
            ADD_FAILURE() << "activated without reserved blocks";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      "CreateFileMapping Error: " + std::string(std::strerror(ENOSPC)));
        }
        EXPECT_FALSE(buffer.Active());
    }
}

// On a really full file system: a new file, and a kept file with a hole (as sparse files of earlier
// versions had) whose pages could not be backed, fail the activation instead of killing the program
// with SIGBUS at the first write.
TEST_F(ConsoleFile, AFullDiskFailsTheActivationInsteadOfFaulting) {
    // A file system of 512 KiB; the test is skipped where it cannot be mounted.
    const test::SmallFileSystem disk(dir / "disk", 512 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    std::filesystem::permissions(dir / "disk", std::filesystem::perms::owner_all);
    const std::filesystem::path kept = dir / "disk" / "Buffer01.qvn";
    const std::filesystem::path fresh = dir / "disk" / "Buffer02.qvn";
    MakeFile(kept, 1250);
    {
        const int fd = ::open(kept.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // This punches a 64 KiB hole at offset 16 KiB without changing the file's length, so those
        // pages have no disk blocks.
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4 * 4096, 16 * 4096), 0);
        ::close(fd);
    }
    disk.Fill();
    for (const std::filesystem::path& file : {kept, fresh}) {
        SCOPED_TRACE(file);
        TConsoleBuffer buffer;
        try {
            Open(buffer, file, 80, 1250);
            // Clear writes through the whole buffer, so a mapping whose pages lacked blocks would
            // fault here instead of failing with an exception.
            buffer.Clear();
            ADD_FAILURE() << "activated on a full disk";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      "CreateFileMapping Error: " + std::string(std::strerror(ENOSPC)));
        }
        EXPECT_FALSE(buffer.Active());
    }

    // With room again, the kept file opens and its text survives the hole.
    disk.Free();
    TConsoleBuffer buffer;
    Open(buffer, kept, 80, 1250);
    EXPECT_EQ(RowText(buffer, 1248), "kept");
    EXPECT_EQ(RowText(buffer, 1249), "tail");
    buffer.Clear();
}

// Growing a buffer later, on a disk that has filled meanwhile, fails the same way and leaves the
// buffer taking text at its old size.
TEST_F(ConsoleFile, GrowingOnAFullDiskKeepsTheOldSize) {
    const test::SmallFileSystem disk(dir / "disk", 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    std::filesystem::permissions(dir / "disk", std::filesystem::perms::owner_all);
    TConsoleBuffer buffer;
    Open(buffer, dir / "disk" / "Buffer01.qvn", 80, 25);
    disk.Fill();
    // Growing from 25 to 1250 rows needs blocks the full disk lacks; the buffer stays active at 25
    // rows and still takes text.
    EXPECT_THROW(buffer.SetRows(1250), Exception);
    ASSERT_TRUE(buffer.Active());
    EXPECT_EQ(buffer.Rows(), 25);
    buffer.Write("weiter");
    EXPECT_EQ(RowText(buffer, 24), "weiter");
}

TEST(ConsoleMemory, PageFileAndHeapBuffersStartCleared) {
    // Without a file name the buffer lives in memory, false and true choosing between the two
    // kinds; both must start with the signature of 62 bytes, blank text, attribute 255 in unused
    // cells and the cursor on the bottom row.
    for (const bool virtualMemory : {false, true}) {
        SCOPED_TRACE(virtualMemory);
        TConsoleBuffer buffer;
        buffer.SetVirtualMemory(virtualMemory);
        buffer.SetActive(true);
        ASSERT_EQ(buffer.Size(), cl::BufferSize(80, 25));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 62), cl::kSignature);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.TextPtr(0, 0)), 80), std::string(80, ' '));
        EXPECT_EQ(*buffer.AttrPtr(79, 24), 255);
        EXPECT_EQ(buffer.GetCursorRow(), 24);
    }
}

} // namespace
} // namespace quarn
