/*
 * Implements the connection object for one device link. Locked getters and setters cover calls,
 * paths and flags, and several setters copy the channel under lock_ and notify it only after the
 * lock is left. Node hops through digipeater stations are tracked in hops_ and digis_. A table of
 * wait handles serves the worker thread, and the link is started and released here. Create builds
 * the object and its remote command interpreter before the pointer is shared. Start then creates
 * the worker thread once, and Release tears down once, whether called directly or from the
 * destructor.
 */
#include "connections/VerbindungU.h"

#include "connections/ConnectionsListU.h"
#include "connections/StatusU.h"
#include "connections/VerbindungThreadU.h"
#include "connections/remote/RemoteCommandsU.h"
#include "connections/send/DateiSendenQueueU.h"
#include "devices/GeraetU.h"
#include "devices/VerbindungFabrik.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/QuarnException.h"
#include "platform/Registry.h"
#include "stations/KlaengeU.h"
#include "stations/StationenDatenbankU.h"

#include <algorithm>
#include <cctype>

namespace quarn {

namespace {

constexpr std::string_view kClass = "TVerbindung";

// Raised in the constructor and lowered in the destructor, so InstanceCount gives the number of
// objects currently alive.
std::atomic<int> liveConnections{0};

// Trims blanks only, not tabs, and upper-cases each byte through unsigned char so bytes above 127
// stay valid for toupper. For example "  db0abc " gives "DB0ABC", and a text of blanks only gives
// an empty string.
std::string TrimUpper(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    std::string result(text.substr(first, last - first + 1));
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// "DB0ABC VIA DB0XYZ V DB0QRS" reads as "DB0ABC DB0XYZ DB0QRS".
std::string WithoutVia(std::string_view text) {
    // Only " VIA " and " V " with a blank on each side match, so a call that merely contains a V
    // is copied unchanged. For example "A VIA B" skips four bytes at index 1, then copies the
    // blank before B, giving "A B".
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.substr(at, 5) == " VIA ") {
            at += 4; // the last blank stays and may start the next " V "
        } else if (text.substr(at, 3) == " V ") {
            // Skips the blank and the V, and leaves the second blank to be copied or to start the
            // next match.
            at += 2;
        } else {
            result += text[at++];
        }
    }
    return result;
}

// Compares a bare suffix without regard to case and does not look for a word boundary, so "DB0ABC"
// ends with "abc". An empty tail always matches.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size()) {
        return false;
    }
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
}

// Each thread has its own client, null until a ScopedAutomationClient sets one.
thread_local std::shared_ptr<IApplication> currentClient;

} // namespace

std::shared_ptr<TVerbindung> TVerbindung::Create(const std::shared_ptr<TGeraet>& device,
                                                 RegistryStore* store) {
    // Created with new because the constructor is private and make_shared cannot reach it.
    // shared_from_this is not usable inside the constructor, so the interpreter is made here, once
    // the shared_ptr exists.
    std::shared_ptr<TVerbindung> connection(new TVerbindung(device, store));
    // Set before anyone else holds the connection, and never changed after.
    connection->remoteCommands_ = std::make_shared<TRemoteCommands>(connection);
    return connection;
}

// hadDevice_ keeps whether a device was given, so Start can check it even after the weak pointer
// has expired. Local echo defaults to true when there is no configuration.
TVerbindung::TVerbindung(const std::shared_ptr<TGeraet>& device, RegistryStore* store)
    : device_(device), hadDevice_(device != nullptr), store_(store), status_(std::make_shared<TStatus>()),
      sendQueue_(std::make_shared<TDateiSendenQueue>()) {
    DebOutObj(kClass, "Create", "");
    localEcho_ = Config() ? Config()->GetLocalEcho() : true;
    ++liveConnections;
}

TVerbindung::~TVerbindung() {
    // Release returns at once if it already ran. From here weak_from_this no longer locks, so the
    // list removal in it is skipped.
    Release();
    // A thread object still here belongs to a worker that no longer holds us: it has ended.
    thread_.reset();
    --liveConnections;
}

