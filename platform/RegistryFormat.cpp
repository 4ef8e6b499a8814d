/*
 * Turns a hive's key tree into its text file and back. FormatHive writes the magic line and a
 * comment line, then one section per key, depth-first, each with its values before its sub-keys.
 * ParseHive hands the text to a Parser that reads it line by line and requires the magic line
 * before anything but blank and comment lines. The Parser sends each value line to the key named
 * by the last section line and stops at the first bad line, giving its number. Quoted text,
 * key-name escapes and hex pairs are written only in forms the parser accepts.
 */
#include "platform/RegistryFormat.h"

#include "platform/HexDigit.h"

#include <algorithm>
#include <cstdio>

namespace quarn::registry {
namespace {

// The first line that is neither blank nor a comment must be exactly this. A text with no such
// line at all parses as an empty hive.
constexpr std::string_view kMagic = "QUARN REGISTRY 1";
// Written as the second line of every file; the parser skips it like any other line starting with
// ";", so editing or dropping it changes nothing.
constexpr std::string_view kComment =
    "; Bytes of Windows-1252: \\\\, \\\" and \\xHH in quotes, %HH in key names.";
// Lower-case digits only, so byte 0xA7 is written "a7".
constexpr std::string_view kDigits = "0123456789abcdef";

// Always two digits, high nibble first: byte 10 becomes "0a" and 255 becomes "ff".
void AppendHexByte(std::string& out, std::uint8_t byte) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

// Two hex digits at `text[at]`, or -1.
int HexByteAt(std::string_view text, std::size_t at) {
    // The length test comes first, so text[at + 1] is never read past the end.
    if (at + 2 > text.size()) {
        return -1;
    }
    const int high = HexDigitValue(text[at]);
    const int low = HexDigitValue(text[at + 1]);
    // For "7f" this gives 7 * 16 + 15 = 127; a non-digit in either place gives -1.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Printable ASCII from space to "~". Tab, other control bytes, DEL (0x7F) and every byte from 0x80
// up are not plain and get escaped.
bool IsPlain(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}

void AppendQuoted(std::string& out, std::string_view bytes) {
    out.push_back('"');
    for (const char raw : bytes) {
        const auto byte = static_cast<std::uint8_t>(raw);
        // Quote and backslash are plain but must be escaped, else a quote would end the text
        // early: a"b is written "a\"b".
        if (raw == '"' || raw == '\\') {
            out.push_back('\\');
            out.push_back(raw);
        } else if (IsPlain(byte)) {
            out.push_back(raw);
        } else {
            // Any other byte goes as four characters: a line feed (10) becomes \x0a, so a value
            // never breaks its line.
            out.append("\\x");
            AppendHexByte(out, byte);
        }
    }
    out.push_back('"');
}

// A "\" inside a name is escaped too: written raw it would split the name in two when read back.
void AppendKeyName(std::string& out, std::string_view name) {
    for (const char raw : name) {
        const auto byte = static_cast<std::uint8_t>(raw);
        // "%" is the escape sign itself and "[" and "]" bound the section, so they are escaped
        // like non-plain bytes: the name 50% is written 50%25.
        if (IsPlain(byte) && raw != '%' && raw != '[' && raw != ']' && raw != '\\') {
            out.push_back(raw);
        } else {
            out.push_back('%');
            AppendHexByte(out, byte);
        }
    }
}

void AppendValue(std::string& out, const Value& value) {
    // The empty name, the default value, is written as a bare @; every other name goes quoted.
    if (value.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, value.name);
    }
    out.push_back('=');
    switch (value.type) {
    case RegType::String:
        AppendQuoted(out, value.bytes);
        break;
    case RegType::DWord: {
        char number[16];
        // Eight zero-padded hex digits: 8 gives dword:00000008. The 16-byte buffer holds these 14
        // characters plus the NUL.
        std::snprintf(number, sizeof number, "dword:%08x", static_cast<unsigned>(value.number));
        out.append(number);
        break;
    }
    case RegType::Binary:
        out.append("hex:");
        // Pairs joined by commas with no blanks: bytes 2 and 1 give hex:02,01. No bytes give a
        // bare hex:, which the parser reads back as an empty binary value.
        for (std::size_t index = 0; index < value.bytes.size(); ++index) {
            if (index > 0) {
                out.push_back(',');
            }
            AppendHexByte(out, static_cast<std::uint8_t>(value.bytes[index]));
        }
        break;
    }
    out.push_back('\n');
}

// Each key's section is preceded by a blank line and written even when the key has no values.
// Recursing with the path extended by "\" and the escaped name puts HKEY_CURRENT_USER\Software
// before HKEY_CURRENT_USER\Software\Velmoor.
void AppendKey(std::string& out, const Key& key, const std::string& path) {
    out.append("\n[").append(path).append("]\n");
    for (const Value& value : key.values) {
        AppendValue(out, value);
    }
    for (const Key& subKey : key.subKeys) {
        std::string subPath = path + '\\';
        AppendKeyName(subPath, subKey.name);
        AppendKey(out, subKey, subPath);
    }
}

// Reads one hive text in a single pass. rest_ marks where the next line starts, line_ holds the
// current trimmed line, number_ counts lines for error messages, and root_ collects the tree that
// Run returns. line_ points into text_, so the text must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, std::string_view rootName) : text_(text), rootName_(rootName) {}

