#pragma once

#include "platform/CriticalSection.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class IVerbindung;

// The TNC channels of a host-mode device: one record per channel with its link. Shared by the GUI
// thread (connects, kills, restore) and the device's runs, so every access takes its lock. A record is
// started fresh whenever a new link takes the channel.
class THostmodeKanalTabelle {
public:
    static constexpr int kKanaele = 256;

    THostmodeKanalTabelle() = default;
    // Releases the links still in the table.
    ~THostmodeKanalTabelle();
    THostmodeKanalTabelle(const THostmodeKanalTabelle&) = delete;
    THostmodeKanalTabelle& operator=(const THostmodeKanalTabelle&) = delete;

    static bool Gueltig(int c) { return c >= 0 && c < kKanaele; }

    // The link of channel c (none outside 0..255).
    std::shared_ptr<IVerbindung> Verbindung(int c) const;
    // Stores a new link; false when c is outside 0..255 or the channel holds one.
    bool Eintragen(int c, std::shared_ptr<IVerbindung> connection);
    // Clears c's entry and returns what it held.
    std::shared_ptr<IVerbindung> Freigeben(int c);
    // Clears c's entry when it still holds `connection`. A kill marks the channel: whatever the TNC
    // still delivers for the link must not bring it back.
    void Loesen(int c, const std::shared_ptr<IVerbindung>& connection, bool kill);
    // True after a kill until the TNC reports the channel disconnected or free.
    bool IstGetoetet(int c) const;
    void GetoetetSetzen(int c, bool killed);
    // The links of the channels `auswahl` picks, in channel order.
    std::vector<std::shared_ptr<IVerbindung>> Verbindungen(const std::function<bool(int)>& auswahl) const;

private:
    struct TEintrag {
        std::shared_ptr<IVerbindung> verbindung;
        bool getoetet = false;
    };
    mutable CriticalSection lock_;
    std::array<TEintrag, kKanaele> eintraege_{};
};

} // namespace quarn
