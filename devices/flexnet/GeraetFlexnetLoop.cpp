// The FlexNet device thread: start-up of the kernel, the rounds over the links and the connect
// requests, and the shut-down that leaves the kernel and the library in order on every path.
#include "devices/FunkKanalU.h"
#include "devices/VerbindungFabrik.h"
#include "devices/flexnet/FlexnetMonitorThread.h"
#include "devices/flexnet/GeraetFlexnetU.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"
#include "foundation/UnhandledExceptionU.h"
#include "platform/Registry.h"
#include "stations/MyCallsU.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace quarn {

namespace {

constexpr const char* kClass = "TGeraetFlexnet";
// How long the end waits for the monitor thread.
constexpr std::uint32_t kMonitorEndeMs = 2000;

enum : int {
    kStatZustand = 0,
    kStatAusstehend = 1,
    kStatMaxframe = 2,
    kStatVersuche = 3,
    kStatFrack = 4,
};

enum : int {
    kBefAnnehmen = 2,
    kBefAblehnen = 3,
    kBefAngenommen = 7,
    kBefEmpfangen = 15,
    kBefSpeichern = 18,
};

// Replaces only the first "%s" in the format, so a format without one comes back unchanged. For
// example, FormatS("von %s abgelehnt.", "X1") gives "von X1 abgelehnt.", and a "%s" inside the
// text is not expanded again.
std::string FormatS(std::string_view format, std::string_view text) {
    std::string result(format);
    if (const std::size_t at = result.find("%s"); at != std::string::npos) {
        result.replace(at, 2, text);
    }
    return result;
}

} // namespace

// Steps run in order: load the kernel, start it, publish it under kernLock_, build the radio
// channels, restore, report Bereit, start the monitor thread, then loop rounds. Every path after a
// successful load ends in Herunterfahren; the round loop stops when the device is terminated,
// Runde returns false or Warte returns false.
void TGeraetFlexnet::Run() {
    try {
        SetStatus(TGeraetStatus::Init, GeraetText("Lade DLL..."));
        std::string fehler;
        std::unique_ptr<IFlexnetKernel> kernel = KernelLaden(fehler);
        // Nothing was loaded, so there is nothing to shut down and only the error status is set.
        if (!kernel) {
            DebOutObj(kClass, "Run", "FEHLER: " + fehler);
            SetStatus(TGeraetStatus::Fehler, fehler);
            return;
        }
        SetStatus(TGeraetStatus::Init, "ax_init...");
        // Starting may take seconds (a modem host that is slow to answer, or never does). Nobody else
        // can reach this kernel yet, so the lock is not held: the GUI thread asks for the ports under
        // it and must not wait. The kernel is published only once it is up.
        const std::uint8_t init = kernel->ax_init();
        // A zero result is failure. The kernel is dropped before Herunterfahren, so that call
        // finds no kernel_ to exit; a result of 2 later sets digiModul_.
        if (init == 0) {
            DebOutObj(kClass, "Run", "FEHLER: Kernel nicht geladen");
            kernel.reset(); // unloads the library
            Herunterfahren();
            SetStatus(TGeraetStatus::Fehler, GeraetText("Kernel nicht geladen"));
            return;
        }
        {
            const Locker lock(kernLock_);
            kernel_ = std::move(kernel);
            verfuegbar_ = true;
            digiModul_ = init == 2;
        }
        {
            // Held while the radio channels are built, because every other user of the kernel
            // takes the same lock.
            const Locker lock(kernLock_);
            FunkKanaeleAufbauen();
        }
        CheckRestored();
        SetStatus(TGeraetStatus::Bereit);

        // The monitor thread keeps a shared_ptr to the device, so the device must be owned by one.
        // It starts only after the kernel is published and the status is Bereit.
        const auto self = std::static_pointer_cast<TGeraetFlexnet>(shared_from_this());
        monitor_ = std::make_unique<TMonitorThread>(self);
        monitor_->Start();

        // The counter only selects the rounds in which connect requests are polled; unsigned
        // wrap-around is well defined.
        for (unsigned zaehler = 0; !IsTerminated(); ++zaehler) {
            bool weiter = false;
            try {
                weiter = Runde(zaehler) && Warte(kRundeMs);
            } catch (...) {
                // The round's own report names it; the run's report below says the device ended.
                ReportUnhandledException(std::current_exception(), KlassenName(), "Run", "1");
                // The rethrow reaches the outer handler, which shuts the device down and reports
                // again with "2".
                throw;
            }
            if (!weiter) {
                break;
            }
        }
        Herunterfahren();
    } catch (...) {
        // Nothing may stay behind: the kernel is ended and the library unloaded before the report.
        const std::exception_ptr error = std::current_exception();
        // The exception is captured first so that it can still be reported after the shut-down has
        // run.
        Herunterfahren();
        SetStatus(TGeraetStatus::Fehler);
        ReportUnhandledException(error, KlassenName(), "Run", "2");
    }
}

