/*
 * Tests the theme registry behind the toolbars. Themes are registered as factories under names and
 * selected without regard to case, with unknown names falling back to the first registered
 * Default. A theme is made anew on each selection, palette change, or platform theme or style
 * change. The fixture themes write make, setup and free entries into ThemeLog, and registered
 * toolbars and components write their numbered notices to the same log, so tests can compare the
 * exact order of lifetimes and notices. SetUp installs settings whose flat-menu answer a test can
 * set, starts from a fresh nexus and makes the recording Default current; TearDown puts the nexus,
 * depth, palette and settings back.
 */
#include "RecordingTheme.h"

#include "../TTKFakeSettings.h"
#include "foundation/DebOutU.h"
#include "toolbars/themes/TTKXDefaultTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// Reports whatever flat holds as the system's flat-menu setting, so a test can flip it without a
// real system change. It starts true.
class TNoFlatMenus : public TTKFakeSettings {
public:
    bool flat = true;
    bool FlatMenusOn() const override { return flat; }
};

class ThemeNexusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is kept before ownership moves to the kit, and the settings it replaces
        // are held so TearDown can put them back.
        auto settings = std::make_unique<TNoFlatMenus>();
        settings_ = settings.get();
        previousSettings_ = SetKitSettings(std::move(settings));
        palette_ = QApplication::palette();
        // Destroying the nexus means the next use builds a new one whose only theme is the
        // built-in Default, so no state carries over between tests.
        TTKXNexus::Destroy();
        ThemeLog().clear();
        RegisterTheme(&MakeTheme<TRecordingTheme<kDefaultLabel>>, "Default");
        RegisterTheme(&MakeTheme<TRecordingTheme<kOfficeLabel>>, "OfficeXP");
        RegisterTheme(&MakeTheme<TRecordingTheme<kStripesLabel>>, "Stripes");
        // The recording Default is the newest under its name, so selecting the name makes it current.
        SelectCurrentTheme("Default");
        // This clear removes the selection's make, setup and free entries, so each test's log
        // starts empty.
        ThemeLog().clear();
    }
    void TearDown() override {
        TTKXNexus::Destroy();
        TTKXNexus::SetScreenDepthForTest(0);
        QApplication::setPalette(palette_);
        SetKitSettings(std::move(previousSettings_));
    }

    TNoFlatMenus* settings_ = nullptr;
    std::unique_ptr<TTKSettings> previousSettings_;
    QPalette palette_;
};

TEST_F(ThemeNexusTest, NamesSelectCaseInsensitivelyAndUnknownNamesFallBackToDefault) {
    const struct {
        const char* asked;
        const char* selected;
    } cases[] = {{"officexp", "OfficeXP"},
                 {"STRIPES", "Stripes"},
                 {"", "Default"},
                 {"Nebel", "Default"},
                 {"OfficeXP", "OfficeXP"}};
    // Both the stored name and the object's own name come out in the registered spelling, not the
    // spelling asked for.
    for (const auto& c : cases) {
        SelectCurrentTheme(c.asked);
        EXPECT_EQ(CurrentThemeName(), c.selected) << c.asked;
        EXPECT_EQ(CurrentTheme().Name(), c.selected) << c.asked;
    }
}

TEST_F(ThemeNexusTest, TheNexusStartsWithTheRealDefaultFirstAndFallsBackToIt) {
    TTKXNexus::Destroy();
    EXPECT_EQ(CurrentThemeName(), "Default");
    EXPECT_NE(dynamic_cast<TTKXDefaultTheme*>(&CurrentTheme()), nullptr);
    EXPECT_EQ(TTKXNexus::Instance().ThemeNames(), (std::vector<QString>{"Default"}));

    // A later theme under the same name wins its selection; unknown names still take the first.
    RegisterTheme(&MakeTheme<TRecordingTheme<kOfficeLabel>>, "OfficeXP");
    RegisterTheme(&MakeTheme<TRecordingTheme<kDefaultLabel>>, "Default");
    // Names are listed in registration order, and a repeated name is kept rather than replaced.
    EXPECT_EQ(TTKXNexus::Instance().ThemeNames(), (std::vector<QString>{"Default", "OfficeXP", "Default"}));
    SelectCurrentTheme("default");
    EXPECT_NE(dynamic_cast<TRecordingTheme<kDefaultLabel>*>(&CurrentTheme()), nullptr);
    SelectCurrentTheme("unknown");
    EXPECT_EQ(CurrentThemeName(), "Default");
    EXPECT_NE(dynamic_cast<TTKXDefaultTheme*>(&CurrentTheme()), nullptr);
}

