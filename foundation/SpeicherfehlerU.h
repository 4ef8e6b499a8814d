#pragma once

#include <QString>
#include <filesystem>

namespace quarn {

class RegistryStore;

// %1: the file, %2: the reason.
inline constexpr const char* kEinstellungenNichtGespeichert =
    "Die Einstellungen können nicht in \"%1\" gespeichert werden: %2. Quarn versucht es weiter; was bis "
    "zum Programmende nicht gespeichert ist, geht verloren.";
inline constexpr const char* kStationenNichtGespeichert =
    "Die Stationsdatenbank \"%1\" kann nicht gespeichert werden: %2. Quarn versucht es weiter; was bis "
    "zum Programmende nicht gespeichert ist, geht verloren.";
inline constexpr const char* kDatentraegerVoll = "Auf dem Datenträger ist kein Platz mehr frei";

// Why a file could not be written, in words for the operator; a full disk is named as such.
QString SpeicherGrund(int errnoValue);

// Tells the operator at the moment it happens that a change did not reach its file, from any thread and
// without waiting: on standard error and in the trace at once, and in a message box on the GUI thread
// that does not hold the program up (as soon as the GUI thread can take it), unless the platform has no
// screen anyone could see it on. The callers tell each run of failures once, not every retry. Never
// raises.
void MeldeSpeicherfehler(const QString& text);

// Shows the notices told before the hand-off to the GUI thread existed; the start calls it once the
// hand-off is there.
void OffeneSpeicherfehlerZeigen();

// From now on the store's failed writes are told through MeldeSpeicherfehler.
void SpeicherfehlerDerEinstellungenMelden(RegistryStore& store);

} // namespace quarn
