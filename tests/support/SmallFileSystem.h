#pragma once

// A small file system of its own (tmpfs) mounted over a folder, to run a disk full for real. The mount
// lives in a private mount namespace of the calling thread, so nothing outside the test sees it and a
// crashed test leaves no mount behind. Mounting needs the right to (root, as in the project's
// containers); without it Mounted() is false and the test skips itself.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace quarn::test {

class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        // Once per thread: its own namespace, whose mounts do not travel back to the system's.
        static thread_local const bool privat =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = privat && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }

    // Takes every byte still free with a file of its own.
    void Fill() const {
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const std::string block(4096, '\0');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // The last page may still take a few bytes.
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Gives the bytes Fill took back.
    void Free() const { ::unlink(Filler().c_str()); }
    std::filesystem::path Filler() const { return folder_ / "filler"; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

} // namespace quarn::test
