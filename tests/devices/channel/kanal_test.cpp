// One channel: text from worker threads into its console and capture file, system lines and notices,
// the status bar of the active channel, transfer progress, the typed line going out, and calls that
// race the channel's release.
#include "KanalTestFixture.h"
#include "TraceLines.h"
#include "connections/StatusU.h"
#include "console/ConsoleU.h"
#include "console/RichEditQuarnU.h"
#include "devices/GeraetU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanalU.h"
#include "foundation/DlgMessageU.h"
#include "platform/FontFile.h"
#include "stations/KlaengeU.h"
#include "stations/fake_verbindung.h"
#include "stations/klaenge_test_support.h"
#include "support/Elapsed.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace quarn {
namespace {

using test::FakeVerbindung;
using test::GuiWorkers;
using test::WaitFor;

// A send item as far as a channel reads it.
class FakeDateiSenden final : public IDateiSenden {
public:
    // Name and size are fixed here, while zustand and prozent are public so a test can change them
    // between Notify calls.
    FakeDateiSenden(std::string name, std::int64_t size) : name_(std::move(name)), size_(size) {}
    // With the default 2 the channel shows this transfer's progress; the progress test sets 0
    // before its last Notify and expects the progress to be hidden.
    std::uint8_t zustand = 2;
    float prozent = 0.0F;

    // This name goes into status panel 1 together with the size, e.g. "TEST.ZIP (2k)" for 2048
    // bytes.
    std::string GetAnzeigename() override { return name_; }
    std::uint8_t GetZustand() const override { return zustand; }
    float GetProzent() const override { return prozent; }
    std::int64_t GetGroesse() const override { return size_; }

    // The rest are empty or return fixed values: only name, state, percent and size carry data in
    // these tests.
    void Subscribe(const std::shared_ptr<ISubscriber>&) override {}
    void Unsubscribe(const std::shared_ptr<ISubscriber>&) override {}
    void Release() override {}
    void SetStream(std::unique_ptr<TStream>) override {}
    TStream* GetStream() const override { return nullptr; }
    void SetDateiname(const std::filesystem::path&) override {}
    std::filesystem::path GetDateiname() const override { return {}; }
    void SetAnzeigename(std::string_view) override {}
    std::string GetTextVorher() const override { return {}; }
    void SetTextVorher(std::string_view) override {}
    std::string GetTextNachher() const override { return {}; }
    void SetTextNachher(std::string_view) override {}
    void SetZustand(std::uint8_t) override {}
    void SetProtokoll(std::uint8_t) override {}
    std::uint8_t GetProtokoll() const override { return 2; }
    void SetPosition(std::int64_t) override {}
    std::int64_t GetPosition() const override { return 0; }
    void SetGroesse(std::int64_t) override {}
    void Warten() override {}
    void Starten() override {}
    void Beenden() override {}
    void AddBytes(std::int64_t) override {}

private:
    std::string name_;
    std::int64_t size_;
};

class KanalTest : public test::KanalFixture {
protected:
    // Builds a channel on the fixture's window with the temporary folder as its buffer folder, and
    // keeps it so TearDown releases it. Number 0 gives the monitor, whose status panel reads
    // "Monitor".
    std::shared_ptr<TKanal> Kanal(int number) {
        TKanal::TUmgebung umgebung;
        umgebung.fenster = &fenster;
        umgebung.pufferOrdner = dir.path();
        // The environment is moved in, so it is built fresh on each call.
        auto kanal = TKanal::Erzeugen(number, std::move(umgebung));
        kanaele.push_back(kanal);
        return kanal;
    }
    // The connect and disconnect lines the tests look for are built from these three calls, e.g.
    // "DL1XYZ: Verbunden mit DB0ABC (via DB0RELAY)".
    std::shared_ptr<FakeVerbindung> Verbindung(const std::shared_ptr<TKanal>& kanal) {
        auto connection = std::make_shared<FakeVerbindung>("DB0ABC");
        connection->myCall = "DL1XYZ";
        connection->digis = "DB0RELAY";
        kanal->SetVerbindung(connection);
        return connection;
    }
    // Each channel made by Kanal is released before the fixture's own teardown, also ones a test
    // already released: a second release only traces.
    void TearDown() override {
        for (const auto& kanal : kanaele) {
            kanal->Release();
        }
        KanalFixture::TearDown();
    }

