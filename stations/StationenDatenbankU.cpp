/*
 * The station database: one globally registered instance opens the compound file in an owner-only
 * folder, rebuilding it when asked or when it turns out damaged, and hands out counted entries
 * keyed by upper-case call sign. Entries live in the shared core's cache; each handle's deleter
 * erases its slot under the core's lock once the last reference goes, unless a newer handle was
 * issued meanwhile. A worker thread, woken through the file's change listener, commits shortly
 * after changes; Flush and the destructor commit directly. Lookups return null while the file is
 * not open.
 */
#include "stations/StationenDatenbankU.h"

#include "foundation/DebOutU.h"
#include "foundation/FileUtilsU.h"
#include "foundation/GlobalU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SpeicherfehlerU.h"
#include "platform/Codepage.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"
#include "platform/WaitForAny.h"
#include "stations/StationenDatenbankCore.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace quarn {
namespace {

constexpr const char* kUnit = "StationenDatenbankU";
constexpr std::string_view kClass = "TStationenDatenbank";

// At most one live database: the constructor claims this with a compare-exchange, the destructor
// and a failed construction clear it again.
std::atomic<TStationenDatenbank*> gInstance{nullptr};

// Deleter of every handed-out handle. It holds the core by shared_ptr, so it still works after the
// database object is gone; erasing the slot destroys the entry through its unique_ptr.
void Release(const std::shared_ptr<TStationenDatenbankCore>& core, const std::string& call,
             const TStationenDatenbankEintrag* entry) noexcept {
    try {
        Locker lock(core->lock);
        const auto slot = core->cache.find(call);
        // A lookup may have handed the entry out again after our count reached zero: then the newer
        // handle decides.
        if (slot != core->cache.end() && slot->second.entry.get() == entry && slot->second.handle.expired()) {
            core->cache.erase(slot);
        }
    } catch (...) {
        // A deleter must not throw.
    }
}

// Reason text for the operator: a full medium gets the ENOSPC wording, any other storage error its
// StgError name, and anything else its what() text.
QString CommitFailureReason(const std::exception& error) {
    if (const auto* storage = dynamic_cast<const EStorageError*>(&error)) {
        if (storage->error() == StgError::MediumFull) {
            return SpeicherGrund(ENOSPC);
        }
        return QString::fromLatin1(StgErrorName(storage->error()));
    }
    return QString::fromUtf8(error.what());
}

// A write that fails is told to the operator at once, once for each run of failures: the changes stay
// in memory and the next write tries again.
void CommitNow(TStationenDatenbankCore& core, const char* method) {
    try {
        core.file->Commit();
        core.commitFailing = false;
    } catch (const std::exception& error) {
        DebOutObj(kClass, method, std::string("FEHLER: ") + error.what());
        if (!core.commitFailing.exchange(true)) {
            MeldeSpeicherfehler(
                QCoreApplication::translate("SpeicherfehlerU", kStationenNichtGespeichert)
                    .arg(QString::fromStdString(core.file->FileName().string()), CommitFailureReason(error)));
        }
        // Rethrown so that each caller decides: the worker swallows it, Flush translates storage
        // errors.
        throw;
    }
}

// Writes the file shortly after changes, so that many changes cost one write and an abrupt end loses
// at most the last moments.
void FlusherBody(Thread& thread, TStationenDatenbankCore& core, std::chrono::milliseconds delay) {
    // WaitForAny returns the index of the event that fired: 0 stop, 1 quit, 2 changed.
    const auto delayMs = static_cast<std::uint32_t>(delay.count());
    for (;;) {
        const int woken = WaitForAny({thread.StopEvent(), QuitEvent(), core.changed}, kInfinite);
        // A stop ends the worker without committing; the destructor does the final commit itself.
        if (woken == 0) {
            return;
        }
        // After a change, further changes within the delay share one commit; a stop or quit cuts
        // the wait short and the commit still follows. With a delay of 0 the commit is immediate.
        if (woken == 2 && delayMs > 0) {
            WaitForAny({thread.StopEvent(), QuitEvent()}, delayMs);
        }
        try {
            CommitNow(core, "Flush");
        } catch (const std::exception&) {
            // Kept for the next change or the final write at shut-down.
        }
        // On quit one last commit is made, then the worker ends.
        if (woken == 1) {
            return;
        }
    }
}

// The single key form for cache slots and storage names alike.
std::string UpperCall(std::string_view call) {
    return Cp1252UpperCase(call);
}

} // namespace

