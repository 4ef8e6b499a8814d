// The serial line on a real pseudo-terminal: the test holds the master side and plays the TNC.
#include "platform/Event.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "support/Elapsed.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quarn::test {
namespace {

using std::chrono::steady_clock;

// Yields the 256 byte values in order, then a tail of values a line discipline would act on. The
// explicit length 9 keeps the leading zero byte, which would otherwise end the literal.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    // The values a line discipline or flow control would eat first.
    return bytes + std::string("\x00\x11\x13\x1a\xff\x03\x0d\x0a\x7f", 9);
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.path().empty());
        // Open returns an empty string on success and an error text otherwise. An ASSERT failure
        // here stops the test before its body runs.
        ASSERT_EQ(port.Open(pty.path(), 38400), "");
    }

    PseudoTerminal pty;
    SerialPort port;
    // A manual-reset event that is never set: calls given only this event can be ended only by
    // data or a time-out.
    const Event never{EventReset::Manual};
};

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    const std::string bytes = AllByteValues();
    // The five time-outs in ms are interval, read per-byte, read constant, write per-byte and
    // write constant, as the waits traced below bear out.
    port.SetTimeouts({500, 50, 500, 50, 500});

    std::size_t written = 0;
    ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), written, {never}));
    EXPECT_EQ(written, bytes.size());
    // The master must see exactly the bytes written, so the line neither translates nor swallows
    // control or flow-control bytes.
    EXPECT_EQ(pty.Receive(bytes.size()), bytes);

    pty.Send(bytes);
    std::string read(bytes.size(), '\0');
    std::size_t count = 0;
    ASSERT_TRUE(port.Read(read.data(), read.size(), count, {never}));
    EXPECT_EQ(count, bytes.size());
    EXPECT_EQ(read, bytes);
}

struct ReadTimeoutCase {
    const char* name;
    SerialTimeouts timeouts;
    std::string sentBefore; // already waiting when the read starts
    std::size_t count;
    std::size_t expectRead;
    int minMs;
    int maxMs; // seconds short of the wrong wait, so a busy machine's late wake-up does not reach it
};

TEST_F(SerialPortTest, ReadTimeouts) {
    // 200 + 2×50 = 300 ms, so at least 290; 50 + 2×5 = 60, so at least 55. The third case gets one
    // of four bytes and ends on the 100 ms interval, not the 10 s total. The fourth finds all
    // three bytes waiting and returns without waiting.
    const ReadTimeoutCase cases[] = {
        {"total: constant plus per byte", {0, 50, 200, 0, 0}, "", 2, 0, 290, 5000},
        {"fast set of the resync", {0, 5, 50, 5, 500}, "", 2, 0, 55, 5000},
        {"interval after a byte ends early", {100, 50, 10000, 0, 0}, "x", 4, 1, 95, 5000},
        {"complete read does not wait", {5000, 50, 5000, 50, 5000}, "abc", 3, 3, 0, 2500},
    };
    for (const ReadTimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sentBefore.empty()) {
            ASSERT_TRUE(pty.SendAndWait(c.sentBefore));
        }
        port.SetTimeouts(c.timeouts);
        char buffer[16];
        // Starts at 99 so that a call which leaves the count untouched fails the check.
        std::size_t read = 99;
        const auto start = steady_clock::now();
        EXPECT_TRUE(port.Read(buffer, c.count, read, {never}));
        const auto elapsed = msSince(start);
        EXPECT_EQ(read, c.expectRead);
        EXPECT_GE(elapsed, c.minMs);
        EXPECT_LT(elapsed, c.maxMs);
    }
}