    // Reads Cols() raw bytes of one row from column 0 and cuts trailing spaces. A row of only
    // spaces gives npos from find_last_not_of, npos + 1 wraps to 0, and erase(0) leaves it empty.
    static std::string Zeile(TConsole& console, int row) {
        std::string text(reinterpret_cast<const char*>(console.TextPtr(0, row)), console.Cols());
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The rows that hold text, from the oldest on.
    static std::vector<std::string> Zeilen(TConsole& console) {
        // Empty rows are skipped, so the list compares only written lines, whatever the console's
        // height.
        std::vector<std::string> rows;
        for (int row = 0; row < console.Rows(); ++row) {
            if (std::string text = Zeile(console, row); !text.empty()) {
                rows.push_back(text);
            }
        }
        return rows;
    }
    // Searches top down and gives the first row containing part, or -1; callers assert a row was
    // found before reading it.
    static int ZeileMit(TConsole& console, std::string_view part) {
        for (int row = 0; row < console.Rows(); ++row) {
            if (Zeile(console, row).find(part) != std::string::npos) {
                return row;
            }
        }
        return -1;
    }

    // Each channel Kanal made, in order, for TearDown to release.
    std::vector<std::shared_ptr<TKanal>> kanaele;
};

TEST_F(KanalTest, ReceivedTextFromTwoWorkersArrivesInOrderWhileTheGuiPaints) {
    const auto kanal = Kanal(1);
    kanal->SetAktiv(true);
    fenster.window.show();
    const std::filesystem::path captureFile = dir / "mitschrift.txt";
    ASSERT_TRUE(kanal->MitschreibenStarten(captureFile, false));
    TConsole& console = *kanal->GetConsole();

    // Counted once per line over both workers, so it reaches 1000 when both are done; the failure
    // message prints it.
    std::atomic<int> handedOver{0};
    std::atomic<int> wrongRows{0};
    auto worker = [&](char name, bool withRows) {
        // The increment runs after each line is handed over, so the count never runs ahead of the
        // channel.
        for (int i = 0; i < 500; ++i, ++handedOver) {
            char line[16];
            // A letter for the worker, four digits and a CR, e.g. "B0042\r": six bytes, well
            // inside the buffer.
            std::snprintf(line, sizeof line, "%c%04d\r", name, i);
            if (withRows) {
                // Ausgabe tells the row the text went to.
                const int row = kanal->Ausgabe(kanalfarbe::kEmpfangen, line);
                // The row Ausgabe answers must lie inside the console, even while the other worker
                // moves rows.
                if (row < 0 || row >= console.Rows()) {
                    ++wrongRows;
                }
            } else {
                kanal->TextEmpfangen(line);
            }
        }
    };
    GuiWorkers workers;
    // Worker A goes through TextEmpfangen without a row, worker B through Ausgabe with one, so
    // both paths run at once.
    workers.Start([&] { worker('A', false); });
    workers.Start([&] { worker('B', true); });
    // Repainting on each pump makes the GUI thread paint while the workers are still writing.
    ASSERT_TRUE(PumpUntil(
        [&] {
            console.viewport()->repaint();
            return workers.Running() == 0;
        },
        [&] { return handedOver.load(); }))
        << handedOver.load() << " of 1000 lines handed over";
    workers.Join();

    EXPECT_EQ(wrongRows.load(), 0);
    // Per worker, the next number expected. The two workers may interleave freely, but each one's
    // lines must come in order from 0 with no gap or repeat.
    int next[2] = {0, 0};
    for (const std::string& row : Zeilen(console)) {
        // Five characters: the CR ends the row and is not stored in it.
        ASSERT_EQ(row.size(), 5u) << row;
        const int thread = row[0] == 'A' ? 0 : 1;
        EXPECT_EQ(std::stoi(row.substr(1)), next[thread]) << row;
        ++next[thread];
    }
    // 500 each means no line was lost, which also needs every one of the 1000 lines to stay in the
    // console.
    EXPECT_EQ(next[0], 500);
    EXPECT_EQ(next[1], 500);

    // The row a text went to holds it (until the next line moves the rows up).
    const int row = kanal->Ausgabe(kanalfarbe::kGesendet, "Ende");
    EXPECT_EQ(Zeile(console, row), "Ende");

    kanal->Speichern(); // closes the capture file
    EXPECT_TRUE(kanal->GetMitschriebDatei().empty());
    std::ifstream in(captureFile, std::ios::binary);
    const std::string captured((std::istreambuf_iterator<char>(in)), {});
    // 1000 lines of six bytes each gain an LF, so 7 bytes each, plus the four bytes of "Ende":
    // 7004.
    EXPECT_EQ(captured.size(), 1000u * 7 + 4);
    // Every CR became CR LF.
    EXPECT_EQ(std::count(captured.begin(), captured.end(), '\r'), 1000);
    EXPECT_EQ(std::count(captured.begin(), captured.end(), '\n'), 1000);
    // The last line of worker A reached the file with its line end.
    EXPECT_NE(captured.find("A0499\r\n"), std::string::npos);
    EXPECT_EQ(captured.substr(captured.size() - 4), "Ende");
}

TEST_F(KanalTest, ConnectAndDisconnectNoticesAndSystemLines) {
    // Written before the channel is made; with it, the row after the connect notice must be a date
    // and time, as the regex checks.
    store.WriteString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Timestamp", "1");
    const auto kanal = Kanal(2);
    TConsole& console = *kanal->GetConsole();
    // Reserved here, and the disconnect must clear it again.
    kanal->SetReserviert(true);
    const auto connection = Verbindung(kanal);
    // Once the connection is set, the channel's button carries the remote call and a hint ending
    // in the connection type.
    EXPECT_EQ(kanal->GetKnopf()->Caption(), "DB0ABC");
    EXPECT_TRUE(kanal->GetKnopf()->Hint().endsWith("Typ: Automatisch|"));
    // With the window marked as not seen, Verbunden must ask for attention once and mark the
    // button as unseen.
    fenster.sichtbar = false;

    kanal->Verbunden();
    const int connected = ZeileMit(console, "DL1XYZ: Verbunden mit DB0ABC (via DB0RELAY)");
    ASSERT_GE(connected, 0);
    // The connect notice and the disconnect notice get different gutter images in column 10: 5
    // here, 6 below.
    EXPECT_EQ(console.Buffer().GutterImage(connected, 10), 5);
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromStdString(Zeile(console, connected + 1)))
                    .hasMatch());
    EXPECT_EQ(fenster.aufmerksamkeit, 1);
    EXPECT_EQ(kanal->GetKnopf()->Image(), 2); // unseen, not active

