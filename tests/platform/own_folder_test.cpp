// The program's own folders are reached from a trusted root and used through the descriptor that was
// checked: whatever another local user plants on the way is refused and named, and nothing is made,
// written or moved outside the operator's own folders.
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"
#include "platform/OwnFolder.h"
#include "platform/Trash.h"
#include "platform/XdgPaths.h"

#include "support/FileContents.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::WriteFile;

constexpr uid_t kForeignUser = 65534;

// A home of its own with the XDG base folders at their defaults below it.
class OwnFolderTest : public ::testing::Test {
protected:
    OwnFolderTest() {
        fs::create_directory(home_);
        ::chmod(home_.c_str(), 0700);
    }

    // Another user's folder, which a planted link leads to; empty as long as nothing lands in it.
    fs::path Foreign() const {
        const fs::path folder = temp_ / "fremd";
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
        return folder;
    }
    bool ForeignEmpty() const { return fs::is_empty(temp_ / "fremd"); }

    test::TempDir temp_;
    const fs::path home_ = temp_ / "home";
    test::ScopedEnv homeEnv_{"HOME", home_.string()};
    test::ScopedEnv data_{"XDG_DATA_HOME", std::nullopt};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
    test::ScopedEnv cache_{"XDG_CACHE_HOME", std::nullopt};
};

struct Plant {
    const char* what;
    // Plants the fault at `at`; false when it cannot be done here.
    std::function<bool(const fs::path& at, const fs::path& foreign)> plant;
    const char* reason;
};

const std::vector<Plant>& Plants() {
    static const std::vector<Plant> plants = {
        {"a link to another user's folder",
         [](const fs::path& at, const fs::path& foreign) {
             fs::create_directory_symlink(foreign, at);
             return true;
         },
         "ist eine symbolische Verknüpfung"},
        {"a folder of another user",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0755);
             return ::geteuid() == 0 && ::chown(at.c_str(), kForeignUser, kForeignUser) == 0;
         },
         "gehört einem anderen Benutzer (uid 65534)"},
        {"a folder everybody may write in",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
             return true;
         },
         "andere Benutzer dürfen darin schreiben (Rechte 0777)"},
        {"a folder its group may write in",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0770);
             return true;
         },
         "andere Benutzer dürfen darin schreiben (Rechte 0770)"},
        {"a file",
         [](const fs::path& at, const fs::path&) {
             WriteFile(at, "");
             return true;
         },
         "ist kein Ordner"},
    };
    return plants;
}

// Every own folder, with every folder on its way down from the home planted in turn: the walk refuses
// it, names it, and makes nothing below it nor behind a link.
TEST_F(OwnFolderTest, APlantedParentOfAnyOwnFolderIsRefusedAndNamed) {
    const std::vector<fs::path> ownFolders = {
        ".local/share/Velmoor/Quarn/Text Buffers",
        ".local/share/Velmoor/Quarn/Database",
        ".local/share/Velmoor/Quarn/Incomplete Files",
        ".config/Velmoor/Quarn",
        ".local/share/Trash/files",
        ".local/share/dbus-1/services",
    };
    for (const fs::path& own : ownFolders) {
        fs::path parent;
        for (const fs::path& part : own) {
            parent /= part;
            for (const Plant& plant : Plants()) {
                SCOPED_TRACE(own.string() + ", " + parent.string() + " planted as " + plant.what);
                fs::remove_all(home_ / ".local");
                fs::remove_all(home_ / ".config");
                fs::remove_all(temp_ / "fremd");
                fs::create_directories((home_ / parent).parent_path());
                if (!plant.plant(home_ / parent, Foreign())) {
                    continue;
                }
                const OwnFolder folder = OwnFolder::Open(home_ / own, true);
                EXPECT_FALSE(folder.Usable());
                ASSERT_FALSE(folder.Refusals().empty());
                EXPECT_EQ(folder.Refusals().front().path, home_ / parent);
                EXPECT_EQ(folder.Refusals().front().reason, plant.reason);
                EXPECT_EQ(OwnFolderRefusal(home_ / own).value_or("").find((home_ / parent).string()), 0U);
                EXPECT_TRUE(ForeignEmpty()) << "nothing made behind the link";
                if (parent != own) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / own))) << "nothing made below it";
                }
            }
        }
    }
}

// A home whose ~/.local and ~/.local/share were left open: one walk names both, and the message says
// how to close them; once closed, the folder is made.
TEST_F(OwnFolderTest, EveryOpenFolderOfThePathIsNamedAtOnceWithItsRemedy) {
    fs::create_directories(home_ / ".local" / "share");
    ::chmod((home_ / ".local").c_str(), 0777);
    ::chmod((home_ / ".local" / "share").c_str(), 0777);
    const fs::path appData = home_ / ".local/share/Velmoor/Quarn";

    const OwnFolder refused = OwnFolder::Open(appData, true);
    ASSERT_EQ(refused.Refusals().size(), 2U);
    const std::string message = RefusalMessage(refused.Refusals());
    EXPECT_THAT(message, testing::HasSubstr("chmod 700 '" + (home_ / ".local").string() + "'"));
    EXPECT_THAT(message, testing::HasSubstr("chmod 700 '" + (home_ / ".local/share").string() + "'"));
    EXPECT_FALSE(fs::exists(home_ / ".local/share/Velmoor")) << "nothing made in an open folder";

    ::chmod((home_ / ".local").c_str(), 0700);
    ::chmod((home_ / ".local" / "share").c_str(), 0700);
    EXPECT_TRUE(OwnFolder::Open(appData, true).Usable());
}

