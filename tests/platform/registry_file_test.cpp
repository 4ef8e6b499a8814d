// The hive files on disk: text a person wrote, damaged and torn files, folders that cannot be written.
#include "platform/FileDescriptor.h"
#include "platform/Registry.h"
#include "platform/RegistryDisk.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a missing file fails the stream and yields an empty string.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, then writes in binary, so "\r\n" and single bytes such as "\xE4"
// reach the disk unchanged; an existing file is overwritten.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Sorted so a comparison with an expected vector does not depend on directory order.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whatever follows "<hive>.damaged-" is not checked, so tests count and read the set-aside copies
// instead of matching exact names.
std::vector<fs::path> DamagedCopies(const fs::path& folder, const std::string& hiveFile) {
    std::vector<fs::path> found;
    for (const fs::path& name : FilesIn(folder)) {
        if (name.string().starts_with(hiveFile + ".damaged-")) {
            found.push_back(folder / name);
        }
    }
    return found;
}

// Each test gets a fresh temporary folder; `folder_` itself is not made here, so the store or the
// test creates it.
class RegistryFileTest : public ::testing::Test {
protected:
    test::TempDir temp_;
    fs::path folder_ = temp_ / "Quarn";
};

// How often the folder's "HKCU.reg" was put in place (renamed over) since the watch began.
int ReplacementsOfTheUserHive(const FileDescriptor& watch) {
    int replacements = 0;
    // Aligned for inotify_event so the cast below reads whole, aligned records.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t length; (length = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                std::string_view(event->name) == "HKCU.reg") {
                ++replacements;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return replacements;
}

TEST_F(RegistryFileTest, ABurstOfWritesReplacesTheFileOnlyAFewTimes) {
    RegistryStore store(folder_);
    ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, "Software\\Burst"));
    ASSERT_TRUE(store.Flush());
    // The watch starts after the first flush, so the file's first creation is not counted.
    const FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    // Creations are watched too: inotify merges a run of identical events into one.
    ASSERT_GE(::inotify_add_watch(watch.get(), folder_.c_str(), IN_CREATE | IN_MOVED_TO), 0);

    constexpr int kWrites = 200;
    // Only the burst is timed, because the allowed number of replacements grows with its length.
    const auto start = std::chrono::steady_clock::now();
    for (int write = 0; write < kWrites; ++write) {
        ASSERT_TRUE(store.WriteDWord(Hive::CurrentUser, "Software\\Burst", "n", write));
        // Each value reads back at once from memory, even while the file lags behind.
        EXPECT_EQ(store.ReadDWord(Hive::CurrentUser, "Software\\Burst", "n"), std::uint32_t(write));
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Example for the check below: a burst of 1000 ms allows 1000 / 200 + 3 = 8 replacements, and
    // integer division drops a partial interval.
    ASSERT_TRUE(store.Flush());

    // At most one file every 200 ms while the burst ran, one at its start and the flush's.
    EXPECT_LE(ReplacementsOfTheUserHive(watch), elapsedMs / 200 + 3) << elapsedMs << " ms";
    // A fresh store sees only the file: it must hold 199, so merging writes drops intermediate
    // files but never the final state.
    EXPECT_EQ(RegistryStore(folder_).ReadDWord(Hive::CurrentUser, "Software\\Burst", "n"),
              std::uint32_t(kWrites - 1));
}

TEST_F(RegistryFileTest, ChangesReachTheFileByThemselvesAndAFlushPutsTheLatestThereAtOnce) {
    RegistryStore store(folder_);
    // Each call opens a new store, which knows only the file and nothing of `store`'s memory.
    const auto onDisk = [&] { return RegistryStore(folder_).ReadString(Hive::CurrentUser, "K", "v"); };
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "first"));
    // Up to 2000 polls of 5 ms, about ten seconds, so a slow machine still passes.
    for (int wait = 0; wait < 2000 && onDisk() != "first"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(onDisk(), "first") << "not written within ten seconds";

    // Right after a write the next change waits out the interval, unless it is flushed.
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "second"));
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(onDisk(), "second");
    // The flushed file is the only entry, so no temporary was left beside it.
    EXPECT_EQ(FilesIn(folder_), std::vector<fs::path>{"HKCU.reg"});
}

