// The hive text both ways: whatever the reader accepts, the writer writes back so that it reads the same.
#include "platform/RegistryFormat.h"
#include "platform/RegistryTree.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>

namespace quarn::registry {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// Compares two trees in order, so value and subkey order must survive the round trip. All four
// value fields are compared whatever the type. The reader must therefore leave number alone for
// String and Binary values, and bytes alone for DWord values, as Fill does.
bool SameKey(const Key& left, const Key& right) {
    if (left.name != right.name || left.values.size() != right.values.size() ||
        left.subKeys.size() != right.subKeys.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.values.size(); ++index) {
        const Value& a = left.values[index];
        const Value& b = right.values[index];
        if (a.name != b.name || a.type != b.type || a.bytes != b.bytes || a.number != b.number) {
            return false;
        }
    }
    for (std::size_t index = 0; index < left.subKeys.size(); ++index) {
        if (!SameKey(left.subKeys[index], right.subKeys[index])) {
            return false;
        }
    }
    return true;
}

// Random trees whose names and texts lean on the bytes the format has to escape.
class RandomHive {
public:
    explicit RandomHive(std::uint32_t seed) : random_(seed) {}

    Key Tree() {
        Key root;
        Fill(root, 0);
        return root;
    }

    std::mt19937& Engine() { return random_; }

private:
    // Draws uniformly from 0 to bound - 1. Bound must be at least 1, or the distribution gets an
    // empty range.
    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    char Byte() {
        // The sv suffix keeps the embedded zero byte inside the view; a plain literal would end
        // the view at that byte.
        static constexpr std::string_view kSpecial = "\\%[]\"@=;# \t\r\n\x7F\x80\xE4\xC4\xFF\0aAxX5c,:"sv;
        // One draw in three is any of the 256 byte values; the others come from kSpecial.
        if (Below(3) == 0) {
            return static_cast<char>(Below(256));
        }
        return kSpecial[static_cast<std::size_t>(Below(static_cast<int>(kSpecial.size())))];
    }

    std::string Text(int minimum, int maximum) {
        std::string text;
        // The length is uniform over minimum..maximum inclusive, so Text(1, 6) yields 1 to 6
        // bytes.
        const int length = minimum + Below(maximum - minimum + 1);
        for (int index = 0; index < length; ++index) {
            text.push_back(Byte());
        }
        return text;
    }

    // Each key gets zero to four values. Keys above depth 3 also get zero to three subkeys, so
    // subkeys nest at most three levels below the root.
    void Fill(Key& key, int depth) {
        for (int count = Below(5); count > 0; --count) {
            Value value;
            // One value in six gets the empty name; the rest get 1 to 6 random bytes.
            value.name = Below(6) == 0 ? std::string() : Text(1, 6);
            switch (Below(3)) {
            case 0:
                value.type = RegType::String;
                value.bytes = Text(0, 12);
                break;
            case 1:
                value.type = RegType::DWord;
                // Takes the engine's full 32-bit output, so any DWord, including 0 and 0xFFFFFFFF,
                // can occur.
                value.number = static_cast<std::uint32_t>(random_());
                break;
            default:
                value.type = RegType::Binary;
                value.bytes = Text(0, 8);
                break;
            }
            key.SetValue(std::move(value));
        }
        if (depth >= 3) {
            return;
        }
        for (int count = Below(4); count > 0; --count) {
            // The subkey is filled through the reference SubKey returns, so the tree is built in
            // place.
            Fill(key.SubKey(Text(1, 6)), depth + 1);
        }
    }

