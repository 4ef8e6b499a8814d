#pragma once

#include "devices/GeraetU.h"
#include "devices/MonitorFrameU.h"
#include "devices/hostmode/HostmodeAustausch.h"
#include "devices/hostmode/HostmodeKanalTabelle.h"
#include "platform/CriticalSection.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct ThreadMessage;
struct TLinkZaehler;
struct THostmodeLauf;
struct THostmodeLinkZustand;
struct THostmodeVerbindenAuftrag;

// Thread messages of a host-mode device thread.
inline constexpr std::uint32_t msg_verbinden = 0x4441;
inline constexpr std::uint32_t msg_trennen = 0x4442;
inline constexpr std::uint32_t msg_eigenerufzeichen = 0x4443;
inline constexpr std::uint32_t msg_init = 0x4444;
inline constexpr std::uint32_t msg_uiframe = 0x4445;
inline constexpr std::uint32_t msg_pactorbreakin = 0x4446;
inline constexpr std::uint32_t msg_pactorchangeover = 0x4447;

// Monitor flags of the setting "Monitor" the host-mode device reads.
inline constexpr std::int32_t kMonitorSUFrames = 0x2;
inline constexpr std::int32_t kMonitorIFrames = 0x4;
inline constexpr std::int32_t kMonitorIInformation = 0x8;
inline constexpr std::int32_t kMonitorUIFrames = 0x10;
inline constexpr std::int32_t kMonitorNotices = 0x40;

// The exact text a TNC answers for a channel it does not have.
inline constexpr std::string_view kInvalidChannelNumber = "INVALID CHANNEL NUMBER";

// Settings of a host-mode device that every transport has.
class TGeraetHostmodeParameter {
public:
    virtual ~TGeraetHostmodeParameter() = default;
    virtual std::unique_ptr<TGeraetHostmodeParameter> Kopie() const;

    int portNummer = 0; // used in radio-port names "HM%d%d"
    std::vector<std::string> initListe;
    std::vector<std::string> deinitListe;
};

// What the start-up found out about one radio port of the TNC.
struct TFunkKanalEintrag {
    std::string bezeichnung;
    int nummer = -1; // -1 the only port, 255 the Pactor port
    std::string name;
};

// An own call sign with the SSIDs it may use, as the own-call list holds it.
struct TEigenesRufzeichen {
    std::string call;
    std::vector<int> ssids;
};

// A TNC speaking the binary host mode: every exchange is one frame from the program answered by
// exactly one frame from the TNC. Abstract over its transport: the kinds supply the Comm* slots.
//
// The device composes its units: the TNC exchange (HostmodeAustausch.h) and the loop's state, both
// owned by each run (HostmodeLauf.h); the channel table shared with the GUI thread
// (HostmodeKanalTabelle.h); the pure send rule (HostmodeSendePlan.h). Its member functions are grouped
// by file: start-up and shut-down (GeraetHostmodeStart.cpp, GeraetHostmodeU.cpp), the poll round
// (HostmodeAbfrage.h), the status pass (HostmodeStatusDurchlauf.h), the thread messages and
// connects (GeraetHostmodeNachrichten.cpp, GeraetHostmodeVerbinde.cpp), the links
// (GeraetHostmodeVerbindungen.cpp). Everything that talks to the TNC runs on the device thread.
class TGeraetHostmode : public TGeraet {
public:
    static constexpr int kKanaele = THostmodeKanalTabelle::kKanaele;
    static constexpr int kFunkKanaele = 8;
    static constexpr std::size_t kMaxText = THostmodeAustausch::kMaxText;

    TGeraetHostmode();
    ~TGeraetHostmode() override;

    // ---- device operations ----
    void Run() override;
    void Init() override;
    void DeInit() override;
    void Save() override;
    int GetFunkKanaele(std::vector<std::shared_ptr<IFunkKanal>>& ports, int capacity) override;
    TConnectResult Verbinde(const std::shared_ptr<IFunkKanal>& port, std::string& path,
                            std::shared_ptr<IVerbindung>& connection, const std::shared_ptr<IKanal>& channel,
                            std::string& myCall) override;
    void Trenne(const std::shared_ptr<IVerbindung>& connection) override;
    void Restore() override;
    bool SendUI(const std::shared_ptr<IFunkKanal>& port, std::string_view destination,
                std::string_view myCall, std::string_view text) override;
    void PactorBreakIn(const std::shared_ptr<IVerbindung>& connection) override;
    void PactorChangeOver(const std::shared_ptr<IVerbindung>& connection) override;

