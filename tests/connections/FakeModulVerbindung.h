/*
 * Stands in for a connection as a connection handler sees it, so a handler's wait loop and its
 * bookkeeping can run with no device behind them. GetHandle hands out the events of threadEnd,
 * disconnect and the three string queues, plus a sendQueueEvent the test supplies, so the handler
 * waits on the same objects the test sets, fills and drains. ZeigeEmpfangen, SetModul and
 * SetModulAktiv record into fields guarded by one mutex, and the test reads them back as copies
 * through Shown and AktivChanges. The remaining interface members return fixed values or do
 * nothing. A test assigns sendQueueEvent before the handler asks for id 8, since that id yields
 * null until then.
 */
#pragma once

#include "foundation/InterfacesU.h"
#include "foundation/QueueU.h"
#include "platform/Event.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarn::test {

// A connection as its handlers see it: real events and queues, and a record of what the handler did
// with it (the current handler, the ModulAktiv changes, the text shown). Everything else is inert.
class FakeModulVerbindung : public IVerbindungFuerModul {
public:
    // ---- the parts a handler uses ----
    const Event* GetHandle(int id) const override {
        // Only the low seven bits select the event, so 0x83 and 3 both give threadEnd. Any id
        // whose low bits fall outside 3..8 gives null.
        switch (id & 0x7F) {
        case 3:
            return &threadEnd;
        case 4:
            return &disconnect;
        case 5:
            // The queues' own events are handed out, not copies, so a push or pop the test makes
            // on receive, typed or transmit changes what the handler's wait sees.
            return &receive.NotEmptyEvent();
        case 6:
            return &typed.NotEmptyEvent();
        case 7:
            return &transmit.EmptyEvent();
        case 8:
            // Null until the test assigns sendQueueEvent. It is read without the mutex, so it has
            // to be assigned before the handler thread starts asking for it.
            return sendQueueEvent;
        default:
            return nullptr;
        }
    }
    int ZeigeEmpfangen(std::string_view text) override {
        const std::lock_guard lock(mutex_);
        shown_.emplace_back(text);
        // Returns the count after the append, which is the 1-based row of this text: the first
        // text shown gives 1, the third gives 3.
        return static_cast<int>(shown_.size());
    }
    // The line ZeigeEmpfangen gave for the last text shown.
    int LetzteEmpfangsZeile() override {
        const std::lock_guard lock(mutex_);
        // Gives 0 before anything has been shown.
        return static_cast<int>(shown_.size());
    }
    TStringQueue& GetReceiveQueue() override { return receive; }
    TStringQueue& GetTypedTextQueue() override { return typed; }
    TStringQueue& GetTransmitQueue() override { return transmit; }
    void SetModul(std::shared_ptr<IVerbindungAbstract> handler) override {
        const std::lock_guard lock(mutex_);
        // Stored under the mutex, so GetModul on another thread never sees a half-written
        // shared_ptr.
        modul_ = std::move(handler);
    }
    std::shared_ptr<IVerbindungAbstract> GetModul() const override {
        const std::lock_guard lock(mutex_);
        return modul_;
    }
    // Read without taking mutex_. modulAktiv_ is atomic, so this getter never blocks on a thread
    // that is inside SetModulAktiv.
    bool GetModulAktiv() const override { return modulAktiv_; }
    void SetModulAktiv(bool active) override {
        const std::lock_guard lock(mutex_);
        modulAktiv_ = active;
        // Every call is logged, including one that repeats the current value. Two activations in a
        // row therefore read back as {true, true}.
        aktivChanges_.push_back(active);
    }

    // ---- for the test ----
    std::vector<std::string> Shown() const {
        const std::lock_guard lock(mutex_);
        // Returns a copy taken under the lock, so the test can inspect it while the handler thread
        // may still be appending.
        return shown_;
    }
    std::vector<bool> AktivChanges() const {
        const std::lock_guard lock(mutex_);
        return aktivChanges_;
    }