std::shared_ptr<IStationenDatenbankEintrag> HandOut(const std::shared_ptr<TStationenDatenbankCore>& core,
                                                    const std::string& call,
                                                    TStationenDatenbankCore::Slot& slot) {
    // The handle does not own the entry: the slot's unique_ptr does, and the deleter only reports
    // the release. The captured core keeps the cache alive as long as any handle exists.
    std::shared_ptr<TStationenDatenbankEintrag> handle(
        slot.entry.get(), [core, call](TStationenDatenbankEintrag* entry) { Release(core, call, entry); });
    // The weak reference lets later lookups share this live handle instead of starting a second
    // count whose release could erase the slot too early.
    slot.handle = handle;
    return handle;
}

TStationenDatenbank* StationenDatenbank() {
    return gInstance.load(std::memory_order_acquire);
}

void FlushStationenDatenbank() noexcept {
    if (TStationenDatenbank* database = StationenDatenbank()) {
        try {
            database->Flush();
        } catch (...) {
            // Traced by Flush; an exit path has nothing better to do.
        }
    }
}

// Example: folder /a/Database gives /a/Database/Stations.qvd.
std::filesystem::path TStationenDatenbank::DatabaseFile(const std::filesystem::path& folder) {
    return folder / "Stations.qvd";
}

// Example: /a/Database/Stations.qvd gives /a/Database/Stations.qvdchk, the rebuild's temporary
// file.
std::filesystem::path TStationenDatenbank::CheckFile(const std::filesystem::path& fileName) {
    return std::filesystem::path(fileName).replace_extension(".qvdchk");
}

TStationenDatenbank::TStationenDatenbank(bool check, TStationenDatenbankOptions options)
    : options_(std::move(options)), core_(std::make_shared<TStationenDatenbankCore>()) {
    TStationenDatenbank* expected = nullptr;
    // A second live instance trips the assertion.
    QUARN_ASSERT(gInstance.compare_exchange_strong(expected, this), kUnit);
    try {
        Open(check);
    } catch (...) {
        // Released again so that a later attempt can register.
        gInstance.store(nullptr);
        throw;
    }
}

