/*
 * Runs the host-mode device's life outside the loop and the status pass: Init and Save keep the
 * INIT and DEINIT lists in the registry as NUL-terminated lines, and Run creates a fresh
 * THostmodeLauf, publishes it in lauf_ under Lock() and binds it to the device thread for the
 * run's whole length. Lauf() and NeuesterLauf() serve that bound run on the device thread and the
 * newest published run anywhere else, so the getters and the exchange wrappers always reach one
 * run's state. Herunterfahren sends the DEINIT list and fixed commands while the TNC stays in
 * step, then closes the transport. The own calls are ordered by SSID round and swapped in under
 * rufLock_.
 */
#include "devices/hostmode/GeraetHostmodeU.h"

#include "devices/RufzeichenU.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/ProgramGlobals.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "stations/MyCallsU.h"

#include <utility>

namespace quarn {

namespace {

// Each line is trimmed and followed by a NUL byte: {"A ", "B"} gives "A\0B\0", the form SplitList
// reads back.
std::string JoinList(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += TrimText(line);
        bytes += '\0';
    }
    return bytes;
}

// A stored list: every line ends with a NUL byte; bytes after the last one are not a line.
std::vector<std::string> SplitList(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "A\0B\0C" gives {"A", "B"}: "C" has no closing NUL and is dropped; an empty string gives an
    // empty list.
    for (std::size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The run on the calling thread: a run keeps its state to its end, also after it was abandoned.
thread_local const TGeraetHostmode* tLaufGeraet = nullptr;
// tLaufGeraet is kept with tLauf so that another device's call on this thread does not pick up
// this run.
thread_local THostmodeLauf* tLauf = nullptr;

// Binds a run's state to the calling thread for as long as the run lasts.
class LaufBindung {
public:
    // The previous binding is saved and the destructor restores it, so nested bindings unwind in
    // order.
    LaufBindung(const TGeraetHostmode* geraet, THostmodeLauf* lauf)
        : geraet_(std::exchange(tLaufGeraet, geraet)), lauf_(std::exchange(tLauf, lauf)) {}
    ~LaufBindung() {
        tLaufGeraet = geraet_;
        tLauf = lauf_;
    }
    LaufBindung(const LaufBindung&) = delete;
    LaufBindung& operator=(const LaufBindung&) = delete;

private:
    const TGeraetHostmode* geraet_;
    THostmodeLauf* lauf_;
};

} // namespace

std::unique_ptr<TGeraetHostmodeParameter> TGeraetHostmodeParameter::Kopie() const {
    return std::make_unique<TGeraetHostmodeParameter>(*this);
}

// lauf_ holds a run from construction on, so Lauf() and the getters have a state before the first
// Run.
TGeraetHostmode::TGeraetHostmode() : lauf_(std::make_shared<THostmodeLauf>(*this)) {}

TGeraetHostmode::~TGeraetHostmode() {
    if (rufSubscriber_) {
        if (const std::shared_ptr<TMyCalls> calls = MyCalls()) {
            // Unsubscribes only when a subscription exists and the own-call list is still
            // available.
            calls->Unsubscribe(rufSubscriber_);
        }
    }
    // The channel table releases the links still in it.
}

void TGeraetHostmode::Init() {
    if (!parameter_) {
        parameter_ = ParameterErzeugen();
    }
    const std::string key = GetRegistryKey();
    if (!key.empty()) {
        const RegistryStore& store = RegistryStore::Instance();
        // A missing value reads as "", which gives an empty list and replaces what the parameters
        // held.
        parameter_->initListe = SplitList(store.ReadBinary(Hive::LocalMachine, key, "Init").value_or(""));
        parameter_->deinitListe = SplitList(store.ReadBinary(Hive::LocalMachine, key, "Deinit").value_or(""));
    }
    EigeneRufzeichenAbonnieren();
    TGeraet::Init();
}

void TGeraetHostmode::DeInit() {
    TGeraet::DeInit();
    StatusDetailZeigen();
}

void TGeraetHostmode::Save() {
    TGeraet::Save();
    if (!parameter_) {
        parameter_ = ParameterErzeugen();
    }
    RegistryStore& store = RegistryStore::Instance();
    const std::string key = GetRegistryKey();
    store.CreateKey(Hive::LocalMachine, key);
    // The key's default value records the device's class name.
    store.WriteString(Hive::LocalMachine, key, "", KlassenName());
    const auto writeList = [&](const char* name, const std::vector<std::string>& lines, const char* failure) {
        if (lines.empty()) {
            store.DeleteValue(Hive::LocalMachine, key, name); // absent already is as good
            return;
        }
        if (!store.WriteBinary(Hive::LocalMachine, key, name, JoinList(lines))) {
            DebOutObj(KlassenName(), "Save", failure);
        }
    };
    writeList("Init", parameter_->initListe, "FEHLER: Kann INIT nicht in die Registry schreiben.");
    writeList("Deinit", parameter_->deinitListe, "FEHLER: Kann DEINIT nicht in die Registry schreiben.");
}

// Copied under Lock(), so EditedParameterUebernehmen cannot replace parameter_ during the copy.
std::unique_ptr<TGeraetHostmodeParameter> TGeraetHostmode::ParameterKopie() const {
    const Locker lock(Lock());
    return parameter_->Kopie();
}

void TGeraetHostmode::EditedParameterUebernehmen() {
    const Locker lock(Lock());
    if (editedParameter_) {
        // The move leaves editedParameter_ empty, so a second call without a new edit keeps the
        // parameters in force.
        parameter_ = std::move(editedParameter_);
    }
}

void TGeraetHostmode::NachAusnahme() {
    if (CommIsOpen()) {
        CommClose();
    }
}

void TGeraetHostmode::Run() {
    // A run of its own: one the settings abandon runs on with it and never touches its successor's.
    const auto lauf = std::make_shared<THostmodeLauf>(*this);
    {
        const Locker lock(Lock());
        // Published before the binding, so other threads reading NeuesterLauf() already see this
        // run while it starts.
        lauf_ = lauf;
    }
    // The binding lasts to Run's end, so VerbindenUebergeben still hands over from this run's
    // queue.
    const LaufBindung bindung(this, lauf.get());
    UebergebeneVerbindenPosten();
    // The transport that did not open has said why: there is nothing to shut down then.
    if (Hochfahren()) {
        Schleife();
        Herunterfahren();
    } else if (CommIsOpen()) {
        Herunterfahren();
    }
    VerbindenUebergeben();
}

THostmodeLauf& TGeraetHostmode::Lauf() const {
    // Only the device thread running Run for this device takes the bound run; any other caller
    // gets lauf_ under Lock().
    if (tLaufGeraet == this && tLauf != nullptr) {
        return *tLauf;
    }
    const Locker lock(Lock());
    return *lauf_;
}

std::shared_ptr<THostmodeLauf> TGeraetHostmode::NeuesterLauf() const {
    if (tLaufGeraet == this && tLauf != nullptr) {
        // Shares ownership of the bound run, so the caller keeps it alive even after a newer run
        // replaces lauf_.
        return tLauf->shared_from_this();
    }
    const Locker lock(Lock());
    return lauf_;
}

THostmodeAustausch& TGeraetHostmode::Austausch() const {
    return Lauf().austausch;
}

bool TGeraetHostmode::Befehl(int channel, bool command, int& code, std::string& text, std::string_view data) {
    return Austausch().Befehl(channel, command, code, text, data);
}

bool TGeraetHostmode::Sende(int channel, bool command, int& code, std::string& text, std::string_view data) {
    return Austausch().Sende(channel, command, code, text, data);
}

bool TGeraetHostmode::Resync() {
    return Austausch().Resync();
}

int TGeraetHostmode::GetKanalAnzahl() const {
    // Read through a shared pointer, so the run stays alive while its field is read.
    return NeuesterLauf()->kanalAnzahl;
}

bool TGeraetHostmode::GetExtended() const {
    return NeuesterLauf()->extended;
}

int TGeraetHostmode::GetPactorKanal() const {
    return NeuesterLauf()->pactorKanal;
}

int TGeraetHostmode::GetPollZaehler() const {
    return NeuesterLauf()->pollZaehler;
}

bool TGeraetHostmode::GetFrackSkaliert() const {
    return NeuesterLauf()->frackSkaliert;
}

const TMonitorFrame& TGeraetHostmode::GetMonitorFrame() const {
    return Lauf().monitorFrame;
}

std::int32_t TGeraetHostmode::GetMonitorFlags() const {
    return NeuesterLauf()->monitorFlags;
}

bool TGeraetHostmode::GetMehrArbeit() const {
    return NeuesterLauf()->mehrArbeit;
}

bool TGeraetHostmode::ImPause() const {
    return NeuesterLauf()->imPause;
}

void TGeraetHostmode::FehlerZaehlen() {
    const Locker lock(fehlerLock_);
    ++fehlerZaehler_;
}

bool TGeraetHostmode::CommReadVorhanden(char* buffer, std::size_t count, std::size_t& read) {
    // The default asks for one byte at most, whatever count allows.
    return CommRead(buffer, std::min<std::size_t>(count, 1), read);
}

void TGeraetHostmode::CommRestAbwarten(std::size_t) {}

void TGeraetHostmode::FehlerZeigen() {
    // After resynchronisations the status text carries the count, e.g. "3 Fehler"; with none it
    // has no text.
    const int count = GetFehlerZaehler();
    if (count > 0) {
        SetStatus(TGeraetStatus::Bereit, FormatText(GeraetText("%d Fehler"), count));
    } else {
        SetStatus(TGeraetStatus::Bereit);
    }
}

int TGeraetHostmode::GetFehlerZaehler() const {
    const Locker lock(fehlerLock_);
    return fehlerZaehler_;
}

std::string TGeraetHostmode::GetGeraeteKlasse() const {
    const Locker lock(Lock());
    return geraeteKlasse_;
}

void TGeraetHostmode::SetMonitor() {
    std::string command;
    if (Lauf().monitorFlags & (kMonitorSUFrames | kMonitorIFrames | kMonitorUIFrames)) {
        int code = 0;
        std::string reply;
        Befehl(0, true, code, reply, "M-");
        command = "M";
        if (Lauf().monitorFlags & kMonitorIFrames) {
            command += 'I';
        }
        if (Lauf().monitorFlags & kMonitorUIFrames) {
            command += 'U';
        }
        if (Lauf().monitorFlags & kMonitorSUFrames) {
            command += 'S';
        }
    } else {
        command = "MN";
    }
    DebOutObj(KlassenName(), "SetMonitor", command);
    int code = 0;
    std::string reply;
    Befehl(0, true, code, reply, command);
}

void TGeraetHostmode::Herunterfahren() {
    const ClosingExchange closing;
    if (CommIsOpen()) {
        DebOutObj(KlassenName(), "Run", "TNC deinitialisieren...");
        THostmodeAustausch& austausch = Austausch();
        // A reply left partly read is read out first, so that the next command's reply lines up
        // with it.
        if (austausch.ImTakt() && austausch.AntwortOffen()) {
            austausch.AntwortrestLesen();
        }
        // Each command waits for its reply; a TNC out of step, or one that left a command unanswered,
        // is not asked again.
        int code = 0;
        std::string reply;
        const std::unique_ptr<TGeraetHostmodeParameter> parameter = ParameterKopie();
        for (const std::string& raw : parameter->deinitListe) {
            const std::string line = TrimText(raw);
            // Once the TNC falls out of step, every remaining line is skipped rather than sent.
            if (line.empty() || !austausch.ImTakt()) {
                continue;
            }
            DebOutObj(KlassenName(), "Run", "DeInit " + line);
            // Each line is cut to kMaxText bytes.
            Befehl(0, true, code, reply, std::string_view(line).substr(0, kMaxText));
        }
        for (const char* command : {"MN", "Z3", "S0"}) {
            if (austausch.ImTakt()) {
                Befehl(0, true, code, reply, command);
            }
        }
        DebOutObj(KlassenName(), "Run", "TNC in den Terminalmodus schalten...");
        // The length is given as 9 because the sequence begins with a NUL byte, where a C-string
        // length would stop.
        if (!austausch.WriteAll(std::string_view("\x00\x01\x05JHOST0", 9))) {
            DebOutObj(KlassenName(), "Run", "FEHLER beim Schalten in den Terminalmodus.");
        }
    }
    DebOutObj(KlassenName(), "Run", "Schnittstelle schließen...");
    // Closed whether or not the transport was open.
    CommClose();
}

void TGeraetHostmode::EigeneRufzeichenGeaendert() {
    const std::vector<TEigenesRufzeichen> calls = EigeneRufzeichenHolen();
    std::vector<std::string> list;
    // Round r takes the r-th SSID of each call: A{0,1} and B{2} give "A", "B-2", then "A-1", and
    // round 2 adds nothing and ends the loop.
    for (std::size_t round = 0;; ++round) {
        bool added = false;
        for (const TEigenesRufzeichen& call : calls) {
            if (call.ssids.size() > round) {
                const int ssid = call.ssids[round];
                std::string text = ssid == 0 ? call.call : call.call + "-" + std::to_string(ssid);
                // Set before the validity check, so an invalid text still keeps the rounds going.
                added = true;
                // It would not fit the "I" command, or names an SSID no station can have.
                if (!TRufzeichen(text).IsValid()) {
                    DebOutObj(KlassenName(), "EigeneRufzeichenGeaendert",
                              "FEHLER: Rufzeichen \"" + text + "\" übersprungen.");
                    continue;
                }
                list.push_back(std::move(text));
            }
        }
        if (!added) {
            break;
        }
    }
    // The list is built unlocked and only swapped in under rufLock_.
    const Locker lock(rufLock_);
    eigeneRufzeichen_ = std::move(list);
}

void TGeraetHostmode::EigeneRufzeichenNotify() {
    EigeneRufzeichenGeaendert();
    // The list is refreshed first, so the device thread reads the new calls when it handles the
    // message.
    PostMessage(msg_eigenerufzeichen);
}

std::vector<std::string> TGeraetHostmode::EigeneRufzeichen() const {
    const Locker lock(rufLock_);
    return eigeneRufzeichen_;
}

bool TGeraetHostmode::MonitorKopfLesen(std::string_view text) {
    // The device number goes with the header, and the parsed frame lands in the run's
    // monitorFrame.
    return quarn::MonitorKopfLesen(text, GetNummer(), Lauf().monitorFrame);
}

} // namespace quarn
