#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace quarn {

class IKanalFuerVerbindung;

// One piece of output a link meant for its channel.
struct TKanalAusgabe {
    enum class Art {
        Empfangen,  // received text
        Gesendet,   // sent text, as echoed
        Notify,     // text in a prompt kind's colour
        Prompt,     // a system line
        Markierung, // mark the line of the last received text (a mailbox-list line)
        Zeile,      // only asks for the row of the last received text; never kept
    };
    Art art = Art::Empfangen;
    std::string text;
    int kind = 0;

    // Shows it on `channel` as the connection would have at once. With `antwort` the caller waits for
    // the channel's answer: received text goes to the screen before this returns, and its console row
    // is returned; otherwise -1 (and received text may go in the channel's next hand-off).
    int Zeigen(IKanalFuerVerbindung& channel, bool antwort = false) const;
};

// What a link had to show while no channel was attached (a link may come up before its channel is
// attached, and text comes as soon as it is up): kept in order to be shown when one is. Bounded by bytes
// and by pieces (a piece costs far more than its text when the text is short), so a link that never
// gets a channel cannot grow without end; past either bound the oldest goes.
// Not locked: its connection's output queue guards it.
class TKanalVorrat {
public:
    static constexpr std::size_t kLimitBytes = 1024 * 1024;
    static constexpr std::size_t kLimitStuecke = 16 * 1024;

    bool Leer() const { return ausgaben_.empty(); }
    std::size_t Stuecke() const { return ausgaben_.size(); }
    void Behalten(TKanalAusgabe ausgabe);
    // All that is kept, oldest first; the store is empty afterwards.
    std::deque<TKanalAusgabe> Nehmen();
    void Leeren();

private:
    std::deque<TKanalAusgabe> ausgaben_;
    std::size_t bytes_ = 0;
};

} // namespace quarn
