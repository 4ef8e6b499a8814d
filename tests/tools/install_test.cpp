// cmake --install as a packager or a user with a prefix of their own runs it: the program with its font
// and help page, the simulator, the desktop entry and the icons land under the prefix, and the link in
// bin/ leads to the program.
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

TEST(InstallTest, InstallPutsProgramSimulatorHelpDesktopEntryAndIconsUnderThePrefix) {
    TempDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        "cmake", {"--install", QUARN_BINARY_DIR, "--prefix", QString::fromStdString(prefix.path().string())});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const fs::path program = prefix / "bin/quarn";
    ASSERT_TRUE(fs::is_symlink(program));
    const fs::path home = fs::canonical(program).parent_path();
    EXPECT_EQ(home, fs::canonical(prefix / "libexec/quarn"));
    for (const char* beside : {"quarn.fon", "quarn.html"}) {
        EXPECT_TRUE(fs::is_regular_file(home / beside)) << beside;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin/tncsim"));

    const std::string entry = ReadFile(prefix / "share/applications/quarn.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=quarn\n", "\nIcon=quarn\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    for (const int size : {48, 128, 256}) {
        const std::string edge = std::to_string(size);
        const QImage icon(QString::fromStdString(
            (prefix / "share/icons/hicolor" / (edge + "x" + edge) / "apps/quarn.png").string()));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
}

} // namespace
} // namespace quarn::test
