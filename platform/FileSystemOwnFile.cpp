/*
 * Reads one file of an own folder whole. The folder is opened and checked first, then the file is
 * opened through that folder's descriptor and checked, and only then read to its end. Any refusal
 * becomes EPERM, with the reason handed back.
 */
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"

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
    const OwnFolder folder = OwnFolder::Open(name.has_parent_path() ? name.parent_path() : ".", false);
    if (!folder.Usable()) {
        if (folder.Refusals().empty()) {
            // An unusable folder with no refusals could not be opened at all; with no errno
            // recorded, it counts as missing.
            return folder.Error() != 0 ? folder.Error() : ENOENT;
        }
        return refuse(*folder.Refusal());
    }
    // The file is opened in the folder that was checked, whatever its name leads to by now.
    const FileDescriptor fd = folder.OpenFile(name.filename().string(), O_RDONLY | O_NONBLOCK);
    // The open's errno is returned unchanged, so a missing file gives ENOENT.
    if (!fd) {
        return errno;
    }
    if (auto why = folder.FileRefusal(fd.get(), name.filename().string())) {
        return refuse(RefusalLines({*why}));
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            // A failed read leaves content empty rather than partial.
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