TEST_F(RegistryFileTest, WritingAValueThatIsThereLeavesTheFileAlone) {
    RegistryStore store(folder_);
    // The leading backslash of the key path is accepted.
    ASSERT_TRUE(store.WriteDWord(Hive::CurrentUser, "\\Software\\A", "N", 5));
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "\\Software\\A", "S", "x"));
    ASSERT_TRUE(store.Flush());
    // A hand edit the store has not read stays as it is while nothing changes.
    const fs::path file = folder_ / "HKCU.reg";
    const std::string written = FileText(file);
    // A trailing comment the store never read; it lasts only until the store rewrites the file.
    WriteText(file, written + "; note\n");
    // "n" against the stored "N" with the same number counts as no change, so value names match
    // regardless of case and the file is not rewritten.
    EXPECT_TRUE(store.WriteDWord(Hive::CurrentUser, "\\Software\\A", "n", 5));
    EXPECT_TRUE(store.WriteString(Hive::CurrentUser, "\\Software\\A", "S", "x"));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(FileText(file), written + "; note\n");
    // Same name and the same text, but a string instead of a dword is a change: the file is
    // rewritten from memory and the note disappears.
    EXPECT_TRUE(store.WriteString(Hive::CurrentUser, "\\Software\\A", "N", "5")); // another type
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(FileText(file).find("; note"), std::string::npos);
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, "\\Software\\A", "N"), "5");
}

TEST_F(RegistryFileTest, ReadsAFileWrittenByHand) {
    // Accepted by hand: a comment and a blank line before the header, spaces around a section, @
    // as the default value, hex numbers and byte lists with spaces, escapes, a raw byte, percent
    // escapes in key names, and key paths differing only in case.
    WriteText(folder_ / "HKCU.reg", "; edited by hand\r\n"
                                    "QUARN REGISTRY 1\r\n"
                                    "\r\n"
                                    "  [HKEY_CURRENT_USER\\Software\\Velmoor\\Quarn]  \r\n"
                                    "@=\"default\"\r\n"
                                    "\"Font\"=\"08x12\"\r\n"
                                    "\"Channels\"=dword:A\r\n"
                                    "\"Settings\"=hex:02, 01,FF,00\r\n"
                                    "\"Quote\"=\"say \\\"hi\\\" \\\\ \\xe4\\xC4\"\r\n"
                                    "\"Raw\"=\"\xE4\"\r\n"
                                    "[hkey_current_user\\software\\velmoor\\quarn\\%41%5b%5D]\r\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE\\Velmoor\\Quarn]\r\n"
                                    "\"font\"=\"10x18\"\r\n");
    RegistryStore store(folder_);
    const std::string key = "Software\\Velmoor\\Quarn";
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, key, ""), "default");
    // The last section names the same key in other case, so both merge and its "font" overrides
    // the earlier "Font".
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, key, "Font"), "10x18"); // the later line wins
    // dword digits are hex: A is 10.
    EXPECT_EQ(store.ReadDWord(Hive::CurrentUser, key, "Channels"), 10u);
    EXPECT_EQ(store.ReadBinary(Hive::CurrentUser, key, "Settings"), std::string("\x02\x01\xFF\x00", 4));
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, key, "Quote"), "say \"hi\" \\ \xE4\xC4");
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, key, "Raw"), "\xE4");
    // The percent escapes in the key name decode to "A[]" with hex digits of either case.
    EXPECT_EQ(store.SubKeyNames(Hive::CurrentUser, key), std::vector<std::string>{"A[]"});
    EXPECT_TRUE(DamagedCopies(folder_, "HKCU.reg").empty());
}

