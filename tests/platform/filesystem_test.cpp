/*
 * Tests the platform file helpers on real folders: MoveNoReplace within and across file systems,
 * the NameTaken, FolderExists and FolderWritable probes, MoveToTrash with its trash names and
 * records, CreateFolders and CreatePrivateFolder under any umask, the ownership checks with their
 * German refusal texts, ReadOwnFile, and how DocumentsFolder reads user-dirs.dirs. Tests across
 * file systems use a folder under /dev/shm and skip when it is missing or on the same device.
 * Several tests write under XdgDataHome, XdgConfigHome and HomeFolder, so they act on whatever
 * folders those return in the test environment.
 */
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/XdgPaths.h"

#include "support/FileContents.h"
#include "support/ScopedEnv.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::WriteFile;

// Returns 0 when stat fails, so two unreadable paths compare equal, and Below then reports no
// second file system.
dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// A folder on another file system than the temporary folder, when the machine has one (tmpfs).
class OtherFileSystemDir {
public:
    // mkdtemp replaces the XXXXXX in the string's own buffer, so `pattern` then holds the folder's
    // real name; on failure path_ stays empty.
    OtherFileSystemDir() {
        std::string pattern = "/dev/shm/quarn-test-XXXXXX";
        if (fs::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // The error_code overload keeps a failing cleanup from throwing out of the destructor.
    ~OtherFileSystemDir() {
        if (path_) {
            std::error_code ignored;
            fs::remove_all(*path_, ignored);
        }
    }
    // Empty when there is no folder on a file system other than `than`'s.
    std::optional<fs::path> Below(const fs::path& than) const {
        // Also empty when the /dev/shm folder sits on the same device as `than`, because a move
        // between them would not cross file systems.
        if (!path_ || DeviceOf(*path_) == DeviceOf(than)) {
            return std::nullopt;
        }
        return path_;
    }

private:
    std::optional<fs::path> path_;
};

// `title` becomes the suffix of each instantiated test's name through the lambda in
// INSTANTIATE_TEST_SUITE_P.
struct MoveSetup {
    const char* title;
    bool acrossFileSystems;
};

class MoveNoReplaceTest : public ::testing::TestWithParam<MoveSetup> {
protected:
    // target_ is the temporary folder itself unless the case crosses file systems; GTEST_SKIP
    // inside SetUp skips the test body as well.
    void SetUp() override {
        target_ = temp_.path();
        if (GetParam().acrossFileSystems) {
            const auto other = other_.Below(temp_.path());
            if (!other) {
                GTEST_SKIP() << "no second file system (/dev/shm) beside " << temp_.path();
            }
            target_ = *other;
        }
    }

    test::TempDir temp_;
    OtherFileSystemDir other_;
    fs::path target_;
};

// The content holds a NUL (9 bytes in all), and the time is set 5 hours back, so a copy that
// stamped the current time or stopped at the NUL would fail the checks after the move.
TEST_P(MoveNoReplaceTest, MovesToAFreeNameKeepingContentAndTime) {
    const fs::path source = temp_ / "a.bin";
    WriteFile(source, std::string("data\0more", 9));
    const auto written = fs::last_write_time(source) - std::chrono::hours(5);
    fs::last_write_time(source, written);

    // MoveNoReplace returns an error number instead of throwing: 0 on success, EEXIST, ENOENT or
    // EXDEV in the tests below.
    EXPECT_EQ(MoveNoReplace(source, target_ / "b.bin"), 0);

    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadFile(target_ / "b.bin"), std::string("data\0more", 9));
    EXPECT_EQ(fs::last_write_time(target_ / "b.bin"), written);
}

// A dangling link counts as an existing target; the source must stay in place and the link must
// stay a link.
TEST_P(MoveNoReplaceTest, NeverReplacesAnExistingTarget) {
    const fs::path source = temp_ / "new.txt";
    WriteFile(source, "new");
    WriteFile(target_ / "old.txt", "old");
    fs::create_symlink(temp_ / "nowhere", target_ / "dangling");

    EXPECT_EQ(MoveNoReplace(source, target_ / "old.txt"), EEXIST);
    EXPECT_EQ(MoveNoReplace(source, target_ / "dangling"), EEXIST);

    EXPECT_EQ(ReadFile(source), "new");
    EXPECT_EQ(ReadFile(target_ / "old.txt"), "old");
    EXPECT_TRUE(fs::is_symlink(target_ / "dangling"));
}

TEST_P(MoveNoReplaceTest, ReportsAMissingSource) {
    EXPECT_EQ(MoveNoReplace(temp_ / "missing", target_ / "x"), ENOENT);
    EXPECT_FALSE(fs::exists(target_ / "x"));
}

INSTANTIATE_TEST_SUITE_P(Setups, MoveNoReplaceTest,
                         ::testing::Values(MoveSetup{"SameFileSystem", false},
                                           MoveSetup{"AcrossFileSystems", true}),
                         [](const auto& info) { return std::string(info.param.title); });

// A folder is not copied across file systems: the call gives EXDEV, the source folder is kept
// whole, and nothing is created at the target.
TEST(MoveNoReplace, LeavesAFolderInPlaceWhenItCannotCrossFileSystems) {
    test::TempDir temp;
    OtherFileSystemDir other;
    const auto target = other.Below(temp.path());
    if (!target) {
        GTEST_SKIP() << "no second file system (/dev/shm) beside " << temp.path();
    }
    fs::create_directory(temp / "folder");
    WriteFile(temp / "folder" / "inner", "x");

    EXPECT_EQ(MoveNoReplace(temp / "folder", *target / "folder"), EXDEV);

    EXPECT_EQ(ReadFile(temp / "folder" / "inner"), "x");
    EXPECT_FALSE(fs::exists(*target / "folder"));
}

// NameTaken is true even for a dangling link, while FolderExists follows a link to a folder and is
// false for a dangling one.
TEST(FileSystemNames, TellTakenNamesAndFolders) {
    test::TempDir temp;
    WriteFile(temp / "file", "x");
    fs::create_directory(temp / "folder");
    fs::create_directory_symlink(temp / "folder", temp / "folderLink");
    fs::create_symlink(temp / "nowhere", temp / "dangling");

    EXPECT_TRUE(NameTaken(temp / "file"));
    EXPECT_TRUE(NameTaken(temp / "folder"));
    EXPECT_TRUE(NameTaken(temp / "dangling"));
    EXPECT_FALSE(NameTaken(temp / "free"));

    EXPECT_TRUE(FolderExists(temp / "folder"));
    EXPECT_TRUE(FolderExists(temp / "folderLink"));
    EXPECT_FALSE(FolderExists(temp / "file"));
    EXPECT_FALSE(FolderExists(temp / "dangling"));

    // /proc/1 is a folder nobody may create files in, root included.
    EXPECT_TRUE(FolderWritable(temp / "folder"));
    EXPECT_TRUE(FolderWritable(temp / "folderLink"));
    EXPECT_FALSE(FolderWritable("/proc/1"));
    EXPECT_FALSE(FolderWritable(temp / "file"));
    EXPECT_FALSE(FolderWritable(temp / "free"));
}

// Files go to the trash under XdgDataHome(); a missing file gives false.
TEST(MoveToTrash, PutsTheFileIntoTheUsersTrash) {
    test::TempDir temp;
    WriteFile(temp / "partial.qvf", "partial");

    EXPECT_TRUE(MoveToTrash(temp / "partial.qvf"));
    EXPECT_FALSE(fs::exists(temp / "partial.qvf"));
    EXPECT_EQ(ReadFile(XdgDataHome() / "Trash" / "files" / "partial.qvf"), "partial");

    EXPECT_FALSE(MoveToTrash(temp / "missing.qvf"));
}

// The second file of the same name gets " (1)" before its extension. Its record percent-encodes
// the space in Path (as "%20") and carries a DeletionDate starting with "20".
TEST(MoveToTrash, EachTrashedFileHasItsOwnNameAndRecord) {
    test::TempDir temp;
    const fs::path trash = XdgDataHome() / "Trash";
    for (const std::string content : {"erste", "zweite"}) {
        WriteFile(temp / "ein Teil.qvf", content);
        ASSERT_TRUE(MoveToTrash(temp / "ein Teil.qvf"));
    }
    EXPECT_EQ(ReadFile(trash / "files" / "ein Teil (1).qvf"), "zweite");
    const std::string record = ReadFile(trash / "info" / "ein Teil (1).qvf.trashinfo");
    const std::string path = (temp / "ein Teil.qvf").string();
    // Cutting the path at its first space assumes the temporary folder's own path holds no space.
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + path.substr(0, path.find(' ')) +
                                   "%20Teil.qvf\n"
                                   "DeletionDate=20"))
        << record;
}

