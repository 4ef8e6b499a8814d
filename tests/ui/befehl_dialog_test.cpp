/*
 * Drives the connect dialog and the command pop-up through their widgets, with fakes that record
 * what would have gone out. The fixture builds each dialog from an environment holding a counting
 * channel, five recording ports, two own calls, a registry store in a temporary directory, and
 * callbacks that catch the current channel, the UI destination, messages and beeps. A test seeds
 * history in the store, opens a dialog, types or presses keys, clicks OK, and then checks the fake
 * ports, the caught callbacks and the history written back. The pop-up tests record the order of
 * its callbacks against its visibility.
 */
#include "devices/FakeKanal.h"
#include "foundation/InterfacesU.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "ui/BefehlConnectU.h"
#include "ui/BefehlU.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// A radio port that records the short connect and answers with the code it was given.
class FakePort : public IFunkKanal {
public:
    // A port that never touches a device. VerbindeKurz stores its arguments for the test and
    // answers with whatever code the test put in antwort.
    FakePort(std::string name, std::string bezeichnung)
        : name_(std::move(name)), bezeichnung_(std::move(bezeichnung)) {}

    std::string GetBezeichnung() const override { return bezeichnung_; }
    void SetBezeichnung(std::string_view) override {}
    void SetNummer(int) override {}
    int GetNummer() const override { return 0; }
    // Counts the call and keeps the path, the own call and the given channel. If anderer is set,
    // it hands that channel back through the reference, as a link made on another channel would.
    TConnectResult VerbindeKurz(std::string& path, std::string& myCall,
                                std::shared_ptr<IKanal>& channel) override {
        ++verbindungen;
        pfad = path;
        eigenes = myCall;
        kanal = channel;
        if (anderer)
            channel = anderer; // the given channel was busy: the link came up on another one
        return static_cast<TConnectResult>(antwort);
    }
    // The full connect is not used by these tests and always fails.
    TConnectResult Verbinde(std::string&, std::string&, std::shared_ptr<IVerbindung>&,
                            std::shared_ptr<IKanal>&) override {
        return TConnectResult::UnknownError;
    }
    bool IsFlexnet() const override { return false; }
    std::string GetName() const override { return name_; }
    void SetName(std::string_view) override {}
    bool SendUI(std::string_view, std::string_view, std::string_view) override { return false; }

    // A raw result code, which may carry a high bit, for example 0x84, before it is cast to
    // TConnectResult.
    int antwort = 0;
    int verbindungen = 0;
    std::string pfad;
    std::string eigenes;
    std::shared_ptr<IKanal> kanal;
    // When set, VerbindeKurz swaps the caller's channel for this one.
    std::shared_ptr<IKanal> anderer;

private:
    std::string name_;
    std::string bezeichnung_;
};

// A channel that counts its status-bar refreshes, so the UI-destination test can see exactly one
// refresh.
class ZaehlenderKanal : public test::FakeKanal {
public:
    using FakeKanal::FakeKanal;
    void StatusbarAktualisieren(bool) override { ++statuszeile; }
    int statuszeile = 0;
};

struct UiZiel {
    std::string ziel, eigenes, port;
};

class BefehlConnectTest : public ::testing::Test {
protected:
    // There are five ports p1 to p5, listed as rows 0 to 4. F1 to F5 pick those rows, so F2 picks
    // ports[1] and F3 picks row 2.
    void SetUp() override {
        for (int i = 1; i <= 5; ++i)
            ports.push_back(std::make_shared<FakePort>("p" + std::to_string(i), "Port " + std::to_string(i)));
    }

    // Each call makes a new channel with the chosen reservation and copies the port list as it is
    // at that moment. Clearing ports before a call therefore opens a dialog with no ports.
    std::unique_ptr<TDlgBefehlConnect> Oeffnen(int kanalNummer = 1) {
        kanal = std::make_shared<ZaehlenderKanal>(kanalNummer);
        kanal->SetReserviert(reserviertVorher);
        TBefehlConnectUmgebung u;
        u.kanal = kanal;
        u.ports.assign(ports.begin(), ports.end());
        u.eigeneRufzeichen = {"DL1ABC", "DL2XYZ"};
        u.store = &store;
        u.kanalAktuell = [this](int nummer) { aktuell = nummer; };
        u.uiZielSpeichern = [this](const std::string& z, const std::string& e, const std::string& p) {
            uiZiel = UiZiel{z, e, p};
        };
        u.melden = [this](QWidget*, const QString& text) { meldungen.push_back(text); };
        u.piepen = [this] { ++piepser; };
        return std::make_unique<TDlgBefehlConnect>(std::move(u));
    }