void TStationenDatenbank::Open(bool check) {
    DebOutObj(kClass, "Create", "begin...");
    std::filesystem::path folder = options_.folder.empty() ? AppDataFolder() / "Database" : options_.folder;
    // The folder holds the passwords: only the owner may look inside, and nobody else may put links
    // there.
    if (const OwnFolder own = OwnFolder::Open(folder, true); !own.Usable()) {
        // No refusals means the folder could not be opened at all: its errno is reported, or
        // EACCES when none was recorded; otherwise the first refusal is traced and access is
        // denied.
        if (own.Refusals().empty()) {
            ThrowOpenFailure(StgErrorFromErrno(own.Error() != 0 ? own.Error() : EACCES));
        }
        DebOutObj(kClass, "Create", "FEHLER: " + *own.Refusal());
        ThrowOpenFailure(StgErrorFromErrno(EACCES));
    }
    fileName_ = DatabaseFile(folder);

    // The legacy file is taken over only when no database exists yet; a failed move is silent and
    // a new empty file is created below.
    if (!NameTaken(fileName_)) {
        const std::filesystem::path legacy =
            options_.legacyFile.empty() ? DefaultLegacyFile() : options_.legacyFile;
        std::filesystem::path destination = fileName_;
        if (!legacy.empty() && NameTaken(legacy) && MoveFileKio(legacy, destination, false)) {
            DebOutObj(kClass, "Create", "taken over: " + legacy.string());
        }
    }
    if (check) {
        DoCheck(fileName_, options_);
    }

    std::unique_ptr<CompoundFile> file;
    try {
        if (NameTaken(fileName_)) {
            try {
                // Only the two damage errors are caught here; any other storage error reaches the
                // outer handler and ThrowOpenFailure.
                file = CompoundFile::Open(fileName_);
            } catch (const EStorageError& failure) {
                const bool damaged = failure.error() == StgError::FileAlreadyExists ||
                                     failure.error() == StgError::DocfileCorrupt;
                if (!damaged) {
                    throw;
                }
            }
            // DoCheck moves the damaged file aside and leaves the rebuilt one under the same name,
            // which is then opened normally.
            if (!file) {
                // A damaged file: the rebuild keeps what can be read of it and the file itself aside.
                DoCheck(fileName_, options_);
                file = CompoundFile::Open(fileName_);
            }
        } else {
            file = CompoundFile::Create(fileName_, false);
        }
    } catch (const EStorageError& failure) {
        DebOutObj(kClass, "Create", failure.what());
        ThrowOpenFailure(failure.error());
    }

    Locker lock(core_->lock);
    core_->root = file->Root();
    core_->root->DestroyElement("[ alle ]");
    Event* changed = &core_->changed;
    // The listener captures the event's address inside the core; the destructor clears the
    // listener before the file goes.
    file->SetChangeListener([changed] { changed->Set(); });
    core_->file = std::move(file);
    core_->open = true;
    const std::chrono::milliseconds delay = options_.flushDelay;
    // The worker holds the core only while it runs, so that the core does not keep itself alive.
    const std::weak_ptr<TStationenDatenbankCore> weakCore = core_;
    core_->flusher = std::make_unique<Thread>("StationenDatenbank", [weakCore, delay](Thread& thread) {
        if (const auto core = weakCore.lock()) {
            FlusherBody(thread, *core, delay);
        }
    });
    core_->flusher->Start();
    DebOutObj(kClass, "Create", "end.");
}

TStationenDatenbank::~TStationenDatenbank() {
    DebOutObj(kClass, "Destroy", "begin...");
    // The worker is stopped before the final commit below; if it has not ended after 5000 ms, that
    // is traced and shut-down goes on regardless.
    if (core_->flusher) {
        core_->flusher->RequestStop();
        if (!core_->flusher->Join(5000)) {
            DebOutObj(kClass, "Destroy", "FEHLER: flush thread did not end");
        }
    }
    {
        Locker lock(core_->lock);
        if (core_->open) {
            try {
                CommitNow(*core_, "Destroy");
            } catch (const std::exception&) {
                // Traced; the file keeps its last committed state.
            }
            // Order matters: the listener, then the file, then the root; `open` false makes every
            // later call on the shared core a no-op.
            core_->file->SetChangeListener({});
            core_->file.reset();
            core_->root.reset();
            core_->open = false;
        }
    }
    gInstance.store(nullptr);
    DebOutObj(kClass, "Destroy", "end.");
}

std::shared_ptr<IStationenDatenbankEintrag> TStationenDatenbank::GetEintrag(std::string_view call) {
    const std::string key = UpperCall(call);
    try {
        Locker lock(core_->lock);
        if (!core_->open) {
            return nullptr;
        }
        // A slot with an expired handle still holds its entry while the old deleter waits for the
        // lock; handing it out again makes that deleter leave the slot alone.
        if (const auto slot = core_->cache.find(key); slot != core_->cache.end()) {
            if (auto handle = slot->second.handle.lock()) {
                return handle;
            }
            return HandOut(core_, key, slot->second);
        }
        std::shared_ptr<IStorage> storage = core_->root->OpenStorage(key);
        // A call sign without a storage is no station: null, and nothing is cached.
        if (!storage) {
            return nullptr;
        }
        auto& slot = core_->cache[key];
        slot.entry = std::make_unique<TStationenDatenbankEintrag>(key, std::move(storage));
        return HandOut(core_, key, slot);
    } catch (const std::exception& error) {
        DebOutObj(kClass, "GetEintrag", std::string("FEHLER: ") + error.what());
        return nullptr;
    }
}

