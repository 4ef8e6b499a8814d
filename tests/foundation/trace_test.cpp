/*
 * Tests the trace log. Non-empty lines are prefixed with the seconds and milliseconds since
 * InitializeTrace and a thread tag, normalised to end in a single CR, and delivered to every
 * attached capture or to a monitor socket. TraceRecorder attaches a ScopedTraceCapture and stores
 * the lines under a mutex, because worker threads write too. TraceTest installs a ManualClock at
 * zero before InitializeTrace, so prefixes are predictable. The monitor tests listen on
 * DebugMonitorSocketPath and read frames on a thread of their own. The watch tests pump the Qt
 * event loop so TDebugMonitorWatch can notice a monitor appear or vanish.
 */
#include "foundation/DebOutU.h"
#include "foundation/DebugMonitorLink.h"
#include "foundation/DebugMonitorWatch.h"
#include "foundation/QuarnException.h"
#include "platform/LocalSocket.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quarn {
namespace {

// Collects every trace line, as a monitor would see it.
class TraceRecorder {
public:
    TraceRecorder()
        : capture_([this](std::string_view line) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(line);
          }) {}

    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        // Hands back everything collected so far and leaves the list empty, so a later Last sees
        // only newer lines.
        return std::exchange(lines_, {});
    }
    std::string Last() {
        std::lock_guard lock(mutex_);
        // Gives an empty string when nothing has been captured yet.
        return lines_.empty() ? std::string() : lines_.back();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last, so it is built after mutex_ and lines_ and destroyed before them; the
    // callback can never reach a destroyed member.
    ScopedTraceCapture capture_;
};

// The trace's start is taken at InitializeTrace, so each test starts the log under a clock at zero.
class TraceTest : public ::testing::Test {
protected:
    // clock_ is declared before scoped_, so the manual clock exists before it is installed and
    // InitializeTrace takes its start at zero.
    TraceTest() : clock_(0), scoped_(clock_) {
        InitializeTrace();
        // Drops the date line that InitializeTrace writes, so each test sees only its own lines.
        recorder_.Take();
    }

    test::ManualClock clock_;
    ScopedClock scoped_;
    TraceRecorder recorder_;
};

TEST(TraceIdle, NothingAttachedMeansInactive) {
    EXPECT_FALSE(TraceActive());
    {
        ScopedTraceCapture capture([](std::string_view) {});
        EXPECT_TRUE(TraceActive());
    }
    EXPECT_FALSE(TraceActive());
}

