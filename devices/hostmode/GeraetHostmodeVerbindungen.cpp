// The connections of a host-mode device: the entry table of its TNC channels, link-status reports,
// incoming links, disconnects, and saving and restoring live links.
#include "devices/FunkKanalU.h"
#include "devices/VerbindungFabrik.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "devices/hostmode/HostmodeLinkStatus.h"
#include "foundation/DebOutU.h"
#include "platform/Registry.h"
#include "platform/ThreadMessageQueue.h"

#include <exception>

namespace quarn {

namespace {

// Used only for ignored incoming links: "D" is sent up to this many times, and the loop stops
// early at the first send that fails.
constexpr int kIgnoriertTrennen = 4;

// A translated format with its first "%s" replaced (a translated format is never handed to printf).
std::string FormatTextS(std::string_view format, std::string_view text) {
    std::string result(format);
    const std::size_t at = result.find("%s");
    if (at != std::string::npos) {
        result.replace(at, 2, text);
    }
    return result;
}

bool GueltigerKanal(int c) {
    return THostmodeKanalTabelle::Gueltig(c);
}

} // namespace

// ---- the entry table ----

bool TGeraetHostmode::KanalEintragen(int c, std::shared_ptr<IVerbindung> connection) {
    // A false result means the table refused the entry. Every caller in this file then releases
    // the connection, and VerbindenAbschliessen disconnects the channel instead.
    return kanaele_.Eintragen(c, std::move(connection));
}

// ---- links coming and going (device thread) ----

void TGeraetHostmode::VerbindungBeenden(int c, int reason, bool ownCalls) {
    // The entry is freed before Getrennt and Release run, so nothing can look the link up on this
    // channel while it is being torn down. The reason passed in is 2 for busy, 0 for disconnected
    // and 1 for link failure, as chosen by LinkStatusBehandeln.
    if (const std::shared_ptr<IVerbindung> connection = KanalFreigeben(c)) {
        connection->Getrennt(reason);
        connection->Release();
    }
    if (ownCalls) {
        // The TNC gives a channel whose link ended the call of channel 0 again.
        EigeneRufzeichenSetzen(false);
    }
}

void TGeraetHostmode::LinkStatusBehandeln(int c, const std::string& text) {
    // Reports that parse to Keine are dropped here. The path is taken from the report's remainder
    // once, and the cases below use it as they need.
    const TLinkStatus status = LinkStatusLesen(text);
    if (status.meldung == TLinkMeldung::Keine) {
        return;
    }
    const std::string path = GetConnectPath(status.rest);
    switch (status.meldung) {
    case TLinkMeldung::Busy:
        // Busy, Disconnected and LinkFailure each clear the killed mark first: the channel's end
        // has now been read, so PacketVerbinden may take the channel again.
        kanaele_.GetoetetSetzen(c, false);
        VerbindungBeenden(c, 2, true);
        break;
    case TLinkMeldung::Connected:
        Verbunden(c, path, true);
        break;
    case TLinkMeldung::LinkResetFm:
    case TLinkMeldung::LinkResetTo:
        LinkResetBehandeln(c, path);
        break;
    case TLinkMeldung::Disconnected:
        DebOutObj(KlassenName(), "Run", "DISCONNECTED fm: begin...");
        kanaele_.GetoetetSetzen(c, false);
        if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c);
            connection && !path.empty()) {
            connection->Set_RealPath(path);
            connection->Set_Path(path);
        }
        VerbindungBeenden(c, 0, true);
        DebOutObj(KlassenName(), "Run", "DISCONNECTED fm: end.");
        break;
    case TLinkMeldung::LinkFailure:
        kanaele_.GetoetetSetzen(c, false);
        VerbindungBeenden(c, 1, true);
        break;
    case TLinkMeldung::FrameReject:
        if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c)) {
            connection->KanalPrompt(FormatTextS(GeraetText("Frame Reject (%s)"), status.rest), 3);
        }
        break;
    case TLinkMeldung::ConnectRequest:
    case TLinkMeldung::Keine:
        break;
    }
}

