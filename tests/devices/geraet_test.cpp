// The device base (status, thread, stop sequence) and the device set (loading, saving, status).
#include "devices/GeraetU.h"
#include "devices/GeraeteU.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quarn::test {
namespace {

// A device kind whose thread body the test decides.
class TestGeraet : public TGeraet {
public:
    explicit TestGeraet(std::string className = "TGeraetTest") : className_(std::move(className)) {}

    // Run calls body on the device thread; with no body set the thread ends at once.
    std::function<void(TestGeraet&)> body;
    // The registry key the device had when Init was called, which the set tests use to see where a
    // device was loaded from.
    std::string restoredFrom;
    bool saved = false;

    void Run() override {
        if (body) {
            body(*this);
        }
    }
    std::string TypName() const override { return "Test"; }
    std::string KlassenName() const override { return className_; }
    void Init() override {
        // Recorded before the base Init, so it is the key the set gave the device.
        restoredFrom = GetRegistryKey();
        TGeraet::Init();
    }
    void Save() override {
        TGeraet::Save();
        // The class name goes into the key's default value, the same place Put writes the kind the
        // set loads.
        RegistryStore::Instance().WriteString(Hive::LocalMachine, GetRegistryKey(), "", className_);
        saved = true;
    }
    int EinstellungenSeite(QWidget*) override { return 0; }
    void EinstellungenSchliessen() override {}
    void EinstellungenUebernehmen() override {}
    int GetFunkKanaele(std::vector<std::shared_ptr<IFunkKanal>>&, int) override { return 0; }
    TConnectResult Verbinde(const std::shared_ptr<IFunkKanal>&, std::string&, std::shared_ptr<IVerbindung>&,
                            const std::shared_ptr<IKanal>&, std::string&) override {
        return TConnectResult::DeviceError;
    }
    void Trenne(const std::shared_ptr<IVerbindung>&) override {}
    void Restore() override {}
    bool SendUI(const std::shared_ptr<IFunkKanal>&, std::string_view, std::string_view,
                std::string_view) override {
        return false;
    }

    bool WaitEnded() const {
        // True once the device's thread has ended; WaitFor limits how long it waits.
        return WaitFor([this] { return !HasThread(); });
    }

private:
    std::string className_;
};

void RegisterTestKinds() {
    // The static makes the registration happen once per process, however often SetUp runs.
    static const bool done = [] {
        RegistriereGeraet({"TGeraetTest", "Test", [] { return std::make_shared<TestGeraet>(); }});
        return true;
    }();
    (void)done;
}

std::string Key(const std::string& name) {
    return std::string(TGeraete::kRegistryKey) + "\\" + name;
}

class GeraeteTest : public ::testing::Test {
protected:
    RegistryStore& store = RegistryStore::Instance();
    // Deleting the device tree makes each test load only what it puts there itself.
    void SetUp() override {
        RegisterTestKinds();
        store.DeleteKey(Hive::LocalMachine, TGeraete::kRegistryKey);
        // A serial device must not reach a real port of the machine running the tests.
        store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM1", "/nonexistent/tty");
    }
    // Stores a device entry: the key's default value names the kind.
    void Put(const std::string& name, const std::string& kind) {
        store.WriteString(Hive::LocalMachine, Key(name), "", kind);
    }
};

// The status text is the status alone, or "status - detail" when a detail was given; setting a
// status without one drops the old detail.
TEST(Geraet, StatusTextWithAndWithoutDetail) {
    auto device = std::make_shared<TestGeraet>();
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Inaktiv);
    EXPECT_EQ(device->GetStatusText(), "Inaktiv");
    device->SetStatus(TGeraetStatus::Fehler, "TFOpen fehlgeschlagen");
    EXPECT_EQ(device->GetStatusText(), "Fehler - TFOpen fehlgeschlagen");
    device->SetStatus(TGeraetStatus::Bereit);
    EXPECT_EQ(device->GetStatusText(), "Bereit");
}

TEST(Geraet, ExceptionInTheThreadEndsItWithStatusFehlerSaysSoAndTheDeviceStartsAgain) {
    auto device = std::make_shared<TestGeraet>();
    device->SetStatus(TGeraetStatus::Bereit);
    device->body = [](TestGeraet&) { throw std::runtime_error("eventfd failed: Too many open files"); };
    // Stderr is captured because the failure is reported there.
    testing::internal::CaptureStderr();
    device->Init();
    ASSERT_TRUE(device->WaitEnded());
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(device->HasThread());
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Fehler);
    EXPECT_NE(told.find("angehalten (Fehler)"), std::string::npos) << told;
    EXPECT_NE(told.find("eventfd failed: Too many open files"), std::string::npos) << told;

    // Started again (as applying the device page does for a device not ready), it runs.
    std::atomic<bool> running{false};
    device->body = [&](TestGeraet& self) {
        running = true;
        // Runs until the stop request, waiting 10 ms a round.
        while (!self.IsTerminated()) {
            self.Warte(10);
        }
    };
    device->Init();
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    EXPECT_TRUE(device->HasThread());
    device->DeInit();
}