TEST_F(OwnFolderTest, AHomeOfAnotherUserIsNoTrustedRoot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    ASSERT_EQ(::chown(home_.c_str(), kForeignUser, kForeignUser), 0);
    const OwnFolder folder = OwnFolder::Open(home_ / ".config/Velmoor/Quarn", true);
    EXPECT_FALSE(folder.Usable());
    EXPECT_EQ(folder.Refusal(), home_.string() + ": gehört einem anderen Benutzer (uid 65534)");
    EXPECT_FALSE(fs::exists(home_ / ".config"));
}

// The descriptor keeps the folder that was checked: one swapped for a link afterwards is never written.
TEST_F(OwnFolderTest, AFolderSwappedAfterTheCheckIsNotTheOneUsed) {
    const fs::path own = home_ / ".local/share/Velmoor/Quarn";
    const OwnFolder folder = OwnFolder::Open(own, true);
    ASSERT_TRUE(folder.Usable());
    fs::rename(own, home_ / "geprueft");
    fs::create_directory_symlink(Foreign(), own);

    ASSERT_EQ(folder.ReplaceFile("HKCU.reg", "neu", 0600), 0);
    const FileDescriptor made = folder.OpenFile("Stations.qvd", O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_TRUE(made.valid());

    EXPECT_TRUE(ForeignEmpty());
    EXPECT_EQ(ReadFile(home_ / "geprueft" / "HKCU.reg"), "neu");
    EXPECT_TRUE(fs::exists(home_ / "geprueft" / "Stations.qvd"));
}

// The own files themselves: a second name (a hard link another user keeps) or a link is refused.
TEST_F(OwnFolderTest, AnOwnFileWithASecondNameOrALinkInItsPlaceIsRefused) {
    const fs::path own = home_ / ".local/share/Velmoor/Quarn/Text Buffers";
    ASSERT_TRUE(OwnFolder::Open(own, true).Usable());
    WriteFile(own / "Kanal01.qvn", "");
    fs::create_hard_link(own / "Kanal01.qvn", temp_ / "zweiter Name");
    WriteFile(temp_ / "geheim", "geheim");
    fs::create_symlink(temp_ / "geheim", own / "Kanal02.qvn");

    try {
        OpenExclusive(own / "Kanal01.qvn", false);
        ADD_FAILURE() << "a file with a second name was opened";
    } catch (const EMappedFileError& error) {
        EXPECT_EQ(error.reason(),
                  (own / "Kanal01.qvn").string() + ": hat weitere Namen (harte Verknüpfungen)");
    }
    try {
        OpenExclusive(own / "Kanal02.qvn", true);
        ADD_FAILURE() << "a link was followed";
    } catch (const EMappedFileError& error) {
        EXPECT_EQ(error.reason(), (own / "Kanal02.qvn").string() + ": ist eine symbolische Verknüpfung");
    }
    std::string content;
    EXPECT_EQ(ReadOwnFile(own / "Kanal01.qvn", content), EPERM);
    EXPECT_EQ(ReadFile(temp_ / "geheim"), "geheim");
}

// Into the trash only when it is the operator's own; otherwise the file stays and the refusal says why.
TEST_F(OwnFolderTest, TheTrashLinkedAwayTakesNothing) {
    const fs::path own = home_ / ".local/share/Velmoor/Quarn/Incomplete Files";
    ASSERT_TRUE(OwnFolder::Open(own, true).Usable());
    WriteFile(own / "rest.qvf", "rest");
    for (const fs::path& planted : {fs::path("Trash"), fs::path("Trash/files"), fs::path("Trash/info")}) {
        SCOPED_TRACE(planted.string());
        fs::remove_all(home_ / ".local/share/Trash");
        fs::remove_all(temp_ / "fremd");
        fs::create_directories((home_ / ".local/share" / planted).parent_path());
        fs::create_directory_symlink(Foreign(), home_ / ".local/share" / planted);

        std::vector<OwnRefusal> refusals;
        EXPECT_EQ(MoveIntoTrash(own / "rest.qvf", &refusals), fs::path());
        EXPECT_EQ(ReadFile(own / "rest.qvf"), "rest") << "it stays where it was";
        EXPECT_TRUE(ForeignEmpty());
        ASSERT_EQ(refusals.size(), 1U);
        EXPECT_EQ(refusals.front().path, home_ / ".local/share" / planted);
    }
    fs::remove_all(home_ / ".local/share/Trash");
    EXPECT_EQ(MoveIntoTrash(own / "rest.qvf"), home_ / ".local/share/Trash/files/rest.qvf");
}

// The session's runtime folder must be the user's alone, like any own folder.
TEST_F(OwnFolderTest, ARuntimeFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const fs::path session = temp_ / "run";
    fs::create_directory(session);
    ::chmod(session.c_str(), 0700);
    ASSERT_EQ(::chown(session.c_str(), kForeignUser, kForeignUser), 0);
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", session.string());
    ::testing::internal::CaptureStderr();
    const fs::path used = XdgRuntimeDir();
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(used, home_ / ".cache/Velmoor/Quarn/runtime");
    EXPECT_THAT(message, testing::HasSubstr(session.string()));
    EXPECT_THAT(message, testing::HasSubstr("gehört einem anderen Benutzer (uid 65534)"));
}

} // namespace
} // namespace quarn