    std::mt19937 random_;
};

TEST(RegistryFormatTest, AnyTreeReadsBackAsItWasWritten) {
    // The fixed seed makes every round reproducible; the round number and text in a failure
    // message are enough to find it again.
    RandomHive hives(20261213);
    for (int round = 0; round < 2000; ++round) {
        const Key tree = hives.Tree();
        const std::string text = FormatHive(tree, kRoot);
        std::string error;
        // error is filled only when the reader rejects the text, and it is shown in the failure
        // message.
        const std::optional<Key> read = ParseHive(text, kRoot, &error);
        ASSERT_TRUE(read) << "round " << round << ", " << error << ":\n" << text;
        ASSERT_TRUE(SameKey(*read, tree)) << "round " << round << ":\n" << text;
    }
}

// Texts a hand may have made: a written hive with bytes changed, dropped or doubled. What still reads
// must be written back the same however often it goes round.
TEST(RegistryFormatTest, WhatTheReaderAcceptsIsWrittenBackStably) {
    // Trees and edits draw from the same engine, so this one seed fixes the whole sequence.
    RandomHive hives(52);
    std::mt19937& random = hives.Engine();
    // Yields 0 to bound - 1. Callers never pass 0, because the edit loop stops once the text is
    // empty.
    const auto below = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    static constexpr std::string_view kEdits = "\\%[]\"x5cC0 \t\r\n;@=,:";
    // What a hand writes for the bytes the format escapes.
    static constexpr const char* kEscapes[] = {"%5c", "%5C",   "%25",  "%5b",  "%5D",   "%0a",  "%00",
                                               "%e4", "\\x5c", "\\\\", "\\\"", "\\x00", "\\xE4"};
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = FormatHive(hives.Tree(), kRoot);
        // Applies one to three edits per text. The empty-text check stops erasures from leaving
        // nothing to pick a position in.
        for (std::size_t edits = 1 + below(3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = below(text.size());
            switch (below(4)) {
            case 0:
                text[at] = kEdits[below(kEdits.size())];
                break;
            case 1:
                text.erase(at, 1);
                break;
            case 2:
                text.insert(at, 1, kEdits[below(kEdits.size())]);
                break;
            default:
                // Inserts a whole escape spelling at the chosen byte, whether or not it makes
                // sense there.
                text.insert(at, kEscapes[below(std::size(kEscapes))]);
                break;
            }
        }
        // Rejected texts are skipped, since the property only binds what the reader accepts.
        const std::optional<Key> read = ParseHive(text, kRoot);
        if (!read) {
            continue;
        }
        ++accepted;
        // The first write settles whatever spelling the edits produced. From then on, reading the
        // written text must give the same tree, and writing that tree must give the same text byte
        // for byte.
        const std::string written = FormatHive(*read, kRoot);
        const std::optional<Key> again = ParseHive(written, kRoot);
        ASSERT_TRUE(again) << "round " << round << ":\n" << text;
        ASSERT_TRUE(SameKey(*again, *read)) << "round " << round << ":\n" << text;
        ASSERT_EQ(FormatHive(*again, kRoot), written) << "round " << round << ":\n" << text;
    }
    // The edits must leave enough texts readable for the check to mean something.
    EXPECT_GT(accepted, 400);
}

TEST(RegistryFormatTest, AKeyNameHoldingABackslashStaysOneKey) {
    // The bare backslashes split keys, while the %5c inside the last part belongs to a single key
    // name, as the later check on the subkey's name shows.
    const std::string text = "QUARN REGISTRY 1\n"
                             "[HKEY_CURRENT_USER\\Software\\Velmoor\\Quarn\\DL1ABC%5cPORTABLE]\n"
                             "\"Call\"=\"DL1ABC\"\n";
    const std::optional<Key> read = ParseHive(text, kRoot);
    ASSERT_TRUE(read);
    const std::string written = FormatHive(*read, kRoot);
    // The writer must spell the backslash as %5c again rather than emit a bare backslash that
    // would split the key.
    EXPECT_NE(written.find("[HKEY_CURRENT_USER\\Software\\Velmoor\\Quarn\\DL1ABC%5cPORTABLE]"),
              std::string::npos);
    const std::optional<Key> again = ParseHive(written, kRoot);
    ASSERT_TRUE(again);
    // Finding exactly one child under this path shows the name was not split into two levels on
    // either read.
    const Key* quarn = FindKey(*again, "Software\\Velmoor\\Quarn");
    ASSERT_NE(quarn, nullptr);
    ASSERT_EQ(quarn->subKeys.size(), 1u);
    ASSERT_EQ(quarn->subKeys[0].name, "DL1ABC\\PORTABLE");
    EXPECT_EQ(quarn->subKeys[0].FindValue("Call")->bytes, "DL1ABC");
}

} // namespace
} // namespace quarn::registry