    // The row it answers is where the text was written: the standard handler marks list lines by it.
    const int row = kanal->TextEmpfangen("abc");
    EXPECT_EQ(Zeile(console, row), "abc");
    // The row still holds "abc" without a line end, so the prompt has to start a row of its own.
    kanal->Prompt("Hallo", 2);
    const int prompt = ZeileMit(console, "<Quarn>: Hallo");
    ASSERT_GT(prompt, 0);
    EXPECT_EQ(Zeile(console, prompt), "<Quarn>: Hallo");
    EXPECT_EQ(Zeile(console, prompt - 1), "abc"); // the prompt began on a line of its own
    // The prompt's first cell has the colour of sent text.
    EXPECT_EQ(*console.AttrPtr(0, prompt), kanalfarbe::kGesendet);

    // Getrennt(1) gives the "Verbindungsfehler" wording, while the screenshot test uses
    // Getrennt(0).
    kanal->Getrennt(1);
    const int disconnected =
        ZeileMit(console, "DL1XYZ: Verbindungsfehler. Getrennt von DB0ABC (via DB0RELAY)");
    // The disconnect notice comes after the prompt, not in place of it.
    ASSERT_GT(disconnected, ZeileMit(console, "<Quarn>: Hallo"));
    EXPECT_EQ(console.Buffer().GutterImage(disconnected, 10), 6);
    // After disconnecting, the button is blanked to nine spaces with an empty hint, and the
    // channel is neither connected nor reserved but free.
    EXPECT_EQ(kanal->GetKnopf()->Caption(), "         ");
    EXPECT_EQ(kanal->GetKnopf()->Hint(), "|");
    EXPECT_FALSE(kanal->IsVerbunden());
    EXPECT_FALSE(kanal->GetReserviert());
    EXPECT_TRUE(kanal->IsFrei());
}

