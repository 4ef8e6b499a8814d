#include "platform/DBusConnectionLimits.h"

#include "platform/DynamicLibrary.h"

namespace quarn {

bool RaiseReceivedSizeLimit(void* busConnection, long bytes) {
    if (busConnection == nullptr) {
        return false;
    }
    // Loaded already by the bus binding; opening it again only takes another reference.
    DynamicLibrary library;
    if (!library.Laden("libdbus-1.so.3")) {
        return false;
    }
    using SetLimit = void (*)(void*, long);
    auto* setLimit = reinterpret_cast<SetLimit>(library.Symbol("dbus_connection_set_max_received_size"));
    if (setLimit == nullptr) {
        return false;
    }
    setLimit(busConnection, bytes);
    return true;
}

} // namespace quarn