TEST_F(ThemeNexusTest, SelectingTheSameThemeAgainMakesANewObjectBeforeFreeingTheOld) {
    SelectCurrentTheme("Stripes");
    const TTKXTheme* first = &CurrentTheme();
    ThemeLog().clear();
    SelectCurrentTheme("stripes");
    EXPECT_NE(&CurrentTheme(), first);
    // The new object is made and set up before the old one is freed, so a current theme exists at
    // every step. The address check shows that choosing the same name again is not a no-op.
    EXPECT_EQ(ThemeLog(), (std::vector<std::string>{"make Stripes", "setup Stripes", "free Stripes"}));
}

TEST_F(ThemeNexusTest, ThemeWhoseSetupFailsLeavesTheOldOneCurrentAndIsTraced) {
    RegisterTheme(&MakeTheme<TFailingTheme>, "Broken");
    SelectCurrentTheme("OfficeXP");
    TTKXTheme* before = &CurrentTheme();
    TNoticeRecorder bar("bar");
    // The registered toolbar would log any notice it got, so the log check below also proves that
    // no one was told.
    TTKXNexus::Instance().AddToolbar(&bar);
    std::vector<std::string> trace;
    ScopedTraceCapture capture([&](std::string_view line) { trace.emplace_back(line); });
    ThemeLog().clear();

    SelectCurrentTheme("Broken");

    EXPECT_EQ(&CurrentTheme(), before);
    EXPECT_EQ(CurrentThemeName(), "OfficeXP");
    // The failed object is gone, the old one untouched and nobody was told of a change.
    EXPECT_EQ(ThemeLog(), (std::vector<std::string>{"make Broken", "free Broken"}));
    ASSERT_EQ(trace.size(), 1U);
    EXPECT_NE(trace[0].find("Broken"), std::string::npos);
    EXPECT_NE(trace[0].find("no glyphs"), std::string::npos);
    // The old theme still paints.
    EXPECT_EQ(CurrentTheme().IntegerMetric(tim::DropdownArrowWidth), 8);
}

TEST_F(ThemeNexusTest, ToolbarsAndComponentsAreToldInRegistrationOrder) {
    TNoticeRecorder bar1("bar1");
    TNoticeRecorder bar2("bar2");
    TNoticeRecorder comp1("comp1");
    TNoticeRecorder comp2("comp2");
    TTKXNexus& nexus = TTKXNexus::Instance();
    nexus.AddToolbar(&bar1);
    nexus.AddNotifies(&comp1);
    // Toolbars and components are registered interleaved, yet the log groups them by notice: every
    // toolbar gets 1257, then every component 1259, then every toolbar 1258, each group in
    // registration order.
    nexus.AddToolbar(&bar2);
    nexus.AddNotifies(&comp2);
    {
        TNoticeRecorder gone("gone");
        // This recorder is destroyed at the end of the scope and never appears in the log below.
        nexus.AddToolbar(&gone);
    }
    ThemeLog().clear();
    SelectCurrentTheme("OfficeXP");
    EXPECT_EQ(ThemeLog(),
              (std::vector<std::string>{"make OfficeXP", "setup OfficeXP", "free Default", "1257 bar1",
                                        "1257 bar2", "1259 comp1", "1259 comp2", "1258 bar1", "1258 bar2"}))
        << "the shared colours stayed as they were, so no colour notice";

    // After removal, bar1 and comp2 receive nothing and the others keep their order.
    nexus.RemoveToolbar(&bar1);
    nexus.RemoveNotifies(&comp2);
    ThemeLog().clear();
    SelectCurrentTheme("Default");
    EXPECT_EQ(ThemeLog(), (std::vector<std::string>{"make Default", "setup Default", "free OfficeXP",
                                                    "1257 bar2", "1259 comp1", "1258 bar2"}));
}

TEST_F(ThemeNexusTest, PaletteChangeRecreatesTheCurrentThemeAndTellsEveryone) {
    TNoticeRecorder bar("bar");
    TNoticeRecorder comp("comp");
    TTKXNexus::Instance().AddToolbar(&bar);
    TTKXNexus::Instance().AddNotifies(&comp);
    const TTKXTheme* before = &CurrentTheme();
    ThemeLog().clear();

    QPalette changed = palette_;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    // Changing the button colour remakes the current theme under the same name. The shared colours
    // changed this time, so the component also gets 1260 at the end.
    QApplication::setPalette(changed);

    EXPECT_NE(&CurrentTheme(), before);
    EXPECT_EQ(CurrentThemeName(), "Default");
    const std::vector<std::string> expected{"make Default", "setup Default", "free Default", "1257 bar",
                                            "1259 comp",    "1258 bar",      "1260 comp"};
    // Later entries may follow, so only the first seven are compared.
    ASSERT_GE(ThemeLog().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(ThemeLog().begin(), ThemeLog().begin() + 7), expected);
}

