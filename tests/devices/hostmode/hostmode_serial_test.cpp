// The serial host-mode kind on a pseudo-terminal with the simulated TNC behind it: settings applied while
// it runs, own calls and radio ports from the program's lists, a missing port, a port a killed run left. The
// whole start over a pseudo-terminal is in hostmode_tncsim_test.cpp.
#include "devices/hostmode/GeraetHostmodeDialog.h"
#include "devices/hostmode/GeraetHostmodeSerialU.h"
#include "foundation/DlgMessageU.h"
#include "platform/Codepage.h"
#include "platform/Registry.h"
#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"
#include "stations/MyCallsU.h"
#include "support/Elapsed.h"
#include "support/TempDir.h"
#include "tools/tncsim/PtySim.h"
#include "tools/tncsim/TncSimCore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

// A TNC with the radio ports "#PORT0" and "#PORT1", left in host mode by an earlier client.
TncSimConfig HostModeTnc() {
    TncSimConfig config;
    config.channels = 4;
    config.ports = {0, 1};
    config.startInHostMode = true;
    return config;
}

// True when the simulated TNC got the command within five seconds.
bool WaitForCommand(const TncSimCore& tnc, const std::string& command) {
    return WaitFor([&] { return tnc.HasCommand(command); }, 30000);
}

TEST(HostmodeSerial, ChangingOnlyTheInitListResendsItWithoutRestart) {
    TncSimCore tnc(HostModeTnc());
    PtySim pty(tnc);
    RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM2", pty.SlavePath());
    auto device = std::make_shared<TGeraetHostmodeSerial>();
    device->SerialParameter().SetComPort(2);
    device->Init();
    ASSERT_TRUE(WaitForCommand(tnc, "U0"));
    ASSERT_TRUE(WaitFor([&] { return device->GetStatus() == TGeraetStatus::Bereit; }, 30000));
    device->EditedParameter().initListe = {"K 7"};
    device->EinstellungenUebernehmen();
    EXPECT_TRUE(WaitForCommand(tnc, "K 7"));
    EXPECT_FALSE(tnc.HasCommand("S0")); // the TNC was not left and entered again
    device->DeInit();
    EXPECT_FALSE(device->CommIsOpen());
}

TEST(HostmodeSerial, OwnCallsAndRadioPortsComeFromTheProgramsLists) {
    RegistryStore& store = RegistryStore::Instance();
    store.DeleteKey(Hive::CurrentUser, kEigeneRufzeichenKey);
    store.WriteDWord(Hive::CurrentUser, std::string(kEigeneRufzeichenKey) + "\\DL1ABC", "SSIDs", 0x5);
    const std::shared_ptr<TMyCalls> calls = TMyCalls::Create();
    TncSimCore tnc(HostModeTnc());
    PtySim pty(tnc);
    store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM5", pty.SlavePath());
    auto device = std::make_shared<TGeraetHostmodeSerial>();
    device->SerialParameter().SetComPort(5);
    device->Init();
    EXPECT_TRUE(WaitForCommand(tnc, "IDL1ABC"));
    EXPECT_TRUE(WaitForCommand(tnc, "IDL1ABC-2"));
    std::vector<std::shared_ptr<IFunkKanal>> ports;
    ASSERT_EQ(device->GetFunkKanaele(ports, 8), 2); // the TNC knows "#PORT0" and "#PORT1"
    EXPECT_EQ(ports[0]->GetName(), "HM50");
    EXPECT_EQ(ports[0]->GetBezeichnung(), "TNC2 intern");
    EXPECT_EQ(ports[1]->GetName(), "HM51");
    EXPECT_EQ(ports[1]->GetNummer(), 1);

    calls->BeginUpdate(); // the operator applies a new list while the device runs
    calls->Clear();
    calls->Add(std::make_shared<TMyCall>("DL9NEW", std::vector<int>{0}));
    calls->EndUpdate();
    EXPECT_TRUE(WaitForCommand(tnc, "IDL9NEW"));
    device->DeInit();
}

