// Saving and loading the places of a form's dockable windows through the registry store: a round trip,
// then damaged and foreign values, each of which must leave the other windows restored.
#include "DragTestForm.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKRegPositions.h"
#include "toolbars/docks/TTKSavedPositions.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKItems.h"

#include <QApplication>
#include <climits>
#include <gtest/gtest.h>
#include <variant>

namespace quarn {
namespace {

using test::DragFakeWindow;

// Each window's values go under a subkey of this key named after the window, as Put and the store
// reads below build it.
constexpr const char* kKey = "\\Software\\Velmoor\\Quarn\\Toolbar";

TEST(RegistryPositionCallbacks, NumbersAsDWordsOrTextAndEverythingElseAsTheDefault) {
    test::TempDir folder;
    RegistryStore store(folder.path());
    const TTKPositionCallbacks callbacks = RegistryPositionCallbacks(store, Hive::CurrentUser, kKey);
    // A DWORD cannot hold a sign, so -5 is stored as its two's complement 0xFFFFFFFB and read back
    // as -5.
    callbacks.writeInt("Leiste", "DockPos", -5);
    EXPECT_EQ(store.ReadDWord(Hive::CurrentUser, std::string(kKey) + "\\Leiste", "DockPos"), 0xFFFFFFFBu);
    // The section and ident are spelled in another case than when written, yet the stored -5 comes
    // back rather than the default 7, so lookups ignore case.
    EXPECT_EQ(callbacks.readInt("LEISTE", "dockpos", 7), -5);
    struct Case {
        std::string text;
        int expected;
    };
    // Text is read as a number when it is one whole integer: surrounding spaces and a leading plus
    // are accepted. Empty text, trailing letters or a value past INT_MAX (2147483647, smaller than
    // 99999999999) give the default 7.
    const Case cases[] = {{"12", 12}, {" -3 ", -3}, {"+4", 4},         {"abc", 7},
                          {"", 7},    {"12abc", 7}, {"99999999999", 7}};
    for (const Case& c : cases) {
        callbacks.writeString("Leiste", "DockRow", c.text);
        EXPECT_EQ(callbacks.readInt("Leiste", "DockRow", 7), c.expected) << '"' << c.text << '"';
    }
    // A binary value is neither a DWORD nor text, so readInt gives the default; the same holds for
    // a window subkey that does not exist.
    store.WriteBinary(Hive::CurrentUser, std::string(kKey) + "\\Leiste", "Rev", "\x01\x02");
    EXPECT_EQ(callbacks.readInt("Leiste", "Rev", 0), 0);
    EXPECT_EQ(callbacks.readInt("Fehlt", "Rev", 0), 0);
    // readString does not turn a DWORD into text: the stored 3 reads as the default empty string
    // until a string value replaces it.
    callbacks.writeInt("Leiste", "DockedTo", 3);
    EXPECT_EQ(callbacks.readString("Leiste", "DockedTo", ""), "");
    callbacks.writeString("Leiste", "DockedTo", "TKDock1");
    EXPECT_EQ(callbacks.readString("Leiste", "DockedTo", ""), "TKDock1");
}

// Each case pairs the saved DockedTo and the dock found for it with the window's mode and allowed
// docks. "+" floats only under dmCanFloat, and a name with no dock found stays. A found dock whose
// first field is false (noDrag) stays even under dmCanFloat. dmCannotFloatOrChangeDocks docks only
// when the third field is set (ownDock).
TEST(DecideSavedPlace, OnlyWhatADragCouldDo) {
    const TTKSavedDock leftDock{true, dpLeft, false};
    const TTKSavedDock noDrag{false, dpTop, false};
    const TTKSavedDock ownDock{true, dpTop, true};
    // dpLeft is not in this set, so leftDock resolves to Stay although the mode would allow it.
    const TTKDockableTo topAndBottom = DockableToBit(dpTop) | DockableToBit(dpBottom);
    struct Case {
        const char* dockedTo;
        std::optional<TTKSavedDock> found;
        TTKDockMode mode;
        TTKDockableTo dockableTo;
        TTKSavedPlace expected;
    };
    const Case cases[] = {
        {"+", std::nullopt, dmCanFloat, kDockableToAll, TTKSavedPlace::Float},
        {"+", std::nullopt, dmCannotFloat, kDockableToAll, TTKSavedPlace::Stay},
        {"+", std::nullopt, dmCannotFloatOrChangeDocks, kDockableToAll, TTKSavedPlace::Stay},
        {"TKDock9", std::nullopt, dmCanFloat, kDockableToAll, TTKSavedPlace::Stay},
        {"TKDock2", leftDock, dmCanFloat, kDockableToAll, TTKSavedPlace::Dock},
        {"TKDock2", leftDock, dmCannotFloat, kDockableToAll, TTKSavedPlace::Dock},
        {"TKDock2", leftDock, dmCanFloat, topAndBottom, TTKSavedPlace::Stay},
        {"TKDock2", leftDock, dmCannotFloatOrChangeDocks, kDockableToAll, TTKSavedPlace::Stay},
        {"TKDock1", ownDock, dmCannotFloatOrChangeDocks, kDockableToAll, TTKSavedPlace::Dock},
        {"TKDock1", noDrag, dmCanFloat, kDockableToAll, TTKSavedPlace::Stay},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideSavedPlace(c.dockedTo, c.found, c.mode, c.dockableTo), c.expected)
            << c.dockedTo << " mode " << int(c.mode);
    }
}

class SavedPositions : public ::testing::Test {
protected:
    // Three windows are docked and one floats. The fourth and fifth arguments are the row and
    // position that the round trip checks afterwards, for example row 1 and position 40 for the
    // toolbar.
    SavedPositions() : store(folder.path()) {
        menu = form.Docked(form.top, "MenueBar", QSize(300, 20), 0, 0);
        toolbar = form.Docked(form.top, "ToolBar", QSize(200, 22), 1, 40);
        side = form.Docked(form.left, "Seitenleiste", QSize(24, 120), 0, 10);
        loose = form.Floating("Frei", QSize(100, 44), QPoint(300, 200));
        // The fake writes savedFloatRightX as FloatRightX and records what Load reads in
        // readFloatRightX, so the round trip can compare both against 60.
        loose->savedFloatRightX = 60;
        loose->SetLastDock(form.top);
    }