TEST_F(RegistryFileTest, AFileThatCannotBeParsedIsMovedAsideAndTheHiveStartsEmpty) {
    const std::string header = "QUARN REGISTRY 1\n";
    const std::string section = header + "[HKEY_CURRENT_USER\\K]\n";
    // Each text breaks one rule: a value outside a section, another hive's root, an unknown
    // escape, \x with one digit, a dword wider than 32 bits, an empty or non-hex dword, odd or
    // trailing-comma hex, another value type, an unquoted name, spaces around "=".
    const std::string cases[] = {
        "garbage\n",
        "[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\"\n", // no first line
        header + "\"v\"=\"outside\"\n",
        header + "[HKEY_LOCAL_MACHINE\\K]\n",  // another hive's root
        header + "[HKEY_CURRENT_USER\\\\K]\n", // an empty key name
        header + "[HKEY_CURRENT_USER\\%4]\n",
        header + "[HKEY_CURRENT_USER\\K\n",
        section + "\"v\"=\"bad \\q escape\"\n",
        section + "\"v\"=\"\\x4\"\n",
        section + "\"v\"=\"unterminated\n",
        section + "\"v\"=\"x\" trailing\n",
        section + "\"v\"=dword:123456789\n",
        section + "\"v\"=dword:\n",
        section + "\"v\"=dword:12g4\n",
        section + "\"v\"=hex:0\n",
        section + "\"v\"=hex:00,\n",
        section + "\"v\"=hex(2):00\n",
        section + "v=\"x\"\n",
        section + "\"v\" = \"x\"\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // A fresh folder for each case, so copies from earlier cases are not counted.
        test::TempDir temp;
        const fs::path folder = temp / "Quarn";
        WriteText(folder / "HKCU.reg", text);
        WriteText(folder / "HKLM.reg", header + "[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"machine\"\n");

        RegistryStore store(folder);
        EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "K"));
        EXPECT_EQ(store.ReadString(Hive::LocalMachine, "K", "v"), "machine");
        const auto damaged = DamagedCopies(folder, "HKCU.reg");
        // Exactly one copy, holding the original bytes; SetAside reports its path, and nothing for
        // a hive that parsed.
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_EQ(FileText(damaged[0]), text);
        EXPECT_EQ(store.SetAside(Hive::CurrentUser), damaged[0]);
        EXPECT_FALSE(store.SetAside(Hive::LocalMachine));

        // The hive starts empty but writable: a flush replaces the damaged file with one a new
        // store can read.
        ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "new"));
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(RegistryStore(folder).ReadString(Hive::CurrentUser, "K", "v"), "new");
    }
}

TEST_F(RegistryFileTest, AnEarlierDamagedCopyIsNeverReplaced) {
    WriteText(folder_ / "HKCU.reg", "first damage\n");
    EXPECT_FALSE(RegistryStore(folder_).KeyExists(Hive::CurrentUser, "K"));
    // The second damage must get a copy of its own instead of overwriting the first.
    WriteText(folder_ / "HKCU.reg", "second damage\n");
    EXPECT_FALSE(RegistryStore(folder_).KeyExists(Hive::CurrentUser, "K"));

    std::vector<std::string> contents;
    for (const fs::path& copy : DamagedCopies(folder_, "HKCU.reg")) {
        contents.push_back(FileText(copy));
    }
    // Sorted by content, since the order of the copies' names need not follow the order of damage.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage\n", "second damage\n"}));
}