    std::string Verlauf(std::string_view name) const {
        return store.ReadString(Hive::CurrentUser, kVerlaufKey, name).value_or("<none>");
    }
    void VerlaufSetzen(std::string_view name, std::string_view text) {
        store.WriteString(Hive::CurrentUser, kVerlaufKey, name, text);
    }

    // Returns the selected row, or -1 when the current item exists but is not selected.
    static int Zeile(const TDlgBefehlConnect& d) {
        QTreeWidgetItem* item = d.PortListe()->currentItem();
        return item && item->isSelected() ? d.PortListe()->indexOfTopLevelItem(item) : -1;
    }
    // Sends the key press straight to the widget, so it works without the dialog being shown or
    // focused.
    static void Taste(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    static void Eingeben(const TDlgBefehlConnect& d, const QString& eigenes, const QString& ziel) {
        d.MyCallCombo()->setEditText(eigenes);
        d.CallCombo()->setEditText(ziel);
    }

    // Declared before store, so the directory exists when store is built from its path.
    test::TempDir tmp;
    RegistryStore store{tmp.path()};
    std::vector<std::shared_ptr<FakePort>> ports;
    std::shared_ptr<ZaehlenderKanal> kanal;
    bool reserviertVorher = false;
    int aktuell = -1;
    std::optional<UiZiel> uiZiel;
    std::vector<QString> meldungen;
    int piepser = 0;
};

TEST_F(BefehlConnectTest, FunctionKeysChoosePortRowsAndBeepBeyondThem) {
    auto d = Oeffnen();
    d->CallCombo()->setFocus();
    Taste(d->CallCombo()->lineEdit(), Qt::Key_F3);
    EXPECT_EQ(Zeile(*d), 2);
    EXPECT_EQ(piepser, 0);

    // F12 is beyond the five rows, so it beeps and keeps the row chosen by F3.
    Taste(d->CallCombo()->lineEdit(), Qt::Key_F12);
    EXPECT_EQ(Zeile(*d), 2);
    EXPECT_EQ(piepser, 1);

    // F4 would open a combo box's list; here it is a port key like the others.
    Taste(d->MyCallCombo()->lineEdit(), Qt::Key_F4);
    EXPECT_EQ(Zeile(*d), 3);
}

TEST_F(BefehlConnectTest, OkNeedsAPortAndBothTexts) {
    auto d = Oeffnen();
    EXPECT_EQ(d->MyCallCombo()->currentText(), "DL1ABC");
    EXPECT_FALSE(d->ButtonOk()->isEnabled()); // no destination yet
    d->CallCombo()->setEditText("DB0ABC");
    EXPECT_TRUE(d->ButtonOk()->isEnabled());
    d->MyCallCombo()->setEditText("");
    EXPECT_FALSE(d->ButtonOk()->isEnabled());

    // With no ports the OK button stays disabled even though both texts are filled in.
    ports.clear();
    auto ohnePorts = Oeffnen();
    Eingeben(*ohnePorts, "DL1ABC", "DB0ABC");
    EXPECT_FALSE(ohnePorts->ButtonOk()->isEnabled());
}

TEST_F(BefehlConnectTest, HistoryPreselectsItsPortAndTypedDestinationChoosesOne) {
    // The empty entry after DB0XYZ was left by a hand edit; the list loads anyway.
    VerlaufSetzen(kVerlaufStation, "DB0ABC,#p3,DB0XYZ,,DL1ABC DB0XYZ,#p5");
    auto d = Oeffnen();
    ASSERT_EQ(d->CallCombo()->count(), 3);
    EXPECT_EQ(d->CallCombo()->currentText(), "DB0ABC");
    EXPECT_EQ(Zeile(*d), 2);

    // The match ignores case: the lower-case path still finds its "#p5" entry and selects row 4.
    d->CallCombo()->setEditText("dl1abc db0xyz");
    EXPECT_EQ(Zeile(*d), 4);
    // A port name that is none of the listed ones leaves the choice alone.
    d->CallCombo()->setEditText("DB0XYZ");
    EXPECT_EQ(Zeile(*d), 4);
}

TEST_F(BefehlConnectTest, ACallTypedAtOnceReplacesTheOfferedDestination) {
    VerlaufSetzen(kVerlaufStation, "DB0ECH,#p3");
    auto d = Oeffnen();
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    ASSERT_EQ(d->CallCombo()->currentText(), "DB0ECH");

    // The typed text replaces the whole preselected entry instead of being added to it, and comes
    // out in upper case.
    QTest::keyClicks(QApplication::focusWidget(), "db0fld");
    EXPECT_EQ(d->CallCombo()->currentText(), "DB0FLD");
}

TEST_F(BefehlConnectTest, TypingCompletesFromTheHistoryAndDeleteInTheOpenListDropsAnEntry) {
    VerlaufSetzen(kVerlaufStation, "DB0ABC,#p3,DL1ABC DB0XYZ,#p5,DB0XYZ,#p3");
    auto d = Oeffnen();
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    TComboBoxKio* combo = d->CallCombo();
    combo->setFocus();
    combo->lineEdit()->selectAll();
    // "db0x" completes to the first matching entry. The added tail "YZ" stays selected, so further
    // typing overwrites it.
    QTest::keyClicks(combo, "db0x");
    EXPECT_EQ(combo->currentText(), "DB0XYZ");
    EXPECT_EQ(combo->lineEdit()->selectedText(), "YZ");

    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
    combo->view()->setCurrentIndex(combo->model()->index(0, 0));
    // Delete on row 0 of the open list removes DB0ABC, leaving two entries.
    QTest::keyClick(combo->view(), Qt::Key_Delete);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "DL1ABC DB0XYZ");
    combo->hidePopup();

