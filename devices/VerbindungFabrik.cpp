/*
 * Keeps one process-wide connection maker that is installed from outside, and makes new device
 * connections through it. The maker lives in a function-local static guarded by its own mutex.
 * VerbindungErzeugen copies the maker under the lock and calls the copy outside it, so a slow
 * maker does not hold the lock. Standard exceptions from the maker are turned into
 * EVerbindungOhneMittel. GespeicherteVerbindungen walks the device's numbered registry sub-keys
 * and restores one connection for each.
 */
#include "devices/VerbindungFabrik.h"

#include "devices/GeraetU.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "foundation/DebOutU.h"
#include "foundation/QuarnException.h"
#include "platform/Registry.h"

#include <mutex>
#include <utility>

namespace quarn {

namespace {

// Function-local statics are initialised on first use, and the language guarantees this happens
// once even with concurrent callers.
std::mutex& FabrikMutex() {
    static std::mutex mutex;
    return mutex;
}

TVerbindungFabrik& Fabrik() {
    static TVerbindungFabrik factory;
    return factory;
}

} // namespace

EVerbindungOhneMittel::EVerbindungOhneMittel(const std::string& what)
    : Exception("Keine Mittel für eine weitere Verbindung: " + what) {}

// Replaces any earlier maker. Installing an empty function makes VerbindungErzeugen throw
// QuarnException again.
void SetVerbindungFabrik(TVerbindungFabrik factory) {
    const std::lock_guard lock(FabrikMutex());
    Fabrik() = std::move(factory);
}

std::shared_ptr<IVerbindung> VerbindungErzeugen(const std::shared_ptr<TGeraet>& device) {
    TVerbindungFabrik factory;
    {
        const std::lock_guard lock(FabrikMutex());
        factory = Fabrik();
    }
    // An empty maker, whether never installed or installed empty, raises QuarnException, not
    // EVerbindungOhneMittel.
    if (!factory) {
        throw QuarnException("VerbindungFabrik", "VerbindungErzeugen", "Keine Verbindungen verfügbar.");
    }
    try {
        return factory(device);
    } catch (const EVerbindungOhneMittel&) {
        throw;
    } catch (const std::exception& error) {
        // Descriptors, threads or memory ran out (another program may hold them): this link only.
        throw EVerbindungOhneMittel(error.what());
    }
}

void GespeicherteVerbindungen(const std::shared_ptr<TGeraet>& device, std::string_view klasse,
                              const std::function<void(const std::shared_ptr<IVerbindung>&)>& uebernehmen) {
    // An empty key means nothing was saved for the device, so no connection is made.
    const std::string key = device->GetRegistryKey();
    if (key.empty()) {
        return;
    }
    RegistryStore& store = RegistryStore::Instance();
    for (const std::string& name : store.SubKeyNames(Hive::LocalMachine, key)) {
        // Only sub-keys whose names parse as numbers count; that number becomes the handle passed
        // to RestoreFromRegistry.
        const std::optional<int> handle = ZahlAusText(name);
        if (!handle) {
            continue;
        }
        // Made outside the try block, so an exception from the maker leaves this function and the
        // remaining sub-keys are not visited.
        const std::shared_ptr<IVerbindung> connection = VerbindungErzeugen(device);
        try {
            connection->RestoreFromRegistry(key, *handle);
        } catch (const std::exception& error) {
            DebOutObj(klasse, "Restore", std::string("FEHLER: ") + error.what());
            // A connection that fails to restore is released and not handed on, and the loop goes
            // on with the next sub-key.
            connection->Release();
            continue;
        }
        // Receives only connections that restored without an exception.
        uebernehmen(connection);
    }
}

} // namespace quarn
