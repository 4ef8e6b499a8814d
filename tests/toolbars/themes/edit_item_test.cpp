// The edit item: which viewer it gets where, its size, editing in place inside a running menu, the
// themed item's masked box, and the values an edit action hands to its items.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKEditAction.h"
#include "toolbars/items/TTKInputTracker.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/themes/TTKXEditItem.h"
#include "toolbars/themes/TTKXItemViewer.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../items/LoopDriver.h"

namespace quarn {
namespace {

using test::KeyTo;
using test::OpenPopups;
using test::ScopedFakeSettings;

// The line edit of the running edit, if any.
QLineEdit* RunningEdit() {
    // Returns the first visible QLineEdit found under any top-level widget, so a nullptr result
    // means no in-place editing is running; TearDown and the disabled-item test rely on that.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* edit = top->findChild<QLineEdit*>(); edit && edit->isVisible())
            return edit;
    return nullptr;
}

// Builds a root holding the edit item first and a plain item after it, so Key_Down in a fresh menu
// lands on the edit item; clicks counts only clicks on the second item.
class EditItem : public ::testing::Test {
protected:
    void SetUp() override {
        // The popup factory must be set before any ShowAsPopup call and is cleared again in
        // TearDown.
        SetPopupFactory(&KitPopupFactory());
        edit = root.AddNew<TTKEditItem>();
        edit->SetEditCaption(QStringLiteral("&Suchen:"));
        edit->SetText(QStringLiteral("alt"));
        next = root.AddNew<TTKItem>(QStringLiteral("&Weiter"));
        next->OnClick = [this](TTKCustomItem*) { ++clicks; };
    }
    void TearDown() override {
        SetPopupFactory(nullptr);
        // Each check here is global state that a menu or an editing session takes: popups, mouse
        // and keyboard grabs, loop capture, the paused flag and the override cursor. Anything left
        // over would leak into the next test.
        EXPECT_TRUE(OpenPopups().empty());
        EXPECT_EQ(RunningEdit(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(LoopCaptureDepth(), 0);
        EXPECT_FALSE(MenuLoopPaused());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Opens the menu, selects the edit item, presses ENTER and runs `typing` inside the editing; what
    // follows it runs after editing ends, while the menu may still be open.
    void EditWith(std::function<void(QLineEdit&)> typing, std::function<void()> after = {}) {
        // ShowAsPopup runs the menu and returns only once it closes, so every step is queued with
        // a zero timer and runs inside that running menu.
        QTimer::singleShot(0, [this, typing, after] {
            KeyTo(nullptr, Qt::Key_Down);
            // This is queued before ENTER because ENTER starts editing and does not return until
            // editing ends. The queued lambda therefore runs while the line edit is live.
            QTimer::singleShot(0, [this, typing] {
                QLineEdit* line = RunningEdit();
                ASSERT_NE(line, nullptr);
                // While editing runs, the line edit holds the keyboard grab.
                EXPECT_EQ(QWidget::keyboardGrabber(), line);
                editName = line->objectName();
                startText = line->text();
                startSelection = line->selectedText();
                typing(*line);
            });
            KeyTo(nullptr, Qt::Key_Return);
            // Sampled right after ENTER returns, which means after editing has ended; it records
            // whether the menu survived.
            stillOpenAfterEdit = !OpenPopups().empty();
            if (after)
                after();
            // Closes whatever levels are still open. The count is capped at five so a menu that
            // will not close cannot hang the test.
            for (int i = 0; i < 5 && !OpenPopups().empty(); ++i)
                KeyTo(nullptr, Qt::Key_Escape);
        });
        // By the time this returns, all the queued steps have run and the member flags hold their
        // results.
        ASSERT_TRUE(root.ShowAsPopup(QPoint(100, 100), false, TTKPopupAlignment::Left));
        QApplication::processEvents();
    }

    static void Type(QLineEdit& line, const QString& text) {
        // Selecting all first makes the typed text replace the start text, for example "alt",
        // instead of being appended to it.
        line.selectAll();
        QTest::keyClicks(&line, text);
    }

    ScopedFakeSettings settings;
    TTKRootItem root;
    TTKEditItem* edit = nullptr;
    TTKItem* next = nullptr;
    int clicks = 0;
    QString editName;
    QString startText;
    QString startSelection;
    bool stillOpenAfterEdit = false;
};

// The line edit gets the item's max length, its name comes from the viewer class, and the start
// text arrives fully selected. clicks staying 0 shows that ENTER inside the editor does not also
// click the next item.
TEST_F(EditItem, EnterTakesTheTypedTextAndEndsTheMenu) {
    edit->SetMaxLength(5);
    EditWith([](QLineEdit& line) {
        EXPECT_EQ(line.maxLength(), 5);
        Type(line, QStringLiteral("abc"));
        KeyTo(&line, Qt::Key_Return);
    });
    EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
    EXPECT_FALSE(stillOpenAfterEdit);
    EXPECT_TRUE(editName.startsWith(QStringLiteral("TTKEditItemViewer_edit_control_")))
        << editName.toStdString();
    EXPECT_EQ(startText, QStringLiteral("alt"));
    EXPECT_EQ(startSelection, QStringLiteral("alt"));
    EXPECT_EQ(clicks, 0);
}

// The handler sees the typed text, and setting accept to false leaves the stored "alt" untouched.
TEST_F(EditItem, ARefusedTextLeavesTheItemsText) {
    QString offered;
    edit->OnAcceptText = [&](TTKEditItem*, QString& newText, bool& accept) {
        offered = newText;
        accept = false;
    };
    EditWith([](QLineEdit& line) {
        Type(line, QStringLiteral("neu"));
        KeyTo(&line, Qt::Key_Return);
    });
    EXPECT_EQ(offered, QStringLiteral("neu"));
    EXPECT_EQ(edit->Text(), QStringLiteral("alt"));
}

TEST_F(EditItem, AnAcceptHandlerMayChangeTheText) {
    // newText is passed by reference, so whatever the handler leaves in it is stored. In this case
    // " db0abc " becomes "db0abc".
    edit->OnAcceptText = [](TTKEditItem*, QString& newText, bool&) { newText = newText.trimmed(); };
    EditWith([](QLineEdit& line) {
        Type(line, QStringLiteral(" db0abc "));
        KeyTo(&line, Qt::Key_Return);
    });
    EXPECT_EQ(edit->Text(), QStringLiteral("db0abc"));
}

TEST_F(EditItem, UpperCaseTurnsWhatIsTypedUpper) {
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    QString shown;
    EditWith([&](QLineEdit& line) {
        Type(line, QStringLiteral("db0abc"));
        // Read before ENTER, so this shows the case is changed while typing, not only when the
        // text is accepted.
        shown = line.text();
        KeyTo(&line, Qt::Key_Return);
    });
    EXPECT_EQ(shown, QStringLiteral("DB0ABC"));
    EXPECT_EQ(edit->Text(), QStringLiteral("DB0ABC"));
}

// Escape ends only the editing: the typed "weg" is dropped and the menu stays open with the edit
// item still selected.
TEST_F(EditItem, EscapeKeepsTheTextAndReturnsToTheMenu) {
    bool editItemSelected = false;
    EditWith(
        [](QLineEdit& line) {
            Type(line, QStringLiteral("weg"));
            KeyTo(&line, Qt::Key_Escape);
        },
        [&] { editItemSelected = &OpenPopups().front()->View().Selected()->Item() == edit; });
    EXPECT_EQ(edit->Text(), QStringLiteral("alt"));
    EXPECT_TRUE(stillOpenAfterEdit);
    EXPECT_TRUE(editItemSelected);
}

// Tab accepts the typed text and moves the selection on to the next item. The ENTER that follows
// then clicks that item, which gives clicks == 1.
TEST_F(EditItem, TabTakesTheTextAndGoesToTheNextItem) {
    QString selectedAfter;
    EditWith(
        [](QLineEdit& line) {
            Type(line, QStringLiteral("tab"));
            KeyTo(&line, Qt::Key_Tab);
        },
        [&] {
            selectedAfter = OpenPopups().front()->View().Selected()->Item().Caption();
            // The menu goes on: ENTER now clicks the next item.
            KeyTo(nullptr, Qt::Key_Return);
        });
    EXPECT_EQ(edit->Text(), QStringLiteral("tab"));
    EXPECT_TRUE(stillOpenAfterEdit);
    EXPECT_EQ(selectedAfter, QStringLiteral("&Weiter"));
    EXPECT_EQ(clicks, 1);
}

// Alt with a letter leaves both the editing and the menu, and the typed "x" is not taken.
TEST_F(EditItem, AltWithAKeyLeavesEditingAndTheMenu) {
    EditWith([](QLineEdit& line) {
        Type(line, QStringLiteral("x"));
        KeyTo(&line, Qt::Key_D, QStringLiteral("d"), Qt::AltModifier);
    });
    EXPECT_FALSE(stillOpenAfterEdit);
    EXPECT_EQ(edit->Text(), QStringLiteral("alt"));
}

TEST_F(EditItem, APressOutsideTheBoxEndsEditingAndReachesTheMenu) {
    EditWith([](QLineEdit&) {
        // Outside every menu window: editing ends, then the menu sees the press and closes.
        test::MouseAt(QEvent::MouseButtonPress, QPoint(900, 700));
    });
    // A press outside the box discards the typed text, so the text stays "alt".
    EXPECT_FALSE(stillOpenAfterEdit);
    EXPECT_EQ(edit->Text(), QStringLiteral("alt"));
}

TEST_F(EditItem, AnItemFreedWhileEditingEndsEditingAndTheMenu) {
    // The fixture pointer is cleared and the item is removed from the root before it is deleted,
    // so neither the root nor the fixture keeps a dangling pointer.
    EditWith([this](QLineEdit&) {
        TTKCustomItem* item = edit;
        edit = nullptr;
        root.Remove(item);
        // Ownership passes to the unique_ptr once Remove has run, and reset deletes the item while
        // its editing loop is still running.
        std::unique_ptr<TTKCustomItem> gone(item);
        gone.reset();
        // No further event is needed for editing to end.
    });
    EXPECT_FALSE(stillOpenAfterEdit);
    // Only the plain item is left in the root.
    EXPECT_EQ(root.Count(), 1);
}

// Hovering over the centre of the box sets an I-beam override cursor, and moving onto the next
// item puts back the arrow. The final Escape closes the menu so ShowAsPopup can return.
TEST_F(EditItem, TheMenuShowsTheIBeamOverTheBox) {
    std::vector<Qt::CursorShape> shapes;
    QTimer::singleShot(0, [&] {
        // In a menu the plain edit item gets a TTKEditItemViewer (see the kind test), which makes
        // this cast valid.
        auto* viewer = static_cast<TTKEditItemViewer*>(OpenPopups().front()->View().FindViewer(edit));
        test::MouseAt(QEvent::MouseMove, test::ViewerPoint(edit, viewer->EditBoxRect().center()));
        shapes.push_back(QApplication::overrideCursor()->shape());
        test::MouseAt(QEvent::MouseMove, test::ViewerPoint(next, QPoint(5, 5)));
        shapes.push_back(QApplication::overrideCursor()->shape());
        KeyTo(nullptr, Qt::Key_Escape);
    });
    ASSERT_TRUE(root.ShowAsPopup(QPoint(100, 100), false, TTKPopupAlignment::Left));
    EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::IBeamCursor, Qt::ArrowCursor}));
}

TEST_F(EditItem, ADisabledItemDoesNotEdit) {
    edit->SetEnabled(false);
    bool editing = false;
    QTimer::singleShot(0, [&] {
        // The selection is set directly on the view rather than by key navigation.
        OpenPopups().front()->View().SetSelection(OpenPopups().front()->View().FindViewer(edit));
        // If ENTER started editing, this lambda would run inside the editing loop and find a live
        // line edit; otherwise processEvents runs it with none present.
        QTimer::singleShot(0, [&] { editing = RunningEdit() != nullptr; });
        KeyTo(nullptr, Qt::Key_Return);
        QApplication::processEvents();
        while (!OpenPopups().empty())
            KeyTo(nullptr, Qt::Key_Escape);
    });
    ASSERT_TRUE(root.ShowAsPopup(QPoint(100, 100), false, TTKPopupAlignment::Left));
    EXPECT_FALSE(editing);
}

// The viewer class depends on the kind of view, its orientation, the vertical option and whether
// the item is themed. A vertical toolbar without the option gets a plain button viewer, and themed
// items get the X classes.
TEST(EditItemViewer, KindFollowsTheViewAndTheVerticalOption) {
    ScopedFakeSettings settings;
    struct Case {
        const char* name;
        bool toolbar;
        TTKOrientation orientation;
        bool useEditWhenVertical;
        bool themed;
        TTKItemViewerClass expected;
    };
    const Case cases[] = {
        {"menu", false, TTKOrientation::Horizontal, false, false, &TTKEditItemViewer::Create},
        {"horizontal toolbar", true, TTKOrientation::Horizontal, false, false, &TTKEditItemViewer::Create},
        {"vertical toolbar: a button", true, TTKOrientation::Vertical, false, false, &TTKItemViewer::Create},
        {"vertical toolbar with the option", true, TTKOrientation::Vertical, true, false,
         &TTKEditItemViewer::Create},
        {"themed in a menu", false, TTKOrientation::Horizontal, false, true, &TTKXEditItemViewer::Create},
        {"themed on a vertical toolbar", true, TTKOrientation::Vertical, false, true,
         &TTKXItemViewer::Create},
        {"themed, vertical, option", true, TTKOrientation::Vertical, true, true, &TTKXEditItemViewer::Create},
    };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTKRootItem root;
        // TTKXEditItem can be stored as a TTKEditItem*, so it derives from it.
        TTKEditItem* item = c.themed ? root.AddNew<TTKXEditItem>() : root.AddNew<TTKEditItem>();
        // Passing 0 clears every edit option.
        item->SetEditOptions(c.useEditWhenVertical ? EditOptionBit(tboUseEditWhenVertical) : 0);
        TTKView view(nullptr, nullptr, &root, &window, c.toolbar, false, false);
        view.SetOrientation(c.orientation);
        // Viewers are created or replaced when positions are validated.
        view.ValidatePositions();
        EXPECT_EQ(view.FindViewer(item)->Class(), c.expected);
    }
}

TEST(EditItemViewer, TurningTheVerticalOptionOnMakesTheButtonABox) {
    ScopedFakeSettings settings;
    QWidget window;
    TTKRootItem root;
    TTKEditItem* item = root.AddNew<TTKEditItem>();
    TTKView view(nullptr, nullptr, &root, &window, true, false, false);
    view.SetOrientation(TTKOrientation::Vertical);
    view.ValidatePositions();
    ASSERT_EQ(view.FindViewer(item)->Class(), &TTKItemViewer::Create);
    item->SetEditOptions(EditOptionBit(tboUseEditWhenVertical));
    // Validating again after the option changes replaces the button viewer with an edit viewer.
    view.ValidatePositions();
    EXPECT_EQ(view.FindViewer(item)->Class(), &TTKEditItemViewer::Create);
    // Comparing Class alone is not enough; the dynamic_cast checks that the object really is an
    // edit viewer.
    EXPECT_NE(dynamic_cast<TTKEditItemViewer*>(view.FindViewer(item)), nullptr);
}

// In toolbars the width is just the edit width. In menus the caption width plus 10 is added. The
// height is the larger of the text height (in menus, plus (text+3)/4) and text+7.
TEST(EditItemViewer, SizeHasTheCaptionOnlyInMenus) {
    ScopedFakeSettings settings;
    QWidget window;
    const QFontMetrics metrics(QApplication::font());
    const int text = metrics.height();
    for (const bool toolbar : {false, true}) {
        SCOPED_TRACE(toolbar ? "toolbar" : "menu");
        TTKRootItem root;
        auto* item = root.AddNew<TTKEditItem>();
        item->SetEditCaption(QStringLiteral("&Rufzeichen"));
        item->SetEditWidth(80);
        TTKView view(nullptr, nullptr, &root, &window, toolbar, false, false);
        view.ValidatePositions();
        auto& viewer = static_cast<TTKEditItemViewer&>(*view.FindViewer(item));
        int width = 0;
        int height = 0;
        viewer.MeasureSize(metrics, width, height);
        // The width is measured without the '&', since the mnemonic marker is not drawn.
        const int caption = metrics.horizontalAdvance(QStringLiteral("Rufzeichen")) + 10;
        EXPECT_EQ(width, toolbar ? 80 : 80 + caption);
        // Worked example with text = 16: in a menu, 16 + 19/4 = 20 against 23 gives 23; in a
        // toolbar, max(16, 23) gives 23.
        EXPECT_EQ(height, std::max(toolbar ? text : text + (text + 3) / 4, text + 7));
        EXPECT_EQ(viewer.EditBoxRect().width(),
                  toolbar ? viewer.BoundsRect().width() : viewer.BoundsRect().width() - caption);
        // The I-beam shows over the box (inset 2) of an enabled item only.
        Qt::CursorShape cursor = Qt::ArrowCursor;
        const QPoint inBox = viewer.EditBoxRect().center();
        EXPECT_TRUE(viewer.CursorAt(inBox, cursor));
        EXPECT_EQ(cursor, Qt::IBeamCursor);
        // A point one pixel in from the corner lies inside the 2-pixel inset, so no cursor is
        // reported there.
        EXPECT_FALSE(viewer.CursorAt(viewer.EditBoxRect().topLeft() + QPoint(1, 1), cursor));
        item->SetEnabled(false);
        // Once the item is disabled, CursorAt no longer offers the I-beam.
        EXPECT_FALSE(viewer.CursorAt(inBox, cursor));
    }
}

// On the root toolbar, a press on the box starts editing directly without any menu. PressAt
// returns EndLoop only after that editing has finished.
TEST(EditItemViewer, AToolbarBoxEditsOnThePressOutsideAnyMenu) {
    ScopedFakeSettings settings;
    QWidget window;
    window.resize(300, 40);
    window.show();
    TTKRootItem root;
    auto* item = root.AddNew<TTKEditItem>();
    item->SetText(QStringLiteral("vorher"));
    TTKView view(nullptr, nullptr, &root, &window, true, false, false);
    view.ValidatePositions();
    TTKItemViewer* viewer = view.FindViewer(item);
    // Queued before PressAt, because PressAt blocks while the editing runs.
    QTimer::singleShot(0, [] {
        QLineEdit* line = RunningEdit();
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, QStringLiteral("nachher"));
        KeyTo(line, Qt::Key_Return);
    });
    // The point (5, 5) falls inside the box of the only item on the toolbar.
    EXPECT_EQ(viewer->PressAt(Qt::NoModifier, 5, 5), TTKViewerInput::EndLoop);
    EXPECT_EQ(item->Text(), QStringLiteral("nachher"));
    EXPECT_EQ(RunningEdit(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Disabled, a press on the root toolbar ends the loop without editing.
    item->SetEnabled(false);
    EXPECT_EQ(viewer->PressAt(Qt::NoModifier, 5, 5), TTKViewerInput::EndLoop);
    EXPECT_EQ(item->Text(), QStringLiteral("nachher"));
}

// Replaces the base SetUp with a single themed item and no second item. edit points at the same
// object, so EditWith and TearDown keep working; clicks goes unused here.
class ThemedEditItem : public EditItem {
protected:
    void SetUp() override {
        SetPopupFactory(&KitPopupFactory());
        themed = root.AddNew<TTKXEditItem>();
        themed->SetText(QStringLiteral("geheim"));
        edit = themed;
    }
    TTKXEditItem* themed = nullptr;
};

TEST_F(ThemedEditItem, MasksReadsOnlyAndTellsEveryChange) {
    themed->SetPasswordChar(QLatin1Char('*'));
    std::vector<QString> told;
    themed->OnChange = [&](TTKXEditItem*, const QString& text) { told.push_back(text); };
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // The first click replaces the selected "geheim" with "a" and the second makes "ab", so
    // OnChange fires once per keystroke: "a", then "ab".
    EditWith([&](QLineEdit& line) {
        echo = line.echoMode();
        Type(line, QStringLiteral("ab"));
        KeyTo(&line, Qt::Key_Return);
    });
    // Setting a password character makes the line edit use Password echo.
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_TRUE(editName.startsWith(QStringLiteral("TTKXEditItemViewer_edit_control_")));
    EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_EQ(themed->Text(), QStringLiteral("ab"));

    // Read-only editing still opens the line edit, but keys typed there change nothing, so the
    // text stays "ab".
    themed->SetReadOnly(true);
    bool readOnly = false;
    EditWith([&](QLineEdit& line) {
        readOnly = line.isReadOnly();
        QTest::keyClicks(&line, QStringLiteral("zz"));
        KeyTo(&line, Qt::Key_Return);
    });
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(themed->Text(), QStringLiteral("ab"));
}

// Linking copies the action's values into each item. A value set on one item keeps that item from
// following. The action's changed signal fires only after the linked items have been updated.
TEST(EditAction, ChangesReachLinkedItemsBeforeTheActionTellsItsOwn) {
    TTKEditAction action;
    action.setText(QStringLiteral("Suchen"));
    action.SetText(QStringLiteral("start"));
    action.SetEditWidth(90);
    TTKRootItem root;
    auto* first = root.AddNew<TTKEditItem>();
    auto* second = root.AddNew<TTKEditItem>();
    first->SetAction(&action);
    second->SetAction(&action);
    // Linking takes the action's values.
    EXPECT_EQ(first->Text(), QStringLiteral("start"));
    EXPECT_EQ(first->EditWidth(), 90);
    EXPECT_EQ(first->Caption(), QStringLiteral("Suchen"));

    // A value set on the item alone is kept; the other follows.
    second->SetText(QStringLiteral("eigen"));
    QString seenInNotice;
    // Connected after linking, so when the notice arrives the items have already taken the new
    // value.
    QObject::connect(&action, &QAction::changed, [&] { seenInNotice = first->Text(); });
    action.SetText(QStringLiteral("neu"));
    // The notice already sees "neu", which shows that items update before changed is emitted.
    EXPECT_EQ(seenInNotice, QStringLiteral("neu"));
    EXPECT_EQ(first->Text(), QStringLiteral("neu"));
    EXPECT_EQ(second->Text(), QStringLiteral("eigen"));

    action.SetEditCaption(QStringLiteral("&Was:"));
    action.SetEditOptions(EditOptionBit(tboUseEditWhenVertical));
    action.SetEditWidth(120);
    EXPECT_EQ(first->EditCaption(), QStringLiteral("&Was:"));
    EXPECT_EQ(first->EditOptions(), EditOptionBit(tboUseEditWhenVertical));
    EXPECT_EQ(first->EditWidth(), 120);

    bool asked = false;
    action.SetOnAcceptText([&](TTKEditItem*, QString&, bool&) { asked = true; });
    QString text = QStringLiteral("x");
    // first has no handler of its own, yet the handler set on the action is reached through the
    // linked item.
    first->DoAcceptText(text);
    EXPECT_TRUE(asked);

    // Unlinked, the item no longer follows.
    first->SetAction(nullptr);
    action.SetText(QStringLiteral("später"));
    EXPECT_EQ(first->Text(), QStringLiteral("x"));
}

// The action dies at the end of its scope. The item then reports no action but keeps the text it
// copied when it was linked.
TEST(EditAction, AnActionFreedFirstLeavesTheItemUnlinked) {
    TTKRootItem root;
    auto* item = root.AddNew<TTKEditItem>();
    {
        TTKEditAction action;
        action.SetText(QStringLiteral("kurz"));
        item->SetAction(&action);
    }
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(item->Text(), QStringLiteral("kurz"));
}

} // namespace
} // namespace quarn
