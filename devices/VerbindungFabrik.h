#pragma once

#include "foundation/InterfacesU.h"
#include "platform/Exception.h"

#include <functional>
#include <memory>
#include <string_view>

namespace quarn {

class TGeraet;

// Devices make their connections through this: the connections subsystem, built on top of the devices,
// puts its maker in place at start. The device is not owned by the connection.
using TVerbindungFabrik = std::function<std::shared_ptr<IVerbindung>(const std::shared_ptr<TGeraet>& device)>;

// A link the program cannot take on now: a descriptor, a thread or memory for it failed. The device refuses
// that link and runs on. The text names what failed.
class EVerbindungOhneMittel : public Exception {
public:
    explicit EVerbindungOhneMittel(const std::string& what);
    std::string className() const override { return "EVerbindungOhneMittel"; }
};

void SetVerbindungFabrik(TVerbindungFabrik factory);
// A new connection of the device; throws QuarnException when no maker is in place and
// EVerbindungOhneMittel when the connection cannot be made.
std::shared_ptr<IVerbindung> VerbindungErzeugen(const std::shared_ptr<TGeraet>& device);

// The links the device saved under its registry key (numbered sub-keys), each restored into a new
// connection of the device and handed to `uebernehmen`. One that cannot be restored is traced under
// `klasse` and released.
void GespeicherteVerbindungen(const std::shared_ptr<TGeraet>& device, std::string_view klasse,
                              const std::function<void(const std::shared_ptr<IVerbindung>&)>& uebernehmen);

} // namespace quarn
