#pragma once

// The parent's side of a whole-program run: the simulated TNC in one child (tncsim's options, on its air
// with the stations given), the program in another (bench/ProgrammFahrer.h), its settings written before
// it starts: the host-mode device on the simulator's pseudo-terminal, the own call DL1AAA, the channels
// and the monitor flags.

#include "bench/BenchKind.h"
#include "devices/GeraeteU.h"
#include "foundation/ConfigU.h"
#include "foundation/VersionInfo.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "stations/MyCallsU.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quarn::bench {

using SteadyClock = std::chrono::steady_clock;

// A simulator child and its pseudo-terminal's path; one may serve several runs of the program in turn.
struct SimulatorLauf {
    std::unique_ptr<BenchKind> kind;
    std::string pfad;
};

struct ProgrammOptionen {
    int tncKanaele = 10;
    int programmKanaele = 10;
    std::int32_t monitor = 350;
    std::vector<std::string> stationen; // "CALL:behaviour"
    bool spur = false;
    // The simulator of an earlier run, as that run's program left it; none: a fresh one.
    std::shared_ptr<SimulatorLauf> simulator;
};

class ProgrammLauf {
public:
    ProgrammLauf(const std::string& fontFile, const ProgrammOptionen& optionen)
        : sim_(optionen.simulator ? optionen.simulator : SimulatorStarten(optionen)) {
        if (!sim_) {
            std::fprintf(stderr, "the simulator did not start\n");
            return;
        }
        // A fresh start: settings and consoles of its own, nothing saved by a run before.
        static int runs = 0;
        static const std::filesystem::path home =
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")).parent_path();
        ordner_ = home / ("lauf-" + std::to_string(++runs));
        std::filesystem::create_directories(ordner_ / "config");
        std::filesystem::create_directories(ordner_ / "data");
        ::setenv("XDG_CONFIG_HOME", (ordner_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (ordner_ / "data").c_str(), 1);
        Einstellen(ordner_ / "config" / "Velmoor" / "Quarn", sim_->pfad, optionen);
        std::vector<std::string> args = {"--programm", fontFile};
        if (optionen.spur) {
            args.push_back("--spur");
        }
        programm_ = std::make_unique<BenchKind>(args);
    }
    ~ProgrammLauf() {
        if (programm_) {
            programm_->Ende(true);
        }
        if (!ordner_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(ordner_, ignored);
        }
    }
    ProgrammLauf(const ProgrammLauf&) = delete;
    ProgrammLauf& operator=(const ProgrammLauf&) = delete;

    // The simulator with this run's stations, fresh on its first start.
    static std::shared_ptr<SimulatorLauf> SimulatorStarten(const ProgrammOptionen& optionen) {
        // BENCH_EXCHANGE_MS: a TNC that answers slower (or faster) than the usual 44 ms.
        const char* exchange = std::getenv("BENCH_EXCHANGE_MS");
        std::vector<std::string> simArgs = {
            "--sim", "--exchange-ms", exchange != nullptr ? exchange : "44", "--baud",
            "38400", "--channels",    std::to_string(optionen.tncKanaele)};
        for (const std::string& station : optionen.stationen) {
            simArgs.insert(simArgs.end(), {"--station", station});
        }
        auto sim = std::make_shared<SimulatorLauf>();
        sim->kind = std::make_unique<BenchKind>(simArgs);
        const std::optional<std::string> path =
            sim->kind->Zeile(SteadyClock::now() + std::chrono::seconds(10));
        if (!path || path->empty()) {
            return nullptr;
        }
        sim->pfad = *path;
        return sim;
    }

    bool Laeuft() const { return programm_ != nullptr && programm_->Pid() > 0; }
    BenchKind& Sim() { return *sim_->kind; }
    const std::shared_ptr<SimulatorLauf>& Simulator() const { return sim_; }
    // Ends the program with SIGKILL: it leaves the TNC as it was at that moment.
    void Toeten() {
        if (programm_ && programm_->Pid() > 0) {
            ::kill(programm_->Pid(), SIGKILL);
            programm_->Ende(false);
        }
    }
    pid_t Pid() const { return programm_ ? programm_->Pid() : -1; }

    void An(const std::string& command) { programm_->Schreiben(command); }
    // The program's next answer; empty when none came within `seconds`.
    std::string Antwort(int seconds = 40) {
        return programm_->Zeile(SteadyClock::now() + std::chrono::seconds(seconds)).value_or("");
    }
    std::string Frage(const std::string& command, int seconds = 40) {
        An(command);
        return Antwort(seconds);
    }
    // The number after the answer's letter (the first of them), -1 when none.
    static long long Zahl(const std::string& answer, int index = 0) {
        std::istringstream words(answer);
        std::string letter;
        words >> letter;
        long long value = -1;
        for (int i = 0; i <= index; ++i) {
            if (!(words >> value)) {
                return -1;
            }
        }
        return value;
    }

    double CpuSekunden() { return static_cast<double>(Zahl(Frage("cpu"))) / 1e9; }

    // Waits until the device is ready ("Bereit"); false after `seconds`.
    bool Bereit(int seconds = 60) {
        const auto limit = SteadyClock::now() + std::chrono::seconds(seconds);
        while (SteadyClock::now() < limit) {
            if (Zahl(Frage("status")) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Asks the simulator to watch for a frame ("cmd DATA" or "info TEXT"); Gesehen tells when it came.
    // Returns once the simulator watches.
    void Beobachten(const std::string& request) {
        Sim().Schreiben("sure " + request);
        Sim().Zeile(SteadyClock::now() + std::chrono::seconds(20));
    }
    long long Gesehen() {
        return std::atoll(Sim().Zeile(SteadyClock::now() + std::chrono::seconds(20)).value_or("-1").c_str());
    }

private:
    static void Einstellen(const std::filesystem::path& folder, const std::string& ptyPath,
                           const ProgrammOptionen& optionen) {
        constexpr int kComPort = 5;
        RegistryStore store(folder);
        store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM" + std::to_string(kComPort), ptyPath);
        const std::string geraet = std::string(TGeraete::kRegistryKey) + "\\0";
        store.WriteString(Hive::LocalMachine, geraet, "", "TGeraetHostmodeSerial");
        store.WriteDWord(Hive::LocalMachine, geraet, "Anschluss", kComPort);
        store.WriteDWord(Hive::LocalMachine, geraet, "Baudrate", 38400);
        store.WriteDWord(Hive::CurrentUser, std::string(kEigeneRufzeichenKey) + "\\DL1AAA", "SSIDs", 1);
        {
            // Made with the program's version, so the first-steps window is taken as seen.
            TConfig config(store, ProgramVersion());
            config.SetChannels(optionen.programmKanaele);
            config.SetMonitorFlags(optionen.monitor);
        }
        store.Flush();
    }

    std::filesystem::path ordner_;
    std::shared_ptr<SimulatorLauf> sim_;
    std::unique_ptr<BenchKind> programm_;
};

struct Zahlen {
    std::vector<double> werte;
    void Print(const char* what, const char* unit = "ms") {
        std::sort(werte.begin(), werte.end());
        if (werte.empty()) {
            std::printf("%-46s no figures\n", what);
            return;
        }
        std::printf("%-46s min %7.2f  median %7.2f  max %7.2f %s (%zu)\n", what, werte.front(),
                    werte[werte.size() / 2], werte.back(), unit, werte.size());
        if (std::getenv("BENCH_ALL") != nullptr) {
            for (const double wert : werte) {
                std::printf(" %.2f", wert);
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
};

inline std::string Rufzeichen(const std::string& prefix, int number) {
    char call[16];
    std::snprintf(call, sizeof call, "%s%02d", prefix.c_str(), number);
    return call;
}

// Loadavg's first figure: how busy the machine was.
inline double Last() {
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = 0;
        }
        std::fclose(file);
    }
    return load;
}

} // namespace quarn::bench
