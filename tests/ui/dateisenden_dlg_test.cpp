// The send-file wizard on Qt's offscreen platform, wired to a channel that publishes, a connection with a
// real send queue, and a hand-off that records what each file or text was handed on with.
#include "DateiSendenTestKanal.h"
#include "connections/send/DateiSendenU.h"
#include "foundation/ConfigU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Registry.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "ui/BefehlVerlauf.h"
#include "ui/DateiSendenDlgU.h"
#include "ui/DateiSendenTeileAuswahlU.h"

#include "support/GuiWorkers.h"
#include "support/RunEvents.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace quarn {
namespace {

using Seite = TDateiSendenDlg::Seite;

// What one file or text was handed on with; the stream as its bytes.
struct Uebergeben {
    // Filled by reading the whole stream from position 0; it stays empty when the hand-off carries
    // no stream.
    std::string bytes;
    std::string dateiname;
    std::uint8_t protokoll = 0;
    std::string vorher;
    std::string nachher;
    std::int64_t teilGroesse = 0;
    std::int64_t teile = 0;
    bool alleTeile = false;
    std::vector<bool> auswahl;
    bool signieren = false;
    std::string key;
    std::string passwort;
};

// One call of the question hook; the button set is kept so that a test can rebuild the same
// message box and check its default button.
struct Frage {
    QString caption;
    QString text;
    std::uint32_t buttons = 0;
};

// Each test builds its wizard through Umgebung, so every hook records into the vectors below. The
// dialog is held in a QPointer, which turns null once the wizard has deleted itself, so a test can
// check whether it closed.
class DateiSendenDlgTest : public ::testing::Test {
public:
    // Runs before each test, after the members below are built and before any wizard opens.
    void SetUp() override { InitializeSynchronize(); }
    // The dialog goes first, so that it no longer follows the queue when the queue is released.
    // Deleting through a null QPointer does nothing once the wizard has already deleted itself.
    void TearDown() override {
        delete dlg.data();
        verbindung->queue->Release();
    }

    // Every hook captures `this`, so the environment must not outlive the fixture.
    TDateiSendenUmgebung Umgebung() {
        TDateiSendenUmgebung u;
        u.store = &store;
        u.config = &config;
        u.weitergabe = [this](TSendenUebergabe w) {
            Uebergeben r;
            // The stream is rewound before reading because its position may be anywhere. The
            // buffer is sized to Size() and then cut to the count Read actually returned.
            if (w.stream) {
                r.bytes.resize(static_cast<std::size_t>(w.stream->Size()));
                w.stream->SetPosition(0);
                r.bytes.resize(w.stream->Read(r.bytes.data(), r.bytes.size()));
            }
            r.dateiname = w.dateiname.string();
            r.protokoll = w.protokoll;
            r.vorher = w.textVorher;
            r.nachher = w.textNachher;
            r.teilGroesse = w.teilGroesse;
            r.teile = w.teileAnzahl;
            r.alleTeile = w.alleTeile;
            r.auswahl = w.auswahl;
            r.signieren = w.signieren;
            r.key = w.key;
            r.passwort = w.passwort;
            // Every hand-off must name the connection the channel holds at that moment.
            EXPECT_EQ(w.verbindung, verbindung);
            uebergeben.push_back(std::move(r));
        };
        u.pgp = pgp;
        // Answers are taken from the front of `antworten` in order and mrOk is used once it runs
        // out. For example, {mrYes, mrNo} answers the first question Yes, the second No and a
        // third Ok.
        u.fragen = [this](QWidget*, const QString& caption, const QString& text, std::uint32_t buttons) {
            fragen.push_back({caption, text, buttons});
            const int antwort = antworten.empty() ? mrOk : antworten.front();
            if (!antworten.empty()) {
                antworten.erase(antworten.begin());
            }
            return antwort;
        };
        // Returns the same list on every call, so choosing twice offers the same files again.
        u.dateienWaehlen = [this](QWidget*) { return gewaehlt; };
        u.kanalTaste = [this](int key) { tasten.push_back(key); };
        return u;
    }