    void Save() { tbRegSavePositions(*form.form, Hive::CurrentUser, kKey, store); }
    void Load() { tbRegLoadPositions(*form.form, Hive::CurrentUser, kKey, store); }

    using Value = std::variant<int, std::string>;
    // Writes straight into the store, bypassing the callbacks, to plant damaged or foreign values
    // after a Save. The static_cast turns negative ints into their DWORD bit pattern.
    void Put(const char* window, const char* name, const Value& value) {
        const std::string key = std::string(kKey) + "\\" + window;
        if (const int* number = std::get_if<int>(&value)) {
            store.WriteDWord(Hive::CurrentUser, key, name, static_cast<std::uint32_t>(*number));
        } else {
            store.WriteString(Hive::CurrentUser, key, name, std::get<std::string>(value));
        }
    }

    test::DragTestForm form;
    // folder is declared before store, so folder.path() is already valid when the constructor's
    // initializer list builds store.
    test::TempDir folder;
    RegistryStore store;
    DragFakeWindow* menu = nullptr;
    DragFakeWindow* toolbar = nullptr;
    DragFakeWindow* side = nullptr;
    DragFakeWindow* loose = nullptr;
};

TEST_F(SavedPositions, RoundTripPutsThreeWindowsBack) {
    Save();
    // DockedTo holds the dock's name, and "+" marks a floating window.
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, std::string(kKey) + "\\ToolBar", "DockedTo"), "TKDock1");
    EXPECT_EQ(store.ReadString(Hive::CurrentUser, std::string(kKey) + "\\Frei", "DockedTo"), "+");
    EXPECT_EQ(store.ReadDWord(Hive::CurrentUser, std::string(kKey) + "\\Frei", "FloatRightX"), 60u);

    // Everything elsewhere: the toolbar on the left, the side bar floating, the loose one at the bottom.
    toolbar->SetParent(form.left);
    side->SetFloatingPosition(QPoint(500, 400));
    side->SetFloating(true);
    loose->SetParent(form.bottom);
    // Each window was moved elsewhere first, so only the saved values can bring them back.
    Load();

    EXPECT_EQ(toolbar->CurrentDock(), form.top);
    EXPECT_EQ(toolbar->DockRow(), 1);
    EXPECT_EQ(toolbar->EffectiveRow(), 1);
    EXPECT_EQ(toolbar->DockPos(), 40);
    EXPECT_EQ(side->CurrentDock(), form.left);
    EXPECT_EQ(side->DockPos(), 10);
    ASSERT_TRUE(loose->Floating());
    EXPECT_EQ(loose->FloatParent()->pos(), QPoint(300, 200));
    EXPECT_EQ(loose->readFloatRightX, 60);
    EXPECT_EQ(loose->LastDock(), form.top);
}

