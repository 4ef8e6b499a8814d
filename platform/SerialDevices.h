#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

// The serial devices present below `devRoot` ("/dev" on a running system): the stable names of
// serial/by-id first, then ttyUSB*, ttyACM* and ttyS* in the order of their numbers. A name whose target
// is gone (a by-id link of an unplugged adapter) is left out.
std::vector<std::string> SerialDevicesPresent(const std::filesystem::path& devRoot = "/dev");

// Whether a path can stand for a serial port: it must exist (links followed) and be a character device
// of one of the kernel's terminal drivers (serial ports, USB adapters, pseudo-terminals), not /dev/null.
struct SerialPathCheck {
    enum class Result { Ok, Missing, NotCharDevice, NotSerialLine };
    Result result = Result::Ok;
    // The system's error number when the path cannot be looked at (ENOENT, ENOTDIR, EACCES, ...).
    int error = 0;

    bool ok() const { return result == Result::Ok; }
};
SerialPathCheck CheckSerialPath(const std::string& path);

// The system's text for an error number ("Permission denied"), safe on any thread.
std::string SystemErrorText(int error);

} // namespace quarn
