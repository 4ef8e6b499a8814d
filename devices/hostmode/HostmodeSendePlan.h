#pragma once

#include "devices/hostmode/HostmodeLinkStatus.h"

#include <optional>
#include <string>

namespace quarn {

// When the host-mode loop sends a link's queued text; pure functions.

// At most this many frames are kept unsent or unacknowledged in the TNC per link.
inline constexpr int kFensterFrames = 14;
// The TNC has no room for our frames at or below this many free buffers.
inline constexpr int kMinFreieBuffer = 300;
// Nothing is sent while this many received frames wait in the TNC.
inline constexpr int kMaxWartendeFrames = 7;

// How many frames the TNC may still take on a link: 14 - unsent - unacknowledged.
int Fenster(const TLinkZaehler& zaehler);

// The reply to "@B".
struct TBufferAntwort {
    int code = 0;
    std::string text;
};

// What goes out on a link after its "L".
struct TSendePlan {
    bool bufferFragen = false; // "@B" is asked
    int frames = 0;            // information frames that may go out, each taken from the queue's head
    bool operator==(const TSendePlan&) const = default;
};

// `zaehler`: the link's "L" of this status visit; `queueLeer`: its transmit queue holds nothing;
// `buffer`: the "@B" reply, once asked. Without the reply the plan says whether to ask it; with it,
// how many frames go out: 14 - unsent - unacknowledged, when the reply is code 1 with more than 300
// free buffers.
TSendePlan SendePlan(const TLinkZaehler& zaehler, bool queueLeer,
                     const std::optional<TBufferAntwort>& buffer = std::nullopt);

// What follows the reply to one information frame.
enum class TNachSenden {
    Weiter,      // taken: the next frame
    Stopp,       // refused: no more frames this visit
    ResyncStopp, // a failed exchange: resynchronise, then no more frames
};
TNachSenden NachSenden(int code);

} // namespace quarn
