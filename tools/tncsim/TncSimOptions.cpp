/*
 * Turns the tncsim command-line words into a CommandLine in one pass. Each value is checked by a
 * small parser: NumberIn for bounded integers, Rate for the loss share and ValidCall for calls.
 * The first bad word stops the parse and leaves its message in error. Stations and beacons go into
 * the result as they come. Connect-in times are gathered and applied to the stations after the
 * loop, so a --station given after --connect-in still gets its time. Channel count, own call, host
 * mode, every-channel and exchange delay are also held back and written over whatever config
 * --identity chose, so their order against --identity does not matter.
 */
#include "tools/tncsim/TncSimOptions.h"

#include "tools/tncsim/TncSimText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace quarn::tncsim {

namespace {

// The options listed here must match the withValue list and the flag checks in ParseCommandLine by
// hand, since nothing in the parser reads this text.
constexpr const char* kUsage =
    "usage: tncsim --pty [options]\n"
    "  --pty              run on a pseudo-terminal and print its path (point a COM port at it)\n"
    "  --identity NAME    tnc2 (default), tnc3, ptc2, ptc2e, tflinux\n"
    "  --channels N       number of channels, 1-255 (default 10)\n"
    "  --every-channel    never answer INVALID CHANNEL NUMBER: all channels up to 255 exist\n"
    "  --call CALL        own call of every channel after power-on (default NOCALL)\n"
    "  --hostmode         start in host mode (default: terminal mode)\n"
    "  --baud N           pace the output at N baud (default: unpaced)\n"
    "  --exchange-ms N    each frame is answered N ms after it came in (a real TNC: about 44)\n"
    "\n"
    "The TNC is on a simulated air with the stations and beacons below. A connect to a call nobody on\n"
    "the air owns ends with LINK FAILURE after the retries; the monitor shows every frame on the air.\n"
    "  --station CALL:echo          a station that sends every received line back\n"
    "  --station CALL:busy          a station that refuses every connect (BUSY fm)\n"
    "  --station CALL:flood         a station that sends lines without pause while linked\n"
    "  --station CALL:script=FILE   a station that follows the script in FILE (repeatable)\n"
    "  --connect-in CALL@SECONDS    station CALL connects to the TNC's channel-0 call after SECONDS\n"
    "                               (an echo station unless CALL is given with --station)\n"
    "  --beacon CALL:SECONDS:TEXT   CALL sends TEXT as a UI frame to BEACON every SECONDS\n"
    "  --loss RATE        share of frames lost on the air, 0 to 1 (re-sent after FRACK)\n"
    "  --seed N           seed of the losses (default 1)\n"
    "  --air-baud N       frames take their air time at N baud (default: no air time)\n"
    "  --help             this text\n"
    "\n"
    "A station script has one step a line; the steps run from the connect on:\n"
    "  send TEXT          sends TEXT (\\r \\n \\t \\\\ \\xHH stand for their bytes; end a line with \\r)\n"
    "  expect TEXT        waits until the received text contains TEXT\n"
    "  disconnect         ends the link\n"
    "  # a comment; empty lines are skipped\n"
    "For example, a mailbox DB0XYZ with a BayCom login, which the program answers by itself once the\n"
    "station DB0XYZ has the password Kartoffel73 (method BayCom) in its station window; only the right\n"
    "answer carries characters 3, 1, 4, 2 and 5 of the password:\n"
    "  send DB0XYZ> 3 1 4 2 5\\r\n"
    "  expect rKtao\n"
    "  expect \\r\n"
    "  send Login ok. Hallo!\\r\n"
    "The same with an MD5 login (method MD5), answered with MD5 of challenge and password in hex:\n"
    "  send DB0XYZ> [1234567890]\\r\n"
    "  expect d2b3d03ee9405ae63208c76a509a3d50\n"
    "  expect \\r\n"
    "  send Login ok. Hallo!\\r\n"
    "tools/login_baycom.txt and tools/login_md5.txt hold both as whole scripts.\n";

// A whole decimal number within the bounds, else nothing.
std::optional<long long> NumberIn(const std::string& text, long long lowest, long long highest) {
    // from_chars takes a leading minus but no plus sign or leading space. For example, "12x" stops
    // at the x, so stop differs from end and nothing is returned, and NumberIn("256", 1, 255)
    // fails the upper bound.
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// stod skips leading spaces and takes forms such as "1e-1". The used check rejects trailing junk,
// so "0.5x" stops after 3 of 4 characters. The negated range test also rejects NaN, since every
// comparison with NaN is false. Unparsable or overflowing text throws and ends in the catch.
std::optional<double> Rate(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size() || !(value >= 0.0 && value <= 1.0)) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A call as the firmware takes it: letters and digits, an SSID of 0-15 after "-".
bool ValidCall(const std::string& call) {
    // Without a dash, find gives npos and substr takes the whole call as the base. Callers
    // uppercase the call first; this check itself also passes lowercase letters.
    const auto dash = call.find('-');
    const std::string base = call.substr(0, dash);
    if (base.empty() || base.size() > 6) {
        return false;
    }
    for (const char c : base) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    // "DB0XYZ-7" passes with SSID 7. "AB-16" fails the bound, "AB-" fails because NumberIn rejects
    // the empty text, and "AB-1-2" fails because from_chars stops at the second dash.
    return dash == std::string::npos || NumberIn(call.substr(dash + 1), 0, 15).has_value();
}

// Reads the whole file as raw bytes, with no newline translation; false only when the file cannot
// be opened.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool Station(const std::string& value, CommandLine& line, std::string& error) {
    const auto colon = value.find(':');
    // Uppercased before the check and the duplicate test, so "db0xyz:echo" is stored as DB0XYZ and
    // clashes with a later "DB0XYZ:busy".
    const std::string call = Upper(value.substr(0, colon));
    if (colon == std::string::npos || !ValidCall(call)) {
        error = "--station takes CALL:echo, CALL:busy, CALL:flood or CALL:script=FILE, not " + value;
        return false;
    }
    StationSpec spec;
    spec.call = call;
    const std::string behaviour = value.substr(colon + 1);
    if (behaviour == "echo") {
        spec.behaviour = StationBehaviour::Echo;
    } else if (behaviour == "busy") {
        spec.behaviour = StationBehaviour::Busy;
    } else if (behaviour == "flood") {
        spec.behaviour = StationBehaviour::Flood;
    } else if (behaviour.rfind("script=", 0) == 0) {
        // 7 is the length of "script="; a bare "script=" leaves an empty path, which is refused
        // just below.
        const std::string path = behaviour.substr(7);
        std::string text;
        if (path.empty() || !ReadFile(path, text)) {
            error = "cannot read the script " + path;
            return false;
        }
        spec.behaviour = StationBehaviour::Script;
        // ParseScript writes its own message into error, which is then prefixed with the path.
        if (!ParseScript(text, spec.script, error)) {
            error = path + ": " + error;
            return false;
        }
    } else {
        error = "--station takes CALL:echo, CALL:busy, CALL:flood or CALL:script=FILE, not " + value;
        return false;
    }
    // Duplicates are checked only after the behaviour is parsed, so a script file is read and
    // parsed even for a call given twice.
    for (const StationSpec& other : line.stations) {
        if (other.call == call) {
            error = "station " + call + " given twice";
            return false;
        }
    }
    line.stations.push_back(std::move(spec));
    return true;
}

bool ConnectIn(const std::string& value, std::vector<std::pair<std::string, long long>>& calls,
               std::string& error) {
    const auto at = value.find('@');
    const std::string call = Upper(value.substr(0, at));
    // "DB1ABC@30" gives 30 seconds. Without an @ there is no number at all, and the bound is one
    // day.
    const auto seconds = at == std::string::npos ? std::nullopt : NumberIn(value.substr(at + 1), 0, 86400);
    if (!ValidCall(call) || !seconds) {
        error = "--connect-in takes CALL@SECONDS, not " + value;
        return false;
    }
    // Not deduplicated: the same call given twice is applied in order after the loop, so the last
    // time wins.
    calls.emplace_back(call, *seconds);
    return true;
}

bool BeaconOption(const std::string& value, CommandLine& line, std::string& error) {
    const auto first = value.find(':');
    // Only the first two colons split the value, so the beacon text may hold further colons;
    // "DB0ABC:600:a:b" sends "a:b" every 600 s.
    const auto second = first == std::string::npos ? std::string::npos : value.find(':', first + 1);
    const std::string call = Upper(value.substr(0, first));
    const auto seconds = second == std::string::npos
                             ? std::nullopt
                             : NumberIn(value.substr(first + 1, second - first - 1), 1, 86400);
    // The checks run in this order, so a missing second colon fails on seconds before second + 1
    // is used. "AB:5:" fails the last test, since nothing follows the second colon.
    if (!ValidCall(call) || !seconds || second + 1 >= value.size()) {
        error = "--beacon takes CALL:SECONDS:TEXT, not " + value;
        return false;
    }
    Beacon beacon;
    beacon.call = call;
    // At most 86400 s, which gives 86,400,000 ms and fits the 32-bit field.
    beacon.periodMs = static_cast<std::uint32_t>(*seconds * 1000);
    beacon.text = value.substr(second + 1);
    line.beacons.push_back(std::move(beacon));
    return true;
}

} // namespace

