// The station window against a real database in a temporary folder, on the offscreen platform.
#include "foundation/DlgMessageU.h"
#include "platform/Codepage.h"
#include "stations/StationenDatenbankU.h"
#include "ui/stationen/StationenDatenbankDlg.h"
#include "ui/stationen/StationenDatenbankEditDlg.h"
#include "ui/stationen/StationenDatenbankPasswortDlg.h"
#include "ui/stationen/StationenDatenbankProgressForm.h"
#include "ui/stationen/StationenListe.h"

#include "support/RunEvents.h"
#include "support/TempDir.h"
#include "support/TestDatenbank.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Screenshots go below the build directory.
const QString kScreenshots = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");

// mkpath also succeeds when the folder already exists. A failed ASSERT only leaves this helper, so
// the calling test goes on.
void Screenshot(QWidget& widget, const char* name) {
    ASSERT_TRUE(QDir().mkpath(kScreenshots));
    EXPECT_TRUE(widget.grab().save(kScreenshots + name)) << name;
}

// Answers the modal windows that come up, in turn, one answer each; keeps the message boxes' texts.
class Antworten {
public:
    // A modal dialog runs its own event loop inside the call under test, which would block the
    // test. A 5 ms timer, which still fires inside that loop, therefore finds each dialog and
    // answers it.
    explicit Antworten(std::deque<std::function<void(QWidget&)>> answers) : answers_(std::move(answers)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Answers each window once: the one answered last is skipped until another comes up.
            // Because last_ is a QPointer, a deleted dialog clears it, so a new one at the same
            // address still counts as new. Once all answers are used, further windows are left
            // alone.
            if (!modal || modal == last_ || answers_.empty()) {
                return;
            }
            last_ = modal;
            // The message text is read before answering, since the answer may close and delete the
            // box.
            if (const auto* box = qobject_cast<TDlgMessage*>(modal)) {
                meldungen.push_back(box->Label()->text());
            }
            // The answer is taken out of the queue before it runs. An answer that opens a nested
            // modal re-enters this handler, which must then see the next answer.
            const auto answer = std::move(answers_.front());
            answers_.pop_front();
            answer(*modal);
        });
        timer_.start(5);
    }
    // Fails the test if fewer windows came than answers were given, and reports how many were left
    // over.
    ~Antworten() { EXPECT_TRUE(answers_.empty()) << answers_.size() << " windows never came"; }
    std::vector<QString> meldungen;

private:
    std::deque<std::function<void(QWidget&)>> answers_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Compares button texts with the '&' accelerator markers removed, so "&Ja" matches "Ja".
std::function<void(QWidget&)> Klicke(const QString& caption) {
    return [caption](QWidget& modal) {
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text().remove('&') == caption) {
                button->click();
                return;
            }
        }
        // With no matching button the failure is recorded and the window closed, so the call under
        // test returns instead of waiting forever.
        ADD_FAILURE() << "no button " << caption.toStdString();
        modal.close();
    };
}

std::function<void(QWidget&)> RufzeichenEingeben(const QString& call) {
    return [call](QWidget& modal) {
        // A reference dynamic_cast throws std::bad_cast if the modal is not the edit dialog.
        auto& dialog = dynamic_cast<TStationenDatenbankEditDlg&>(modal);
        dialog.RufzeichenEdit()->setText(call);
        // Queued: a refusal opens a message box, which the next answer must be free to take.
        QMetaObject::invokeMethod(dialog.OkButton(), &QPushButton::click, Qt::QueuedConnection);
    };
}