    // Gone from the stored history as well.
    d.reset();
    const std::string stored =
        store.ReadString(Hive::CurrentUser, kVerlaufKey, kVerlaufStation).value_or(std::string());
    EXPECT_EQ(stored.find("DB0ABC"), std::string::npos) << stored;
    EXPECT_NE(stored.find("DB0XYZ"), std::string::npos) << stored;
}

TEST_F(BefehlConnectTest, FailedConnectKeepsTheDialogWithItsMessage) {
    // F2 selects row 1, so ports[1] answers 0x84, which is reported as "channel already
    // connected".
    ports[1]->antwort = 0x84;
    auto d = Oeffnen();
    Eingeben(*d, "DL1ABC", "DB0ABC");
    Taste(d->CallCombo()->lineEdit(), Qt::Key_F2);
    d->ButtonOk()->click();

    EXPECT_EQ(ports[1]->verbindungen, 1);
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(meldungen[0], "Der Kanal ist bereits verbunden.");
    // A failed connect leaves the dialog open with result 0. Its inputs stay editable, and no
    // channel is made current.
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(d->CallCombo()->isEnabled());
    EXPECT_TRUE(d->ButtonOk()->isEnabled());
    EXPECT_EQ(d->CallCombo()->currentText(), "DB0ABC");
    EXPECT_EQ(aktuell, -1);
}

TEST_F(BefehlConnectTest, ConnectMakesTheChannelCurrentAndRemembersTheInputs) {
    VerlaufSetzen(kVerlaufEigenesRufzeichen, "DL2XYZ");
    VerlaufSetzen(kVerlaufStation, "DB0ABC,#p1");
    {
        auto d = Oeffnen(3);
        // The input is normalized before connecting. "dl1abc-07" becomes "DL1ABC-7", and the "-0"
        // of db0abc is dropped, giving "DB0ABC DB0XYZ DB0UVW".
        Eingeben(*d, "dl1abc-07", "db0abc-0 db0xyz db0uvw");
        Taste(d->CallCombo()->lineEdit(), Qt::Key_F2);
        d->ButtonOk()->click();

        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(meldungen.empty());
        EXPECT_EQ(ports[1]->pfad, "DB0ABC DB0XYZ DB0UVW");
        EXPECT_EQ(ports[1]->eigenes, "DL1ABC-7");
        EXPECT_EQ(ports[1]->kanal, kanal);
        EXPECT_EQ(aktuell, 3);
        EXPECT_FALSE(uiZiel.has_value());
    }
    // The new own call goes first and the stored DL2XYZ follows, with DL1ABC after it.
    EXPECT_EQ(Verlauf(kVerlaufEigenesRufzeichen), "DL1ABC-7,DL2XYZ,DL1ABC");
    // A path with spaces is stored in quotes with its port p2, ahead of the older DB0ABC entry on
    // p1.
    EXPECT_EQ(Verlauf(kVerlaufStation), "\"DB0ABC DB0XYZ DB0UVW\",#p2,DB0ABC,#p1");
    EXPECT_EQ(Verlauf(kVerlaufUiZiel), "<none>");
}

