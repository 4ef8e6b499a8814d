/*
 * Maps the position save and load callbacks onto a registry store: each section becomes a sub-key
 * of `key` and each identifier a value under it. The two tb functions create the key and then hand
 * these callbacks to the generic saver and loader.
 */
#include "toolbars/docks/TTKRegPositions.h"

#include "toolbars/docks/TTKSavedPositions.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace quarn {

namespace {

// A whole decimal number, blanks around it allowed, as a person or an older version might have typed it.
std::optional<int> NumberFromText(std::string_view text) {
    // Trims only spaces and tabs, then drops one leading plus sign; from_chars must use up the
    // rest. So " +7 " gives 7, while "12a", an empty value and numbers beyond int range give
    // nothing.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TTKPositionCallbacks RegistryPositionCallbacks(RegistryStore& store, Hive root, std::string key) {
    // The key is captured by value, so the callbacks stay usable after this returns. The store is
    // captured by reference and must outlive them.
    const auto sectionKey = [key](const std::string& section) { return key + "\\" + section; };
    TTKPositionCallbacks callbacks;
    callbacks.readInt = [&store, root, sectionKey](const std::string& section, const std::string& ident,
                                                   int defaultValue) {
        const std::string path = sectionKey(section);
        // A DWORD wins over text. Its bits are read as signed 32-bit, so 0xFFFFFFFF reads as -1,
        // matching writeInt. Text that does not parse gives the default.
        if (const auto dword = store.ReadDWord(root, path, ident)) {
            return static_cast<int>(static_cast<std::int32_t>(*dword));
        }
        if (const auto text = store.ReadString(root, path, ident)) {
            return NumberFromText(*text).value_or(defaultValue);
        }
        return defaultValue;
    };
    callbacks.readString = [&store, root, sectionKey](const std::string& section, const std::string& ident,
                                                      const std::string& defaultValue) {
        return store.ReadString(root, sectionKey(section), ident).value_or(defaultValue);
    };
    callbacks.writeInt = [&store, root, sectionKey](const std::string& section, const std::string& ident,
                                                    int value) {
        // A negative value is stored as its 32-bit pattern; for example, -1 becomes 0xFFFFFFFF.
        store.WriteDWord(root, sectionKey(section), ident, static_cast<std::uint32_t>(value));
    };
    callbacks.writeString = [&store, root, sectionKey](const std::string& section, const std::string& ident,
                                                       const std::string& value) {
        store.WriteString(root, sectionKey(section), ident, value);
    };
    return callbacks;
}

void tbRegSavePositions(QWidget& form, Hive root, std::string_view key, RegistryStore& store) {
    store.CreateKey(root, key);
    SaveDockablePositions(form, RegistryPositionCallbacks(store, root, std::string(key)));
}

void tbRegLoadPositions(QWidget& form, Hive root, std::string_view key, RegistryStore& store) {
    // Loading also creates the key. On a fresh key every "Rev" then reads 0, so each window keeps
    // its place.
    store.CreateKey(root, key);
    LoadDockablePositions(form, RegistryPositionCallbacks(store, root, std::string(key)));
}

} // namespace quarn
