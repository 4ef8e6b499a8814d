/*
 * Binds the host-mode device to a serial line. Each run creates its own SerialPort in Run and
 * reaches it through Port, so a run that DeInit abandoned keeps writing to and closing only its
 * own line. Settings come from the registry in Init and go to a copy that the dialog edits
 * (EditedParameter, EinstellungenAusDialog). EinstellungenUebernehmen applies that copy and
 * restarts the device when the port, the rate or the port path changed, or when the device was not
 * ready. CommOpen checks the rate, opens the path from the port table and sets the normal
 * time-outs. It reports a failure to the status and, once per reason, to the monitor.
 */
#include "devices/hostmode/GeraetHostmodeSerialU.h"

#include "devices/hostmode/GeraetHostmodeDialog.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "platform/Codepage.h"
#include "platform/Registry.h"
#include "platform/SerialDevices.h"
#include "platform/WaitForAny.h"

#include <cerrno>
#include <cstdint>

namespace quarn {

namespace {

constexpr const char* kClass = "TGeraetHostmodeSerial";

// ReadInterval, ReadTotalMultiplier, ReadTotalConstant, WriteTotalMultiplier, WriteTotalConstant.
constexpr SerialTimeouts kNormalTimeouts{500, 50, 500, 50, 500};
// No read interval and small multipliers: SetTimeouts(true) uses these during the
// resynchronisation, so a read for a check byte gives up after tens of milliseconds rather than
// seconds.
constexpr SerialTimeouts kFastTimeouts{0, 5, 50, 5, 500};

// The line of the run on this thread. A device thread runs one device and keeps the line until the
// thread ends, past an exception that left the run and past being abandoned.
thread_local const TGeraetHostmodeSerial* tLaufGeraet = nullptr;
// A share of the run's port, so the line outlives port_ being replaced by the port of a newer run.
thread_local std::shared_ptr<SerialPort> tLaufPort;

// Why the port could not be opened, for the operator: the path, the system's reason and what helps.
std::string OeffnenFehlerText(const std::string& path, int error) {
    // The path is converted from UTF-8 like the system text, to match the GeraetText strings.
    // Example: EACCES gives the path, the system's reason and the dialout hint; error 0 gives the
    // path alone.
    std::string text = GeraetText("Öffnen der Schnittstelle") + " " + Utf8ToCp1252(path);
    // ENOTTY means the path opened but is not a terminal device, so the system text is replaced by
    // a plainer one.
    if (error == ENOTTY) {
        text += ": " + GeraetText("keine serielle Schnittstelle");
    } else if (error != 0) {
        text += ": " + Utf8ToCp1252(SystemErrorText(error));
    }
    if (error == EACCES || error == EPERM) {
        text += " " + GeraetText("(Benutzer muss in der Gruppe \"dialout\" sein)");
    }
    return text;
}

} // namespace

// Copies the full serial parameter, portPfad included, behind a base pointer, so the copy keeps
// the derived type the static_casts below rely on.
std::unique_ptr<TGeraetHostmodeParameter> TGeraetHostmodeSerialParameter::Kopie() const {
    return std::make_unique<TGeraetHostmodeSerialParameter>(*this);
}

// Keeps the base's portNummer equal to the COM number. Example: port 3 makes FunkKanaeleErzeugen
// name the internal port "HM30".
void TGeraetHostmodeSerialParameter::SetComPort(int port) {
    comPort_ = port;
    portNummer = port;
}

TGeraetHostmodeSerial::TGeraetHostmodeSerial() {
    // Called in this class's constructor body, so the virtual call resolves to this class's
    // ParameterErzeugen and the parameters start as serial ones.
    parameter_ = ParameterErzeugen();
}

TGeraetHostmodeSerial::~TGeraetHostmodeSerial() = default;

// The new port is published to port_ under Lock() first, so other threads reach the new line. Only
// then does this thread take its own copy and start the base run.
void TGeraetHostmodeSerial::Run() {
    auto port = std::make_shared<SerialPort>();
    {
        const Locker lock(Lock());
        port_ = port;
    }
    tLaufGeraet = this;
    tLaufPort = std::move(port);
    TGeraetHostmode::Run();
}

// On the run's own thread the thread-local line is returned without locking. Every other thread
// gets port_ under Lock().
std::shared_ptr<SerialPort> TGeraetHostmodeSerial::Port() const {
    if (tLaufGeraet == this) {
        return tLaufPort;
    }
    const Locker lock(Lock());
    return port_;
}

std::unique_ptr<TGeraetHostmodeParameter> TGeraetHostmodeSerial::ParameterErzeugen() const {
    auto parameter = std::make_unique<TGeraetHostmodeSerialParameter>();
    parameter->SetComPort(1);
    return parameter;
}

// Relies on parameter_ holding a TGeraetHostmodeSerialParameter, as ParameterErzeugen creates it.
// No lock is taken here.
TGeraetHostmodeSerialParameter& TGeraetHostmodeSerial::SerialParameter() {
    return static_cast<TGeraetHostmodeSerialParameter&>(*parameter_);
}

// The copy is made under Lock() on first use. The returned reference stays valid until
// EinstellungenSchliessen or EinstellungenUebernehmen drops the copy.
TGeraetHostmodeSerialParameter& TGeraetHostmodeSerial::EditedParameter() {
    const Locker lock(Lock());
    if (!editedParameter_) {
        editedParameter_ = parameter_->Kopie();
    }
    return static_cast<TGeraetHostmodeSerialParameter&>(*editedParameter_);
}

// An empty key skips both reads, which EinstellungenUebernehmen uses so that edited values survive
// its Init. A value missing in the registry keeps the current one.
void TGeraetHostmodeSerial::Init() {
    const std::string key = GetRegistryKey();
    if (!key.empty()) {
        const RegistryStore& store = RegistryStore::Instance();
        if (const auto port = store.ReadDWord(Hive::LocalMachine, key, "Anschluss")) {
            SerialParameter().SetComPort(static_cast<int>(*port));
        }
        if (const auto baud = store.ReadDWord(Hive::LocalMachine, key, "Baudrate")) {
            SerialParameter().baudrate = static_cast<int>(*baud);
        }
    }
    TGeraetHostmode::Init();
}

// The base saves first; the port and the rate then go as DWORDs under the same key.
void TGeraetHostmodeSerial::Save() {
    TGeraetHostmode::Save();
    RegistryStore& store = RegistryStore::Instance();
    const std::string key = GetRegistryKey();
    store.WriteDWord(Hive::LocalMachine, key, "Anschluss",
                     static_cast<std::uint32_t>(SerialParameter().GetComPort()));
    store.WriteDWord(Hive::LocalMachine, key, "Baudrate",
                     static_cast<std::uint32_t>(SerialParameter().baudrate));
}

// A pending edit is shown rather than the settings in force, so reopening the dialog continues it.
// Only an accepted dialog copies its values back.
int TGeraetHostmodeSerial::EinstellungenSeite(QWidget* parent) {
    TGeraetHostmodeDialog dialog(parent, true);
    const TGeraetHostmodeSerialParameter& shown =
        editedParameter_ ? static_cast<const TGeraetHostmodeSerialParameter&>(*editedParameter_)
                         : SerialParameter();
    dialog.SetWerte(shown.GetComPort(), shown.baudrate, shown.initListe, shown.deinitListe);
    if (!shown.portPfad.empty()) {
        dialog.SetPfad(shown.GetComPort(), shown.portPfad);
    }
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        EinstellungenAusDialog(dialog);
    }
    return result;
}