void TGeraetHostmode::LinkResetBehandeln(int c, const std::string& path) {
    // Only a channel that has an entry is reset. The old connection's channel, own call, direction
    // and Pactor flag are kept and copied to a fresh connection on the same TNC channel.
    const std::shared_ptr<IVerbindung> old = KanalFreigeben(c);
    if (!old) {
        return;
    }
    // The link stays ours in the direction it had: no greeting, no rule for incoming links.
    const std::shared_ptr<IKanalFuerVerbindung> kanal = old->GetKanal();
    const std::string oldPath = old->Get_Path();
    const std::string myCall = old->Get_MyCall();
    const bool outgoing = old->GetAusgehend();
    const bool pactor = old->GetPactor();
    old->Getrennt(0);
    old->Release();

    std::shared_ptr<IVerbindung> connection;
    try {
        connection = VerbindungErzeugen(shared_from_this());
    } catch (const EVerbindungOhneMittel& error) {
        // If no connection can be made, the station is told the channels are full and
        // disconnected. The old link is already gone at this point.
        VerbindungOhneMittelMelden(path.empty() ? oldPath : path, error);
        VerbindungAbweisen(c);
        return;
    }
    connection->Set_Path(path.empty() ? oldPath : path);
    connection->Set_RealPath(path.empty() ? oldPath : path);
    connection->Set_MyCall(myCall);
    connection->Set_Handle(c);
    connection->SetAusgehend(outgoing);
    connection->SetConnectText(false);
    connection->SetPactor(pactor);
    connection->SetFernsteuerung(true);
    if (kanal) {
        connection->SetKanal(kanal);
    }
    // A refused entry means the new connection is released unstarted.
    if (!KanalEintragen(c, connection)) {
        connection->Release();
        return;
    }
    connection->Start();
}

void TGeraetHostmode::Verbunden(int c, const std::string& path, bool sendConnectText) {
    // The checks run in order. An invalid channel comes first. Next is a killed channel: a link
    // that VerbindenAbschliessen disconnected because its caller left must not come back as an
    // incoming link.
    if (!GueltigerKanal(c)) {
        DebOutObj(KlassenName(), "Verbunden", "TNCKanal nicht gültig.");
        return;
    }
    if (IstGetoetet(c)) {
        DebOutObjFmt(KlassenName(), "Verbunden", "Kanal %d wurde getrennt, Verbindung ignoriert.", c);
        return;
    }
    if (const std::shared_ptr<IVerbindung> connection = GetKanalVerbindung(c)) {
        // An outgoing connect completed: the TNC's report names the path as it really runs.
        if (connection->GetState() == 2) {
            if (!path.empty()) {
                connection->Set_RealPath(path);
            }
            connection->SetConnectText(false);
            connection->Start();
            EigeneRufzeichenSetzen(false);
        }
        return;
    }
    if (path.empty()) {
        DebOutObjFmt(KlassenName(), "Verbunden", "Kanal %d: Verbindung ohne Pfad ignoriert.", c);
        return;
    }
    std::shared_ptr<IVerbindung> connection;
    try {
        connection = VerbindungErzeugen(shared_from_this());
        connection->Set_Path(path);
        connection->Set_RealPath(path);
        connection->Set_Handle(c);
        connection->SetAusgehend(false);
        connection->SetConnectText(sendConnectText);
        connection->SetPactor(c == Lauf().pactorKanal);
        // Reaching EingehendeVerbindung makes the connection owned there. If an exception escapes
        // after the connection was entered for this channel, the catch below frees that entry
        // before releasing the connection.
        EingehendeVerbindung(c, connection);
    } catch (const EVerbindungOhneMittel& error) {
        // This link only: the device runs on, and the station hears what a full channel set says.
        if (connection) {
            if (GetKanalVerbindung(c) == connection) {
                KanalFreigeben(c);
            }
            connection->Release();
        }
        VerbindungOhneMittelMelden(path, error);
        VerbindungAbweisen(c);
    }
}

void TGeraetHostmode::EingehendeVerbindung(int c, const std::shared_ptr<IVerbindung>& connection) {
    // Only the Accept path that succeeds keeps the connection, and it returns early. Every other
    // path falls through to the Release at the end. On each failure, the reserved channel from
    // FreienKanalHolen is unreserved.
    const std::string call = connection->Get_Call();
    int code = 0;
    std::string reply;
    switch (connection->GetIncomingConnects()) {
    case TIncomingConnects::Accept: {
        const std::shared_ptr<IKanal> kanal = FreienKanalHolen();
        const auto fuerVerbindung = std::dynamic_pointer_cast<IKanalFuerVerbindung>(kanal);
        if (!fuerVerbindung) {
            if (kanal) {
                kanal->SetReserviert(false);
            }
            DebOutObjFmt(KlassenName(), "Verbunden",
                         "Verbindungswunsch von %s abgelehnt (kein freier Kanal).", call.c_str());
            VerbindungAbweisen(c);
            break;
        }
        connection->SetKanal(fuerVerbindung);
        // The reply to a bare "I" is taken as the own call of this TNC channel.
        if (!Sende(c, true, code, reply, "I")) {
            kanal->SetReserviert(false);
            break;
        }
        connection->Set_MyCall(reply);
        connection->SetFernsteuerung(true);
        if (!KanalEintragen(c, connection)) {
            kanal->SetReserviert(false);
            break;
        }
        connection->Start();
        EigeneRufzeichenSetzen(false);
        return;
    }
    case TIncomingConnects::Ignore:
        DebOutObjFmt(KlassenName(), "Verbunden", "Verbindungswunsch von %s ignoriert.", call.c_str());
        for (int i = 0; i < kIgnoriertTrennen; ++i) {
            if (!Sende(c, true, code, reply, "D")) {
                break;
            }
        }
        break;
    default:
        DebOutObjFmt(KlassenName(), "Verbunden", "Verbindungswunsch von %s abgelehnt.", call.c_str());
        VerbindungAbweisen(c);
        break;
    }
    connection->Release();
}

