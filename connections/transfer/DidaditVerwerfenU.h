#pragma once

#include "connections/transfer/RestVerwerfenU.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

// Takes the frames a DIDADIT sender still sends after this side broke the reception off (the operator
// stopped it, the disk took no more, a fatal error), so none of them reaches the standard handler as
// text: frames already on their way arrive all the same, and a sender answers our ERR or ABORT with
// frames of its own, also after its FIN. It ends at the first text outside a frame, which goes back to
// the front of the receive queue for the standard handler, and at a pause; CHAT is shown as during the
// transfer.
class TDidaditVerwerfen final : public TRestVerwerfen {
public:
    // `rest`: what the receiver held after the last 0xC0 it handled.
    TDidaditVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                      std::shared_ptr<IVerbindungFuerModul> connection, std::string rest,
                      std::uint64_t letztesStueckMs);
    std::string GetClassName() const override;

    // What the bytes at hand after a frame are, without a 0xC0 of their own: a block that shares its
    // opening 0xC0 with the closing one of the block before begins with its type (1 to 12, its high byte
    // 0), and text never holds a 0 byte; what a 0xC0 follows lies between two frames. Undecided while
    // only a type's first byte is there.
    enum class TFolge { Block, Text, Offen };
    static TFolge WasFolgt(std::string_view bytes);

protected:
    bool Anfang() override;
    bool Stueck(std::string_view piece) override;
    void Pause() override;

private:
    // Looks at `bytes`; true when the dropping ended in them (what follows is back in the receive queue).
    bool Verwerfe(std::string_view bytes);
    // A whole frame, still escaped.
    void Frame(std::string_view frame);
    // The sender broke the frame it is in off: it is dropped, what the sender said after it goes back.
    void Abgebrochen();

    std::string rest_;
    std::string frame_;
    // Bytes after a frame that do not tell yet whether a block or text follows.
    std::string offen_;
    bool imFrame_ = false;
};

} // namespace quarn