// Creates the edit copy when none exists. The status detail then shows the edited port and rate.
void TGeraetHostmodeSerial::EinstellungenAusDialog(const TGeraetHostmodeDialog& dialog) {
    TGeraetHostmodeSerialParameter& edited = EditedParameter();
    edited.SetComPort(dialog.ComPort());
    edited.baudrate = dialog.Baudrate();
    edited.portPfad = dialog.Pfad();
    edited.initListe = dialog.InitListe();
    edited.deinitListe = dialog.DeinitListe();
    StatusDetailZeigen();
}

void TGeraetHostmodeSerial::EinstellungenSchliessen() {
    bool hadEdit = false;
    {
        const Locker lock(Lock());
        hadEdit = editedParameter_ != nullptr;
        editedParameter_.reset();
    }
    // The parameter column showed the edit: it shows what is in force again.
    if (hadEdit) {
        StatusDetailZeigen();
    }
}

// Example: a ready device whose INIT list alone changed is not restarted; the new list is sent
// through msg_init. A different port or rate, or a path that differs from the port table, restarts
// the device.
void TGeraetHostmodeSerial::EinstellungenUebernehmen() {
    DebOutObj(kClass, "EinstellungenUebernehmen", "");
    bool restart = GetStatus() != TGeraetStatus::Bereit;
    if (editedParameter_) {
        auto& edited = static_cast<TGeraetHostmodeSerialParameter&>(*editedParameter_);
        restart = restart || edited.GetComPort() != SerialParameter().GetComPort() ||
                  edited.baudrate != SerialParameter().baudrate;
        const std::string name = "COM" + std::to_string(edited.GetComPort());
        if (!edited.portPfad.empty() && edited.portPfad != SerialPortPath(edited.GetComPort())) {
            DebOutObj(kClass, "EinstellungenUebernehmen", name + " = " + edited.portPfad);
            RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, name,
                                                  edited.portPfad);
            restart = true;
        }
        // Cleared before the edit takes effect, so the parameters in force never carry a path and
        // the dialog's next edit starts from the table.
        edited.portPfad.clear(); // the table holds it now
        const bool initChanged = edited.initListe != parameter_->initListe;
        EditedParameterUebernehmen();
        if (initChanged && HasThread() && !restart) {
            PostMessage(msg_init);
        }
    }
    if (restart) {
        if (HasThread()) {
            DeInit();
        }
        // The registry must not overwrite the new values when Init reads it.
        const std::string key = GetRegistryKey();
        SetRegistryKey("");
        // Calls the base Init directly, so this class's reads of port and rate from the registry
        // are skipped as well.
        TGeraetHostmode::Init();
        SetRegistryKey(key);
    }
    StatusDetailZeigen();
}

