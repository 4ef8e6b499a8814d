/*
 * Closes a descriptor before it is replaced, and writes a whole buffer despite short writes and
 * interruptions.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace quarn {

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A write of zero bytes would otherwise loop forever, so it is reported as a full
                // file and errno has a meaning.
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace quarn
