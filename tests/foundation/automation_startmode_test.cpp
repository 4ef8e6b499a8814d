// How the program learns its start mode from its command line, and the activation file REGSERVER
// writes and UNREGSERVER removes.
#include "foundation/AutomationStartMode.h"
#include "platform/XdgPaths.h"
#include "support/FileContents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn::test {
namespace {

TEST(AutomationStartModeTest, SwitchesTakeEitherPrefixInAnyCase) {
    const struct {
        QStringList arguments;
        TStartMode mode;
    } cases[] = {
        {{"quarn"}, TStartMode::Standalone},
        {{"quarn", "-RegServer"}, TStartMode::RegServer},
        {{"quarn", "/regserver"}, TStartMode::RegServer},
        {{"quarn", "-UNREGSERVER"}, TStartMode::UnregServer},
        {{"quarn", "/Automation"}, TStartMode::Automation},
        {{"quarn", "-embedding"}, TStartMode::Automation},
        // Neither a bare word nor the program's own name count.
        {{"quarn", "regserver"}, TStartMode::Standalone},
        {{"-regserver"}, TStartMode::Standalone},
        {{"quarn", "-x", "--automation"}, TStartMode::Standalone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseStartMode(c.arguments), c.mode) << c.arguments.join(' ').toStdString();
    }
}

TEST(AutomationStartModeTest, RegisterWritesTheActivationFileAndUnregisterRemovesIt) {
    const std::filesystem::path file = AutomationServiceFile();
    EXPECT_EQ(file, XdgDataHome() / "dbus-1/services/org.quarn.Quarn.service");
    RegisterAutomationServer("/opt/quarn/bin/quarn");
    EXPECT_EQ(ReadFile(file),
              "[D-BUS Service]\nName=org.quarn.Quarn\nExec=/opt/quarn/bin/quarn -Automation\n");
    // A path with a blank is quoted for the bus's split of Exec.
    RegisterAutomationServer("/home/a b/quarn");
    EXPECT_EQ(ReadFile(file),
              "[D-BUS Service]\nName=org.quarn.Quarn\nExec=\"/home/a b/quarn\" -Automation\n");
    UnregisterAutomationServer();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NO_THROW(UnregisterAutomationServer()) << "nothing to remove is no failure";
}

// The bus runs what the file names: under umask 000 nobody else may change it, and a link planted in
// its place is replaced, not written through.
TEST(AutomationStartModeTest, ActivationFileIsTheOwnersAloneAndNeverWrittenThroughALink) {
    const std::filesystem::path file = AutomationServiceFile();
    std::filesystem::remove_all(XdgDataHome() / "dbus-1");
    const std::filesystem::path fremd = XdgDataHome() / "fremd.service";
    WriteFile(fremd, "fremd");
    const mode_t vorher = ::umask(0);
    RegisterAutomationServer("/opt/quarn/bin/quarn");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(fremd, file);
    RegisterAutomationServer("/opt/quarn/bin/quarn");
    ::umask(vorher);

    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadFile(fremd), "fremd");
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    for (const std::filesystem::path& ordner : {XdgDataHome() / "dbus-1", file.parent_path()}) {
        ASSERT_EQ(::lstat(ordner.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700U) << ordner;
    }
    UnregisterAutomationServer();
    std::filesystem::remove(fremd);
}

// The bus would run what another user wrote there as the operator: a services folder that is not the
// operator's own gets no file, and the registration fails naming the folder.
TEST(AutomationStartModeTest, RegisteringIntoAFolderOfAnotherUserFailsAndWritesNothing) {
    const std::filesystem::path services = AutomationServiceFile().parent_path();
    const std::filesystem::path fremd = XdgDataHome() / "fremd";
    struct Case {
        const char* what;
        std::function<bool()> plant;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"services linked to another folder",
         [&] {
             std::filesystem::create_directories(services.parent_path());
             std::filesystem::create_directory_symlink(fremd, services);
             return true;
         },
         "ist eine symbolische Verknüpfung"},
        {"dbus-1 open to everybody",
         [&] {
             std::filesystem::create_directories(services.parent_path());
             ::chmod(services.parent_path().c_str(), 0777);
             return true;
         },
         "andere Benutzer dürfen darin schreiben (Rechte 0777)"},
        {"services of another user",
         [&] {
             std::filesystem::create_directories(services);
             return ::geteuid() == 0 && ::chown(services.c_str(), 65534, 65534) == 0;
         },
         "gehört einem anderen Benutzer (uid 65534)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(XdgDataHome() / "dbus-1");
        std::filesystem::remove_all(fremd);
        std::filesystem::create_directory(fremd);
        ::chmod(fremd.c_str(), 0777);
        if (!c.plant()) {
            continue;
        }
        try {
            RegisterAutomationServer("/opt/quarn/bin/quarn");
            ADD_FAILURE() << "registered";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(c.reason));
        }
        EXPECT_TRUE(std::filesystem::is_empty(fremd));
        EXPECT_FALSE(std::filesystem::exists(services / "org.quarn.Quarn.service"));
    }
    std::filesystem::remove_all(XdgDataHome() / "dbus-1");
    std::filesystem::remove_all(fremd);
}

} // namespace
} // namespace quarn::test