TEST_F(KanalTest, ActiveChannelShowsStatusValuesAndMonitorSettings) {
    // Set before the monitor is made; the monitor shows destination and own call in panels 7 and
    // 8.
    config.SetDestination("CQ");
    config.SetMyCall("DL1XYZ-2");
    const auto monitor = Kanal(0);
    monitor->SetAktiv(true);
    EXPECT_EQ(fenster.StatusPanel(0), "Monitor");
    EXPECT_EQ(fenster.StatusPanel(7), "CQ");
    EXPECT_EQ(fenster.StatusPanel(8), "DL1XYZ-2");
    // Deactivating the monitor leaves its console visible, unlike channel 1 at the end of this
    // test.
    monitor->SetAktiv(false);
    EXPECT_TRUE(monitor->GetConsole()->isVisibleTo(&fenster.window));

    const auto kanal = Kanal(1);
    const auto connection = Verbindung(kanal);
    // The status is filled before SetAktiv, so activating must both register the channel as
    // listener and show the values already there.
    auto status = std::make_shared<TStatus>();
    connection->status = status;
    // Written as a device would, before the channel listens; Outstanding not yet.
    status->SetTries(2);
    status->SetFrack(0);
    status->SetMaxframe(7);
    status->SetLinkStatus(0x17);
    status->SetBitrate(1500);
    kanal->SetAktiv(true);
    EXPECT_EQ(status->GetListener().get(), static_cast<IKanal*>(kanal.get()));
    // Panel 4 is empty because Outstanding was never written, and 1500 shows as "1.50kbit/s".
    // Panel 8 has the connection's own call "DL1XYZ", not the configured "DL1XYZ-2".
    const std::map<int, QString> expected = {
        {0, "Verbunden"}, {2, "1.50kbit/s"},    {3, "T2"},    {4, ""}, {5, "dama"},
        {6, "M7"},        {7, "polling rbusy"}, {8, "DL1XYZ"}};
    for (const auto& [panel, text] : expected) {
        EXPECT_EQ(fenster.StatusPanel(panel), text) << panel;
    }
    // The status's refresh shows only values written so far: one never written keeps its panel.
    fenster.panels[4] = "alt";
    kanal->StatusbarAktualisieren(false);
    EXPECT_EQ(fenster.StatusPanel(4), "alt");
    // A value the device writes from its thread reaches the panel through the status's timer.
    std::thread device([&] { status->SetOutstanding(150); });
    device.join();
    EXPECT_TRUE(PumpUntil([&] { return fenster.StatusPanel(4) == "150"; }));

    // Deactivating drops the channel as listener and hides its console.
    kanal->SetAktiv(false);
    EXPECT_EQ(status->GetListener(), nullptr);
    EXPECT_FALSE(kanal->GetConsole()->isVisibleTo(&fenster.window));
}

TEST_F(KanalTest, TransferProgressShowsOneTransferAndTracesASecond) {
    const auto kanal = Kanal(1);
    Verbindung(kanal);
    kanal->SetAktiv(true);
    // 2048 bytes shows as "2k" in the panel; 42.46 percent shows as "42,5 %" with a comma, and the
    // bar gets the whole number 42.
    FakeDateiSenden erste("TEST.ZIP", 2048);
    FakeDateiSenden zweite("ANDERE.TXT", 10);
    erste.prozent = 42.46F;

    GuiWorkers transfer;
    // Notify comes from a worker thread, and the progress appears only once the GUI thread is
    // pumped.
    transfer.Start([&] { kanal->Notify(&erste); });
    ASSERT_TRUE(PumpUntil([&] { return fenster.progressVisible; }));
    transfer.Join();
    EXPECT_EQ(fenster.StatusPanel(1), "TEST.ZIP (2k)");
    EXPECT_EQ(fenster.progressLabel, "42,5 %");
    EXPECT_EQ(fenster.progressPercent, 42);

    // Trace lines are collected from here on. A second transfer while the first is shown only
    // traces its item, and the panel and label keep the first one.
    test::TraceLines trace;
    zweite.prozent = 99.0F;
    kanal->Notify(&zweite);
    EXPECT_TRUE(trace.Contains("DateiSenden = "));
    EXPECT_TRUE(trace.Contains("          D = "));
    EXPECT_EQ(fenster.StatusPanel(1), "TEST.ZIP (2k)");
    EXPECT_EQ(fenster.progressLabel, "42,5 %");

    // State 0 for the transfer on display hides the progress.
    erste.zustand = 0;
    kanal->Notify(&erste);
    EXPECT_FALSE(fenster.progressVisible);
}