int TVerbindung::InstanceCount() {
    return liveConnections.load();
}

RegistryStore& TVerbindung::Store() const {
    // A connection made without a store uses the program-wide instance.
    return store_ ? *store_ : RegistryStore::Instance();
}

std::shared_ptr<TGeraet> TVerbindung::Device() const {
    // Null once the device is gone, so each caller checks the result.
    return device_.lock();
}

void TVerbindung::PlaySound(int event) const {
    if (TKlaenge* sounds = Klaenge()) {
        sounds->Play(event, this);
    }
}

// ---- calls and paths ----

std::string TVerbindung::Get_Call() const {
    const Locker locker(lock_);
    return call_;
}

void TVerbindung::PutCall(std::string_view call) {
    // The station database lookup happens before lock_ is taken, so it never runs under the lock.
    // An empty call or a missing database leaves the entry null.
    const std::string upper = TrimUpper(call);
    std::shared_ptr<IStationenDatenbankEintrag> entry;
    if (TStationenDatenbank* database = StationenDatenbank(); database && !upper.empty()) {
        entry = database->FindEintrag(upper, true);
    }
    const Locker locker(lock_);
    call_ = upper;
    entry_ = std::move(entry);
}

void TVerbindung::Set_Call(std::string_view call) {
    PutCall(call);
}

std::string TVerbindung::Get_MyCall() const {
    const Locker locker(lock_);
    return myCall_;
}

void TVerbindung::Set_MyCall(std::string_view myCall) {
    // A peer's or client's request must not bring the program down: a plain error, not an assertion.
    if (state_.load() > 2) {
        throw QuarnException(kClass, "Set_MyCall",
                             "Das eigene Rufzeichen einer bestehenden Verbindung "
                             "kann nicht geändert werden.");
    }
    const Locker locker(lock_);
    myCall_ = TrimUpper(myCall);
}

std::string TVerbindung::Get_Digis() const {
    const Locker locker(lock_);
    return digis_;
}

void TVerbindung::Set_Digis(std::string_view digis) {
    const Locker locker(lock_);
    digis_ = std::string(digis);
}

std::string TVerbindung::Get_Path() const {
    const Locker locker(lock_);
    // For example call "DB0ABC" with digis "DB0XYZ" gives "DB0ABC DB0XYZ".
    return digis_.empty() ? call_ : call_ + " " + digis_;
}

void TVerbindung::Set_Path(std::string_view path) {
    // For example "db0abc via db0xyz" becomes "DB0ABC DB0XYZ": the call is "DB0ABC" and the digis
    // are "DB0XYZ". Without a blank, substr takes the whole text and the digis become empty.
    const std::string text = WithoutVia(TrimUpper(path));
    const auto blank = text.find(' ');
    PutCall(text.substr(0, blank));
    std::string digis;
    if (blank != std::string::npos) {
        digis = text.substr(blank + 1);
        // Drops extra blanks after the call. If only blanks follow, find_first_not_of gives npos
        // and the whole string is erased.
        digis.erase(0, digis.find_first_not_of(' '));
    }
    const Locker locker(lock_);
    digis_ = std::move(digis);
}

std::string TVerbindung::Get_RealPath() const {
    const Locker locker(lock_);
    return realPath_;
}

void TVerbindung::Set_RealPath(std::string_view path) {
    std::string text = WithoutVia(TrimUpper(path));
    const Locker locker(lock_);
    realPath_ = std::move(text);
}

std::int32_t TVerbindung::Get_Handle() const {
    const Locker locker(lock_);
    return handle_;
}

void TVerbindung::Set_Handle(std::int32_t handle) {
    const Locker locker(lock_);
    handle_ = handle;
}

// ---- simple properties ----

std::shared_ptr<IStatus> TVerbindung::GetStatus() const {
    const Locker locker(lock_);
    return status_;
}

