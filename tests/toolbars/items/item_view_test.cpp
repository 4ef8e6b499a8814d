// A view of an item's children in a real (offscreen) window: its viewers follow the item tree, and its
// selection, accelerators, submenus and scrolling are what the menu loop works with.
#include "TTKFakeSettings.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKView.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "TTKTestItems.h"

namespace quarn {
namespace {

using test::ScopedFakeSettings;

using test::SubmenuItem;

// An item whose style adds tbis::EmbeddedGroup; the view gives its children viewers in its place,
// while the group's own viewer exists but is not shown.
class Group : public TTKItem {
public:
    // The OR keeps whatever style bits the base item already carries.
    Group() { SetStyleBits(StyleBits() | tbis::EmbeddedGroup); }
};

// Opens every submenu as a plain window holding a pop-up view of the item's children.
class WindowFactory : public ITTKPopupFactory {
public:
    // Registers itself as the pop-up factory and clears the registration in the destructor, so the
    // registration lasts exactly as long as the object.
    WindowFactory() { SetPopupFactory(this); }
    ~WindowFactory() { SetPopupFactory(nullptr); }
    // Counts calls to CreateSubmenu; a test uses it to show that asking again for an already open
    // submenu creates no second window.
    int opened = 0;

    // The new view is reached later only through findChild on the returned window, so it must end
    // up among the window's children; its parent view comes from request.parentView.
    QWidget* CreateSubmenu(TTKCustomItem& item, const TTKSubmenuRequest& request) override {
        ++opened;
        auto* window = new QWidget;
        new TTKView(window, static_cast<TTKView*>(request.parentView), &item, window, false, false, false);
        return window;
    }
    // These tests never run a pop-up menu through the factory, so an empty outcome is enough.
    TTKMenuOutcome RunPopupMenu(TTKCustomItem&, const QPoint&, bool, TTKPopupAlignment) override {
        return {};
    }
};

// Walks every viewer by index, hidden ones included, so the result has one caption per viewer in
// view order.
std::vector<QString> Captions(const TTKView& view) {
    std::vector<QString> captions;
    for (int i = 0; i < view.ViewerCount(); ++i)
        captions.push_back(view.Viewers(i)->Item().Caption());
    return captions;
}

// The fixture menu has seven children in order: Öffnen, a disabled Speichern, a separator, the
// submenu Ansicht with Groß and Klein, Text with a tab-separated shortcut, Tabelle and a hidden
// Versteckt.
class ItemView : public ::testing::Test {
protected:
    void SetUp() override {
        // The ampersand marks the accelerator letter that FindAccelTarget matches.
        open = root.AddNew<TTKItem>(QStringLiteral("&Öffnen"));
        save = root.AddNew<TTKItem>(QStringLiteral("&Speichern"));
        save->SetEnabled(false);
        root.AddNew<TTKSeparatorItem>();
        view = root.AddNew<SubmenuItem>(QStringLiteral("&Ansicht"));
        view->AddNew<TTKItem>(QStringLiteral("&Groß"));
        view->AddNew<TTKItem>(QStringLiteral("&Klein"));
        text = root.AddNew<TTKItem>(QStringLiteral("&Text\tStrg+T"));
        table = root.AddNew<TTKItem>(QStringLiteral("&Tabelle"));
        hidden = root.AddNew<TTKItem>(QStringLiteral("&Versteckt"));
        hidden->SetVisible(false);
    }

    // Builds a root view over the fixture menu with no parent view, hosted in `window`; Relayout
    // must run before any size or bounds are read.
    std::unique_ptr<TTKView> MakeView(bool toolbarStyle = false) {
        auto made = std::make_unique<TTKView>(nullptr, nullptr, &root, &window, toolbarStyle, false, false);
        made->Relayout();
        return made;
    }

    // Passes straight through to FindAccelTarget; `onlyOne` is written by the call.
    TTKItemViewer* Hit(TTKView& v, TTKItemViewer* from, QChar key, bool primaryOnly, bool& onlyOne) {
        return v.FindAccelTarget(from, key, primaryOnly, onlyOne);
    }

