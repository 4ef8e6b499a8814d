/*
 * Stands in for a device's connection in tests. FakeVerbindung keeps the call, path, handle, state
 * and flags a device sets. It records what the device sends, the disconnect reasons, prompts,
 * saves and restores, so the test can read them back while the device thread runs. Strings, the
 * channel and the record lists share one mutex, and the scalar fields are atomics.
 * FakeVerbindungen installs a connection factory through SetVerbindungFabrik for its own lifetime,
 * lets an optional prepare callback set up each new connection, keeps every connection it made and
 * removes the factory again when destroyed.
 */
#pragma once

#include "devices/VerbindungFabrik.h"
#include "foundation/InterfacesU.h"
#include "foundation/QueueU.h"
#include "platform/CriticalSection.h"
#include "platform/Registry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarn::test {

// A connection as the device sees it, recording what the device did with it. Thread-safe: the device
// thread and the test read and write it together.
class FakeVerbindung final : public IVerbindung {
public:
    // The device is held only weakly, so a connection kept in a test's records does not keep the
    // device alive; the test reads it back through Device().
    explicit FakeVerbindung(std::weak_ptr<TGeraet> device) : device_(std::move(device)) {}

    // ---- IConnection ----
    std::string Get_Call() const override { return Get(call_); }
    void Set_Call(std::string_view call) override { Put(call_, call); }
    std::string Get_MyCall() const override { return Get(myCall_); }
    void Set_MyCall(std::string_view myCall) override { Put(myCall_, myCall); }
    std::string Get_Digis() const override { return Get(digis_); }
    void Set_Digis(std::string_view digis) override { Put(digis_, digis); }
    // The path is the call and the digipeaters, as the real connection keeps it.
    std::string Get_Path() const override {
        const std::lock_guard lock(mutex_);
        // With call "DB0ABC" and digis "DL0XYZ" the path is "DB0ABC DL0XYZ"; with no digis it is
        // the call alone, without a trailing blank.
        return digis_.empty() ? call_ : call_ + " " + digis_;
    }
    void Set_Path(std::string_view path) override {
        // Splits at the first blank: "DB0ABC DL0XYZ DL0QQQ" gives call "DB0ABC" and digis "DL0XYZ
        // DL0QQQ"; without a blank, substr(0, npos) takes the whole text as the call and the digis
        // are cleared.
        const std::size_t blank = path.find(' ');
        Put(call_, path.substr(0, blank));
        Put(digis_, blank == std::string_view::npos ? std::string_view() : path.substr(blank + 1));
    }
    std::string Get_RealPath() const override { return Get(realPath_); }
    void Set_RealPath(std::string_view path) override { Put(realPath_, path); }
    std::int32_t Get_Handle() const override { return handle_; }
    void Set_Handle(std::int32_t handle) override { handle_ = handle; }
    void Disconnect() override {}
    // Sent text lands in the transmit queue, which the test reads through GetTransmitQueue;
    // SendTextLine ends each line with a carriage return.
    void SendText(std::string_view text) override { transmit_.PushString(text); }
    void SendTextLine(std::string_view text) override { transmit_.PushString(std::string(text) + "\r"); }
    void WaitForText(std::string_view) override {}
    std::string ReceiveText() override { return {}; }