void TVerbindung::SetStationTyp(TStationType kind) {
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        stationTyp_ = kind;
        // The copy keeps the channel alive while CallChange runs outside lock_.
        channel = channel_;
    }
    if (channel) {
        channel->CallChange();
    }
}

TStationType TVerbindung::GetStationTyp() const {
    const Locker locker(lock_);
    return stationTyp_;
}

std::uint8_t TVerbindung::GetState() const {
    return state_.load();
}

void TVerbindung::SetState(std::uint8_t state) {
    // exchange returns the old value, so the channel is told only on a real change.
    if (state_.exchange(state) == state) {
        return;
    }
    if (const auto channel = GetKanal()) {
        channel->StatusAktualisieren();
    }
}

bool TVerbindung::GetAusgehend() const {
    const Locker locker(lock_);
    return ausgehend_;
}

void TVerbindung::SetAusgehend(bool outgoing) {
    bool rising = false;
    {
        const Locker locker(lock_);
        // The sound plays only on a change from incoming to outgoing, never for a repeated true.
        rising = outgoing && !ausgehend_;
        ausgehend_ = outgoing;
    }
    if (rising) {
        PlaySound(0);
    }
}

bool TVerbindung::GetConnectText() const {
    const Locker locker(lock_);
    return connectText_;
}

void TVerbindung::SetConnectText(bool send) {
    const Locker locker(lock_);
    connectText_ = send;
}

std::shared_ptr<IDateiSendenQueue> TVerbindung::GetDateiSendenQueue() const {
    return sendQueue_;
}

void TVerbindung::SetDateiSenden(std::shared_ptr<IDateiSenden> job) {
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        job_ = job;
        channel = channel_;
    }
    if (job && channel) {
        job->Subscribe(channel);
    }
}

std::shared_ptr<IDateiSenden> TVerbindung::GetDateiSenden() const {
    const Locker locker(lock_);
    return job_;
}

bool TVerbindung::GetFernsteuerung() const {
    const Locker locker(lock_);
    return fernsteuerung_;
}

void TVerbindung::SetFernsteuerung(bool enabled) {
    const Locker locker(lock_);
    fernsteuerung_ = enabled;
}

bool TVerbindung::GetModulAktiv() const {
    const Locker locker(lock_);
    return modulAktiv_;
}

void TVerbindung::SetModulAktiv(bool active) {
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        // An unchanged value returns before the channel is touched.
        if (modulAktiv_ == active) {
            return;
        }
        modulAktiv_ = active;
        channel = channel_;
    }
    if (channel) {
        channel->StopAktualisieren();
    }
}

std::shared_ptr<IStationenDatenbankEintrag> TVerbindung::GetStationenDatenbankEintrag() const {
    const Locker locker(lock_);
    return entry_;
}

std::uint8_t TVerbindung::GetBinMode() const {
    const Locker locker(lock_);
    return binMode_;
}

void TVerbindung::SetBinMode(std::uint8_t protocol) {
    const Locker locker(lock_);
    binMode_ = protocol;
}

TIncomingConnects TVerbindung::GetIncomingConnects() const {
    if (const auto entry = GetStationenDatenbankEintrag()) {
        // A station's own firewall rule overrides the configured one unless it is None. The
        // configured value defaults to 1 when there is no configuration.
        if (const TIncomingConnects rule = entry->GetFirewall(); rule != TIncomingConnects::None) {
            return rule;
        }
    }
    return static_cast<TIncomingConnects>(Config() ? Config()->GetIncomingConnects() : 1);
}

bool TVerbindung::GetPactor() const {
    const Locker locker(lock_);
    return pactor_;
}

void TVerbindung::SetPactor(bool pactor) {
    const Locker locker(lock_);
    pactor_ = pactor;
}

void TVerbindung::PactorChangeOver() {
    if (const auto device = Device()) {
        // shared_from_this needs the object to be owned by a shared_ptr, which Create ensures.
        device->PactorChangeOver(shared_from_this());
    }
}