    // Only replaces the pointer; a wizard that is still open from before is not deleted here.
    TDateiSendenDlg& Oeffnen() {
        dlg = new TDateiSendenDlg(Umgebung());
        return *dlg;
    }
    TDateiSendenDlg& Dateien(const std::vector<std::filesystem::path>& namen) {
        Oeffnen().ExecuteFiles(kanal, namen);
        return *dlg;
    }
    TDateiSendenDlg& Text(std::string_view text) {
        Oeffnen().ExecuteText(kanal, text);
        return *dlg;
    }

    // A file of `groesse` bytes in the test's folder.
    std::filesystem::path Datei(const std::string& name, std::size_t groesse) {
        // The content is `groesse` copies of 'x', so sizes in the tests are exact byte counts.
        const auto pfad = dir.path() / name;
        test::WriteFile(pfad, std::string(groesse, 'x'));
        return pfad;
    }

    // Delivered synchronously as a press only, without a release.
    static void Taste(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(widget, &press);
    }
    // Columns as the tests use them: 0 name, 1 size, 2 number of parts, 3 note on the chosen
    // parts.
    static QString Zelle(const TDateiSendenDlg& d, int zeile, int spalte) {
        return d.TeileListe()->topLevelItem(zeile)->text(spalte);
    }
    // Answers the modal dialog that runs next, once it runs.
    template <typename Dialog> static void Beantworten(std::function<void(Dialog&)> antwort) {
        // A zero timer fires only when an event loop runs, here inside the modal dialog's exec.
        // The caller must therefore set this up before the click that opens the dialog. A failed
        // ASSERT returns only from this lambda.
        QTimer::singleShot(0, [antwort] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            antwort(*dialog);
        });
    }
    // Carries out pending deleteLater calls, so a wizard that closed itself is really gone and
    // `dlg` turns null.
    static void Geloescht() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::TempDir tmp;
    test::TempDir dir;
    // A fresh registry in a temporary folder for each test, so remembered texts and protocols
    // start empty.
    RegistryStore store{tmp.path()};
    TConfig config{store};
    // Declared before `kanal`, whose initializer needs it; member order makes this hold.
    std::shared_ptr<test::SendenVerbindung> verbindung = std::make_shared<test::SendenVerbindung>();
    std::shared_ptr<test::SendenKanal> kanal = [this] {
        auto k = std::make_shared<test::SendenKanal>(3);
        k->Setzen(verbindung);
        return k;
    }();
    // Left empty, so no PGP factory is available to the wizard.
    std::function<std::unique_ptr<TPGP>()> pgp;
    QPointer<TDateiSendenDlg> dlg;
    std::vector<Uebergeben> uebergeben;
    std::vector<Frage> fragen;
    std::vector<int> antworten;
    std::vector<std::filesystem::path> gewaehlt;
    std::vector<int> tasten;
};

TEST_F(DateiSendenDlgTest, NextAndBackStepOverThePagesTheSourceLeavesOut) {
    struct Fall {
        const char* name;
        std::function<void(DateiSendenDlgTest&)> oeffnen;
        std::vector<Seite> seiten;
    };
    // Each case opens the wizard its own way and lists the pages Next must visit in order; the
    // pages missing from a list must be stepped over.
    for (const Fall& f : {Fall{"files",
                               [](DateiSendenDlgTest& t) { t.Oeffnen().Execute(t.kanal); },
                               {Seite::SeiteStart, Seite::SeiteDateien, Seite::SeiteTeile, Seite::SeitePgp}},
                          Fall{"typed text",
                               [](DateiSendenDlgTest& t) {
                                   t.Oeffnen().Execute(t.kanal);
                                   t.dlg->RadioText()->setChecked(true);
                               },
                               {Seite::SeiteStart, Seite::SeiteText, Seite::SeiteTeile, Seite::SeitePgp}},
                          Fall{"opened with files",
                               [](DateiSendenDlgTest& t) { t.Dateien({}); },
                               {Seite::SeiteStart, Seite::SeiteTeile, Seite::SeitePgp}}}) {
        SCOPED_TRACE(f.name);
        f.oeffnen(*this);
        TDateiSendenDlg& d = *dlg;
        ASSERT_EQ(d.AktuelleSeite(), Seite::SeiteStart);
        EXPECT_FALSE(d.ButtonZurueck()->isEnabled());
        // Next is clicked size−1 times, each click checking the following page.
        for (std::size_t i = 1; i < f.seiten.size(); ++i) {
            d.ButtonWeiter()->click();
            EXPECT_EQ(d.AktuelleSeite(), f.seiten[i]);
        }
        EXPECT_FALSE(d.ButtonWeiter()->isEnabled());
        // `i-- > 0` walks down from size−2 to 0; with four pages Back is checked against pages 2,
        // 1 and 0.
        for (std::size_t i = f.seiten.size() - 1; i-- > 0;) {
            d.ButtonZurueck()->click();
            EXPECT_EQ(d.AktuelleSeite(), f.seiten[i]);
        }
        // Each case starts with a new wizard; the QPointer turns null, so TearDown does not delete
        // it twice.
        delete dlg.data();
    }
}

