// The TNC exchange of one run: the transaction with its error ids, the retry idiom, the host-mode
// checks, the switch from terminal mode and the resynchronisation.
//
// A TNC in host mode reads frames by their length byte and goes on collecting a frame a previous client
// began, whatever pause there was. The check's five 0x01 bytes are one frame (channel 1, command, two
// data bytes) only when the TNC is at a frame boundary; a TNC that answers earlier, or on another
// channel, finished a frame begun before. Nothing is sent as a frame until a check was answered in step.
#include "devices/hostmode/HostmodeAustausch.h"

#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "foundation/DebOutU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Clock.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quarn {

namespace {

constexpr std::string_view kPruefBytes = "\x01\x01\x01\x01\x01";
// The check's frame and its in-step answer: an error on channel 1.
constexpr std::uint8_t kPruefKanal = 1;
constexpr std::uint8_t kPruefCode = 2;
// The host-mode check reads a TNC that keeps talking in terminal mode; these bound it.
constexpr std::size_t kPruefeMaxBytes = 1024;
constexpr std::uint64_t kPruefeMaxMs = 3000;
// Draining the line: more than two replies' worth is terminal-mode talk.
constexpr std::size_t kLeerenMaxBytes = 600;
constexpr std::uint64_t kLeerenMaxMs = 1000;
constexpr int kSchalteVersuche = 3;
// More 0x01 bytes than the longest frame a TNC can have begun.
constexpr std::size_t kResyncSchritte = 264;
constexpr const char* kUnit = "HostmodeAustausch";
constexpr int kKanaele = 256;
// How often a line that went away is tried again.
constexpr std::uint32_t kWiederOeffnenMs = 2000;
// The longest reply: channel, code, length and 256 data bytes, or a text and its NUL.
constexpr std::size_t kMaxAntwort = 3 + THostmodeAustausch::kMaxText;
// Fewer bytes than this still missing are read as they come: a wait would save no wake-up.
constexpr std::size_t kRestAbwartenAb = 8;

} // namespace

THostmodeAustausch::THostmodeAustausch(TGeraetHostmode& geraet, std::atomic<int>& pollZaehler)
    : geraet_(geraet), pollZaehler_(pollZaehler) {}

void THostmodeAustausch::MarkInStep() {
    imTakt_ = true;
    antwortOffen_ = false;
}

std::size_t THostmodeAustausch::Leeren() {
    const std::uint64_t start = Clock().NowMs();
    std::size_t count = 0;
    std::uint8_t byte = 0;
    bool failed = false;
    while (count < kLeerenMaxBytes && Clock().NowMs() - start <= kLeerenMaxMs && !geraet_.IsTerminated() &&
           ReadByte(byte, failed)) {
        ++count;
    }
    return count;
}

bool THostmodeAustausch::AntwortLesen(std::uint8_t& code, bool& allein) {
    bool hostmode = false;
    std::uint8_t byte = 0;
    bool failed = false;
    if (ReadByte(byte, failed) && byte <= 7) {
        code = byte;
        if (code == 0) {
            hostmode = true;
        } else if (code <= 5) {
            for (std::size_t n = 0; n <= kMaxText && ReadByte(byte, failed); ++n) {
                if (byte == 0) {
                    hostmode = true;
                    break;
                }
            }
        } else if (ReadByte(byte, failed)) {
            const int length = byte + 1;
            int n = 0;
            while (n < length && ReadByte(byte, failed)) {
                ++n;
            }
            hostmode = n == length;
        }
    }
    allein = Leeren() == 0;
    return hostmode;
}

THostmodeBefund THostmodeAustausch::PruefeGleichschritt() {
    Leeren(); // what is still on the line answers nothing asked now
    for (std::size_t n = 1; n <= kPruefBytes.size(); ++n) {
        if (geraet_.IsTerminated() || !WriteAll(kPruefBytes.substr(0, 1))) {
            return THostmodeBefund::Terminalmode;
        }
        std::uint8_t channel = 0;
        bool failed = false;
        if (!ReadByte(channel, failed)) {
            if (failed) {
                return THostmodeBefund::Terminalmode;
            }
            continue;
        }
        std::uint8_t code = 0;
        bool allein = false;
        if (!AntwortLesen(code, allein)) {
            return THostmodeBefund::Terminalmode;
        }
        const bool inStep = n == kPruefBytes.size() && allein && channel == kPruefKanal && code == kPruefCode;
        if (inStep) {
            MarkInStep();
        }
        return inStep ? THostmodeBefund::Gleichschritt : THostmodeBefund::AusserTritt;
    }
    return THostmodeBefund::Still;
}