    // section stays null until the first section line, so a value before any section fails. Every
    // check returns at once through Fail, so a partly read tree is never returned.
    std::optional<Key> Run(std::string* error) {
        bool sawMagic = false;
        Key* section = nullptr;
        while (NextLine()) {
            if (line_.empty() || line_.front() == ';') {
                continue;
            }
            if (!sawMagic) {
                if (line_ != kMagic) {
                    return Fail(error, "not a registry file");
                }
                sawMagic = true;
            } else if (line_.front() == '[') {
                section = ParseSection();
                if (section == nullptr) {
                    return Fail(error, "bad section");
                }
            } else if (section == nullptr) {
                return Fail(error, "value outside a section");
            } else if (!ParseValue(*section)) {
                return Fail(error, "bad value");
            }
        }
        return std::move(root_);
    }

private:
    // The last line need not end in a newline: find gives npos, which is clamped to the size, and
    // rest_ then lies past the end, so the next call returns false. Blanks, tabs and CR are
    // trimmed from both ends, so "  [X]\r" reads as "[X]".
    bool NextLine() {
        if (rest_ >= text_.size()) {
            return false;
        }
        const std::size_t end = std::min(text_.find('\n', rest_), text_.size());
        line_ = text_.substr(rest_, end - rest_);
        rest_ = end + 1;
        ++number_;
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!line_.empty() && blank(line_.back())) {
            line_.remove_suffix(1);
        }
        while (!line_.empty() && blank(line_.front())) {
            line_.remove_prefix(1);
        }
        return true;
    }

    std::optional<Key> Fail(std::string* error, const char* reason) const {
        if (error != nullptr) {
            *error = "line " + std::to_string(number_) + ": " + reason;
        }
        return std::nullopt;
    }

    // Splits the text between the brackets at each "\" and unescapes each part. The first part
    // must match the root name under NamesEqual, and the rest are walked down from root_ through
    // SubKey. An empty part, as in "[]", a doubled "\" or a trailing "\", makes the section bad.
    Key* ParseSection() {
        if (line_.size() < 2 || line_.back() != ']') {
            return nullptr;
        }
        std::string_view path = line_.substr(1, line_.size() - 2);
        Key* key = nullptr;
        while (true) {
            const std::size_t separator = path.find('\\');
            const auto name = UnescapeKeyName(path.substr(0, separator));
            if (!name) {
                return nullptr;
            }
            if (key == nullptr) {
                if (!NamesEqual(*name, rootName_)) {
                    return nullptr;
                }
                key = &root_;
            } else {
                key = &key->SubKey(*name);
            }
            // Only the last part has no separator after it, which ends the walk.
            if (separator == std::string_view::npos) {
                return key;
            }
            path.remove_prefix(separator + 1);
        }
    }

    // "%" followed by two hex digits becomes that byte, so 50%25 reads as 50%. A "%" without two
    // hex digits after it rejects the name; any other byte is kept as it is.
    static std::optional<std::string> UnescapeKeyName(std::string_view escaped) {
        if (escaped.empty()) {
            return std::nullopt;
        }
        std::string name;
        for (std::size_t at = 0; at < escaped.size(); ++at) {
            if (escaped[at] != '%') {
                name.push_back(escaped[at]);
                continue;
            }
            const int byte = HexByteAt(escaped, at + 1);
            if (byte < 0) {
                return std::nullopt;
            }
            name.push_back(static_cast<char>(byte));
            // Skips the two digits; the loop's own increment then steps past the second.
            at += 2;
        }
        return name;
    }