TEST_F(BefehlConnectTest, ConnectFromABusyChannelMakesTheLinksChannelCurrent) {
    // The port moves the link to channel 7. The port still receives the dialog's own channel, but
    // channel 7 becomes current.
    ports[0]->anderer = std::make_shared<ZaehlenderKanal>(7);
    auto d = Oeffnen(3);
    Eingeben(*d, "DL1ABC", "DB0ABC");
    d->ButtonOk()->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(ports[0]->kanal, kanal);
    EXPECT_EQ(aktuell, 7);
}

TEST_F(BefehlConnectTest, RefusedInputsConnectNothing) {
    auto d = Oeffnen();
    // Each entry breaks one rule: SSID 16, a call over six characters, a character that is neither
    // letter nor digit, a comma inside a digipeater call, and nine digipeaters. Each click yields
    // exactly one message, in order, and no connect.
    for (const QString ziel : {"DB0ABC-16", "DB0ECHDB0FLD", "DB0€CH", "DB0ABC VIA DB1A-3 DB2A,X",
                               "DB0ABC D1 D2 D3 D4 D5 D6 D7 D8 D9"}) {
        Eingeben(*d, "DL1ABC", ziel);
        d->ButtonOk()->click();
    }
    Eingeben(*d, "DL1ABC", "DB0ABC");
    // The last attempt is valid text with no port selected.
    d->PortListe()->clearSelection();
    d->ButtonOk()->click();

    EXPECT_EQ(meldungen,
              (std::vector<QString>{"Die SSID muss zwischen 0 und 15 liegen.",
                                    "Das Rufzeichen DB0ECHDB0FLD ist länger als sechs Zeichen.",
                                    "Das Rufzeichen DB0€CH darf nur Buchstaben und Ziffern enthalten.",
                                    "Das Rufzeichen DB2A,X darf nur Buchstaben und Ziffern enthalten.",
                                    "Es sind höchstens acht Digipeater möglich.", "Kein Kanal ausgewählt."}));
    for (const auto& p : ports)
        EXPECT_EQ(p->verbindungen, 0);
    EXPECT_EQ(d->result(), 0);
}

