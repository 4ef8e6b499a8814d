#pragma once

// Focus and activation are decided by the window manager, which the offscreen platform does not have. A
// test that needs one starts with QUARN_UNDER_WINDOW_MANAGER(): the test program then runs that one test
// again in a child process whose Qt talks to a private Xvfb server with openbox managing its windows, and
// the test passes or fails with the child. Without Xvfb, openbox or xdotool (which the tests drive the
// mouse and keyboard with) the test is skipped, saying so.

#include "support/RunEvents.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace quarn::test {

// Set in the child: the test body runs for real there.
inline constexpr const char* kWindowManagerChild = "QUARN_TEST_UNDER_WINDOW_MANAGER";

// Set in the child: the process id of the session's window manager.
inline constexpr const char* kWindowManagerPid = "QUARN_TEST_WINDOW_MANAGER_PID";

inline bool UnderWindowManager() {
    return std::getenv(kWindowManagerChild) != nullptr;
}

// In the child: the window manager stands still while this lives, as a busy one does; what it would do
// meanwhile (giving a window the keyboard) it does once it goes on.
class WindowManagerPaused {
public:
    WindowManagerPaused() {
        const char* pid = std::getenv(kWindowManagerPid);
        pid_ = pid != nullptr ? static_cast<pid_t>(std::atol(pid)) : 0;
        if (pid_ > 0) {
            kill(pid_, SIGSTOP);
        }
    }
    ~WindowManagerPaused() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
        }
    }
    WindowManagerPaused(const WindowManagerPaused&) = delete;
    WindowManagerPaused& operator=(const WindowManagerPaused&) = delete;

    bool Paused() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// An Xvfb server of 1024 x 768 with openbox running on it, both ended with the object.
class WindowManagerSession {
public:
    WindowManagerSession() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            why_ = "needs Xvfb, openbox and xdotool (scripts/setup-deps.sh installs them)";
            return;
        }
        if (!StartXvfb(xvfb.toStdString())) {
            why_ = "Xvfb did not start";
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
        openbox_.setProcessEnvironment(environment);
        openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openbox_.setStandardOutputFile(QProcess::nullDevice());
        openbox_.start(openbox, {QStringLiteral("--sm-disable")});
        if (!openbox_.waitForStarted(20000) || !WaitForWindowManager()) {
            why_ = "openbox did not take over the screen";
            return;
        }
        ready_ = true;
    }

    ~WindowManagerSession() {
        if (openbox_.state() != QProcess::NotRunning) {
            openbox_.terminate();
            if (!openbox_.waitForFinished(10000)) {
                openbox_.kill();
                openbox_.waitForFinished(10000);
            }
        }
        if (xvfbPid_ > 0) {
            kill(xvfbPid_, SIGTERM);
            waitpid(xvfbPid_, nullptr, 0);
        }
        if (numberPipe_ >= 0) {
            close(numberPipe_);
        }
    }
    WindowManagerSession(const WindowManagerSession&) = delete;
    WindowManagerSession& operator=(const WindowManagerSession&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }
    const std::string& Display() const { return display_; }

    // Runs the current test alone in a child of this program on the session's display; its exit code.
    int RunCurrentTestInChild() const {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                                   .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QLatin1String(kWindowManagerChild), QStringLiteral("1"));
        environment.insert(QLatin1String(kWindowManagerPid), QString::number(openbox_.processId()));
        // Under the sanitizers, what the display's own libraries do is not the test's: libdbus keeps a
        // buffer for the life of the process, and libxkbcommon reads a keymap name with strndup past
        // its reply by a byte.
        const auto add = [&environment](const QString& name, const QString& option) {
            const QString before = environment.value(name);
            environment.insert(name, (before.isEmpty() ? QString() : before + QLatin1Char(':')) + option);
        };
        add(QStringLiteral("LSAN_OPTIONS"),
            QStringLiteral("suppressions=" QUARN_SOURCE_DIR "/tests/support/x11_session_leaks.supp"));
        add(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("intercept_strndup=0"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral("/proc/self/exe"), {filter});
        if (!child.waitForFinished(100000) || child.exitStatus() != QProcess::NormalExit) {
            child.kill();
            child.waitForFinished(10000);
            return -1;
        }
        return child.exitCode();
    }

private:
    bool StartXvfb(const std::string& path) {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        xvfbPid_ = fork();
        if (xvfbPid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                  "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        numberPipe_ = fds[0];
        if (xvfbPid_ < 0) {
            return false;
        }
        // The server writes its number and the line end separately and dies when the second write
        // fails: read up to the line end, and keep the pipe open while the server runs.
        std::string number;
        pollfd waiting{numberPipe_, POLLIN, 0};
        char piece[16];
        while (number.find('\n') == std::string::npos && poll(&waiting, 1, 20000) == 1) {
            const ssize_t got = read(numberPipe_, piece, sizeof piece);
            if (got <= 0) {
                break;
            }
            number.append(piece, static_cast<std::size_t>(got));
        }
        if (number.find('\n') == std::string::npos) {
            return false;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    // A window manager owns the WM_S0 selection while it manages screen 0; it may take that before it
    // handles its first map request, and a window mapped then is never managed, so the session is ready
    // once a window mapped now gets a frame.
    bool WaitForWindowManager() const {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        const auto disconnect = [c] { xcb_disconnect(c); };
        if (xcb_connection_has_error(c) != 0) {
            disconnect();
            return false;
        }
        const char* name = "WM_S0";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        bool owned = false;
        for (int tries = 0; atom && tries < 400 && !owned && openbox_.state() == QProcess::Running; ++tries) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            free(owner);
            if (!owned) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        free(atom);
        bool manages = false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // A probe whose map request went unanswered for a second is given up for a new one.
        for (int probes = 0; owned && probes < 30 && !manages && openbox_.state() == QProcess::Running;
             ++probes) {
            const xcb_window_t probe = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(c, probe);
            xcb_flush(c);
            for (int tries = 0; tries < 20 && !manages; ++tries) {
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
                manages = tree && tree->parent != root;
                free(tree);
                if (!manages) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            xcb_destroy_window(c, probe);
            xcb_flush(c);
        }
        disconnect();
        return manages;
    }

    bool ready_ = false;
    std::string why_;
    std::string display_;
    pid_t xvfbPid_ = -1;
    int numberPipe_ = -1;
    mutable QProcess openbox_;
};

// In the child: runs xdotool with `arguments` on the session's display while the GUI loop goes on (a press
// may start a drag's loop of its own); false when it failed or did not end within 20 s.
inline bool Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(10000)) {
        return false;
    }
    const bool ended = RunEventsUntil([&xdotool] { return xdotool.state() == QProcess::NotRunning; }, 20000);
    if (!ended) {
        xdotool.kill();
        xdotool.waitForFinished(10000);
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// In the parent: runs this test under a window manager in a child and ends it with the child's result.
// In the child: does nothing, the test's body follows.
#define QUARN_UNDER_WINDOW_MANAGER()                                                                         \
    do {                                                                                                     \
        if (!::quarn::test::UnderWindowManager()) {                                                          \
            const ::quarn::test::WindowManagerSession session;                                               \
            if (!session.Ready()) {                                                                          \
                GTEST_SKIP() << "no window manager session: " << session.Why();                              \
            }                                                                                                \
            EXPECT_EQ(session.RunCurrentTestInChild(), 0)                                                    \
                << "the test failed under openbox on " << session.Display() << " (output above)";            \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

} // namespace quarn::test
