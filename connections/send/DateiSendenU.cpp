/*
 * Keeps the state of one file send job (stream, local and shown names, texts sent before and
 * after, protocol, state number, position, size and percentage) and tells subscribers through the
 * publisher when these change. Starten begins a one-second timer whose Tick turns the bytes
 * reported by AddBytes into a bit rate on the connection's status. It does this by averaging a
 * per-second ring guarded by ringLock_. Beenden stops the timer and sets the rate to zero. Release
 * works only once and drops the timer, the connection and the subscribers; the destructor calls it
 * and then deletes a temporary file stream's file.
 */
#include "connections/send/DateiSendenU.h"

#include "foundation/DebOutU.h"
#include "foundation/FileStreamKioU.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quarn {

namespace {

constexpr std::string_view kClass = "TDateiSenden";
// Timer period for Tick in milliseconds, so each tick matches one second of the ring.
constexpr std::uint32_t kTickMs = 1000;

// Whole seconds, truncated; AddBytes and Tick both use it, so their seconds line up.
std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(Clock().NowMs() / 1000);
}

// True for the bytes SichererName replaces with '_': bytes 0–31 and 127, 129–160 and 255, and the
// characters listed below.
bool Unsicher(unsigned char c) {
    if (c <= 31 || c == 127 || (c >= 129 && c <= 160) || c == 255) {
        return true;
    }
    return std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Clears the seconds after `from` up to `to` (relative seconds, modulo the ring).
template <std::size_t N> void Leeren(std::array<std::int64_t, N>& ring, std::int64_t from, std::int64_t to) {
    // A span of a whole ring turn or more would touch every slot, so all are cleared at once.
    // Otherwise only slots from+1 through to are zeroed; e.g. with N = 10, from 8 and to 12 clear
    // slots 9, 0, 1 and 2, and from equal to to clears nothing.
    if (to - from >= static_cast<std::int64_t>(N)) {
        ring.fill(0);
        return;
    }
    for (std::int64_t second = from + 1; second <= to; ++second) {
        ring[static_cast<std::size_t>(second % static_cast<std::int64_t>(N))] = 0;
    }
}

} // namespace

TDateiSenden::TDateiSenden(std::shared_ptr<IVerbindung> connection) : connection_(std::move(connection)) {}

TDateiSenden::~TDateiSenden() {
    // Release comes first, so the timer is stopped and the connection dropped before the stream
    // goes; a stream that is no TFileStreamKio has no file to look after.
    Release();
    auto* file = dynamic_cast<TFileStreamKio*>(stream_.get());
    if (file == nullptr) {
        return;
    }
    const std::filesystem::path name = file->FileName();
    const bool temporary = file->Temporary();
    // Closed first, so the file can go.
    stream_.reset();
    // A file that is not temporary is kept and only logged, together with whether its name still
    // exists.
    if (!temporary) {
        // The reception that made the file may have deleted or moved it already.
        DebOutObj(kClass, "Destroy",
                  (name.empty() || NameTaken(name) ? "Behalte: " : "Nicht mehr vorhanden: ") + name.string());
        return;
    }
    // remove also returns false for a file that is already gone, so that case logs as a failure
    // too.
    std::error_code error;
    if (std::filesystem::remove(name, error) && !error) {
        DebOutObj(kClass, "Destroy", "Gelöscht: " + name.string());
    } else {
        DebOutObj(kClass, "Destroy", "Fehler beim Löschen: " + name.string());
    }
}

void TDateiSenden::Subscribe(const std::shared_ptr<ISubscriber>& subscriber) {
    publisher_->Subscribe(subscriber);
}

void TDateiSenden::Unsubscribe(const std::shared_ptr<ISubscriber>& subscriber) {
    publisher_->Unsubscribe(subscriber);
}

void TDateiSenden::Release() {
    // The atomic exchange lets exactly one caller, the destructor or any other, do the release;
    // every later call returns at once.
    if (released_.exchange(true)) {
        return;
    }
    if (const auto* file = dynamic_cast<const TFileStreamKio*>(stream_.get())) {
        DebOutObj(kClass, "Release", "release " + file->FileName().string());
    } else {
        DebOutObj(kClass, "Release", "release");
    }
    // The timer is stopped before the connection goes; a Tick that still runs finds no connection
    // and returns.
    timer_.Stop();
    {
        const std::lock_guard lock(connectionLock_);
        // Under connectionLock_, the lock Connection() copies under, so a reader gets either the
        // old pointer or null.
        connection_.reset();
    }
    publisher_->Clear();
}

void TDateiSenden::Notify() {
    publisher_->NotifySubscribers(static_cast<IDateiSenden*>(this));
}