// Keeps the monitor notices the device writes.
class MeldendesGeraet : public TGeraetHostmodeSerial {
public:
    std::vector<std::string> Meldungen() const {
        const Locker lock(meldungenLock_);
        return meldungen_;
    }

protected:
    void MonitorMeldung(std::string_view header, std::string_view text) override {
        const Locker lock(meldungenLock_);
        meldungen_.push_back(std::string(header) + "|" + std::string(text));
    }

private:
    mutable CriticalSection meldungenLock_;
    std::vector<std::string> meldungen_;
};

// A path this process may not open for reading and writing: a file without rights, or for root (whom
// file rights do not stop) a read-only sysfs file; empty where neither exists.
std::string UnoeffenbarerPfad(const TempDir& dir) {
    const std::filesystem::path file = dir / "tty-ohne-rechte";
    std::ofstream(file) << "";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    for (const std::string& path : {file.string(), std::string("/sys/kernel/notes")}) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno == EACCES) {
            return path;
        }
    }
    return {};
}

TEST(HostmodeSerial, APortThatCannotBeOpenedShowsItsPathAndTheReasonInStatusAndMonitor) {
    TempDir dir;
    std::ofstream(dir / "datei") << "";
    const std::string unoeffenbar = UnoeffenbarerPfad(dir);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/nonexistent/tty", "No such file or directory"},
        {(dir / "datei/tty").string(), "Not a directory"},
        {"/dev/null", "keine serielle Schnittstelle"},
        {unoeffenbar, "Permission denied (Benutzer muss in der Gruppe \"dialout\" sein)"},
    };
    for (const auto& c : cases) {
        if (c.path.empty()) {
            ADD_FAILURE() << "no path that gives EACCES here";
            continue;
        }
        RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM4", c.path);
        auto device = std::make_shared<MeldendesGeraet>();
        device->SerialParameter().SetComPort(4);
        device->Init();
        ASSERT_TRUE(WaitFor([&] { return !device->HasThread(); }, 30000)) << c.path;
        const std::string detail = Utf8ToCp1252("Öffnen der Schnittstelle ") + c.path + ": " + c.reason;
        EXPECT_EQ(device->GetStatus(), TGeraetStatus::Fehler);
        EXPECT_EQ(device->GetStatusText(), "Fehler - " + detail);
        EXPECT_EQ(device->Meldungen(), std::vector<std::string>{"[TNC COM4, 38400: Fehler]|  " + detail});
        device->DeInit();
    }
}

// Runs `action` on a thread of its own without the administrator's right to open a line another
// process holds exclusively, as an operator's account runs; threads it starts keep that.
void AlsBenutzer(const std::function<void()>& action) {
    std::thread([&action] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[CAP_SYS_ADMIN / 32].effective &= ~(1U << (CAP_SYS_ADMIN % 32));
            ::syscall(SYS_capset, &header, data); // this thread only
        }
        action();
    }).join();
}

TEST(HostmodeSerial, APseudoTerminalWhoseLastUserWasKilledStillOpens) {
    // The simulator holds the pseudo-terminal's slave open; the program run before was killed while it
    // had the line open, and so never let go of it.
    TncSimCore tnc(HostModeTnc());
    PtySim pty(tnc);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        SerialPort port;
        ::_exit(port.Open(pty.SlavePath(), 38400).empty() ? 0 : 1); // no clean-up, as after SIGKILL
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM7", pty.SlavePath());
    auto device = std::make_shared<TGeraetHostmodeSerial>();
    device->SerialParameter().SetComPort(7);
    AlsBenutzer([&] { device->Init(); });
    EXPECT_TRUE(WaitFor([&] { return device->GetStatus() == TGeraetStatus::Bereit; }, 30000))
        << device->GetStatusText();
    EXPECT_TRUE(WaitForCommand(tnc, "U0"));
    device->DeInit();

    // The lock still keeps a second opener out while the line is in use.
    SerialPort first;
    ASSERT_EQ(first.Open(pty.SlavePath(), 38400), "");
    SerialPort second;
    EXPECT_EQ(second.Open(pty.SlavePath(), 38400), "CreateFile fehlgeschlagen");
    EXPECT_EQ(second.OpenError(), EBUSY);
}

} // namespace
} // namespace quarn::test