std::shared_ptr<IStationenDatenbankEintrag> TStationenDatenbank::FindEintrag(std::string_view call,
                                                                             bool baseCall) {
    // Example: "DL1ABC" tries "DL1ABC-0" and then its StripSSID form; "DL1ABC-5" tries itself and
    // its StripSSID form only when baseCall is set.
    const bool hasSsid = call.find('-') != std::string_view::npos;
    const std::string candidate = hasSsid ? std::string(call) : std::string(call) + "-0";
    if (auto entry = GetEintrag(candidate)) {
        return entry;
    }
    if (baseCall || !hasSsid) {
        return GetEintrag(StripSSID(call));
    }
    return nullptr;
}

std::shared_ptr<IStationenDatenbankEintrag> TStationenDatenbank::CreateEintrag(std::string_view call) {
    const std::string key = UpperCall(call);
    try {
        Locker lock(core_->lock);
        if (!core_->open) {
            return nullptr;
        }
        // A station in use is emptied in place: a second live object would later write its old data back.
        if (const auto slot = core_->cache.find(key); slot != core_->cache.end()) {
            slot->second.entry->Empty();
            if (auto handle = slot->second.handle.lock()) {
                return handle;
            }
            return HandOut(core_, key, slot->second);
        }
        // A call sign not in the cache gets a new storage; an existing one on disk is left to
        // CreateStorage's own rules.
        std::shared_ptr<IStorage> storage = core_->root->CreateStorage(key);
        auto& slot = core_->cache[key];
        slot.entry = std::make_unique<TStationenDatenbankEintrag>(key, std::move(storage));
        DebOutObj(kClass, "CreateEintrag", key + " ok.");
        return HandOut(core_, key, slot);
    } catch (const std::exception& error) {
        DebOutObj(kClass, "CreateEintrag", key + " FEHLER: " + error.what());
        return nullptr;
    }
}

bool TStationenDatenbank::DeleteEintrag(std::string_view call) {
    const std::string key = UpperCall(call);
    Locker lock(core_->lock);
    if (!core_->open) {
        return false;
    }
    if (const auto slot = core_->cache.find(key); slot != core_->cache.end()) {
        // A station still in use is refused with false rather than deleted under its holders.
        if (!slot->second.handle.expired()) {
            return false;
        }
        core_->cache.erase(slot); // its deleter is still on the way; it will find nothing left to do
    }
    // The result is the storage's own answer on whether the element went.
    return core_->root->DestroyElement(key);
}

bool TStationenDatenbank::GetRufzeichenListe(std::vector<std::string>& list) {
    list.clear();
    Locker lock(core_->lock);
    if (!core_->open) {
        // A closed database gives an empty list and still reports success.
        return true;
    }
    for (StgElement& element : core_->root->EnumElements()) {
        list.push_back(std::move(element.name));
    }
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        const std::string upperA = Cp1252UpperCase(a);
        const std::string upperB = Cp1252UpperCase(b);
        // Case-insensitive order with byte order as tie-break, so "DL1A" comes before "dl1a" and
        // the order is fixed.
        return upperA != upperB ? upperA < upperB : a < b;
    });
    return true;
}

bool TStationenDatenbank::GetPasswortListe(const IStationenDatenbankEintrag& entry,
                                           std::vector<std::string>& list) {
    list.clear();
    const std::shared_ptr<IStorage> storage = entry.GetStorage();
    // An entry without a storage yields false and an empty list.
    if (!storage) {
        return false;
    }
    Locker lock(core_->lock);
    for (StgElement& element : storage->EnumElements()) {
        // Shorter names cannot be split into own call, kind and method.
        if (!element.isStorage && element.name.size() >= 4 && element.name[0] == kPasswortPrefix) {
            list.push_back(std::move(element.name));
        }
    }
    return true;
}

void TStationenDatenbank::Flush() {
    Locker lock(core_->lock);
    if (!core_->open) {
        return;
    }
    try {
        CommitNow(*core_, "Flush");
    } catch (const EStorageError& error) {
        // Only storage errors are translated, carrying their StgError name; other exceptions pass
        // through unchanged.
        throw EStationenDatenbank(std::string("Flush: ") + StgErrorName(error.error()));
    }
}

const std::filesystem::path& TStationenDatenbank::FileName() const {
    return fileName_;
}

} // namespace quarn