void TGeraetHostmodeSerial::SetFifo(std::string_view portName) {
    DebOutObj(kClass, "SetFifo", std::string(portName));
    // The serial driver's FIFO keys exist only on Windows; their "not found" path runs.
    if (!RegistryStore::Instance().KeyExists(Hive::LocalMachine,
                                             "\\SYSTEM\\CurrentControlSet\\Services\\Serial")) {
        // Only traced: the serial driver key does not exist on this platform, and nothing is
        // written.
        DebOutObj(kClass, "SetFifo", "Fehler beim Schreiben von \"ForceFifoEnable\"");
    }
}

bool TGeraetHostmodeSerial::CommOpen() {
    DebOutObj(kClass, "CommOpen", "");
    const int comPort = SerialParameter().GetComPort();
    const int baudrate = SerialParameter().baudrate;
    // The rate is checked before the port is touched, so an unsupported rate leaves the line
    // closed.
    SetFifo("COM" + std::to_string(comPort));
    if (!IsSerialBaudrate(baudrate)) {
        // Never a rate other than the one the status detail shows.
        DebOutObjFmt(kClass, "CommOpen", "FEHLER: Baudrate %d wird nicht unterstützt", baudrate);
        SetStatus(TGeraetStatus::Fehler,
                  FormatText(GeraetText("Baudrate %d wird nicht unterstützt"), baudrate));
        return false;
    }
    const std::shared_ptr<SerialPort> port = Port();
    const std::string path = SerialPortPath(comPort);
    // Open returns a failure text, empty on success. OpenError is read at once, so the error
    // describes this attempt.
    std::string failure = port->Open(path, baudrate);
    const int error = port->OpenError();
    if (failure.empty() && !SetTimeouts(false)) {
        failure = "SetCommTimeouts fehlgeschlagen";
    }
    if (!failure.empty()) {
        DebOutObj(kClass, "CommOpen", failure + ": " + path + ": " + SystemErrorText(error));
        port->Close();
        const std::string reason = OeffnenFehlerText(path, error);
        SetStatus(TGeraetStatus::Fehler, reason);
        // Each retry of a lost line fails the same way: tell the monitor once per reason.
        if (reason != oeffnenFehler_ && (GetMonitorFlags() & kMonitorNotices)) {
            MonitorMeldung("[TNC " + GetStatusDetail() + ": " + GeraetText("Fehler") + "]", "  " + reason);
        }
        // Set after the comparison, so the same reason on the next retry stays out of the monitor.
        oeffnenFehler_ = reason;
        return false;
    }
    // Cleared on success, so the first failure after a working line is reported again.
    oeffnenFehler_.clear();
    // Kept for CommRestAbwarten, which derives its wait from it.
    linienBaud_ = baudrate;
    return true;
}

