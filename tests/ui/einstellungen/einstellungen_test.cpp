// The settings window and its Allgemein and Geräte pages on the offscreen platform, in the whole main
// window with its real channels, own calls and a device set of a recording device kind.
#include "EinstellungenTestHilfen.h"

#include "console/ConsoleU.h"
#include "controls/NumEditU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/ConfigU.h"
#include "foundation/GlobalU.h"
#include "platform/Registry.h"
#include "stations/MyCallsU.h"
#include "support/RunEvents.h"
#include "ui/Hauptfenster.h"
#include "ui/editoren/EinstellungenRufzeichenForm.h"
#include "ui/einstellungen/EinstellungenAllgemein.h"
#include "ui/einstellungen/EinstellungenAnzeige.h"
#include "ui/einstellungen/EinstellungenDateien.h"
#include "ui/einstellungen/EinstellungenErweitert.h"
#include "ui/einstellungen/EinstellungenGeraete.h"
#include "ui/einstellungen/EinstellungenKlaenge.h"
#include "ui/einstellungen/EinstellungenMonitor.h"
#include "ui/einstellungen/EinstellungenRemoteCommands.h"
#include "ui/einstellungen/EinstellungenSeiten.h"
#include "ui/einstellungen/EinstellungenTexte.h"
#include "ui/einstellungen/EinstellungenU.h"
#include "ui/einstellungen/GeraetHinzufuegenForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <filesystem>
#include <stdexcept>

namespace quarn {
namespace {

using test::Antworten;
using test::EinstellGeraet;
using test::Klicke;

// Font file handed to the main window. It is taken from the build tree.
const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
constexpr const char* kQuarnKey = "\\Software\\Velmoor\\Quarn";

// Removing the device set and the own-call key lets every test start from just the values its
// fixture writes.
void RegistryLeeren() {
    RegistryStore& store = RegistryStore::Instance();
    store.DeleteKey(Hive::LocalMachine, std::string(kQuarnKey) + "\\Geraete");
    store.DeleteKey(Hive::CurrentUser, std::string(kEigeneRufzeichenKey));
}

// A page that notes when it is applied.
class ZaehlSeite : public TTabForm {
public:
    ZaehlSeite(int index, QWidget* parent, std::vector<int>& log)
        : TTabForm(parent), index_(index), log_(log) {}
    void Apply() override { log_.push_back(index_); }

private:
    int index_;
    std::vector<int>& log_;
};

// Pages are built only when their tab is first shown. Apply and OK run the existing pages in tab
// order, whatever order they were visited in.
TEST(EinstellungenForm, ApplyRunsThePagesShownSoFarInTabOrderEachEmbeddedWholeInItsTab) {
    std::vector<int> log;
    // The factory gets the tab index and the parent widget, so each page can log its own index.
    TEinstellungenForm form(nullptr, [&log](int index, QWidget* parent) {
        return std::make_unique<ZaehlSeite>(index, parent, log);
    });
    form.show();
    ASSERT_EQ(form.Tabs().count(), 9);
    const char* titel[] = {"Allgemein", "Geräte",  "Dateien", "Anzeige",  "Monitor",
                           "Texte",     "Fernst.", "Klänge",  "Erweitert"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form.Tabs().tabText(i), QString::fromUtf8(titel[i]));
        // Right after construction only index 0 has a page.
        EXPECT_EQ(form.Seite(i) != nullptr, i == 0) << i;
    }
    form.UebernehmenButton().click();
    EXPECT_EQ(log, std::vector<int>{0}) << "right after opening only the first page exists";

