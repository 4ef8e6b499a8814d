// How the serial host-mode kind reads a reply off the line: the test holds the master side of a
// pseudo-terminal and answers one poll with a data frame, at the line's speed or all at once.
#include "devices/hostmode/GeraetHostmodeSerialU.h"
#include "platform/Registry.h"
#include "platform/SerialDevices.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace quarn::test {
namespace {

using std::chrono::steady_clock;

// Counts the reads the device makes of its line.
class ZaehlendesGeraet final : public TGeraetHostmodeSerial {
public:
    bool CommReadVorhanden(char* buffer, std::size_t count, std::size_t& read) override {
        ++lesungen;
        return TGeraetHostmodeSerial::CommReadVorhanden(buffer, count, read);
    }
    std::atomic<int> lesungen{0};
};

// The TNC's side: takes the poll's four bytes, then answers with `reply` in pieces of `piece` bytes at
// the pace of 38,400 baud (ten bits a byte), or all at once when `piece` is 0. Each piece goes out when
// the line would have carried it; a writer that was held up sends what is due at once, so the line is
// never slower than its rate, however late a busy machine wakes the writer.
void Antworten(int master, const std::string& reply, std::size_t piece) {
    std::string got;
    while (got.size() < 4) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 60000) <= 0) {
            return; // the device never polled: the test's checks say so
        }
        char buffer[16];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    constexpr long long kBytesPerSecond = 38400 / 10;
    const auto start = steady_clock::now();
    for (std::size_t at = 0; at < reply.size();) {
        std::size_t due = reply.size();
        if (piece != 0) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(at * 1'000'000 / kBytesPerSecond));
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start).count();
            const auto carried = static_cast<std::size_t>(elapsed * kBytesPerSecond / 1'000'000);
            due = std::min(reply.size(), std::max(at + piece, (carried + piece - 1) / piece * piece));
        }
        const std::string chunk = reply.substr(at, due - at);
        if (::write(master, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
            return;
        }
        at = due;
    }
}

TEST(HostmodeSerialLesen, AReplyIsReadWholeAndItsRestInOneWakeUpWhetherItTricklesOrIsThereAtOnce) {
    struct Fall {
        const char* name;
        std::size_t piece;
        int maxLesungen;
    };
    // 259 bytes take about 67 ms on the line; read as they come, four at a time, they were over sixty
    // reads.
    const Fall faelle[] = {{"trickling", 4, 6}, {"at once", 0, 2}};
    for (const Fall& fall : faelle) {
        const PseudoTerminal line;
        const int master = line.master();
        RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM6", line.path());
        auto device = std::make_shared<ZaehlendesGeraet>();
        device->SerialParameter().SetComPort(6);
        device->SerialParameter().baudrate = 38400;
        ASSERT_TRUE(device->CommOpen()) << fall.name;

        std::string data;
        for (int i = 0; i < 256; ++i) {
            data += static_cast<char>('A' + i % 26);
        }
        const std::string reply = std::string("\x01\x07\xff", 3) + data;
        std::thread tnc([&] { Antworten(master, reply, fall.piece); });
        int code = 0;
        std::string text;
        const bool ok = device->Befehl(1, true, code, text, "G");
        tnc.join();
        EXPECT_TRUE(ok) << fall.name;
        EXPECT_EQ(code, 7) << fall.name;
        EXPECT_EQ(text, data) << fall.name;
        EXPECT_LE(device->lesungen.load(), fall.maxLesungen) << fall.name;
        device->CommClose();
    }
}

} // namespace
} // namespace quarn::test