// A device with one radio port that records the UI frames it is given.
class UIPort final : public IFunkKanal {
public:
    // Each frame the port took, as "destination>call:text" with the text unchanged, CR included.
    std::vector<std::string> sent;
    // Set false, SendUI refuses the frame and records nothing.
    bool deviceRunning = true;
    // The name the configured port is matched against: "Port 1" finds this port, "Port 2" finds
    // none.
    std::string GetName() const override { return "Port 1"; }
    bool SendUI(std::string_view destination, std::string_view myCall, std::string_view text) override {
        if (!deviceRunning)
            return false;
        sent.push_back(std::string(destination) + ">" + std::string(myCall) + ":" + std::string(text));
        return true;
    }
    std::string GetBezeichnung() const override { return {}; }
    void SetBezeichnung(std::string_view) override {}
    void SetNummer(int) override {}
    int GetNummer() const override { return 0; }
    TConnectResult VerbindeKurz(std::string&, std::string&, std::shared_ptr<IKanal>&) override {
        return TConnectResult::NoDevice;
    }
    TConnectResult Verbinde(std::string&, std::string&, std::shared_ptr<IVerbindung>&,
                            std::shared_ptr<IKanal>&) override {
        return TConnectResult::NoDevice;
    }
    bool IsFlexnet() const override { return false; }
    void SetName(std::string_view) override {}
};

// A device with exactly one radio port. Its own SendUI refuses, so a frame that lands in
// port->sent went through the port's SendUI.
class UIGeraet final : public TGeraet {
public:
    std::shared_ptr<UIPort> port = std::make_shared<UIPort>();
    void Run() override {}
    std::string TypName() const override { return "Test"; }
    std::string KlassenName() const override { return "TGeraetUITest"; }
    int EinstellungenSeite(QWidget*) override { return 0; }
    void EinstellungenSchliessen() override {}
    void EinstellungenUebernehmen() override {}
    // Appends the one port and reports a count of 1.
    int GetFunkKanaele(std::vector<std::shared_ptr<IFunkKanal>>& ports, int) override {
        ports.push_back(port);
        return 1;
    }
    TConnectResult Verbinde(const std::shared_ptr<IFunkKanal>&, std::string&, std::shared_ptr<IVerbindung>&,
                            const std::shared_ptr<IKanal>&, std::string&) override {
        return TConnectResult::NoDevice;
    }
    void Trenne(const std::shared_ptr<IVerbindung>&) override {}
    void Restore() override {}
    bool SendUI(const std::shared_ptr<IFunkKanal>&, std::string_view, std::string_view,
                std::string_view) override {
        return false;
    }
};

TEST_F(KanalTest, TypedLineOnTheMonitorGoesOutAsUIFrameOrTellsWhatIsMissing) {
    TGeraete geraete;
    auto device = std::make_shared<UIGeraet>();
    geraete.Geraete().push_back(device);
    const auto monitor = Kanal(0);

    QString shown;
    // Every 10 ms, a modal message box open at that moment has its text and title recorded and its
    // first button clicked. This ends the modal wait inside TextEingegeben, so shown is filled by
    // the time it returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TDlgMessage*>(QApplication::activeModalWidget())) {
            shown = box->Label()->text() + " / " + box->windowTitle();
            box->Buttons().front()->click();
        }
    });
    answer.start(10);
    const auto typed = [&] {
        shown.clear();
        monitor->TextEingegeben("CQ de DL1XYZ\r");
        return shown;
    };

    // Each check lacks one thing in turn: first the destination, then the own call, then a port
    // that exists. Each gives its own message, and none sends a frame.
    config.SetPort("Port 1");
    config.SetMyCall("DL1XYZ");
    EXPECT_EQ(typed(), "Kein Ziel für UI-Pakete ausgewählt. / Quarn");
    config.SetDestination("CQ");
    config.SetMyCall("");
    EXPECT_EQ(typed(), "Kein eigenes Rufzeichen für UI-Pakete ausgewählt. / Quarn");
    config.SetMyCall("DL1XYZ");
    config.SetPort("Port 2");
    EXPECT_EQ(typed(), "Kein Kanal für UI-Pakete ausgewählt. / Quarn");
    EXPECT_TRUE(device->port->sent.empty());

    config.SetPort("Port 1");
    // With everything set there is no box, and one frame goes out with the whole typed line.
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(device->port->sent, std::vector<std::string>{"CQ>DL1XYZ:CQ de DL1XYZ\r"});
    geraete.Geraete().clear();
}

TEST_F(KanalTest, AUiLineTheDeviceRefusesIsToldOnTheMonitor) {
    TGeraete geraete;
    auto device = std::make_shared<UIGeraet>();
    // The port refuses every frame, so the channel has to report the failure itself.
    device->port->deviceRunning = false;
    geraete.Geraete().push_back(device);
    const auto monitor = Kanal(0);
    config.SetPort("Port 1");
    config.SetMyCall("DL1XYZ");
    config.SetDestination("CQ");

    monitor->TextEingegeben("CQ de DL1XYZ\r");

    TConsole& console = *monitor->GetConsole();
    // The failure appears as a prompt line in the monitor that names the port, in the kPrompt3
    // colour, with no message box.
    const int row = ZeileMit(console, "<Quarn>: UI-Paket nicht gesendet");
    ASSERT_GE(row, 0);
    EXPECT_NE(Zeile(console, row).find("Port 1"), std::string::npos);
    EXPECT_EQ(*console.AttrPtr(0, row), kanalfarbe::kPrompt3);
    geraete.Geraete().clear();
}

