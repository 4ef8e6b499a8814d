#pragma once

#include "connections/VerbindungAbstractU.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

// Takes the frames a DIDADIT sender still sends after this side broke the reception off (the operator
// stopped it, the disk took no more, a fatal error), so none of them reaches the standard handler as
// text: frames already on their way arrive all the same. It ends with the sender's FIN, ABORT or fatal
// ERR, or at the first text outside a frame, which goes back to the front of the receive queue for the
// standard handler; CHAT is shown as during the transfer and typed text goes out meanwhile. The link
// going down, quitting and a second Stop end it too.
class TDidaditVerwerfen final : public TVerbindungAbstract {
public:
    // `rest`: what the receiver held unhandled; `imFrame`: whether it continues a frame already opened.
    TDidaditVerwerfen(std::shared_ptr<TVerbindungAbstract> owner, std::shared_ptr<IVerbindungFuerModul> connection,
                      std::string rest, bool imFrame);
    std::string GetClassName() const override;
    // Runs Init for a handler made by hand (RunGeschuetzt takes it made).
    void Starte() { Init(); }

protected:
    void Init() override;
    void ReceiveData() override;
    void SendData() override;

private:
    // Looks at `bytes`; true when the dropping ended in them (what follows is back in the receive queue).
    bool Verwerfe(std::string_view bytes);
    // A whole frame; true when it is the sender's last of this transfer.
    bool Letzter(std::string_view frame);

    std::string rest_;
    std::string frame_;
    bool imFrame_;
    std::int64_t verworfen_ = 0;
};

} // namespace quarn
