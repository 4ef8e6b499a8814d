// Whether a compositing manager runs: asked of a real X server (Xvfb).
#include "platform/CompositingManager.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace quarn {
namespace {

TEST(CompositingManager, OffscreenNobodyBlends) {
    EXPECT_FALSE(CompositingManagerRunning());
}

// An Xvfb server of the test's own, on the display number it picks itself.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                  "64x64x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        numberPipe_ = fds[0];
        // The server writes its number and the line end separately and dies when the second write
        // fails: read up to the line end, and keep the pipe open while the server runs.
        std::string number;
        pollfd waiting{numberPipe_, POLLIN, 0};
        char piece[16];
        while (pid_ > 0 && number.find('\n') == std::string::npos && poll(&waiting, 1, 20000) == 1) {
            const ssize_t got = read(numberPipe_, piece, sizeof piece);
            if (got <= 0) {
                break;
            }
            number.append(piece, static_cast<std::size_t>(got));
        }
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (numberPipe_ >= 0) {
            close(numberPipe_);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

struct Connection {
    // A server that has just told its number may still be busy: a few more tries before giving up.
    explicit Connection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {
        for (int tries = 0; tries < 50 && xcb_connection_has_error(c) != 0; ++tries) {
            xcb_disconnect(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c = xcb_connect(display.c_str(), nullptr);
        }
    }
    ~Connection() { xcb_disconnect(c); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    xcb_connection_t* c;
};

// Claims the compositor's selection as a compositing manager does, until the connection closes.
void ClaimSelection(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
    free(atom);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // waits until the server has it
}

TEST(CompositingManager, AnOwnerOfTheCompositorSelectionMeansBlending) {
    Xvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    Connection asking(server.Display());
    ASSERT_EQ(xcb_connection_has_error(asking.c), 0);
    EXPECT_FALSE(CompositingSelectionOwned(asking.c));
    {
        Connection compositor(server.Display());
        ClaimSelection(compositor.c);
        EXPECT_TRUE(CompositingSelectionOwned(asking.c));
    }
    // The selection goes with the compositor's connection, which the server closes in its own time.
    EXPECT_TRUE(test::WaitFor([&] { return !CompositingSelectionOwned(asking.c); }));
    EXPECT_FALSE(CompositingSelectionOwned(nullptr));
}

} // namespace
} // namespace quarn