// fmsEnable forces flat menus on, fmsDisable forces them off, and fmsAuto follows the system. Flat
// on a flat system gives the menu colours, flat forced on a non-flat system gives the window
// colours, flat forced off on a flat system gives the button colours, and the rest give the menu
// colours.
TEST_F(ThemeNexusTest, PopupColoursFollowFlatMenusAndTheMenuStyle) {
    const struct {
        bool systemFlat;
        TFlatMenuStyle style;
        bool flat;
        TColor popup;
        TColor popupText;
    } cases[] = {
        {true, fmsAuto, true, clMenu, clMenuText},        {true, fmsEnable, true, clMenu, clMenuText},
        {true, fmsDisable, false, clBtnFace, clBtnText},  {false, fmsAuto, false, clMenu, clMenuText},
        {false, fmsEnable, true, clWindow, clWindowText}, {false, fmsDisable, false, clMenu, clMenuText},
    };
    TTKXNexus& nexus = TTKXNexus::Instance();
    for (const auto& c : cases) {
        settings_->flat = c.systemFlat;
        // Setting a different style first makes the next call a change even when c.style equals
        // the previous case's, so the shared colours are worked out again with the new system
        // flag.
        nexus.SetFlatMenuStyle(c.style == fmsAuto ? fmsDisable : fmsAuto);
        nexus.SetFlatMenuStyle(c.style);
        const TTKXSharedColors& shared = nexus.Shared();
        EXPECT_EQ(shared.FlatMenus, c.flat) << c.systemFlat << " " << int(c.style);
        EXPECT_EQ(shared.PopupColor, c.popup) << c.systemFlat << " " << int(c.style);
        EXPECT_EQ(shared.PopupTextColor, c.popupText) << c.systemFlat << " " << int(c.style);
    }
    // The plain theme paints pop-up menus in the pop-up colour: the window colour now.
    settings_->flat = false;
    nexus.SetFlatMenuStyle(fmsAuto);
    nexus.SetFlatMenuStyle(fmsEnable);
    EXPECT_EQ(nexus.CurrentTheme().ViewColor(tvt::PopupMenu), clWindow);
}

TEST_F(ThemeNexusTest, ScreenDepthAndWhiteFaceSetTheSharedFlags) {
    TTKXNexus& nexus = TTKXNexus::Instance();
    TTKXNexus::SetScreenDepthForTest(8);
    nexus.DisplayChanged();
    // Depth 8 counts as low colour; depth 16 does not.
    EXPECT_TRUE(nexus.Shared().LowColor);
    EXPECT_TRUE(nexus.Shared().LowColorOrWhite);
    TTKXNexus::SetScreenDepthForTest(16);
    nexus.DisplayChanged();
    EXPECT_FALSE(nexus.Shared().LowColor);
    EXPECT_FALSE(nexus.Shared().WhiteFace);
    EXPECT_FALSE(nexus.Shared().LowColorOrWhite);

    QPalette white = palette_;
    white.setColor(QPalette::Button, Qt::white);
    QApplication::setPalette(white);
    // A white button face sets WhiteFace, and LowColorOrWhite is true when either flag is.
    EXPECT_TRUE(nexus.Shared().WhiteFace);
    EXPECT_FALSE(nexus.Shared().LowColor);
    EXPECT_TRUE(nexus.Shared().LowColorOrWhite);
}

