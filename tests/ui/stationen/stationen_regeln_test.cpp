// The station window's rules without a window: the stored values of its controls, the call of a new
// station, the prefix search and the order of a password's change.
#include "platform/Codepage.h"
#include "stations/StationenDatenbankU.h"
#include "ui/stationen/StationenListe.h"
#include "ui/stationen/StationenRegeln.h"

#include "support/TempDir.h"
#include "support/TestDatenbank.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Each case pairs a combo-box row with the station type TypAusAuswahl must return; rows 9 and -1
// lie outside the choices and must fall back to st_unknown, as row 0 does.
TEST(StationenRegeln, ControlsTurnIntoTheStoredKindAndRule) {
    const struct {
        int row;
        TStationType kind;
    } kinds[] = {{0, TStationType::st_unknown},
                 {2, TStationType::st_box},
                 {5, TStationType::st_cluster},
                 {9, TStationType::st_unknown},
                 {-1, TStationType::st_unknown}};
    for (const auto& c : kinds) {
        EXPECT_EQ(TypAusAuswahl(c.row), c.kind) << c.row;
    }
    // With the firewall box off, the row is ignored and the rule is always None; with it on, rows
    // 0 and 2 give Accept and Reject, while row 3 and the empty selection -1 give None.
    const struct {
        bool firewall;
        int row;
        TIncomingConnects rule;
    } rules[] = {{false, 2, TIncomingConnects::None},
                 {true, 0, TIncomingConnects::Accept},
                 {true, 2, TIncomingConnects::Reject},
                 {true, 3, TIncomingConnects::None},
                 {true, -1, TIncomingConnects::None}};
    for (const auto& c : rules) {
        EXPECT_EQ(RegelAusAuswahl(c.firewall, c.row), c.rule) << c.firewall << " " << c.row;
    }
}

// With no rule of its own, the shown row follows the second argument (3 gives row 2) and
// eigeneRegel is false; an own rule such as Ignore is shown as itself, in row 1, whatever the
// global value.
TEST(StationenRegeln, AStationWithoutItsOwnRuleShowsTheGlobalOne) {
    EXPECT_EQ(FirewallAnzeige(TIncomingConnects::None, 3).eigeneRegel, false);
    EXPECT_EQ(FirewallAnzeige(TIncomingConnects::None, 3).zeile, 2);
    EXPECT_EQ(FirewallAnzeige(TIncomingConnects::Ignore, 3).eigeneRegel, true);
    EXPECT_EQ(FirewallAnzeige(TIncomingConnects::Ignore, 3).zeile, 1);
    // A stored byte outside the rules counts as none.
    EXPECT_EQ(FirewallAnzeige(static_cast<TIncomingConnects>(7), 1).eigeneRegel, false);
}

// Line breaks become CR LF on storing and plain LF on showing, a 20000-character note is cut to
// kNotizenMax, and non-ASCII letters are stored as one code-page byte each rather than two UTF-8
// bytes.
TEST(StationenRegeln, NotesAreStoredWithCrLfCutTo16384AndShownBack) {
    EXPECT_EQ(NotizenZumSpeichern("erste\nzweite"), "erste\r\nzweite");
    EXPECT_EQ(NotizenZumZeigen("erste\r\nzweite"), "erste\nzweite");
    EXPECT_EQ(NotizenZumSpeichern(QString(20000, 'n')).size(), kNotizenMax);
    // The literal is split because a hex escape swallows every hex digit after it, so "\xDFe"
    // would be read as one escape and lose the final 'e'.
    EXPECT_EQ(NotizenZumSpeichern(QString::fromUtf8("Grüße")), "Gr\xFC\xDF"
                                                               "e");
}

// Spaces around the call are dropped and letters upper-cased, an SSID suffix such as -5 is kept,
// and a call that is empty after trimming yields nullopt instead of an empty string.
TEST(StationenRegeln, ANewCallIsTrimmedAndUpperCasedAndBlanksAreNone) {
    EXPECT_EQ(NeuesRufzeichen(" db0xyz "), std::optional<std::string>("DB0XYZ"));
    EXPECT_EQ(NeuesRufzeichen("dl1abc-5"), std::optional<std::string>("DL1ABC-5"));
    EXPECT_EQ(NeuesRufzeichen("   "), std::nullopt);
    EXPECT_EQ(NeuesRufzeichen(""), std::nullopt);
}