TEST_F(DateiSendenDlgTest, OpenedWithATreeTakesEveryRegularFileAndEnds) {
    const auto root = dir.path() / "baum";
    std::filesystem::create_directories(root / "a" / "b");
    test::WriteFile(root / "eins.txt", "1");
    test::WriteFile(root / "a" / "b" / "zwei.bin", "22");
    // A hidden file, a link back up to the root and a pipe are planted; only the two regular files
    // may be listed, and the link must not make the walk loop.
    test::WriteFile(root / "a" / ".versteckt", "h");
    std::filesystem::create_directory_symlink(root, root / "a" / "b" / "zurueck");
    ASSERT_EQ(::mkfifo((root / "a" / "pipe").c_str(), 0600), 0);
    // The connection's preferred protocol, which the opened wizard must preselect.
    verbindung->binMode = 5;

    TDateiSendenDlg& d = Dateien({root});
    ASSERT_EQ(d.DateiListe()->count(), 2);
    // The nested file is expected before the top-level one.
    EXPECT_EQ(d.DateiListe()->item(0)->text().toStdString(), (root / "a" / "b" / "zwei.bin").string());
    EXPECT_EQ(d.DateiListe()->item(1)->text().toStdString(), (root / "eins.txt").string());
    EXPECT_TRUE(d.RadioProtokoll(5)->isChecked()) << "the station's preferred protocol";
    EXPECT_FALSE(d.RadioDateien()->isEnabled());
    EXPECT_FALSE(d.RadioText()->isEnabled());
    EXPECT_TRUE(d.ButtonFertig()->isEnabled());
    EXPECT_EQ(d.windowTitle(), "Senden - DL1ABC");
}

TEST_F(DateiSendenDlgTest, OpenedWithATextShowsItOnTheTextPage) {
    // The CR LF pair must arrive in the editor as a plain newline.
    TDateiSendenDlg& d = Text("Hallo\r\nWelt");
    EXPECT_EQ(d.AktuelleSeite(), Seite::SeiteText);
    EXPECT_TRUE(d.ButtonZurueck()->isEnabled());
    EXPECT_EQ(d.TextMemo()->toPlainText(), "Hallo\nWelt");
    EXPECT_TRUE(d.RadioProtokoll(1)->isChecked());
    EXPECT_FALSE(d.RadioProtokoll(2)->isEnabled());
    EXPECT_FALSE(d.RadioDateien()->isEnabled());
    EXPECT_TRUE(d.ButtonFertig()->isEnabled());
    EXPECT_TRUE(d.ButtonFertig()->isDefault());
}

