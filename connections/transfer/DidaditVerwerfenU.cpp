#include "connections/transfer/DidaditVerwerfenU.h"

#include "connections/transfer/DidaditFrameU.h"
#include "foundation/DebOutU.h"
#include "foundation/QueueU.h"

#include <optional>

namespace quarn {
namespace {

constexpr std::string_view kKlasse = "TDidaditVerwerfen";

} // namespace

TDidaditVerwerfen::TDidaditVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                                     std::shared_ptr<IVerbindungFuerModul> connection, std::string rest,
                                     bool imFrame)
    : TVerbindungAbstract(std::move(owner), std::move(connection)), rest_(std::move(rest)), imFrame_(imFrame) {}

std::string TDidaditVerwerfen::GetClassName() const {
    return std::string(kKlasse);
}

void TDidaditVerwerfen::Init() {
    SetUseEvent(5, true);
    SetUseEvent(6, true);
    SetActive(true);
    if (Verwerfe(std::exchange(rest_, {}))) {
        Finish();
    }
}

void TDidaditVerwerfen::ReceiveData() {
    TStringQueue& received = Verbindung()->GetReceiveQueue();
    while (!received.IsEmpty()) {
        if (Verwerfe(received.PopString())) {
            Finish();
            return;
        }
    }
}

void TDidaditVerwerfen::SendData() {
    TStringQueue& typed = Verbindung()->GetTypedTextQueue();
    if (!typed.IsEmpty()) {
        Verbindung()->GetTransmitQueue().PushString(typed.PopLine());
    }
}

bool TDidaditVerwerfen::Verwerfe(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (!imFrame_) {
            if (byte != kDidaditFend) {
                // Text after the last frame: the conversation goes on.
                DebOutObjFmt(kKlasse, "Verwerfe", "%lld Bytes verworfen, Text folgt",
                             static_cast<long long>(verworfen_));
                Verbindung()->GetReceiveQueue().PushFrontString(bytes.substr(i));
                return true;
            }
            imFrame_ = true;
            continue;
        }
        if (byte != kDidaditFend) {
            frame_ += byte;
            continue;
        }
        // Two 0xC0 in a row: the second opens the next frame.
        if (frame_.empty()) {
            continue;
        }
        imFrame_ = false;
        verworfen_ += static_cast<std::int64_t>(frame_.size());
        const bool letzter = Letzter(frame_);
        frame_.clear();
        if (letzter) {
            DebOutObjFmt(kKlasse, "Verwerfe", "%lld Bytes verworfen bis zum Ende des Senders",
                         static_cast<long long>(verworfen_));
            if (i + 1 < bytes.size()) {
                Verbindung()->GetReceiveQueue().PushFrontString(bytes.substr(i + 1));
            }
            return true;
        }
    }
    return false;
}

bool TDidaditVerwerfen::Letzter(std::string_view frame) {
    const std::optional<TDidaditBlock> block = DidaditDecodeFrame(frame);
    if (!block) {
        return false;
    }
    switch (static_cast<TDidaditTyp>(block->typ)) {
    case TDidaditTyp::Fin:
    case TDidaditTyp::Abort:
        return true;
    case TDidaditTyp::Err:
        return DidaditFehlerFatal(DidaditFehlerNummer(block->data));
    case TDidaditTyp::Chat:
        Verbindung()->ZeigeEmpfangen(block->data);
        return false;
    default:
        return false;
    }
}

} // namespace quarn
