/*
 * Keeps the byte ranges received of a DIDADIT download as a sorted list of inclusive ranges, and
 * stores that list in an index file so a later reception can resume. Neighbouring ranges never
 * overlap or touch. Add merges each new stretch into the list. GetRequests turns the gaps below
 * groesse_ into requests. WriteIndexFile and ReadIndexFile carry the list to and from a "[Blocks]"
 * section with keys 0000, 0001 and so on. ReadIndexFile rebuilds the list through Add and checks
 * each entry against groesse_, so groesse_ must be set before it is called.
 */
#include "connections/transfer/DidaditReceiveBlockListU.h"

#include "foundation/DebOutU.h"
#include "foundation/FileUtilsU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/OwnFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

namespace quarn {

namespace {

constexpr std::string_view kKlasse = "TDidaditReceiveBlockList";

// Pads to at least four digits without cutting longer numbers: 3 gives "0003", 12345 gives
// "12345".
std::string Key(std::size_t index) {
    char key[32];
    std::snprintf(key, sizeof key, "%4.4zu", index);
    return key;
}

// Strips only spaces and tabs, at both ends; a line of nothing else becomes empty.
std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// True only when the whole text is one decimal number: "12" passes, while "12a", "+5" and "" fail.
// A leading '-' is accepted, so callers check the sign themselves.
bool Zahl(std::string_view text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The keys of the section "Blocks" (any case) of an INI text; later duplicates are ignored.
std::map<std::string, std::string> BlocksSection(std::istream& in) {
    std::map<std::string, std::string> keys;
    bool inBlocks = false;
    std::string line;
    while (std::getline(in, line)) {
        // WriteIndexFile ends its lines with CRLF; the CR would otherwise stay in each value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = Trim(line);
        if (trimmed.starts_with('[')) {
            // Without a closing ']' the length wraps around and the rest of the line is taken:
            // "[Blocks" still gives "Blocks".
            std::string name = trimmed.substr(1, trimmed.find(']') - 1);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            // Any other section header ends the Blocks region until the next "[Blocks]".
            inBlocks = name == "blocks";
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        // Lines outside the section or without '=' are skipped.
        if (!inBlocks || equals == std::string::npos) {
            continue;
        }
        keys.try_emplace(Trim(std::string_view(trimmed).substr(0, equals)),
                         Trim(std::string_view(trimmed).substr(equals + 1)));
    }
    return keys;
}

} // namespace

// Without a folder, the index files live in the folder of incomplete files.
TDidaditReceiveBlockList::TDidaditReceiveBlockList() : folder_(IncompleteFilesFolder()) {}

TDidaditReceiveBlockList::TDidaditReceiveBlockList(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

void TDidaditReceiveBlockList::Clear() {
    bereiche_.clear();
}

void TDidaditReceiveBlockList::OutputList() const {
    for (const TBereich& bereich : bereiche_) {
        DebOutObjFmt(kKlasse, "OutputList", "von %lld bis %lld (%lld)", static_cast<long long>(bereich.first),
                     static_cast<long long>(bereich.last),
                     static_cast<long long>(bereich.last - bereich.first + 1));
    }
}

// Merges [offset, offset+length-1] with every range that overlaps or touches it and returns the
// bytes now held. Example: the list is [0,99] and [200,299], and Add(100,100) makes [100,199].
// lower_bound stops at [0,99], because its end is at least 99. The loop then absorbs both ranges,
// since 0 and 200 are each no more than 200. The two are erased and [0,299] takes their place.
std::int64_t TDidaditReceiveBlockList::Add(std::int64_t offset, std::int64_t length) {
    QUARN_ASSERT(offset >= 0 && length >= 1, "DidaditReceiveBlockListU");
    TBereich neu{offset, offset + length - 1};
    // The first range that ends at or after the byte before the new one touches or follows it.
    auto first =
        std::lower_bound(bereiche_.begin(), bereiche_.end(), neu.first - 1,
                         [](const TBereich& bereich, std::int64_t value) { return bereich.last < value; });
    auto last = first;
    // Stops at the first range that starts two or more bytes past the new end; a gap of one byte
    // or more keeps it separate.
    while (last != bereiche_.end() && last->first <= neu.last + 1) {
        neu.first = std::min(neu.first, last->first);
        neu.last = std::max(neu.last, last->last);
        ++last;
    }
    const auto position = bereiche_.erase(first, last);
    // Inserting where the erase ended keeps the list sorted.
    bereiche_.insert(position, neu);
    return Gehalten();
}

// Sums the lengths over all ranges; called after every Add.
std::int64_t TDidaditReceiveBlockList::Gehalten() const {
    std::int64_t held = 0;
    for (const TBereich& bereich : bereiche_) {
        held += bereich.last - bereich.first + 1;
    }
    return held;
}

// A size of 0 or less counts as complete. Otherwise the merge rule means a full cover can only be
// one range starting at 0.
bool TDidaditReceiveBlockList::Komplett() const {
    if (groesse_ <= 0) {
        return true;
    }
    return bereiche_.size() == 1 && bereiche_.front().first == 0 && bereiche_.front().last >= groesse_ - 1;
}

// Lists the missing stretches in order of offset, each as start and length, with at most
// `capacity` of them. Example: groesse_ 1000 with [100,199] and [500,599] gives (0,100), (200,300)
// and (600,400).
std::vector<TDidaditRequest> TDidaditReceiveBlockList::GetRequests(std::size_t capacity) const {
    std::vector<TDidaditRequest> requests;
    std::int64_t next = 0;
    const auto gap = [&](std::int64_t start, std::int64_t end) {
        // Empty gaps are dropped, for example before a range that starts at 0 or beyond groesse_.
        if (end <= start || requests.size() >= capacity) {
            return;
        }
        DebOutObjFmt(kKlasse, "GetRequests", "Lücke bei %lld, Länge %lld", static_cast<long long>(start),
                     static_cast<long long>(end - start));
        requests.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(end - start)});
    };
    for (const TBereich& bereich : bereiche_) {
        gap(next, std::min(bereich.first, groesse_));
        next = bereich.last + 1;
    }
    gap(next, groesse_);
    return requests;
}

std::filesystem::path TDidaditReceiveBlockList::IndexFile(std::string_view digestText) const {
    return folder_ / (std::string(digestText) + ".qvi");
}

// Errors, including a file that is not there, are ignored.
void TDidaditReceiveBlockList::DeleteIndexFile(std::string_view digestText) const {
    std::error_code ignored;
    std::filesystem::remove(IndexFile(digestText), ignored);
}

bool TDidaditReceiveBlockList::WriteIndexFile(std::string_view digestText) const {
    // A complete list is kept too: its file waits for the post-processing, and the next offer of it
    // must start at its end, not at 0.
    if (bereiche_.empty()) {
        // An empty list leaves no index behind, which counts as success.
        DeleteIndexFile(digestText);
        return true;
    }
    // Each range becomes a line such as "0000=0,99", in list order.
    std::string text = "[Blocks]\r\n";
    for (std::size_t i = 0; i < bereiche_.size(); ++i) {
        text += Key(i) + '=' + std::to_string(bereiche_[i].first) + ',' + std::to_string(bereiche_[i].last) +
                "\r\n";
    }
    // Like the incomplete file it describes, the index is its owner's alone. Replaced in one step and
    // synced: after a crash it is the old index or the new one, never a part.
    const std::filesystem::path target = IndexFile(digestText);
    const OwnFolder folder = OwnFolder::Open(target.parent_path(), false);
    // When the folder cannot be used, the write is refused and logged with the folder's refusal or
    // else the target path; the caller gets false.
    if (!folder.Usable()) {
        DebOutObj(kKlasse, "WriteIndexFile",
                  "Nicht geschrieben: " + folder.Refusal().value_or(target.string()));
        return false;
    }
    if (const int error = folder.ReplaceFile(target.filename().string(), text, 0600); error != 0) {
        DebOutObj(kKlasse, "WriteIndexFile",
                  "Fehler beim Schreiben (" + SysErrorText(error) + "): " + target.string());
        return false;
    }
    return true;
}

std::int64_t TDidaditReceiveBlockList::ReadIndexFile(std::string_view digestText) {
    // The old list goes first, so every failure below leaves the list empty or holding the entries
    // read before it.
    Clear();
    // Never through a link or from a file someone else put there: such an index would steer which bytes
    // count as received.
    const std::filesystem::path name = IndexFile(digestText);
    std::string text;
    std::string refusal;
    if (const int error = ReadOwnFile(name, text, &refusal); error != 0) {
        // A missing index is the usual case for a new download and is not logged.
        if (error != ENOENT) {
            DebOutObj(kKlasse, "ReadIndexFile",
                      "Nicht gelesen: " +
                          (refusal.empty() ? name.string() + ": " + SysErrorText(error) : refusal));
        }
        return 0;
    }
    std::istringstream in(text);
    const std::map<std::string, std::string> keys = BlocksSection(in);
    std::int64_t resume = 0;
    // The keys must run without a hole from 0000; the first missing one ends the list.
    for (std::size_t i = 0;; ++i) {
        const auto found = keys.find(Key(i));
        if (found == keys.end()) {
            break;
        }
        const std::string& value = found->second;
        const std::size_t comma = value.find(',');
        std::int64_t first = 0;
        std::int64_t last = 0;
        // Anything malformed ends the read: what follows it cannot be trusted either.
        if (comma == std::string::npos || comma == 0 || !Zahl(Trim(value.substr(0, comma)), first) ||
            !Zahl(Trim(value.substr(comma + 1)), last) || first < 0 || last < first || last >= groesse_) {
            DebOutObj(kKlasse, "ReadIndexFile", "Ungültiger Eintrag " + Key(i) + "=" + value);
            break;
        }
        // Through Add, entries that overlap or come out of order still give a sorted, merged list.
        Add(first, last - first + 1);
        // Resume is the end of the highest range, not the amount held: [0,99] and [500,599] give
        // 600.
        resume = std::max(resume, last + 1);
    }
    OutputList();
    return resume;
}

} // namespace quarn