    // ---- IVerbindung ----
    std::shared_ptr<IStatus> GetStatus() const override { return status_; }
    std::shared_ptr<IKanalFuerVerbindung> GetKanal() const override {
        const std::lock_guard lock(mutex_);
        return kanal_;
    }
    void SetKanal(std::shared_ptr<IKanalFuerVerbindung> channel) override {
        const std::lock_guard lock(mutex_);
        kanal_ = std::move(channel);
    }
    void SetStationTyp(TStationType kind) override { stationTyp_ = kind; }
    TStationType GetStationTyp() const override { return stationTyp_; }
    std::uint8_t GetState() const override { return state_; }
    void SetState(std::uint8_t state) override { state_ = state; }
    bool GetAusgehend() const override { return ausgehend_; }
    void SetAusgehend(bool outgoing) override { ausgehend_ = outgoing; }
    bool GetConnectText() const override { return connectText_; }
    void SetConnectText(bool send) override { connectText_ = send; }
    // There is no file-send queue or file sender: these getters answer null and setting a sender
    // is ignored.
    std::shared_ptr<IDateiSendenQueue> GetDateiSendenQueue() const override { return nullptr; }
    void SetDateiSenden(std::shared_ptr<IDateiSenden>) override {}
    std::shared_ptr<IDateiSenden> GetDateiSenden() const override { return nullptr; }
    // Queues the text as SendText does; the four flags have no effect here.
    void SendeText(std::string_view text, bool, bool, bool, bool) override { transmit_.PushString(text); }
    TStringQueue& GetTransmitQueue() override { return transmit_; }
    bool GetFernsteuerung() const override { return fernsteuerung_; }
    void SetFernsteuerung(bool enabled) override { fernsteuerung_ = enabled; }
    bool GetModulAktiv() const override { return false; }
    void SetModulAktiv(bool) override {}
    std::shared_ptr<IStationenDatenbankEintrag> GetStationenDatenbankEintrag() const override {
        return nullptr;
    }
    std::uint8_t GetBinMode() const override { return 0; }
    void SetBinMode(std::uint8_t) override {}
    TIncomingConnects GetIncomingConnects() const override { return incoming_; }
    // When the test asked for failure, Start throws EVerbindungOhneMittel before counting or
    // changing state; otherwise it counts the start and sets state 3, the same value a restore
    // sets.
    void Start() override {
        if (startFails_) {
            throw EVerbindungOhneMittel("thread: Resource temporarily unavailable");
        }
        ++starts_;
        state_ = 3;
    }
    // Start fails as when no thread can be made for the link.
    void SetStartFails(bool fails) { startFails_ = fails; }
    // Each disconnect reason is kept in order, duplicates included, and the state becomes 0; the
    // test reads them with GetrenntGruende.
    void Getrennt(int reason) override {
        const std::lock_guard lock(mutex_);
        getrennt_.push_back(reason);
        state_ = 0;
    }
    // Received text is appended, so several calls build one string for Empfangen.
    void EmpfangeText(std::string_view text) override {
        const std::lock_guard lock(mutex_);
        empfangen_ += text;
    }
    std::uint8_t GetDiscLevel() const override { return discLevel_; }
    // Each call is counted and sets state 1; levels 1, 3 and 5 step up by one (1 becomes 2, 5
    // becomes 6), while 0, 2, 4 and any other level stay as they are.
    void DiscLevelDone() override {
        ++discDone_;
        if (discLevel_ == 1 || discLevel_ == 3 || discLevel_ == 5) {
            discLevel_ = discLevel_ + 1;
        }
        state_ = 1;
    }
    // Saved and restored through the registry store as the real connection does, with fewer values.
    void SaveToRegistry(std::string_view key) override {
        // Each connection gets its own sub-key named by its handle: key "Links" with handle 7
        // gives "Links\7". Path, real path and own call go in as strings C, R and M, and the
        // outgoing flag as DWord A (1 or 0).
        const std::string sub = std::string(key) + "\\" + std::to_string(handle_.load());
        RegistryStore& store = RegistryStore::Instance();
        store.CreateKey(Hive::LocalMachine, sub);
        store.WriteString(Hive::LocalMachine, sub, "C", Get_Path());
        store.WriteString(Hive::LocalMachine, sub, "R", Get_RealPath());
        store.WriteString(Hive::LocalMachine, sub, "M", Get_MyCall());
        store.WriteDWord(Hive::LocalMachine, sub, "A", ausgehend_ ? 1 : 0);
        // The lock is taken only after the registry writes, since Get_Path and the other getters
        // lock the same non-recursive mutex themselves.
        const std::lock_guard lock(mutex_);
        saved_.emplace_back(key);
    }
    // A restored link is a running one, as the real connection makes it.
    void RestoreFromRegistry(std::string_view key, std::int32_t handle) override {
        // The handle is set even when no saved sub-key exists; the strings and the outgoing flag
        // then stay as they were.
        handle_ = handle;
        const std::string sub = std::string(key) + "\\" + std::to_string(handle);
        RegistryStore& store = RegistryStore::Instance();
        if (store.KeyExists(Hive::LocalMachine, sub)) {
            Set_Path(store.ReadString(Hive::LocalMachine, sub, "C").value_or(""));
            Set_RealPath(store.ReadString(Hive::LocalMachine, sub, "R").value_or(""));
            Set_MyCall(store.ReadString(Hive::LocalMachine, sub, "M").value_or(""));
            ausgehend_ = store.ReadDWord(Hive::LocalMachine, sub, "A").value_or(0) != 0;
            // The sub-key is deleted after reading, so a second restore with the same handle finds
            // nothing and changes no strings.
            store.DeleteKey(Hive::LocalMachine, sub);
        }
        // Whether or not a sub-key was found, the restore is counted, remote control is turned on
        // and the state becomes 3.
        ++restores_;
        fernsteuerung_ = true;
        state_ = 3;
    }
    void KanalPrompt(std::string_view text, int kind) override {
        const std::lock_guard lock(mutex_);
        // Each prompt is kept as its text and kind joined by a bar: "Connected" with kind 2
        // becomes "Connected|2".
        prompts_.push_back(std::string(text) + "|" + std::to_string(kind));
    }
    void Release() override { released_ = true; }
    void StopModul() override {}
    void SID() override {}
    bool AddApplication(const std::shared_ptr<IApplication>&) override { return false; }
    bool GetPactor() const override { return pactor_; }
    void SetPactor(bool pactor) override { pactor_ = pactor; }
    void PactorChangeOver() override {}
    void PactorBreakIn() override {}
    bool GetLocalEcho() const override { return false; }
    void SetLocalEcho(bool) override {}