TEST_F(BefehlConnectTest, ChannelZeroOnlyStoresTheUiDestination) {
    VerlaufSetzen(kVerlaufStation, "DB0ABC,#p1");
    VerlaufSetzen(kVerlaufUiZiel, "CQ,#p4");
    {
        // Channel 0 opens the dialog in UI mode. The destination comes from the UI history,
        // "CQ,#p4", so row 3 is preselected.
        auto d = Oeffnen(0);
        EXPECT_TRUE(d->IsUiModus());
        EXPECT_EQ(d->windowTitle(), "UI-Ziel einstellen");
        EXPECT_EQ(d->LabelStation()->text(), "UI-Ziel");
        EXPECT_EQ(d->CallCombo()->currentText(), "CQ");
        EXPECT_EQ(Zeile(*d), 3);

        Eingeben(*d, "DL2XYZ", "beacon db0xyz");
        d->ButtonOk()->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    for (const auto& p : ports)
        EXPECT_EQ(p->verbindungen, 0);
    ASSERT_TRUE(uiZiel.has_value());
    // OK stores the destination in upper case with its port and refreshes the status bar once. No
    // port is asked to connect, and the station history is left as it was.
    EXPECT_EQ(uiZiel->ziel, "BEACON DB0XYZ");
    EXPECT_EQ(uiZiel->eigenes, "DL2XYZ");
    EXPECT_EQ(uiZiel->port, "p4");
    EXPECT_EQ(kanal->statuszeile, 1);
    EXPECT_EQ(aktuell, -1);
    EXPECT_EQ(Verlauf(kVerlaufUiZiel), "\"BEACON DB0XYZ\",#p4,CQ,#p4");
    EXPECT_EQ(Verlauf(kVerlaufStation), "DB0ABC,#p1");
}

TEST_F(BefehlConnectTest, ClosingGivesTheChannelItsReservationBack) {
    // Opening reserves the channel. Rejecting and destroying the dialog restores the earlier
    // value, whether it was false or true.
    for (const bool vorher : {false, true}) {
        reserviertVorher = vorher;
        auto d = Oeffnen();
        EXPECT_TRUE(kanal->GetReserviert());
        d->reject();
        d.reset();
        EXPECT_EQ(kanal->GetReserviert(), vorher);
    }
}

TEST_F(BefehlConnectTest, ScreenshotsOfTheConnectDialogAndThePopUp) {
    VerlaufSetzen(kVerlaufStation, "\"DB0ABC DB0XYZ\",#p2,DL1ABC,#p1");
    auto d = Oeffnen();
    d->show();
    TDlgBefehl popup({});
    popup.show();
    QApplication::processEvents();
    // The screenshot directory is created first, so save does not fail on a missing path.
    QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots");
    EXPECT_TRUE(d->grab().save(QUARN_BINARY_DIR "/tests/screenshots/connect_dialog.png"));
    EXPECT_TRUE(popup.grab().save(QUARN_BINARY_DIR "/tests/screenshots/command_popup.png"));
}

// Only the low seven bits choose the text. 0x84 reads as 4, "already connected", while 0x80 reads
// as 0 and, like 9, gets the text for an unhandled error.
TEST(BefehlConnect, ResultCodesCountWithTheirLowSevenBits) {
    EXPECT_EQ(VerbindenFehlertext(0x84), "Der Kanal ist bereits verbunden.");
    EXPECT_EQ(VerbindenFehlertext(2), "Das Gerät antwortet nicht.");
    EXPECT_EQ(VerbindenFehlertext(8), "Gewählte Betriebsarten sind nicht gleichzeitig möglich.");
    EXPECT_EQ(VerbindenFehlertext(9), "Unbehandelter Fehler.");
    EXPECT_EQ(VerbindenFehlertext(0x80), "Unbehandelter Fehler.");
}

TEST(Befehl, LettersCloseThePopUpBeforeTheirAction) {
    struct Fall {
        Qt::Key key;
        const char* text;
        const char* aktion;
    };
    const Fall faelle[] = {{Qt::Key_C, "c", "verbinden"},
                           {Qt::Key_V, "V", "verbinden"},
                           {Qt::Key_D, "d", "trennen"},
                           {Qt::Key_T, "T", "trennen"},
                           {Qt::Key_Escape, "\x1b", "schliessen"}};
    for (const auto& f : faelle) {
        std::vector<std::string> log;
        // The popup pointer is set after construction, because the callbacks capture it by
        // reference and read it when they run.
        TDlgBefehl* popup = nullptr;
        // Each entry is logged with "+" when the pop-up is still visible at the moment its
        // callback runs.
        const auto merken = [&](const char* name) {
            return
                [&log, &popup, name] { log.push_back(std::string(name) + (popup->isVisible() ? "+" : "")); };
        };
        const auto gemeldet = [&log](const char* name) {
            return [&log, name](QWidget& fenster) {
                log.push_back(std::string(name) + (fenster.isVisible() ? "+" : ""));
            };
        };
        // The callbacks go in the order connect, disconnect, remote, window announcement and back.
        TDlgBefehl dlg({merken("verbinden"), merken("trennen"), merken("fernsteuern"), gemeldet("fenster"),
                        gemeldet("zurueck")});
        popup = &dlg;
        dlg.show();
        QKeyEvent press(QEvent::KeyPress, f.key, Qt::NoModifier, f.text);
        QApplication::sendEvent(&dlg, &press);
        EXPECT_FALSE(dlg.isVisible()) << f.text;
        // Disconnect runs while the pop-up is still up, connect only after it is gone; the window connect
        // opens is announced while the pop-up still has the keyboard, and so is a close with no window to
        // follow.
        const std::string aktion = f.aktion;
        const std::vector<std::string> erwartet =
            aktion == "trennen"      ? std::vector<std::string>{"trennen+", "zurueck+"}
            : aktion == "schliessen" ? std::vector<std::string>{"zurueck+"}
                                     : std::vector<std::string>{"fenster+", "verbinden"};
        EXPECT_EQ(log, erwartet) << f.text;
    }
}

TEST(Befehl, RemoteKeyDoesNothingWhileItsButtonIsDisabled) {
    int fernsteuern = 0;
    TDlgBefehl dlg({{}, {}, [&fernsteuern] { ++fernsteuern; }, {}, {}});
    dlg.show();
    // The remote button is disabled, so the "/" key neither calls its callback nor closes the
    // pop-up.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/");
    QApplication::sendEvent(&dlg, &press);
    EXPECT_FALSE(dlg.RemoteBtn()->isEnabled());
    EXPECT_EQ(fernsteuern, 0);
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
} // namespace quarn
