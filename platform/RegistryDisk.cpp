#include "platform/RegistryDisk.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/NewFile.h"
#include "platform/OwnFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn::registry {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string TemporaryPrefix(const std::filesystem::path& file) {
    return file.filename().string() + std::string(kTemporaryMark);
}

// The error every write fails with while a test's ScopedWriteFault lives; 0 otherwise.
std::atomic<int> gWriteFault{0};

// A hive decides what the program sends and where it writes: one that another user could have put or
// changed is not read. Unlike other own files its wider rights are not simply narrowed.
std::optional<std::string> HiveFileRefusal(int fd, const std::filesystem::path& file) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return file.string() + ": " + std::strerror(errno);
    }
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return file.string() + ": andere Benutzer dürfen darin schreiben (Rechte " + mode + ")";
    }
    if (auto problem = OwnFileProblem(fd, false)) {
        return file.string() + ": " + *problem;
    }
    return std::nullopt;
}

} // namespace

ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& content, std::string* refusal) {
    content.clear();
    const auto refuse = [&](std::string why) {
        if (refusal != nullptr) {
            *refusal = std::move(why);
        }
        return ReadResult::Failed;
    };
    const OwnFolder folder = OwnFolder::Open(file.parent_path(), false);
    if (!folder.Usable()) {
        // No hive yet where the program would write one is no refusal; a folder others could use is.
        if (!folder.Refusals().empty()) {
            return refuse(*folder.Refusal());
        }
        return folder.Error() == ENOENT || folder.Error() == ENOTDIR ? ReadResult::Missing
                                                                     : ReadResult::Failed;
    }
    // O_NONBLOCK: a fifo in the hive's place must not hang the reader before it is refused.
    const std::string name = file.filename().string();
    const FileDescriptor fd = folder.OpenFile(name, O_RDONLY | O_NONBLOCK);
    if (!fd) {
        const int error = errno;
        if (error == ELOOP) {
            return refuse(file.string() + ": ist eine symbolische Verknüpfung");
        }
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    if (auto why = HiveFileRefusal(fd.get(), file)) {
        return refuse(std::move(*why));
    }
    char buffer[16384];
    while (true) {
        const ssize_t result = ::read(fd.get(), buffer, sizeof buffer);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            return ReadResult::Failed;
        }
        if (result == 0) {
            return ReadResult::Read;
        }
        content.append(buffer, static_cast<std::size_t>(result));
    }
}

bool PrepareFolder(const std::filesystem::path& folder) {
    return OwnFolder::Open(folder, true).Usable() && FolderWritable(folder);
}

bool WriteFileDurably(const std::filesystem::path& file, const std::string& content, int* error) {
    const auto failed = [error](int reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    const OwnFolder folder = OwnFolder::Open(file.parent_path(), true);
    if (!folder.Usable() || !FolderWritable(file.parent_path())) {
        return failed(EACCES);
    }
    if (const int fault = gWriteFault.load()) {
        return failed(fault);
    }
    if (const int reason = folder.ReplaceFile(file.filename().string(), content, 0600); reason != 0) {
        return failed(reason);
    }
    return true;
}

ScopedWriteFault::ScopedWriteFault(int error) {
    gWriteFault.store(error);
}

ScopedWriteFault::~ScopedWriteFault() {
    gWriteFault.store(0);
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".damaged-" + stamp;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // A hard link never replaces an existing file, so an older damaged copy stays as it is.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            SyncFolder(file.parent_path());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // No hard links here: rename, having looked that the name is free.
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0) {
            continue;
        }
        if (::rename(file.c_str(), target.c_str()) == 0) {
            SyncFolder(file.parent_path());
            return target;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void RemoveTornTemporaries(const std::filesystem::path& file) {
    const std::string prefix = TemporaryPrefix(file);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(file.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) {
            continue;
        }
        // One that a writer still holds locked is no torn file but a write under way.
        const FileDescriptor fd(::open(entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            continue;
        }
        std::filesystem::remove(entry->path(), error);
        error.clear();
    }
}

} // namespace quarn::registry