    // Both start unset. They are public, so a test sets them directly to make the handler see the
    // thread ending or a disconnect.
    Event threadEnd{EventReset::Manual, false};
    Event disconnect{EventReset::Manual, false};
    const Event* sendQueueEvent = nullptr;
    TStringQueue receive;
    TStringQueue typed;
    TStringQueue transmit;

    // ---- inert ----
    std::string Get_Call() const override { return "DL1ABC"; }
    void Set_Call(std::string_view) override {}
    std::string Get_MyCall() const override { return {}; }
    void Set_MyCall(std::string_view) override {}
    std::string Get_Digis() const override { return {}; }
    void Set_Digis(std::string_view) override {}
    std::string Get_Path() const override { return {}; }
    void Set_Path(std::string_view) override {}
    std::string Get_RealPath() const override { return {}; }
    void Set_RealPath(std::string_view) override {}
    std::int32_t Get_Handle() const override { return 0; }
    void Set_Handle(std::int32_t) override {}
    void Disconnect() override {}
    void SendText(std::string_view) override {}
    void SendTextLine(std::string_view) override {}
    void WaitForText(std::string_view) override {}
    std::string ReceiveText() override { return {}; }
    std::shared_ptr<IStatus> GetStatus() const override { return nullptr; }
    std::shared_ptr<IKanalFuerVerbindung> GetKanal() const override { return nullptr; }
    void SetKanal(std::shared_ptr<IKanalFuerVerbindung>) override {}
    void SetStationTyp(TStationType) override {}
    TStationType GetStationTyp() const override { return {}; }
    // Always 3, the same state the fixtures give a link that is up.
    std::uint8_t GetState() const override { return 3; }
    void SetState(std::uint8_t) override {}
    bool GetAusgehend() const override { return false; }
    void SetAusgehend(bool) override {}
    bool GetConnectText() const override { return false; }
    void SetConnectText(bool) override {}
    std::shared_ptr<IDateiSendenQueue> GetDateiSendenQueue() const override { return nullptr; }
    void SetDateiSenden(std::shared_ptr<IDateiSenden>) override {}
    std::shared_ptr<IDateiSenden> GetDateiSenden() const override { return nullptr; }
    void SendeText(std::string_view, bool, bool, bool, bool) override {}
    bool GetFernsteuerung() const override { return false; }
    void SetFernsteuerung(bool) override {}
    std::shared_ptr<IStationenDatenbankEintrag> GetStationenDatenbankEintrag() const override {
        return nullptr;
    }
    std::uint8_t GetBinMode() const override { return 0; }
    void SetBinMode(std::uint8_t) override {}
    TIncomingConnects GetIncomingConnects() const override { return {}; }
    void Start() override {}
    void Getrennt(int) override {}
    void EmpfangeText(std::string_view) override {}
    std::uint8_t GetDiscLevel() const override { return 0; }
    void DiscLevelDone() override {}
    void SaveToRegistry(std::string_view) override {}
    void RestoreFromRegistry(std::string_view, std::int32_t) override {}
    void KanalPrompt(std::string_view, int) override {}
    void Release() override {}
    void StopModul() override {}
    void SID() override {}
    bool AddApplication(const std::shared_ptr<IApplication>&) override { return false; }
    bool GetPactor() const override { return false; }
    void SetPactor(bool) override {}
    void PactorChangeOver() override {}
    void PactorBreakIn() override {}
    bool GetLocalEcho() const override { return false; }
    void SetLocalEcho(bool) override {}
    void ZeigeGesendet(std::string_view) override {}
    void KanalNotify(std::string_view, int) override {}
    bool InfoboxConnect(std::string_view) override { return false; }
    bool InfoboxReconnect(std::string_view) override { return false; }
    std::shared_ptr<IRemoteCommands> GetRemoteCommands() const override { return nullptr; }

private:
    // Guards modul_, shown_ and aktivChanges_, and orders the writes to modulAktiv_ with the
    // change log.
    mutable std::mutex mutex_;
    std::shared_ptr<IVerbindungAbstract> modul_;
    std::atomic<bool> modulAktiv_{false};
    std::vector<std::string> shown_;
    std::vector<bool> aktivChanges_;
};

} // namespace quarn::test