const char* UsageText() {
    return kUsage;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
    // Reset first, so nothing of an earlier parse survives; error is written only on failure.
    line = CommandLine{};
    std::string call;
    int channels = 0;
    bool hostMode = false;
    bool everyChannel = false;
    std::optional<long long> exchangeMs;
    std::vector<std::pair<std::string, long long>> connectIns;
    // Options that take the next word as their value. A word that is neither in this list nor one
    // of the flags above is unknown.
    static const std::vector<std::string> withValue = {
        "--identity",   "--channels", "--call", "--baud", "--exchange-ms", "--station",
        "--connect-in", "--beacon",   "--loss", "--seed", "--air-baud"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Returns at once with help set, leaving later words unchecked and the held-back settings
        // unapplied, so the caller must test help before using the rest.
        if (option == "--help" || option == "-h") {
            line.help = true;
            return true;
        }
        if (option == "--pty") {
            line.pty = true;
            continue;
        }
        if (option == "--hostmode") {
            hostMode = true;
            continue;
        }
        if (option == "--every-channel") {
            everyChannel = true;
            continue;
        }
        if (std::find(withValue.begin(), withValue.end(), option) == withValue.end()) {
            error = "unknown option " + option;
            return false;
        }
        // The next word is taken as it stands, even one beginning with "--"; "--call --pty" makes
        // "--pty" the call.
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (option == "--identity") {
            Identity identity{};
            if (!IdentityFromName(value, identity)) {
                error = "unknown identity " + value;
                return false;
            }
            // Replaces the whole config, so a later --identity wins; the held-back settings are
            // laid over it after the loop.
            line.config = ConfigFor(identity);
        } else if (option == "--channels") {
            const auto number = NumberIn(value, 1, 255);
            if (!number) {
                error = "--channels takes a number from 1 to 255, not " + value;
                return false;
            }
            channels = static_cast<int>(*number);
        } else if (option == "--call") {
            // Kept as given and uppercased only when it is applied.
            call = value;
        } else if (option == "--baud" || option == "--air-baud") {
            const auto number = NumberIn(value, 1, 4000000);
            if (!number) {
                error = option + " takes a rate in bits per second, not " + value;
                return false;
            }
            (option == "--baud" ? line.baud : line.air.baud) = static_cast<int>(*number);
        } else if (option == "--exchange-ms") {
            // Kept as an optional so that an explicit 0 ms is told apart from no option.
            exchangeMs = NumberIn(value, 0, 10000);
            if (!exchangeMs) {
                error = "--exchange-ms takes milliseconds from 0 to 10000, not " + value;
                return false;
            }
        } else if (option == "--station") {
            if (!Station(value, line, error)) {
                return false;
            }
        } else if (option == "--connect-in") {
            if (!ConnectIn(value, connectIns, error)) {
                return false;
            }
        } else if (option == "--beacon") {
            if (!BeaconOption(value, line, error)) {
                return false;
            }
        } else if (option == "--loss") {
            const auto rate = Rate(value);
            if (!rate) {
                error = "--loss takes a share from 0 to 1, not " + value;
                return false;
            }
            line.air.loss = *rate;
        } else if (option == "--seed") {
            // The bounds are the full unsigned 32-bit range, so the cast below keeps every
            // accepted value.
            const auto seed = NumberIn(value, 0, 4294967295LL);
            if (!seed) {
                error = "--seed takes a number from 0 to 4294967295, not " + value;
                return false;
            }
            line.air.seed = static_cast<std::uint32_t>(*seed);
        }
    }
    // Runs after all options, so every --station is known. A call without one gets a default
    // StationSpec carrying only its call and the connect time.
    for (const auto& [station, seconds] : connectIns) {
        auto found = std::find_if(line.stations.begin(), line.stations.end(),
                                  [&](const StationSpec& s) { return s.call == station; });
        if (found == line.stations.end()) {
            StationSpec spec;
            spec.call = station;
            line.stations.push_back(std::move(spec));
            // Re-pointed after push_back, which may have moved the vector's storage.
            found = line.stations.end() - 1;
        }
        found->connectAfterMs = seconds * 1000;
    }
    // 0 means --channels was not given; the option itself only allows 1 to 255.
    if (channels > 0) {
        // A pactor channel on the last channel stays last. With 10 channels and pactor on 10,
        // "--channels 4" moves it to 4; with pactor on 1, it stays on 1.
        const bool pactorOnLast = line.config.pactorChannel == line.config.channels;
        line.config.channels = channels;
        if (pactorOnLast) {
            line.config.pactorChannel = channels;
        }
    }
    if (!call.empty()) {
        line.config.ownCall = Upper(call);
    }
    // Always written, so without the flags these two are false whatever the identity's config
    // held.
    line.config.startInHostMode = hostMode;
    line.config.everyChannelValid = everyChannel;
    if (exchangeMs) {
        line.config.exchangeDelayMs = static_cast<std::uint32_t>(*exchangeMs);
    }
    return true;
}

} // namespace quarn::tncsim
