#include "connections/transfer/DidaditVerwerfenU.h"

#include "connections/transfer/DidaditFrameU.h"
#include "foundation/DebOutU.h"

#include <optional>
#include <utility>

namespace quarn {
namespace {

constexpr std::string_view kKlasse = "TDidaditVerwerfen";
// Room for the largest block this side accepts, every byte escaped: a frame that grows beyond it is no
// frame any more but a sender that broke its frame off and talks.
constexpr std::size_t kGroessterFrame = 2 * (static_cast<std::size_t>(kDidaditGroessteBlockgroesse) + 64);

// What a sender said after it broke its frame off: the lines at the end of `frame`, from the first CR of
// its last stretch of plain text on. Binary data seldom holds a CR among a few printable bytes.
std::string_view GespraechAmEnde(std::string_view frame) {
    std::size_t anfang = frame.size();
    while (anfang > 0) {
        const auto byte = static_cast<unsigned char>(frame[anfang - 1]);
        if ((byte < 0x20 || byte > 0x7E) && byte != '\r' && byte != '\n' && byte != '\t') {
            break;
        }
        --anfang;
    }
    const std::size_t zeile = frame.find('\r', anfang);
    return zeile == std::string_view::npos ? std::string_view() : frame.substr(zeile);
}

} // namespace

TDidaditVerwerfen::TDidaditVerwerfen(std::shared_ptr<TVerbindungAbstract> owner,
                                     std::shared_ptr<IVerbindungFuerModul> connection, std::string rest,
                                     std::uint64_t letztesStueckMs)
    : TRestVerwerfen(std::move(owner), std::move(connection), "Didadit", letztesStueckMs),
      rest_(std::move(rest)) {}

std::string TDidaditVerwerfen::GetClassName() const {
    return std::string(kKlasse);
}

TDidaditVerwerfen::TFolge TDidaditVerwerfen::WasFolgt(std::string_view bytes) {
    if (bytes.empty()) {
        return TFolge::Offen;
    }
    const auto typ = static_cast<unsigned char>(bytes[0]);
    const bool typAnfang = typ >= static_cast<unsigned char>(TDidaditTyp::Info) &&
                           typ <= static_cast<unsigned char>(TDidaditTyp::Chat);
    if (typAnfang && bytes.size() >= 2 && bytes[1] == '\0') {
        return TFolge::Block;
    }
    // Bytes between two frames are the link's noise, not the sender's talk.
    if (bytes.find(kDidaditFend) != std::string_view::npos) {
        return TFolge::Block;
    }
    return typAnfang && bytes.size() < 2 ? TFolge::Offen : TFolge::Text;
}

bool TDidaditVerwerfen::Anfang() {
    return Verwerfe(std::exchange(rest_, {}));
}

bool TDidaditVerwerfen::Stueck(std::string_view piece) {
    return Verwerfe(piece);
}

void TDidaditVerwerfen::Pause() {
    // A frame the sender broke off is dropped, but not what it said after it; a byte that could not yet
    // tell is the conversation's.
    Zurueck(std::exchange(offen_, {}));
    Abgebrochen();
}

void TDidaditVerwerfen::Abgebrochen() {
    const std::string_view gespraech = GespraechAmEnde(frame_);
    Verworfen(frame_.size() - gespraech.size());
    Zurueck(gespraech);
    frame_.clear();
}

bool TDidaditVerwerfen::Verwerfe(std::string_view piece) {
    std::string verbunden;
    if (!offen_.empty()) {
        verbunden = std::exchange(offen_, {}) + std::string(piece);
        piece = verbunden;
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char byte = piece[i];
        if (!imFrame_) {
            if (byte == kDidaditFend) {
                imFrame_ = true;
                continue;
            }
            switch (WasFolgt(piece.substr(i))) {
            case TFolge::Block:
                imFrame_ = true;
                break;
            case TFolge::Offen:
                offen_ = piece.substr(i);
                return false;
            case TFolge::Text:
                DebOutObj(kKlasse, "Verwerfe", "Text folgt");
                Zurueck(piece.substr(i));
                return true;
            }
        }
        if (byte != kDidaditFend) {
            frame_ += byte;
            if (frame_.size() > kGroessterFrame) {
                DebOutObj(kKlasse, "Verwerfe", "Kein Frame mehr");
                Zurueck(piece.substr(i + 1));
                Abgebrochen();
                return true;
            }
            continue;
        }
        // Two 0xC0 in a row: the second opens the next frame.
        if (frame_.empty()) {
            continue;
        }
        imFrame_ = false;
        Frame(frame_);
        frame_.clear();
    }
    return false;
}

void TDidaditVerwerfen::Frame(std::string_view frame) {
    Verworfen(frame.size());
    const std::optional<TDidaditBlock> block = DidaditDecodeFrame(frame);
    if (!block) {
        return;
    }
    switch (static_cast<TDidaditTyp>(block->typ)) {
    case TDidaditTyp::Fin:
        DebOutObj(kKlasse, "Frame", "FIN des Senders");
        break;
    case TDidaditTyp::Abort:
        DebOutObj(kKlasse, "Frame", "ABORT des Senders");
        break;
    case TDidaditTyp::Err:
        DebOutObj(kKlasse, "Frame", "ERR des Senders: " + block->data);
        break;
    case TDidaditTyp::Chat:
        Verbindung()->ZeigeEmpfangen(block->data);
        break;
    default:
        break;
    }
}

} // namespace quarn
