// Files that take their final name only when whole: the unnamed new file, the replacing write, and the
// copy of a moved file onto another file system, also when the process is killed in the middle.
#include "platform/FileSystem.h"
#include "platform/NewFile.h"

#include "support/FileContents.h"
#include "support/KillWhileWriting.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::WriteFile;

// Collects the bare names directly inside `folder`, without recursion and including names starting
// with a dot, into a set, so comparisons ignore directory order and any leftover temporary shows
// up as an extra name.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Fills `size` bytes that change with position, so a truncated or shifted copy differs from the
// source: byte i keeps the low eight bits of (i * 7919) >> 3, e.g. i = 1 gives 989, stored as 221.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    return bytes;
}

TEST(NewFile, HasNoNameUntilCommittedAndNeverTakesATakenOne) {
    test::TempDir temp;
    WriteFile(temp / "taken.bin", "old");
    {
        NewFile file(temp.path(), 0600);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        ASSERT_TRUE(file.Write("new"));
        EXPECT_EQ(Names(temp.path()), (std::set<std::string>{"taken.bin"}));
        // EEXIST means the commit refused the taken name and left "old" in place; the file stays
        // unnamed, so a later commit can still succeed.
        EXPECT_EQ(file.Commit(temp / "taken.bin"), EEXIST);
        EXPECT_EQ(ReadFile(temp / "taken.bin"), "old");
        // Still unnamed: another name is tried.
        EXPECT_EQ(file.Commit(temp / "free.bin"), 0);
    }
    EXPECT_EQ(ReadFile(temp / "free.bin"), "new");
    {
        // Never committed: leaving the scope must remove it without a trace, which the name list
        // below checks.
        NewFile dropped(temp.path(), 0600);
        ASSERT_TRUE(dropped.Write("never named"));
    }
    EXPECT_EQ(Names(temp.path()), (std::set<std::string>{"free.bin", "taken.bin"}));
    // A folder that does not exist gives a nonzero Error() from the constructor.
    EXPECT_NE(NewFile(temp / "missing", 0600).Error(), 0);
}

TEST(NewFile, ReplacingWriteSwapsTheWholeFileAndTakesTheModeAsked) {
    test::TempDir temp;
    WriteFile(temp / "index.qvi", "[Blocks]\r\n0000=0,9\r\n");
    // umask is process-wide, so it is saved and restored around the call; 0277 would strip the
    // owner's write bit, yet the file must end at exactly 0600.
    const mode_t before = ::umask(0277);
    const int error = WriteFileReplacing(temp / "index.qvi", "[Blocks]\r\n0000=0,19\r\n", 0600);
    ::umask(before);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ReadFile(temp / "index.qvi"), "[Blocks]\r\n0000=0,19\r\n");
    // Only the final name remains, so the replacing write left no temporary behind.
    EXPECT_EQ(Names(temp.path()), (std::set<std::string>{"index.qvi"}));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "index.qvi").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
}

TEST(NewFile, MoveOntoAnotherFileSystemKilledMidCopyLeavesNoTruncatedFileAndTheSourceWhole) {
    test::TempDir temp;
    // A separate small file system makes the target another device than the source, so the move
    // has to copy instead of renaming.
    const test::SmallFileSystem disk(temp / "receive", 16 * 1024 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    const std::string content = Pattern(4 * 1024 * 1024);
    const fs::path source = temp / "Incomplete Files" / "0123456789ABCDEF0123456789ABCDEF.qvf";
    fs::create_directories(source.parent_path());
    WriteFile(source, content);
    const fs::path target = temp / "receive" / "report.pdf";

    // Killed when a quarter of the copy is written.
    ASSERT_TRUE(test::KilledWhileWriting(content.size() / 4, [&] { MoveNoReplace(source, target); }));

    EXPECT_TRUE(Names(temp / "receive").empty());
    EXPECT_EQ(ReadFile(source), content);

    // The killed attempt left nothing that blocks a retry: the same move now succeeds and removes
    // the source.
    ASSERT_EQ(MoveNoReplace(source, target), 0);
    EXPECT_EQ(ReadFile(target), content);
    EXPECT_FALSE(fs::exists(source));
}

} // namespace
} // namespace quarn