TEST_F(RegistryFileTest, ATornTemporaryFileIsIgnoredAndRemovedButOneBeingWrittenStays) {
    // The temporary store is destroyed at the end of this statement, and the check below expects
    // "complete" on disk, so its destruction writes pending changes.
    ASSERT_TRUE(RegistryStore(folder_).WriteString(Hive::CurrentUser, "K", "v", "complete"));
    // A temporary cut off mid-value that nobody holds: it must not be read instead of HKCU.reg,
    // and it must be deleted.
    WriteText(folder_ / "HKCU.reg.tmp-Ab12Cd", "QUARN REGISTRY 1\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"tor");
    // A writer of another store or process holds its temporary file locked while it fills it.
    WriteText(folder_ / "HKCU.reg.tmp-Wr1t3s", "QUARN REGISTRY 1\n");
    const FileDescriptor writing(::open((folder_ / "HKCU.reg.tmp-Wr1t3s").c_str(), O_RDONLY | O_CLOEXEC));
    // flock is advisory, so this exclusive lock is what marks the file as still being written; it
    // is held until `writing` closes at the end of the test.
    ASSERT_EQ(::flock(writing.get(), LOCK_EX), 0);

    RegistryStore store(folder_);
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, "K", "v"), "complete");
    // Only the torn temporary is gone; the locked one stays.
    EXPECT_EQ(FilesIn(folder_), (std::vector<fs::path>{"HKCU.reg", "HKCU.reg.tmp-Wr1t3s"}));
}

TEST_F(RegistryFileTest, AFolderThatCannotBeWrittenFailsEveryChange) {
    // Root may write anywhere, so the folder's path is taken by a plain file instead.
    WriteText(folder_, "not a folder");
    RegistryStore store(folder_);
    EXPECT_FALSE(store.CreateKey(Hive::CurrentUser, "K"));
    EXPECT_FALSE(store.WriteString(Hive::CurrentUser, "K", "v", "x"));
    EXPECT_FALSE(store.WriteDWord(Hive::LocalMachine, "K", "v", 1));
    // Refused changes left nothing in memory either: the key does not exist and reading gives
    // nothing.
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "K"));
    EXPECT_FALSE(store.ReadString(Hive::CurrentUser, "K", "v"));
    // The plain file in the folder's path is left untouched.
    EXPECT_EQ(FileText(folder_), "not a folder");
}

TEST_F(RegistryFileTest, AFailedWriteLeavesMemoryAsTheDiskIs) {
    RegistryStore store(folder_);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K\\Sub", "v", "old"));
    ASSERT_TRUE(store.Flush());
    const std::string before = FileText(folder_ / "HKCU.reg");

    const fs::path away = temp_ / "away";
    // With the folder moved away and a plain file in its path, every change fails before anything
    // is written.
    fs::rename(folder_, away);
    WriteText(folder_, "in the way");
    EXPECT_FALSE(store.WriteString(Hive::CurrentUser, "K\\Sub", "v", "new"));
    EXPECT_FALSE(store.WriteDWord(Hive::CurrentUser, "K\\Other", "n", 1));
    EXPECT_FALSE(store.DeleteValue(Hive::CurrentUser, "K\\Sub", "v"));
    EXPECT_FALSE(store.DeleteKey(Hive::CurrentUser, "K"));
    EXPECT_FALSE(store.CreateKey(Hive::CurrentUser, "K\\Third"));

    // Every refused change also left memory alone, so reads still show the state on disk.
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, "K\\Sub", "v"), "old");
    EXPECT_EQ(store.SubKeyNames(Hive::CurrentUser, "K"), std::vector<std::string>{"Sub"});
    fs::remove(folder_);
    fs::rename(away, folder_);
    // The moved folder's file was not touched by any refused change.
    EXPECT_EQ(FileText(folder_ / "HKCU.reg"), before);
    // After restoring, a new change succeeds, and the reopened store sees the old values plus this
    // one but none of the refused ones.
    ASSERT_TRUE(store.WriteDWord(Hive::CurrentUser, "K", "n", 2));
    ASSERT_TRUE(store.Flush());
    RegistryStore reopened(folder_);
    EXPECT_EQ(reopened.ReadString(Hive::CurrentUser, "K\\Sub", "v"), "old");
    EXPECT_EQ(reopened.ReadDWord(Hive::CurrentUser, "K", "n"), 2u);
    EXPECT_FALSE(reopened.KeyExists(Hive::CurrentUser, "K\\Other"));
}