    log.clear();
    // Visiting 8, 3, 8 creates two pages, and Apply still logs 0, 3, 8 in tab order with 8 once.
    form.Tabs().setCurrentIndex(8);
    form.Tabs().setCurrentIndex(3);
    form.Tabs().setCurrentIndex(8);
    form.UebernehmenButton().click();
    EXPECT_EQ(log, (std::vector<int>{0, 3, 8}));
    // The page itself sits in the tab and fills it.
    TTabForm* seite = form.Seite(8);
    ASSERT_NE(seite, nullptr);
    EXPECT_EQ(seite->parentWidget(), form.Tabs().widget(8));
    // Layout events are processed first, so the page has been resized to its tab before the sizes
    // are compared.
    QApplication::processEvents();
    EXPECT_EQ(seite->size(), form.Tabs().widget(8)->size());

    log.clear();
    form.OkButton().click();
    EXPECT_EQ(log, (std::vector<int>{0, 3, 8})) << "OK applies as well";
    EXPECT_FALSE(form.isVisible());
}

// The factory's exception for page 0 escapes the form's constructor.
TEST(EinstellungenForm, AFirstPageThatCannotBeMadeLeavesNoWindow) {
    EXPECT_THROW(
        TEinstellungenForm(
            nullptr, [](int, QWidget*) -> std::unique_ptr<TTabForm> { throw std::runtime_error("kaputt"); }),
        std::runtime_error);
}

// AnkommendEintrag maps stored values 1 to 3 onto entries 0 to 2, and anything else (0, 7, -1)
// onto entry 0. AnkommendWert maps back, with -1 giving 1. The channel count is clamped into 1 to
// 40. The call check ignores case, and an empty list never matches.
TEST(EinstellungenAllgemeinRegeln, EntriesValuesChannelCountsAndDuplicateCalls) {
    const struct {
        int stored;
        int entry;
    } eintraege[] = {{1, 0}, {2, 1}, {3, 2}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : eintraege) {
        EXPECT_EQ(AnkommendEintrag(c.stored), c.entry) << c.stored;
    }
    EXPECT_EQ(AnkommendWert(0), 1);
    EXPECT_EQ(AnkommendWert(1), 2);
    EXPECT_EQ(AnkommendWert(2), 3);
    EXPECT_EQ(AnkommendWert(-1), 1);
    EXPECT_EQ(KanaeleAusEingabe(0), 1);
    EXPECT_EQ(KanaeleAusEingabe(99), 40);
    EXPECT_EQ(KanaeleAusEingabe(17), 17);
    EXPECT_TRUE(RufzeichenSchonEingetragen({"DL1QRN", "DB0ECH"}, "dl1qrn"));
    EXPECT_FALSE(RufzeichenSchonEingetragen({"DL1QRN"}, "DL2QRN"));
    EXPECT_FALSE(RufzeichenSchonEingetragen({}, "DL1QRN"));
}

// Two test devices at slots 0 and 1 and one own call, DL1QRN, whose SSIDs value 3 the page shows
// as "0..1". The config values are set after the window exists, and the tests compare against
// them.
class EinstellungenFenster : public ::testing::Test {
protected:
    EinstellungenFenster() {
        test::EinstellGeraetRegistrieren();
        RegistryLeeren();
        RegistryStore& store = RegistryStore::Instance();
        for (const char* nummer : {"0", "1"}) {
            store.WriteString(Hive::LocalMachine, std::string(kQuarnKey) + "\\Geraete\\" + nummer, "",
                              "TGeraetEinstellTest");
        }
        store.WriteDWord(Hive::CurrentUser, std::string(kEigeneRufzeichenKey) + "\\DL1QRN", "SSIDs", 3);
        window_ = std::make_unique<THauptfenster>(kFontFile);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
        Config()->SetConsoleRows(1000);
        Config()->SetIncomingConnects(1);
        Config()->SetLocalEcho(false);
    }
    ~EinstellungenFenster() override {
        window_.reset();
        RegistryLeeren();
        // The window's end sets the program's quit event; the next test's devices must run.
        QuitEvent().Reset();
    }