// An editor page as the window hosts it, recording what the window asks of it.
class SpionSeite final : public IStationenSeite {
public:
    // Keeps the log by reference, so the log must outlive every page made with it.
    explicit SpionSeite(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // The page widget is a member, so it lives exactly as long as this SpionSeite.
    QWidget* Page() override { return &page_; }
    void LoadStation(const std::string& call) override { log_.push_back(name_ + " load " + call); }
    void Apply() override { log_.push_back(name_ + " apply"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
    QWidget page_;
};

class StationenDlgTest : public ::testing::Test {
protected:
    StationenDlgTest() {
        // One station gets a name and a user password for one of the own calls; a second gets only
        // a name; the third stays bare.
        auto abc = database->CreateEintrag("DL1ABC");
        abc->SetName("Alpha");
        abc->SetPasswort("DB0QRN", TPasswortArt::Benutzer, "geheim", TPasswortMethode::BayCom);
        database->CreateEintrag("DB0ABC")->SetName("Box");
        database->CreateEintrag("OE1XYZ");
    }

    // The environment hands the dialog two own calls, the global rule and a beep counter through
    // lambdas. globaleRegel is read on each call, so a test may change it after opening. An empty
    // seiten leaves the editor slots without hosted pages.
    TStationenDatenbankDlg& Open() {
        TStationenDlgUmgebung umgebung;
        umgebung.eigeneRufzeichen = [] { return std::vector<std::string>{"DB0QRN", "DL9QRN"}; };
        umgebung.globaleRegel = [this] { return globaleRegel; };
        umgebung.piepen = [this] { ++piepser; };
        umgebung.seiten = seiten;
        dlg = std::make_unique<TStationenDatenbankDlg>(*database, std::move(umgebung));
        dlg->show();
        // Activating the window and processing events lets focus reach the station list before the
        // test checks it.
        QApplication::setActiveWindow(dlg.get());
        QApplication::processEvents();
        return *dlg;
    }

    // Finds the row by call. A failed ASSERT leaves only this helper, so the caller goes on with
    // nothing selected.
    void Select(const char* call) {
        const int row = dlg->Liste().Zeile(call);
        ASSERT_GE(row, 0) << call;
        dlg->Auswaehlen(row);
    }

    std::vector<std::string> Namen() const { return dlg->Liste().Namen(); }

    // Member order matters: the temporary folder is built before the database in it and destroyed
    // after it, and dlg, which refers to the database, is declared last and destroyed first.
    test::TempDir dir;
    std::unique_ptr<TStationenDatenbank> database = test::TestDatenbank(dir.path());
    // The global rule the dialog shows greyed; with 2 its combobox reads "ignorieren", as the
    // first test expects.
    int globaleRegel = 2;
    int piepser = 0;
    std::function<std::unique_ptr<IStationenSeite>(TStationenSeite)> seiten;
    std::unique_ptr<TStationenDatenbankDlg> dlg;
};

TEST_F(StationenDlgTest, OpensOnTheFirstStationWithItsValues) {
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Stationen-Datenbank");
    // The list is sorted, so the first row shown is DB0ABC and not the station created first.
    EXPECT_EQ(Namen(), (std::vector<std::string>{"DB0ABC", "DL1ABC", "OE1XYZ"}));
    EXPECT_EQ(dlg->GezeigteStation(), "DB0ABC");
    EXPECT_EQ(dlg->Kopf()->text(), "Einstellungen für DB0ABC:");
    EXPECT_EQ(dlg->NameEdit()->text(), "Box");
    EXPECT_TRUE(dlg->RufzeichenListView()->hasFocus());
    // No station shows its own rule: the global one, greyed.
    EXPECT_FALSE(dlg->FirewallCheckbox()->isChecked());
    EXPECT_FALSE(dlg->FirewallCombobox()->isEnabled());
    EXPECT_EQ(dlg->FirewallCombobox()->currentText(), "ignorieren");
    // The editor slots without their editors are empty, greyed pages.
    for (int index = 2; index < TStationenDatenbankDlg::kSeitenAnzahl; ++index) {
        EXPECT_FALSE(dlg->Seite(index)->isEnabled()) << index;
    }
    EXPECT_TRUE(dlg->Seite(0)->isEnabled());
    Select("DL1ABC");
    dlg->resize(640, 460);
    Screenshot(*dlg, "stationen_allgemein.png");
}

TEST_F(StationenDlgTest, AnEmptyDatabaseIsSaidInTheHeaderWithoutAnEmptyCall) {
    for (const char* call : {"DB0ABC", "DL1ABC", "OE1XYZ"}) {
        ASSERT_TRUE(database->DeleteEintrag(call));
    }
    Open();
    EXPECT_EQ(dlg->Kopf()->text(), QString::fromUtf8("Die Datenbank enthält keine Station."));
    {
        // The braces end the Antworten before the next check, so its destructor verifies that the
        // dialog came and was answered.
        Antworten answers({RufzeichenEingeben("DL1ABC")});
        dlg->Hinzufuegen();
    }
    EXPECT_EQ(dlg->Kopf()->text(), QString::fromUtf8("Einstellungen für DL1ABC:"));
    {
        Antworten answers({Klicke("Ja")});
        dlg->Entfernen();
    }
    EXPECT_EQ(dlg->Kopf()->text(), QString::fromUtf8("Die Datenbank enthält keine Station."));
}

TEST_F(StationenDlgTest, AddingAnExistingCallSelectsItWithItsStreamsIntact) {
    Open();
    {
        // A lower-case call already in the database selects the existing entry instead of creating
        // a second one.
        Antworten answers({RufzeichenEingeben("dl1abc")});
        dlg->Hinzufuegen();
    }
    EXPECT_EQ(Namen().size(), 3u);
    EXPECT_EQ(dlg->GezeigteStation(), "DL1ABC");
    EXPECT_EQ(dlg->NameEdit()->text(), "Alpha");
    // The stored password stream survives, which shows the existing entry was not recreated.
    EXPECT_EQ(database->GetEintrag("DL1ABC")->GetPasswortStream("PUBDB0QRN"), "geheim");
}

TEST_F(StationenDlgTest, AddingAStationMadeElsewhereSinceTheWindowOpenedKeepsItsData) {
    Open();
    // A remote station's "//name" made it meanwhile.
    database->CreateEintrag("DB0ECH")->SetName("Echo");
    {
        Antworten answers({RufzeichenEingeben("DB0ECH")});
        dlg->Hinzufuegen();
    }
    EXPECT_EQ(Namen(), (std::vector<std::string>{"DB0ABC", "DB0ECH", "DL1ABC", "OE1XYZ"}));
    EXPECT_EQ(dlg->GezeigteStation(), "DB0ECH");
    EXPECT_EQ(dlg->NameEdit()->text(), "Echo");
    // The data made elsewhere is kept, not overwritten with an empty entry.
    EXPECT_EQ(database->GetEintrag("DB0ECH")->GetName(), "Echo");
}

TEST_F(StationenDlgTest, ANewCallIsStoredTrimmedInUpperCaseAndAnImpossibleOneIsRefused) {
    Open();
    {
        // Leading and trailing blanks are trimmed and the call is stored in upper case.
        Antworten answers({RufzeichenEingeben(" db0xyz ")});
        dlg->Hinzufuegen();
    }
    EXPECT_EQ(dlg->GezeigteStation(), "DB0XYZ");
    EXPECT_NE(database->GetEintrag("DB0XYZ"), nullptr);
    EXPECT_EQ(dlg->focusWidget(), dlg->RufzeichenListView());

    // Told with the reason, and the dialog stays open with what was typed.
    const std::string lang(40, 'D');
    // One call holds forbidden characters; the other is 40 characters long against a limit of 31.
    const std::pair<std::string, QString> unmoeglich[] = {
        {"DL1/XY:Z", R"(Das Rufzeichen "DL1/XY:Z" darf keines der Zeichen / \ : ! enthalten.)"},
        {lang,
         QString::fromUtf8("Das Rufzeichen \"%1\" ist zu lang: höchstens 31 Zeichen.").arg(lang.c_str())},
    };
    for (const auto& [call, grund] : unmoeglich) {
        const std::vector<std::string> vorher = Namen();
        QString gehalten;
        // The answers are: type the call, confirm the refusal box, then read back what the edit
        // dialog kept and cancel it. That dialog is answered a second time because only the
        // message box in between is the last one answered.
        Antworten answers(
            {RufzeichenEingeben(QString::fromStdString(call)), Klicke("Ok"), [&](QWidget& modal) {
                 auto& dialog = dynamic_cast<TStationenDatenbankEditDlg&>(modal);
                 gehalten = dialog.RufzeichenEdit()->text();
                 dialog.reject();
             }});
        dlg->Hinzufuegen();
        // Exactly one message: the headline, a line break, then the reason.
        EXPECT_EQ(answers.meldungen,
                  std::vector<QString>{
                      QString("Die Station \"%1\" kann nicht angelegt werden.\n").arg(call.c_str()) + grund});
        EXPECT_EQ(gehalten, QString::fromStdString(call));
        EXPECT_EQ(Namen(), vorher) << call;
        // The station shown before the refused attempt is still shown.
        EXPECT_EQ(dlg->GezeigteStation(), "DB0XYZ");
    }
    // Blanks alone cannot be confirmed.
    TStationenDatenbankEditDlg neu;
    neu.RufzeichenEdit()->setText("   ");
    EXPECT_FALSE(neu.OkButton()->isEnabled());
    neu.RufzeichenEdit()->setText("dl1a");
    EXPECT_TRUE(neu.OkButton()->isEnabled());
    neu.show();
    Screenshot(neu, "stationen_neu.png");
}

TEST_F(StationenDlgTest, TheShownStationIsStoredWhenAnotherIsSelected) {
    Open();
    Select("DL1ABC");
    dlg->NameEdit()->setText(QString::fromUtf8("Jürgen"));
    // 20000 characters are more than the notes can hold; the stored notes are cut to exactly
    // kStationNotesLimit.
    dlg->NotizenMemo()->setPlainText(QString(20000, 'n'));
    dlg->TypCombobox()->setCurrentIndex(2);
    // Checking the box gives the station its own rule and enables the combobox.
    dlg->FirewallCheckbox()->click();
    EXPECT_TRUE(dlg->FirewallCombobox()->isEnabled());
    dlg->FirewallCombobox()->setCurrentIndex(2);
    Select("OE1XYZ");
    {
        const auto entry = database->GetEintrag("DL1ABC");
        // The database keeps names in an 8-bit codepage, where ü is the single byte 0xFC.
        EXPECT_EQ(entry->GetName(), "J\xFCrgen");
        EXPECT_EQ(entry->GetNotizen().size(), kStationNotesLimit);
        // Type index 2 is stored as st_box and shown as "Mailbox"; rule index 2 is stored as
        // Reject and shown as "abweisen".
        EXPECT_EQ(entry->GetTyp(), TStationType::st_box);
        EXPECT_EQ(entry->GetFirewall(), TIncomingConnects::Reject);
    }
    Select("DL1ABC");
    EXPECT_TRUE(dlg->FirewallCheckbox()->isChecked());
    EXPECT_EQ(dlg->FirewallCombobox()->currentText(), "abweisen");
    EXPECT_EQ(dlg->TypCombobox()->currentText(), "Mailbox");
    // Off: the station follows the global rule at once, and shows it greyed.
    dlg->FirewallCheckbox()->click();
    // Unchecking writes None at once, without waiting for another selection.
    EXPECT_EQ(database->GetEintrag("DL1ABC")->GetFirewall(), TIncomingConnects::None);
    EXPECT_FALSE(dlg->FirewallCombobox()->isEnabled());
    EXPECT_EQ(dlg->FirewallCombobox()->currentText(), "ignorieren");
    // On again shows the global rule, as the station has none now.
    dlg->FirewallCheckbox()->click();
    EXPECT_EQ(dlg->FirewallCombobox()->currentText(), "ignorieren");
}

// The station is deleted behind the window's back, after its row was listed.
TEST_F(StationenDlgTest, AStationGoneSinceTheListWasMadeBeepsAndStoresNothing) {
    Open();
    ASSERT_TRUE(database->DeleteEintrag("OE1XYZ"));
    Select("OE1XYZ");
    // Each selection of a row whose station is gone beeps once; the counts 1, 2 and 3 below follow
    // the three such selections.
    EXPECT_EQ(piepser, 1);
    EXPECT_FALSE(dlg->HatEintrag());
    EXPECT_FALSE(dlg->Seite(0)->isEnabled());
    EXPECT_FALSE(dlg->Seite(1)->isEnabled());
    dlg->NameEdit()->setText("Geist");
    Select("DL1ABC");
    // The name typed while no entry was shown must not create the station.
    EXPECT_EQ(database->GetEintrag("OE1XYZ"), nullptr);
    EXPECT_TRUE(dlg->Seite(0)->isEnabled());
    // Made again under its row, it is shown; removed elsewhere once more, only its row is left to go.
    Select("OE1XYZ");
    {
        Antworten answers({RufzeichenEingeben("OE1XYZ")});
        dlg->Hinzufuegen();
    }
    EXPECT_TRUE(dlg->HatEintrag());
    EXPECT_TRUE(dlg->Seite(0)->isEnabled());
    // The second beep comes from selecting the still-missing row before adding it again; the add
    // itself does not beep.
    EXPECT_EQ(piepser, 2);
    Select("DL1ABC");
    ASSERT_TRUE(database->DeleteEintrag("OE1XYZ"));
    Select("OE1XYZ");
    {
        Antworten answers({Klicke("Ja")});
        dlg->Entfernen();
    }
    EXPECT_EQ(piepser, 3);
    // Removing the row of a station already gone only drops the row.
    EXPECT_EQ(Namen(), (std::vector<std::string>{"DB0ABC", "DL1ABC"}));
}

TEST_F(StationenDlgTest, AStationAConnectionHoldsIsKeptUntilItIsReleased) {
    Open();
    Select("DL1ABC");
    // Holding a shared pointer to the entry keeps it in use, as a connection would.
    auto gehalten = database->GetEintrag("DL1ABC");
    {
        Antworten answers({Klicke("Ja")});
        dlg->Entfernen();
        // The question is asked, but the removal is then refused with a beep while the entry is
        // still held, and the row stays selected.
        EXPECT_EQ(answers.meldungen, std::vector<QString>{"Station wirklich entfernen?"});
    }
    EXPECT_EQ(piepser, 1);
    EXPECT_EQ(Namen().size(), 3u);
    EXPECT_EQ(dlg->GezeigteStation(), "DL1ABC");
    EXPECT_TRUE(dlg->HatEintrag());
    gehalten.reset();
    {
        Antworten answers({Klicke("Ja")});
        dlg->Entfernen();
    }
    EXPECT_EQ(Namen(), (std::vector<std::string>{"DB0ABC", "OE1XYZ"}));
    // With the entry released the removal goes through, and the next row is shown.
    EXPECT_EQ(dlg->GezeigteStation(), "OE1XYZ");
    EXPECT_EQ(database->GetEintrag("DL1ABC"), nullptr);
    // The last row goes: its predecessor is shown.
    {
        Antworten answers({Klicke("Ja")});
        dlg->Entfernen();
    }
    EXPECT_EQ(dlg->GezeigteStation(), "DB0ABC");
}

TEST_F(StationenDlgTest, PasswordsAreAddedEditedAndRemovedAndNeverShownInTheList) {
    Open();
    Select("DL1ABC");
    QTreeWidget& liste = *dlg->PasswortListview();
    ASSERT_EQ(liste.topLevelItemCount(), 1);
    EXPECT_EQ(liste.topLevelItem(0)->text(0), "DB0QRN");
    EXPECT_EQ(liste.topLevelItem(0)->text(1), "Benutzer");
    // Columns: own call, kind, method; the password itself appears in none of them.
    EXPECT_EQ(liste.topLevelItem(0)->text(2), "BayCom");

    // In the add dialog, the own call defaults to the first own call and OK stays disabled until a
    // password is entered.
    const auto hinzufuegen = [](QWidget& modal) {
        auto& dialog = dynamic_cast<TStationenDatenbankPasswortDlg&>(modal);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Passwort hinzufügen..."));
        EXPECT_EQ(dialog.MyCallCombo()->currentText(), "DB0QRN");
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Index 1 is the second own call, DL9QRN.
        dialog.MyCallCombo()->setCurrentIndex(1);
        dialog.SetArt(TPasswortArt::Sysop);
        dialog.SetVerfahren(TPasswortMethode::DieBox);
        dialog.PasswortMemo()->setPlainText("zweites");
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.OkButton()->click();
    };
    {
        Antworten answers({hinzufuegen});
        dlg->PasswortHinzufuegen();
    }
    // The stream name is P, a letter for the kind, a letter for the method, then the own call:
    // Benutzer/BayCom gives PUB, Sysop/DieBox PSD and Sysop/MD5 PSM.
    EXPECT_EQ(database->GetEintrag("DL1ABC")->GetPasswortStream("PSDDL9QRN"), "zweites");
    ASSERT_EQ(liste.topLevelItemCount(), 2);
    for (int row = 0; row < liste.topLevelItemCount(); ++row) {
        for (int column = 0; column < liste.columnCount(); ++column) {
            EXPECT_FALSE(liste.topLevelItem(row)->text(column).contains("geheim"));
            EXPECT_FALSE(liste.topLevelItem(row)->text(column).contains("zweites"));
        }
    }

    // Edited to another kind and method: moved to its new stream.
    liste.setCurrentItem(liste.findItems("DB0QRN", Qt::MatchExactly).front());
    const auto bearbeiten = [](QWidget& modal) {
        auto& dialog = dynamic_cast<TStationenDatenbankPasswortDlg&>(modal);
        EXPECT_EQ(dialog.windowTitle(), "Passwort bearbeiten...");
        // When editing, the own call cannot be changed.
        EXPECT_FALSE(dialog.MyCallCombo()->isEnabled());
        EXPECT_EQ(dialog.MyCallCombo()->currentText(), "DB0QRN");
        EXPECT_EQ(dialog.PasswortMemo()->toPlainText(), "geheim");
        dialog.SetArt(TPasswortArt::Sysop);
        dialog.SetVerfahren(TPasswortMethode::MD5);
        dialog.show();
        Screenshot(dialog, "stationen_passwort.png");
        dialog.OkButton()->click();
    };
    {
        Antworten answers({bearbeiten});
        dlg->PasswortBearbeiten();
    }
    {
        const auto entry = database->GetEintrag("DL1ABC");
        std::vector<std::string> streams;
        database->GetPasswortListe(*entry, streams);
        // Sorted so the comparison does not depend on the order in which the database lists the
        // streams.
        std::sort(streams.begin(), streams.end());
        // The edited password moved from PUBDB0QRN to PSMDB0QRN; no stream is left under its old
        // name.
        EXPECT_EQ(streams, (std::vector<std::string>{"PSDDL9QRN", "PSMDB0QRN"}));
        EXPECT_EQ(entry->GetPasswortStream("PSMDB0QRN"), "geheim");
    }
    dlg->Seiten()->setCurrentIndex(1);
    Screenshot(*dlg, "stationen_passwoerter.png");

    // An own call no stream can be named after is told with its reason; the dialog keeps what was typed.
    const auto unmoeglich = [](QWidget& modal) {
        auto& dialog = dynamic_cast<TStationenDatenbankPasswortDlg&>(modal);
        dialog.MyCallCombo()->setEditText("DL1/XY:Z");
        dialog.PasswortMemo()->setPlainText("x");
        // Queued for the same reason as in RufzeichenEingeben: the refusal box must be free to
        // open after this answer returns.
        QMetaObject::invokeMethod(dialog.OkButton(), &QPushButton::click, Qt::QueuedConnection);
    };
    const auto nochOffen = [](QWidget& modal) {
        auto& dialog = dynamic_cast<TStationenDatenbankPasswortDlg&>(modal);
        EXPECT_EQ(dialog.MyCallCombo()->currentText(), "DL1/XY:Z");
        EXPECT_EQ(dialog.PasswortMemo()->toPlainText(), "x");
        dialog.reject();
    };
    {
        Antworten answers({unmoeglich, Klicke("Ok"), nochOffen});
        dlg->PasswortHinzufuegen();
        EXPECT_EQ(
            answers.meldungen,
            std::vector<QString>{"Das Passwort konnte nicht gespeichert werden.\n"
                                 R"(Das Rufzeichen "DL1/XY:Z" darf keines der Zeichen / \ : ! enthalten.)"});
    }
    // The refused password adds no row.
    EXPECT_EQ(liste.topLevelItemCount(), 2);

    liste.setCurrentItem(liste.findItems("DL9QRN", Qt::MatchExactly).front());
    // Removing a password asks nothing; the row left is the edited Sysop entry.
    dlg->PasswortEntfernen();
    ASSERT_EQ(liste.topLevelItemCount(), 1);
    EXPECT_EQ(liste.topLevelItem(0)->text(1), "Sysop");
}

TEST_F(StationenDlgTest, TheListsKeysAndThePageKeys) {
    Open();
    QListView& list = *dlg->RufzeichenListView();
    list.setFocus();
    // F2 has no action in the list and only beeps.
    QTest::keyClick(&list, Qt::Key_F2);
    EXPECT_EQ(piepser, 1);
    {
        Antworten answers({[](QWidget& modal) {
            EXPECT_EQ(modal.windowTitle(), "Neues Rufzeichen...");
            dynamic_cast<QDialog&>(modal).reject();
        }});
        // Insert opens the new-call dialog, which is cancelled here.
        QTest::keyClick(&list, Qt::Key_Insert);
    }
    {
        Antworten answers({Klicke("Nein")});
        // Delete asks first; "Nein" keeps all three stations.
        QTest::keyClick(&list, Qt::Key_Delete);
        EXPECT_EQ(answers.meldungen, std::vector<QString>{"Station wirklich entfernen?"});
    }
    EXPECT_EQ(Namen().size(), 3u);

    // Typing searches from the current row and wraps to the top.
    Select("OE1XYZ");
    // The search starts from OE1XYZ, finds no later row starting with D and wraps to the top.
    QTest::keyClick(&list, Qt::Key_D);
    EXPECT_EQ(dlg->GezeigteStation(), "DB0ABC");
    QTest::keyClick(&list, Qt::Key_L);
    EXPECT_EQ(dlg->GezeigteStation(), "DL1ABC");

    // The modal dialogs above moved the active window away, and the Ctrl+Tab keys act only in the
    // active window.
    QApplication::setActiveWindow(dlg.get());
    QTabWidget& seiten = *dlg->Seiten();
    seiten.setCurrentIndex(TStationenDatenbankDlg::kSeitenAnzahl - 1);
    // Ctrl+Tab from the last page wraps to the first; Ctrl+Shift+Backtab from the first wraps to
    // the last, then steps back one.
    QTest::keyClick(&list, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(seiten.currentIndex(), 0);
    QTest::keyClick(&list, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(seiten.currentIndex(), TStationenDatenbankDlg::kSeitenAnzahl - 1);
    QTest::keyClick(&list, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(seiten.currentIndex(), TStationenDatenbankDlg::kSeitenAnzahl - 2);
    // The notes keep no Ctrl+Tab for themselves.
    seiten.setCurrentIndex(0);
    dlg->NotizenMemo()->setFocus();
    // Ctrl+Tab in the notes switches the page and inserts no tab character.
    QTest::keyClick(dlg->NotizenMemo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(seiten.currentIndex(), 1);
    EXPECT_EQ(dlg->NotizenMemo()->toPlainText(), "");
}

TEST_F(StationenDlgTest, HostedPagesLoadEachStationAndStoreBeforeItIsLeft) {
    std::vector<std::string> log;
    seiten = [&log](TStationenSeite slot) -> std::unique_ptr<IStationenSeite> {
        const char* names[] = {"texte", "fernsteuerung", "klaenge"};
        // Indexes names by slot value, so the three slots must cast to 0, 1 and 2.
        return std::make_unique<SpionSeite>(log, names[static_cast<int>(slot)]);
    };
    Open();
    EXPECT_TRUE(dlg->Seite(2)->isEnabled());
    log.clear();
    Select("DL1ABC");
    // Leaving a station applies all three pages, klaenge first. Loading the new one runs in slot
    // order.
    EXPECT_EQ(log, (std::vector<std::string>{"klaenge apply", "texte apply", "fernsteuerung apply",
                                             "texte load DL1ABC", "fernsteuerung load DL1ABC",
                                             "klaenge load DL1ABC"}));
    log.clear();
    // Closing applies the pages in the same order, and the window is then hidden.
    dlg->Schliessen();
    EXPECT_EQ(log, (std::vector<std::string>{"klaenge apply", "texte apply", "fernsteuerung apply"}));
    EXPECT_FALSE(dlg->isVisible());
}

TEST(StationenProgressForm, StandsCentredOnTheScreenWhileItsOwnerIsHidden) {
    QWidget owner;
    TStationenDatenbankProgressForm form(&owner);
    form.Zeigen();
    EXPECT_TRUE(form.isVisible());
    // A fixed size, centred on the primary screen within 2 pixels, since its hidden owner gives no
    // position to centre on.
    EXPECT_EQ(form.size(), QSize(285, 49));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_EQ(form.Text(), QString::fromUtf8("Überprüfe und repariere Datenbank..."));
    Screenshot(form, "stationen_pruefung.png");
}

} // namespace
} // namespace quarn