TEST_F(RegistryFileTest, AChangeTheDiskRefusesLaterStaysInMemoryAndReachesTheFileOnceItCan) {
    RegistryStore store(folder_);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "old"));
    ASSERT_TRUE(store.Flush());
    // The folder stays usable, but nothing can be renamed over a folder that holds a file.
    const fs::path file = folder_ / "HKCU.reg";
    fs::remove(file);
    // The hive's name becomes a folder holding a file, so the rename that puts a new hive in place
    // fails while the folder stays writable.
    WriteText(file / "inside", "in the way");

    // Unlike a lost folder, the change is accepted and kept in memory; only the flush reports
    // failure.
    EXPECT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "new"));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, "K", "v"), "new");
    EXPECT_EQ(FileText(file / "inside"), "in the way");

    // Once the way is free the change gets there, by the writer's next try or by the flush.
    fs::remove_all(file);
    // The kept change reaches the file as soon as the path is free.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(RegistryStore(folder_).ReadString(Hive::CurrentUser, "K", "v"), "new");
}

TEST_F(RegistryFileTest, AHiveFileThatCannotBeReadIsLeftAlone) {
    // A folder in the file's place reads as an error, not as "no file": nothing may replace it.
    fs::create_directories(folder_ / "HKCU.reg" / "inside");
    RegistryStore store(folder_);
    EXPECT_FALSE(store.WriteString(Hive::CurrentUser, "K", "v", "x"));
    // The unreadable hive answers as empty, even for its root key "".
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, ""));
    EXPECT_TRUE(fs::is_directory(folder_ / "HKCU.reg" / "inside"));
    EXPECT_TRUE(DamagedCopies(folder_, "HKCU.reg").empty());
    // Other hives in the same folder are unaffected.
    EXPECT_TRUE(store.WriteString(Hive::LocalMachine, "K", "v", "x"));
    // The start asks, to tell the operator; a missing file and a damaged one set aside are no such case.
    EXPECT_FALSE(store.Readable(Hive::CurrentUser));
    EXPECT_EQ(store.File(Hive::CurrentUser), folder_ / "HKCU.reg");
    EXPECT_TRUE(store.Readable(Hive::LocalMachine));
    // A file that cannot be parsed is set aside and counts as readable; Readable is false only
    // when the file cannot be read or is refused.
    WriteText(folder_ / "HKCR.reg", "no hive at all");
    EXPECT_TRUE(store.Readable(Hive::ClassesRoot));
    EXPECT_EQ(DamagedCopies(folder_, "HKCR.reg").size(), 1U);
}

// The failures a store's listener heard, as the program's notice would tell them.
class HeardFailures {
public:
    // Registers a listener capturing `this`; the lock lets it run on any thread while Heard takes
    // a copy.
    explicit HeardFailures(RegistryStore& store) {
        store.SetWriteFailureListener([this](const fs::path& file, int error) {
            const std::lock_guard lock(mutex_);
            heard_.emplace_back(file, error);
        });
    }
    // Returns a copy under the lock, so callers compare without holding it.
    std::vector<std::pair<fs::path, int>> Heard() const {
        const std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<fs::path, int>> heard_;
};

TEST_F(RegistryFileTest, AFullDiskIsToldOnceForEachRunOfFailedWrites) {
    RegistryStore store(folder_);
    const HeardFailures failures(store);
    const std::pair<fs::path, int> full{folder_ / "HKCU.reg", ENOSPC};
    {
        // While `diskFull` lives, the test expects every flush of the user hive to fail with
        // ENOSPC.
        const registry::ScopedWriteFault diskFull(ENOSPC);
        ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "first"));
        EXPECT_FALSE(store.Flush());
        EXPECT_FALSE(store.Flush());
        // Two failed flushes, one notice: a run of failures is told once.
        EXPECT_EQ(failures.Heard(), (std::vector{full}));
    }
    // With the fault gone, the flush succeeds and ends the run.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(RegistryStore(folder_).ReadString(Hive::CurrentUser, "K", "v"), "first");

    const registry::ScopedWriteFault again(ENOSPC);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "second"));
    EXPECT_FALSE(store.Flush());
    // A new run after a success is told again.
    EXPECT_EQ(failures.Heard(), (std::vector{full, full}));
}

