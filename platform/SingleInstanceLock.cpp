/*
 * Lets one copy of the program run while later copies hand it a number: an exclusive flock on a
 * file in a private folder decides which copy is first, and that copy listens on a local socket in
 * the same folder. A later copy connects to that socket and sends a message number as four
 * big-endian bytes. The running copy accepts each connection with AcceptRequest and collects the
 * bytes in an InstanceRequest until ReadAvailable reports the message complete or the sender gone,
 * then reads Message.
 */
#include "platform/SingleInstanceLock.h"

#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/LocalSocket.h"
#include "platform/OwnFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace quarn {
namespace {

// A message number on the wire: four bytes, most significant first.
constexpr std::size_t kMessageSize = 4;
// A later copy whose running copy reads nothing gives up after this.
constexpr std::uint32_t kSendTimeoutMs = 1000;
constexpr std::uint32_t kRetryStepMs = 20;

std::filesystem::path SocketPath(const std::filesystem::path& folder, std::string_view name) {
    return folder / std::string(name);
}

std::filesystem::path LockPath(const std::filesystem::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".lock");
}

// For example 258 becomes the bytes 00 00 01 02, which Message decodes back to 258.
std::string Encode(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

} // namespace

SingleInstanceLock::SingleInstanceLock(FileDescriptor lock, FileDescriptor listener,
                                       std::filesystem::path socketPath)
    : lock_(std::move(lock)), listener_(std::move(listener)), socketPath_(std::move(socketPath)) {}

// Returns nothing when another copy holds the lock; every other failure throws.
std::optional<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::filesystem::path& folder,
                                                                 std::string_view name) {
    const std::filesystem::path lockPath = LockPath(folder, name);
    const OwnFolder own = OwnFolder::Open(folder, false);
    if (!own.Usable()) {
        throw Exception("Cannot open " + lockPath.string() + ": " + own.Refusal().value_or(""));
    }
    FileDescriptor lock = own.OpenFile(lockPath.filename().string(), O_RDWR | O_CREAT, 0600);
    if (!lock) {
        throw Exception("Cannot open " + lockPath.string() + ": " + std::strerror(errno));
    }
    // flock is retried after EINTR so an interrupting signal is not taken for a lock held by
    // another copy.
    int result;
    do {
        result = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw Exception("Cannot lock " + lockPath.string() + ": " + std::strerror(errno));
    }
    // Holding the lock, any socket file there is a dead copy's; ListenLocalSocket replaces it.
    std::filesystem::path socketPath = SocketPath(folder, name);
    // The socket is created only after the lock is held, so two starting copies cannot both listen
    // on it.
    FileDescriptor listener = ListenLocalSocket(socketPath);
    // Accepting runs on the GUI thread when the listener looks readable; a client that went away in
    // between must not leave it waiting for the next one.
    ::fcntl(listener.get(), F_SETFL, ::fcntl(listener.get(), F_GETFL) | O_NONBLOCK);
    return SingleInstanceLock(std::move(lock), std::move(listener), std::move(socketPath));
}

// The socket file is removed only when this object holds a listener; the lock file stays, and its
// lock ends when lock_ closes it.
SingleInstanceLock::~SingleInstanceLock() {
    if (listener_) {
        listener_.reset();
        ::unlink(socketPath_.c_str());
    }
}

FileDescriptor SingleInstanceLock::AcceptRequest() const {
    return AcceptLocalSocket(listener_);
}

// Asks only for the bytes still missing, so one request never takes more than four; a false from
// ReceiveAvailable marks the sender as gone. True means the caller can stop waiting: complete or
// ended.
bool InstanceRequest::ReadAvailable() {
    if (!ended_ && !ReceiveAvailable(client_.get(), bytes_, kMessageSize - bytes_.size())) {
        ended_ = true;
    }
    return ended_ || bytes_.size() == kMessageSize;
}

// A sender that left after fewer than four bytes gives nothing.
std::optional<std::uint32_t> InstanceRequest::Message() const {
    if (bytes_.size() != kMessageSize) {
        return std::nullopt;
    }
    std::uint32_t message = 0;
    for (const char byte : bytes_) {
        message = (message << 8) | static_cast<unsigned char>(byte);
    }
    return message;
}

// The deadline is fixed once, so patienceMs bounds all the connection attempts together; with 0 a
// single attempt is made.
bool SendToRunningInstance(const std::filesystem::path& folder, std::string_view name, std::uint32_t message,
                           std::uint32_t patienceMs) {
    const std::filesystem::path socketPath = SocketPath(folder, name);
    const std::uint64_t deadline = Clock().NowMs() + patienceMs;
    for (;;) {
        // A failed connect usually means the running copy is not listening yet, so it is tried
        // again every kRetryStepMs.
        if (FileDescriptor socket = ConnectLocalSocket(socketPath)) {
            SetSendTimeout(socket.get(), kSendTimeoutMs);
            return SendAll(socket.get(), Encode(message));
        }
        if (Clock().NowMs() >= deadline) {
            return false;
        }
        Sleep(kRetryStepMs);
    }
}

} // namespace quarn