TEST(Geraet, StopWakesEveryWaitAtOnce) {
    auto device = std::make_shared<TestGeraet>();
    std::atomic<bool> waiting{false};
    std::atomic<bool> woke{false};
    device->body = [&](TestGeraet& self) {
        waiting = true;
        // Warte returns true until the stop, so only DeInit ends this one-minute wait.
        while (self.Warte(60000)) {
        }
        woke = true;
    };
    device->Init();
    ASSERT_TRUE(WaitFor([&] { return waiting.load(); }));
    const auto start = std::chrono::steady_clock::now();
    device->DeInit();
    // Well under the minute the wait asks for, so the stop woke it.
    EXPECT_LT(msSince(start), 30000) << "the wait is for a minute";
    EXPECT_TRUE(woke);
    EXPECT_TRUE(device->IsTerminated());
}

TEST(Geraet, StopLeavesARunningDeviceInaktivAndAFailedOneAsItWas) {
    auto running = std::make_shared<TestGeraet>();
    running->body = [](TestGeraet& self) {
        self.SetStatus(TGeraetStatus::Bereit);
        while (self.Warte(60000)) {
        }
    };
    running->Init();
    ASSERT_TRUE(WaitFor([&] { return running->GetStatus() == TGeraetStatus::Bereit; }));
    running->DeInit();
    // A device stopped while running ends Inaktiv with no detail.
    EXPECT_EQ(running->GetStatus(), TGeraetStatus::Inaktiv);
    EXPECT_EQ(running->GetStatusText(), "Inaktiv");

    auto failed = std::make_shared<TestGeraet>();
    failed->body = [](TestGeraet& self) { self.SetStatus(TGeraetStatus::Fehler, "kaputt"); };
    failed->Init();
    ASSERT_TRUE(failed->WaitEnded());
    failed->DeInit(); // the reason stays until the device is started again
    EXPECT_EQ(failed->GetStatusText(), "Fehler - kaputt");
}

TEST(Geraet, HungThreadIsAbandonedAtItsLimitAndKeepsItsDevice) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::weak_ptr<TestGeraet> watch;
    {
        auto device = std::make_shared<TestGeraet>();
        watch = device;
        // The stop waits 150 ms for the thread; 140 allows for clock granularity.
        device->SetStopLimitMs(150);
        device->body = [&](TestGeraet& self) {
            while (!release) { // ignores the stop request
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            self.SetStatus(TGeraetStatus::Inaktiv); // still a live object
            finished = true;
        };
        device->Init();
        const auto start = std::chrono::steady_clock::now();
        device->DeInit();
        const auto elapsed = msSince(start);
        EXPECT_GE(elapsed, 140);
        EXPECT_LT(elapsed, 30000) << "the thread never ends by itself";
        // DeInit returns and drops the thread after the limit though it still runs.
        EXPECT_FALSE(device->HasThread());
    }
    EXPECT_FALSE(watch.expired()); // the abandoned thread holds it
    release = true;
    // Once released, the thread finishes and drops the last reference to its device.
    ASSERT_TRUE(WaitFor([&] { return watch.expired(); }));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(watch.expired());
}

TEST_F(GeraeteTest, LoadSkipsUnknownKindsMapsLegacyNamesAndSavesWithoutGaps) {
    Put("0", "TGeraetTest");
    Put("1", "TGeraetUnbekannt");
    Put("2", "1"); // the old number of the FlexNet kind
    // A lower-case name loads the test kind, so kind names are matched regardless of case.
    Put("3", "tgeraettest");
    {
        TGeraete set;
        // Three devices: the unknown kind is skipped, so the device from key 3 gets number 2.
        ASSERT_EQ(set.Count(), 3);
        EXPECT_EQ(set.Geraete()[1]->KlassenName(), "TGeraetFlexnet");
        EXPECT_EQ(static_cast<TestGeraet&>(*set.Geraete()[0]).restoredFrom, Key("0"));
        // The built-in kind, loaded from its key.
        EXPECT_EQ(set.Geraete()[1]->GetRegistryKey(), Key("2"));
        EXPECT_EQ(static_cast<TestGeraet&>(*set.Geraete()[2]).restoredFrom, Key("3"));
        EXPECT_EQ(set.Geraete()[2]->GetNummer(), 2);
        set.Save();
    }
    // The loaded devices are saved as 0 to 2, and the unknown kind's entry is kept after them
    // under 3.
    EXPECT_EQ(store.SubKeyNames(Hive::LocalMachine, TGeraete::kRegistryKey),
              (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("1"), ""), "TGeraetFlexnet");
    EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("3"), ""), "TGeraetUnbekannt"); // kept, after them
}

