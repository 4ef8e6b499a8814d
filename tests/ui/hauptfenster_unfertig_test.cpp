// At start the main window puts "Incomplete Files" in order and tells the operator what went to the
// trash, and where, or which folder it refused and why.
#include "foundation/FileUtilsU.h"
#include "platform/XdgPaths.h"
#include "support/FileContents.h"
#include "ui/Hauptfenster.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

const fs::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

TEST(HauptfensterUnfertig, StartTellsWhichLeftoverWentToTheTrashAndWhere) {
    // Left by a program killed in the middle of an AutoBIN reception, and one the operator was told of.
    const fs::path rest = IncompleteFilesFolder() / "13572468135724681357246813572468.qvf";
    const fs::path behalten = IncompleteFilesFolder() / "24681357246813572468135724681357.qvk";
    fs::create_directories(rest.parent_path());
    test::WriteFile(rest, "halb empfangen");
    test::WriteFile(behalten, "behalten");

    ::testing::internal::CaptureStderr();
    { const THauptfenster window(kFontFile); }
    const std::string gesagt = ::testing::internal::GetCapturedStderr();

    const fs::path nach = XdgDataHome() / "Trash" / "files" / rest.filename();
    EXPECT_EQ(test::ReadFile(nach), "halb empfangen");
    EXPECT_NE(gesagt.find("Quarn: Reste abgebrochener Empfänge wurden in den Papierkorb verschoben:\n\n" +
                          rest.string() + "\n  -> " + nach.string()),
              std::string::npos)
        << gesagt;
    EXPECT_EQ(test::ReadFile(behalten), "behalten");
    fs::remove(behalten);
}

TEST(HauptfensterUnfertig, StartTellsThatTheFolderIsRefusedAndWhy) {
    // Left open to every local user, say by a start under umask 000 of an older version.
    const fs::path ordner = IncompleteFilesFolder();
    fs::create_directories(ordner);
    ::chmod(ordner.c_str(), 0777);
    test::WriteFile(ordner / "13572468135724681357246813572468.qvf", "halb empfangen");

    ::testing::internal::CaptureStderr();
    { const THauptfenster window(kFontFile); }
    const std::string gesagt = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(gesagt.find("Quarn: Der Ordner für unfertige Empfänge wird nicht benutzt:\n\n" +
                          ordner.string() + ": andere Benutzer dürfen darin schreiben (Rechte 0777)"),
              std::string::npos)
        << gesagt;
    EXPECT_EQ(test::ReadFile(ordner / "13572468135724681357246813572468.qvf"), "halb empfangen");
    fs::remove_all(ordner);
}

} // namespace
} // namespace quarn