TEST_F(SavedPositions, AFloatingToolbarComesBackInItsRows) {
    auto* tools = new TTKToolbar(form.form.get());
    tools->setObjectName(QStringLiteral("Werkzeuge"));
    tools->SetHideWhenInactive(false);
    for (const char* caption : {"Verbinden", "Trennen", "Senden", "Monitor", "Texte", "Hilfe"})
        tools->Items()->AddNew<TTKItem>(QString::fromLatin1(caption));
    tools->SetFloatingPosition(QPoint(400, 300));
    tools->SetFloating(true);
    // Entry 1 of the collected floating layouts is the two-row one, as the assert checks.
    const TTKFloatingSize twoRows = tools->CollectFloatingSizes().at(1);
    ASSERT_EQ(twoRows.rows, 2);
    tools->SetFloatingWidth(twoRows.floatingWidth);
    Save();
    // FloatRightX stores the floating width itself; width 0 gives a single row, so reading it back
    // must restore the two rows and their size.
    EXPECT_EQ(store.ReadDWord(Hive::CurrentUser, std::string(kKey) + "\\Werkzeuge", "FloatRightX"),
              static_cast<std::uint32_t>(twoRows.floatingWidth));

    tools->SetFloatingWidth(0);
    ASSERT_EQ(tools->View()->RowCount(), 1);
    Load();
    EXPECT_EQ(tools->FloatingWidth(), twoRows.floatingWidth);
    EXPECT_EQ(tools->View()->RowCount(), 2);
    EXPECT_EQ(tools->size(), twoRows.size);
}

TEST_F(SavedPositions, ForeignVersionsUnknownDocksAndMissingWindowsStay) {
    Save();
    // A Rev that differs from the one Save wrote makes Load skip this window's placement, so the
    // planted TKDock2 is never applied.
    Put("ToolBar", "Rev", 1999);
    Put("ToolBar", "DockedTo", std::string("TKDock2"));
    // No dock is named TKDock9, so the side bar keeps its dock, but Visible 0 is still applied.
    Put("Seitenleiste", "DockedTo", std::string("TKDock9"));
    Put("Seitenleiste", "Visible", 0);
    // With the whole subkey gone, the floating window keeps its place and stays floating.
    store.DeleteKey(Hive::CurrentUser, std::string(kKey) + "\\Frei");
    // The lower-case name still finds the right dock, which the last check shows is TKDock3.
    Put("MenueBar", "DockedTo", std::string("tkdock3"));
    Put("MenueBar", "DockRow", 0);
    Load();

    EXPECT_EQ(toolbar->CurrentDock(), form.top) << "another layout version is ignored";
    EXPECT_EQ(side->CurrentDock(), form.left) << "an unknown dock leaves the window where it is";
    EXPECT_FALSE(side->Visible()) << "but its visibility is applied";
    EXPECT_TRUE(loose->Floating());
    EXPECT_EQ(loose->FloatParent()->pos(), QPoint(300, 200));
    EXPECT_EQ(menu->CurrentDock(), form.right) << "dock names compare without case";
}

TEST_F(SavedPositions, WindowsGoOnlyWhereADragCouldTakeThem) {
    Save();
    // Each planted target is one a drag could not reach: a dock that forbids drag, a dock outside
    // DockableTo, floating under dmCannotFloat and a last dock outside DockableTo.
    form.right->SetAllowDrag(false);
    Put("MenueBar", "DockedTo", std::string("TKDock3"));
    toolbar->SetDockableTo(DockableToBit(dpTop) | DockableToBit(dpBottom));
    Put("ToolBar", "DockedTo", std::string("TKDock2"));
    side->SetDockMode(dmCannotFloat);
    Put("Seitenleiste", "DockedTo", std::string("+"));
    loose->SetDockableTo(DockableToBit(dpBottom));
    // TKDock1 is the top dock, which is outside the bottom-only DockableTo, so the LastDock set
    // just before Load must survive.
    Put("Frei", "LastDock", std::string("TKDock1"));
    loose->SetLastDock(form.bottom);
    Load();

    EXPECT_EQ(menu->CurrentDock(), form.top) << "a dock without AllowDrag";
    EXPECT_EQ(toolbar->CurrentDock(), form.top) << "a dock outside DockableTo";
    EXPECT_EQ(side->CurrentDock(), form.left) << "floating for dmCannotFloat";
    EXPECT_FALSE(side->Floating());
    EXPECT_TRUE(loose->Floating());
    EXPECT_EQ(loose->LastDock(), form.bottom) << "a last dock outside DockableTo";
}