TEST_F(DateiSendenDlgTest, PartsPageCountsPartsAndShowsADashForASizeOutOfRange) {
    TDateiSendenDlg& d = Dateien({Datei("gross.bin", 100000)});
    d.ButtonWeiter()->click();
    ASSERT_EQ(d.AktuelleSeite(), Seite::SeiteTeile);
    EXPECT_EQ(Zelle(d, 0, 0), "gross.bin");
    // 100000 bytes are 97.66 kB, shown rounded as 98.
    EXPECT_EQ(Zelle(d, 0, 1), "98 kB");
    EXPECT_TRUE(d.Teilen()->isEnabled());
    EXPECT_FALSE(d.TeilGroesse()->isEnabled()) << "greyed until splitting is on";
    d.Teilen()->setChecked(true);
    EXPECT_TRUE(d.TeilGroesse()->isEnabled());
    // The default part size is 32 kB: 100000 / 32768 = 3.05, rounded up to 4 parts.
    EXPECT_EQ(Zelle(d, 0, 2), "4");
    // 5 kB gives 100000 / 5120 = 19.5, so 20 parts. 4 and 10241 lie outside the range 5..10240,
    // and text that is not a number is shown as "-".
    for (const auto& [text, teile] : {std::pair{"5", "20"}, std::pair{"4", "-"}, std::pair{"10241", "-"},
                                      std::pair{"abc", "-"}, std::pair{"32", "4"}}) {
        d.TeilGroesse()->setText(text);
        EXPECT_EQ(Zelle(d, 0, 2), teile) << text;
    }
    d.TeilGroesse()->setText("4");
    emit d.TeilGroesse()->editingFinished();
    EXPECT_EQ(d.TeilGroesse()->text(), "5") << "leaving the edit clamps";
    d.TeilGroesse()->clear();
    // The minus sign and the letter are refused, so 16 kB remain, giving 100000 / 16384 = 6.1, so
    // 7 parts.
    QTest::keyClicks(d.TeilGroesse(), "-1a6");
    EXPECT_EQ(d.TeilGroesse()->text(), "16") << "the size takes digits only";
    EXPECT_EQ(Zelle(d, 0, 2), "7");

    // Typed text knows no parts.
    d.ButtonZurueck()->click();
    // Protocol 1 is the one used for typed text; choosing it disables splitting and switches the
    // parts stack to page 1.
    d.RadioProtokoll(1)->setChecked(true);
    d.ButtonWeiter()->click();
    EXPECT_FALSE(d.Teilen()->isEnabled());
    EXPECT_FALSE(d.Teilen()->isChecked());
    EXPECT_EQ(d.TeileBlatt()->currentIndex(), 1);
}

// Enter presses Finish while the size is still being typed: the size that goes out is clamped and the
// parts are counted for it.
TEST_F(DateiSendenDlgTest, FinishClampsAnUnvalidatedPartSizeAndRecountsTheParts) {
    // 4 is raised to 5 (20 parts); 10241 is lowered to 10240, which holds 100000 bytes in 1 part;
    // "abc" falls back to 32 (4 parts).
    for (const auto& [text, groesse, teile] :
         {std::tuple{"4", 5, 20}, std::tuple{"10241", 10240, 1}, std::tuple{"abc", 32, 4}}) {
        SCOPED_TRACE(text);
        uebergeben.clear();
        TDateiSendenDlg& d = Dateien({Datei("gross.bin", 100000)});
        d.ButtonWeiter()->click();
        d.Teilen()->setChecked(true);
        d.TeilGroesse()->setText(text);
        d.Fertigstellen();
        ASSERT_EQ(uebergeben.size(), 1U);
        EXPECT_EQ(uebergeben[0].teilGroesse, groesse);
        EXPECT_EQ(uebergeben[0].teile, teile);
        EXPECT_TRUE(uebergeben[0].alleTeile);
        // Finishing schedules the wizard's deletion; only after the deferred deletes run is the
        // pointer null.
        Geloescht();
        EXPECT_TRUE(dlg.isNull());
    }
}