TEST_F(RegistryFileTest, AChangeRefusedForALostFolderIsTold) {
    RegistryStore store(folder_);
    const HeardFailures failures(store);
    ASSERT_TRUE(store.WriteString(Hive::LocalMachine, "K", "v", "x"));
    ASSERT_TRUE(store.Flush());
    fs::remove_all(folder_);
    WriteText(folder_, "in the way");
    // The lost folder makes each change itself fail; two refusals give one notice, with ENOTDIR
    // from the path through a plain file.
    EXPECT_FALSE(store.WriteString(Hive::LocalMachine, "K", "v", "y"));
    EXPECT_FALSE(store.WriteString(Hive::LocalMachine, "K", "v", "z"));
    EXPECT_EQ(failures.Heard(), (std::vector<std::pair<fs::path, int>>{{folder_ / "HKLM.reg", ENOTDIR}}));
}

TEST_F(RegistryFileTest, OnAReallyFullFileSystemTheChangeStaysAndReachesTheFileOnceThereIsRoom) {
    const test::SmallFileSystem disk(folder_, 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system here";
    }
    RegistryStore store(folder_);
    const HeardFailures failures(store);
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "before"));
    ASSERT_TRUE(store.Flush());
    disk.Fill();
    // 8192 bytes cannot fit once the file system is full, but the change is still accepted in
    // memory.
    ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", std::string(8192, 'x')));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(failures.Heard(), (std::vector<std::pair<fs::path, int>>{{folder_ / "HKCU.reg", ENOSPC}}));
    // The failed flush did not truncate the file: a new store still reads "before".
    EXPECT_EQ(RegistryStore(folder_).ReadString(Hive::CurrentUser, "K", "v"), "before");

    disk.Free();
    // Once there is room, the same kept change reaches the file with no new write.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(RegistryStore(folder_).ReadString(Hive::CurrentUser, "K", "v"), std::string(8192, 'x'));
}

// A key name holding "\" made by hand comes back as one key after the program has written the hive.
TEST_F(RegistryFileTest, AHandMadeKeyWithABackslashSurvivesTheNextStart) {
    // "%5c" puts a backslash into one key's name; after the store rewrites the hive it must come
    // back as the single key "A\B", not as a key "B" under "A".
    WriteText(folder_ / "HKCU.reg", "QUARN REGISTRY 1\n"
                                    "[HKEY_CURRENT_USER\\Software\\Velmoor\\Quarn\\UI]\n"
                                    "\"MyCall\"=\"DL1ABC\"\n"
                                    "[HKEY_CURRENT_USER\\Software\\Velmoor\\Quarn\\A%5cB]\n");
    {
        RegistryStore store(folder_);
        ASSERT_TRUE(store.WriteDWord(Hive::CurrentUser, "Software\\Velmoor\\Quarn", "Channels", 4));
        ASSERT_TRUE(store.Flush());
    }
    RegistryStore next(folder_);
    EXPECT_EQ(next.ReadString(Hive::CurrentUser, "Software\\Velmoor\\Quarn\\UI", "MyCall"), "DL1ABC");
    EXPECT_EQ(next.SubKeyNames(Hive::CurrentUser, "Software\\Velmoor\\Quarn"),
              (std::vector<std::string>{"UI", "A\\B"}));
    EXPECT_TRUE(DamagedCopies(folder_, "HKCU.reg").empty());
}

