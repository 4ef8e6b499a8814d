// The main window's start and end order, followed through a recording stand-in for the program's parts.
#include "foundation/StartupU.h"
#include "ui/HauptAblauf.h"
#include "ui/HauptTeile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Maps each part to the text logged for it; "?" covers any value outside the listed ones.
const char* Name(THauptTeil teil) {
    switch (teil) {
    case THauptTeil::Klaenge:
        return "Klaenge";
    case THauptTeil::Texte:
        return "Texte";
    case THauptTeil::RemoteCommands:
        return "RemoteCommands";
    case THauptTeil::ConnectionsList:
        return "ConnectionsList";
    case THauptTeil::MyCalls:
        return "MyCalls";
    case THauptTeil::Kanaele:
        return "Kanaele";
    case THauptTeil::Geraete:
        return "Geraete";
    case THauptTeil::Automation:
        return "Automation";
    }
    return "?";
}

// Records every call; fails where told to.
class RecordingTeile : public IHauptTeile {
public:
    // One entry per call, in call order; freeing steps carry a "~" prefix.
    std::vector<std::string> log;
    // Returned by ConfigErzeugen and overwritten by SetDirty. Start writes Dirty=1 right after
    // reading it, so VorherDirty must come from the value read first.
    bool dirtyGespeichert = false; // the configuration's Dirty, as the next start finds it
    bool forceCheck = false;
    bool schriftFehlt = false;
    bool datenbankFehlt = false;
    // Holds "~"-prefixed step names. The step is logged before it throws, so the log still shows
    // that it ran.
    std::set<std::string> werfen; // Freigeben steps that raise
    std::vector<QString> meldungen;

    bool ConfigErzeugen() override {
        log.push_back("Config");
        return dirtyGespeichert;
    }
    void SetDirty(bool dirty) override {
        log.push_back(dirty ? "Dirty=1" : "Dirty=0");
        dirtyGespeichert = dirty;
    }
    bool ForceDatabaseCheck() const override { return forceCheck; }
    void ClearForceDatabaseCheck() override { log.push_back("ForceCheck=0"); }
    void ConfigFreigeben() override { log.push_back("~Config"); }
    void DropTargetRegistrieren() override { log.push_back("Drop"); }
    void DropTargetWiderrufen() override { log.push_back("~Drop"); }
    void FensterPositionLaden() override { log.push_back("Position"); }
    void SplashOeffnen() override { log.push_back("Splash"); }
    void SplashStatus(const QString& text) override { log.push_back("Splash: " + text.toStdString()); }
    void SplashSchliessen(bool verzoegert) override {
        log.push_back(verzoegert ? "~Splash later" : "~Splash");
    }
    void Erzeugen(THauptTeil teil) override { log.push_back(Name(teil)); }
    void Freigeben(THauptTeil teil) override {
        const std::string name = std::string("~") + Name(teil);
        log.push_back(name);
        if (werfen.contains(name)) {
            throw std::runtime_error("kaputt");
        }
    }
    // Returns false when the font is marked missing; the sequence then ends the start.
    bool SchriftLaden() override {
        log.push_back("Schrift");
        return !schriftFehlt;
    }
    QString SchriftDatei() const override { return "quarn.fon"; }
    void SchriftEntladen() override { log.push_back("~Schrift"); }
    // Logs which kind of open was asked for, then throws if the database is marked missing.
    void DatenbankOeffnen(bool pruefen) override {
        log.push_back(pruefen ? "Datenbank pruefen" : "Datenbank");
        if (datenbankFehlt) {
            throw std::runtime_error("gesperrt");
        }
    }
    void DatenbankFreigeben() override {
        log.push_back("~Datenbank");
        if (werfen.contains("~Datenbank")) {
            throw std::runtime_error("voll");
        }
    }
    void ErsteSchritteZeigen() override { log.push_back("ErsteSchritte"); }
    void ErsteSchritteFreigeben() override { log.push_back("~ErsteSchritte"); }
    void EndKlang() override { log.push_back("EndKlang"); }
    void LayoutSpeichern() override { log.push_back("Layout"); }
    void QuitEventSetzen() override { log.push_back("Quit"); }
    void Melden(const QString& text) override {
        log.push_back("Melden");
        meldungen.push_back(text);
    }
};

// The freeing order after EndKlang and Layout. The quit event is set between freeing the devices
// and freeing the channels.
const std::vector<std::string> kEnde{
    "~ErsteSchritte", "~Drop",  "~Automation",     "~Geraete",         "Quit",     "~Kanaele", "~MyCalls",
    "~Datenbank",     "~Texte", "~RemoteCommands", "~ConnectionsList", "~Klaenge",
};

// The log's tail from the first occurrence of from; empty if it never occurs, because find then
// returns end.
std::vector<std::string> Ab(const std::vector<std::string>& log, const std::string& from) {
    const auto it = std::find(log.begin(), log.end(), from);
    return {it, log.end()};
}

TEST(HauptAblauf, NormalRunBuildsInOrderAndEndsOnceClean) {
    RecordingTeile teile;
    {
        THauptAblauf ablauf(teile);
        ablauf.Start(true);
        EXPECT_THAT(teile.log,
                    ElementsAre("Config", "Dirty=1", "Drop", "Position", "Splash", "Klaenge", "Texte",
                                "RemoteCommands", "ConnectionsList", "Splash: Initialisiere Schriften...",
                                "Schrift", "MyCalls", "Splash: Initialisiere Datenbank...", "Datenbank",
                                "ForceCheck=0", "Splash: Initialisiere Kanäle...", "Kanaele",
                                "Splash: Initialisiere Geräte...", "Geraete", "Automation", "Splash: Bereit.",
                                "~Splash later", "ErsteSchritte"));
        // Cleared so that only the end's calls are compared below.
        teile.log.clear();
        // The session's end, then the window's destruction: the parts are freed once.
        ablauf.Ende();
        // The second call adds nothing: the expected log lists each freeing step once.
        ablauf.Ende();
    }
    std::vector<std::string> erwartet{"EndKlang", "Layout"};
    erwartet.insert(erwartet.end(), kEnde.begin(), kEnde.end());
    // Only a clean end writes Dirty=0; the configuration is freed after it, and the font is
    // unloaded last.
    erwartet.insert(erwartet.end(), {"Dirty=0", "~Config", "~Schrift"});
    EXPECT_EQ(teile.log, erwartet);
    EXPECT_FALSE(teile.dirtyGespeichert);
}