void TVerbindung::PactorBreakIn() {
    if (const auto device = Device()) {
        device->PactorBreakIn(shared_from_this());
    }
}

bool TVerbindung::GetLocalEcho() const {
    const Locker locker(lock_);
    return localEcho_;
}

void TVerbindung::SetLocalEcho(bool echo) {
    const Locker locker(lock_);
    localEcho_ = echo;
}

std::shared_ptr<IRemoteCommands> TVerbindung::GetRemoteCommands() const {
    return remoteCommands_;
}

void TVerbindung::SetModul(std::shared_ptr<IVerbindungAbstract> handler) {
    const Locker locker(lock_);
    handler_ = std::move(handler);
}

std::shared_ptr<IVerbindungAbstract> TVerbindung::GetModul() const {
    const Locker locker(lock_);
    return handler_;
}

void TVerbindung::StopModul() {
    if (const auto handler = GetModul()) {
        handler->Stop();
    }
}

std::vector<std::string> TVerbindung::GetHops() const {
    const Locker locker(lock_);
    return hops_;
}

// ---- handles ----

const Event* TVerbindung::GetHandle(int id) const {
    // Null until Start fills the handles. The id is masked to 7 bits, so 0x83 also gives the
    // thread-ended event, 3.
    if (!handlesFilled_.load()) {
        return nullptr;
    }
    switch (id & 0x7F) {
    case 3:
        return &threadEnded_;
    case 4:
        return &disconnect_;
    case 5:
        return &receive_.NotEmptyEvent();
    case 6:
        return &typed_.NotEmptyEvent();
    case 7:
        return &transmit_.EmptyEvent();
    case 8:
        return &sendQueue_->GetEvent();
    default:
        return nullptr;
    }
}

// ---- node hops ----

bool TVerbindung::InfoboxConnect(std::string_view call) {
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        // Only a digipeater station can forward a new connect. For example call A with empty
        // digis, connecting to B, gives hops [A], digis "A" and call B.
        if (stationTyp_ != TStationType::st_digi) {
            DebOutObj(kClass, "InfoboxConnect", "Ignoriert, kein Digi.");
            return false;
        }
        hops_.push_back(call_);
        digis_ = digis_.empty() ? call_ : digis_ + " " + call_;
    }
    // PutCall takes lock_ itself and does the database lookup, so it runs between the two locked
    // blocks.
    PutCall(call);
    {
        const Locker locker(lock_);
        // The new station's type is unknown until it is set again. A further hop needs it to be a
        // digipeater once more.
        stationTyp_ = TStationType::st_unknown;
        channel = channel_;
    }
    if (channel) {
        channel->CallChange();
    }
    PlaySound(1);
    return true;
}

bool TVerbindung::InfoboxReconnect(std::string_view call) {
    std::size_t found = 0;
    {
        const Locker locker(lock_);
        if (hops_.empty()) {
            DebOutObj(kClass, "InfoboxReconnect", "Ignoriert, Liste ist leer.");
            return false;
        }
        // The search runs from the newest hop, so if a call appears twice the later one is taken.
        const auto at = std::find(hops_.rbegin(), hops_.rend(), call);
        if (at == hops_.rend()) {
            DebOutObj(kClass, "InfoboxReconnect", "Ignoriert, Rufzeichen nicht in Liste.");
            return false;
        }
        // Converts the reverse position to a front index. For example hops [A,B,C] with call B
        // gives rend minus at equal to 2, so found is 1.
        found = static_cast<std::size_t>(hops_.rend() - at) - 1;
    }
    PutCall(call);
    std::shared_ptr<IKanalFuerVerbindung> channel;
    {
        const Locker locker(lock_);
        stationTyp_ = TStationType::st_digi;
        std::string digis = digis_;
        // Pops hops back to found, removing each popped call from the tail of digis. With hops
        // [A,B,C] and digis "A B C", reconnecting to B removes C, then B, leaving hops [A], digis
        // "A" and call B.
        while (hops_.size() > found) {
            const std::string hop = hops_.back();
            if (EndsWithNoCase(digis, hop)) {
                digis.erase(digis.size() - hop.size());
                if (!digis.empty() && digis.back() == ' ') {
                    digis.pop_back();
                }
            }
            hops_.pop_back();
        }
        digis_ = std::move(digis);
        channel = channel_;
    }
    if (channel) {
        channel->CallChange();
    }
    PlaySound(4);
    return true;
}

