// The serial devices offered for a port and the check of a typed path, on a folder built for the test
// and on a real pseudo-terminal.
#include "platform/SerialDevices.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Creates an empty regular file after making its parent folders; plain files are enough for the
// listing, which goes by name and link.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "";
}

TEST(SerialDevices, ByIdFirstThenUsbAcmAndOnboardPortsInNumberOrder) {
    TempDir dev;
    // Names without a number after a known prefix, the tty0 console and other tty names must not
    // be offered.
    for (const char* name : {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "ttyS0", "tty0", "ttySX",
                             "ttyUSB", "console", "ttyprintk"}) {
        Touch(dev / name);
    }
    fs::create_directories(dev / "serial/by-id");
    // Links under serial/by-id are sorted by link name, so TNC_A comes first though it was made
    // second.
    fs::create_symlink(dev / "ttyUSB1", dev / "serial/by-id/usb-TNC_B-if00-port0");
    fs::create_symlink(dev / "ttyUSB0", dev / "serial/by-id/usb-TNC_A-if00-port0");
    // Links whose target is gone are left out, both in by-id and among the tty names.
    fs::create_symlink(dev / "ttyUSB7", dev / "serial/by-id/usb-unplugged"); // target gone
    fs::create_symlink(dev / "ttyUSB9", dev / "ttyUSB3");                    // dangling too

    const std::string d = dev.path().string() + "/";
    // Expected order: by-id links, then ttyUSB, ttyACM and ttyS. Each group is sorted by number,
    // so ttyS2 comes before ttyS10.
    EXPECT_EQ(SerialDevicesPresent(dev.path()),
              (std::vector<std::string>{d + "serial/by-id/usb-TNC_A-if00-port0",
                                        d + "serial/by-id/usb-TNC_B-if00-port0", d + "ttyUSB0", d + "ttyUSB1",
                                        d + "ttyACM0", d + "ttyS0", d + "ttyS2", d + "ttyS10"}));
}

TEST(SerialDevices, AFolderWithoutSerialDevicesOffersNone) {
    TempDir dev;
    EXPECT_TRUE(SerialDevicesPresent(dev.path()).empty());
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(SerialDevicesPresent(dev / "missing").empty());
}

TEST(SerialDevices, OnlyACharacterDeviceIsTakenForAPort) {
    const PseudoTerminal line;
    const std::string& name = line.path();
    TempDir dir;
    Touch(dir / "file");
    fs::create_symlink(name, dir / "link-to-pty");

    using R = SerialPathCheck::Result;
    const struct {
        std::string path;
        R result;
        int error;
    } cases[] = {
        {name, R::Ok, 0},
        {(dir / "link-to-pty").string(), R::Ok, 0},
        {"/dev/null", R::NotSerialLine, ENOTTY}, // a character device, but of no terminal driver
        {(dir / "missing").string(), R::Missing, ENOENT},
        {(dir / "file/tty").string(), R::Missing, ENOTDIR},
        {"", R::Missing, ENOENT},
        {(dir / "file").string(), R::NotCharDevice, ENOTTY},
        {dir.path().string(), R::NotCharDevice, EISDIR},
    };
    for (const auto& c : cases) {
        const SerialPathCheck check = CheckSerialPath(c.path);
        EXPECT_EQ(check.result, c.result) << c.path;
        EXPECT_EQ(check.error, c.error) << c.path;
        // ok() is true exactly when the result is Ok.
        EXPECT_EQ(check.ok(), c.result == R::Ok) << c.path;
    }
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
}

} // namespace
} // namespace quarn::test