// A 64 KiB file system of its own means the file goes to that file system's ".Trash-<uid>". When
// the record cannot be written, no trash folder may be left behind; once space is free, the
// record's Path is relative ("partial.qvf").
TEST(MoveToTrash, RecordThatCannotBeWrittenLeavesTheFileWhereItIs) {
    test::TempDir temp;
    const test::SmallFileSystem disk(temp / "disk", 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    // On a file system of its own the file goes to that file system's trash, which is full too.
    WriteFile(temp / "disk" / "partial.qvf", "partial");
    disk.Fill();
    EXPECT_FALSE(MoveToTrash(temp / "disk" / "partial.qvf"));
    EXPECT_EQ(ReadFile(temp / "disk" / "partial.qvf"), "partial");
    EXPECT_FALSE(fs::exists(temp / "disk" / (".Trash-" + std::to_string(::getuid()))));

    disk.Free();
    ASSERT_TRUE(MoveToTrash(temp / "disk" / "partial.qvf"));
    const fs::path trash = temp / "disk" / (".Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(ReadFile(trash / "files" / "partial.qvf"), "partial");
    EXPECT_TRUE(
        ReadFile(trash / "info" / "partial.qvf.trashinfo").starts_with("[Trash Info]\nPath=partial.qvf\n"));
}

// Uses lstat, so a link's own mode is read; 07777 keeps setuid, setgid and sticky bits, which lets
// the 02755 case show that setgid was cleared. Gives 0 for a missing name.
mode_t ModeOf(const fs::path& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the umask for one scope.
class ScopedUmask {
public:
    // umask returns the previous mask, which the destructor puts back so later tests see the usual
    // umask.
    explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before_;
};

// With umask 0000 and 0777, every folder created, from `base` down, must be 0700; a trailing '/'
// is accepted, and the existing "da" keeps 0755.
TEST(CreateFolders, MakesEveryMissingFolderItsOwnersAloneWhateverTheUmask) {
    test::TempDir temp;
    fs::create_directory(temp / "da");
    ::chmod((temp / "da").c_str(), 0755);
    for (const mode_t mask : {0000, 0777}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        // The folder is named by the decimal value of the mask: 0000 gives "0", 0777 gives "511".
        const fs::path base = temp / "da" / std::to_string(mask);
        ASSERT_EQ(CreateFolders(base / "config" / "Velmoor" / "Quarn/"), 0);
        for (const fs::path& made :
             {base, base / "config", base / "config" / "Velmoor", base / "config" / "Velmoor" / "Quarn"}) {
            EXPECT_EQ(ModeOf(made), 0700U) << made;
        }
    }
    EXPECT_EQ(ModeOf(temp / "da"), 0755U) << "a folder that was there is not the program's to change";
    WriteFile(temp / "datei", "");
    // A file where the folder should be gives EEXIST; a file as a parent gives ENOTDIR.
    EXPECT_EQ(CreateFolders(temp / "datei"), EEXIST);
    EXPECT_EQ(CreateFolders(temp / "datei" / "unter"), ENOTDIR);
}

// Missing parents are created too; an existing 02755 folder is narrowed to 0700, losing its setgid
// bit; a file is refused.
TEST(CreatePrivateFolder, MakesAndNarrowsTheFolderToItsOwnerWhateverTheUmask) {
    test::TempDir temp;
    {
        const ScopedUmask umask(0);
        ASSERT_TRUE(CreatePrivateFolder(temp / "neu" / "privat"));
    }
    fs::create_directory(temp / "lesbar");
    ::chmod((temp / "lesbar").c_str(), 02755);
    ASSERT_TRUE(CreatePrivateFolder(temp / "lesbar"));
    WriteFile(temp / "datei", "");
    EXPECT_FALSE(CreatePrivateFolder(temp / "datei"));
    for (const char* folder : {"neu", "neu/privat", "lesbar"}) {
        EXPECT_EQ(ModeOf(temp / folder), 0700U) << folder;
    }
}

// Another local user's folder that a link in the program's folders leads to.
struct ForeignFolder {
    // Mode 0755 and a file inside make any change made through the link visible to the final mode
    // check.
    explicit ForeignFolder(const fs::path& where) : path(where) {
        fs::create_directory(path);
        ::chmod(path.c_str(), 0755);
        WriteFile(path / "sein.txt", "seins");
    }
    fs::path path;
};

// Each refusal text is "<path>: <reason>", with the same path text whether or not the argument
// ends in '/'; CreatePrivateFolder refuses these too and does not change their modes.
TEST(OwnFolderRefusal, RefusesWhatAnotherUserCouldUseAndNamesIt) {
    test::TempDir temp;
    const ForeignFolder foreign(temp / "fremd");
    fs::create_directory(temp / "eigen");
    fs::create_directory_symlink(foreign.path, temp / "eigen" / "Incomplete Files");
    fs::create_directory(temp / "eigen" / "offen");
    ::chmod((temp / "eigen" / "offen").c_str(), 0777);
    fs::create_directory(temp / "eigen" / "gruppe");
    ::chmod((temp / "eigen" / "gruppe").c_str(), 0770);
    WriteFile(temp / "eigen" / "datei", "");

    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"Incomplete Files", "ist eine symbolische Verknüpfung"},
        {"offen", "andere Benutzer dürfen darin schreiben (Rechte 0777)"},
        {"gruppe", "andere Benutzer dürfen darin schreiben (Rechte 0770)"},
        {"datei", "ist kein Ordner"},
    };
    for (const auto& refused : cases) {
        const fs::path folder = temp / "eigen" / refused.name;
        EXPECT_EQ(OwnFolderRefusal(folder), folder.string() + ": " + refused.why);
        EXPECT_EQ(OwnFolderRefusal(folder / ""), folder.string() + ": " + refused.why) << "a final slash";
        EXPECT_FALSE(CreatePrivateFolder(folder)) << refused.name;
    }
    EXPECT_EQ(ModeOf(foreign.path), 0755U) << "the folder behind the link was left as it was";
    EXPECT_EQ(ModeOf(temp / "eigen" / "offen"), 0777U) << "refused, not changed";
}

// Only root can chown a folder to uid 65534; the message names that uid.
TEST(OwnFolderRefusal, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    test::TempDir temp;
    fs::create_directory(temp / "fremd");
    ::chmod((temp / "fremd").c_str(), 0700);
    ASSERT_EQ(::chown((temp / "fremd").c_str(), 65534, 65534), 0);
    EXPECT_EQ(OwnFolderRefusal(temp / "fremd"),
              (temp / "fremd").string() + ": gehört einem anderen Benutzer (uid 65534)");
}

// OwnFileRefusal answers nullopt for an own file with a single name and narrows it from 0666 to
// 0600; once a hard link exists, it answers with the refusal text.
TEST(OwnFileRefusal, RefusesAFileWithASecondNameAndNarrowsAnOwnOne) {
    test::TempDir temp;
    WriteFile(temp / "eigen", "");
    ::chmod((temp / "eigen").c_str(), 0666);
    const FileDescriptor own(::open((temp / "eigen").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(OwnFileRefusal(own.get(), temp / "eigen"), std::nullopt);
    EXPECT_EQ(ModeOf(temp / "eigen"), 0600U);

    fs::create_hard_link(temp / "eigen", temp / "zweiter Name");
    EXPECT_EQ(OwnFileRefusal(own.get(), temp / "eigen"),
              (temp / "eigen").string() + ": hat weitere Namen (harte Verknüpfungen)");
}

// ReadOwnFile returns an error number, narrows an accepted file to 0600, empties `content` on
// refusal, and sets `why` only for refusals with a reason; a missing file or a link gives no text.
TEST(ReadOwnFile, ReadsAnOwnFileAndRefusesWhatAnotherUserCouldHavePlaced) {
    test::TempDir temp;
    fs::create_directory(temp / "eigen");
    ::chmod((temp / "eigen").c_str(), 0700);
    const fs::path own = temp / "eigen" / "index";
    WriteFile(own, "[Blocks]");
    ::chmod(own.c_str(), 0644);
    WriteFile(temp / "geheim", "geheim");
    ::chmod((temp / "geheim").c_str(), 0644);
    fs::create_symlink(temp / "geheim", temp / "eigen" / "link");
    ASSERT_EQ(::mkfifo((temp / "eigen" / "fifo").c_str(), 0600), 0);
    WriteFile(temp / "eigen" / "doppelt", "x");
    fs::create_hard_link(temp / "eigen" / "doppelt", temp / "zweiter Name");
    fs::create_directory(temp / "offen");
    ::chmod((temp / "offen").c_str(), 0777);
    WriteFile(temp / "offen" / "index", "[Blocks]");

    std::string content;
    EXPECT_EQ(ReadOwnFile(own, content), 0);
    EXPECT_EQ(content, "[Blocks]");
    EXPECT_EQ(ModeOf(own), 0600U) << "narrowed to its owner";

    const struct {
        const char* name;
        int error;
        std::string why;
    } cases[] = {
        {"eigen/fehlt", ENOENT, ""},
        {"eigen/link", ELOOP, ""},
        {"eigen/fifo", EPERM, (temp / "eigen" / "fifo").string() + ": ist keine gewöhnliche Datei"},
        {"eigen/doppelt", EPERM,
         (temp / "eigen" / "doppelt").string() + ": hat weitere Namen (harte Verknüpfungen)"},
        {"offen/index", EPERM,
         (temp / "offen").string() + ": andere Benutzer dürfen darin schreiben (Rechte 0777)"},
    };
    for (const auto& refused : cases) {
        content = "alt";
        std::string why;
        EXPECT_EQ(ReadOwnFile(temp / refused.name, content, &why), refused.error) << refused.name;
        EXPECT_EQ(content, "") << refused.name;
        EXPECT_EQ(why, refused.why) << refused.name;
    }
    EXPECT_EQ(ModeOf(temp / "geheim"), 0644U) << "never reached through the link";
}

// Without a usable setting the folder is ~/Documents when it exists, else home; an explicit "$HOME/"
// (the way xdg-user-dirs switches a folder off) or "/" stays home.
TEST(DocumentsFolder, ReadsTheUserDirsFileAndFallsBackToDocumentsThenHome) {
    // `userDirs` empty means no user-dirs.dirs file is written; `expected` empty means the
    // fallback, ~/Documents or home.
    struct Case {
        std::optional<std::string> userDirs; // no file at all when empty
        fs::path expected;                   // "" for the fallback
    };
    const fs::path home = HomeFolder();
    // "$HOME/Dokumente" becomes home/Dokumente; a trailing '/' is dropped; escaped quotes are
    // unescaped; the last assignment wins; "$HOMEWORK" is not $HOME; relative or unterminated
    // values fall back.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
        {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home / "My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "B"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"/\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"/unterminated\n", ""},
    };
    const fs::path file = XdgConfigHome() / "user-dirs.dirs";
    const fs::path documents = home / "Documents";
    // Runs every case twice, without and with ~/Documents, so both fallbacks are checked; this
    // changes the real home folder, which is cleaned up at the end.
    for (const bool documentsExists : {false, true}) {
        fs::remove_all(documents);
        if (documentsExists) {
            fs::create_directory(documents);
        }
        const fs::path fallback = documentsExists ? documents : home;
        for (const Case& c : cases) {
            fs::remove(file);
            if (c.userDirs) {
                WriteFile(file, *c.userDirs);
            }
            EXPECT_EQ(DocumentsFolder(), c.expected.empty() ? fallback : c.expected)
                << (c.userDirs ? *c.userDirs : "(no file)") << (documentsExists ? " with" : " without")
                << " ~/Documents";
        }
    }
    fs::remove(file);
    fs::remove_all(documents);
}

// With HOME set to "/", DocumentsFolder must still be neither the root nor an empty path.
TEST(DocumentsFolder, IsNeverTheRootEvenWhenHomeIsTheRoot) {
    const test::ScopedEnv rootHome("HOME", "/");
    EXPECT_NE(DocumentsFolder(), fs::path("/"));
    EXPECT_FALSE(DocumentsFolder().empty());
}

} // namespace
} // namespace quarn