    // Only the action is triggered. The form is not activated, unlike the focus tests.
    TEinstellungenForm& Oeffnen() {
        window_->Action("ActionSettings")->trigger();
        auto* form = qobject_cast<TEinstellungenForm*>(window_->EinstellungenFenster());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    TEinstellungenAllgemein& Allgemein(TEinstellungenForm& form) {
        return *dynamic_cast<TEinstellungenAllgemein*>(form.Seite(0));
    }
    // Switching to tab 1 first is what creates the Geräte page. Before that, Seite(1) is null.
    TEinstellungenGeraete& Geraete(TEinstellungenForm& form) {
        form.Tabs().setCurrentIndex(1);
        return *dynamic_cast<TEinstellungenGeraete*>(form.Seite(1));
    }
    // A copy of the shared pointers, so a snapshot taken earlier shows any change in order or
    // membership.
    static std::vector<std::shared_ptr<TGeraet>> Satz() { return TGeraete::Instance()->Geraete(); }
    // The cast assumes every device in the set is the registered test kind. at() throws past the
    // end.
    static EinstellGeraet& Geraet(int i) {
        return static_cast<EinstellGeraet&>(*TGeraete::Instance()->Geraete().at(static_cast<std::size_t>(i)));
    }
    // Closing frees the form through a deferred delete. Those events are flushed until the main
    // window no longer reports a settings window.
    void Schliessen(TEinstellungenForm& form) {
        form.AbbrechenButton().click();
        ASSERT_TRUE(test::RunEventsUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window_->EinstellungenFenster() == nullptr;
        }));
    }

    std::unique_ptr<THauptfenster> window_;
};