TEST_F(SerialPortTest, ReadSomeTakesWhatHasComeAfterWaitingForTheFirstByte) {
    // No interval time-out, and a per-byte time that makes the wrong wait, that of a read of all 64
    // bytes asked for, half a minute: far beyond what a busy machine's late wake-up adds.
    port.SetTimeouts({0, 500, 0, 50, 500});
    char buffer[64];
    std::size_t read = 99;
    // Nothing comes: the wait for the first byte is the time-out of a one-byte read.
    auto start = steady_clock::now();
    EXPECT_TRUE(port.ReadSome(buffer, sizeof buffer, read, {never}));
    // A read that times out with nothing still returns true; only the count is zero.
    EXPECT_EQ(read, 0u);
    // A one-byte read waits 0 + 1×500 = 500 ms, hence at least 490.
    EXPECT_GE(msSince(start), 490);
    EXPECT_LT(msSince(start), 16000) << "a read of 64 bytes would wait 32 s";
    // A whole reply waiting: taken in one piece, without waiting for the 64 bytes asked for.
    ASSERT_TRUE(pty.SendAndWait(std::string("\x01\x01hello\x00", 8)));
    start = steady_clock::now();
    EXPECT_TRUE(port.ReadSome(buffer, sizeof buffer, read, {never}));
    EXPECT_LT(msSince(start), 16000) << "a read of 64 bytes would wait 32 s";
    EXPECT_EQ(std::string(buffer, read), std::string("\x01\x01hello\x00", 8));
    // No more than asked; the rest stays for the next read.
    ASSERT_TRUE(pty.SendAndWait("abcdef"));
    // Asking for 4 of 6 waiting bytes returns just 4; the other two stay buffered for the next
    // call.
    EXPECT_TRUE(port.ReadSome(buffer, 4, read, {never}));
    EXPECT_EQ(std::string(buffer, read), "abcd");
    EXPECT_TRUE(port.ReadSome(buffer, sizeof buffer, read, {never}));
    EXPECT_EQ(std::string(buffer, read), "ef");
}

TEST_F(SerialPortTest, WakeEventEndsReadAndWriteAtOnce) {
    // Time-outs of 40 s: only the event can end either call within the half of it the test allows.
    port.SetTimeouts({500, 50, 40000, 50, 40000});
    // Created already set, so the wait ends as soon as the call begins. Ending through the event
    // still counts as success.
    const Event stop(EventReset::Manual, true);
    char buffer[8];
    std::size_t read = 0;
    auto start = steady_clock::now();
    EXPECT_TRUE(port.Read(buffer, sizeof buffer, read, {never, stop}));
    EXPECT_LT(msSince(start), 20000) << "the time-out is 40 s";

    // Nobody reads the master: the write fills the pseudo-terminal's buffer and would block.
    const std::string big(1 << 20, 'x');
    std::size_t written = 0;
    start = steady_clock::now();
    // A write ended by the event returns true, with only the part already taken counted.
    EXPECT_TRUE(port.Write(big.data(), big.size(), written, {stop}));
    EXPECT_LT(written, big.size());
    EXPECT_LT(msSince(start), 20000) << "the time-out is 40 s";
}

TEST_F(SerialPortTest, WriteTimesOutWhenTheLineDoesNotDrain) {
    // Only the write constant is set: with a per-byte time of 0, the limit is 150 ms whatever the
    // size, hence at least 140.
    port.SetTimeouts({0, 0, 0, 0, 150});
    const std::string big(1 << 20, 'x');
    std::size_t written = 0;
    const auto start = steady_clock::now();
    EXPECT_TRUE(port.Write(big.data(), big.size(), written, {never}));
    EXPECT_LT(written, big.size());
    EXPECT_GE(msSince(start), 140);
    EXPECT_LT(msSince(start), 30000) << "the line never drains: only the time-out ends the write";
}

TEST_F(SerialPortTest, PurgeDropsWhatIsWaiting) {
    ASSERT_TRUE(pty.SendAndWait("stale bytes"));
    // Purge discards input already received, so the 50 ms read after it finds nothing.
    port.Purge();
    port.SetTimeouts({0, 0, 50, 0, 0});
    char buffer[16];
    std::size_t read = 0;
    EXPECT_TRUE(port.Read(buffer, sizeof buffer, read, {never}));
    EXPECT_EQ(read, 0u);

    pty.Send("fresh");
    // 500 + 5×50 = 750 ms at most for the five fresh bytes.
    port.SetTimeouts({0, 50, 500, 0, 0});
    EXPECT_TRUE(port.Read(buffer, 5, read, {never}));
    EXPECT_EQ(std::string(buffer, read), "fresh");
}

TEST_F(SerialPortTest, OpenIsExclusiveAndTheLineReopensAfterClose) {
    SerialPort second;
    // While the first port holds the device, a second open fails with EBUSY. OpenError keeps the
    // errno of the last Open and is 0 after a successful one.
    EXPECT_EQ(second.Open(pty.path(), 38400), "CreateFile fehlgeschlagen");
    EXPECT_EQ(second.OpenError(), EBUSY);
    EXPECT_TRUE(port.Close());
    // Close is true only when it closed an open line, so a second Close returns false.
    EXPECT_FALSE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(second.Open(pty.path(), 9600), "");
    EXPECT_EQ(second.OpenError(), 0);

    second.SetTimeouts({0, 50, 500, 50, 500});
    pty.Send("again");
    char buffer[8];
    std::size_t read = 0;
    EXPECT_TRUE(second.Read(buffer, 5, read, {never}));
    EXPECT_EQ(std::string(buffer, read), "again");
}