TEST_F(KanalTest, TypedLineOnAConnectedChannelGoesToTheConnectionWithItsSound) {
    // Sound slot 09 is configured before TKlaenge reads the store; the recording sink then
    // receives what is played.
    store.WriteDWord(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn\\Klaenge\\09", "Signal", 2);
    auto recording = std::make_shared<test::Recording>();
    TKlaenge klaenge(store, std::make_unique<test::RecordingSink>(recording));
    const auto kanal = Kanal(1);
    const auto connection = Verbindung(kanal);

    // With the setting on, the first line's bytes go out converted; with it off, the second line
    // goes out unchanged.
    kanal->SetDosUmlaute(true);
    kanal->TextEingegeben("\xE4 Gr\xFC\xDF"
                          "e\r");
    // The station type is read at each send: st_box makes the next line wrap and st_digi does not,
    // as the checks on sent[1] and sent[2] show.
    connection->stationTyp = TStationType::st_box;
    kanal->SetDosUmlaute(false);
    kanal->TextEingegeben("\xE4\r");
    connection->stationTyp = TStationType::st_digi;
    kanal->TextEingegeben("x\r");
    // Empty input sends nothing, so only three lines reach the connection.
    kanal->TextEingegeben("");

    ASSERT_EQ(connection->sent.size(), 3u);
    EXPECT_EQ(connection->sent[0].text, "\x84 Gr\x81\xE1"
                                        "e\r"); // the DOS code page
    EXPECT_FALSE(connection->sent[0].wrap);
    // Typed lines go out with echo, escapes and the typed mark set.
    EXPECT_TRUE(connection->sent[0].echo && connection->sent[0].escapes && connection->sent[0].typed);
    EXPECT_EQ(connection->sent[1].text, "\xE4\r");
    EXPECT_TRUE(connection->sent[1].wrap);
    EXPECT_FALSE(connection->sent[2].wrap);
    // The sound is played apart from the send, so the test waits for melody event 9 instead of
    // checking at once.
    EXPECT_TRUE(recording->WaitUntil([](const std::vector<test::RecordedSound>& sounds) {
        return !sounds.empty() && test::MelodyEvent(sounds.front()) == 9;
    }));
}

// The device thread's monitor lines go to the GUI thread without the device waiting there: a burst
// arrives complete and in order, a notice between its lines stays in its place, and a burst too long
// to hold makes the device wait as any output does.
TEST_F(KanalTest, AMonitorBurstFromTheDeviceThreadArrivesWholeAndInOrderWithoutTheDeviceWaiting) {
    const auto monitor = Kanal(0);
    // 1000 rows keep all the burst's lines in the console for the final comparison.
    monitor->SetZeilen(1000);
    TConsole& console = *monitor->GetConsole();
    constexpr int kVorher = 520; // more than one hand-off holds
    constexpr int kNachher = 20;
    std::atomic<bool> ohneWarten{false};
    std::atomic<bool> fertig{false};
    GuiWorkers device;
    device.Start([&] {
        char kopf[32];
        for (int i = 0; i < kVorher; ++i) {
            std::snprintf(kopf, sizeof kopf, "[M%04d]", i);
            // Every hundredth line also carries an info text, which takes a row of its own. The
            // third argument alternates between even and odd lines.
            monitor->MonitorAusgabe(kopf, i % 100 == 0 ? "info" : "", i % 2 == 0);
            if (i == 99) {
                // Set once the device has passed 100 lines, which the GUI thread waits for before
                // it pumps at all.
                ohneWarten = true;
            }
        }
        monitor->Ausgabe(kanalfarbe::kMonitorMeldung, "Notiz\r");
        for (int i = kVorher; i < kVorher + kNachher; ++i) {
            std::snprintf(kopf, sizeof kopf, "[M%04d]", i);
            monitor->MonitorAusgabe(kopf, "", false);
        }
        fertig = true;
    });
    // The GUI thread is busy elsewhere meanwhile: the device goes on reading.
    ASSERT_TRUE(WaitFor([&] { return ohneWarten.load(); }, 60000));
    ASSERT_TRUE(PumpUntil([&] {
        if (!fertig.load()) {
            return false;
        }
        return Zeilen(console).size() >= static_cast<std::size_t>(kVorher + kNachher + 1 + kVorher / 100);
    }));
    device.Join();
    QApplication::processEvents();

    std::vector<std::string> erwartet;
    char kopf[32];
    for (int i = 0; i < kVorher + kNachher; ++i) {
        if (i == kVorher) {
            erwartet.emplace_back("Notiz");
        }
        std::snprintf(kopf, sizeof kopf, "[M%04d]", i);
        erwartet.emplace_back(kopf);
        if (i < kVorher && i % 100 == 0) {
            erwartet.emplace_back("info");
        }
    }
    EXPECT_EQ(Zeilen(console), erwartet);
}

// Received text from the connection threads of two channels goes to the GUI thread without them
// waiting there: every piece arrives, in order on its channel, a notice between the pieces stays in
// its place, and the row asked for afterwards is the row of the last piece.
TEST_F(KanalTest, ReceivedTextHandedOverWithoutWaitingArrivesWholeAndInOrderPerChannel) {
    // Two channels, each fed by its own thread, so pieces of one must not end up in the other's
    // console.
    const std::shared_ptr<TKanal> kanaele[2] = {Kanal(1), Kanal(2)};
    constexpr int kStuecke = 300;
    std::atomic<int> ohneWarten{0};
    std::atomic<int> fertig{0};
    int letzteZeile[2] = {-1, -1};
    GuiWorkers verbindungen;
    for (int k = 0; k < 2; ++k) {
        kanaele[k]->SetZeilen(1000);
        verbindungen.Start([&, k] {
            // Received text goes through the interface a connection holds, while the notice uses
            // the channel's own Ausgabe.
            const std::shared_ptr<IKanalFuerVerbindung> kanal = kanaele[k];
            char stueck[16];
            for (int i = 0; i < kStuecke; ++i) {
                // At piece 150 a notice is written from the connection thread, and it must show
                // between pieces 149 and 150.
                if (i == kStuecke / 2) {
                    kanaele[k]->Ausgabe(kanalfarbe::kHinweis, "Notiz\r");
                }
                std::snprintf(stueck, sizeof stueck, "%c%04d\r", 'A' + k, i);
                kanal->TextEmpfangenWeiter(stueck);
                if (i == 99) {
                    ++ohneWarten;
                }
            }
            // Each thread writes only its own element, and the elements are read only after Join.
            letzteZeile[k] = kanal->LetzteEmpfangsZeile();
            ++fertig;
        });
    }
    // The GUI thread is busy elsewhere meanwhile: the connections go on.
    ASSERT_TRUE(WaitFor([&] { return ohneWarten.load() == 2; }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return fertig.load() == 2; }));
    verbindungen.Join();
    for (int k = 0; k < 2; ++k) {
        TConsole& console = *kanaele[k]->GetConsole();
        std::vector<std::string> erwartet;
        char stueck[16];
        for (int i = 0; i < kStuecke; ++i) {
            if (i == kStuecke / 2) {
                erwartet.emplace_back("Notiz");
            }
            std::snprintf(stueck, sizeof stueck, "%c%04d", 'A' + k, i);
            erwartet.emplace_back(stueck);
        }
        EXPECT_EQ(Zeilen(console), erwartet) << k;
        // The line break after it moved the rows up by one, as the mailbox list's mark allows for.
        EXPECT_EQ(Zeile(console, letzteZeile[k] - 1), erwartet.back()) << k;
    }
}

