// The whole program against the simulated TNC (tncsim --exchange-ms 44 --baud 38400 on a pseudo-terminal):
// its main window offscreen with the consoles painting, driven as an operator drives it (connects as the
// connect dialog makes them, lines typed into a channel's input line with Return). The program and the
// simulator run in child processes; CPU figures are the program's process alone. Printed, with min /
// median / max: idle CPU at 8 and 40 channels, a typed line to its frame at the TNC and its echo back in
// the console (monitor on and off), CPU per echoed kB for 80-byte typed lines (each when the one before came
// back, and all at once) and 256-byte lines, ten links together, and connect latency with 50 TNC channels.
// Usage: programm_bench [starts per figure, default 2: about 5 minutes] [idle|line|bulk|ten|connect:
// only that]
// With BENCH_ALL set every single figure is printed too.
#include "bench/BenchHome.h"
#include "bench/ProgrammFahrer.h"
#include "bench/ProgrammLauf.h"

#include <random>

namespace {

using namespace quarn;
using namespace quarn::bench;

std::string fontFile = QUARN_FONT_FILE;
std::mt19937 zufall(7);

int ZufallMs(int upTo) {
    return std::uniform_int_distribution<int>(0, upTo)(zufall);
}

void Schlafen(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Connects channel `number` to `call`; the request's time and the "C" frame's time at the TNC, or none.
std::optional<std::pair<long long, long long>> Verbinden(ProgrammLauf& lauf, int number,
                                                         const std::string& call, bool watch = true) {
    if (watch) {
        lauf.Beobachten("cmd C" + call);
    }
    const std::string answer = lauf.Frage("connect " + std::to_string(number) + " " + call);
    const long long before = ProgrammLauf::Zahl(answer, 0);
    const long long result = ProgrammLauf::Zahl(answer, 1);
    const long long seen = watch ? lauf.Gesehen() : 0;
    if (result != 0) {
        std::fprintf(stderr, "connect %s: result %lld (%s)\n", call.c_str(), result, answer.c_str());
        return std::nullopt;
    }
    if (ProgrammLauf::Zahl(lauf.Antwort()) < 0) {
        std::fprintf(stderr, "connect %s: the link did not come up\n", call.c_str());
        return std::nullopt;
    }
    return std::make_pair(before, seen);
}

// Idle, no links: CPU share in slices of `slice` seconds.
void Idle(int channels, std::int32_t monitor, int slices, int slice) {
    ProgrammOptionen optionen;
    optionen.tncKanaele = channels;
    optionen.programmKanaele = channels;
    optionen.monitor = monitor;
    ProgrammLauf lauf(fontFile, optionen);
    if (!lauf.Laeuft() || !lauf.Bereit()) {
        std::fprintf(stderr, "idle %d: the device did not get ready\n", channels);
        return;
    }
    Schlafen(4000); // the own calls for every channel, the splash, the first polls
    Zahlen zahlen;
    const double cpuStart = lauf.CpuSekunden();
    const auto wallStart = SteadyClock::now();
    for (int i = 0; i < slices; ++i) {
        const double cpu = lauf.CpuSekunden();
        const auto wall = SteadyClock::now();
        Schlafen(slice * 1000);
        const double used = lauf.CpuSekunden() - cpu;
        zahlen.werte.push_back(100.0 * used /
                               std::chrono::duration<double>(SteadyClock::now() - wall).count());
    }
    const double all = 100.0 * (lauf.CpuSekunden() - cpuStart) /
                       std::chrono::duration<double>(SteadyClock::now() - wallStart).count();
    char what[80];
    std::snprintf(what, sizeof what, "idle, %d channels, monitor %s, %d s slices:", channels,
                  monitor != 0 ? "on" : "off", slice);
    zahlen.Print(what, "% of a core");
    // A slice with the full check of every channel (one cycle in 51) costs more than one without.
    std::printf("%-46s %.2f %% of a core\n", "    over all slices:", all);
}

std::string Zeile(const std::string& token, std::size_t length) {
    std::string line = token + " ";
    line.resize(length - 1, 'x'); // and the CR the Return adds
    return line;
}

// Lines typed one by one on one echo link: to the frame at the TNC, and back in the console.
void Zeilen(int starts, std::int32_t monitor, Zahlen& frame, Zahlen& echo) {
    for (int start = 0; start < starts; ++start) {
        ProgrammOptionen optionen;
        optionen.monitor = monitor;
        optionen.stationen = {"DL4E01:echo"};
        ProgrammLauf lauf(fontFile, optionen);
        if (!lauf.Laeuft() || !lauf.Bereit() || !Verbinden(lauf, 1, "DL4E01", false)) {
            std::fprintf(stderr, "no echo link\n");
            return;
        }
        Schlafen(1500);
        if (std::getenv("BENCH_DUMP") != nullptr) {
            std::printf("after the connect: %s\n", lauf.Frage("dump 1").c_str());
        }
        for (int i = 1; i <= 12; ++i) {
            Schlafen(150 + ZufallMs(600));
            const std::string token = "#L" + std::to_string(start) + "x" + std::to_string(i) + "#";
            lauf.Beobachten("info " + token);
            lauf.An("echo 1 " + token + " 2"); // watched for from now on
            const long long typed = ProgrammLauf::Zahl(lauf.Frage("type 1 " + token + " ping"));
            const long long seen = lauf.Gesehen();
            const long long back = ProgrammLauf::Zahl(lauf.Antwort());
            if (std::getenv("BENCH_DUMP") != nullptr) {
                std::printf("%s\n", lauf.Frage("dump 1").c_str());
            }
            if (typed < 0 || seen < 0 || back < 0) {
                std::fprintf(stderr, "line %s: typed %lld, at the TNC %lld, back %lld\n", token.c_str(),
                             typed, seen, back);
                continue;
            }
            frame.werte.push_back(static_cast<double>(seen - typed) / 1e6);
            echo.werte.push_back(static_cast<double>(back - typed) / 1e6);
        }
    }
}

// CPU per echoed kB on `links` echo links: lines of `length` typed all at once (`bytes` per link), or
// (`eineNachDerAnderen`) each typed when the one before came back.
void Menge(int links, std::size_t length, std::size_t bytes, bool eineNachDerAnderen, std::int32_t monitor,
           Zahlen& msProKb, Zahlen& rate) {
    ProgrammOptionen optionen;
    optionen.monitor = monitor;
    for (int i = 1; i <= links; ++i) {
        optionen.stationen.push_back(Rufzeichen("DL4E", i) + ":echo");
    }
    ProgrammLauf lauf(fontFile, optionen);
    if (!lauf.Laeuft() || !lauf.Bereit()) {
        std::fprintf(stderr, "the device did not get ready\n");
        return;
    }
    for (int i = 1; i <= links; ++i) {
        if (!Verbinden(lauf, i, Rufzeichen("DL4E", i), false)) {
            return;
        }
    }
    Schlafen(1500);
    const std::size_t lines = (bytes + length - 1) / length;
    const double cpu = lauf.CpuSekunden();
    const auto wall = SteadyClock::now();
    bool ok = true;
    if (eineNachDerAnderen) {
        for (std::size_t n = 0; n < lines && ok; ++n) {
            const std::string token = "#M" + std::to_string(n) + "#";
            lauf.An("slow 1 " + token + " 2");
            lauf.Frage("type 1 " + Zeile(token, length));
            ok = ProgrammLauf::Zahl(lauf.Antwort()) >= 0;
        }
    } else {
        for (int i = 1; i <= links; ++i) {
            const std::string token = "#M" + std::to_string(i) + "x" + std::to_string(lines - 1) + "#";
            lauf.An("slow " + std::to_string(i) + " " + token + " 2");
        }
        for (int i = 1; i <= links; ++i) {
            for (std::size_t n = 0; n < lines; ++n) {
                lauf.Frage("type " + std::to_string(i) + " " +
                           Zeile("#M" + std::to_string(i) + "x" + std::to_string(n) + "#", length));
            }
        }
        for (int i = 1; i <= links && ok; ++i) {
            ok = ProgrammLauf::Zahl(lauf.Antwort(600)) >= 0;
        }
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - wall).count();
    const double used = lauf.CpuSekunden() - cpu;
    if (!ok) {
        std::fprintf(stderr, "the echo did not all come back: %s\n", lauf.Frage("dump 1").c_str());
        return;
    }
    const double kb = static_cast<double>(lines * length * static_cast<std::size_t>(links)) / 1024.0;
    msProKb.werte.push_back(1000.0 * used / kb);
    rate.werte.push_back(kb * 1024.0 / seconds);
}

// Connects with 50 TNC channels, each at a random point of the cycle: request to its "C" frame.
void Connects(int starts, Zahlen& zahlen, Zahlen& up) {
    for (int start = 0; start < starts; ++start) {
        ProgrammOptionen optionen;
        optionen.tncKanaele = 50;
        for (int i = 1; i <= 8; ++i) {
            optionen.stationen.push_back(Rufzeichen("DL4E", i) + ":echo");
        }
        ProgrammLauf lauf(fontFile, optionen);
        if (!lauf.Laeuft() || !lauf.Bereit()) {
            std::fprintf(stderr, "the device did not get ready\n");
            return;
        }
        Schlafen(3000); // the own calls of 50 channels
        for (int i = 1; i <= 8; ++i) {
            Schlafen(200 + ZufallMs(1500));
            const auto begin = SteadyClock::now();
            if (const auto times = Verbinden(lauf, i, Rufzeichen("DL4E", i))) {
                zahlen.werte.push_back(static_cast<double>(times->second - times->first) / 1e6);
                up.werte.push_back(
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const std::optional<int> rolle = RolleLaufen(argc, argv)) {
        return *rolle;
    }
    const int starts = argc >= 2 ? std::atoi(argv[1]) : 2;
    if (starts <= 0) {
        std::fprintf(stderr, "usage: %s [starts per figure, default 2] [idle|line|bulk|ten|connect]\n",
                     argv[0]);
        return 2;
    }
    const std::string only = argc >= 3 ? argv[2] : "";
    const auto run = [&](const char* name) { return only.empty() || only == name; };
    const BenchHome home("programm_bench");
    std::printf("the whole program against tncsim --exchange-ms 44 --baud 38400; load %.1f\n", Last());
    std::fflush(stdout);
    if (run("idle")) {
        Idle(8, 350, 5, 4);
        Idle(40, 350, 5, 4);
        Idle(8, 0, 5, 4);
    }
    if (run("line")) {
        for (const std::int32_t monitor : {0, 350}) {
            Zahlen frame;
            Zahlen echo;
            Zeilen(starts, monitor, frame, echo);
            frame.Print(monitor != 0 ? "typed line to its frame, monitor on:"
                                     : "typed line to its frame, monitor off:");
            echo.Print(monitor != 0 ? "typed line to its echo, monitor on:"
                                    : "typed line to its echo, monitor off:");
        }
    }
    if (run("bulk")) {
        Zahlen typed;
        Zahlen typedRate;
        Zahlen typedAtOnce;
        Zahlen typedAtOnceRate;
        Zahlen bulk;
        Zahlen bulkRate;
        for (int start = 0; start < starts; ++start) {
            Menge(1, 80, 3 * 1024, true, 350, typed, typedRate);
            Menge(1, 80, 8 * 1024, false, 350, typedAtOnce, typedAtOnceRate);
            Menge(1, 256, 16 * 1024, false, 350, bulk, bulkRate);
        }
        typed.Print("CPU per echoed kB, 80-byte typed lines:", "ms/kB");
        typedRate.Print("    echoed:", "B/s");
        typedAtOnce.Print("the same, all typed at once:", "ms/kB");
        typedAtOnceRate.Print("    echoed:", "B/s");
        bulk.Print("CPU per echoed kB, 256-byte lines:", "ms/kB");
        bulkRate.Print("    echoed:", "B/s");
    }
    if (run("ten")) {
        Zahlen ten;
        Zahlen tenRate;
        for (int start = 0; start < starts; ++start) {
            Menge(10, 256, 6 * 1024, false, 350, ten, tenRate);
        }
        ten.Print("ten links, 256-byte lines, CPU per echoed kB:", "ms/kB");
        tenRate.Print("    echoed together:", "B/s");
    }
    if (run("connect")) {
        Zahlen zahlen;
        Zahlen up;
        Connects(starts, zahlen, up);
        zahlen.Print("connect request to \"C\" frame, 50 channels:");
        up.Print("    request to link up:");
    }
    std::printf("load at the end %.1f\n", Last());
    return 0;
}
