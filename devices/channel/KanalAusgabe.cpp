// The channel's output (received, sent and monitor text, system lines, the capture file) and the
// typed line going out.
#include "console/ConsoleU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanalTexte.h"
#include "devices/channel/KanalU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Codepage.h"
#include "stations/KlaengeU.h"

#include <QCoreApplication>

namespace quarn {
namespace {

constexpr const char* kClass = "TKanal";

// Prompt kinds 0 to 3 each have a colour; any other kind gets kPromptSonst.
int PromptFarbe(int kind) {
    switch (kind) {
    case 0:
        return kanalfarbe::kHinweis;
    case 1:
        return kanalfarbe::kEmpfangen;
    case 2:
        return kanalfarbe::kGesendet;
    case 3:
        return kanalfarbe::kPrompt3;
    default:
        return kanalfarbe::kPromptSonst;
    }
}

// The colour is narrowed to a byte for the console's text attribute.
void Schreiben(TConsole& console, int colour, std::string_view text) {
    console.SetTextAttr(static_cast<std::uint8_t>(colour));
    console.Write(text);
}

// Shows the text, translated in the "TKanal" context, with only an OK button.
void Meldung(const char* text) {
    TDlgMessage::Run(QStringLiteral("Quarn"), QCoreApplication::translate("TKanal", text), mbOK);
}

} // namespace

// ---- output ----------------------------------------------------------------------------------------

int TKanal::Ausgabe(int colour, std::string_view text) {
    // The row comes from the lambda; -1 is returned if the lambda never sets it.
    int row = -1;
    AufGui([&] { row = AusgabeGui(colour, text); });
    return row;
}

int TKanal::AusgabeGui(int colour, std::string_view text) {
    // The capture file gets the text before the console does. The row returned is the cursor row
    // before writing, which is the first row of the text.
    Mitschreiben(text);
    const int row = console_->GetCursorRow();
    Schreiben(*console_, colour, text);
    return row;
}

int TKanal::TextEmpfangen(std::string_view text) {
    int row = -1;
    AufGui([&] { row = TextEmpfangenGui(text); });
    return row;
}

void TKanal::TextEmpfangenWeiter(std::string_view text) {
    // On a device thread the text joins the batch for the GUI thread. On the GUI thread, or when
    // the batch is full, Einreihen refuses, and the text is written through AufGui at once.
    if (!Einreihen({false, {}, std::string(text), false})) {
        TextEmpfangen(text);
    }
}

int TKanal::LetzteEmpfangsZeile() {
    int row = -1;
    AufGui([&] { row = letzteEmpfangsZeile_; });
    return row;
}

int TKanal::TextEmpfangenGui(std::string_view text) {
    const int row = AusgabeGui(kanalfarbe::kEmpfangen, text);
    // Kept for LetzteEmpfangsZeile.
    letzteEmpfangsZeile_ = row;
    // Text arriving on an inactive channel is flagged as unseen before the button image is
    // redrawn.
    if (!active_) {
        unseen_ = true;
    }
    KnopfBild();
    // No sound for empty text or a lone carriage return; active and inactive channels play
    // different sounds.
    if (!text.empty() && text != "\r" && Klaenge() != nullptr) {
        const std::shared_ptr<IVerbindung> connection = GetVerbindung();
        Klaenge()->Play(active_ ? 7 : 8, connection.get());
    }
    return row;
}

void TKanal::TextGesendet(std::string_view text) {
    Ausgabe(kanalfarbe::kGesendet, text);
}

void TKanal::NeueZeile(std::string_view text, int image) {
    // The capture file always gets a leading carriage return, while the console writes one only
    // when the cursor is past column 0, which avoids an empty console line.
    Mitschreiben("\r" + std::string(text));
    console_->SetTextAttr(kanalfarbe::kHinweis);
    if (console_->GetCursorCol() > 0) {
        console_->Write("\r");
    }
    // An image of 0 leaves the gutter as it is.
    if (image != 0) {
        console_->SetGutterImage(image, console_->GetCursorRow());
    }
    console_->Write(text);
}

void TKanal::PromptAusgabe(std::string_view text, int kind) {
    AufGui([&] { PromptAusgabeGui(text, kind); });
}

void TKanal::PromptAusgabeGui(std::string_view text, int kind) {
    Schreiben(*console_, PromptFarbe(kind), text);
}

void TKanal::Prompt(std::string_view text, int kind) {
    AufGui([&] {
        // All pieces from PromptZeilen are written within one GUI call.
        for (const std::string& piece : PromptZeilen(text)) {
            PromptAusgabeGui(piece, kind);
        }
    });
}

void TKanal::MonitorAusgabe(std::string_view header, std::string_view information, bool flag) {
    // The device thread reads the TNC on at once: its lines go to the GUI thread together.
    if (!Einreihen({true, std::string(header), std::string(information), flag})) {
        AufGui([&] { MonitorAusgabeGui(header, information, flag); });
    }
}

// Returns false, so the caller writes directly, on the GUI thread or when the open batch holds
// kStapelMax entries. The first entry creates the batch and posts one hand-off. Later entries join
// that batch until StapelAusgeben takes it.
bool TKanal::Einreihen(TAusgabeEintrag eintrag) {
    if (IsGuiThread()) {
        return false;
    }
    const std::lock_guard lock(stapelLock_);
    if (stapel_ && stapel_->size() >= kStapelMax) {
        return false;
    }
    if (stapel_) {
        stapel_->push_back(std::move(eintrag));
        return true;
    }
    stapel_ = std::make_shared<TAusgabeStapel>();
    stapel_->push_back(std::move(eintrag));
    // Only a weak pointer is captured, so the post does not keep the channel alive; if the channel
    // is gone, the batch is dropped.
    PostToGuiThread([weak = weak_from_this(), stapel = stapel_] {
        if (const std::shared_ptr<TKanal> kanal = weak.lock()) {
            kanal->StapelAusgeben(stapel);
        }
    });
    return true;
}

// Closes the open batch so the next entry starts a new hand-off; a post already made still writes
// the batch it holds.
void TKanal::StapelSchliessen() {
    const std::lock_guard lock(stapelLock_);
    stapel_.reset();
}

void TKanal::StapelAusgeben(const std::shared_ptr<TAusgabeStapel>& stapel) {
    TAusgabeStapel eintraege;
    {
        const std::lock_guard lock(stapelLock_);
        // Resets only if this batch is still the open one, so a newer batch opened after
        // StapelSchliessen stays.
        if (stapel_ == stapel) {
            stapel_.reset(); // what comes from now on goes in a hand-off of its own
        }
        // Entries are moved out under the lock and written outside it, so device threads can keep
        // queueing.
        eintraege.swap(*stapel);
    }
    // A released channel discards the entries.
    if (released_) {
        return;
    }
    for (const TAusgabeEintrag& eintrag : eintraege) {
        if (eintrag.monitor) {
            MonitorAusgabeGui(eintrag.kopf, eintrag.text, eintrag.flag);
        } else {
            TextEmpfangenGui(eintrag.text);
        }
    }
}

void TKanal::MonitorAusgabeGui(std::string_view header, std::string_view information, bool flag) {
    Mitschreiben("\r" + std::string(header) + "\r" + std::string(information));
    // Header and information stay together whoever else writes to the monitor.
    const Locker lock(outputLock_);
    // flag selects the sent colour for the header, otherwise the received colour. The information
    // is written only when it is not empty, and each part ends with a carriage return.
    std::string line(header);
    line += '\r';
    Schreiben(*console_, flag ? kanalfarbe::kGesendet : kanalfarbe::kEmpfangen, line);
    if (!information.empty()) {
        line.assign(information);
        line += '\r';
        Schreiben(*console_, kanalfarbe::kMonitorInfo, line);
    }
}

void TKanal::MarkiereZeile(int row) {
    AufGui([this, row] {
        // Rows outside the console are ignored.
        if (row < 0 || row >= console_->Rows()) {
            return;
        }
        console_->SetGutterImage(4, row);
        console_->SetListLine(row, true);
    });
}

// ---- capture file ----------------------------------------------------------------------------------

void TKanal::Mitschreiben(std::string_view text) {
    // Each carriage return becomes CR LF in the file, so "a\rb" is written as "a\r\nb"; nothing is
    // written when no capture is open.
    const Locker lock(captureLock_);
    if (!capture_ || !capture_->IsOpen()) {
        return;
    }
    std::string bytes;
    bytes.reserve(text.size() + 16);
    for (const char c : text) {
        bytes += c;
        if (c == '\r') {
            bytes += '\n';
        }
    }
    // Write errors are only traced, and the text is still shown on the console.
    try {
        capture_->Write(bytes.data(), bytes.size());
    } catch (const std::exception& error) {
        DebOutObj(kClass, "Mitschreiben", std::string("FEHLER: ") + error.what());
    }
}

bool TKanal::MitschreibenStarten(const std::filesystem::path& file, bool append) {
    const Locker lock(captureLock_);
    // Any earlier capture is closed first, so a failure below leaves no capture running.
    capture_.reset();
    auto stream = std::make_unique<TFileStreamKio>();
    try {
        stream->SetFileName(file);
        // Unless appending, the file is first opened once in fmCreate mode and closed. It is then
        // opened read-write, with writing denied to others.
        if (!append) {
            stream->SetMode(fmCreate);
            stream->Open();
            stream->Close();
        }
        stream->SetMode(fmOpenReadWrite | fmShareDenyWrite);
        stream->Open();
        if (!stream->IsOpen()) {
            return false;
        }
        // Positioned at the end, so new text follows what the file already holds.
        stream->Seek(0, TSeekOrigin::End);
    } catch (const std::exception& error) {
        DebOutObj(kClass, "MitschreibenStarten", std::string("FEHLER: ") + error.what());
        return false;
    }
    capture_ = std::move(stream);
    return true;
}

std::filesystem::path TKanal::GetMitschriebDatei() const {
    const Locker lock(captureLock_);
    return capture_ ? capture_->FileName() : std::filesystem::path();
}

// ---- the typed line --------------------------------------------------------------------------------

void TKanal::TextEingegeben(const std::string& line) {
    if (released_) {
        return;
    }
    // Monitor channel 0 sends the typed line as a UI frame instead of over a connection.
    if (number_ == 0) {
        UIFrameSenden(line);
        return;
    }
    const std::shared_ptr<IVerbindung> connection = GetVerbindung();
    // Without a connection, or with an empty line, nothing is sent.
    if (!connection || line.empty()) {
        return;
    }
    const TStationType kind = connection->GetStationTyp();
    // Line wrapping is asked for only with box and terminal stations.
    const bool wrap = kind == TStationType::st_box || kind == TStationType::st_terminal;
    // With dosUmlaute_ set, the line is converted from Cp1252 to Cp850 before sending.
    connection->SendeText(dosUmlaute_ ? Cp1252ToCp850(line) : line, true, true, wrap, true);
    if (Klaenge() != nullptr) {
        Klaenge()->Play(9, connection.get());
    }
}

void TKanal::UIFrameSenden(const std::string& line) {
    const TConfig& config = *Config();
    const std::string portName = config.GetPort();
    std::shared_ptr<IFunkKanal> port;
    if (TGeraete* devices = TGeraete::Instance()) {
        std::vector<std::shared_ptr<IFunkKanal>> ports;
        devices->GetFunkKanaele(ports);
        // The port is matched by its exact configured name, and the first match wins. Without a
        // device set, the port stays null.
        for (const std::shared_ptr<IFunkKanal>& candidate : ports) {
            if (candidate && candidate->GetName() == portName) {
                port = candidate;
                break;
            }
        }
    }
    const std::string destination = config.GetDestination();
    const std::string myCall = config.GetMyCall();
    // Destination, own call and port are checked in that order; only the first one missing is
    // reported.
    if (destination.empty()) {
        Meldung("Kein Ziel für UI-Pakete ausgewählt.");
    } else if (myCall.empty()) {
        Meldung("Kein eigenes Rufzeichen für UI-Pakete ausgewählt.");
    } else if (!port) {
        Meldung("Kein Kanal für UI-Pakete ausgewählt.");
    } else if (!port->SendUI(destination, myCall, line)) {
        DebOutObj(kClass, "TextEingegeben", "FEHLER: SendUI " + portName);
        // The operator typed the line: it must not vanish without a word on the monitor.
        Prompt(QStringToCp1252(QCoreApplication::translate(
                                   "TKanal", "UI-Paket nicht gesendet: das Gerät von %1 ist nicht bereit.")
                                   .arg(Cp1252ToQString(portName))),
               3);
    }
}

} // namespace quarn
