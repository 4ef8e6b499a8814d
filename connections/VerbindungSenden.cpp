/*
 * Turns text into queued outgoing pieces through optional caret escapes and wrapping, a size check
 * against one send limit shared by both queues, splitting into fixed-size pieces, and an optional
 * echo to the channel. SendeText reports a full buffer on the channel. SendText and SendTextLine
 * instead check for release and throw ESendepufferVoll, so client calls see the failure. SID
 * builds the program's identification line and sends it as typed text.
 */
#include "connections/VerbindungSenden.h"
#include "connections/VerbindungU.h"

#include "foundation/ConfigU.h"
#include "foundation/FileUtilsU.h"
#include "foundation/VersionInfo.h"
#include "platform/HexDigit.h"

#include <algorithm>
#include <cctype>

namespace quarn {

namespace {
// The prompt kind of the program's own lines on a channel.
constexpr int kPromptSystemZeile = 3;
} // namespace

std::string CaretEscapes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone caret at the end, or a caret before any other character, is copied as it is.
        if (c != '^' || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const char next = text[i + 1];
        if (next == '^') {
            result += '^';
            ++i;
        } else if (next == '@' || std::isalpha(static_cast<unsigned char>(next))) {
            // A letter or "@" becomes its control code: "^M" gives 13, "^a" gives 1 and "^@" gives
            // 0.
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(next)) - 64);
            ++i;
        } else if (next == '$' && i + 2 < text.size()) {
            // One or two hexadecimal digits after "$"; the text may end after the first.
            const int high = HexDigitValue(text[i + 2]);
            // A second digit is read whenever any character follows the first. If that character
            // is not hexadecimal, the caret is kept as plain text. E.g. "^$41" gives byte 65,
            // while "^$4" at the end gives byte 4.
            const bool two = i + 3 < text.size();
            const int low = two ? HexDigitValue(text[i + 3]) : 0;
            if (high < 0 || low < 0) {
                result += c;
                continue;
            }
            result += static_cast<char>(two ? high * 16 + low : high);
            i += two ? 3 : 2;
        } else {
            result += c;
        }
    }
    return result;
}

std::vector<std::string> SendePakete(std::string_view text, std::size_t pieceBytes) {
    std::vector<std::string> pieces;
    // The last piece may be shorter, and empty text gives no pieces. pieceBytes must be non-zero
    // for the loop to advance.
    for (std::size_t at = 0; at < text.size(); at += pieceBytes) {
        pieces.emplace_back(text.substr(at, pieceBytes));
    }
    return pieces;
}

std::string SidZeile(std::string_view programVersion, bool knownStation) {
    // The version is cut at the first space or hyphen. "2.1-beta" with a known station gives
    // "{Quarn-2.1-D}\r", and with an unknown one "{Quarn-2.1-D?}\r".
    const auto end = programVersion.find_first_of(" -");
    const std::string_view version = programVersion.substr(0, end);
    return "{Quarn-" + std::string(version) + "-" + (knownStation ? "D" : "D?") + "}\r";
}

ESendepufferVoll::ESendepufferVoll() : Exception("Sendepuffer voll") {}

bool TVerbindung::SendeTextWennPlatz(std::string_view text, bool echo, bool escapes, bool wrap, bool typed) {
    std::string data = escapes ? CaretEscapes(text) : std::string(text);
    if (wrap) {
        data = WrapText(data, "\r", " \r\n", kWrapColumn);
    }
    const bool show = echo && GetLocalEcho();
    TStringQueue& queue = typed ? typed_ : transmit_;
    {
        // The queues only shrink meanwhile: what fits now still fits when it is queued.
        const std::lock_guard lock(sendLock_);
        // Free space is the limit minus what both queues hold, clamped at zero. With a limit of
        // 100 and 70 bytes queued, at most 30 bytes are accepted.
        if (data.size() > kSendLimitBytes - std::min(kSendLimitBytes, typed_.Bytes() + transmit_.Bytes())) {
            return false;
        }
        for (const std::string& piece : SendePakete(data, kPieceBytes)) {
            queue.PushString(piece);
        }
    }
    // The echo runs after the lock is released, in the same pieces as were queued.
    if (show) {
        for (const std::string& piece : SendePakete(data, kPieceBytes)) {
            ZeigeGesendet(piece);
        }
    }
    return true;
}

void TVerbindung::SendeText(std::string_view text, bool echo, bool escapes, bool wrap, bool typed) {
    if (!SendeTextWennPlatz(text, echo, escapes, wrap, typed)) {
        KanalNotify("Sendepuffer voll: " + std::to_string(text.size()) + " Zeichen nicht gesendet.",
                    kPromptSystemZeile);
    }
}

void TVerbindung::SendText(std::string_view text) {
    // A client must learn that its text goes nowhere, as a read does.
    CheckNotReleased();
    if (!SendeTextWennPlatz(text, true, false, false, true)) {
        throw ESendepufferVoll();
    }
}

void TVerbindung::SendTextLine(std::string_view text) {
    CheckNotReleased();
    if (!SendeTextWennPlatz(std::string(text) + "\r", true, false, false, true)) {
        throw ESendepufferVoll();
    }
}

void TVerbindung::SID() {
    // Without a config, the SID is left out of the echo.
    const bool hide = Config() ? Config()->GetHideSentSID() : true;
    SendeText(SidZeile(ProgramVersion(), GetStationenDatenbankEintrag() != nullptr), !hide, false, false,
              true);
}

} // namespace quarn