bool TGeraetHostmodeSerial::CommClose() {
    return Port()->Close();
}

bool TGeraetHostmodeSerial::CommWrite(const char* data, std::size_t count, std::size_t& written) {
    // This call and the two reads below can be ended early by the transport's stop and quit
    // events.
    return Port()->Write(data, count, written, {TransportStopEvent(), TransportQuitEvent()});
}

bool TGeraetHostmodeSerial::CommRead(char* buffer, std::size_t count, std::size_t& read) {
    return Port()->Read(buffer, count, read, {TransportStopEvent(), TransportQuitEvent()});
}

bool TGeraetHostmodeSerial::CommReadVorhanden(char* buffer, std::size_t count, std::size_t& read) {
    return Port()->ReadSome(buffer, count, read, {TransportStopEvent(), TransportQuitEvent()});
}

// Waits as long as the missing bytes take on the wire. Example: 38 bytes at 9600 baud give 380000
// bit-milliseconds, and (380000 + 9599) / 9600 = 40 ms. Before any line was opened the rate is 0
// and nothing is waited. A stop or quit event ends the wait early.
void TGeraetHostmodeSerial::CommRestAbwarten(std::size_t fehlend) {
    if (linienBaud_ <= 0) {
        return;
    }
    // Ten bits a byte on the line (8N1), rounded up to whole milliseconds.
    const std::uint64_t bits = std::uint64_t{fehlend} * 10 * 1000;
    const auto ms = static_cast<std::uint32_t>((bits + static_cast<std::uint64_t>(linienBaud_) - 1) /
                                               static_cast<std::uint64_t>(linienBaud_));
    WaitForAny({TransportStopEvent(), TransportQuitEvent()}, ms);
}

void TGeraetHostmodeSerial::CommPurge() {
    Port()->Purge();
}

bool TGeraetHostmodeSerial::CommIsOpen() const {
    return Port()->IsOpen();
}

// Returns false only when the port is closed, which CommOpen turns into an open failure.
bool TGeraetHostmodeSerial::SetTimeouts(bool fast) {
    const std::shared_ptr<SerialPort> port = Port();
    if (!port->IsOpen()) {
        DebOutObj(kClass, "SetTimeouts", "SetCommTimeouts fehlgeschlagen");
        return false;
    }
    port->SetTimeouts(fast ? kFastTimeouts : kNormalTimeouts);
    return true;
}

// A pending edit shows first, then "-" for an inactive device, then the settings in force, for
// example "COM1, 38400". The text is built under Lock() and set outside it.
void TGeraetHostmodeSerial::StatusDetailZeigen() {
    const auto detail = [](const TGeraetHostmodeSerialParameter& p) {
        return "COM" + std::to_string(p.GetComPort()) + ", " + std::to_string(p.baudrate);
    };
    std::string text;
    {
        const Locker lock(Lock());
        if (editedParameter_) {
            text = detail(static_cast<const TGeraetHostmodeSerialParameter&>(*editedParameter_));
        } else if (GetStatus() == TGeraetStatus::Inaktiv) {
            text = "-";
        } else {
            text = detail(SerialParameter());
        }
    }
    SetStatusDetail(text);
}

} // namespace quarn