TEST_F(TraceTest, PrefixHoldsSecondsMillisecondsAndMainTag) {
    // 12045 ms prints as "   12.045": whole seconds right-aligned, a dot, then three millisecond
    // digits.
    clock_.Set(12'045);
    // The object form joins class and method with a dot and puts a colon and space before the
    // text.
    DebOutObj("THauptfenster", "FormCreate", "begin...");
    EXPECT_EQ(recorder_.Last(), "   12.045 [  main  ] THauptfenster.FormCreate: begin...\r");

    clock_.Set(65'123);
    DebOut("x");
    EXPECT_EQ(recorder_.Last(), "   65.123 [  main  ] x\r");
}

TEST_F(TraceTest, WorkerThreadIsTaggedWithItsKernelId) {
    clock_.Set(7);
    unsigned tid = 0;
    std::thread worker([&] {
        tid = static_cast<unsigned>(::gettid());
        DebOut("from worker");
    });
    worker.join();
    char expected[64];
    // A worker's tag is its kernel thread id in eight zero-padded upper-case hex digits; the clock
    // at 7 ms gives "0.007".
    std::snprintf(expected, sizeof expected, "    0.007 [%08X] from worker\r", tid);
    EXPECT_EQ(recorder_.Last(), expected);
}

TEST_F(TraceTest, TextIsNormalisedToOneLineEndingInCr) {
    const std::string prefix = "    0.000 [  main  ] ";
    const struct {
        std::string text;
        std::string sent;
    } cases[] = {
        {"abc", prefix + "abc\r"},
        {"abc\n", prefix + "abc\r"},
        {"abc\r", prefix + "abc\r"},
        {"abc\r\n", prefix + "abc\r"},
        {"a\n\n", prefix + "a\n\r"},
        {"", "\r"},
        {"\n", "\r"},
        {"\r", "\r"},
    };
    // One trailing LF, CR or CRLF is dropped and a CR added, so "a\n\n" keeps its inner LF; an
    // empty text or a lone line ending yields just "\r", with no prefix.
    for (const auto& c : cases) {
        DebOut(c.text);
        EXPECT_EQ(recorder_.Last(), c.sent) << "text: " << ::testing::PrintToString(c.text);
    }
}

TEST_F(TraceTest, ObjectAndFormattedForms) {
    // An empty text also leaves out the colon after the method name.
    DebOutObj("TKanal", "Ausgabe", "");
    EXPECT_EQ(recorder_.Last(), "    0.000 [  main  ] TKanal.Ausgabe\r");
    DebOutObjFmt("TKanal", "Ausgabe", "%d von %s", 3, "DB0ABC");
    EXPECT_EQ(recorder_.Last(), "    0.000 [  main  ] TKanal.Ausgabe: 3 von DB0ABC\r");
    DebOutFmt("FEHLER: %s", "weg");
    EXPECT_EQ(recorder_.Last(), "    0.000 [  main  ] FEHLER: weg\r");
}

TEST_F(TraceTest, InitializationWritesTheDateFirst) {
    InitializeTrace();
    const auto lines = recorder_.Take();
    ASSERT_EQ(lines.size(), 1u); // no monitor listens here, so no "gestartet" line
    // The date line must hold a four-digit group and end in a hh:mm:ss time.
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(    0\.000 \[  main  \] .*\d{4}.* \d\d:\d\d:\d\d\r)")))
        << lines[0];
}

TEST_F(TraceTest, QuarnExceptionTextAndTraceLine) {
    const struct {
        std::string message;
        std::string text;
    } cases[] = {{"", "TConsole.AllocBuffer"}, {"kein Speicher", "TConsole.AllocBuffer: kein Speicher"}};
    for (const auto& c : cases) {
        // Building the exception is itself what writes the EXCEPTION line; an empty message drops
        // the colon, as in DebOutObj.
        const QuarnException error("TConsole", "AllocBuffer", c.message);
        EXPECT_EQ(error.what(), c.text);
        EXPECT_EQ(error.className(), "QuarnException");
        EXPECT_EQ(recorder_.Last(), "    0.000 [  main  ] EXCEPTION: " + c.text + "\r");
    }
}

// A real monitor: the listening socket in this test's runtime folder, read on a thread of its own.
TEST(TraceMonitor, AttachesAtInitialisationAndGetsWholeLinesFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kLines = 25;
    // The listener exists before InitializeTrace, so initialisation finds it and attaches.
    const FileDescriptor listener = ListenLocalSocket(DebugMonitorSocketPath());

    std::vector<std::string> frames;
    std::thread monitor([&] {
        const FileDescriptor client = AcceptLocalSocket(listener);
        ASSERT_TRUE(client.valid());
        // The hand-shake, the date line and the attach notice come before the workers' lines.
        while (frames.size() < 3 + kThreads * kLines) {
            auto frame = ReadDebugMonitorFrame(client.get());
            // A failed assertion only returns from this lambda, so the monitor stops reading.
            ASSERT_TRUE(frame.has_value());
            frames.push_back(std::move(*frame));
        }
    }); // closing `client` here makes the monitor vanish

    InitializeTrace();
    EXPECT_TRUE(TraceActive());
    // Lines longer than the socket's buffer take several writes each, so interleaved writes would show.
    const std::string padding(300'000, 'x');
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kThreads; ++worker) {
        workers.emplace_back([&, worker] {
            for (int line = 0; line < kLines; ++line) {
                DebOutFmt("worker %d line %d %s", worker, line, padding.c_str());
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    monitor.join();

    // 3 + 4 * 25 = 103 frames in all.
    ASSERT_EQ(frames.size(), 3u + kThreads * kLines);
    // The hand-shake frame is empty; frame 1, the date line, is not checked.
    EXPECT_EQ(frames[0], "");
    EXPECT_TRUE(std::regex_match(frames[2],
                                 std::regex(R"( +\d+\.\d{3} \[  main  \] )"
                                            R"(THauptfenster\.wmDebugMonitor: DebugMonitor gestartet\.\r)")))
        << frames[2];
    const std::regex workerPrefix(R"( +\d+\.\d{3} \[[0-9A-F]{8}\] worker (\d) line (\d+) )");
    // Frames of different threads may interleave, but each worker's line numbers must come as 0,
    // 1, 2 and so on.
    int next[kThreads] = {};
    for (std::size_t index = 3; index < frames.size(); ++index) {
        const std::string& frame = frames[index];
        // The first 'x' starts the padding, since neither the prefix nor an upper-case hex tag
        // holds one.
        const std::size_t tail = frame.find('x');
        ASSERT_NE(tail, std::string::npos);
        const std::string head = frame.substr(0, tail);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(head, match, workerPrefix)) << head;
        const int worker = std::stoi(match[1]);
        EXPECT_EQ(std::stoi(match[2]), next[worker]++) << "lines of one thread keep their order";
        EXPECT_TRUE(frame.compare(tail, std::string::npos, padding + "\r") == 0)
            << "line " << index << " is torn";
    }

    // The monitor has gone: the next write fails and the log detaches without a word.
    DebOut("nobody listens");
    EXPECT_FALSE(TraceActive());
}

// Runs the GUI loop until `done` holds; false when it did not within 20 s.
bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 10 ms, so the 20 s bound is checked often.
    while (!done() && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Checks once more, so a condition met during the last pass still counts.
    return done();
}

TEST(DebugMonitorWatch, AttachesAMonitorThatComesLaterAndLetsItGoWhenItVanishes) {
    InitializeTrace();
    // -1 means no monitor is attached.
    ASSERT_EQ(DebugMonitorSocket(), -1);
    // The watch starts before any listener exists, so attaching must come from the watch and not
    // from InitializeTrace.
    const TDebugMonitorWatch watch;

    FileDescriptor listener = ListenLocalSocket(DebugMonitorSocketPath());
    ASSERT_TRUE(PumpUntil([] { return DebugMonitorSocket() >= 0; }));
    FileDescriptor monitor = AcceptLocalSocket(listener);
    // The first frame is the empty hand-shake; the attach notice follows.
    ASSERT_EQ(ReadDebugMonitorFrame(monitor.get()), std::optional<std::string>(""));
    const std::optional<std::string> notice = ReadDebugMonitorFrame(monitor.get());
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("] THauptfenster.wmDebugMonitor: DebugMonitor gestartet.\r"), std::string::npos)
        << *notice;

    // Attached only now, so it catches the detach notice and not the earlier lines.
    TraceRecorder recorder;
    // Closing both ends makes the monitor vanish; the watch must then detach.
    monitor.reset();
    listener.reset();
    ASSERT_TRUE(PumpUntil([] { return DebugMonitorSocket() < 0; }));
    EXPECT_NE(recorder.Last().find("] THauptfenster.wmDebugMonitor: DebugMonitor beendet.\r"),
              std::string::npos)
        << recorder.Last();
    // Removes the socket file left on disk, so later tests start without it.
    std::filesystem::remove(DebugMonitorSocketPath());
}

TEST(DebugMonitorWatch, AttachesAMonitorWhoseSocketShowedBeforeItListened) {
    InitializeTrace();
    ASSERT_EQ(DebugMonitorSocket(), -1);
    const TDebugMonitorWatch watch;

    // Bound but not yet listening: the socket file is there, a connect is refused.
    const std::filesystem::path path = DebugMonitorSocketPath();
    // The socket is bound by hand and not put into listen, so the file exists but a connect is
    // refused.
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QElapsedTimer clock;
    clock.start();
    // Pumps for 300 ms so the watch gets several chances; it must stay detached while connects are
    // refused.
    while (clock.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(DebugMonitorSocket(), -1);

    // Once listening, the watch must still attach, so a refused connect earlier must not end its
    // watching.
    ASSERT_EQ(::listen(listener.get(), 8), 0);
    EXPECT_TRUE(PumpUntil([] { return DebugMonitorSocket() >= 0; }));
    listener.reset();
    ASSERT_TRUE(PumpUntil([] { return DebugMonitorSocket() < 0; }));
    std::filesystem::remove(path);
}

} // namespace
} // namespace quarn