    // ---- transport slots ----
    // On failure CommOpen sets status 2 with the reason and returns false.
    virtual bool CommOpen() = 0;
    virtual bool CommClose() = 0;
    virtual bool CommWrite(const char* data, std::size_t count, std::size_t& written) = 0;
    // Fewer bytes than asked means the time-out passed (or the stop request came).
    virtual bool CommRead(char* buffer, std::size_t count, std::size_t& read) = 0;
    // Waits at most the time-out for the first byte, then takes what else has come, up to count; the
    // kinds that can read what the line holds at once do so (the default takes one byte).
    virtual bool CommReadVorhanden(char* buffer, std::size_t count, std::size_t& read);
    // A reply of known length has begun and `fehlend` of its bytes are still to come: the kinds that
    // know the line's speed wait the time those bytes take on it, so that the rest is read at one
    // wake-up and not in the few bytes at a time the line delivers (the default does not wait).
    virtual void CommRestAbwarten(std::size_t fehlend);
    virtual void CommPurge() = 0;
    virtual bool CommIsOpen() const = 0;
    virtual std::unique_ptr<TGeraetHostmodeParameter> ParameterErzeugen() const = 0;
    virtual bool SetTimeouts(bool fast) = 0;
    virtual void StatusDetailZeigen() = 0;

    // ---- the run's units, device thread (elsewhere: the newest run's) ----
    THostmodeAustausch& Austausch() const;
    bool Befehl(int channel, bool command, int& code, std::string& text, std::string_view data);
    bool Sende(int channel, bool command, int& code, std::string& text, std::string_view data);
    bool Resync();
    // The start-up before the loop; false when the transport did not open or the stop request came.
    bool Hochfahren();
    // Leaves host mode and closes the transport. Runs after the stop request, perhaps after the quit
    // event: the exchange still reads every reply within the time-outs, and is left out for a TNC that
    // is not in step.
    void Herunterfahren();
    void SetMonitor();
    // Sends "U0" and the INIT list (msg_init).
    void InitSenden();
    int EigeneRufzeichenSetzen(bool all);
    bool MonitorKopfLesen(std::string_view text);

    // ---- own calls, any thread ----
    // Takes a fresh copy of the own calls, first SSIDs of every call first.
    void EigeneRufzeichenGeaendert();
    void EigeneRufzeichenNotify();
    std::vector<std::string> EigeneRufzeichen() const;

    // ---- state, for the loop and for tests ----
    std::string GetGeraeteKlasse() const;
    int GetKanalAnzahl() const;
    bool GetExtended() const;
    int GetPactorKanal() const;
    int GetPollZaehler() const;
    int GetFehlerZaehler() const;
    bool GetFrackSkaliert() const;
    // The radio ports found at start-up, entry 7 the Pactor port.
    std::array<std::optional<TFunkKanalEintrag>, kFunkKanaele> GetFunkKanalEintraege() const;
    const TMonitorFrame& GetMonitorFrame() const;
    std::int32_t GetMonitorFlags() const;
    // The parameters in force; the GUI thread replaces them, so the device thread reads a copy.
    const TGeraetHostmodeParameter& Parameter() const { return *parameter_; }
    TGeraetHostmodeParameter& Parameter() { return *parameter_; }
    std::unique_ptr<TGeraetHostmodeParameter> ParameterKopie() const;