void TGeraetHostmode::VerbindungAbweisen(int c) {
    int code = 0;
    std::string reply;
    const std::string text = "<Quarn>: " + GeraetText("Alle Kanäle sind belegt.") + "\r";
    // The notice is cut to kMaxText bytes. "D" follows only if the notice was sent.
    if (Sende(c, false, code, reply, std::string_view(text).substr(0, kMaxText))) {
        Sende(c, true, code, reply, "D");
    }
}

// ---- disconnects ----

void TGeraetHostmode::Trenne(const std::shared_ptr<IVerbindung>& connection) {
    DebOutObj(KlassenName(), "Trenne", "");
    if (!connection) {
        return;
    }
    const int c = connection->Get_Handle();
    const auto eintragLoesen = [&](bool kill) { kanaele_.Loesen(c, connection, kill); };
    // Without a device thread the link is ended locally at once. The entry is detached without the
    // kill flag, since no TNC report will follow.
    if (!HasThread()) {
        connection->DiscLevelDone();
        connection->Getrennt(0);
        eintragLoesen(false);
        connection->Release();
        return;
    }
    const std::uint8_t level = connection->GetDiscLevel();
    // With a thread running, only disc levels 1, 3 and 5 act; any other level returns without
    // change.
    if (level != 1 && level != 3 && level != 5) {
        return;
    }
    // A disconnect message is posted only for channels 1 to kKanaele-1, but DiscLevelDone runs
    // either way.
    if (c > 0 && c < kKanaele) {
        PostMessage(msg_trennen, static_cast<std::uintptr_t>(c));
    }
    connection->DiscLevelDone();
    // Level 5 also detaches the entry with the kill flag and finishes the connection here, without
    // waiting for the TNC's report.
    if (level == 5) {
        eintragLoesen(true);
        connection->Getrennt(0);
        connection->Release();
    }
}

void TGeraetHostmode::TrennenNachricht(int c) {
    if (!GueltigerKanal(c)) {
        return;
    }
    int code = 0;
    std::string reply;
    // Any non-empty reply to "D" is logged as a failed disconnect.
    if (Sende(c, true, code, reply, "D") && !reply.empty()) {
        DebOutObj(KlassenName(), "Run", "Disconnect fehlgeschlagen (" + reply + ")");
    }
}

// ---- saving and restoring live links ----

void TGeraetHostmode::VerbindungenSpeichern() {
    const std::string key = GetRegistryKey();
    DebOutObj(KlassenName(), "Run", "RegKey = " + key);
    // Without a registry key nothing is cleared or saved.
    if (key.empty()) {
        return;
    }
    // Links saved at an earlier end that are gone by now must not come back at the next start.
    RegistryStore& store = RegistryStore::Instance();
    for (const std::string& name : store.SubKeyNames(Hive::LocalMachine, key)) {
        // Only subkeys whose names ZahlAusText accepts are removed, so other subkeys under the
        // device key stay.
        if (ZahlAusText(name)) {
            store.DeleteKey(Hive::LocalMachine, key + "\\" + name);
        }
    }
    // Links on channel 0 and on channels IstLinkKanal rejects are not saved.
    const std::vector<std::shared_ptr<IVerbindung>> live =
        kanaele_.Verbindungen([this](int c) { return c >= 1 && IstLinkKanal(c); });
    // The entries stay: a restart of the device after a change of settings finds its links again.
    for (const std::shared_ptr<IVerbindung>& connection : live) {
        connection->SaveToRegistry(key);
    }
}

void TGeraetHostmode::Restore() {
    const std::string key = GetRegistryKey();
    if (key.empty()) {
        return;
    }
    // The key is created before reading, so a first start finds an empty key rather than none.
    RegistryStore::Instance().CreateKey(Hive::LocalMachine, key);
    GespeicherteVerbindungen(
        shared_from_this(), KlassenName(), [this](const std::shared_ptr<IVerbindung>& connection) {
            const int c = connection->Get_Handle();
            // The c >= 0 guard stops a handle of -1 from matching a pactorKanal of -1, which
            // PactorVerbinden's caller treats as no Pactor channel. The flag follows the current
            // run's Pactor channel, not the saved one.
            connection->SetPactor(c >= 0 && c == Lauf().pactorKanal);
            if (!KanalEintragen(c, connection)) {
                DebOutObjFmt(KlassenName(), "Restore", "Kanal %d: Verbindung nicht wiederhergestellt.", c);
                connection->Release();
            }
        });
}

} // namespace quarn
