#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn {

class TGeraetHostmode;

// Where a host-mode check finds the TNC.
enum class THostmodeBefund {
    Gleichschritt, // in host mode at a frame boundary: the check's own frame was answered
    AusserTritt,   // in host mode, but what was answered is a frame begun before the check
    Still,         // no answer: terminal mode, or host mode in the middle of a longer frame
    Terminalmode,  // an answer that is no host-mode reply
};

// The TNC exchange of one run of a host-mode device: one frame out, one reply in, the retry idiom and
// keeping the byte stream in step. It knows bytes and replies only; the device supplies the transport.
// Every run has its own, so a run that was abandoned never reads what its successor is sent.
class THostmodeAustausch {
public:
    // The most a frame carries, either way: 256 data bytes.
    static constexpr std::size_t kMaxText = 256;

    // `pollZaehler` is set to -1 after every switch into host mode: the next cycle is a full check.
    THostmodeAustausch(TGeraetHostmode& geraet, std::atomic<int>& pollZaehler);

    // One transaction; false when any step failed (code and text keep what was read).
    bool Befehl(int channel, bool command, int& code, std::string& text, std::string_view data);
    // The last Befehl wrote its frame in full (whatever became of the reply).
    bool RahmenGanzGeschrieben() const { return rahmenGanz_; }
    // The retry idiom: Befehl until it succeeds, Resync after each failure; false only on the stop request.
    bool Sende(int channel, bool command, int& code, std::string& text, std::string_view data);
    // False only when the device is told to stop.
    bool Resync();

    // The five check bytes at once; true when a reply 01 02 came. In step only at a known frame boundary.
    bool PruefeHostmode();
    // The check bytes one at a time, each given time for an answer: only the fifth may be answered.
    THostmodeBefund PruefeGleichschritt();
    // A TNC of unknown state, as a previous client may have left it: never Still.
    THostmodeBefund HostmodeErkennen();
    // Not while the TNC answers in host mode out of step: the switch would go into a frame.
    bool SchalteInHostmode();

    // A check was answered in step, and no reply the stop request cut short is still on its way.
    bool ImTakt() const { return imTakt_; }
    bool AntwortOffen() const { return antwortOffen_; }
    // Reads away the rest of a reply the stop request cut short.
    void AntwortrestLesen();
    bool WriteAll(std::string_view bytes);

private:
    bool ReadByte(std::uint8_t& byte, bool& failed);
    // Reads until the input holds `count` bytes; false on a time-out or (with `failed`) a line error.
    bool Vorrat(std::size_t count, bool& failed);
    // Takes `count` bytes from the front of the input.
    std::string Entnehmen(std::size_t count);
    // The line went away under the device: says so, then opens it again now and then until that works
    // or the device is told to stop (false then).
    bool SchnittstelleWiederOeffnen();
    void BefehlFehlgeschlagen();
    void MarkInStep();
    // Reads until the line is quiet; the number of bytes read.
    std::size_t Leeren();
    // The rest of an answer after its first byte: true when it is one host-mode reply; `allein` when
    // nothing followed it.
    bool AntwortLesen(std::uint8_t& code, bool& allein);
    // Check frames until one is answered or no frame can still be open; true for a host-mode reply.
    bool RahmenFuellen();

    TGeraetHostmode& geraet_;
    std::atomic<int>& pollZaehler_;
    // The TNC is in host mode and the byte stream in step with it; a reply that the stop request cut
    // short may still be on its way.
    bool imTakt_ = false;
    bool antwortOffen_ = false;
    bool rahmenGanz_ = false;
    // Bytes read from the line and not yet taken: replies are read in whole pieces, not byte by byte.
    std::string eingang_;
};

} // namespace quarn