    // ---- for the test ----
    void SetStatus(std::shared_ptr<IStatus> status) { status_ = std::move(status); }
    void SetIncoming(TIncomingConnects rule) { incoming_ = rule; }
    void SetDiscLevel(std::uint8_t level) { discLevel_ = level; }
    std::string Empfangen() const {
        const std::lock_guard lock(mutex_);
        return empfangen_;
    }
    std::vector<int> GetrenntGruende() const {
        const std::lock_guard lock(mutex_);
        return getrennt_;
    }
    std::vector<std::string> Prompts() const {
        const std::lock_guard lock(mutex_);
        return prompts_;
    }
    std::vector<std::string> Saved() const {
        const std::lock_guard lock(mutex_);
        return saved_;
    }
    bool Released() const { return released_; }
    int Starts() const { return starts_; }
    int DiscDone() const { return discDone_; }
    int Restores() const { return restores_; }
    std::weak_ptr<TGeraet> Device() const { return device_; }

private:
    // Copies the field under the lock, so the caller gets a whole string even while the device
    // thread writes it.
    std::string Get(const std::string& field) const {
        const std::lock_guard lock(mutex_);
        return field;
    }
    void Put(std::string& field, std::string_view value) {
        const std::lock_guard lock(mutex_);
        field = std::string(value);
    }

    // Guards the four strings, the channel and the record lists; the scalar fields are atomics and
    // are read and written without it.
    mutable std::mutex mutex_;
    std::weak_ptr<TGeraet> device_;
    std::string call_, myCall_, digis_, realPath_;
    std::atomic<std::int32_t> handle_{0};
    std::shared_ptr<IKanalFuerVerbindung> kanal_;
    std::shared_ptr<IStatus> status_;
    std::atomic<TStationType> stationTyp_{};
    // The state starts at 2 until a Start, restore, disconnect or disc-level step sets it.
    std::atomic<std::uint8_t> state_{2};
    std::atomic<bool> ausgehend_{false}, connectText_{false}, fernsteuerung_{false}, pactor_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> startFails_{false};
    std::atomic<TIncomingConnects> incoming_{TIncomingConnects::Accept};
    std::atomic<std::uint8_t> discLevel_{0};
    std::atomic<int> starts_{0}, discDone_{0}, restores_{0};
    TStringQueue transmit_;
    std::string empfangen_;
    std::vector<int> getrennt_;
    std::vector<std::string> prompts_, saved_;
};

// Puts a maker of FakeVerbindung in place for the test's lifetime and keeps every connection it made.
class FakeVerbindungen {
public:
    // `prepare` sees every new connection before the device does (a status, a rule for incoming links).
    explicit FakeVerbindungen(std::function<void(FakeVerbindung&)> prepare = {}) {
        // The factory lambda captures this, so the object must outlive every device that may still
        // call it; the destructor removes the factory again.
        SetVerbindungFabrik(
            [this, prepare](const std::shared_ptr<TGeraet>& device) -> std::shared_ptr<IVerbindung> {
                // prepare runs before the connection is recorded or handed to the device; if
                // prepare throws, the connection is neither recorded nor returned and the
                // exception reaches the device's call.
                auto connection = std::make_shared<FakeVerbindung>(device);
                if (prepare) {
                    prepare(*connection);
                }
                // Only the record is locked, so prepare itself runs without holding the mutex.
                const std::lock_guard lock(mutex_);
                made_.push_back(connection);
                return connection;
            });
    }
    ~FakeVerbindungen() { SetVerbindungFabrik(nullptr); }
    // Copying is deleted because the installed factory holds this object's address.
    FakeVerbindungen(const FakeVerbindungen&) = delete;
    FakeVerbindungen& operator=(const FakeVerbindungen&) = delete;

    // Returns a copy, so the test may iterate while devices keep making connections.
    std::vector<std::shared_ptr<FakeVerbindung>> Made() const {
        const std::lock_guard lock(mutex_);
        return made_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FakeVerbindung>> made_;
};

} // namespace quarn::test