namespace quarn::test {
namespace {

TEST(HostmodeSerialSettings, DialogValuesBecomeTheEditedParametersAndTheDetail) {
    auto device = std::make_shared<TGeraetHostmodeSerial>();
    TGeraetHostmodeDialog dialog(nullptr, true);
    EXPECT_EQ(dialog.windowTitle(), "Hostmode - Eigenschaften");
    dialog.SetWerte(1, 38400, {"T 25"}, {});
    dialog.AnschlussBox()->setCurrentIndex(7);
    dialog.BaudrateBox()->setCurrentIndex(6);
    dialog.InitMemo()->setPlainText("T 25\nK 1\n");
    device->EinstellungenAusDialog(dialog);
    EXPECT_EQ(device->GetStatusDetail(), "COM8, 230400");
    EXPECT_EQ(device->EditedParameter().initListe, (std::vector<std::string>{"T 25", "K 1"}));
    EXPECT_EQ(device->SerialParameter().GetComPort(), 1); // in force only when applied
    device->EinstellungenSchliessen();
    device->StatusDetailZeigen();
    EXPECT_EQ(device->GetStatusDetail(), "-"); // inactive device without edited values
}

// Answers the message box that comes up while `action` runs with the button `antwort` (OK when
// empty); returns its text.
QString MeldungBei(const std::function<void()>& action, const QString& antwort = {}) {
    QString text;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&text, &antwort] {
        if (auto* box = qobject_cast<TDlgMessage*>(QApplication::activeModalWidget())) {
            text = box->Label()->text();
            for (QPushButton* button : box->Buttons()) {
                if (button->text() == antwort) {
                    button->click();
                    return;
                }
            }
            box->accept();
        }
    });
    timer.start(5);
    action();
    return text;
}

TEST(HostmodeSerialSettings, ThePathFollowsThePortAndIsWrittenToThePortTableWhenApplied) {
    RegistryStore& store = RegistryStore::Instance();
    store.DeleteKey(Hive::LocalMachine, kSerialPortTableKey);
    store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM3", "/dev/ttyQRN3");
    TncSimCore tnc(HostModeTnc());
    PtySim pty(tnc);
    auto device = std::make_shared<TGeraetHostmodeSerial>();
    TGeraetHostmodeDialog dialog(nullptr, true);
    dialog.SetWerte(3, 38400, {}, {});
    QComboBox& pfad = *dialog.PfadBox();
    EXPECT_TRUE(pfad.isEditable());
    QStringList angeboten;
    for (int i = 0; i < pfad.count(); ++i) {
        angeboten << pfad.itemText(i);
    }
    QStringList vorhanden;
    for (const std::string& name : SerialDevicesPresent()) {
        vorhanden << QString::fromStdString(name);
    }
    EXPECT_EQ(angeboten, vorhanden);
    EXPECT_EQ(pfad.currentText(), "/dev/ttyQRN3") << "the table's entry of the chosen port";
    dialog.AnschlussBox()->setCurrentIndex(5);
    EXPECT_EQ(pfad.currentText(), "/dev/ttyUSB1") << "a port without an entry shows its default";
    dialog.AnschlussBox()->setCurrentIndex(2);
    EXPECT_EQ(pfad.currentText(), "/dev/ttyQRN3") << "an unchanged path follows the port";
    // Pasted first, the port chosen afterwards: the path goes with the chosen port.
    pfad.setCurrentText(QString::fromStdString(pty.SlavePath()));
    dialog.AnschlussBox()->setCurrentIndex(5);
    EXPECT_EQ(pfad.currentText().toStdString(), pty.SlavePath()) << "a pasted path stays in the box";
    dialog.AnschlussBox()->setCurrentIndex(2);
    EXPECT_EQ(pfad.currentText(), "/dev/ttyQRN3") << "the port left keeps its own";
    dialog.AnschlussBox()->setCurrentIndex(5);
    EXPECT_EQ(pfad.currentText().toStdString(), pty.SlavePath()) << "the pasted path stays with its port";

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    device->EinstellungenAusDialog(dialog);
    EXPECT_FALSE(store.ReadString(Hive::LocalMachine, kSerialPortTableKey, "COM6")) << "only when applied";
    device->EinstellungenUebernehmen();
    EXPECT_EQ(store.ReadString(Hive::LocalMachine, kSerialPortTableKey, "COM6"), pty.SlavePath());
    EXPECT_EQ(store.ReadString(Hive::LocalMachine, kSerialPortTableKey, "COM3"), "/dev/ttyQRN3");
    EXPECT_TRUE(WaitFor([&] { return device->GetStatus() == TGeraetStatus::Bereit; }, 30000))
        << device->GetStatusText();
    EXPECT_EQ(device->GetStatusDetail(), "COM6, 38400");

    // The next dialog shows the path in force.
    TGeraetHostmodeDialog wieder(nullptr, true);
    wieder.SetWerte(6, 38400, {}, {});
    EXPECT_EQ(wieder.PfadBox()->currentText().toStdString(), pty.SlavePath());
    device->DeInit();
}