    // ---- run loop ----
    // How often "G" is asked per cycle at most; "O" and "F" are refreshed at this interval at most.
    static constexpr int kPollsKanal0 = 20;
    static constexpr int kPollsKanal = 7;
    // While a link has traffic, channel 0 gets this many "G" a cycle, so that a link's data does not
    // wait behind the monitor; a link that keeps sending puts its full kPollsKanal0 off this long.
    static constexpr int kPollsMonitorAnteil = 1;
    static constexpr std::uint64_t kMonitorAufschubMs = 2000;
    // At most this many "G" read a link's pending frames before its data goes out.
    static constexpr int kPollsEntleeren = 20;
    static constexpr std::uint64_t kStatusIntervallMs = 334;
    // "O" and "F" wait for a visit without traffic at most this long after they fell due.
    static constexpr std::uint64_t kStatusAufschubMs = 2000;
    static constexpr std::uint32_t kZyklusMs = 50;
    // How often a connect being set up is asked for its report between the channels of a round.
    static constexpr std::uint64_t kVerbindetFrageMs = 200;
    // Thread messages handled at one look between two channels.
    static constexpr int kNachrichtenJeBlick = 16;

    // ---- the channel table, any thread ----
    std::shared_ptr<IVerbindung> GetKanalVerbindung(int c) const { return kanaele_.Verbindung(c); }
    bool KanalEintragen(int c, std::shared_ptr<IVerbindung> connection);
    std::shared_ptr<IVerbindung> KanalFreigeben(int c) { return kanaele_.Freigeben(c); }
    bool IstGetoetet(int c) const { return kanaele_.IstGetoetet(c); }

    // One cycle of the loop without its pause (device thread): polls, status pass, thread messages.
    void Zyklus();
    // The last cycle left work behind (data or reports pending in the TNC, frames just sent): the
    // loop goes on without its pause.
    bool GetMehrArbeit() const;
    // The loop waits in the pause of a cycle now.
    bool ImPause() const;
    // The "C" query: the path the TNC has channel c connected to, or nothing for a free channel.
    // `known` is false when the answer was an error, from which nothing may be concluded.
    std::optional<std::string> TNCKanalConnectedTo(int c, bool& known);
    std::string GetConnectPath(std::string_view text) const;
    // A link on TNC channel c came up: an outgoing connect completed, or a station connected to us.
    void Verbunden(int c, const std::string& path, bool sendConnectText);
    // The status pass of a cycle over the channels with a connection: "L", "O", "F", "@B" and data out.
    void StatusDurchlauf();

protected:
    friend class THostmodeAbfrage;
    friend class THostmodeAustausch;
    friend class THostmodeStatusDurchlauf;

    void NachAusnahme() override;
    // The radio port object of an entry found at start-up.
    virtual std::shared_ptr<IFunkKanal> FunkKanalErzeugen(const TFunkKanalEintrag& eintrag);
    // True for the dynamic-library kind, whose device class is "TFWin".
    virtual bool IstTFWin() const { return false; }
    // The own calls to give to the TNC channels; the kinds' tests supply their own.
    virtual std::vector<TEigenesRufzeichen> EigeneRufzeichenHolen() const;
    // The loop between start-up and shut-down: thread messages and the 50 ms cycle.
    virtual void Schleife();
    void NachrichtBehandeln(const ThreadMessage& message);
    // Output to the monitor channel (INIT report, Pactor notices).
    virtual void MonitorMeldung(std::string_view header, std::string_view text);
    // Shows one monitored frame on the monitor channel.
    virtual void MonitorFrameZeigen(const TMonitorFrame& frame);
    // Puts the edited parameters in force (under the device's lock, as its thread copies them).
    void EditedParameterUebernehmen();
    // Shows the error count: status 0, with "%d Fehler" after resynchronisations.
    void FehlerZeigen();
    // Once a cycle, before the thread messages are taken: the connects that found their TNC channel
    // free but its entry still taken go back into the queue, to be tried again this cycle.
    void WiedervorlagePosten();

    std::unique_ptr<TGeraetHostmodeParameter> parameter_;
    std::unique_ptr<TGeraetHostmodeParameter> editedParameter_;

private:
    // The calling run's state; on any other thread the newest run's.
    THostmodeLauf& Lauf() const;
    std::shared_ptr<THostmodeLauf> NeuesterLauf() const;
    // A resynchronisation of the device's current run.
    void FehlerZaehlen();