void TGeraetFlexnet::NachAusnahme() {
    Herunterfahren();
}

// Can run more than once (from Run and from NachAusnahme); a second call finds monitor_ and
// kernel_ empty. The monitor thread is stopped before the links are saved, and the links are saved
// while the kernel is still reachable.
void TGeraetFlexnet::Herunterfahren() {
    if (monitor_) {
        monitor_->Beenden(kMonitorEndeMs);
        monitor_.reset();
    }
    if (KernelVerfuegbar()) {
        VerbindungenSpeichern();
    }
    std::unique_ptr<IFlexnetKernel> kernel;
    {
        const Locker lock(kernLock_);
        const bool warAktiv = verfuegbar_;
        // From here on no caller reaches the kernel: every call checks this flag under the same lock.
        verfuegbar_ = false;
        digiModul_ = false;
        funkKanaele_ = {};
        kernel = std::move(kernel_);
        // After a failed ax_init the kernel was never published, so ax_exit is called only for a
        // kernel that started.
        if (kernel && warAktiv) {
            try {
                kernel->ax_exit();
            } catch (const std::exception& error) {
                DebOutObj(kClass, "Run", std::string("ax_exit: ") + error.what());
            }
        }
    }
    // The unload happens outside kernLock_, so threads waiting on the lock only see verfuegbar_
    // false.
    kernel.reset(); // unloads the library
}

// ---- one round ----

bool TGeraetFlexnet::Runde(unsigned zaehler) {
    bool stop = false;
    for (const std::shared_ptr<IVerbindung>& connection : Verbindungen()) {
        // A link that was removed returns false without stop; this ends the pass, and the
        // remaining links wait for the next round.
        if (!LinkBehandeln(connection, stop) || stop) {
            break;
        }
    }
    if (stop) {
        return false;
    }
    // The round counter starts at 0, so connect requests are polled in the very first round and
    // then every kSabmRunden rounds.
    if (zaehler % kSabmRunden == 0) {
        Verbindungswuensche();
    }
    return !IsTerminated();
}

// Kernel calls happen only inside short Kern scopes, and the connection's own methods run outside
// them. An unavailable kernel sets stop so that the whole loop ends.
bool TGeraetFlexnet::LinkBehandeln(const std::shared_ptr<IVerbindung>& connection, bool& stop) {
    const auto qso = static_cast<FlexnetQso>(connection->Get_Handle());
    int w = 0;
    std::optional<FlexnetAdresse> record;
    std::string myCall, call, digis;
    {
        const Kern kern(*this);
        if (!kern) {
            stop = true;
            return false;
        }
        w = kern->l2_stat(kStatZustand, qso);
        // The low four bits of the state word select the case. For example, w = 0x45 gives 5,
        // which is above 4, so the address record is fetched and a connection in state 2 is
        // started with its calls and path.
        if (connection->GetState() == 2 && (w & 0x0F) > 4) {
            record = kern->l2_get_f(qso);
            if (record) {
                myCall = kern->strcall(record->quelle);
                call = kern->strcall(record->ziel);
                digis = kern->strpath(*record);
            }
        }
    }
    const int s = w & 0x0F;
    if (record) {
        connection->Set_MyCall(myCall);
        connection->Set_Call(call);
        connection->Set_Digis(digis);
        connection->Start();
    }
    const std::shared_ptr<IStatus> status = connection->GetStatus();
    if (status) {
        // Only the low six bits of the state word are passed on as link status.
        status->SetLinkStatus(w & 0x3F);
    }
    // When bit 0x40 is set, at most kMaxEmpfang frames are read. Each frame is acknowledged with
    // kBefEmpfangen under the same lock before its text is handed to the connection.
    if (w & 0x40) {
        for (int i = 0; i < kMaxEmpfang; ++i) {
            std::optional<FlexnetInfo> frame;
            {
                const Kern kern(*this);
                if (!kern) {
                    break;
                }
                frame = kern->l2_get_i(qso);
                if (frame) {
                    kern->l2_bef(kBefEmpfangen, qso);
                }
            }
            if (!frame) {
                break;
            }
            connection->EmpfangeText(frame->daten);
        }
    }
    // State 0 gives reason 1. State 1 gives reason 2 when the connection is in state 2, and 0
    // otherwise. The link is removed from the device before Getrennt and Release are called.
    if (s == 0 || s == 1) {
        const int reason = s == 0 ? 1 : (connection->GetState() == 2 ? 2 : 0);
        VerbindungEntfernen(connection);
        connection->Getrennt(reason);
        connection->Release();
        return false;
    }
    if (s == 4) {
        connection->SetState(1);
    }
    if (IsTerminated()) {
        stop = true;
        return false;
    }
    // Sending comes before the statistics so that the outstanding count includes the frames just
    // handed over.
    DatenSenden(connection, qso);
    int ausstehend = 0, versuche = 0, frack = 0, maxframe = 0;
    {
        const Kern kern(*this);
        if (!kern) {
            stop = true;
            return false;
        }
        ausstehend = kern->l2_stat(kStatAusstehend, qso);
        versuche = kern->l2_stat(kStatVersuche, qso);
        frack = kern->l2_stat(kStatFrack, qso);
        maxframe = kern->l2_stat(kStatMaxframe, qso);
    }
    if (status) {
        // The outstanding value is the transmit queue's Count plus the frames the kernel still
        // holds.
        status->SetOutstanding(connection->GetTransmitQueue().Count() + ausstehend);
        status->SetTries(versuche);
        status->SetFrack(frack);
        status->SetMaxframe(maxframe);
    }
    return true;
}

