// The freedesktop trash behind MoveToTrash (declared in FileSystem.h) and Trash.h.
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "platform/XdgPaths.h"

#include <QByteArray>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNameTries = 10000;

// The trash folders made for one move, removed again (when still empty) if the move does not happen.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() {
        if (keep_) {
            return;
        }
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            ::rmdir(it->c_str());
        }
    }
    // True when the folder exists afterwards (made now or before).
    bool Make(const fs::path& folder) {
        if (::mkdir(folder.c_str(), 0700) == 0) {
            made_.push_back(folder);
            return true;
        }
        return errno == EEXIST;
    }
    void Keep() { keep_ = true; }

private:
    std::vector<fs::path> made_;
    bool keep_ = false;
};

// A real folder (no link) belonging to this user.
bool OwnFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

std::optional<dev_t> DeviceOfNearest(fs::path path) {
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (!path.has_relative_path()) {
            return std::nullopt;
        }
        path = path.parent_path();
    }
    return info.st_dev;
}

// The highest folder above `folder` still on `device`: the top folder of its file system.
fs::path TopFolder(fs::path folder, dev_t device) {
    while (folder.has_relative_path()) {
        struct stat info {};
        const fs::path parent = folder.parent_path();
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        folder = parent;
    }
    return folder;
}

struct TrashFolder {
    fs::path folder;
    // The folder the record's path is relative to; empty for an absolute one.
    fs::path top;
};

std::optional<TrashFolder> TopTrash(const fs::path& top, MadeFolders& made) {
    const std::string user = std::to_string(::getuid());
    // A shared ".Trash" set up by the administrator counts only when sticky and no link.
    struct stat shared {};
    const fs::path sharedTrash = top / ".Trash";
    if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const fs::path own = sharedTrash / user;
        if (made.Make(own) && OwnFolder(own)) {
            return TrashFolder{own, top};
        }
    }
    const fs::path own = top / (".Trash-" + user);
    if (made.Make(own) && OwnFolder(own)) {
        return TrashFolder{own, top};
    }
    return std::nullopt;
}

std::optional<TrashFolder> TrashFor(const fs::path& name, dev_t device, MadeFolders& made) {
    const fs::path home = XdgDataHome() / "Trash";
    if (DeviceOfNearest(home) == device) {
        CreateFolders(home.parent_path());
        std::error_code ignored;
        if (made.Make(home) && fs::is_directory(home, ignored)) {
            return TrashFolder{home, {}};
        }
        return std::nullopt;
    }
    // Moving between file systems would copy the whole file: its own file system's trash takes it.
    return TopTrash(TopFolder(name.parent_path(), device), made);
}

std::string Record(const fs::path& name, const fs::path& top) {
    const fs::path shown = top.empty() ? name : name.lexically_relative(top);
    const QByteArray path = QByteArray::fromStdString(shown.string()).toPercentEncoding("/");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + path.toStdString() + "\nDeletionDate=" + date + "\n";
}

std::string Candidate(const fs::path& name, int number) {
    if (number == 0) {
        return name.filename().string();
    }
    return name.stem().string() + " (" + std::to_string(number) + ")" + name.extension().string();
}

int MoveInto(const fs::path& source, const fs::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The record holds the name, so nobody following the trash rules takes it meanwhile.
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The trash folders that may hold names from `folder` (on `device`), as far as they exist; none made.
std::vector<TrashFolder> TrashesFor(const fs::path& folder, dev_t device) {
    std::vector<TrashFolder> trashes;
    const fs::path home = XdgDataHome() / "Trash";
    if (DeviceOfNearest(home) == device) {
        trashes.push_back({home, {}});
        return trashes;
    }
    const fs::path top = TopFolder(folder, device);
    const std::string user = std::to_string(::getuid());
    for (const fs::path& candidate : {top / ".Trash" / user, top / (".Trash-" + user)}) {
        if (OwnFolder(candidate)) {
            trashes.push_back({candidate, top});
        }
    }
    return trashes;
}

// The original name a record holds, absolute and normal; nothing when it holds none.
std::optional<fs::path> RecordedPath(const fs::path& record, const fs::path& top) {
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Path=")) {
            const fs::path path(QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(5)))
                                    .toStdString());
            return (path.is_relative() ? top / path : path).lexically_normal();
        }
    }
    return std::nullopt;
}

} // namespace

bool MoveToTrash(const std::filesystem::path& name) {
    return !MoveIntoTrash(name).empty();
}

std::filesystem::path MoveIntoTrash(const std::filesystem::path& name) {
    std::error_code error;
    const fs::path source = fs::absolute(name, error).lexically_normal();
    struct stat info {};
    if (error || !source.has_filename() || ::lstat(source.c_str(), &info) != 0) {
        return {};
    }
    MadeFolders made;
    const std::optional<TrashFolder> trash = TrashFor(source, info.st_dev, made);
    if (!trash || !made.Make(trash->folder / "files") || !made.Make(trash->folder / "info")) {
        return {};
    }
    const std::string record = Record(source, trash->top);
    for (int number = 0; number < kMaxNameTries; ++number) {
        const std::string candidate = Candidate(source, number);
        const fs::path infoFile = trash->folder / "info" / (candidate + ".trashinfo");
        const fs::path target = trash->folder / "files" / candidate;
        FileDescriptor fd(::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        if (NameTaken(target)) {
            fd.reset();
            ::unlink(infoFile.c_str());
            continue;
        }
        // A file in the trash without its record could never be restored: the record first, whole.
        if (!WriteAll(fd.get(), record) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
            MoveInto(source, target) != 0) {
            ::unlink(infoFile.c_str());
            return {};
        }
        made.Keep();
        return target;
    }
    return {};
}

std::vector<std::filesystem::path> RemoveOrphanTrashRecords(const std::filesystem::path& folder) {
    std::vector<fs::path> removed;
    std::error_code error;
    const fs::path own = fs::absolute(folder, error).lexically_normal();
    const std::optional<dev_t> device = DeviceOfNearest(own);
    if (error || !device) {
        return removed;
    }
    for (const TrashFolder& trash : TrashesFor(own, *device)) {
        std::vector<fs::path> records;
        for (fs::directory_iterator it(trash.folder / "info", error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".trashinfo") {
                records.push_back(it->path());
            }
        }
        for (const fs::path& record : records) {
            if (NameTaken(trash.folder / "files" / record.stem())) {
                continue;
            }
            const std::optional<fs::path> original = RecordedPath(record, trash.top);
            if (original && original->parent_path() == own && ::unlink(record.c_str()) == 0) {
                removed.push_back(record);
            }
        }
    }
    return removed;
}

} // namespace quarn