    // ---- start-up (GeraetHostmodeStart.cpp) ----
    void EigeneRufzeichenAbonnieren();
    void FunkKanaeleErzeugen();
    std::string ModemName();
    void FunkKanalSetzen(int index, std::string description, int number, std::string name);

    // ---- connects and thread messages (GeraetHostmodeVerbinde.cpp) ----
    using TVerbindenAuftrag = THostmodeVerbindenAuftrag;
    struct TUIFrame;
    // What a connect's walk over the TNC channels came to.
    struct TVerbindenErgebnis {
        TConnectResult result = TConnectResult::DeviceError;
        int linked = -1;       // the TNC channel that accepted "C", -1 none
        bool zurueck = false;  // the channel's entry was taken: try again next cycle
        bool gestoppt = false; // the stop request came
    };
    void VerbindenBehandeln(const ThreadMessage& message);
    TVerbindenErgebnis PactorVerbinden(TVerbindenAuftrag& auftrag);
    TVerbindenErgebnis PacketVerbinden(TVerbindenAuftrag& auftrag, int portNummer);
    // Sends "I" and "C" on one channel; false when the walk must go on with the next own call.
    bool VerbindenAufKanal(TVerbindenAuftrag& auftrag, int channel, const std::string& path,
                           TVerbindenErgebnis& ergebnis);
    void VerbindenAbschliessen(const std::shared_ptr<TVerbindenAuftrag>& auftrag,
                               const TVerbindenErgebnis& ergebnis);
    void UIFrameSenden(const ThreadMessage& message);
    void PactorBefehl(const ThreadMessage& message, std::string_view command, std::string_view name);
    // At the end of a run: the connects it did not take up (queued or put back) go to the device's next
    // run, or to the newer run already there, so a restart does not drop them while their callers wait.
    void VerbindenUebergeben();
    // At the start of a run: the connects the run before handed over go into this run's queue.
    void UebergebeneVerbindenPosten();
    void TrennenNachricht(int c);

    // ---- the loop (GeraetHostmodeLoop.cpp; the poll round is HostmodeAbfrage.h) ----
    // The TNC channels the loop serves as links: 1..N, and the Pactor channel wherever it lies.
    bool IstLinkKanal(int c) const;
    // The thread messages waiting now (a bounded number): between channels, so none waits for a round.
    void NachrichtenBehandeln();
    // The pause of an idle cycle by the program clock: ended early by a thread message or a line put
    // into an idle link's queue; false on the stop request.
    bool Pause();

    // ---- the links (GeraetHostmodeVerbindungen.cpp) ----
    void LinkStatusBehandeln(int c, const std::string& text);
    // Ends the connection of channel c (if any) with the reason, releases it and clears the entry.
    void VerbindungBeenden(int c, int reason, bool ownCalls);
    void LinkResetBehandeln(int c, const std::string& path);
    void EingehendeVerbindung(int c, const std::shared_ptr<IVerbindung>& connection);
    // "<Quarn>: Alle Kanäle sind belegt." and "D" on channel c.
    void VerbindungAbweisen(int c);
    // The shut-down save of the live links under the device key.
    void VerbindungenSpeichern();

    mutable CriticalSection funkLock_;
    std::array<std::optional<TFunkKanalEintrag>, kFunkKanaele> funkEintraege_;
    std::array<std::shared_ptr<IFunkKanal>, kFunkKanaele> funkKanaele_;
    THostmodeKanalTabelle kanaele_;
    std::string geraeteKlasse_ = "Hostmode"; // under Lock()
    mutable CriticalSection rufLock_;
    std::vector<std::string> eigeneRufzeichen_;
    // Subscribed to the own-call list from the first Init on.
    std::shared_ptr<ISubscriber> rufSubscriber_;
    mutable CriticalSection fehlerLock_;
    int fehlerZaehler_ = 0;
    // The newest run's state, under Lock(); a run keeps its own alive.
    std::shared_ptr<THostmodeLauf> lauf_;
    // Connects handed over between two runs; under Lock().
    std::vector<std::shared_ptr<TVerbindenAuftrag>> uebergabe_;
};

} // namespace quarn
