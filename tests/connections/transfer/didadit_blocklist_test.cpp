// The held-range list of a DIDADIT reception: merging, the gap requests and the index file.
#include "connections/transfer/DidaditReceiveBlockListU.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;
using TBereich = TDidaditReceiveBlockList::TBereich;

// The digest names the index file: the digest followed by ".qvi" in the list's folder.
constexpr std::string_view kDigest = "23B04F232D6CBB9BB9640804DAF7F5C2";

// Ranges are inclusive, first and last: Add(0,100) then Add(100,100) cover 0..99 and 100..199,
// which touch and merge to 0..199. A one-byte gap at 100 keeps two ranges apart.
TEST(DidaditBlockList, MergesIntoSortedDisjointNonAdjacentRanges) {
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, std::int64_t>> adds;
        std::vector<TBereich> ranges;
    } cases[] = {
        {"in order, adjacent", {{0, 100}, {100, 100}}, {{0, 199}}},
        {"gap kept", {{0, 100}, {101, 10}}, {{0, 99}, {101, 110}}},
        {"before the first", {{500, 10}, {0, 10}}, {{0, 9}, {500, 509}}},
        {"fills a gap and joins both", {{0, 10}, {20, 10}, {10, 10}}, {{0, 29}}},
        {"overlaps several", {{0, 5}, {10, 5}, {20, 5}, {30, 5}, {3, 20}}, {{0, 24}, {30, 34}}},
        {"inside an existing one", {{0, 100}, {10, 5}}, {{0, 99}}},
        {"touches the next from before", {{10, 5}, {5, 5}}, {{5, 14}}},
        {"one byte", {{7, 1}}, {{7, 7}}},
    };
    for (const auto& c : cases) {
        // An empty path is enough here because these cases never touch the index file.
        TDidaditReceiveBlockList list{fs::path()};
        std::int64_t held = 0;
        for (const auto& [offset, length] : c.adds) {
            held = list.Add(offset, length);
        }
        EXPECT_EQ(list.Bereiche(), c.ranges) << c.name;
        // Add returns the bytes now held, the same value Gehalten reports.
        EXPECT_EQ(held, list.Gehalten()) << c.name;
    }
}

TEST(DidaditBlockList, RequestsTheGapsWithinTheCapacityAndTheTail) {
    TDidaditReceiveBlockList list{fs::path()};
    list.SetGroesse(5000);
    // Requests are offset and length; with nothing held, one request covers the whole file.
    EXPECT_EQ(list.GetRequests(10), (std::vector<TDidaditRequest>{{0, 5000}})) << "nothing held";

    list.Add(0, 1000);
    list.Add(3000, 1000);
    // Held: 0..999 and 3000..3999 of 5000. The gaps are 1000 bytes from 1000 and the tail from
    // 4000 to the end.
    EXPECT_EQ(list.GetRequests(10), (std::vector<TDidaditRequest>{{1000, 2000}, {4000, 1000}}));
    // The argument caps how many gaps are asked for, taken from the front.
    EXPECT_EQ(list.GetRequests(1), (std::vector<TDidaditRequest>{{1000, 2000}}));
    EXPECT_TRUE(list.GetRequests(0).empty());

    list.Add(1000, 2000);
    list.Add(4000, 1000);
    EXPECT_TRUE(list.GetRequests(10).empty());
    EXPECT_TRUE(list.Komplett());

    TDidaditReceiveBlockList leading{fs::path()};
    leading.SetGroesse(100);
    leading.Add(50, 50);
    // A gap before the first held range is requested too: 0..49 here.
    EXPECT_EQ(leading.GetRequests(5), (std::vector<TDidaditRequest>{{0, 50}}));
    EXPECT_FALSE(leading.Komplett());
}

