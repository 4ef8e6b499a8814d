// The page "Erweitert" and the main window's picture lists it switches.
#include "SeitenFixture.h"

#include "controls/MultiCheckBox.h"
#include "controls/Screenshot.h"
#include "foundation/ConfigU.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "ui/BildStreifen.h"
#include "ui/einstellungen/EinstellungenErweitert.h"

#include <QAction>
#include <QImage>

namespace quarn {
namespace {

// Root key of the program's per-user values in the test store. Stored and the table test append
// subkeys such as \\PGP and \\SID to it for the grouped values.
constexpr const char* kQuarnKey = "\\Software\\Velmoor\\Quarn";

// Each test gets a fresh temporary directory with its own RegistryStore file, so values written in
// one test never reach another.
class ErweitertWerteTest : public ::testing::Test {
protected:
    // The lambda stands in for the screen's colour capability, so a test can try 0, 1 or 2 without
    // a real screen. The version string is fixed at "1.0.0".
    std::unique_ptr<TConfig> Make(int colorCapability) {
        return std::make_unique<TConfig>(store_, "1.0.0", [colorCapability] { return colorCapability; });
    }
    // An empty subKey reads a value directly under kQuarnKey. "\\SID" or "\\PGP" reads from the
    // subkey. The optional lets tests compare with literals such as "1".
    std::optional<std::string> Stored(const std::string& subKey, const char* name) {
        return store_.ReadString(Hive::CurrentUser, kQuarnKey + subKey, name);
    }