TEST_F(DateiSendenDlgTest, FilesAreHandedOnWithTheChosenProtocolAndSplitting) {
    for (const std::uint8_t protokoll : {2, 5}) {
        for (const bool teilen : {false, true}) {
            SCOPED_TRACE(std::to_string(protokoll) + (teilen ? " split" : " whole"));
            uebergeben.clear();
            const auto datei = Datei("gross.bin", 100000);
            TDateiSendenDlg& d = Dateien({datei});
            d.RadioProtokoll(protokoll)->setChecked(true);
            d.ButtonWeiter()->click();
            d.Teilen()->setChecked(teilen);
            // Only the text after the file is switched on, so the text before it must go out
            // empty.
            d.TextNachherAn()->setChecked(true);
            d.TextNachher()->setPlainText("NNNN");
            d.Fertigstellen();
            ASSERT_EQ(uebergeben.size(), 1U);
            const Uebergeben& u = uebergeben[0];
            EXPECT_EQ(u.bytes.size(), 100000U);
            EXPECT_EQ(u.dateiname, datei.string());
            EXPECT_EQ(u.protokoll, protokoll);
            EXPECT_EQ(u.vorher, "");
            // The line end is sent as CR; "NNNN" without a newline still gets one CR.
            EXPECT_EQ(u.nachher, "NNNN\r");
            EXPECT_EQ(u.teilGroesse, teilen ? 32 : 0);
            EXPECT_EQ(u.teile, teilen ? 4 : 0);
            EXPECT_EQ(u.alleTeile, teilen);
            EXPECT_TRUE(u.auswahl.empty());
            EXPECT_FALSE(u.signieren);
            Geloescht();
        }
    }
}

TEST_F(DateiSendenDlgTest, ChosenPartsAreShownAndHandedOn) {
    // 30000 bytes in 5 kB parts are 30000 / 5120 = 5.9, so 6 parts; the 1000-byte file fits in
    // one.
    TDateiSendenDlg& d = Dateien({Datei("sechs.bin", 30000), Datei("ganz.bin", 1000)});
    d.RadioProtokoll(2)->setChecked(true);
    d.ButtonWeiter()->click();
    d.Teilen()->setChecked(true);
    d.TeilGroesse()->setText("5");
    // Properties needs a current row and stays disabled until one is chosen.
    EXPECT_FALSE(d.ButtonEigenschaften()->isEnabled());
    d.TeileListe()->setCurrentItem(d.TeileListe()->topLevelItem(0));
    ASSERT_TRUE(d.ButtonEigenschaften()->isEnabled());
    // Rows 3 and 5 count from zero, so parts 4 and 6 are left out; the note reads "1..3, 5" and
    // the selection handed on is {1,1,1,0,1,0}.
    Beantworten<TDateiSendenTeileAuswahlDlg>([](TDateiSendenTeileAuswahlDlg& auswahl) {
        for (const int zeile : {3, 5}) {
            auswahl.Liste()->item(zeile)->setCheckState(Qt::Unchecked);
        }
        auswahl.ButtonOk()->click();
    });
    d.ButtonEigenschaften()->click();
    EXPECT_EQ(Zelle(d, 0, 3), "nur Teile 1..3, 5.");
    EXPECT_EQ(Zelle(d, 1, 3), "");

    d.Fertigstellen();
    ASSERT_EQ(uebergeben.size(), 2U);
    EXPECT_EQ(uebergeben[0].protokoll, 2);
    EXPECT_EQ(uebergeben[0].teile, 6);
    EXPECT_FALSE(uebergeben[0].alleTeile);
    EXPECT_EQ(uebergeben[0].auswahl, (std::vector<bool>{true, true, true, false, true, false}));
    EXPECT_EQ(uebergeben[0].bytes.size(), 30000U);
    EXPECT_EQ(uebergeben[1].teile, 1);
    EXPECT_TRUE(uebergeben[1].alleTeile);
}

TEST_F(DateiSendenDlgTest, TypedTextKeepsItsBlankLinesAndMailboxTextsGoAlong) {
    TDateiSendenDlg& d = Text("");
    // Each line ends in CR, so the empty line between the paragraphs becomes a second CR in a row.
    d.TextMemo()->setPlainText("Hallo\n\nzweiter Absatz");
    d.TextVorherAn()->setChecked(true);
    d.TextVorher()->setPlainText("s rubrik@dl #10 Titel");
    // Text is set although its box stays unchecked: it is not sent but is still remembered.
    d.TextNachher()->setPlainText("/EX");
    d.Fertigstellen();
    ASSERT_EQ(uebergeben.size(), 1U);
    EXPECT_EQ(uebergeben[0].bytes, "Hallo\r\rzweiter Absatz\r");
    EXPECT_EQ(uebergeben[0].dateiname, "???");
    EXPECT_EQ(uebergeben[0].protokoll, 1);
    EXPECT_EQ(uebergeben[0].vorher, "s rubrik@dl #10 Titel\r");
    EXPECT_EQ(uebergeben[0].nachher, "") << "its box is not checked";
    EXPECT_EQ(uebergeben[0].teilGroesse, 0);
    EXPECT_FALSE(uebergeben[0].signieren);
    // The texts are remembered for the next time.
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, kVerlaufKey, "senden text vorher"),
              "s rubrik@dl #10 Titel");
    Geloescht();
    // A new wizard reads the remembered text from the same store.
    Oeffnen();
    EXPECT_EQ(dlg->TextNachher()->toPlainText(), "/EX");
}

