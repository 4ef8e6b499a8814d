/*
 * Keeps three registry hives in memory, each loaded from its own file in one folder at first use,
 * and lets a background writer put changed hives back on disk. Every public method holds
 * Impl::mutex. Reads go through Load and FindKey, and changes go through Modify. Modify marks the
 * hive unwritten and sets writerToWake, and Noted then wakes the BackgroundWriter while the lock
 * is still held. WriteChanges runs from the writer, from Flush and from the destructor; it copies
 * unwritten hives under the lock and writes them outside it under diskMutex. A listener hears of a
 * failing hive once, until a write of it succeeds again.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"
#include "platform/RegistryDisk.h"
#include "platform/RegistryFormat.h"
#include "platform/RegistryTree.h"
#include "platform/RegistryWriter.h"
#include "platform/XdgPaths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

namespace quarn {
namespace {

using registry::Key;
using registry::Value;

// The file that holds a hive and the root name given to ParseHive and FormatHive for it.
struct HiveInfo {
    const char* fileName;
    const char* rootName;
};

// Position i belongs to the Hive whose value is i, because IndexOf uses the enum value directly as
// the index.
constexpr std::array<HiveInfo, 3> kHives = {{
    {"HKCU.reg", "HKEY_CURRENT_USER"},
    {"HKLM.reg", "HKEY_LOCAL_MACHINE"},
    {"HKCR.reg", "HKEY_CLASSES_ROOT"},
}};

std::size_t IndexOf(Hive hive) {
    const auto index = static_cast<std::size_t>(hive);
    // An enum value beyond the three entries trips the assertion instead of reading past the
    // array.
    QUARN_ASSERT(index < kHives.size(), "Registry");
    return index;
}

const HiveInfo& InfoOf(Hive hive) {
    return kHives[IndexOf(hive)];
}

struct HiveState {
    // Stays false after a failed read, so the next use tries the file again.
    bool loaded = false;
    bool unwritten = false; // memory holds changes that its file has not got yet
    bool failing = false;   // the last write of the file failed, and the listener was told
    // Where a damaged file was moved, for the caller to report; nothing otherwise.
    std::optional<std::filesystem::path> setAside;
    Key root;
    std::string refusal; // why the file was last refused as not the program's own
};

} // namespace

// Held by shared_ptr and also captured by the writer's callback, so the callback keeps it
// reachable.
struct RegistryStore::Impl {
    explicit Impl(std::filesystem::path where) : folder(std::move(where)) {}

    std::filesystem::path File(Hive hive) const { return folder / InfoOf(hive).fileName; }

    // The hive in memory, read at its first use. Nothing when its file exists but cannot be read, or is
    // damaged and cannot be moved aside: then it must not be overwritten, and the next call tries again.
    Key* Load(Hive hive) {
        HiveState& state = hives[IndexOf(hive)];
        if (state.loaded) {
            return &state.root;
        }
        const std::filesystem::path file = File(hive);
        std::string content;
        // Cleared before each read, so it only tells of the latest attempt.
        state.refusal.clear();
        switch (registry::ReadWholeFile(file, content, &state.refusal)) {
        case registry::ReadResult::Failed:
            return nullptr;
        // A missing file gives an empty hive, which the first change will write out.
        case registry::ReadResult::Missing:
            state.root = Key();
            break;
        case registry::ReadResult::Read:
            if (auto parsed = registry::ParseHive(content, InfoOf(hive).rootName)) {
                state.root = std::move(*parsed);
            } else if (auto aside = registry::MoveAside(file)) {
                state.root = Key();
                state.setAside = std::move(aside);
            } else {
                return nullptr;
            }
            break;
        }
        // Runs only on the paths that mark the hive loaded, so once per successful load.
        registry::RemoveTornTemporaries(file);
        state.loaded = true;
        return &state.root;
    }

    const Key* FindKey(Hive hive, std::string_view key) {
        const Key* root = Load(hive);
        return root == nullptr ? nullptr : registry::FindKey(*root, key);
    }

    const Value* FindValue(Hive hive, std::string_view key, std::string_view name, RegType type) {
        const Key* found = FindKey(hive, key);
        const Value* value = found == nullptr ? nullptr : found->FindValue(name);
        // A value of another type counts as absent, so a DWord read of a String value gives
        // nothing.
        return value != nullptr && value->type == type ? value : nullptr;
    }

    // Applies `change` to the hive in memory; the background writer takes it to the disk. Nothing
    // changes when the folder cannot take the file right now (a look at the folder, not a write), so
    // callers learn of a lost folder at once. `change` returns false, having changed nothing, when
    // there is nothing to do (a missing key or value).
    template <typename Change> bool Modify(Hive hive, Change&& change) {
        Key* root = Load(hive);
        if (root == nullptr) {
            return false;
        }
        // A missing folder fails the change before anything in memory is touched. The listener
        // hears of it only when the hive was not already failing.
        if (!registry::PrepareFolder(folder)) {
            HiveState& state = hives[IndexOf(hive)];
            if (!std::exchange(state.failing, true) && writeFailureListener) {
                writeFailureListener(File(hive), FolderProblem());
            }
            return false;
        }
        // Nothing is marked and the writer is not woken for a change that did nothing.
        if (!change(*root)) {
            return false;
        }
        hives[IndexOf(hive)].unwritten = true;
        writerToWake = true;
        return true;
    }

    // Why the folder cannot take files, as an errno value.
    int FolderProblem() const {
        std::error_code error;
        if (!std::filesystem::exists(folder, error)) {
            return ENOENT;
        }
        // EACCES means it exists as a folder, ENOTDIR that something else holds the name. The
        // error_code overloads keep these checks from throwing, and a failing exists() counts as
        // missing.
        return std::filesystem::is_directory(folder, error) ? EACCES : ENOTDIR;
    }

    // Puts a copy of each changed hive on disk. The copies are taken under the lock, the files written
    // outside it, so readers and writers wait only for the copy; one write at a time keeps a later
    // copy from being overtaken by an earlier one.
    bool WriteChanges() {
        // Locks are taken as diskMutex, then mutex, and never the other way round.
        const std::lock_guard writing(diskMutex);
        std::array<std::optional<Key>, kHives.size()> copies;
        {
            const std::lock_guard lock(mutex);
            for (std::size_t index = 0; index < hives.size(); ++index) {
                if (hives[index].unwritten) {
                    // The copy is taken and the flag cleared together, so a change made after the
                    // copy sets unwritten again and is written next time.
                    copies[index] = hives[index].root;
                    hives[index].unwritten = false;
                }
            }
        }
        bool stored = true;
        for (std::size_t index = 0; index < copies.size(); ++index) {
            if (!copies[index]) {
                continue;
            }
            const std::filesystem::path file = folder / kHives[index].fileName;
            int error = 0;
            const bool written = registry::WriteFileDurably(
                file, registry::FormatHive(*copies[index], kHives[index].rootName), &error);
            WriteFailureListener toTell;
            {
                const std::lock_guard lock(mutex);
                HiveState& state = hives[index];
                if (!written) {
                    // A failed hive is marked again so the next run retries it. The listener is
                    // copied here and called below, outside `mutex`; diskMutex is still held.
                    state.unwritten = true;
                    if (!std::exchange(state.failing, true)) {
                        toTell = writeFailureListener;
                    }
                } else {
                    state.failing = false;
                }
            }
            if (!written) {
                stored = false;
            }
            if (toTell) {
                toTell(file, error);
            }
        }
        // False if any copied hive failed; true also when there was nothing to write.
        return stored;
    }

    bool WriteValue(Hive hive, std::string_view key, Value value, bool create) {
        // Writing what is there already changes nothing: the file is left alone.
        if (const Key* found = FindKey(hive, key)) {
            // Equal means the same type, bytes and number. Such a write returns before Modify, so
            // it succeeds even when the folder is gone and leaves unwritten and the listener
            // untouched.
            const Value* existing = found->FindValue(value.name);
            if (existing != nullptr && existing->type == value.type && existing->bytes == value.bytes &&
                existing->number == value.number) {
                return true;
            }
        }
        return Modify(hive, [&](Key& root) {
            // Without create, a missing key makes the change return false, so nothing is marked
            // and the write reports false.
            Key* target = create ? &registry::MakeKey(root, key) : registry::FindKey(root, key);
            if (target == nullptr) {
                return false;
            }
            target->SetValue(std::move(value));
            return true;
        });
    }

    const std::filesystem::path folder;
    std::mutex diskMutex; // taken before `mutex`
    std::mutex mutex;
    // Set by Modify and consumed by Noted, both under `mutex`.
    bool writerToWake = false; // a change since the writer was last told
    WriteFailureListener writeFailureListener;
    std::array<HiveState, kHives.size()> hives;
};

// The callback holds its own copy of impl_, so it does not depend on this object.
RegistryStore::RegistryStore(std::filesystem::path folder)
    : impl_(std::make_shared<Impl>(std::move(folder))),
      writer_(std::make_unique<registry::BackgroundWriter>([impl = impl_] { return impl->WriteChanges(); })) {
}

RegistryStore::~RegistryStore() {
    // The writer is destroyed first, then a last WriteChanges on this thread writes whatever is
    // still unwritten.
    writer_.reset();
    impl_->WriteChanges();
}

RegistryStore& RegistryStore::Instance() {
    // Built at the first call, below the XDG config home; later calls return the same store.
    static RegistryStore store(QuarnFolderBelow(XdgConfigHome()));
    return store;
}

bool RegistryStore::Flush() {
    // Writes synchronously on the calling thread and waits for any write already under way.
    return impl_->WriteChanges();
}

bool RegistryStore::Noted(bool result) {
    // Wakes the writer only when a Modify since the last wake marked a change, so a failed or
    // no-op change leaves it asleep. The result passes through unchanged.
    if (std::exchange(impl_->writerToWake, false)) {
        writer_->Changed();
    }
    return result;
}

const std::filesystem::path& RegistryStore::folder() const {
    return impl_->folder;
}

std::filesystem::path RegistryStore::File(Hive hive) const {
    return impl_->File(hive);
}

bool RegistryStore::Readable(Hive hive) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Load(hive) != nullptr;
}

std::optional<std::filesystem::path> RegistryStore::SetAside(Hive hive) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->hives[IndexOf(hive)].setAside;
}

void RegistryStore::SetWriteFailureListener(WriteFailureListener listener) {
    std::lock_guard lock(impl_->mutex);
    impl_->writeFailureListener = std::move(listener);
}

std::string RegistryStore::Refusal(Hive hive) const {
    std::lock_guard lock(impl_->mutex);
    // Load runs first, so a hive not yet tried gets its reason. Once a hive is loaded it is not
    // read again, and the last attempt's text stays.
    impl_->Load(hive);
    return impl_->hives[IndexOf(hive)].refusal;
}

bool RegistryStore::KeyExists(Hive hive, std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->FindKey(hive, key) != nullptr;
}

bool RegistryStore::CreateKey(Hive hive, std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    // An existing key succeeds without marking the hive.
    if (impl_->FindKey(hive, key) != nullptr) {
        return true;
    }
    return Noted(impl_->Modify(hive, [key](Key& root) {
        registry::MakeKey(root, key);
        return true;
    }));
}

bool RegistryStore::DeleteKey(Hive hive, std::string_view key) {
    // The path is split before locking; an empty path would name the root.
    const std::vector<std::string_view> names = registry::SplitKeyPath(key);
    if (names.empty()) {
        return false; // the root of a hive stays
    }
    std::lock_guard lock(impl_->mutex);
    return Noted(impl_->Modify(hive, [&](Key& root) {
        Key* parent = &root;
        // Walks to the parent of the last name. A missing part leaves parent null, the change
        // returns false, and nothing is marked.
        for (std::size_t index = 0; index + 1 < names.size() && parent != nullptr; ++index) {
            parent = parent->FindSubKey(names[index]);
        }
        return parent != nullptr && parent->RemoveSubKey(names.back());
    }));
}

bool RegistryStore::MoveKey(Hive hive, std::string_view from, std::string_view to) {
    const std::vector<std::string_view> source = registry::SplitKeyPath(from);
    const std::vector<std::string_view> target = registry::SplitKeyPath(to);
    if (source.empty() || target.empty()) {
        return false; // the root of a hive stays
    }
    // Refused when the source names, compared by NamesEqual, are a prefix of the target: moving
    // A\B to A\B\C, or to A\B itself.
    if (target.size() >= source.size() &&
        std::equal(source.begin(), source.end(), target.begin(), registry::NamesEqual)) {
        return false; // a key cannot go inside itself
    }
    std::string targetParent;
    // For a target X\Y\Z this builds "X\Y\", the parent that MakeKey finds or creates below.
    for (std::size_t index = 0; index + 1 < target.size(); ++index) {
        targetParent += std::string(target[index]) + "\\";
    }
    std::lock_guard lock(impl_->mutex);
    return impl_->Modify(hive, [&](Key& root) {
        // An existing target fails the move, with nothing changed.
        if (registry::FindKey(root, to) != nullptr) {
            return false;
        }
        Key* parent = &root;
        for (std::size_t index = 0; index + 1 < source.size() && parent != nullptr; ++index) {
            parent = parent->FindSubKey(source[index]);
        }
        const Key* found = parent == nullptr ? nullptr : parent->FindSubKey(source.back());
        if (found == nullptr) {
            return false;
        }
        // The copy is taken before RemoveSubKey, which destroys the key `found` points to; the
        // copy is then renamed and added under the target parent.
        Key moved = *found;
        parent->RemoveSubKey(source.back());
        moved.name = std::string(target.back());
        registry::MakeKey(root, targetParent).subKeys.push_back(std::move(moved));
        return true;
    });
}

std::vector<std::string> RegistryStore::SubKeyNames(Hive hive, std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> names;
    // Empty both for a missing key and for a hive that cannot be loaded.
    if (const Key* found = impl_->FindKey(hive, key)) {
        for (const Key& subKey : found->subKeys) {
            names.push_back(subKey.name);
        }
    }
    return names;
}

std::vector<std::string> RegistryStore::ValueNames(Hive hive, std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> names;
    if (const Key* found = impl_->FindKey(hive, key)) {
        for (const Value& value : found->values) {
            names.push_back(value.name);
        }
    }
    return names;
}

std::optional<RegType> RegistryStore::ValueType(Hive hive, std::string_view key,
                                                std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    const Key* found = impl_->FindKey(hive, key);
    const Value* value = found == nullptr ? nullptr : found->FindValue(name);
    // Reports any type, unlike the typed reads below.
    return value == nullptr ? std::nullopt : std::optional<RegType>(value->type);
}

std::optional<std::string> RegistryStore::ReadString(Hive hive, std::string_view key,
                                                     std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    const Value* value = impl_->FindValue(hive, key, name, RegType::String);
    // String and Binary values both keep their content in `bytes`; DWord values keep theirs in
    // `number`.
    return value == nullptr ? std::nullopt : std::optional<std::string>(value->bytes);
}

std::optional<std::uint32_t> RegistryStore::ReadDWord(Hive hive, std::string_view key,
                                                      std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    const Value* value = impl_->FindValue(hive, key, name, RegType::DWord);
    return value == nullptr ? std::nullopt : std::optional<std::uint32_t>(value->number);
}

std::optional<std::string> RegistryStore::ReadBinary(Hive hive, std::string_view key,
                                                     std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    const Value* value = impl_->FindValue(hive, key, name, RegType::Binary);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value->bytes);
}

bool RegistryStore::WriteString(Hive hive, std::string_view key, std::string_view name,
                                std::string_view value, bool create) {
    std::lock_guard lock(impl_->mutex);
    // The unused number is 0 here and the bytes are empty for a DWord, so these fields match
    // exactly in WriteValue's unchanged-value check.
    return Noted(impl_->WriteValue(hive, key,
                                   Value{std::string(name), RegType::String, std::string(value), 0}, create));
}

bool RegistryStore::WriteDWord(Hive hive, std::string_view key, std::string_view name, std::uint32_t value,
                               bool create) {
    std::lock_guard lock(impl_->mutex);
    return Noted(impl_->WriteValue(hive, key, Value{std::string(name), RegType::DWord, {}, value}, create));
}

bool RegistryStore::WriteBinary(Hive hive, std::string_view key, std::string_view name,
                                std::string_view bytes, bool create) {
    std::lock_guard lock(impl_->mutex);
    return Noted(impl_->WriteValue(hive, key,
                                   Value{std::string(name), RegType::Binary, std::string(bytes), 0}, create));
}

bool RegistryStore::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
    std::lock_guard lock(impl_->mutex);
    return Noted(impl_->Modify(hive, [&](Key& root) {
        Key* found = registry::FindKey(root, key);
        // False when the key or the value is missing, so nothing is marked.
        return found != nullptr && found->RemoveValue(name);
    }));
}

} // namespace quarn