// Visiting every tab builds all nine pages. Applying them all keeps the two devices.
TEST_F(EinstellungenFenster, EveryTabGetsItsOwnPageAndAllApplyInTheProgram) {
    TEinstellungenForm& form = Oeffnen();
    for (int index = 0; index < kEinstellungenSeiten; ++index) {
        form.Tabs().setCurrentIndex(index);
    }
    EXPECT_NE(dynamic_cast<TEinstellungenAllgemein*>(form.Seite(0)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenGeraete*>(form.Seite(1)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenDateien*>(form.Seite(2)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenAnzeige*>(form.Seite(3)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenMonitor*>(form.Seite(4)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenTexte*>(form.Seite(5)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenRemoteCommands*>(form.Seite(6)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenKlaenge*>(form.Seite(7)), nullptr);
    EXPECT_NE(dynamic_cast<TEinstellungenErweitert*>(form.Seite(8)), nullptr);

    form.UebernehmenButton().click();
    EXPECT_EQ(Satz().size(), 2u);
    Schliessen(form);
}

// The window is non-modal and single. A second trigger returns it, and Escape frees it like
// Abbrechen.
TEST_F(EinstellungenFenster, TheActionOpensOneWindowAndClosingFreesIt) {
    TEinstellungenForm& form = Oeffnen();
    EXPECT_EQ(form.windowTitle(), "Einstellungen");
    EXPECT_FALSE(form.isModal());
    window_->Action("ActionSettings")->trigger();
    EXPECT_EQ(window_->EinstellungenFenster(), &form) << "a second call shows the same window";
    Schliessen(form);
    // Escape closes it as "Abbrechen" does.
    QTest::keyClick(&Oeffnen(), Qt::Key_Escape);
    ASSERT_TRUE(test::RunEventsUntil([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window_->EinstellungenFenster() == nullptr;
    }));
    TEinstellungenForm& neu = Oeffnen();
    EXPECT_NE(window_->EinstellungenFenster(), nullptr);
    // The window goes before the program's parts when the main window ends.
    QPointer<QWidget> bleibt(&neu);
    window_.reset();
    EXPECT_TRUE(bleibt.isNull());
}

// A stored 7 is not one of the entries' values and shows as entry 0, "annehmen". Empty channel
// text ends as 1, like "0", and "99" is capped at 40.
TEST_F(EinstellungenFenster, AllgemeinShowsAndAppliesChannelsRowsEchoAndIncomingConnects) {
    Config()->SetIncomingConnects(7);
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenAllgemein& seite = Allgemein(form);
    EXPECT_EQ(seite.AnkommendBox().currentText(), "annehmen") << "an unknown stored value";
    EXPECT_EQ(seite.KanaeleEdit().text(), QString::number(TKanaele::Instance()->GetAnzahl()));
    ASSERT_EQ(seite.RufzeichenListe().topLevelItemCount(), 1);
    EXPECT_EQ(seite.RufzeichenListe().topLevelItem(0)->text(0), "DL1QRN");
    EXPECT_EQ(seite.RufzeichenListe().topLevelItem(0)->text(1), "0..1");

    const struct {
        const char* text;
        int kanaele;
    } kanaele[] = {{"0", 1}, {"99", 40}, {"", 1}, {"4", 4}};
    for (const auto& c : kanaele) {
        seite.KanaeleEdit().setText(c.text);
        form.UebernehmenButton().click();
        EXPECT_EQ(TKanaele::Instance()->GetAnzahl(), c.kanaele) << c.text;
        EXPECT_EQ(Config()->GetChannels(), c.kanaele) << c.text;
    }
    // Entries 0, 1 and 2 are stored as 1, 2 and 3.
    for (int entry = 0; entry < 3; ++entry) {
        seite.AnkommendBox().setCurrentIndex(entry);
        form.UebernehmenButton().click();
        EXPECT_EQ(Config()->GetIncomingConnects(), entry + 1);
    }

    // The rows question: No puts the stored value back, Yes sets the rows everywhere.
    {
        // meldungen collects the text of every message box shown while this handler is installed.
        Antworten nein([](QWidget& modal) { Klicke(modal, "Nein"); });
        seite.ZeilenEdit().SetValue(2000);
        form.UebernehmenButton().click();
        ASSERT_EQ(nein.meldungen.size(), 1U);
        EXPECT_TRUE(nein.meldungen[0].startsWith("Bei Änderung der Zeilenzahl"));
        // Answering No puts the edit back to the stored 1000 and leaves the config unchanged.
        EXPECT_EQ(seite.ZeilenEdit().text(), "1000");
        EXPECT_EQ(Config()->GetConsoleRows(), 1000);
    }
    {
        Antworten ja([](QWidget& modal) { Klicke(modal, "Ja"); });
        seite.ZeilenEdit().SetValue(2000);
        seite.EchoBox().setChecked(true);
        form.UebernehmenButton().click();
        EXPECT_EQ(ja.meldungen.size(), 1U);
        EXPECT_EQ(Config()->GetConsoleRows(), 2000);
        // Yes reaches an open channel's console as well as the config.
        EXPECT_EQ(TKanaele::Instance()->GetTKanal(1)->GetConsole()->Rows(), 2000);
        // The second Apply, with the rows now matching the config, must not ask again.
        form.UebernehmenButton().click();
        EXPECT_EQ(ja.meldungen.size(), 1U) << "unchanged rows ask nothing";
    }
    // What was applied stays when the window is then cancelled.
    Schliessen(form);
    EXPECT_TRUE(Config()->GetLocalEcho());
    EXPECT_EQ(TKanaele::Instance()->GetAnzahl(), 4);
}

// The dialog first gets "dl1qrn", which matches DL1QRN despite its case. A refusal box with the
// dialog as parent appears, and the dialog stays open. Then DL2QRN with SSIDs 0 to 2 is entered
// and accepted. MyCalls changes only on OK.
TEST_F(EinstellungenFenster, AnOwnCallAnotherRowHasIsRefusedAndANewOneReachesTheList) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenAllgemein& seite = Allgemein(form);
    std::vector<QString> texte;
    // The dialog gets "DL1QRN" first (refused, it stays open), then "DL2QRN-2"... typed as boxes 0 to 2.
    Antworten antworten([&](QWidget& modal) {
        if (auto* dialog = dynamic_cast<TEinstellungenRufzeichenForm*>(&modal)) {
            dialog->RufzeichenEdit().setText("dl1qrn");
            dialog->SsidBox(0).setChecked(true);
            // Queued, so the click runs from the dialog's event loop after this handler returns.
            QMetaObject::invokeMethod(&dialog->OkButton(), "click", Qt::QueuedConnection);
            return;
        }
        auto* box = qobject_cast<TDlgMessage*>(&modal);
        ASSERT_NE(box, nullptr);
        texte.push_back(box->Label()->text());
        // The refusal's parent must be the call dialog. The second entry is made in that dialog.
        auto* dialog = dynamic_cast<TEinstellungenRufzeichenForm*>(box->parentWidget());
        box->accept();
        ASSERT_NE(dialog, nullptr);
        // The zero timer with the dialog as context runs after the box has closed, back in the
        // dialog's loop.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->RufzeichenEdit().setText("DL2QRN");
            for (int ssid = 0; ssid < 3; ++ssid) {
                dialog->SsidBox(ssid).setChecked(true);
            }
            dialog->OkButton().click();
        });
    });
    seite.Hinzufuegen();
    ASSERT_EQ(texte.size(), 1U);
    EXPECT_EQ(texte[0], "Das Rufzeichen DL1QRN ist schon eingetragen.");
    ASSERT_EQ(seite.RufzeichenListe().topLevelItemCount(), 2);
    EXPECT_EQ(seite.RufzeichenListe().topLevelItem(1)->text(0), "DL2QRN");
    EXPECT_EQ(seite.RufzeichenListe().topLevelItem(1)->text(1), "0..2");
    EXPECT_EQ(seite.RufzeichenListe().currentItem(), seite.RufzeichenListe().topLevelItem(1));
    EXPECT_EQ(MyCalls()->GetCount(), 1) << "nothing changes before Apply";

    form.OkButton().click();
    ASSERT_EQ(MyCalls()->GetCount(), 2);
    EXPECT_EQ(MyCalls()->GetItem(1)->GetCall(), "DL2QRN");
    EXPECT_EQ(MyCalls()->GetItem(1)->GetSSIDs(), (std::vector<int>{0, 1, 2}));
}

// The row being edited may keep DL1QRN without a refusal. Adding SSID 5 to 0 and 1 shows as "0..1,
// 5".
TEST_F(EinstellungenFenster, EditingARowMayKeepItsOwnCall) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenAllgemein& seite = Allgemein(form);
    Antworten antworten([](QWidget& modal) {
        auto* dialog = dynamic_cast<TEinstellungenRufzeichenForm*>(&modal);
        ASSERT_NE(dialog, nullptr) << "no refusal for the row's own call";
        dialog->SsidBox(5).setChecked(true);
        dialog->OkButton().click();
    });
    seite.RufzeichenListe().setCurrentItem(seite.RufzeichenListe().topLevelItem(0));
    seite.Bearbeiten();
    EXPECT_EQ(seite.RufzeichenListe().topLevelItem(0)->text(1), "0..1, 5");
    EXPECT_TRUE(antworten.meldungen.empty());
}

// Rows added or removed on the page leave the device set alone until Apply. A row that was never
// applied holds the only reference to its device.
TEST_F(EinstellungenFenster, AddingAndRemovingBeforeApplyLeavesTheSetAndFreesTheDevice) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    const auto vorher = Satz();
    ASSERT_EQ(seite.Zeilen().size(), 2U);
    EXPECT_EQ(seite.Liste().currentItem(), seite.Liste().topLevelItem(0));
    EXPECT_EQ(seite.Liste().topLevelItem(0)->text(0), "Testgerät");

    // One handler serves both modals: the add dialog, which starts on row 0, and the removal
    // question, answered Ja.
    Antworten antworten([](QWidget& modal) {
        if (auto* hinzu = dynamic_cast<TEinstellungenGeraetHinzufuegenForm*>(&modal)) {
            EXPECT_EQ(hinzu->windowTitle(), "Gerät hinzufügen");
            EXPECT_EQ(hinzu->Liste().currentRow(), 0);
            const auto items = hinzu->Liste().findItems("Testgerät", Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            hinzu->Liste().setCurrentItem(items[0]);
            hinzu->HinzufuegenButton().click();
        } else {
            Klicke(modal, "Ja");
        }
    });
    seite.Hinzufuegen();
    ASSERT_EQ(seite.Zeilen().size(), 3U);
    EXPECT_EQ(seite.Liste().currentItem(), seite.Liste().topLevelItem(2));
    // A weak_ptr, so the test itself does not keep the new device alive.
    const std::weak_ptr<TGeraet> neu = seite.Zeilen()[2];
    EXPECT_EQ(Satz(), vorher) << "the set learns of it at Apply only";
    seite.Entfernen();
    EXPECT_EQ(antworten.meldungen, std::vector<QString>{"Gerät wirklich entfernen?"});
    EXPECT_TRUE(neu.expired()) << "a device never applied goes with its row";
    // Removing the last row selects the row before it.
    EXPECT_EQ(seite.Liste().currentItem(), seite.Liste().topLevelItem(1));
    form.UebernehmenButton().click();
    EXPECT_EQ(Satz(), vorher);
}

// Ctrl+Up moves the selected row up on the page only. At Apply the set takes the new order, and
// each device's number and registry key follow its position.
TEST_F(EinstellungenFenster, MovingTheSecondDeviceFirstRenumbersBothAtApply) {
    const auto vorher = Satz();
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    seite.Liste().setCurrentItem(seite.Liste().topLevelItem(1));
    QTest::keyClick(&seite.Liste(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(seite.Liste().currentItem(), seite.Liste().topLevelItem(0)) << "the moved row stays selected";
    EXPECT_EQ(seite.Zeilen()[0], vorher[1]);
    EXPECT_EQ(Satz(), vorher);
    form.UebernehmenButton().click();
    EXPECT_EQ(Satz(), (std::vector<std::shared_ptr<TGeraet>>{vorher[1], vorher[0]}));
    EXPECT_EQ(vorher[1]->GetNummer(), 0);
    EXPECT_EQ(vorher[0]->GetNummer(), 1);
    EXPECT_EQ(vorher[1]->GetRegistryKey(), std::string(kQuarnKey) + "\\Geraete\\0");
}

// A removed device that was applied before keeps its thread until Apply. It is then deinitialised
// once, and a later Apply does not repeat it.
TEST_F(EinstellungenFenster, ARemovedDeviceRunsUntilApplyAndIsStoppedOnceOverTwoApplies) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    const std::shared_ptr<TGeraet> zweites = Satz()[1];
    auto& geraet = static_cast<EinstellGeraet&>(*zweites);
    // The check waits for Bereit, so the device has a running thread whose survival can be
    // observed.
    ASSERT_TRUE(test::RunEventsUntil([&] { return geraet.GetStatus() == TGeraetStatus::Bereit; }));
    Antworten ja([](QWidget& modal) { Klicke(modal, "Ja"); });
    seite.Liste().setCurrentItem(seite.Liste().topLevelItem(1));
    seite.Entfernen();
    EXPECT_EQ(seite.Liste().currentItem(), seite.Liste().topLevelItem(0)) << "the row before it";
    EXPECT_TRUE(geraet.HasThread()) << "still running";
    EXPECT_EQ(geraet.deInits, 0);
    form.UebernehmenButton().click();
    EXPECT_EQ(geraet.deInits, 1);
    EXPECT_EQ(TGeraete::Instance()->Count(), 1);
    form.UebernehmenButton().click();
    EXPECT_EQ(geraet.deInits, 1) << "a second Apply must not stop it again";
}

// The test device's Eigenschaften changes the row to "COM1, 9600". Cancel drops that change. The
// next window's Apply leaves the baud at 1200, while an edit followed by OK takes effect.
TEST_F(EinstellungenFenster, AnEditDroppedWithCancelIsNotAppliedByTheNextWindow) {
    {
        TEinstellungenForm& form = Oeffnen();
        TEinstellungenGeraete& seite = Geraete(form);
        seite.Eigenschaften();
        EXPECT_EQ(seite.Liste().topLevelItem(0)->text(1), "COM1, 9600") << "the parameter column follows";
        Schliessen(form);
    }
    EXPECT_EQ(Geraet(0).schliessen, 1);
    TEinstellungenForm& form = Oeffnen();
    // This call only creates page 1, so the Apply below includes it.
    Geraete(form);
    form.UebernehmenButton().click();
    EXPECT_EQ(Geraet(0).baud, 1200);

    // Applied, an edit is in force, and the close after it loses nothing.
    Geraete(form).Eigenschaften();
    form.OkButton().click();
    EXPECT_EQ(Geraet(0).baud, 9600);
}

// Adding stops at 32 rows, when the button disables. The 40 bound ends the loop if it never does.
TEST_F(EinstellungenFenster, AddIsDisabledAtThirtyTwoRows) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    // The add dialog is accepted with its default row.
    Antworten antworten([](QWidget& modal) {
        if (auto* hinzu = dynamic_cast<TEinstellungenGeraetHinzufuegenForm*>(&modal)) {
            hinzu->HinzufuegenButton().click();
        }
    });
    while (seite.HinzufuegenButton().isEnabled() && seite.Zeilen().size() < 40) {
        const std::size_t vorher = seite.Zeilen().size();
        seite.HinzufuegenButton().click();
        ASSERT_EQ(seite.Zeilen().size(), vorher + 1);
    }
    EXPECT_EQ(seite.Zeilen().size(), 32U);
    // Never applied, the added devices go with the window.
    const std::weak_ptr<TGeraet> neu = seite.Zeilen().back();
    Schliessen(form);
    EXPECT_TRUE(neu.expired());
    EXPECT_EQ(TGeraete::Instance()->Count(), 2);
}

TEST_F(EinstellungenFenster, EveryButtonOfTheDevicePageAndTheWindowLeavesRoomAroundItsCaption) {
    TEinstellungenForm& form = Oeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    QApplication::processEvents();
    QList<QPushButton*> knoepfe = seite.findChildren<QPushButton*>();
    knoepfe << &form.OkButton() << &form.AbbrechenButton() << &form.UebernehmenButton();
    for (QPushButton* knopf : knoepfe) {
        const QFontMetrics metrics = knopf->fontMetrics();
        // The & mnemonic marker is not drawn, so it is removed before measuring the caption.
        const int text = metrics.horizontalAdvance(QString(knopf->text()).remove('&'));
        // Half the spare width is the margin on each side. It must be at least one average
        // character.
        EXPECT_GE((knopf->width() - text) / 2, metrics.averageCharWidth()) << knopf->text().toStdString();
    }
}

// Screenshots of the Allgemein page, the Geräte page and the add dialog.
TEST_F(EinstellungenFenster, Screenshots) {
    TEinstellungenForm& form = Oeffnen();
    QApplication::processEvents();
    test::Screenshot(form, "einstellungen_allgemein.png");
    TEinstellungenGeraete& seite = Geraete(form);
    // Waiting for device 1 to be Bereit makes the status column show that text in the picture.
    ASSERT_TRUE(test::RunEventsUntil([] { return Geraet(1).GetStatus() == TGeraetStatus::Bereit; }));
    QApplication::processEvents();
    EXPECT_EQ(seite.Liste().topLevelItem(1)->text(1), "COM1, 1200");
    EXPECT_EQ(seite.Liste().topLevelItem(1)->text(2), "Bereit");
    test::Screenshot(form, "einstellungen_geraete.png");
    // The dialog is created on the stack as a child of the form and shown non-modally, only for
    // the screenshot.
    TEinstellungenGeraetHinzufuegenForm hinzu(&form);
    hinzu.show();
    QApplication::processEvents();
    test::Screenshot(hinzu, "geraet_hinzufuegen.png");
}

} // namespace
} // namespace quarn