bool THostmodeAustausch::RahmenFuellen() {
    // Ten check frames at a time: a silent TNC in terminal mode is found out quickly, and what a TNC in
    // host mode answers to them is read before anything else is sent.
    const std::string bytes(10 * kPruefBytes.size(), '\x01');
    for (std::size_t sent = 0; sent < kResyncSchritte && !geraet_.IsTerminated(); sent += bytes.size()) {
        if (!WriteAll(bytes)) {
            return false;
        }
        std::uint8_t channel = 0;
        bool failed = false;
        if (ReadByte(channel, failed)) {
            std::uint8_t code = 0;
            bool allein = false;
            return AntwortLesen(code, allein);
        }
        if (failed) {
            return false;
        }
    }
    return false;
}

THostmodeBefund THostmodeAustausch::HostmodeErkennen() {
    const THostmodeBefund befund = PruefeGleichschritt();
    if (befund == THostmodeBefund::Still) {
        return RahmenFuellen() ? THostmodeBefund::AusserTritt : THostmodeBefund::Terminalmode;
    }
    return befund;
}

bool THostmodeAustausch::PruefeHostmode() {
    if (!WriteAll(kPruefBytes)) {
        return false;
    }
    // A TNC that chatters in terminal mode never stops sending: bound the search by bytes and time.
    const std::uint64_t start = Clock().NowMs();
    std::size_t count = 0;
    const auto bounded = [&] { return ++count > kPruefeMaxBytes || Clock().NowMs() - start > kPruefeMaxMs; };
    bool armed = false;
    for (;;) {
        std::uint8_t byte = 0;
        bool failed = false;
        if (geraet_.IsTerminated() || bounded() || !ReadByte(byte, failed)) {
            return false;
        }
        if (armed && byte == 0x02) {
            break;
        }
        armed = byte == 0x01;
    }
    count = 0;
    for (;;) {
        std::uint8_t byte = 0;
        bool failed = false;
        if (geraet_.IsTerminated()) {
            return false;
        }
        if (bounded() || !ReadByte(byte, failed) || byte == 0) {
            MarkInStep();
            return true;
        }
    }
}

bool THostmodeAustausch::SchalteInHostmode() {
    const THostmodeBefund befund = PruefeGleichschritt();
    // The switch command's bytes would go into a frame of a TNC already in host mode.
    if (befund == THostmodeBefund::AusserTritt) {
        return false;
    }
    bool inHostmode = befund == THostmodeBefund::Gleichschritt;
    for (int attempt = 0; !inHostmode && attempt < kSchalteVersuche; ++attempt) {
        if (geraet_.IsTerminated()) {
            return false;
        }
        // Fresh in host mode, the TNC is at a frame boundary: the plain check is in step.
        if (WriteAll(std::string_view("\x11\x18\x1bJHOST1\r", 10)) && PruefeHostmode()) {
            inHostmode = true;
            break;
        }
        WriteAll("\r");
        if (!geraet_.Warte(100)) {
            return false;
        }
    }
    if (inHostmode) {
        pollZaehler_ = -1; // the next cycle of the loop is a full check
    }
    return inHostmode;
}

bool THostmodeAustausch::Resync() {
    const std::string prefix = GeraetText("Resynchronisierung: ");
    DebOutObj(geraet_.KlassenName(), "Resync", "Start...");
    // A run DeInit abandoned may still be resynchronising its own line: the count is the device's
    // current run's.
    if (!geraet_.OnAbandonedThread()) {
        geraet_.FehlerZaehlen();
    }
    bool synchron = false;
    while (!geraet_.IsTerminated()) {
        imTakt_ = false;
        if (!geraet_.CommIsOpen() && !SchnittstelleWiederOeffnen()) {
            break;
        }
        geraet_.SetTimeouts(true);
        geraet_.SetStatus(TGeraetStatus::Init, prefix + GeraetText("Start"));
        if (!geraet_.Warte(200)) {
            break;
        }
        geraet_.CommPurge();
        eingang_.clear();
        for (std::size_t n = 0; n < kResyncSchritte && !geraet_.IsTerminated() && geraet_.CommIsOpen(); ++n) {
            geraet_.SetStatus(TGeraetStatus::Init, prefix + std::to_string(n));
            if (!WriteAll("\x01")) {
                DebOutObj(geraet_.KlassenName(), "Resync", "ERROR: CommWrite");
            }
            std::uint8_t byte = 0;
            bool failed = false;
            if (ReadByte(byte, failed)) {
                geraet_.SetStatus(TGeraetStatus::Init, prefix + GeraetText("Empfange"));
                geraet_.Warte(100);
                Leeren(); // the rest of that answer must not be taken for the check's
                break;
            }
        }
        if (geraet_.IsTerminated()) {
            break;
        }
        if (!geraet_.CommIsOpen()) {
            continue;
        }
        geraet_.SetStatus(TGeraetStatus::Init, prefix + GeraetText("Schalte in Hostmode"));
        if (SchalteInHostmode()) {
            synchron = true;
            break;
        }
    }
    if (synchron) {
        geraet_.SetTimeouts(false);
        geraet_.FehlerZeigen();
    }
    DebOutObj(geraet_.KlassenName(), "Resync", "Ende.");
    return synchron;
}