// The link went down after the button was last refreshed: the wizard says so and keeps the files.
TEST_F(DateiSendenDlgTest, FinishWithoutAConnectionSaysSoAndStaysOpen) {
    TDateiSendenDlg& d = Dateien({Datei("a.bin", 10)});
    ASSERT_TRUE(d.ButtonFertig()->isEnabled());
    // Setzen swaps the connection without announcing it, unlike Melden, so only Fertigstellen
    // discovers that the link is gone.
    kanal->Setzen(nullptr);
    d.Fertigstellen();
    ASSERT_EQ(fragen.size(), 1U);
    EXPECT_EQ(fragen[0].text, "Der Kanal ist nicht verbunden.");
    EXPECT_TRUE(uebergeben.empty());
    Geloescht();
    ASSERT_FALSE(dlg.isNull());
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.ButtonFertig()->isEnabled());
    EXPECT_EQ(d.windowTitle(), "Senden - nicht verbunden");
    // The wizard stays open, so the channel is not told that it closed.
    EXPECT_EQ(kanal->geschlossen, 0);
}

TEST_F(DateiSendenDlgTest, AddingTakesRegularFilesNotListedYetAndRemovingTakesTheSelection) {
    const auto a = Datei("a.bin", 1);
    const auto pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TDateiSendenDlg& d = Oeffnen();
    d.Execute(kanal);
    d.ButtonWeiter()->click();
    ASSERT_EQ(d.AktuelleSeite(), Seite::SeiteDateien);
    EXPECT_FALSE(d.ButtonFertig()->isEnabled());
    // The pipe is not a regular file; choosing twice offers `a` again, which must not be listed a
    // second time.
    gewaehlt = {a, pipe};
    d.ButtonHinzufuegen()->click();
    d.ButtonHinzufuegen()->click();
    ASSERT_EQ(d.DateiListe()->count(), 1);
    // The wizard must be usable again after the file chooser returns.
    EXPECT_TRUE(d.isEnabled());
    EXPECT_TRUE(d.ButtonFertig()->isEnabled());
    d.DateiListe()->item(0)->setSelected(true);
    d.ButtonEntfernen()->click();
    EXPECT_EQ(d.DateiListe()->count(), 0);
    EXPECT_FALSE(d.ButtonFertig()->isEnabled());
}

// A listed file that became a pipe is not opened: that would wait for a writer on the GUI thread.
TEST_F(DateiSendenDlgTest, AFileThatCannotBeOpenedIsTriedAgainOrSkipped) {
    const auto weg = Datei("weg.bin", 10);
    TDateiSendenDlg& d = Dateien({weg, Datei("da.bin", 20)});
    // The path keeps its name in the list but now names a pipe.
    std::filesystem::remove(weg);
    ASSERT_EQ(::mkfifo(weg.c_str(), 0600), 0);
    // Yes to the first question retries, and No after the retry fails as well skips the file, so
    // only da.bin goes on.
    antworten = {mrYes, mrNo};
    d.Fertigstellen();
    ASSERT_EQ(fragen.size(), 2U);
    EXPECT_EQ(fragen[1].caption, "Fehler");
    EXPECT_EQ(fragen[1].text, "Datei konnte nicht geöffnet werden. Noch einmal versuchen?");
    ASSERT_EQ(uebergeben.size(), 1U);
    EXPECT_EQ(uebergeben[0].bytes.size(), 20U);
}

