// The library transport against a small fake of the driver library.
#include "devices/hostmode/GeraetHostmodeTFWinU.h"
#include "platform/Codepage.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>

namespace quarn::test {
namespace {

// Test device whose Run executes whatever work is stored in body, so a test can run transport
// calls on the device's own thread.
class TestTFWin : public TGeraetHostmodeTFWin {
public:
    std::function<void(TestTFWin&)> body;
    // body must be set before Run is called: calling an empty std::function throws
    // std::bad_function_call.
    void Run() override { body(*this); }
    // The work is stored before Init so that Run finds it when the device thread calls it. The
    // wait is bounded at 5000 ms, checked every 2 ms. DeInit follows whether or not the thread has
    // ended by then.
    void RunOnThread(std::function<void(TestTFWin&)> work) {
        body = std::move(work);
        Init();
        const auto start = std::chrono::steady_clock::now();
        while (HasThread() && msSince(start) < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        DeInit();
    }
};

// Sets the fake library's behaviour through its FakeTfControl export. In these tests openResult 0
// makes the open fail and 1 lets it succeed. silent 1 makes reads find no data.
void Control(int openResult, int silent) {
    // Held open for the whole program, so the device's own load shares these settings.
    static void* const handle = ::dlopen(FAKE_TFWIN_PATH, RTLD_NOW);
    // ASSERT_NE in a void function returns from Control on failure, so control is not looked up
    // through a null handle.
    ASSERT_NE(handle, nullptr);
    auto control = reinterpret_cast<void (*)(int, int)>(::dlsym(handle, "FakeTfControl"));
    control(openResult, silent);
}

TEST(HostmodeTFWin, MissingLibraryGivesStatusFehler) {
    auto device = std::make_shared<TestTFWin>();
    device->SetBibliothek("/nonexistent/libtfwin32.so");
    bool opened = true;
    // opened starts true, so the expectation below holds only if CommOpen really answered false.
    device->RunOnThread([&](TestTFWin& d) { opened = d.CommOpen(); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(device->GetStatusText(), "Fehler - TFWIN32.DLL nicht gefunden");
}

TEST(HostmodeTFWin, RefusedOpenGivesStatusFehler) {
    Control(0, 0);
    auto device = std::make_shared<TestTFWin>();
    device->SetBibliothek(FAKE_TFWIN_PATH);
    bool opened = true;
    device->RunOnThread([&](TestTFWin& d) { opened = d.CommOpen(); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(device->GetStatusText(), "Fehler - TFOpen fehlgeschlagen");
}

TEST(HostmodeTFWin, TransactionsRunThroughTheLibrary) {
    Control(1, 0);
    auto device = std::make_shared<TestTFWin>();
    device->SetBibliothek(FAKE_TFWIN_PATH);
    bool ok = false;
    int code = -1;
    device->RunOnThread([&](TestTFWin& d) {
        std::string text;
        ok = d.CommOpen() && d.Befehl(3, true, code, text, "L");
        d.CommClose();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, 0);
}

// With silent set the fake has nothing to give. The read must still end through the library's own
// answer after about a quarter second, which the 240 ms lower bound checks.
TEST(HostmodeTFWin, ReadWithoutDataStillAsksTheLibraryAfterAQuarterSecond) {
    Control(1, 1);
    auto device = std::make_shared<TestTFWin>();
    device->SetBibliothek(FAKE_TFWIN_PATH);
    bool ok = true;
    long long elapsed = 0;
    device->RunOnThread([&](TestTFWin& d) {
        d.CommOpen();
        char byte = 0;
        std::size_t read = 0;
        const auto start = std::chrono::steady_clock::now();
        ok = d.CommRead(&byte, 1, read);
        elapsed = msSince(start);
        d.CommClose();
    });
    EXPECT_FALSE(ok); // the fake's TfGet answers -1 without data
    EXPECT_GE(elapsed, 240);
    EXPECT_LT(elapsed, 30000) << "without the library's answer the read would wait for ever";
}

} // namespace
} // namespace quarn::test