    // Must stay declared before store_: members are built in declaration order, and store_ takes
    // its path from dir_.
    test::TempDir dir_;
    RegistryStore store_{dir_ / "registry"};
};

// Each row gives the stored HighColor and DetailedOutput and the capability. The three
// expectations show that only capability 2 enables the box, and that a stored "1" is not shown at
// 0 or 1. simplifiedResults is always the inverse of DetailedOutput, as in row 4: "1" gives false.
// With nothing stored, capability 2 shows HighColor on and simplified results on.
TEST_F(ErweitertWerteTest, HighColorShowsOnlyOnAHighColourScreenAndResultsAreTheInverseOfDetailed) {
    const struct {
        int capability;
        const char* highColor;
        const char* detailed;
        bool enabled, shown, simplified;
    } faelle[] = {
        {2, "1", "0", true, true, true},         {2, "0", "1", true, false, false},
        {2, nullptr, nullptr, true, true, true}, // the defaults
        {0, "1", "1", false, false, false},      {1, "1", "0", false, false, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(testing::Message() << fall.capability << " " << (fall.highColor ? fall.highColor : "-"));
        // Wiping the key on every pass keeps the previous row's values from leaking in. The
        // defaults row depends on this, since it writes nothing.
        store_.DeleteKey(Hive::CurrentUser, kQuarnKey);
        if (fall.highColor) {
            store_.WriteString(Hive::CurrentUser, kQuarnKey, "HighColor", fall.highColor);
            // DetailedOutput is written only together with HighColor, so the null row leaves both
            // unset.
            store_.WriteString(Hive::CurrentUser, std::string(kQuarnKey) + "\\PGP", "DetailedOutput",
                               fall.detailed);
        }
        // The same capability feeds both the TConfig callback and the reader.
        const TErweitertWerte werte = ErweitertWerteLesen(*Make(fall.capability), fall.capability);
        EXPECT_EQ(werte.highColorEnabled, fall.enabled);
        EXPECT_EQ(werte.highColor, fall.shown);
        EXPECT_EQ(werte.simplifiedResults, fall.simplified);
    }
}

// With capability 0 and the box disabled, the writer returns false and leaves the stored HighColor
// "1" untouched. Every other value is still written, and DetailedOutput is stored as the inverse
// of simplifiedResults. Once the box is enabled, the writer returns true and HighColor is
// overwritten.
TEST_F(ErweitertWerteTest, WritingKeepsHighColorWhileItsBoxIsDisabled) {
    store_.WriteString(Hive::CurrentUser, kQuarnKey, "HighColor", "1");
    auto config = Make(0);
    TErweitertWerte werte;
    werte.sendSID = false;
    werte.hideSentSID = false;
    werte.hideReceivedSID = false;
    werte.collectPublicKeys = false;
    werte.simplifiedResults = false;
    werte.highColorEnabled = false;
    werte.highColor = false;
    EXPECT_FALSE(ErweitertWerteSchreiben(*config, werte));
    EXPECT_EQ(Stored("", "HighColor"), "1");
    EXPECT_EQ(Stored("\\SID", "SendSID"), "0");
    EXPECT_EQ(Stored("\\SID", "HideSentSID"), "0");
    EXPECT_EQ(Stored("\\SID", "HideReceivedSID"), "0");
    EXPECT_EQ(Stored("\\PGP", "CollectPublicKeys"), "0");
    EXPECT_EQ(Stored("\\PGP", "DetailedOutput"), "1");
    // Reading back at capability 0 gives highColorEnabled and highColor false again, so the whole
    // struct round-trips unchanged.
    EXPECT_EQ(ErweitertWerteLesen(*config, 0), werte);

    werte.highColorEnabled = true;
    werte.simplifiedResults = true;
    EXPECT_TRUE(ErweitertWerteSchreiben(*config, werte));
    EXPECT_EQ(Stored("", "HighColor"), "0");
    EXPECT_EQ(Stored("\\PGP", "DetailedOutput"), "0");
}

// The high-colour picture set needs both capability 2 and HighColor on. Capability 1 or 0 with
// HighColor on still gives the plain set.
TEST(EchtfarbenBilderTest, OnlyAHighColourScreenWithHighColorOnTakesTheHighColourSet) {
    EXPECT_TRUE(EchtfarbenBilder(2, true));
    EXPECT_FALSE(EchtfarbenBilder(2, false));
    EXPECT_FALSE(EchtfarbenBilder(1, true));
    EXPECT_FALSE(EchtfarbenBilder(0, true));
}

// Converting both sides to ARGB32 makes pictures from icons and image lists compare by pixels in
// one format.
QImage Bild(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Icons are compared at 16x16, the size taken from the image lists' entries here.
QImage Bild(const QIcon& icon) {
    return Bild(icon.pixmap(16, 16));
}

using EinstellungenErweitert = test::SeitenFixture;

// The window starts on the high-colour set. Applying the page with HighColor unchecked must switch
// the connect and stop actions and the gutter marks to the plain set.
TEST_F(EinstellungenErweitert, ApplyWritesTheBoxesAndSwitchesTheWindowsPictures) {
    Config()->SetHighColor(true);
    window_.BilderLaden();
    ASSERT_TRUE(window_.Echtfarben());
    // Both strips are loaded up front as the reference for the before and after pictures.
    const TBildStreifen high = LoadImageStrips(true);
    const TBildStreifen plain = LoadImageStrips(false);
    // This proves the starting state, so the later equality with the plain set shows a real switch
    // rather than an unchanged icon.
    ASSERT_EQ(Bild(window_.Action("ActionConnect")->icon()), Bild(high.imageList->Image(0)));

    auto& seite = Machen<TEinstellungenErweitert>(); // a high-colour screen offscreen
    EXPECT_TRUE(seite.HighColorBox()->isEnabled());
    EXPECT_TRUE(seite.HighColorBox()->isChecked());
    // Unchecking SendSID disables HideSentSID, and checking it again enables it.
    seite.SendSIDBox()->setChecked(false);
    EXPECT_FALSE(seite.HideSentSIDBox()->isEnabled());
    seite.SendSIDBox()->setChecked(true);
    EXPECT_TRUE(seite.HideSentSIDBox()->isEnabled());
    EXPECT_TRUE(test::SaveScreenshot(*host_, QStringLiteral("einstellungen_erweitert.png")));

    // Unchecking SimplifiedResults must leave DetailedOutput true after Apply, the inverse as in
    // the table test.
    seite.HighColorBox()->setChecked(false);
    seite.SimplifiedResultsBox()->setChecked(false);
    seite.Apply();
    EXPECT_FALSE(Config()->GetHighColor());
    EXPECT_TRUE(Config()->GetDetailedOutput());
    EXPECT_FALSE(window_.Echtfarben());
    EXPECT_EQ(Bild(window_.Action("ActionConnect")->icon()), Bild(plain.imageList->Image(0)));
    EXPECT_EQ(Bild(window_.Action("ActionStop")->icon()), Bild(plain.imageList->Image(window_.StopBild())));
    const std::vector<QPixmap> marks = window_.GutterBilder();
    ASSERT_EQ(marks.size(), static_cast<std::size_t>(kGutterBilder));
    // The loop starts at 1, so gutter entry 0 is not compared.
    for (int index = 1; index < kGutterBilder; ++index) {
        EXPECT_EQ(Bild(marks[static_cast<std::size_t>(index)]), Bild(plain.gutterImages->Image(index)))
            << index;
    }
}

// The page built with capability 0 must neither show nor write HighColor. The stored true survives
// Apply, and the window keeps whichever picture set it had.
TEST_F(EinstellungenErweitert, WithoutHighColourTheBoxIsOffAndApplyLeavesHighColorAndThePictures) {
    Config()->SetHighColor(true);
    // host_ is the Qt parent and so deletes the page. The 0 is the colour capability the page
    // sees.
    auto* seite = new TEinstellungenErweitert(host_.get(), 0);
    EXPECT_FALSE(seite->HighColorBox()->isEnabled());
    EXPECT_FALSE(seite->HighColorBox()->isChecked());
    const bool echtfarben = window_.Echtfarben();
    seite->Apply();
    EXPECT_TRUE(Config()->GetHighColor());
    EXPECT_EQ(window_.Echtfarben(), echtfarben);
}

} // namespace
} // namespace quarn