TEST_F(GeraeteTest, SaveKeepsKeysOfOtherKindsAfterItsOwnAndMovesSavedConnectionsWithTheirDevice) {
    Put("0", "TGeraetTest"); // removed on the settings page
    // An old connection subkey under the device that is removed below.
    store.WriteDWord(Hive::LocalMachine, Key("0\\Verbindung 0"), "Alt", 1);
    Put("1", "TGeraetAndererBuild");
    store.WriteDWord(Hive::LocalMachine, Key("1"), "Anschluss", 4);
    store.WriteString(Hive::LocalMachine, Key("1\\Verbindung 0"), "Call", "DB0XYZ");
    Put("2", "TGeraetTest");
    store.WriteString(Hive::LocalMachine, Key("2\\Verbindung 0"), "Call", "DB0ABC");
    Put("3", "TGeraetTest");
    {
        TGeraete set;
        ASSERT_EQ(set.Count(), 3);
        // The set now holds the devices from keys 2 and 3 and then a new one.
        set.Geraete().erase(set.Geraete().begin());
        set.Geraete().push_back(TGeraete::GeraetErzeugen(*FindeGeraeteKlasse("TGeraetTest")));
        for (int round = 0; round < 2; ++round) { // saved again, nothing moves
            SCOPED_TRACE(round);
            set.Save();
            // After each save: key 0 has the device from key 2 with its connection moved along and
            // key 0's old values gone, key 1 the device from key 3, key 2 the new device, and key
            // 3 the other kind with its values and connection.
            EXPECT_EQ(store.SubKeyNames(Hive::LocalMachine, TGeraete::kRegistryKey),
                      (std::vector<std::string>{"0", "1", "2", "3"}));
            EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("0\\Verbindung 0"), "Call"), "DB0ABC");
            EXPECT_FALSE(store.ReadDWord(Hive::LocalMachine, Key("0\\Verbindung 0"), "Alt").has_value());
            EXPECT_TRUE(store.SubKeyNames(Hive::LocalMachine, Key("1")).empty());
            EXPECT_TRUE(store.SubKeyNames(Hive::LocalMachine, Key("2")).empty());
            EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("2"), ""), "TGeraetTest");
            EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("3"), ""), "TGeraetAndererBuild");
            EXPECT_EQ(store.ReadDWord(Hive::LocalMachine, Key("3"), "Anschluss"), 4u);
            EXPECT_EQ(store.ReadString(Hive::LocalMachine, Key("3\\Verbindung 0"), "Call"), "DB0XYZ");
            EXPECT_EQ(set.Geraete()[2]->GetRegistryKey(), Key("2"));
        }
    }
    // Loading again finds the saved devices, the first one from key 0.
    TGeraete again;
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(static_cast<TestGeraet&>(*again.Geraete()[0]).restoredFrom, Key("0"));
}

TEST_F(GeraeteTest, LegacySerialNamesLoadTheSerialKind) {
    // The legacy name "2" loads the serial kind, and TGeraetHostmode also loads a Hostmode device.
    Put("0", "2");
    Put("1", "TGeraetHostmode");
    TGeraete set;
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Geraete()[0]->KlassenName(), "TGeraetHostmodeSerial");
    EXPECT_EQ(set.Geraete()[1]->TypName(), "Hostmode");
}

TEST_F(GeraeteTest, AtMost32DevicesAreLoaded) {
    // Thirty-four entries, but only kMaxGeraete devices load.
    for (int i = 0; i < 34; ++i) {
        Put(std::to_string(i), "TGeraetTest");
    }
    TGeraete set;
    EXPECT_EQ(set.Count(), TGeraete::kMaxGeraete);
}

TEST_F(GeraeteTest, NotReadyWhileAnyDeviceIsNotReady) {
    Put("0", "TGeraetTest");
    Put("1", "TGeraetTest");
    std::vector<bool> shown; // outlives the set, which announces its devices' stop as well
    TGeraete set;
    set.SetGeraeteStatusAnzeige([&](bool notReady) { shown.push_back(notReady); });
    set.Geraete()[0]->SetStatus(TGeraetStatus::Bereit);
    set.Geraete()[1]->SetStatus(TGeraetStatus::Bereit);
    set.Geraete()[1]->SetStatus(TGeraetStatus::Init);
    // Device 1 not yet ready gives true, both ready give false, and device 1 back in Init gives
    // true again.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
}