// A hive decides what the program sends: one another local user could have put or changed is neither
// read nor written through, and the reason names the file or folder.
TEST_F(RegistryFileTest, AHiveSomeoneElseCouldHavePutIsNeitherReadNorWrittenThrough) {
    const std::string planted = "QUARN REGISTRY 1\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"planted\"\r\n";
    const fs::path hive = folder_ / "HKCU.reg";
    const fs::path secret = temp_ / "root-only";
    // Each case plants one way another user could have put or changed the hive, with the exact
    // refusal expected.
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string why;
    } cases[] = {
        {"link",
         [&] {
             WriteText(secret, planted);
             fs::create_symlink(secret, hive);
         },
         hive.string() + ": ist eine symbolische Verknüpfung"},
        {"group-writable hive",
         [&] {
             WriteText(hive, planted);
             // The umask of 0002 set around the plant already makes the file 0664, as the expected
             // reason shows; the added group write bit keeps it so.
             fs::permissions(hive, fs::perms::group_write, fs::perm_options::add);
         },
         hive.string() + ": andere Benutzer dürfen darin schreiben (Rechte 0664)"},
        {"hard link",
         [&] {
             WriteText(secret, planted);
             // The secret is owner-only, so only its second name makes it refused.
             fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
             fs::create_hard_link(secret, hive);
         },
         hive.string() + ": hat weitere Namen (harte Verknüpfungen)"},
        {"open folder",
         [&] {
             WriteText(hive, planted);
             // The hive itself is fine; the open folder around it is the reason.
             fs::permissions(folder_, fs::perms::all);
         },
         folder_.string() + ": andere Benutzer dürfen darin schreiben (Rechte 0777)"},
        {"open folder without a hive",
         [&] {
             // No hive at all: the open folder alone is refused.
             fs::create_directories(folder_);
             fs::permissions(folder_, fs::perms::all);
         },
         folder_.string() + ": andere Benutzer dürfen darin schreiben (Rechte 0777)"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        // Each case starts from an empty folder of mode 0700 with no secret left from the case
        // before.
        fs::remove_all(folder_);
        fs::remove(secret);
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);
        const mode_t before = ::umask(0002);
        refused.plant();
        ::umask(before);
        {
            RegistryStore store(folder_);
            // Nothing planted is read, and Refusal names the file or folder that is at fault.
            EXPECT_EQ(store.ReadString(Hive::CurrentUser, "K", "v"), std::nullopt);
            EXPECT_FALSE(store.Readable(Hive::CurrentUser));
            EXPECT_EQ(store.Refusal(Hive::CurrentUser), refused.why);
            EXPECT_FALSE(store.WriteString(Hive::CurrentUser, "K", "v", "mine"));
            // The result is ignored; even a flush must not write through the refused hive.
            store.Flush();
        }
        if (fs::exists(secret)) {
            // The file behind a link or second name keeps the planted bytes.
            EXPECT_EQ(FileText(secret), planted);
        }
    }
}

TEST_F(RegistryFileTest, AHiveOfAnotherUserIsNotRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    WriteText(folder_ / "HKCU.reg", "QUARN REGISTRY 1\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"planted\"\r\n");
    // Only root can give the file away, hence the skip above.
    ASSERT_EQ(::chown((folder_ / "HKCU.reg").c_str(), 65534, 65534), 0);
    RegistryStore store(folder_);
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, "K", "v"), std::nullopt);
    EXPECT_EQ(store.Refusal(Hive::CurrentUser),
              (folder_ / "HKCU.reg").string() + ": gehört einem anderen Benutzer (uid 65534)");
}

TEST_F(RegistryFileTest, FoldersAndHivesAreTheUsersAloneWhateverTheUmask) {
    // With a umask of 0, new folders and files would allow everyone if the store relied on it; all
    // three folders must end 0700 and the hive 0600.
    const mode_t before = ::umask(0);
    {
        RegistryStore store(temp_ / "config" / "Velmoor" / "Quarn");
        ASSERT_TRUE(store.WriteString(Hive::CurrentUser, "K", "v", "x"));
        ASSERT_TRUE(store.Flush());
    }
    ::umask(before);
    for (const fs::path& name :
         {temp_ / "config", temp_ / "config" / "Velmoor", temp_ / "config" / "Velmoor" / "Quarn"}) {
        EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_all) << name;
    }
    EXPECT_EQ(fs::status(temp_ / "config" / "Velmoor" / "Quarn" / "HKCU.reg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
} // namespace quarn