TEST_F(ThemeNexusTest, StyleAndThemeChangesReselectOnceAndCloseTheStylesWithTheClassicStyle) {
    QWidget one;
    QWidget two;
    ThemeLog().clear();
    // The platform's theme notice reaches every window; the theme is made again once, afterwards.
    QEvent themeChange(QEvent::ThemeChange);
    QApplication::sendEvent(&one, &themeChange);
    QApplication::sendEvent(&two, &themeChange);
    // Nothing happens while the events are delivered; the remake waits for the event loop and then
    // runs once for both windows.
    EXPECT_TRUE(ThemeLog().empty());
    QApplication::processEvents();
    EXPECT_EQ(ThemeLog(), (std::vector<std::string>{"make Default", "setup Default", "free Default"}));

    // Qt's classic style has no visual styles.
    const QString previous = QApplication::style()->name();
    ThemeLog().clear();
    QApplication::setStyle("Windows");
    // Switching to Qt's classic style closes the styles, drops the toolbar style handle and
    // remakes the theme exactly once.
    EXPECT_FALSE(TTKXNexus::Instance().Shared().StylesOpen);
    EXPECT_EQ(TTKXNexus::Instance().StyleHandle(TThemedElement::teToolBar), nullptr);
    EXPECT_EQ(std::count(ThemeLog().begin(), ThemeLog().end(), "make Default"), 1);
    QApplication::setStyle(previous);
    QApplication::processEvents();
}

// Answers true only for the visual-styles metric, so it differs from the plain theme only in
// asking for the styles.
class TStyledTheme : public TTKXPlainTheme {
public:
    bool BooleanMetric(int index) const override { return index == tbm::UsesVisualStyles; }
};

TEST_F(ThemeNexusTest, ToolbarColoursComeFromTheStyleOnlyWhileStylesAreOnAndTheThemeUsesThem) {
    const QString previous = QApplication::style()->name();
    QApplication::setStyle("Fusion");
    RegisterTheme(&MakeTheme<TStyledTheme>, "Styled");
    TTKXNexus& nexus = TTKXNexus::Instance();
    QPalette palette = palette_;
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    palette.setColor(QPalette::WindowText, QColor(4, 5, 6));
    QApplication::setPalette(palette);

    nexus.SetFlatMenuStyle(fmsDisable);
    SelectCurrentTheme("OfficeXP");
    // OfficeXP does not ask for the styles, so the toolbar colour stays the button face even with
    // Fusion active.
    EXPECT_EQ(nexus.Shared().ToolbarColor, clBtnFace);
    // Selecting a theme that paints with the styles brings their colours, and the components hear of it.
    TNoticeRecorder component("comp");
    nexus.AddNotifies(&component);
    ThemeLog().clear();
    SelectCurrentTheme("Styled");
    EXPECT_EQ(ThemeLog().back(), "1260 comp");
    nexus.RemoveNotifies(&component);
    ASSERT_TRUE(nexus.Shared().StylesOpen);
    // While the styles are in use, the toolbar colours come from the palette's Window and
    // WindowText.
    EXPECT_EQ(nexus.Shared().ToolbarColor, RGBColor(1, 2, 3));
    EXPECT_EQ(nexus.Shared().ToolbarTextColor, RGBColor(4, 5, 6));
    // Without flat menus' own colours the pop-ups take the toolbar's.
    EXPECT_EQ(nexus.Shared().PopupColor, RGBColor(1, 2, 3));

    nexus.SetEnableXPStyles(false);
    // Turning the styles off brings back the button colours and drops the style handle, even
    // though the styled theme stays current.
    EXPECT_FALSE(nexus.Shared().StylesOpen);
    EXPECT_EQ(nexus.Shared().ToolbarColor, clBtnFace);
    EXPECT_EQ(nexus.Shared().ToolbarTextColor, clBtnText);
    EXPECT_EQ(nexus.StyleHandle(TThemedElement::teToolBar), nullptr);

    nexus.SetEnableXPStyles(true);
    EXPECT_TRUE(nexus.Shared().StylesOpen);
    SelectCurrentTheme("OfficeXP");
    EXPECT_EQ(nexus.Shared().ToolbarColor, clBtnFace);
    QApplication::setStyle(previous);
}

TEST_F(ThemeNexusTest, MessagesAreQtEventTypesOfTheirOwnNumbers) {
    for (const int message : {TKX_THEMECHANGING, TKX_THEMECHANGED, TKX_THEMESWITCHED, TKX_COLORSCHANGED,
                              TKX_GETVIEWTYPE, TKX_GETCOLOR, TKX_ANIMATIONREFUSED}) {
        // Each message number is also its own Qt event type number.
        EXPECT_EQ(static_cast<int>(ThemeEventType(message)), message);
    }
    // A widget that does not answer 1262 is taken at its own colour; 1261 then answers 0.
    QWidget plain;
    EXPECT_EQ(GetEffectiveColor(&plain, 0x123456), 0x123456U);
    EXPECT_EQ(GetViewType(&plain), 0U);
}

} // namespace
} // namespace quarn::test