bool THostmodeAustausch::WriteAll(std::string_view bytes) {
    std::size_t written = 0;
    return geraet_.CommWrite(bytes.data(), bytes.size(), written) && written == bytes.size();
}

bool THostmodeAustausch::ReadByte(std::uint8_t& byte, bool& failed) {
    failed = false;
    if (!eingang_.empty()) {
        byte = static_cast<std::uint8_t>(eingang_.front());
        eingang_.erase(0, 1);
        return true;
    }
    char c = 0;
    std::size_t read = 0;
    failed = !geraet_.CommRead(&c, 1, read);
    if (failed || read < 1) {
        return false;
    }
    byte = static_cast<std::uint8_t>(c);
    return true;
}

bool THostmodeAustausch::Vorrat(std::size_t count, bool& failed) {
    failed = false;
    char buffer[kMaxAntwort + 1];
    // Bytes of the reply taken already: the line is delivering it.
    bool gelesen = !eingang_.empty();
    while (eingang_.size() < count) {
        // What a read left missing of a longer reply is on the line still: waited for as a whole.
        if (const std::size_t fehlend = count - eingang_.size(); gelesen && fehlend >= kRestAbwartenAb) {
            geraet_.CommRestAbwarten(fehlend);
        }
        std::size_t read = 0;
        if (!geraet_.CommReadVorhanden(buffer, sizeof buffer, read)) {
            failed = true;
            return false;
        }
        if (read == 0) {
            return false;
        }
        eingang_.append(buffer, read);
        gelesen = true;
    }
    return true;
}

std::string THostmodeAustausch::Entnehmen(std::size_t count) {
    count = std::min(count, eingang_.size());
    std::string taken = eingang_.substr(0, count);
    eingang_.erase(0, count);
    return taken;
}