TEST_F(SerialPortTest, OnlyRatesTheLineCanRunAtAreAccepted) {
    const std::pair<int, speed_t> known[] = {{1200, B1200},   {2400, B2400},     {4800, B4800},
                                             {9600, B9600},   {19200, B19200},   {38400, B38400},
                                             {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto& [rate, speed] : known) {
        SCOPED_TRACE(rate);
        // Open is called again on the already open port each round. The slave's termios must then
        // show the speed constant matching the rate.
        ASSERT_EQ(port.Open(pty.path(), rate), "");
        termios settings{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &settings), 0);
        EXPECT_EQ(::cfgetospeed(&settings), speed);
    }
    // Rates outside the table, zero and negatives included, fail with the state error and leave
    // the port closed, though the loop above had it open.
    for (const int rate : {0, -9600, 300, 14400, 38401, 1000000}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(port.Open(pty.path(), rate), "SetCommState fehlgeschlagen");
        EXPECT_FALSE(port.IsOpen());
    }
}

struct HangUpCase {
    const char* name;
    // Member pointer choosing how the far end goes away: closing the master or hanging up the
    // line.
    bool (PseudoTerminal::*hangUp)();
    bool writeFirst;
};

TEST(SerialPortLine, LineThatGoesAwayFailsAtOnceAndIsClosed) {
    const HangUpCase cases[] = {
        {"far end gone, read", &PseudoTerminal::CloseMaster, false},
        {"far end gone, write", &PseudoTerminal::CloseMaster, true},
        {"hung up, read", &PseudoTerminal::HangUp, false},
        {"hung up, write", &PseudoTerminal::HangUp, true},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        SerialPort port;
        ASSERT_EQ(port.Open(pty.path(), 38400), "");
        port.SetTimeouts({5000, 50, 5000, 50, 5000});
        if (!(pty.*c.hangUp)()) {
            // GTEST_SKIP ends the whole test here, so the remaining cases are not run either.
            GTEST_SKIP() << "TIOCVHANGUP needs CAP_SYS_ADMIN";
        }
        const Event never(EventReset::Manual);
        char buffer[4] = {};
        std::size_t moved = 99;
        const auto start = steady_clock::now();
        // Processor time shows the call failed without spinning: under 50 ms of CPU, far less than
        // the wall-clock bound.
        const std::clock_t cpu = std::clock();
        const bool ok =
            c.writeFirst ? port.Write("abcd", 4, moved, {never}) : port.Read(buffer, 4, moved, {never});
        EXPECT_FALSE(ok);
        EXPECT_EQ(moved, 0u);
        EXPECT_LT(msSince(start), 2500) << "the time-outs are 5 s";
        EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05);
        // A line that went away is closed by the failing call itself, so a later Close has nothing
        // to close.
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.Close());
    }
}

TEST(SerialPort, RefusesWhatIsNotASerialLine) {
    SerialPort port;
    EXPECT_EQ(port.Open("/nonexistent/ttyQ9", 38400), "CreateFile fehlgeschlagen");
    EXPECT_EQ(port.OpenError(), ENOENT);
    // /dev/null opens but is not a terminal, so it fails with ENOTTY at the type check, not at
    // opening.
    EXPECT_EQ(port.Open("/dev/null", 38400), "GetFileType fehlgeschlagen: Keine Schnittstelle");
    EXPECT_EQ(port.OpenError(), ENOTTY);
    EXPECT_FALSE(port.IsOpen());
    char buffer[1];
    std::size_t count = 7;
    // On a closed port, Read and Write fail and set the count to 0; an empty event list is
    // accepted.
    EXPECT_FALSE(port.Read(buffer, 1, count, {}));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.Write(buffer, 1, count, {}));
}

TEST(SerialPort, PortTableNamesAnyPathAndDefaultsToTheUsualDevices) {
    // An entry in the port table maps COM3 to any path. Without an entry, 1 and 4 give ttyS0 and
    // ttyS3, 5 and 8 give ttyUSB0 and ttyUSB3, and 9 gives /dev/null.
    RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM3",
                                          "/dev/serial/by-id/usb-tnc");
    EXPECT_EQ(SerialPortPath(3), "/dev/serial/by-id/usb-tnc");
    EXPECT_EQ(SerialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(SerialPortPath(5), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortPath(8), "/dev/ttyUSB3");
    EXPECT_EQ(SerialPortPath(9), "/dev/null");
}

} // namespace
} // namespace quarn::test