// The names are sorted, and the search starts at the start row itself and wraps: "dl" from row 3
// finds DL2XYZ in place, from row 4 it wraps past OE1AAA back to row 2, and "db" from 4 wraps to
// 0; an empty prefix, one longer than every name, or an empty list gives -1.
TEST(StationenRegeln, ThePrefixSearchIgnoresCaseAndWrapsFromTheStartRow) {
    const std::vector<std::string> names = {"DB0ABC", "DB0ECH", "DL1ABC", "DL2XYZ", "OE1AAA"};
    const struct {
        const char* prefix;
        int start;
        int row;
    } cases[] = {{"dl", 0, 2}, {"dl", 3, 3}, {"dl", 4, 2}, {"db0e", 0, 1},    {"o", 0, 4},
                 {"db", 4, 0}, {"x", 0, -1}, {"", 0, -1},  {"dl2xyz1", 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(StationSuchen(names, c.prefix, c.start), c.row) << c.prefix << " from " << c.start;
    }
    EXPECT_EQ(StationSuchen({}, "D", 0), -1);
}

// The constructor sorts its names, Einfuegen returns the sorted row of the call and a second
// insert of the same call returns its existing row without adding one, Zeile gives -1 for an
// absent call, and Entfernen takes a row number.
TEST(StationenRegeln, TheListKeepsItsOrderWhenStationsComeAndGo) {
    TStationenListe liste({"DL1ABC", "DB0ABC"});
    EXPECT_EQ(liste.Namen(), (std::vector<std::string>{"DB0ABC", "DL1ABC"}));
    EXPECT_EQ(liste.Einfuegen("DC0XX"), 1);
    EXPECT_EQ(liste.Einfuegen("DC0XX"), 1);
    EXPECT_EQ(liste.rowCount(), 3);
    EXPECT_EQ(liste.Zeile("DL1ABC"), 2);
    EXPECT_EQ(liste.Zeile("DL9"), -1);
    liste.Entfernen(0);
    EXPECT_EQ(liste.Namen(), (std::vector<std::string>{"DC0XX", "DL1ABC"}));
}

// A real entry whose password writes can be made to fail, as a full disk or a broken file would.
class SchreibsperreEintrag final : public IStationenDatenbankEintrag {
public:
    // Every call is passed on to the wrapped entry; only SetPasswort can be held back.
    explicit SchreibsperreEintrag(std::shared_ptr<IStationenDatenbankEintrag> inner)
        : inner_(std::move(inner)) {}
    // While true, SetPasswort drops the write; all other setters, and every delete, still reach
    // the inner entry.
    bool sperren = false;

    std::string GetRufzeichen() const override { return inner_->GetRufzeichen(); }
    void SetName(std::string_view v) override { inner_->SetName(v); }
    std::string GetName() const override { return inner_->GetName(); }
    void SetNotizen(std::string_view v) override { inner_->SetNotizen(v); }
    std::string GetNotizen() const override { return inner_->GetNotizen(); }
    void SetTyp(TStationType v) override { inner_->SetTyp(v); }
    TStationType GetTyp() const override { return inner_->GetTyp(); }
    void SetFirewall(TIncomingConnects v) override { inner_->SetFirewall(v); }
    TIncomingConnects GetFirewall() const override { return inner_->GetFirewall(); }
    void SetPasswort(std::string_view call, TPasswortArt kind, std::string_view pw,
                     TPasswortMethode m) override {
        // The skipped write neither throws nor returns a value, so the inner entry just keeps
        // whatever stream it held before.
        if (!sperren) {
            inner_->SetPasswort(call, kind, pw, m);
        }
    }
    std::string GetPasswort(std::string_view call, TPasswortArt kind, TPasswortMethode m) const override {
        return inner_->GetPasswort(call, kind, m);
    }
    std::string GetPasswortStream(std::string_view name) const override {
        return inner_->GetPasswortStream(name);
    }
    void DeleteStream(std::string_view name) override { inner_->DeleteStream(name); }
    std::shared_ptr<IStorage> GetStorage() const override { return inner_->GetStorage(); }
    void SetStorage(std::shared_ptr<IStorage> s) override { inner_->SetStorage(std::move(s)); }
    void GetSoundEvent(int e, int& s, int& a, std::string& f) const override {
        inner_->GetSoundEvent(e, s, a, f);
    }
    bool SetSoundEvent(int e, int s, int a, std::string_view f) override {
        return inner_->SetSoundEvent(e, s, a, f);
    }
    void DeleteSoundEvent(int e) override { inner_->DeleteSoundEvent(e); }
    void GetText(int k, std::string& t, bool& g) const override { inner_->GetText(k, t, g); }
    bool SetText(int k, std::string_view t, bool g) override { return inner_->SetText(k, t, g); }
    void DeleteText(int k) override { inner_->DeleteText(k); }
    bool GetRemoteCommand(std::string_view n, bool& a) const override {
        return inner_->GetRemoteCommand(n, a);
    }
    void SetRemoteCommand(std::string_view n, bool a) override { inner_->SetRemoteCommand(n, a); }
    void DeleteRemoteCommand(std::string_view n) override { inner_->DeleteRemoteCommand(n); }

private:
    // Shares ownership of the real entry that the database created.
    std::shared_ptr<IStationenDatenbankEintrag> inner_;
};

// What the database file cannot name is told with its reason, for a station and for its password streams.
TEST(NamenEinwandTest, NamesTheCharacterOrTheLengthAtFault) {
    // Twenty-nine characters: the same call passes as a bare element name but fails once the PUB
    // prefix makes the element 32 characters long, so the length objection is judged on the
    // element.
    const std::string lang(29, 'A');
    const struct {
        std::string call;
        std::string element;
        QString einwand;
    } faelle[] = {
        {"DL1ABC", "DL1ABC", ""},
        {"DL1ABC", "PUBDL1ABC", ""},
        {"DL1/XY:Z", "PUBDL1/XY:Z",
         R"(Das Rufzeichen "DL1/XY:Z" darf keines der Zeichen / \ : ! enthalten.)"},
        {"A!B", "A!B", R"(Das Rufzeichen "A!B" darf keines der Zeichen / \ : ! enthalten.)"},
        {lang, "PUB" + lang,
         QString::fromUtf8("Das Rufzeichen \"%1\" ist zu lang: höchstens 28 Zeichen.")
             .arg(QString::fromStdString(lang))},
        {lang, lang, ""},
    };
    // An empty einwand means NamenEinwand has nothing against the pair.
    for (const auto& fall : faelle) {
        EXPECT_EQ(NamenEinwand(fall.call, fall.element), fall.einwand) << fall.element;
    }
}

// Members are initialised in declaration order, so the temporary directory exists before the
// database opens in it and the database before the entry is created from it; each test gets a
// fresh set.
class PasswortSpeichernTest : public ::testing::Test {
protected:
    // Names of all password streams the database holds for the wrapped entry.
    std::vector<std::string> Streams() {
        std::vector<std::string> list;
        database->GetPasswortListe(entry, list);
        return list;
    }

    test::TempDir dir;
    std::unique_ptr<TStationenDatenbank> database = test::TestDatenbank(dir.path());
    SchreibsperreEintrag entry{database->CreateEintrag("DB0ABC")};
};

// A user password saved with BayCom lives in PUBDL1ABC; saving it as a Sysop MD5 password must
// write PSMDL1ABC and remove the old stream, leaving exactly one, and an empty result means
// success.
TEST_F(PasswortSpeichernTest, AnEditedKindAndMethodMoveThePasswordToItsNewStream) {
    entry.SetPasswort("DL1ABC", TPasswortArt::Benutzer, "geheim", TPasswortMethode::BayCom);
    ASSERT_EQ(
        PasswortSpeichern(entry, "PUBDL1ABC", "DL1ABC", TPasswortArt::Sysop, "neu", TPasswortMethode::MD5),
        "");
    EXPECT_EQ(Streams(), std::vector<std::string>{"PSMDL1ABC"});
    EXPECT_EQ(entry.GetPasswortStream("PSMDL1ABC"), "neu");
    // Same stream: written in place, nothing removed.
    ASSERT_EQ(
        PasswortSpeichern(entry, "PSMDL1ABC", "DL1ABC", TPasswortArt::Sysop, "neuer", TPasswortMethode::MD5),
        "");
    EXPECT_EQ(entry.GetPasswortStream("PSMDL1ABC"), "neuer");
}

// With writes blocked, PasswortSpeichern must report the refusal and leave the old stream and its
// password untouched, so the old stream is not removed before the new write has been seen to
// succeed.
TEST_F(PasswortSpeichernTest, AFailedWriteKeepsTheOldPassword) {
    entry.SetPasswort("DL1ABC", TPasswortArt::Benutzer, "geheim", TPasswortMethode::BayCom);
    entry.sperren = true;
    EXPECT_EQ(
        PasswortSpeichern(entry, "PUBDL1ABC", "DL1ABC", TPasswortArt::Sysop, "neu", TPasswortMethode::MD5),
        QString::fromUtf8("Die Stationen-Datenbank nimmt keine Änderung an."));
    EXPECT_EQ(Streams(), std::vector<std::string>{"PUBDL1ABC"});
    EXPECT_EQ(entry.GetPasswortStream("PUBDL1ABC"), "geheim");
    // An own call no stream name can hold fails the same way on a working entry.
    entry.sperren = false;
    // A call containing a slash is refused with the same text NamenEinwand gives, and the stored
    // password again survives.
    EXPECT_EQ(
        PasswortSpeichern(entry, "PUBDL1ABC", "DL1/ABC", TPasswortArt::Sysop, "neu", TPasswortMethode::MD5),
        R"(Das Rufzeichen "DL1/ABC" darf keines der Zeichen / \ : ! enthalten.)");
    EXPECT_EQ(entry.GetPasswortStream("PUBDL1ABC"), "geheim");
}

} // namespace
} // namespace quarn
