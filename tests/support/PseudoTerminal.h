#pragma once

// A real pseudo-terminal pair for the tests of serial lines: the test holds the master side and plays
// the far end.

#include "platform/FileDescriptor.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quarn::test {

// A pseudo-terminal whose slave stays open here, so the port under test may open and close it.
class PseudoTerminal {
public:
    PseudoTerminal() {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            master_.reset(master);
            slave_.reset(slave);
            path_ = name;
            ::fcntl(master, F_SETFL, O_NONBLOCK);
        }
    }
    const std::string& path() const { return path_; }
    int slave() const { return slave_.get(); }
    int master() const { return master_.get(); }

    // The tty hangs up as when a USB adapter is unplugged; false where that needs rights the test lacks.
    bool HangUp() { return ::ioctl(slave_.get(), TIOCVHANGUP) == 0; }
    // The far end goes away as when the program behind the pseudo-terminal dies.
    bool CloseMaster() {
        master_.reset();
        return true;
    }

    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Bytes the line holds for the port to read.
    int Waiting() const {
        int count = 0;
        return ::ioctl(slave_.get(), FIONREAD, &count) == 0 ? count : -1;
    }
    // Sends and waits until the line holds the bytes (the pseudo-terminal hands them on in its own time).
    bool SendAndWait(const std::string& bytes) const {
        const int before = Waiting();
        Send(bytes);
        return WaitFor([&] { return Waiting() >= before + static_cast<int>(bytes.size()); });
    }
    // Everything that arrives within the time limit, up to count bytes.
    std::string Receive(std::size_t count, int limitMs = 30000) const {
        std::string got;
        const auto start = std::chrono::steady_clock::now();
        while (got.size() < count && msSince(start) < limitMs) {
            pollfd fd{master_.get(), POLLIN, 0};
            ::poll(&fd, 1, 10);
            char buffer[512];
            const ssize_t n = ::read(master_.get(), buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

private:
    FileDescriptor master_;
    FileDescriptor slave_;
    std::string path_;
};

} // namespace quarn::test