void TGeraetFlexnet::DatenSenden(const std::shared_ptr<IVerbindung>& connection, FlexnetQso qso) {
    TStringQueue& queue = connection->GetTransmitQueue();
    const Kern kern(*this);
    if (!kern) {
        return;
    }
    const int ausstehend = kern->l2_stat(kStatAusstehend, qso);
    // The window is kFenster minus the frames still outstanding. For example, a window of 7 with 3
    // outstanding allows up to 4 new frames this round.
    for (int n = kFenster - ausstehend; n > 0 && !queue.IsEmpty(); --n) {
        // A frame carries 256 bytes: the rest stays at the head of the queue.
        std::string head = queue.PeekChars(kMaxFrame);
        // An empty entry is dropped, and n is raised again so that it does not use up a window
        // slot.
        if (head.empty()) {
            queue.PopString();
            ++n;
            continue;
        }
        // When the kernel cannot allocate a frame, nothing is popped, so the text stays queued for
        // the next round.
        if (!kern->l2_ialloc(qso, static_cast<int>(head.size()))) {
            break;
        }
        queue.PopChars(kMaxFrame);
        kern->l2_send_frame(qso, FlexnetInfo{kPid, std::move(head)});
    }
}

// ---- connect requests ----

void TGeraetFlexnet::Verbindungswuensche() {
    // The calls are collected under the list's lock and answered only after it is released.
    std::vector<std::string> calls;
    if (const std::shared_ptr<TMyCalls> myCalls = MyCalls()) {
        const TMyCallsLocker lock(*myCalls);
        for (int i = 0; i < myCalls->GetCount(); ++i) {
            const std::shared_ptr<TMyCall> call = myCalls->GetItem(i);
            for (int k = 0; call && k < call->GetCount(); ++k) {
                calls.push_back(call->GetRufzeichen(k));
            }
        }
    }
    // The connect requests are answered outside the list's lock: accepting one starts a connection.
    for (const std::string& call : calls) {
        Verbindungswunsch(call);
    }
}