// Workers keep calling while the channel is released on the GUI thread: nothing reaches a widget that
// is gone, and nothing more is shown afterwards.
TEST_F(KanalTest, CallsRacingTheReleaseEndQuietly) {
    const auto kanal = Kanal(1);
    kanal->SetAktiv(true);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    // The lambda handed to GuiWorkers sets stop as well, which gives it a way to end the loops.
    GuiWorkers workers([&stop] { stop = true; });
    for (int w = 0; w < 4; ++w) {
        workers.Start([&, w] {
            const std::shared_ptr<IKanalFuerVerbindung> channel = kanal;
            while (!stop.load()) {
                // The shared counter plus the worker's offset picks one of eight kinds of call.
                // For example, counter 5 on worker 2 gives 7, the default case, so every kind
                // keeps being called from several workers.
                switch ((calls++ + w) % 8) {
                case 0:
                    channel->TextEmpfangen("text\r");
                    break;
                case 1:
                    channel->Prompt("Hallo", 0);
                    break;
                case 2:
                    kanal->MonitorAusgabe("[kopf]", "info", false);
                    break;
                case 3:
                    kanal->Ausgabe(1, "aus\r");
                    break;
                case 4:
                    // Replacing the connection from a worker thread is one of the calls that races
                    // the release.
                    channel->SetVerbindung(std::make_shared<FakeVerbindung>("DB0ABC"));
                    break;
                case 5:
                    channel->Verbunden();
                    break;
                case 6:
                    channel->Getrennt(0);
                    break;
                default:
                    channel->MarkiereZeile(3);
                    channel->StatusAktualisieren();
                    channel->StopAktualisieren();
                    break;
                }
            }
        });
    }
    // More than 400 calls before the release put it in the middle of traffic. The release happens
    // on the GUI thread here, while the workers keep calling.
    ASSERT_TRUE(PumpUntil([&] { return calls.load() > 400; }, [&] { return calls.load(); }));
    kanal->Release();
    EXPECT_TRUE(kanal->IsReleased());
    const int atRelease = calls.load();
    // Another 400 calls after the release must all end without touching the console that is gone.
    ASSERT_TRUE(PumpUntil([&] { return calls.load() > atRelease + 400; }, [&] { return calls.load(); }));
    stop = true;
    workers.Join();
    // After the release, Ausgabe answers -1 instead of a row. Console and connection are gone, and
    // the channel does not count as free.
    EXPECT_EQ(kanal->Ausgabe(1, "spaet\r"), -1);
    EXPECT_EQ(kanal->GetConsole(), nullptr);
    EXPECT_FALSE(kanal->IsFrei());
    EXPECT_EQ(kanal->GetVerbindung(), nullptr);
    kanal->Release(); // a second release only traces
}