    // A quoted text starting at `at`; `at` ends after the closing quote.
    std::optional<std::string> ParseQuoted(std::size_t& at) const {
        if (at >= line_.size() || line_[at] != '"') {
            return std::nullopt;
        }
        std::string bytes;
        for (++at; at < line_.size(); ++at) {
            const char c = line_[at];
            if (c == '"') {
                ++at;
                return bytes;
            }
            // Unescaped bytes are taken as they stand, even ones the writer would escape.
            if (c != '\\') {
                bytes.push_back(c);
                continue;
            }
            if (at + 1 >= line_.size()) {
                return std::nullopt;
            }
            // After a backslash only \\, \" and \x with two hex digits are accepted. Any other
            // escape, or a backslash that ends the line, fails the value.
            const char escaped = line_[++at];
            if (escaped == '\\' || escaped == '"') {
                bytes.push_back(escaped);
            } else if (escaped == 'x' && HexByteAt(line_, at + 1) >= 0) {
                bytes.push_back(static_cast<char>(HexByteAt(line_, at + 1)));
                at += 2;
            } else {
                return std::nullopt;
            }
        }
        // The line ended before a closing quote.
        return std::nullopt;
    }

    // The name is @ or quoted, and "=" must follow it directly, with no blanks in between. The
    // start of the data picks the type: "Channels"=dword:00000008 gives a DWord of 8.
    bool ParseValue(Key& section) {
        Value value;
        std::size_t at = 0;
        if (line_.front() == '@') {
            at = 1;
        } else if (auto name = ParseQuoted(at)) {
            value.name = std::move(*name);
        } else {
            return false;
        }
        if (at >= line_.size() || line_[at] != '=') {
            return false;
        }
        const std::string_view data = line_.substr(at + 1);
        if (data.starts_with('"')) {
            // end indexes line_, not data, so ParseQuoted starts at the opening quote; the string
            // must then end exactly at the line's end.
            std::size_t end = at + 1;
            auto text = ParseQuoted(end);
            if (!text || end != line_.size()) {
                return false;
            }
            value.type = RegType::String;
            value.bytes = std::move(*text);
        } else if (data.starts_with("dword:")) {
            const std::string_view digits = data.substr(6);
            // No digits is bad. At most eight digits keep the number within 32 bits, since
            // ffffffff is 4294967295.
            if (digits.empty() || digits.size() > 8) {
                return false;
            }
            value.type = RegType::DWord;
            for (const char digit : digits) {
                if (HexDigitValue(digit) < 0) {
                    return false;
                }
                // Shift and add per digit: "1a" gives 1 * 16 + 10 = 26.
                value.number = value.number * 16 + static_cast<std::uint32_t>(HexDigitValue(digit));
            }
        } else if (data.starts_with("hex:")) {
            value.type = RegType::Binary;
            if (!ParseHexList(data.substr(4), value.bytes)) {
                return false;
            }
        } else {
            return false;
        }
        // The value goes to the current section through SetValue, even when its name was already
        // seen in this section.
        section.SetValue(std::move(value));
        return true;
    }

    // "00,ff, 1a": pairs of hex digits separated by commas, blanks allowed after a comma.
    static bool ParseHexList(std::string_view list, std::string& bytes) {
        // The comma test depends on the bytes already read, so the first pair needs no comma and a
        // leading comma fails. An empty list succeeds with no bytes, and "00,ff" yields 0 and 255.
        std::size_t at = 0;
        while (at < list.size()) {
            if (!bytes.empty()) {
                if (list[at] != ',') {
                    return false;
                }
                ++at;
                while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) {
                    ++at;
                }
            }
            const int byte = HexByteAt(list, at);
            if (byte < 0) {
                return false;
            }
            bytes.push_back(static_cast<char>(byte));
            at += 2;
        }
        return true;
    }

    std::string_view text_;
    std::string_view rootName_;
    std::size_t rest_ = 0;
    std::size_t number_ = 0;
    std::string_view line_;
    Key root_;
};

} // namespace

// The root's section appears only when the root holds values, while its sub-keys get sections in
// any case. rootName is written as it is and the names below it are escaped. A root with neither
// values nor sub-keys yields just the magic and comment lines, which ParseHive reads back as an
// empty hive.
std::string FormatHive(const Key& root, std::string_view rootName) {
    std::string out;
    out.append(kMagic).append("\n").append(kComment).append("\n");
    if (!root.values.empty()) {
        out.append("\n[").append(rootName).append("]\n");
        for (const Value& value : root.values) {
            AppendValue(out, value);
        }
    }
    for (const Key& subKey : root.subKeys) {
        std::string path(rootName);
        path.push_back('\\');
        AppendKeyName(path, subKey.name);
        AppendKey(out, subKey, path);
    }
    return out;
}

// A new Parser for each call, so no state carries over from one text to the next.
std::optional<Key> ParseHive(std::string_view text, std::string_view rootName, std::string* error) {
    return Parser(text, rootName).Run(error);
}

} // namespace quarn::registry