TEST(HostmodeSerialSettings, EveryPathIsCheckedAtOkAndAMissingOneIsKeptOnlyWhenConfirmed) {
    RegistryStore& store = RegistryStore::Instance();
    store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM2", "/dev/ttyQRN2");
    TempDir dir;
    std::ofstream(dir / "datei") << "";
    const struct {
        std::string path;
        QString meldung;
    } cases[] = {
        {(dir / "fehlt").string(), "gibt es nicht: No such file or directory"},
        {(dir / "datei").string(), "ist keine Schnittstelle"},
        {dir.path().string(), "ist keine Schnittstelle"},
        {"/dev/null", "ist keine serielle Schnittstelle"},
        {"", "gibt es nicht"},
    };
    for (const auto& c : cases) {
        TGeraetHostmodeDialog dialog(nullptr, true);
        dialog.SetWerte(2, 38400, {}, {});
        dialog.show();
        dialog.PfadBox()->setCurrentText(QString::fromStdString(c.path));
        const QString meldung = MeldungBei([&] { dialog.accept(); });
        EXPECT_TRUE(meldung.contains(c.meldung)) << c.path << ": " << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(QString::fromStdString(c.path))) << meldung.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << c.path;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.PfadBox()->currentText().toStdString(), c.path);
    }
    EXPECT_EQ(store.ReadString(Hive::LocalMachine, kSerialPortTableKey, "COM2"), "/dev/ttyQRN2");

    // The path in the table and a port's default are checked the same way; a missing one is kept only
    // when the operator says so (an adapter plugged in later), so the other values stay settable.
    for (const int port : {2, 8}) {
        TGeraetHostmodeDialog dialog(nullptr, true);
        dialog.SetWerte(port, 38400, {}, {});
        dialog.show();
        const std::string path = dialog.Pfad();
        ASSERT_FALSE(std::filesystem::exists(path)) << path;
        dialog.BaudrateBox()->setCurrentText("9600");
        const QString frage = MeldungBei([&] { dialog.accept(); }, "&Nein");
        EXPECT_TRUE(frage.contains("gibt es nicht")) << frage.toStdString();
        EXPECT_TRUE(frage.contains("Trotzdem")) << frage.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << path;
        EXPECT_FALSE(MeldungBei([&] { dialog.accept(); }, "&Ja").isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << path;
        EXPECT_EQ(dialog.Pfad(), path);
    }
}

TEST(HostmodeSerialSettings, ScreenshotOfThePageWithItsPath) {
    RegistryStore::Instance().WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM5",
                                          "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A600ABCD-if00-port0");
    TGeraetHostmodeDialog dialog(nullptr, true);
    dialog.SetWerte(5, 38400, {"T 25", "K 1"}, {});
    dialog.show();
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(dialog.grab().save(folder + "hostmode_eigenschaften_pfad.png"));
}

} // namespace
} // namespace quarn::test