std::shared_ptr<IVerbindung> TDateiSenden::Connection() const {
    const std::lock_guard lock(connectionLock_);
    return connection_;
}

// Empty once Release has dropped the connection.
std::string TDateiSenden::RemoteCall() const {
    const auto connection = Connection();
    return connection ? connection->Get_Call() : std::string();
}

void TDateiSenden::SetStream(std::unique_ptr<TStream> stream) {
    stream_ = std::move(stream);
}

TStream* TDateiSenden::GetStream() const {
    return stream_.get();
}

void TDateiSenden::SetDateiname(const std::filesystem::path& fileName) {
    dateiname_ = fileName;
}

std::filesystem::path TDateiSenden::GetDateiname() const {
    return dateiname_;
}

// Keeps only the part after the last '/' or '\\', then replaces each unsafe byte with '_'; e.g.
// "dir\\a?b.txt" becomes "a_b.txt". A name ending in a separator gives an empty result.
std::string TDateiSenden::SichererName(std::string_view name, std::string_view remoteCall) {
    const std::size_t slash = name.find_last_of("/\\");
    std::string result(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (char& c : result) {
        if (Unsicher(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    // "." and ".." name folders: a receiver joining them to its folder would leave that folder.
    if (result == "." || result == "..") {
        // The substitute is the remote call plus ".dat", or "datei.dat" when no call is known.
        result = std::string(remoteCall.empty() ? std::string_view("datei") : remoteCall) + ".dat";
    }
    return result;
}

void TDateiSenden::SetAnzeigename(std::string_view name) {
    anzeigename_ = SichererName(name, RemoteCall());
}

std::string TDateiSenden::GetAnzeigename() {
    // Built from the local file name on first use when nothing was set; an empty result is built
    // again on each call.
    if (anzeigename_.empty()) {
        // Local file names are UTF-8; the name shown and sent is Windows-1252 text.
        anzeigename_ = SichererName(Utf8ToCp1252(dateiname_.string()), RemoteCall());
    }
    return anzeigename_;
}

// Trims bytes up to and including space from both ends and ends non-empty text with one CR; e.g. "
// bye \n" gives "bye\r", blank text gives "". After trimming, the last byte is always above space,
// so the check below holds for any non-empty text.
std::string TDateiSenden::TextMitCr(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    std::string result(text);
    if (!result.empty() && static_cast<unsigned char>(result.back()) > 31) {
        result += '\r';
    }
    return result;
}

std::string TDateiSenden::GetTextVorher() const {
    return textVorher_;
}

void TDateiSenden::SetTextVorher(std::string_view text) {
    textVorher_ = TextMitCr(text);
}

std::string TDateiSenden::GetTextNachher() const {
    return textNachher_;
}

void TDateiSenden::SetTextNachher(std::string_view text) {
    textNachher_ = TextMitCr(text);
}

void TDateiSenden::SetZustand(std::uint8_t state) {
    zustand_ = state;
    Notify();
}

std::uint8_t TDateiSenden::GetZustand() const {
    return zustand_;
}

void TDateiSenden::SetProtokoll(std::uint8_t protocol) {
    // Zero counts as unset; the new value is stored even after the warning.
    if (protokoll_ != 0) {
        DebOutObj(kClass, "SetProtokoll", "WARNUNG: DateiSenden.Protokoll sollte nur einmal gesetzt werden.");
    }
    protokoll_ = protocol;
}

std::uint8_t TDateiSenden::GetProtokoll() const {
    return protokoll_;
}

void TDateiSenden::SetPosition(std::int64_t bytes) {
    // The position is stored in every state, but percentages and notifications follow only in
    // state 2, the one Starten sets; an unchanged position returns at once.
    if (position_.exchange(bytes) == bytes || zustand_ != 2) {
        return;
    }
    const std::int64_t size = groesse_;
    float percent = 0.0F;
    // No known size gives 0 %, a position at or past the size 100 %; e.g. 250 of 1000 bytes gives
    // 25 %.
    if (size <= 0) {
        percent = 0.0F;
    } else if (bytes >= size) {
        percent = 100.0F;
    } else {
        percent = static_cast<float>(static_cast<double>(bytes) / static_cast<double>(size) * 100.0);
    }
    // Subscribers hear only of a changed percentage, not of every block.
    if (prozent_.exchange(percent) != percent) {
        Notify();
    }
}

std::int64_t TDateiSenden::GetPosition() const {
    return position_;
}

float TDateiSenden::GetProzent() const {
    return prozent_;
}

void TDateiSenden::SetGroesse(std::int64_t bytes) {
    // Notifies only when the size really changes during a running transfer (state 2).
    if (groesse_.exchange(bytes) == bytes) {
        return;
    }
    if (zustand_ == 2) {
        Notify();
    }
}

std::int64_t TDateiSenden::GetGroesse() const {
    return groesse_;
}

void TDateiSenden::Warten() {
    // State 1 with the position reset; Starten later sets 2 and Beenden 0.
    position_ = 0;
    zustand_ = 1;
    Notify();
}

void TDateiSenden::Starten() {
    position_ = 0;
    zustand_ = 2;
    Notify();
    {
        // The rate starts from scratch: empty ring, no counting until kZaehlenAb bytes have gone,
        // and the averaging width unset (-1) for Tick.
        const std::lock_guard lock(ringLock_);
        ring_.fill(0);
        zaehlen_ = false;
        mittelung_ = -1;
    }
    // The callback holds only a weak pointer, so the timer keeps no job alive; when the object is
    // not owned by a shared_ptr the lock fails and Tick never runs.
    timer_.Start(kTickMs, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->Tick();
        }
    });
}

void TDateiSenden::Beenden() {
    if (const auto connection = Connection()) {
        // No rate is shown once the transfer is over.
        if (const auto status = connection->GetStatus()) {
            status->SetBitrate(0);
        }
    }
    timer_.Stop();
    zustand_ = 0;
    // The channel drops the finished transfer from its status bar only when told; until then it would
    // refuse to show the next one.
    Notify();
}

void TDateiSenden::AddBytes(std::int64_t count) {
    const std::int64_t now = NowSeconds();
    const std::lock_guard lock(ringLock_);
    // gesamt_ counts every byte, also those before counting starts.
    gesamt_ += count;
    if (!zaehlen_) {
        // The first blocks go out before the link settles; they would flatter the rate.
        if (gesamt_ >= kZaehlenAb) {
            zaehlen_ = true;
            // Ring second 0 is the second in which counting started; all later seconds are
            // relative to it.
            startSekunde_ = now;
            letzteSekunde_ = 0;
        }
        return;
    }
    const std::int64_t second = now - startSekunde_;
    // Seconds skipped since the last call are zeroed first, so a slot last used a ring turn ago
    // does not add to this second's count.
    Leeren(ring_, letzteSekunde_, second);
    ring_[static_cast<std::size_t>(second % kRingSekunden)] += count;
    letzteSekunde_ = std::max(letzteSekunde_, second);
}

void TDateiSenden::Tick() {
    const auto connection = Connection();
    const auto status = connection ? connection->GetStatus() : nullptr;
    if (!status) {
        return;
    }
    // Read outside ringLock_, so the lock covers only the ring work.
    const int frack = status->GetFrack();
    std::int64_t bytesPerSecond = 0;
    {
        const std::lock_guard lock(ringLock_);
        if (!zaehlen_) {
            return;
        }
        const std::int64_t elapsed = NowSeconds() - startSekunde_;
        if (elapsed <= 0) {
            return;
        }
        // Window in seconds: 40 with no positive frack, else frack × 2.1. It is kept to at least
        // 20, at most the seconds since counting began, and below the ring length so the summed
        // slots never wrap onto each other. E.g. frack 30 gives 63, but 15 s after the start it is
        // 15.
        std::int64_t window = frack <= 0 ? 40 : std::int64_t(frack) * 21 / 10;
        window = std::min<std::int64_t>(std::max<std::int64_t>(window, 20), elapsed);
        window = std::min<std::int64_t>(window, kRingSekunden - 1);
        // After a start the average widens by one second per tick up to the window.
        mittelung_ = (mittelung_ < 0 || mittelung_ >= window) ? static_cast<int>(window) : mittelung_ + 1;
        // Seconds without AddBytes count as silent ones, not as what they held a ring turn ago.
        Leeren(ring_, letzteSekunde_, elapsed);
        letzteSekunde_ = std::max(letzteSekunde_, elapsed);
        std::int64_t sum = 0;
        for (int i = 0; i < mittelung_; ++i) {
            sum += ring_[static_cast<std::size_t>((elapsed - i) % kRingSekunden)];
        }
        // The sum over the last mittelung_ seconds, the current partial one included, divided by
        // their count gives bytes per second; × 8 below turns it into bits.
        bytesPerSecond = sum / mittelung_;
    }
    status->SetBitrate(static_cast<int>(bytesPerSecond * 8));
}

// True when the job's stream is no file stream or is already open; otherwise opens it and reports
// whether that worked.
bool DateiOeffnen(IDateiSenden& item) {
    auto* const datei = dynamic_cast<TFileStreamKio*>(item.GetStream());
    if (datei != nullptr && !datei->IsOpen()) {
        datei->Open();
        return datei->IsOpen();
    }
    return true;
}

} // namespace quarn
