// Fresh starts of the whole program against the simulated TNC (tncsim --exchange-ms 44 --baud 38400,
// 50 channels, echo stations) under CPU load, each with connects made as the connect dialog makes them:
// one as soon as the radio port exists (the device still starting), one right after "Bereit" and one a
// moment later. Counts the connects that failed ("Device timeout" and the others) and the links that did
// not come up; the trace of a start with a failed connect is kept in programm_stress.<pid>/ of the
// current folder. Each start takes about 5 s. With BENCH_CPU=N in the environment the program and the
// busy processes share processor N alone (the simulator runs free); with BENCH_AUTOMATION set the
// connects are made off the GUI thread on a free channel, as the automation interface makes them.
// With BENCH_REUSE_SIM set one simulator serves every start, as a TNC stays on between two runs of the
// program: each start ends its links, then the program ends (SIGTERM, its own shut-down), or with
// BENCH_KILL set it is killed (SIGKILL) at a random moment of its cycle, leaving the TNC in host mode.
// Usage: programm_stress_bench [starts, default 200] [busy processes for load, default 3]
#include "bench/BenchHome.h"
#include "bench/ProgrammFahrer.h"
#include "bench/ProgrammLauf.h"

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>

namespace {

using namespace quarn;
using namespace quarn::bench;

int Spinnen() {
    AufProzessor();
    ::setpriority(PRIO_PROCESS, 0, std::getenv("BENCH_CPU") != nullptr ? 0 : 5);
    volatile unsigned long counter = 0;
    for (;;) {
        counter = counter + 1;
    }
}

struct Ergebnis {
    int connects = 0;
    int fehlgeschlagen = 0;
    int zeitueberschreitung = 0;
    int nichtOben = 0;
};

// One connect; false when it failed.
bool Verbinden(ProgrammLauf& lauf, int number, const std::string& call, Ergebnis& ergebnis,
               std::string& befund) {
    ++ergebnis.connects;
    const char* how = std::getenv("BENCH_AUTOMATION") != nullptr ? "tconnect " : "connect ";
    const std::string answer = lauf.Frage(how + std::to_string(number) + " " + call, 60);
    const long long result = ProgrammLauf::Zahl(answer, 1);
    if (result != 0) {
        ++ergebnis.fehlgeschlagen;
        if (result == static_cast<int>(TConnectResult::DeviceTimeout)) {
            ++ergebnis.zeitueberschreitung;
        }
        befund += " connect " + call + ": result " + std::to_string(result) + ";";
        return false;
    }
    if (ProgrammLauf::Zahl(lauf.Antwort(30)) < 0) {
        ++ergebnis.nichtOben;
        befund += " connect " + call + ": link not up;";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const std::optional<int> rolle = RolleLaufen(argc, argv)) {
        return *rolle;
    }
    if (argc >= 2 && std::string(argv[1]) == "--spin") {
        return Spinnen();
    }
    const int starts = argc >= 2 ? std::atoi(argv[1]) : 200;
    const int spinners = argc >= 3 ? std::atoi(argv[2]) : 3;
    if (starts <= 0 || spinners < 0) {
        std::fprintf(stderr, "usage: %s [starts, default 200] [busy processes for load, default 3]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path spuren =
        std::filesystem::absolute("programm_stress." + std::to_string(::getpid()));
    const BenchHome home("programm_stress_bench");
    std::vector<std::unique_ptr<BenchKind>> last;
    for (int i = 0; i < spinners; ++i) {
        last.push_back(std::make_unique<BenchKind>(std::vector<std::string>{"--spin"}));
    }
    std::printf("%d fresh starts with connects, 50 TNC channels, %d busy processes%s%s; load %.1f\n", starts,
                spinners, std::getenv("BENCH_REUSE_SIM") != nullptr ? ", one simulator for all" : "",
                std::getenv("BENCH_KILL") != nullptr ? ", program killed" : "", Last());
    std::fflush(stdout);
    std::mt19937 zufall(11);
    const bool wieder = std::getenv("BENCH_REUSE_SIM") != nullptr;
    const bool toeten = std::getenv("BENCH_KILL") != nullptr;
    std::shared_ptr<SimulatorLauf> simulator;
    Ergebnis ergebnis;
    int startsMitFehler = 0;
    for (int start = 1; start <= starts; ++start) {
        ProgrammOptionen optionen;
        optionen.tncKanaele = 50;
        optionen.spur = true;
        for (int i = 1; i <= 3; ++i) {
            optionen.stationen.push_back(Rufzeichen("DL4E", i) + ":echo");
        }
        optionen.simulator = simulator;
        ProgrammLauf lauf(QUARN_FONT_FILE, optionen);
        if (wieder) {
            simulator = lauf.Simulator();
        }
        if (!lauf.Laeuft()) {
            std::fprintf(stderr, "start %d: the program did not start\n", start);
            continue;
        }
        std::string befund;
        const int fehlerVorher = ergebnis.fehlgeschlagen + ergebnis.nichtOben;
        // As soon as the radio port is there: the device is still starting.
        Verbinden(lauf, 1, "DL4E01", ergebnis, befund);
        if (!lauf.Bereit()) {
            befund += " never \"Bereit\";";
        }
        Verbinden(lauf, 2, "DL4E02", ergebnis, befund);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(zufall)));
        Verbinden(lauf, 3, "DL4E03", ergebnis, befund);
        if (ergebnis.fehlgeschlagen + ergebnis.nichtOben != fehlerVorher) {
            ++startsMitFehler;
            std::filesystem::create_directories(spuren);
            const std::filesystem::path file = spuren / ("start-" + std::to_string(start) + ".trace");
            lauf.Frage("trace " + file.string());
            std::printf("start %3d:%s trace in %s\n", start, befund.c_str(), file.c_str());
        } else if (start % 10 == 0) {
            std::printf("start %3d: %d connects so far, %d failed\n", start, ergebnis.connects,
                        ergebnis.fehlgeschlagen + ergebnis.nichtOben);
        }
        std::fflush(stdout);
        if (wieder) {
            // The stations are free again for the next start.
            for (int kanal = 1; kanal <= 3; ++kanal) {
                lauf.Frage("trenne " + std::to_string(kanal), 30);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (toeten) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(zufall)));
            lauf.Toeten();
        }
    }
    for (const auto& spinner : last) {
        ::kill(spinner->Pid(), SIGKILL);
    }
    std::printf(
        "%d starts, %d connects: %d failed (%d \"Device timeout\"), %d links not up; %d starts with a "
        "failure; load %.1f\n",
        starts, ergebnis.connects, ergebnis.fehlgeschlagen, ergebnis.zeitueberschreitung, ergebnis.nichtOben,
        startsMitFehler, Last());
    return ergebnis.fehlgeschlagen + ergebnis.nichtOben == 0 ? 0 : 1;
}