TEST_F(SavedPositions, RowsAndPositionsAreReadSafely) {
    // A second toolbar shares row 1 at position 300; it must keep effective row 1 whatever row the
    // toolbar gets.
    auto* second = form.Docked(form.top, "Zweite", QSize(120, 22), 1, 300);
    Save();
    struct Case {
        const char* value;
        Value stored;
        int row;
        int effectiveRow;
    };
    // The top dock holds rows 0 and 1 before the toolbar is moved.
    const Case cases[] = {
        {"DockRow", INT_MAX, INT_MAX, 2},
        {"DockRow", -5, 0, 0},
        {"DockRow", std::string("12"), 12, 2},
        {"DockRow", std::string("abc"), 1, 1},
    };
    for (const Case& c : cases) {
        // Saving again before each Put keeps every other value current, so each case changes only
        // one value.
        Save();
        Put("ToolBar", c.value, c.stored);
        Load();
        EXPECT_EQ(toolbar->DockRow(), c.row) << c.row;
        EXPECT_EQ(toolbar->EffectiveRow(), c.effectiveRow) << c.row;
        EXPECT_EQ(second->EffectiveRow(), 1) << c.row;
        EXPECT_EQ(menu->EffectiveRow(), 0) << c.row;
        // The toolbar goes back to row 1 at position 40 and the dock is rearranged, so each case
        // starts from the same layout.
        toolbar->SetDockRow(1);
        toolbar->SetDockPos(40);
        form.top->ArrangeRows();
    }
    Save();
    // A position far before the row's start clamps to 0, putting the toolbar at the dock's
    // client-area left edge.
    Put("ToolBar", "DockPos", -100000);
    Put("ToolBar", "DockRow", 1);
    Load();
    EXPECT_EQ(toolbar->EffectivePos(), 0) << "far before the row's start is its start";
    EXPECT_EQ(toolbar->x(), form.top->ClientRect().left());
}

TEST_F(SavedPositions, FarOffFloatPositionsComeBackWithTheCaptionReachable) {
    const QRect work(0, 0, 1024, 740);
    const int caption = form.settings->SmallCaptionHeight();
    struct Case {
        int left;
        int top;
    };
    // Extreme and negative coordinates on each axis; a top of -40 or -100 would put the caption
    // above the work area.
    const Case cases[] = {{INT_MAX, 200}, {INT_MIN, 200}, {300, INT_MIN},
                          {300, INT_MAX}, {300, -100},    {300, -40}};
    for (const Case& c : cases) {
        Save();
        Put("Frei", "FloatLeft", c.left);
        Put("Frei", "FloatTop", c.top);
        Load();
        ASSERT_TRUE(loose->Floating());
        const QRect placed = loose->FloatParent()->geometry();
        // CaptionRect is relative to the float parent, so it is shifted by the parent's top-left
        // into the same space as the work area.
        const QRect captionRect = loose->FloatParent()->CaptionRect().translated(placed.topLeft());
        EXPECT_TRUE(captionRect.intersects(work))
            << c.left << "," << c.top << " at " << placed.x() << "," << placed.y();
        // The window may stick up past the work area's top by at most the caption height less 4.
        // With an 18-pixel caption, for example, its top must be at least -14.
        EXPECT_GE(placed.top(), work.top() - caption + 4) << c.left << "," << c.top;
        // Both the widget and its saved floating position are reset, so the next case starts from
        // 300,200.
        loose->FloatParent()->move(300, 200);
        loose->SetFloatingPosition(QPoint(300, 200));
    }
}

TEST_F(SavedPositions, OneUnreadableWindowDoesNotStopTheOthers) {
    Save();
    // Every planted value except FloatLeft 120 is unreadable or names no dock, and none of them
    // may change its window; the FloatLeft must still take effect.
    Put("MenueBar", "Rev", std::string("zweitausend"));
    Put("MenueBar", "DockedTo", std::string("TKDock4"));
    Put("ToolBar", "DockRow", std::string("viele"));
    Put("Seitenleiste", "Visible", std::string("?"));
    Put("Frei", "FloatLeft", 120);
    // A window without a name, docked at the bottom, makes Load raise kTextSaveWithoutName.
    auto* nameless = new DragFakeWindow(form.form.get(), QString(), QSize(40, 20));
    nameless->SetParent(form.bottom);
    EXPECT_THROW(
        {
            try {
                Load();
            } catch (const Exception& error) {
                EXPECT_STREQ(error.what(), kTextSaveWithoutName);
                throw;
            }
        },
        Exception);
    EXPECT_EQ(menu->CurrentDock(), form.top);
    EXPECT_EQ(toolbar->EffectiveRow(), 1);
    EXPECT_TRUE(side->Visible());
    // The throw comes only after the remaining windows were handled, which is why the valid
    // FloatLeft still moved the floating window.
    EXPECT_EQ(loose->FloatParent()->x(), 120) << "the window after the nameless one was still restored";
}

TEST_F(SavedPositions, SavingAWindowWithoutANameRaises) {
    auto* nameless = new DragFakeWindow(form.form.get(), QString(), QSize(40, 20));
    nameless->SetParent(form.bottom);
    try {
        // FAIL runs only when Save returns instead of throwing.
        Save();
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Cannot save dockable window's position because Name property is not set");
    }
}

} // namespace
} // namespace quarn
