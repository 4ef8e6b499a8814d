/*
 * Finds the serial lines a user may pick and checks a path before it is opened.
 * SerialDevicesPresent lists the entries of serial/by-id under devRoot in name order, then the
 * ttyUSB, ttyACM and ttyS nodes, each group in numeric order, and leaves out entries whose links
 * lead nowhere. CheckSerialPath follows the path to its target and, with an errno value, tells
 * apart a missing target, one that is no character device, and one whose major number belongs to
 * no terminal driver in /proc/devices. SystemErrorText turns such a value into text.
 */
#include "platform/SerialDevices.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

namespace quarn {

namespace {

namespace fs = std::filesystem;

// With an error_code, fs::exists reports false instead of throwing, so a by-id link whose device
// is gone is left out.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error); // follows links
}

// The names in `folder` that begin with `prefix` and go on with a number only, in numeric order.
std::vector<std::string> Numbered(const fs::path& folder, const std::string& prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        // Nine digits at most keep stoul in range, since 999999999 fits any unsigned long. The
        // digit test drops names such as ttyS0a.
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        if (Exists(it->path())) {
            found.emplace_back(std::stoul(digits), it->path().string());
        }
    }
    // Sorting on the number puts ttyS2 before ttyS10, which name order would reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> result;
    for (auto& [number, path] : found) {
        result.push_back(std::move(path));
    }
    return result;
}

// The major numbers of the character devices the kernel's terminal drivers own, by their names in
// /proc/devices ("ttyS", "ttyUSB", "ttyACM", "pts", ...); empty when the list cannot be read.
std::set<unsigned> TerminalMajors() {
    std::set<unsigned> majors;
    std::ifstream devices("/proc/devices");
    std::string line;
    bool character = false;
    // The character section starts at its heading and ends at the blank line that follows it, so
    // block-device majors are never counted.
    while (std::getline(devices, line)) {
        if (line.rfind("Character devices", 0) == 0) {
            character = true;
            continue;
        }
        if (line.empty()) {
            character = false;
            continue;
        }
        std::istringstream fields(line);
        unsigned major = 0;
        std::string name;
        // A line such as "188 ttyUSB" adds 188. Any driver whose name starts with "tty" counts,
        // and so does "pts".
        if (character && fields >> major >> name && (name.rfind("tty", 0) == 0 || name == "pts")) {
            majors.insert(major);
        }
    }
    return majors;
}

} // namespace

std::vector<std::string> SerialDevicesPresent(const fs::path& devRoot) {
    std::vector<std::string> result;
    std::error_code error;
    // A missing by-id folder sets the error at construction and skips the loop, so the numbered
    // nodes are still listed.
    for (fs::directory_iterator it(devRoot / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        if (Exists(it->path())) {
            result.push_back(it->path().string());
        }
    }
    // The by-id names are sorted among themselves and all come before the numbered nodes.
    std::sort(result.begin(), result.end());
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        const std::vector<std::string> numbered = Numbered(devRoot, prefix);
        result.insert(result.end(), numbered.begin(), numbered.end());
    }
    return result;
}

SerialPathCheck CheckSerialPath(const std::string& path) {
    // An empty path is missing without asking the file system.
    if (path.empty()) {
        return {SerialPathCheck::Result::Missing, ENOENT};
    }
    struct stat info {};
    // stat follows links, so a by-id path is judged by the device it points to.
    if (::stat(path.c_str(), &info) != 0) {
        return {SerialPathCheck::Result::Missing, errno};
    }
    if (!S_ISCHR(info.st_mode)) {
        return {SerialPathCheck::Result::NotCharDevice, S_ISDIR(info.st_mode) ? EISDIR : ENOTTY};
    }
    // A kernel that does not list its drivers cannot tell: the open of the line will.
    const std::set<unsigned> terminals = TerminalMajors();
    // Only the major number is compared.
    if (!terminals.empty() && terminals.count(::major(info.st_rdev)) == 0) {
        return {SerialPathCheck::Result::NotSerialLine, ENOTTY};
    }
    return {};
}

// Gives the text of an errno value, such as the ENOTTY or EISDIR that CheckSerialPath returns.
std::string SystemErrorText(int error) {
    return std::generic_category().message(error);
}

} // namespace quarn