TEST_F(DateiSendenDlgTest, ConnectAndDisconnectFromAnotherThreadUpdateCaptionAndFinish) {
    // Cleared before opening, so the wizard starts unconnected; queue page 2 stands for no
    // connection, 1 for an empty queue and 0 for a queue with entries.
    kanal->Setzen(nullptr);
    TDateiSendenDlg& d = Text("Hallo");
    EXPECT_EQ(d.windowTitle(), "Senden - nicht verbunden");
    EXPECT_FALSE(d.ButtonFertig()->isEnabled());
    EXPECT_EQ(d.Warteschlange()->currentIndex(), 2);

    {
        test::GuiWorkers verbinden;
        // The connection is announced from a worker thread, and events are pumped until the GUI
        // has taken the change; Join follows so the thread ends inside the block.
        verbinden.Start([&] { kanal->Melden(verbindung); });
        ASSERT_TRUE(test::RunEventsUntil([&] { return d.ButtonFertig()->isEnabled(); }));
        verbinden.Join();
    }
    EXPECT_EQ(d.windowTitle(), "Senden - DL1ABC");
    EXPECT_EQ(d.Warteschlange()->currentIndex(), 1) << "the link's queue is empty";

    // The queue the wizard follows is the new link's.
    {
        test::GuiWorkers einreihen;
        einreihen.Start([&] {
            // Enqueued on the connection that was just announced, from another thread; the list
            // page must appear through the event loop.
            auto item = std::make_shared<TDateiSenden>(verbindung);
            item->SetAnzeigename("bild.jpg");
            verbindung->queue->EnQueue(item);
        });
        ASSERT_TRUE(test::RunEventsUntil([&] { return d.Warteschlange()->currentIndex() == 0; }));
        einreihen.Join();
    }
    EXPECT_EQ(d.WarteschlangenListe()->item(0)->text(), "bild.jpg");

    test::GuiWorkers trennen;
    // Disconnecting must disable Finish and make Next the default button again.
    trennen.Start([&] { kanal->Melden(nullptr); });
    ASSERT_TRUE(test::RunEventsUntil([&] { return !d.ButtonFertig()->isEnabled(); }));
    trennen.Join();
    EXPECT_EQ(d.windowTitle(), "Senden - nicht verbunden");
    EXPECT_EQ(d.Warteschlange()->currentIndex(), 2);
    EXPECT_TRUE(d.ButtonWeiter()->isDefault());
}

TEST_F(DateiSendenDlgTest, ClosingWithTypedTextAsksFirstWithNoAsTheDefault) {
    TDateiSendenDlg& d = Text("Noch nicht gesendet");
    // No answers the question from Cancel, and Yes answers the one from Escape.
    antworten = {mrNo, mrYes};
    d.ButtonAbbrechen()->click();
    ASSERT_EQ(fragen.size(), 1U);
    EXPECT_EQ(fragen[0].caption, "Quarn");
    EXPECT_EQ(fragen[0].text, "Texteingabe wirklich abbrechen?");
    // Enter on the question keeps the typed text.
    const TDlgMessage frage(fragen[0].caption, fragen[0].text, fragen[0].buttons);
    ASSERT_NE(frage.DefaultButton(), nullptr);
    EXPECT_EQ(frage.DefaultButton()->text(), "&Nein");
    Geloescht();
    ASSERT_FALSE(dlg.isNull());
    EXPECT_EQ(kanal->geschlossen, 0);

    // Escape in the text editor must go through the same question as Cancel.
    Taste(d.TextMemo(), Qt::Key_Escape);
    EXPECT_EQ(fragen.size(), 2U);
    Geloescht();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(kanal->geschlossen, 1);

    // Files close without a question.
    Dateien({Datei("a.bin", 1)}).close();
    EXPECT_EQ(fragen.size(), 2U);
    EXPECT_EQ(kanal->geschlossen, 2);
}

TEST_F(DateiSendenDlgTest, ReachingTheTextPageLetsTheOperatorTypeAtOnce) {
    Oeffnen().Execute(kanal);
    TDateiSendenDlg& d = *dlg;
    // The window must be active for the focus to move; the move to the editor is checked after the
    // event loop runs.
    d.activateWindow();
    d.RadioText()->setChecked(true);
    d.ButtonWeiter()->setFocus();
    d.ButtonWeiter()->click();
    ASSERT_EQ(d.AktuelleSeite(), Seite::SeiteText);
    EXPECT_TRUE(test::RunEventsUntil([&] { return QApplication::focusWidget() == d.TextMemo(); }));
}