TEST(DidaditBlockList, IndexRoundTripsAndIsRewrittenWhole) {
    TempDir folder;
    TDidaditReceiveBlockList list{folder.path()};
    list.SetGroesse(10000);
    list.Add(0, 100);
    list.Add(200, 100);
    list.Add(400, 100);
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    // Keys are four-digit sequence numbers from 0000; each value is first,last; lines end in CR
    // LF.
    EXPECT_EQ(ReadFile(folder / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi"),
              "[Blocks]\r\n0000=0,99\r\n0001=200,299\r\n0002=400,499\r\n");

    // Fewer ranges after merging: no key of the longer write may survive.
    list.Add(100, 300);
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    EXPECT_EQ(ReadFile(folder / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi"), "[Blocks]\r\n0000=0,499\r\n");

    // Reading back returns the bytes held (0..499 gives 500) and restores the ranges.
    TDidaditReceiveBlockList read{folder.path()};
    read.SetGroesse(10000);
    EXPECT_EQ(read.ReadIndexFile(kDigest), 500);
    EXPECT_EQ(read.Bereiche(), (std::vector<TBereich>{{0, 499}}));
    // The rewrite leaves only the index file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
}

TEST(DidaditBlockList, IndexIsTheOwnersAloneWhateverTheUmask) {
    TempDir folder;
    TDidaditReceiveBlockList list{folder.path()};
    list.SetGroesse(1000);
    list.Add(0, 100);
    // With umask 0277 the owner's own write bit would be masked, so 0600 must be set on purpose,
    // not just left to the umask.
    for (const mode_t mask : {0, 022, 0277}) {
        const mode_t before = ::umask(mask);
        const bool written = list.WriteIndexFile(kDigest);
        ::umask(before);
        ASSERT_TRUE(written) << mask;
        struct stat info {};
        ASSERT_EQ(::stat((folder / (std::string(kDigest) + ".qvi")).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600U) << "umask " << mask;
    }
}

TEST(DidaditBlockList, ReadsTheRecordedIndex) {
    TempDir folder;
    // As another program wrote it: LF only, blanks around the equals sign, another section first.
    WriteFile(folder / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi", "[Other]\n0000=7,8\n[Blocks]\n0000=0,2999\n");
    TDidaditReceiveBlockList list{folder.path()};
    list.SetGroesse(5000);
    EXPECT_EQ(list.ReadIndexFile(kDigest), 3000);
    EXPECT_EQ(list.GetRequests(10), (std::vector<TDidaditRequest>{{3000, 2000}}));

    TDidaditReceiveBlockList missing{folder.path()};
    missing.SetGroesse(5000);
    missing.Add(0, 10);
    // No index exists for this digest: the result is 0, and the ranges added before are gone.
    EXPECT_EQ(missing.ReadIndexFile("00000000000000000000000000000000"), 0);
    EXPECT_TRUE(missing.Bereiche().empty()) << "reading clears";
}

TEST(DidaditBlockList, ALinkInPlaceOfTheIndexIsNeitherReadNorWrittenThrough) {
    TempDir folder;
    TempDir elsewhere;
    const fs::path fremd = elsewhere / "fremd.qvi";
    WriteFile(fremd, "[Blocks]\r\n0000=0,2999\r\n");
    const fs::path index = folder / (std::string(kDigest) + ".qvi");
    // The index name is a link to a file outside the folder, which must neither be read nor
    // overwritten.
    fs::create_symlink(fremd, index);
    TDidaditReceiveBlockList list{folder.path()};
    list.SetGroesse(5000);
    EXPECT_EQ(list.ReadIndexFile(kDigest), 0);
    EXPECT_TRUE(list.Bereiche().empty());

    list.Add(0, 100);
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    EXPECT_FALSE(fs::is_symlink(index)) << "the link itself is replaced";
    EXPECT_EQ(ReadFile(index), "[Blocks]\r\n0000=0,99\r\n");
    EXPECT_EQ(ReadFile(fremd), "[Blocks]\r\n0000=0,2999\r\n");
}

TEST(DidaditBlockList, AMalformedValueStopsTheRead) {
    const struct {
        const char* name;
        const char* index;
        // Reading stops at the first bad value and keeps what came before: "no comma" gives 100,
        // and the valid 400..499 after it is not read. A missing key ends it just the same. A
        // range past 4999 for a 5000-byte file is bad. Unsorted ranges are fine: 200 + 100 = 300.
        std::int64_t resume;
    } cases[] = {
        {"no comma", "[Blocks]\r\n0000=0,99\r\n0001=200\r\n0002=400,499\r\n", 100},
        {"comma first", "[Blocks]\r\n0000=,99\r\n", 0},
        {"not a number", "[Blocks]\r\n0000=0,99\r\n0001=2x0,299\r\n", 100},
        {"last before first", "[Blocks]\r\n0000=0,99\r\n0001=300,200\r\n", 100},
        {"past the file", "[Blocks]\r\n0000=0,99\r\n0001=200,5000\r\n", 100},
        {"negative", "[Blocks]\r\n0000=-5,99\r\n", 0},
        {"key missing", "[Blocks]\r\n0000=0,99\r\n0002=200,299\r\n", 100},
        {"unsorted but valid", "[Blocks]\r\n0000=200,299\r\n0001=0,99\r\n", 300},
    };
    for (const auto& c : cases) {
        TempDir folder;
        WriteFile(folder / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi", c.index);
        TDidaditReceiveBlockList list{folder.path()};
        list.SetGroesse(5000);
        EXPECT_EQ(list.ReadIndexFile(kDigest), c.resume) << c.name;
    }
}

TEST(DidaditBlockList, AnEmptyListDeletesItsIndexAndACompleteOneKeepsIt) {
    TempDir folder;
    const fs::path index = folder / "23B04F232D6CBB9BB9640804DAF7F5C2.qvi";
    TDidaditReceiveBlockList list{folder.path()};
    list.SetGroesse(300);
    list.Add(0, 100);
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    ASSERT_TRUE(fs::exists(index));
    // The complete file still waits to be stored; its next offer must start at its end.
    list.Add(100, 200);
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    EXPECT_EQ(list.ReadIndexFile(kDigest), 300);

    // An index is put back by hand so that the clear has a file to delete.
    WriteFile(index, "[Blocks]\r\n0000=0,99\r\n");
    list.Clear();
    ASSERT_TRUE(list.WriteIndexFile(kDigest));
    EXPECT_FALSE(fs::exists(index));
}

} // namespace
} // namespace quarn::test