TEST(GeraeteKinds, SerialKindIsRegisteredAndTheLibraryKindIsNot) {
    // Lookup ignores case, and the library kind is not registered.
    EXPECT_NE(FindeGeraeteKlasse("tgeraethostmodeserial"), nullptr);
    EXPECT_EQ(FindeGeraeteKlasse("TGeraetHostmodeTFWin"), nullptr);
}

} // namespace
} // namespace quarn::test

#include "devices/GeraeteStatusU.h"
#include "platform/Codepage.h"

#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>

namespace quarn::test {
namespace {

TEST_F(GeraeteTest, StatusWindowListsTheDevicesAndFollowsTheirStatus) {
    Put("0", "TGeraetTest");
    Put("1", "TGeraetTest");
    TGeraete set;
    bool checked = false;
    {
        // The window lives in this scope so that what it stores when destroyed can be checked
        // afterwards.
        TGeraeteStatus window(set);
        window.SetAktionAnzeige([&](bool shown) { checked = shown; });
        window.show();
        // Showing the window reports its action as shown, and hiding it reports it as not shown.
        EXPECT_TRUE(checked);
        ASSERT_EQ(window.Liste()->topLevelItemCount(), 2);
        // The list follows a status change at once, with the detail in the third column.
        set.Geraete()[1]->SetStatus(TGeraetStatus::Fehler, "kaputt");
        EXPECT_EQ(window.Liste()->topLevelItem(1)->text(2), "Fehler - kaputt");
        EXPECT_EQ(window.Liste()->topLevelItem(0)->text(0), "Test");
        window.hide();
        EXPECT_FALSE(checked);
    }
    // Once the window is gone, value X exists under its key for the current user.
    EXPECT_TRUE(RegistryStore::Instance().ReadDWord(
        Hive::CurrentUser, "\\Software\\Velmoor\\Quarn\\Windows\\GeraeteStatus", "X"));
}

// Every column as wide as its texts (fitting it to them would not widen it), all within the window.
void ExpectColumnsShownInFull(TGeraeteStatus& window) {
    QTreeWidget& liste = *window.Liste();
    int summe = 0;
    for (int spalte = 0; spalte < 3; ++spalte) {
        // Each column's width is taken before resizing it to its contents; if resizing would widen
        // it, the text did not fit.
        const int breite = liste.header()->sectionSize(spalte);
        liste.resizeColumnToContents(spalte);
        EXPECT_GE(breite, liste.header()->sectionSize(spalte)) << spalte;
        summe += breite;
    }
    EXPECT_LE(summe, liste.viewport()->width());
}

TEST_F(GeraeteTest, StatusWindowColumnsShowTheirTextsInFull) {
    Put("0", "TGeraetTest");
    TGeraete set;
    TGeraeteStatus window(set);
    window.show();
    // The width before the long texts, to show that the window grows for them.
    const int breite = window.width();
    set.Geraete()[0]->SetStatusDetail("COM5, 230400");
    set.Geraete()[0]->SetStatus(
        TGeraetStatus::Fehler,
        Utf8ToCp1252("Öffnen der Schnittstelle /dev/ttyUSB0: No such file or directory"));
    ExpectColumnsShownInFull(window);
    EXPECT_GT(window.width(), breite) << "the window widens for the texts";
    EXPECT_EQ(window.minimumWidth(), window.maximumWidth()) << "the operator still cannot change the width";
}

TEST_F(GeraeteTest, StatusWindowShowsWhyASerialPortCouldNotBeOpened) {
    Put("0", "TGeraetHostmodeSerial");
    // Anschluss 5 maps to COM5, which the port table points at a device file that does not exist.
    store.WriteDWord(Hive::LocalMachine, Key("0"), "Anschluss", 5);
    store.WriteString(Hive::LocalMachine, kSerialPortTableKey, "COM5", "/dev/ttyQRN-fehlt");
    TGeraete set;
    const std::shared_ptr<TGeraet> device = set.Geraete().at(0);
    // The device's thread ends by itself after failing to open the port; this may take up to 30
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return !device->HasThread(); }, 30000));
    TGeraeteStatus window(set);
    window.show();
    const QString status = window.Liste()->topLevelItem(0)->text(2);
    EXPECT_EQ(status,
              QString::fromUtf8("Fehler - Öffnen der Schnittstelle /dev/ttyQRN-fehlt: No such file or "
                                "directory"));
    // The second column shows the port and its speed.
    EXPECT_EQ(window.Liste()->topLevelItem(0)->text(1), "COM5, 38400");
    ExpectColumnsShownInFull(window);
    // The window is also saved as an image under the build directory.
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().save(folder + "geraetestatus_fehler.png"));
}

} // namespace
} // namespace quarn::test
