/*
 * Owns the program's channels: index 0 is the monitor and indices 1 and up carry links, so
 * GetAnzahl is the vector size minus one. One instance registers itself in an atomic pointer when
 * constructed and clears it when destroyed or when construction fails; Instance hands it out. The
 * vector is read under lock_ from any thread, while construction and SetAnzahl assert the GUI
 * thread. KanalErzeugen makes each channel with callbacks that lead back here for button presses
 * and the context channel. Channels leave through Release, and SetAnzahl's removals also delete
 * their buffer files.
 */
#include "devices/channel/KanaeleU.h"

#include "devices/FunkKanalU.h"
#include "devices/MonitorFrameU.h"
#include "devices/channel/KanalFenster.h"
#include "devices/channel/KanalU.h"
#include "devices/channel/MonitorZeileU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SynchronizeU.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/FontFile.h"
#include "stations/KlaengeU.h"

#include <algorithm>
#include <system_error>

namespace quarn {
namespace {

constexpr const char* kClass = "TKanaele";
constexpr const char* kUnit = "KanaeleU";

// Holds the single live TKanaele; the constructor asserts that it was empty, so a second instance
// fails that assertion.
std::atomic<TKanaele*> instance{nullptr};

// Buttons made between the two calls appear together, also when a channel cannot be made.
class KanalLeisteUpdate {
public:
    // Begins the bar update on construction and ends it in the destructor, so the end also runs
    // when making a channel throws.
    explicit KanalLeisteUpdate(IKanalFenster& fenster) : fenster_(fenster) {
        fenster_.KanalLeisteBeginUpdate();
    }
    ~KanalLeisteUpdate() { fenster_.KanalLeisteEndUpdate(); }
    KanalLeisteUpdate(const KanalLeisteUpdate&) = delete;
    KanalLeisteUpdate& operator=(const KanalLeisteUpdate&) = delete;

private:
    IKanalFenster& fenster_;
};

// Clamps the count to [kMinKanaele, kMaxKanaele] and traces only when the value changed.
int Begrenzt(int count, const char* method) {
    const int bounded = std::clamp(count, TKanaele::kMinKanaele, TKanaele::kMaxKanaele);
    if (bounded != count) {
        DebOutObjFmt(kClass, method, "FEHLER: %d Kanäle gehen nicht, es werden %d", count, bounded);
    }
    return bounded;
}

} // namespace

TKanaele::TKanaele(IKanalFenster& fenster) : fenster_(fenster) {
    DebOutObj(kClass, "Create", "begin...");
    QUARN_ASSERT(IsGuiThread() && Config() != nullptr, kUnit);
    TKanaele* expected = nullptr;
    // compare_exchange succeeds only when no other instance is registered.
    QUARN_ASSERT(instance.compare_exchange_strong(expected, this), kUnit);

    pufferOrdner_ = AppDataFolder() / "Text Buffers";
    // A refused folder is told with the first buffer that cannot be opened in it.
    if (const auto refusal = PrepareOwnFolder(pufferOrdner_)) {
        DebOutObj(kClass, "Create", "FEHLER: " + *refusal);
    }

    // count is the number of link channels; the loop below also makes monitor 0, so a count of 4
    // gives channels 0 to 4.
    const int count = Begrenzt(Config()->GetChannelsStored(), "Create");
    try {
        const KanalLeisteUpdate update(fenster_);
        for (int number = 0; number <= count; ++number) {
            std::shared_ptr<TKanal> channel = KanalErzeugen(number);
            // The lock covers only the push, so readers on other threads never see the vector
            // while it changes; making the channel runs without the lock.
            const Locker lock(lock_);
            channels_.push_back(std::move(channel));
        }
    } catch (...) {
        for (const std::shared_ptr<TKanal>& channel : channels_) {
            channel->Release();
        }
        channels_.clear();
        instance.store(nullptr);
        throw;
    }
    SetFont(TerminalFont(Config()->GetFont()));
    // Channel 1, not the monitor, starts as the current channel.
    current_ = 1;
    channels_[1]->SetAktiv(true);
    // Makes this object the source of free channels; the destructor clears this first.
    SetFreierKanalQuelle([this] { return GetFreienKanal(); });
    DebOutObj(kClass, "Create", "end.");
}

TKanaele::~TKanaele() {
    DebOutObj(kClass, "Destroy", "begin...");
    SetFreierKanalQuelle({});
    // The context channel is dropped before the channels are released.
    kontext_.reset();
    std::vector<std::shared_ptr<TKanal>> channels;
    {
        const Locker lock(lock_);
        // Swapping under the lock leaves an empty list for readers on other threads while the
        // channels are released outside it.
        channels.swap(channels_);
    }
    for (const std::shared_ptr<TKanal>& channel : channels) {
        channel->Release();
        DebOutObjFmt(kClass, "Destroy", "Kanal[%2.2d] := nil", channel->GetNummer());
    }
    channels.clear();
    instance.store(nullptr);
    DebOutObj(kClass, "Destroy", "end.");
}

TKanaele* TKanaele::Instance() {
    return instance.load();
}

std::shared_ptr<TKanal> TKanaele::KanalErzeugen(int number) {
    TKanal::TUmgebung umgebung;
    umgebung.fenster = &fenster_;
    umgebung.pufferOrdner = pufferOrdner_;
    umgebung.knopfGedrueckt = [this](int pressed) { SetAktuellNr(pressed); };
    umgebung.kontextKanal = [this](const std::shared_ptr<IKanal>& channel) { SetKontextKanal(channel); };
    return TKanal::Erzeugen(number, std::move(umgebung));
}

int TKanaele::GetAnzahl() const {
    const Locker lock(lock_);
    // Minus one for monitor channel 0; an empty vector gives -1.
    return static_cast<int>(channels_.size()) - 1;
}

std::shared_ptr<TKanal> TKanaele::Kanal(int number) const {
    const Locker lock(lock_);
    // Numbers out of range give null instead of throwing, and callers such as FarbenUebernehmen
    // check for that.
    if (number < 0 || number >= static_cast<int>(channels_.size())) {
        return nullptr;
    }
    return channels_[static_cast<std::size_t>(number)];
}

std::shared_ptr<IKanal> TKanaele::GetKanal(int number) const {
    return Kanal(number);
}

std::shared_ptr<TKanal> TKanaele::GetTKanal(int number) const {
    return Kanal(number);
}

std::shared_ptr<IKanal> TKanaele::GetAktuell() const {
    return Kanal(current_);
}

std::shared_ptr<IKanal> TKanaele::GetKontextKanal() const {
    // Falls back to the current channel when no context channel is set.
    return kontext_ ? kontext_ : GetAktuell();
}

void TKanaele::SetKontextKanal(std::shared_ptr<IKanal> channel) {
    kontext_ = std::move(channel);
}

void TKanaele::SetAktuellNr(int number) {
    QUARN_ASSERT(number >= 0 && number <= GetAnzahl(), kUnit);
    try {
        // Choosing the current channel again only marks it active, with no switch and no sound.
        if (number == current_) {
            Kanal(number)->SetAktiv(true);
            return;
        }
        // If Kanal(current_) is null, only the new channel is activated.
        if (const std::shared_ptr<TKanal> old = Kanal(current_)) {
            old->SetAktiv(false);
        }
        Kanal(number)->SetAktiv(true);
        // current_ changes only after the new channel has been activated; if that throws, current_
        // keeps its old value and the failure is only traced.
        current_ = number;
        if (Klaenge() != nullptr) {
            Klaenge()->Play(17, static_cast<const IVerbindung*>(nullptr));
        }
    } catch (const std::exception& error) {
        DebOutObj(kClass, "SetAktuellNr", std::string("Exception: ") + error.what());
    }
}

// The search starts at 1, so the monitor is never handed out. Reserving happens under the same
// lock that SetAnzahl's removal check uses. Returns null when no channel is free.
std::shared_ptr<IKanal> TKanaele::GetFreienKanal() {
    const Locker lock(lock_);
    for (std::size_t number = 1; number < channels_.size(); ++number) {
        const std::shared_ptr<TKanal>& channel = channels_[number];
        if (channel->IsFrei()) {
            channel->SetReserviert(true);
            return channel;
        }
    }
    return nullptr;
}

void TKanaele::KanalFreigeben(const std::shared_ptr<TKanal>& channel) {
    // The context channel is compared by address and cleared, so it never points at a released
    // channel.
    if (kontext_.get() == static_cast<IKanal*>(channel.get())) {
        kontext_.reset();
    }
    const int number = channel->GetNummer();
    channel->Release();
    // Traced under "SetAnzahl", which is the only caller here.
    DebOutObjFmt(kClass, "SetAnzahl", "Kanal[%2.2d] := nil", number);
    std::error_code ignored;
    // Errors from the file removal are ignored, including a missing buffer file.
    std::filesystem::remove(KanalPufferDatei(pufferOrdner_, number), ignored);
}

void TKanaele::SetAnzahl(int count) {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    count = Begrenzt(count, "SetAnzahl");
    const int before = GetAnzahl();
    if (count == before) {
        return;
    }
    const KanalLeisteUpdate update(fenster_);
    if (count < before) {
        // If the current channel is above the new count, the highest remaining channel becomes
        // current first: with 6 channels, a new count of 4 and current 5, channel 4 becomes
        // current.
        if (count < current_) {
            SetAktuellNr(count);
        }
        std::vector<std::shared_ptr<TKanal>> removed;
        {
            // Decided under the lock: a channel a device thread has just reserved for an incoming link,
            // like a connected one, stops the removal.
            const Locker lock(lock_);
            // Removes only from the end and stops at the first connected or reserved channel, so
            // fewer may go than asked. Going from 6 to 3 with channel 5 connected removes only
            // channel 6.
            while (static_cast<int>(channels_.size()) - 1 > count) {
                const std::shared_ptr<TKanal>& last = channels_.back();
                if (last->IsVerbunden() || last->GetReserviert()) {
                    break;
                }
                removed.push_back(last);
                channels_.pop_back();
            }
        }
        // Freed outside the lock.
        for (const std::shared_ptr<TKanal>& channel : removed) {
            KanalFreigeben(channel);
        }
    } else {
        for (int number = before + 1; number <= count; ++number) {
            std::shared_ptr<TKanal> channel = KanalErzeugen(number);
            // New channels take the font that was set last.
            channel->SetFont(font_);
            const Locker lock(lock_);
            channels_.push_back(std::move(channel));
        }
    }
    // Saves the count actually reached, which is above the request when removal stopped early.
    Config()->SetChannels(GetAnzahl());
}

void TKanaele::SetFont(const QFont& font) {
    font_ = font;
    std::vector<std::shared_ptr<TKanal>> channels;
    {
        const Locker lock(lock_);
        // Copied under the lock; SetFont is called on each channel outside it.
        channels = channels_;
    }
    for (const std::shared_ptr<TKanal>& channel : channels) {
        channel->SetFont(font_);
    }
}

void TKanaele::FarbenUebernehmen() {
    // GetAnzahl is read again each round and null is checked, so channels removed in the meantime
    // are skipped.
    for (int number = 0; number <= GetAnzahl(); ++number) {
        if (const std::shared_ptr<TKanal> channel = Kanal(number)) {
            channel->FarbenUebernehmen();
        }
    }
}

void TKanaele::SetZeilen(int rows) {
    for (int number = 0; number <= GetAnzahl(); ++number) {
        if (const std::shared_ptr<TKanal> channel = Kanal(number)) {
            channel->SetZeilen(rows);
        }
    }
}

void TKanaele::MonitorZeile(const TMonitorFrame& frame) {
    // Frames that the monitor flags leave out give no line and are dropped.
    const std::optional<TMonitorZeile> line = MonitorZeileFormatieren(frame, Config()->GetMonitorFlags());
    if (!line) {
        return;
    }
    if (const std::shared_ptr<TKanal> monitor = Kanal(0)) {
        monitor->MonitorAusgabe(line->kopf, line->information, frame.colourFlag != 0);
    }
}

void TKanaele::MonitorMeldung(std::string_view header, std::string_view text) {
    if (const std::shared_ptr<TKanal> monitor = Kanal(0)) {
        // Carriage returns around header and text make each start on a line of its own.
        std::string notice = "\r";
        notice += header;
        notice += '\r';
        notice += text;
        notice += '\r';
        monitor->Ausgabe(kanalfarbe::kMonitorMeldung, notice);
    }
}

} // namespace quarn
