#pragma once

#include "connections/transfer/RestVerwerfenU.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarn {

// Takes what an AutoBIN sender still sends of a file whose reception this side broke off (the operator
// stopped it, the disk took no more): the file's bytes up to its announced length. A sender that reads
// no input while it sends delivers all of them; one that obeys "#ABORT#" stops at once and answers. So
// the dropping also ends at the sender's own "#ABORT#" line, which goes to the standard handler with all
// that follows, and at a pause. Chat pieces are shown as during the reception and are not the file's.
class TAutobinVerwerfen final : public TRestVerwerfen {
public:
    // `rest`: the bytes of the file still to come.
    TAutobinVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                      std::shared_ptr<IVerbindungFuerModul> connection, std::int64_t rest,
                      std::uint64_t letztesStueckMs);
    std::string GetClassName() const override;

    // A piece in "SP\-" ... CR: chat, even in the middle of binary data.
    static bool IstChat(std::string_view piece);

protected:
    bool Anfang() override;
    bool Stueck(std::string_view piece) override;

private:
    std::int64_t rest_;
};

} // namespace quarn