TEST_F(KanalTest, ConfiguredColoursResolveSystemColours) {
    // Colours are configured before Kanal(1) so the new channel is built with them. Index 0 is the
    // console's background, 2 the colour of received text, and 5 the input field's background.
    config.SetColor(0, 0x80000005); // the window colour of the system
    config.SetColor(2, 0x0000FF);   // red as 0x00BBGGRR
    config.SetColor(5, 0x00FF00);
    const auto kanal = Kanal(1);
    EXPECT_EQ(kanal->GetConsole()->Color(), QApplication::palette().color(QPalette::Base));
    // 0x0000FF must come out as pure red, because the low byte is the red part.
    EXPECT_EQ(kanal->GetConsole()->GetPaletteColor(kanalfarbe::kEmpfangen), QColor(255, 0, 0));
    EXPECT_EQ(kanal->GetEingabe()->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST_F(KanalTest, ScreenshotOfAConnectedChannel) {
    const std::filesystem::path fontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
    // The terminal font is used only if its file exists and AddFontResource reports at least one
    // font added; otherwise the screenshot uses the default font.
    const bool haveFont = std::filesystem::exists(fontFile) && AddFontResource(fontFile) > 0;
    const auto monitor = Kanal(0);
    const auto kanal = Kanal(1);
    if (haveFont) {
        monitor->SetFont(TerminalFont("08x12"));
        kanal->SetFont(TerminalFont("08x12"));
    }
    // Two monitor lines, one with an info text and one without, so both kinds are in the picture.
    monitor->MonitorAusgabe("[DL1ABC > DB0XYZ UI+]", "Hallo Welt", false);
    monitor->MonitorAusgabe("[DB0XYZ > DL1ABC RR3v]", "", true);
    kanal->SetAktiv(true);
    const auto connection = Verbindung(kanal);
    kanal->Verbunden();
    kanal->TextEmpfangen("[DP-6.0-AB1DFHM$]\rHallo, hier ist die Mailbox DB0ABC in Musterstadt.\r");
    kanal->TextEmpfangen("DB0ABC (DL1XYZ)>\r");
    kanal->TextGesendet("l\r");
    kanal->Prompt("Die Datei wurde empfangen und unter dem Namen TEST.ZIP im Empfangsordner abgelegt, "
                  "bitte pruefen.",
                  0);
    kanal->Getrennt(0);
    fenster.window.show();
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The picture lands in the build folder, and the test fails only if saving it fails.
    EXPECT_TRUE(fenster.window.grab().save(folder + "kanal_verbunden.png"));
    if (haveFont) {
        // Removed only if it was added above.
        RemoveFontResource(fontFile);
    }
}

} // namespace
} // namespace quarn
