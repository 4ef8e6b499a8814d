#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quarn {

int ReadOwnFile(const std::filesystem::path& name, std::string& content, std::string* refusal) {
    content.clear();
    const auto refuse = [refusal](std::string why) {
        if (refusal != nullptr) {
            *refusal = std::move(why);
        }
        return EPERM;
    };
    const FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return errno;
    }
    if (auto why = OwnFolderRefusal(name.has_parent_path() ? name.parent_path() : ".")) {
        return refuse(std::move(*why));
    }
    if (auto why = OwnFileRefusal(fd.get(), name)) {
        return refuse(std::move(*why));
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            content.clear();
            return error;
        }
        if (got == 0) {
            return 0;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace quarn
