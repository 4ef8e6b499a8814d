#pragma once

#include "connections/VerbindungAbstractU.h"
#include "platform/ThreadTimer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

// The base of the handlers that take what a sender still sends of a file after this side broke its
// reception off, so none of it reaches the standard handler as lines. Typed text goes out meanwhile. It
// ends when the derived handler sees the sender's part is over, when nothing has come for kPauseMs (the
// sender has stopped), when the link goes down, the program quits or the operator stops it once more.
// At the end the channel is told in one line how many bytes were dropped.
class TRestVerwerfen : public TVerbindungAbstract {
public:
    // No byte for this long: the sender has stopped, what comes next is the conversation.
    static constexpr std::uint64_t kPauseMs = 5000;

    // `art`: the protocol's name in the channel line; `letztesStueckMs`: when the reception took its
    // last bytes (Clock()), so a sender that fell silent before is not waited for once more.
    TRestVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                   std::shared_ptr<IVerbindungFuerModul> connection, std::string art,
                   std::uint64_t letztesStueckMs);
    // Runs Init for a handler made by hand (RunGeschuetzt takes it made).
    void Starte() { Init(); }

    // The channel line for `bytes` dropped bytes.
    static std::string Meldung(std::string_view art, std::int64_t bytes);

protected:
    void Init() override;
    void ReceiveData() override;
    void SendData() override;
    void Terminated(int reason) override;

    // What the reception held unhandled, before anything received is looked at; true ends the dropping.
    virtual bool Anfang() { return false; }
    // One received piece; true when the dropping ends with it. What is not the file's goes back to the
    // front of the receive queue (Zurueck) for the standard handler.
    virtual bool Stueck(std::string_view piece) = 0;
    // The pause ended the dropping: what is held and cannot be the file's goes back with Zurueck.
    virtual void Pause() {}

    void Verworfen(std::size_t bytes) { verworfen_ += static_cast<std::int64_t>(bytes); }
    void Zurueck(std::string_view text);

private:
    void PauseSehen();

    std::string art_;
    std::uint64_t letztesStueckMs_;
    std::int64_t verworfen_ = 0;
    bool ende_ = false;
    ThreadTimer timer_;
};

} // namespace quarn