bool THostmodeAustausch::Befehl(int channel, bool command, int& code, std::string& text,
                                std::string_view data) {
    QUARN_ASSERT(data.size() <= kMaxText, kUnit);
    QUARN_ASSERT(channel >= 0 && channel < kKanaele, kUnit);
    code = 0;
    text.clear();
    if (data.empty()) {
        return true;
    }
    code = -1;
    rahmenGanz_ = false;
    bool ok = true;
    const auto fehler = [&](const char* id, const std::string& message) {
        ok = false;
        DebOutObjFmt(geraet_.KlassenName(), "Befehl", "FEHLER: %s: %s [%s]", id, message.c_str(),
                     LastErrorText().c_str());
    };
    // A read that came up short: the TNC's fault after the time-out, the stop's when the stop ended the
    // wait (the reply is still on its way then, and says nothing about the TNC). The stop is traced once,
    // the steps after it find it too.
    bool gestoppt = false;
    const auto ausgeblieben = [&](const char* id, const std::string& message, const char* awaited) {
        if (!geraet_.IsTransportStopped()) {
            fehler(id, message);
            return;
        }
        ok = false;
        if (!std::exchange(gestoppt, true)) {
            DebOutObjFmt(geraet_.KlassenName(), "Befehl", "Stopp beim Warten auf %s (%s)", awaited, id);
        }
    };

    const char header[3] = {static_cast<char>(channel), static_cast<char>(command ? 1 : 0),
                            static_cast<char>(data.size() - 1)};
    std::size_t written = 0;
    if (!geraet_.CommWrite(header, 3, written)) {
        fehler("1a", "Header schreiben fehlgeschlagen");
    } else if (written < 3) {
        fehler("1b", "Header unvollständig geschrieben");
    }
    if (!geraet_.CommWrite(data.data(), data.size(), written)) {
        fehler("2a", "Daten schreiben fehlgeschlagen");
    } else if (written < data.size()) {
        fehler("2b", "Daten unvollständig geschrieben");
    }
    rahmenGanz_ = ok;

    bool failed = false;
    if (!Vorrat(1, failed)) {
        if (failed) {
            fehler("3a", "Kanal lesen fehlgeschlagen");
        } else {
            ausgeblieben("3b", "Kein Kanal empfangen", "den Kanal");
        }
    }
    Entnehmen(1);
    if (!Vorrat(1, failed)) {
        if (failed) {
            fehler("4a", "Code lesen fehlgeschlagen");
        } else {
            ausgeblieben("4b", "Kein Code empfangen", "den Code");
        }
        BefehlFehlgeschlagen();
        return false; // without a code there is nothing more to read
    }
    code = static_cast<std::uint8_t>(Entnehmen(1)[0]);

    if (code >= 1 && code <= 5) {
        for (;;) {
            const std::size_t nul = eingang_.find('\0');
            if (nul != std::string::npos && nul < kMaxText) {
                text = Entnehmen(nul);
                Entnehmen(1);
                break;
            }
            if (eingang_.size() >= kMaxText) {
                text = Entnehmen(kMaxText);
                fehler("5c", "Mehr als 256 Bytes gelesen");
                break;
            }
            if (!Vorrat(eingang_.size() + 1, failed)) {
                text = Entnehmen(eingang_.size());
                if (failed) {
                    fehler("5a", "Text lesen fehlgeschlagen");
                } else {
                    ausgeblieben("5b", "Textbyte fehlt", "den Text");
                }
                break;
            }
        }
    } else if (code == 6 || code == 7) {
        if (!Vorrat(1, failed)) {
            // Without the length byte the amount of data is unknown: reading on would only eat the next
            // reply, so the resynchronisation of the caller takes over.
            if (failed) {
                fehler("6a", "Länge lesen fehlgeschlagen");
            } else {
                ausgeblieben("6b", "Keine Länge empfangen", "die Länge");
            }
        } else {
            const std::size_t expected = static_cast<std::uint8_t>(Entnehmen(1)[0]) + std::size_t{1};
            if (!Vorrat(expected, failed)) {
                if (failed) {
                    fehler("7a", "Daten lesen fehlgeschlagen");
                } else {
                    char message[48];
                    std::snprintf(message, sizeof message, "%d <> %d", static_cast<int>(eingang_.size()),
                                  static_cast<int>(expected));
                    ausgeblieben("7b", message, "die Daten");
                }
            }
            text = Entnehmen(expected);
        }
    } else if (code != 0) {
        fehler("8", "Falsches Byte empfangen");
    }
    if (!ok) {
        BefehlFehlgeschlagen();
    }
    return ok;
}

void THostmodeAustausch::BefehlFehlgeschlagen() {
    // A reply the stop request cut short still comes; a missing or garbled one puts the stream out of step.
    if (geraet_.IsTransportStopped()) {
        antwortOffen_ = true;
    } else {
        imTakt_ = false;
    }
}

bool THostmodeAustausch::Sende(int channel, bool command, int& code, std::string& text,
                               std::string_view data) {
    while (!Befehl(channel, command, code, text, data)) {
        // A transaction the stop cut short needs no resynchronisation: the device is ending.
        if (geraet_.IsTransportStopped() || !Resync()) {
            return false;
        }
    }
    return true;
}

bool THostmodeAustausch::SchnittstelleWiederOeffnen() {
    DebOutObj(geraet_.KlassenName(), "Resync", "FEHLER: Schnittstelle verloren.");
    geraet_.SetStatus(TGeraetStatus::Fehler, GeraetText("Schnittstelle verloren"));
    geraet_.CommClose();
    // An unplugged adapter may come back; until then each try says why it failed.
    while (geraet_.Warte(kWiederOeffnenMs)) {
        if (geraet_.CommOpen()) {
            return true;
        }
    }
    return false;
}

void THostmodeAustausch::AntwortrestLesen() {
    eingang_.clear(); // the start of that rest
    geraet_.SetTimeouts(true);
    char byte = 0;
    std::size_t read = 0;
    for (std::size_t n = 0; n < kMaxAntwort && geraet_.CommRead(&byte, 1, read) && read == 1; ++n) {
    }
    geraet_.SetTimeouts(false);
    antwortOffen_ = false;
}

} // namespace quarn
