#include "console/TextScrap.h"

#include "platform/Codepage.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"
#include "platform/XdgPaths.h"

#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

namespace quarn {

TTextScrap::TTextScrap(std::string text) : text_(std::move(text)) {}

TTextScrap::~TTextScrap() = default;

std::optional<std::filesystem::path> TTextScrap::File() const {
    if (!file_.empty()) {
        return file_;
    }
    // The runtime folder is the user's alone and is emptied when the session ends, so not even a
    // crash leaves the text lying about; each scrap gets a folder of its own (mode 0700).
    const auto base = QuarnFolderBelow(XdgRuntimeDir());
    // Below a checked folder of the user's alone nobody else can swap a name on the way.
    if (!OwnFolder::Open(base, true).Usable()) {
        return std::nullopt;
    }
    auto folder =
        std::make_unique<QTemporaryDir>(QString::fromStdString((base / "Text Scrap-XXXXXX").string()));
    if (!folder->isValid()) {
        return std::nullopt;
    }
    const std::filesystem::path name = std::filesystem::path(folder->path().toStdString()) / kFileName;
    // The user's alone whatever the umask, like the folder.
    FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file || !MakeFilePrivate(file.get()) || !WriteAll(file.get(), Cp1252ToUtf8(text_)) ||
        ::close(file.release()) != 0) {
        return std::nullopt;
    }
    folder_ = std::move(folder);
    file_ = name;
    return file_;
}

std::optional<QByteArray> TTextScrap::UriList() const {
    const auto name = File();
    if (!name) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QString::fromStdString(name->string())).toEncoded() + "\r\n";
}

} // namespace quarn
