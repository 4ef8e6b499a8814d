#pragma once

#include "platform/Registry.h"
#include "toolbars/docks/TTKDockTypes.h"

#include <string>
#include <string_view>

class QWidget;

namespace quarn {

// The four position callbacks over registry key `key` of `root`: a section is the sub-key of that name,
// an identifier its value. Numbers are DWORDs (negative ones as their 32-bit pattern); a number stored as
// text reads as that number; a value missing or unreadable otherwise reads as the caller's default.
TTKPositionCallbacks RegistryPositionCallbacks(RegistryStore& store, Hive root, std::string key);

// Saves or loads the positions of `form`'s dockable windows under `key` (created when missing).
void tbRegSavePositions(QWidget& form, Hive root, std::string_view key,
                        RegistryStore& store = RegistryStore::Instance());
void tbRegLoadPositions(QWidget& form, Hive root, std::string_view key,
                        RegistryStore& store = RegistryStore::Instance());

} // namespace quarn