    // Declared first, so the fake settings are set up before the window, root and views and are
    // torn down after them.
    ScopedFakeSettings settings;
    QWidget window;
    TTKRootItem root;
    TTKItem* open = nullptr;
    TTKItem* save = nullptr;
    SubmenuItem* view = nullptr;
    TTKItem* text = nullptr;
    TTKItem* table = nullptr;
    TTKItem* hidden = nullptr;
};

TEST_F(ItemView, ViewersFollowInsertsDeletesAndEmbeddedGroups) {
    const auto v = MakeView();
    // Seven viewers: one for each child, including the separator and the hidden item.
    ASSERT_EQ(v->ViewerCount(), 7);
    EXPECT_EQ(window.size(), v->TotalSize());

    // Inserting at index 1 must give the new item a viewer at index 1 at once, with no extra
    // Relayout.
    auto* fresh = new TTKItem(QStringLiteral("Neu"));
    root.Insert(1, fresh);
    EXPECT_EQ(v->Viewers(1)->Item().Caption(), QStringLiteral("Neu"));
    EXPECT_TRUE(v->Viewers(1)->Shown());

    // Deleting the selected item clears the selection with its viewer.
    v->SetSelection(v->FindViewer(fresh));
    root.Remove(fresh);
    // After Remove the test owns the item; the unique_ptr frees it when the test ends.
    std::unique_ptr<TTKItem> owned(fresh);
    EXPECT_EQ(v->Selected(), nullptr);
    EXPECT_EQ(v->ViewerCount(), 7);
    // Looking up an item that no longer has a viewer throws ETKItemError with kTextViewerNotFound.
    try {
        v->FindViewer(fresh);
        FAIL() << "no error";
    } catch (const ETKItemError& e) {
        EXPECT_STREQ(e.what(), kTextViewerNotFound);
    }

    // A group's children stand in its place; appended to the group, they join it there.
    auto* group = new Group;
    group->AddNew<TTKItem>(QStringLiteral("G1"));
    root.Insert(0, group);
    group->AddNew<TTKItem>(QStringLiteral("G2"));
    const std::vector<QString> captions = Captions(*v);
    ASSERT_GE(captions.size(), 3u);
    EXPECT_EQ(captions[1], QStringLiteral("G1"));
    EXPECT_EQ(captions[2], QStringLiteral("G2"));
    EXPECT_FALSE(v->FindViewer(group)->Shown());
    EXPECT_TRUE(v->FindViewer(group->Items(1))->Shown());
}

TEST_F(ItemView, MenuRowsShareTheWidestWidthAndSkipHiddenItems) {
    const auto v = MakeView();
    const QRect first = v->FindViewer(open)->BoundsRect();
    const QRect withShortCut = v->FindViewer(text)->BoundsRect();
    EXPECT_EQ(first.width(), withShortCut.width());
    EXPECT_EQ(first.width(), v->TotalSize().width());
    // Rows stack downwards, so the disabled item sits below the first row.
    EXPECT_GT(v->FindViewer(save)->BoundsRect().top(), first.top());
    EXPECT_FALSE(v->FindViewer(hidden)->Shown());

    // Shown again, it takes a row of its own.
    const int height = v->TotalSize().height();
    hidden->SetVisible(true);
    EXPECT_TRUE(v->FindViewer(hidden)->Shown());
    EXPECT_EQ(v->TotalSize().height(), height + first.height());
}

TEST_F(ItemView, SelectionStepsOverSeparatorsAndHiddenItemsAndWraps) {
    const auto v = MakeView();
    std::vector<std::pair<QString, bool>> told;
    // Only Öffnen and Tabelle get handlers, so `told` records only their gains and losses of the
    // selection.
    for (TTKCustomItem* item : {static_cast<TTKCustomItem*>(open), static_cast<TTKCustomItem*>(table)})
        item->OnSelect = [&told, &v](TTKCustomItem* sender, TTKItemViewer* viewer, bool selecting) {
            // The handler gets the viewer that gained or lost the selection.
            EXPECT_EQ(viewer, v->FindViewer(sender));
            told.emplace_back(sender->Caption(), selecting);
        };

    std::vector<QString> forward;
    // Starting with no selection, the first step lands on Öffnen; the disabled Speichern and the
    // submenu can be selected, while the separator and the hidden item are skipped; after Tabelle
    // the seventh row wraps to Öffnen.
    for (int i = 0; i < 7; ++i) {
        v->StepSelection(true);
        forward.push_back(v->Selected()->Item().Caption());
    }
    const std::vector<QString> expected = {"&Öffnen",  "&Speichern", "&Ansicht",  "&Text\tStrg+T",
                                           "&Tabelle", "&Öffnen",    "&Speichern"};
    EXPECT_EQ(forward, expected);
    v->SetSelection(v->FindViewer(open));
    v->StepSelection(false);
    EXPECT_EQ(&v->Selected()->Item(), table);
    // Trace: steps 1–2 give Öffnen on and off, step 5 Tabelle on, step 6 Tabelle off and Öffnen
    // on, step 7 Öffnen off, SetSelection Öffnen on, stepping back Öffnen off and Tabelle on.
    const std::vector<std::pair<QString, bool>> expectedTold = {
        {"&Öffnen", true},  {"&Öffnen", false}, {"&Tabelle", true}, {"&Tabelle", false}, {"&Öffnen", true},
        {"&Öffnen", false}, {"&Öffnen", true},  {"&Öffnen", false}, {"&Tabelle", true}};
    EXPECT_EQ(told, expectedTold);
    EXPECT_EQ(&v->FirstSelectable()->Item(), open);
}

TEST_F(ItemView, AcceleratorsFindEnabledItemsFirstThenFirstLetters) {
    // Added before the view is made: Zoom has no accelerator, and Sichern shares 's' with the
    // disabled Speichern.
    root.AddNew<TTKItem>(QStringLiteral("Zoom"));
    auto* store = root.AddNew<TTKItem>(QStringLiteral("&Sichern"));
    const auto v = MakeView();
    struct Case {
        const char* name;
        TTKCustomItem* from;
        QChar key;
        bool primaryOnly;
        QString hit;
        bool onlyOne;
    };
    // 't' matches Text and Tabelle, so the first one wins and onlyOne is false; starting from Text
    // finds Tabelle; the enabled Sichern wins over Speichern; Zoom is found by its first letter
    // unless only accelerators count; the hidden Versteckt is never found.
    const Case cases[] = {
        {"two items share t", nullptr, 't', false, "&Text\tStrg+T", false},
        {"the search goes on after From", text, 'T', false, "&Tabelle", false},
        {"enabled before disabled", nullptr, 's', false, "&Sichern", true},
        {"by the locale's case", nullptr, QChar(0x00D6), false, "&Öffnen", true},
        {"a first letter without accelerator", nullptr, 'z', false, "Zoom", true},
        {"only accelerators", nullptr, 'z', true, "", false},
        {"hidden items have none", nullptr, 'v', false, "", false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected value, so the check proves FindAccelTarget wrote
        // it.
        bool onlyOne = !c.onlyOne;
        TTKItemViewer* from = c.from ? v->FindViewer(c.from) : nullptr;
        TTKItemViewer* hit = Hit(*v, from, c.key, c.primaryOnly, onlyOne);
        EXPECT_EQ(hit ? hit->Item().Caption() : QString(), c.hit) << c.name;
        EXPECT_EQ(onlyOne, c.onlyOne) << c.name;
    }

    // Without an enabled one the disabled item is found, and it is always the only one.
    store->SetEnabled(false);
    // Both 's' items are now disabled; Speichern comes first in the menu, and it is the one
    // returned.
    bool onlyOne = false;
    EXPECT_EQ(&Hit(*v, nullptr, 's', false, onlyOne)->Item(), save);
    EXPECT_TRUE(onlyOne);
}

TEST_F(ItemView, AcceleratorsShowWhenForcedOrWhenTheSystemShowsCues) {
    const auto v = MakeView();
    // Accelerators stay hidden only while they are neither forced visible nor shown by the
    // system's keyboard-cue setting.
    v->SetHideAccelsUntilKeyboard(true);
    settings->keyboardCues = false;
    v->SetAccelVisibility(false);
    EXPECT_FALSE(v->AccelsVisible());
    v->SetAccelVisibility(true);
    EXPECT_TRUE(v->AccelsVisible());
    settings->keyboardCues = true;
    v->SetAccelVisibility(false);
    EXPECT_TRUE(v->AccelsVisible());
}

TEST_F(ItemView, OnlyAnEnabledSubmenuOpensAndSelectingAnotherClosesIt) {
    // Declared before the view, so the factory outlives any submenu window the view opens.
    WindowFactory factory;
    const auto v = MakeView();
    v->SetSelection(v->FindViewer(open));
    // Öffnen has no submenu, so nothing opens.
    EXPECT_FALSE(v->OpenSelectedSubmenu(false));

    v->SetSelection(v->FindViewer(view));
    ASSERT_TRUE(v->OpenSelectedSubmenu(true));
    // Asking again while the submenu is open still reports success without calling the factory a
    // second time.
    EXPECT_TRUE(v->OpenSelectedSubmenu(true));
    EXPECT_EQ(factory.opened, 1);
    // A QPointer becomes null when its window is deleted, which is how the close further down is
    // detected.
    QPointer<QWidget> submenu = v->OpenSubmenuWindow();
    TTKView* inner = submenu->findChild<TTKView*>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ParentView(), v.get());
    EXPECT_EQ(Captions(*inner), (std::vector<QString>{"&Groß", "&Klein"}));

    v->SetSelection(v->FindViewer(text));
    EXPECT_FALSE(v->OpenSelectedSubmenu(false));
    // Selecting another row closed the submenu and deleted its window.
    EXPECT_TRUE(submenu.isNull());

    view->SetEnabled(false);
    v->SetSelection(v->FindViewer(view));
    // A disabled submenu does not open, and the factory count stays at one.
    EXPECT_FALSE(v->OpenSelectedSubmenu(false));
    EXPECT_EQ(factory.opened, 1);
}

TEST_F(ItemView, ATallMenuScrollsAndRevealsTheSelection) {
    TTKRootItem longRoot;
    for (int i = 0; i < 30; ++i)
        longRoot.AddNew<TTKItem>(QStringLiteral("Eintrag %1").arg(i));
    TTKView v(nullptr, nullptr, &longRoot, &window, false, false, false);
    // Thirty rows exceed 200 pixels, so the window is capped at that height and scroll arrows
    // appear.
    v.SetLargestHeight(200);
    v.Relayout();
    ASSERT_EQ(window.height(), 200);
    EXPECT_TRUE(v.BottomArrowShown());
    EXPECT_FALSE(v.TopArrowShown());

    v.ScrollStep(true);
    EXPECT_GT(v.ScrollOffset(), 0);
    EXPECT_TRUE(v.TopArrowShown());

    // Stepping back from the first row wraps to the last, which is scrolled into sight.
    v.SetSelection(v.FindViewer(longRoot.Items(0)));
    v.StepSelection(false);
    EXPECT_EQ(&v.Selected()->Item(), longRoot.Items(29));
    EXPECT_TRUE(v.Selected()->Shown());
    // The wrap scrolled to the end, so no bottom arrow is left, and another scroll step cannot
    // bring one back.
    EXPECT_FALSE(v.BottomArrowShown());
    v.ScrollStep(true);
    EXPECT_FALSE(v.BottomArrowShown());
}

TEST_F(ItemView, PaintsTheMenuWithTheSelectionOnTop) {
    const auto v = MakeView();
    v->SetSelection(v->FindViewer(text));
    QImage image(window.size(), QImage::Format_ARGB32);
    // The image starts in the window colour, so only what Paint draws can turn a pixel into the
    // highlight colour.
    image.fill(window.palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        v->Paint(painter);
    }
    const QRect selected = v->FindViewer(text)->BoundsRect();
    // The pixel one in from the selected row's corner must carry the highlight colour, showing the
    // selection is painted over the row.
    EXPECT_EQ(image.pixelColor(selected.topLeft() + QPoint(1, 1)),
              window.palette().color(QPalette::Highlight));
    // Creates the output directory under QUARN_BINARY_DIR before the image is saved there.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-view-menu.png")));
}

} // namespace
} // namespace quarn