// ---- start and release ----

void TVerbindung::Start(bool restored) {
    // Checks that a device was given at creation, even if it has since gone.
    QUARN_ASSERT(hadDevice_, "VerbindungU");
    // Through SetState, so the channel's status bar leaves "Verbinde..." when the link comes up.
    SetState(3);
    restored_.store(restored);
    // A second Start sets the state again but creates no second thread.
    const Locker locker(threadLock_);
    if (thread_) {
        return;
    }
    // disconnect_ starts signalled, so it is reset here. Otherwise a new thread would see a
    // disconnect at once.
    disconnect_.Reset();
    threadEnded_.Reset();
    // Set before the thread exists, so the thread's first GetHandle calls already return events.
    handlesFilled_.store(true);
    try {
        thread_ = std::make_unique<TVerbindungThread>(shared_from_this());
    } catch (const std::exception& error) {
        // If the thread cannot be made, the handles go back to unavailable and the error is raised
        // again as EVerbindungOhneMittel with its message.
        handlesFilled_.store(false);
        throw EVerbindungOhneMittel(error.what());
    }
}

void TVerbindung::Release() {
    // Only the first call tears down; later calls, including the one from the destructor, only
    // log.
    if (released_.exchange(true)) {
        DebOutObj(kClass, "Release", "already released");
        return;
    }
    // Wakes the client waits, which then raise "Connection released".
    releasedEvent_.Set();
    // A link released without Getrennt (its device went) must not leave its thread waiting for ever,
    // holding the connection: the handler ends as when the link goes down.
    disconnect_.Set();
    // While the object is still shared the list may hold it; from the destructor it holds it no more.
    if (TConnectionsList* list = TConnectionsList::Instance(); list && weak_from_this().lock()) {
        list->Remove(shared_from_this());
    }
    StopTimer();
    // The fields are cleared under lock_ and the status is copied out, so its Release runs after
    // the lock is left.
    std::shared_ptr<IStatus> status;
    {
        const Locker locker(lock_);
        entry_.reset();
        handler_.reset();
        job_.reset();
        channel_.reset();
        status = status_;
    }
    folge_.NichtsMehrBehalten();
    // Detaches the channel with no disconnect reason.
    KanalAbkoppeln(std::nullopt);
    if (status) {
        status->Release();
    }
    // Jobs still waiting hold the connection; they go with it.
    sendQueue_->Release();
    // Text for a link that has ended goes nowhere any more.
    typed_.Clear();
    transmit_.Clear();
    // Default slots drop each client's identity and queue, so no client text outlives the release.
    const Locker locker(clientLock_);
    for (ClientSlot& slot : clients_) {
        slot = ClientSlot{};
    }
}

void TVerbindung::CheckNotReleased() const {
    // Used to stop operations on a link that has been released.
    if (released_.load()) {
        throw QuarnException(kClass, "CheckNotReleased", "Connection released");
    }
}

// ---- the automation client of the calling thread ----

std::shared_ptr<IApplication> CurrentAutomationClient() {
    // Returns the calling thread's client, null when none is set.
    return currentClient;
}

ScopedAutomationClient::ScopedAutomationClient(std::shared_ptr<IApplication> client)
    : previous_(std::exchange(currentClient, std::move(client))) {}

ScopedAutomationClient::~ScopedAutomationClient() {
    currentClient = std::move(previous_);
}

} // namespace quarn