// All four combinations. The check runs exactly when the stored Dirty or the forced check is set;
// for example dirty=false and force=true logs "Datenbank pruefen".
TEST(HauptAblauf, DirtyOrForcedCheckRebuildsTheDatabase) {
    for (const bool dirty : {false, true}) {
        for (const bool force : {false, true}) {
            RecordingTeile teile;
            teile.dirtyGespeichert = dirty;
            teile.forceCheck = force;
            THauptAblauf ablauf(teile);
            ablauf.Start(false);
            const bool pruefen =
                std::find(teile.log.begin(), teile.log.end(), "Datenbank pruefen") != teile.log.end();
            EXPECT_EQ(pruefen, dirty || force);
            EXPECT_EQ(ablauf.VorherDirty(), dirty);
        }
    }
}

// A font that fails to load raises EProgrammEnde out of Start, with one message for the operator.
TEST(HauptAblauf, AMissingFontEndsBeforeTheLoopAndKeepsDirty) {
    RecordingTeile teile;
    teile.schriftFehlt = true;
    THauptAblauf ablauf(teile);
    EXPECT_THROW(ablauf.Start(true), EProgrammEnde);
    EXPECT_TRUE(ablauf.InitFehler());
    EXPECT_TRUE(ablauf.Beendet());
    ASSERT_EQ(teile.meldungen.size(), 1U);
    EXPECT_THAT(teile.meldungen[0].toStdString(),
                HasSubstr("Die erforderliche Datei \"quarn.fon\" kann nicht geladen werden."));
    // The splash goes before the message; nothing after the failing step was built.
    const std::vector<std::string> ende = Ab(teile.log, "~Splash");
    // ende[0] is "~Splash" itself, so ende[1] must be the message.
    ASSERT_GE(ende.size(), 2U);
    EXPECT_EQ(ende[1], "Melden");
    EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "Kanaele"), 0);
    EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "MyCalls"), 0);
    // No end sound, no saved layout, Dirty left set: the next start checks the database.
    EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "EndKlang"), 0);
    EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "Layout"), 0);
    EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "Dirty=0"), 0);
    EXPECT_TRUE(teile.dirtyGespeichert);
    // The font is unloaded even on this path, as the last step; the later Ende adds nothing after
    // it.
    EXPECT_EQ(teile.log.back(), "~Schrift");
    ablauf.Ende();
    EXPECT_EQ(teile.log.back(), "~Schrift");
}

// A database that fails to open is reported, not thrown out of Start, with and without a forced
// check.
TEST(HauptAblauf, ADatabaseThatCannotBeOpenedIsToldAndTheProgramRunsWithoutIt) {
    for (const bool force : {false, true}) {
        RecordingTeile teile;
        teile.datenbankFehlt = true;
        teile.forceCheck = force;
        THauptAblauf ablauf(teile);
        ASSERT_NO_THROW(ablauf.Start(true));
        EXPECT_FALSE(ablauf.InitFehler());
        ASSERT_EQ(teile.meldungen.size(), 1U);
        EXPECT_THAT(teile.meldungen[0].toStdString(),
                    HasSubstr("Fehler beim Öffnen der Datenbank. (gesperrt)"));
        // Told without the splash in front of it; the rest is built as always.
        const std::vector<std::string> ab = Ab(teile.log, "~Splash");
        ASSERT_GE(ab.size(), 2U);
        EXPECT_EQ(ab[1], "Melden");
        for (const char* teil : {"Kanaele", "Geraete", "Automation", "ErsteSchritte"}) {
            EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), teil), 1) << teil;
        }
        // The check that was asked for stays asked for, and the end keeps Dirty: the next start checks.
        EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "ForceCheck=0"), 0);
        ablauf.Ende();
        // The end still runs in full and plays its sound; only the Dirty reset is skipped.
        EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "EndKlang"), 1);
        EXPECT_EQ(std::count(teile.log.begin(), teile.log.end(), "Dirty=0"), 0);
        EXPECT_TRUE(teile.dirtyGespeichert);
    }
}

// For each of four freeing steps that raise, the full end order still appears, so the steps after
// the failing one run.
TEST(HauptAblauf, AFreeingStepThatRaisesLetsTheRestRunAndKeepsDirty) {
    for (const char* step : {"~Geraete", "~Kanaele", "~Datenbank", "~Klaenge"}) {
        RecordingTeile teile;
        teile.werfen = {step};
        THauptAblauf ablauf(teile);
        ablauf.Start(false);
        teile.log.clear();
        ablauf.Ende();
        std::vector<std::string> erwartet{"EndKlang", "Layout"};
        erwartet.insert(erwartet.end(), kEnde.begin(), kEnde.end());
        erwartet.insert(erwartet.end(), {"~Config", "~Schrift"});
        EXPECT_EQ(teile.log, erwartet) << step;
        // Stays true from the Dirty=1 written at start, because an end with a failure skips
        // Dirty=0.
        EXPECT_TRUE(teile.dirtyGespeichert) << step;
    }
}

} // namespace
} // namespace quarn