void TGeraetFlexnet::Verbindungswunsch(const std::string& myCall) {
    FlexnetQso q = 0;
    std::optional<FlexnetAdresse> record;
    std::string quelle, ziel, digis;
    {
        const Kern kern(*this);
        if (!kern) {
            return;
        }
        // A zero handle means no connect request is pending for this call.
        q = kern->l2_get_sabm(myCall);
        if (q == 0) {
            return;
        }
        record = kern->l2_get_f(q);
        if (!record) {
            return;
        }
        quelle = kern->strcall(record->quelle);
        ziel = kern->strcall(record->ziel);
        digis = kern->strpath(*record);
    }
    std::shared_ptr<IVerbindung> connection;
    try {
        // Only EVerbindungOhneMittel is caught here. Any other exception propagates through Runde
        // into Run's handlers, which shut the device down.
        connection = VerbindungErzeugen(shared_from_this());
    } catch (const EVerbindungOhneMittel& error) {
        // This link only: refused as for a full channel set, and the device runs on.
        VerbindungOhneMittelMelden(ziel, error);
        if (const Kern kern(*this); kern) {
            kern->l2_bef(kBefAblehnen, q);
        }
        return;
    }
    connection->Set_MyCall(quelle);
    connection->Set_Call(ziel);
    connection->Set_Digis(digis);
    connection->Set_RealPath(connection->Get_Path());
    connection->Set_Handle(q);
    connection->SetAusgehend(false);
    const std::string call = connection->Get_Call();
    bool behalten = false;
    int befehl = 0;
    switch (connection->GetIncomingConnects()) {
    case TIncomingConnects::Accept: {
        // A channel that is handed out without the connection interface gets its reservation
        // cleared before the request is refused.
        const std::shared_ptr<IKanal> kanal = FreienKanalHolen();
        const auto fuerVerbindung = std::dynamic_pointer_cast<IKanalFuerVerbindung>(kanal);
        if (!fuerVerbindung) {
            if (kanal) {
                kanal->SetReserviert(false);
            }
            DebOutObj(kClass, "Run",
                      FormatS("Verbindungswunsch von %s abgelehnt (kein freier Kanal).", call));
            befehl = kBefAblehnen;
            break;
        }
        connection->SetKanal(fuerVerbindung);
        connection->SetConnectText(true);
        connection->SetFernsteuerung(true);
        // If Start fails, behalten stays false, so the request is refused below and the connection
        // is released.
        try {
            connection->Start();
        } catch (const EVerbindungOhneMittel& error) {
            VerbindungOhneMittelMelden(call, error);
            befehl = kBefAblehnen;
            break;
        }
        DebOutObj(kClass, "Run", FormatS("Verbindungswunsch von %s akzeptiert.", call));
        behalten = true;
        break;
    }
    // befehl stays 0, so no command is sent to the kernel and the connection object is released.
    case TIncomingConnects::Ignore:
        // Left pending in the kernel: nothing is told.
        DebOutObj(kClass, "Run", FormatS("Verbindungswunsch von %s ignoriert.", call));
        break;
    default:
        DebOutObj(kClass, "Run", FormatS("Verbindungswunsch von %s abgelehnt.", call));
        befehl = kBefAblehnen;
        break;
    }
    {
        // Accepting sends kBefAnnehmen for the request's handle and kBefAngenommen for the
        // connection's current handle.
        const Kern kern(*this);
        if (kern && behalten) {
            kern->l2_bef(kBefAnnehmen, q);
            kern->l2_bef(kBefAngenommen, static_cast<FlexnetQso>(connection->Get_Handle()));
        } else if (kern && befehl != 0) {
            kern->l2_bef(befehl, q);
        }
    }
    // Only an accepted connection joins the device's list; a refused or ignored one is released
    // here.
    if (behalten) {
        VerbindungHinzufuegen(connection);
    } else {
        connection->Release();
    }
}

// ---- the end ----

void TGeraetFlexnet::VerbindungenSpeichern() {
    const std::string key = GetRegistryKey();
    // Without a key, nothing is saved and older entries stay in place.
    if (key.empty()) {
        return;
    }
    // Links saved at an earlier end that are gone by now must not come back at the next start.
    RegistryStore& store = RegistryStore::Instance();
    for (const std::string& name : store.SubKeyNames(Hive::LocalMachine, key)) {
        // Only subkeys whose names are all digits are deleted. The empty check is needed because
        // all_of is true for an empty name.
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
            store.DeleteKey(Hive::LocalMachine, key + "\\" + name);
        }
    }
    for (const std::shared_ptr<IVerbindung>& connection : Verbindungen()) {
        try {
            {
                const Kern kern(*this);
                if (!kern) {
                    // Once the kernel is gone, the remaining connections are not saved.
                    return;
                }
                // The kernel is told to save the link before the connection writes itself to the
                // registry. A failure in either step is logged, and the loop goes on with the next
                // connection.
                kern->l2_bef(kBefSpeichern, static_cast<FlexnetQso>(connection->Get_Handle()));
            }
            connection->SaveToRegistry(key);
        } catch (const std::exception& error) {
            DebOutObj(kClass, "Run", std::string("Speichern: ") + error.what());
        }
    }
}

} // namespace quarn