TEST_F(DateiSendenDlgTest, FunctionKeysAloneGoToTheMainWindow) {
    TDateiSendenDlg& d = Text("x");
    d.TextMemo()->setFocus();
    d.activateWindow();
    ASSERT_TRUE(test::RunEventsUntil([&] { return QApplication::focusWidget() == d.TextMemo(); }));
    Taste(d.TextMemo(), Qt::Key_F3);
    // Only the plain key is forwarded; the shifted one stays in the wizard.
    Taste(d.TextMemo(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(tasten, (std::vector<int>{Qt::Key_F3}));
}

TEST_F(DateiSendenDlgTest, TemplatesFillTheMailboxTextsAndTheEditorRebuildsTheMenu) {
    TDateiSendenDlg& d = Dateien({Datei("a.bin", 1)});
    d.TextNachherAn()->setChecked(true);
    // Six entries: the templates, a separator at index 4 and the editor entry at the end.
    QMenu* menue = d.VorlagenMenue(1);
    const QList<QAction*> eintraege = menue->actions();
    ASSERT_EQ(eintraege.size(), 6);
    EXPECT_EQ(eintraege[1]->text(), "NNNN");
    EXPECT_TRUE(eintraege[4]->isSeparator());
    EXPECT_EQ(eintraege[5]->text(), "Vorlagen bearbeiten...");
    // The template is inserted with a trailing newline, which turns into the single CR seen at
    // Finish.
    eintraege[2]->trigger();
    EXPECT_EQ(d.TextNachher()->toPlainText(), "/EX\n");

    // The editor's acceptance must rebuild the menu, so a different menu object comes back; the
    // old pointer is only compared, not used.
    Beantworten<QDialog>([](QDialog& editor) { editor.accept(); });
    ASSERT_TRUE(d.VorlagenBearbeiten(1));
    EXPECT_NE(d.VorlagenMenue(1), menue);

    d.Fertigstellen();
    ASSERT_EQ(uebergeben.size(), 1U);
    EXPECT_EQ(uebergeben[0].nachher, "/EX\r");
}

TEST_F(DateiSendenDlgTest, ScreenshotsOfEveryPage) {
    const QString ordner = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    QDir().mkpath(ordner);
    // One queued item, so the screenshots show the queue's list page.
    auto item = std::make_shared<TDateiSenden>(verbindung);
    item->SetAnzeigename("bild.b01");
    verbindung->queue->EnQueue(item);
    TDateiSendenDlg& d = Dateien({Datei("bild.jpg", 100000), Datei("text.txt", 5000)});
    d.RadioProtokoll(2)->setChecked(true);
    d.TextVorherAn()->setChecked(true);
    d.TextVorher()->setPlainText("s rubrik@dl #10 %n (%p/%q)");
    // The file names give the order of the pages: 1 protocol, 2 files, 3 text, 4 parts, 5 PGP.
    EXPECT_TRUE(d.grab().save(ordner + "dateisenden_1_protokoll.png"));
    d.ButtonWeiter()->click();
    d.Teilen()->setChecked(true);
    EXPECT_TRUE(d.grab().save(ordner + "dateisenden_4_teile.png"));
    d.ButtonWeiter()->click();
    EXPECT_TRUE(d.grab().save(ordner + "dateisenden_5_pgp.png"));
    delete dlg.data();

    Oeffnen().Execute(kanal);
    // Added directly instead of through the chooser hook, since the files page only appears when
    // the wizard opens without files.
    dlg->DateienHinzufuegen({Datei("bild.jpg", 1), Datei("text.txt", 1)});
    dlg->ButtonWeiter()->click();
    EXPECT_TRUE(dlg->grab().save(ordner + "dateisenden_2_dateien.png"));
    delete dlg.data();

    TDateiSendenDlg& t = Text("Hallo,\r\n\r\nhier der Text.");
    EXPECT_TRUE(t.grab().save(ordner + "dateisenden_3_text.png"));
}

} // namespace
} // namespace quarn
