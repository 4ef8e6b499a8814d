/*
 * Opens, locks, sizes and maps files in the program's own folders, and turns every failed system
 * call into EMappedFileError. OpenExclusive checks the folder with OwnFolder, opens the file
 * relative to that folder, checks the opened descriptor, then takes a non-blocking flock. The
 * descriptor then goes to ResizeFile or to MappedFile::Shared, which reserves the blocks before
 * mapping them. MappedFile owns the mapping and the descriptor, and a move hands both over and
 * leaves the source empty.
 */
#include "platform/MappedFile.h"

#include "platform/OwnFolder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

// 0 means no forced failure; any other value is what ReserveBlocks fails with. It is atomic, so
// setting it and reading it from different threads is no data race.
std::atomic<int> reserveFailureForTests{0};

// The message is `what`, a colon and the system's text for `code`; the reason stays empty.
[[noreturn]] void Fail(EMappedFileError::Step step, int code, const std::string& what) {
    throw EMappedFileError(step, code, what + ": " + std::strerror(code));
}

// `refusal` names the folder or file it is about.
[[noreturn]] void Refuse(const std::string& refusal) {
    // The code is always EPERM, and the refusal text serves as both message and reason.
    throw EMappedFileError(EMappedFileError::Step::Open, EPERM, refusal, refusal);
}

// A bare name means the current directory: "log.bin" gives ".", "a/log.bin" gives "a".
std::filesystem::path FolderOf(const std::filesystem::path& name) {
    return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

// With `create`, O_EXCL is tried first and an EEXIST falls back to opening the existing file. Any
// other failure comes back invalid, with errno left as the open set it.
FileDescriptor OpenWithoutLinks(const OwnFolder& folder, const std::string& name, bool create) {
    constexpr int kFlags = O_RDWR;
    // Never O_TRUNC here: emptying a file must wait until we hold its lock. A made file is the
    // owner's alone: scroll-back files hold the same login exchanges as the station database.
    if (create) {
        FileDescriptor made = folder.OpenFile(name, kFlags | O_CREAT | O_EXCL, 0600);
        if (made || errno != EEXIST) {
            return made;
        }
    }
    return folder.OpenFile(name, kFlags);
}

} // namespace

// Checks run in a fixed order: the folder, the file's opening, the opened file, and then the lock.
// When the folder is unusable but gives no refusal, its error is used, or ENOENT when that error
// is 0.
FileDescriptor OpenExclusive(const std::filesystem::path& name, bool create) {
    const OwnFolder folder = OwnFolder::Open(FolderOf(name), false);
    if (!folder.Usable()) {
        if (folder.Refusals().empty()) {
            Fail(EMappedFileError::Step::Open, folder.Error() != 0 ? folder.Error() : ENOENT,
                 "open " + name.string());
        }
        Refuse(*folder.Refusal());
    }
    const std::string fileName = name.filename().string();
    FileDescriptor file = OpenWithoutLinks(folder, fileName, create);
    if (!file) {
        if (errno == ELOOP) {
            Refuse(RefusalLines({{folder.Path() / fileName, "ist eine symbolische Verknüpfung"}}));
        }
        Fail(EMappedFileError::Step::Open, errno, "open " + name.string());
    }
    // The check runs on the open descriptor, so the file checked is the one that gets locked.
    if (const auto refusal = folder.FileRefusal(file.get(), fileName)) {
        Refuse(RefusalLines({*refusal}));
    }
    // LOCK_NB makes a lock already held elsewhere fail at once with EWOULDBLOCK instead of
    // waiting.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        Fail(EMappedFileError::Step::Open, errno, "lock " + name.string());
    }
    return file;
}

void ResizeFile(const FileDescriptor& file, std::uint64_t size) {
    if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0) {
        Fail(EMappedFileError::Step::Size, errno, "ftruncate");
    }
}

void ReserveBlocks(const FileDescriptor& file, std::uint64_t size) {
    // posix_fallocate returns its error rather than setting errno. An EINTR retries it. The test
    // code is read again before each retry, so a code set meanwhile ends the loop.
    int code = reserveFailureForTests.load();
    while (code == 0 && (code = ::posix_fallocate(file.get(), 0, static_cast<off_t>(size))) == EINTR) {
        code = reserveFailureForTests.load();
    }
    if (code != 0) {
        Fail(EMappedFileError::Step::Size, code, "posix_fallocate");
    }
}

void SetReserveFailureForTests(int code) {
    reserveFailureForTests.store(code);
}

// The source is left with null data and size 0, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      file_(std::move(other.file_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this guard, reset would unmap the very mapping about to be taken over.
    if (this != &other) {
        // This object's own mapping and lock are released before it takes over the other's.
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        file_ = std::move(other.file_);
    }
    return *this;
}

MappedFile MappedFile::Anonymous(std::size_t size) {
    // MAP_ANONYMOUS with fd -1 gives zero-filled pages that no file backs.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        Fail(EMappedFileError::Step::Map, errno, "mmap");
    }
    // The descriptor stays invalid, so file() reports no file.
    MappedFile mapping;
    mapping.data_ = static_cast<std::uint8_t*>(memory);
    mapping.size_ = size;
    return mapping;
}

MappedFile MappedFile::Shared(FileDescriptor file, std::size_t size) {
    // A hole in a kept file needs reserving as much as the part a shorter file grows by.
    ReserveBlocks(file, size);
    // Mapping starts only after the reservation has succeeded, so no mapped page lacks a block.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (memory == MAP_FAILED) {
        Fail(EMappedFileError::Step::Map, errno, "mmap");
    }
    MappedFile mapping;
    mapping.data_ = static_cast<std::uint8_t*>(memory);
    mapping.size_ = size;
    mapping.file_ = std::move(file);
    return mapping;
}

void MappedFile::reset() {
    // Default-constructed and moved-from objects have null data, so only a real mapping gets
    // munmap.
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
    // The file closes only after munmap, as the header states.
    file_.reset();
}

} // namespace quarn
