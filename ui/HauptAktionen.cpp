// The main window's actions, its menu bar and its command toolbar, and the toolbar's shown form.
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKRegPositions.h"
#include "toolbars/docks/TTKShortCutFilter.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXSwitcher.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/Hauptfenster.h"
#include "ui/ToolbarAccelerator.h"

#include <QAction>
#include <QActionGroup>
#include <algorithm>
#include <array>
#include <exception>

namespace quarn {
namespace {

// Marks each caption for translation in the "THauptfenster" context but leaves it as the
// untranslated literal, so the table holds source texts and BuildActions translates them with Tr
// when it creates each action.
#define QUARN_TEXT(text) QT_TRANSLATE_NOOP("THauptfenster", text)

// One action as the window creates it. The menu shows the menu caption where one is given; the command
// toolbar shows the caption.
struct AktionForm {
    // Becomes the action's object name, which is how Action() and the menu builder find it again.
    const char* name;
    const char* caption;
    // A null menuCaption means the menu shows the caption as well; ActionConnect, for example,
    // shows "&Verbinden..." in the menu and "&Verbinden" on the toolbar.
    const char* menuCaption;
    QKeyCombination shortcut;
    // An index into the window's image list; -1 gives the action no icon.
    int image;
    bool enabled;
    bool checkable;
    int group; // 21 theme, 22 toolbar text, else 0
};

// A default-constructed combination that means "no shortcut"; BuildActions compares each row
// against it and sets a shortcut only when the row differs.
constexpr QKeyCombination kKeine{};

// Rows are created in this order and all become direct children of the window. Action() looks them
// up by name, so each name must be distinct for a lookup to reach its row.
const AktionForm kAktionen[] = {
    {"ActionConnect", QUARN_TEXT("&Verbinden"), QUARN_TEXT("&Verbinden..."), kKeine, 0, true, false, 0},
    {"ActionDisconnect", QUARN_TEXT("&Trennen"), nullptr, kKeine, 1, true, false, 0},
    {"ActionSend", QUARN_TEXT("Se&nden"), nullptr, kKeine, 2, true, false, 0},
    {"ActionSave", QUARN_TEXT("&Speichern"), nullptr, kKeine, 3, true, true, 0},
    {"ActionStop", QUARN_TEXT("Abb&rechen"), nullptr, kKeine, 10, true, false, 0},
    {"ActionEnd", QUARN_TEXT("&Beenden"), nullptr, kKeine, -1, true, false, 0},
    {"ActionLocalEcho", QUARN_TEXT("Lokales &Echo"), nullptr, Qt::CTRL | Qt::Key_E, -1, false, true, 0},
    {"ActionPactorChangeover", QUARN_TEXT("&ChangeOver"), nullptr, Qt::CTRL | Qt::Key_Y, -1, false, false, 0},
    {"ActionPactorBreakin", QUARN_TEXT("&BreakIn"), nullptr, Qt::CTRL | Qt::Key_B, -1, false, false, 0},
    {"ActionEditCut", QUARN_TEXT("A&usschneiden"), nullptr, Qt::CTRL | Qt::Key_X, 13, true, false, 0},
    {"ActionEditCopy", QUARN_TEXT("&Kopieren"), nullptr, Qt::CTRL | Qt::Key_C, 14, true, false, 0},
    {"ActionEditPaste", QUARN_TEXT("E&infügen"), nullptr, Qt::CTRL | Qt::Key_V, 15, true, false, 0},
    {"ActionEditDelete", QUARN_TEXT("&Löschen"), nullptr, QKeyCombination(Qt::Key_Delete), 16, true, false,
     0},
    {"ActionEditSelectAll", QUARN_TEXT("&Alles markieren"), nullptr, Qt::CTRL | Qt::Key_A, -1, false, false,
     0},
    {"ActionClearConsole", QUARN_TEXT("Ausgabefenster lö&schen"), nullptr, kKeine, -1, true, false, 0},
    {"ActionDosUmlauteAnzeigen", QUARN_TEXT("&DOS-Umlaute anzeigen"), nullptr, kKeine, -1, true, true, 0},
    {"ActionDosUmlauteSenden", QUARN_TEXT("&DOS-Umlaute senden"), nullptr, kKeine, -1, true, true, 0},
    {"ActionHint", "", nullptr, Qt::CTRL | Qt::Key_H, -1, true, false, 0},
    {"ActionBoxRead", QUARN_TEXT("Nachricht zum Lesen markieren"), nullptr, kKeine, 18, true, false, 0},
    {"ActionBoxErase", QUARN_TEXT("Nachricht zum Löschen markieren"), nullptr, kKeine, 19, true, false, 0},
    {"ActionBoxUncheck", QUARN_TEXT("Markierung entfernen"), nullptr, kKeine, 17, true, false, 0},
    {"ActionBoxRun", QUARN_TEXT("Befehle absenden"), nullptr, kKeine, 20, true, false, 0},
    {"ActionDeviceStatus", QUARN_TEXT("&Gerätestatus"), nullptr, kKeine, -1, true, true, 0},
    {"ActionSettings", QUARN_TEXT("&Einstellungen"), QUARN_TEXT("&Einstellungen..."), kKeine, 5, true, false,
     0},
    {"ActionLanguage", QUARN_TEXT("&Sprache..."), nullptr, kKeine, 6, true, false, 0},
    {"ActionStationenDatenbank", QUARN_TEXT("Stat&ionen"), nullptr, kKeine, 11, true, false, 0},
    {"ActionStationenDatenbankReparieren", QUARN_TEXT("Datenbank &reparieren"), nullptr, kKeine, -1, true,
     false, 0},
    {"ActionHelpContents", QUARN_TEXT("&Inhalt..."), nullptr, kKeine, -1, true, false, 0},
    {"ActionHelpFirstSteps", QUARN_TEXT("&Erste Schritte..."), nullptr, kKeine, -1, true, false, 0},
    {"ActionHelpInfo", QUARN_TEXT("I&nfo..."), nullptr, kKeine, -1, true, false, 0},
    {"ActionDesignStandard", QUARN_TEXT("&Standard"), nullptr, kKeine, -1, true, true, 21},
    {"ActionDesignOfficeXP", QUARN_TEXT("&Office XP"), nullptr, kKeine, -1, true, true, 21},
    {"ActionDesignStripes", QUARN_TEXT("&Stripes"), nullptr, kKeine, -1, true, true, 21},
    {"ActionToolbarNoText", QUARN_TEXT("&Nur Symbole"), nullptr, kKeine, -1, true, true, 22},
    {"ActionToolbarTextRight", QUARN_TEXT("Text &rechts"), nullptr, kKeine, -1, true, true, 22},
    {"ActionToolbarTextBottom", QUARN_TEXT("Text &unten"), nullptr, kKeine, -1, true, true, 22},
    {"ActionMakro", QUARN_TEXT("&Makros"), nullptr, kKeine, -1, true, false, 0},
    {"ActionStationenHinzufuegen", QUARN_TEXT("&Hinzufügen..."), nullptr, kKeine, -1, true, false, 0},
};

#undef QUARN_TEXT

// The theme and toolbar-text actions in the order of their configuration values.
constexpr std::array<const char*, 3> kThemaAktionen{"ActionDesignStandard", "ActionDesignOfficeXP",
                                                    "ActionDesignStripes"};
// The themes the three theme actions choose, as registered at the start.
constexpr std::array<const char*, 3> kThemaNamen{"Default", "OfficeXP", "Stripes"};
// Index 0 is icons only, 1 is text beside, 2 is text below. ThemaUndTextVerbinden, LeisteLaden and
// Gewaehlt all depend on this order, just as kThemaNamen must stay parallel to kThemaAktionen.
constexpr std::array<const char*, 3> kTextAktionen{"ActionToolbarNoText", "ActionToolbarTextRight",
                                                   "ActionToolbarTextBottom"};
// Where the toolbars' places are kept between runs.
constexpr const char* kLeistenSchluessel = "\\Software\\Velmoor\\Quarn\\Toolbar";

// The index of the checked action, 0 when none is.
int Gewaehlt(const THauptfenster& fenster, const std::array<const char*, 3>& names) {
    // The actions of each array share an exclusive action group, so at most one is checked. With
    // "Text unten" checked this returns 2. When none is checked it returns 0, which is the same
    // value as the first action being checked.
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (fenster.Action(names[index])->isChecked()) {
            return static_cast<int>(index);
        }
    }
    return 0;
}

} // namespace

// Searches only the window's direct children, where BuildActions puts every action, and returns
// null for an unknown name. Callers use the result without checking, so they may only pass names
// from kAktionen, and only after BuildActions has run.
QAction* THauptfenster::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Needs the image list loaded before it runs, because each icon is read from the list when its
// action is created. Both groups are exclusive, the QActionGroup default, so checking one theme or
// text action unchecks the others.
void THauptfenster::BuildActions() {
    auto* themen = new QActionGroup(this);
    auto* texte = new QActionGroup(this);
    for (const AktionForm& form : kAktionen) {
        // An empty caption, as ActionHint has, stays an empty string and is not passed through
        // translation.
        const QString caption = *form.caption != '\0' ? Tr(form.caption) : QString();
        auto* action = new QAction(form.menuCaption ? Tr(form.menuCaption) : caption, this);
        action->setObjectName(form.name);
        // The toolbar builds its accelerators from the caption proper, not the menu's.
        action->setProperty("Caption", caption);
        // The index is kept on the action even when it is -1, so code working from the action can
        // find its image again.
        action->setProperty("ImageIndex", form.image);
        if (form.image >= 0) {
            action->setIcon(QIcon(bildStreifen_.imageList->Image(form.image)));
        }
        if (form.shortcut != kKeine) {
            action->setShortcut(QKeySequence(form.shortcut));
        }
        action->setCheckable(form.checkable);
        action->setEnabled(form.enabled);
        // Only the three theme rows (group 21) and the three toolbar-text rows (group 22) join a
        // group; every other action stands alone.
        if (form.group == 21) {
            themen->addAction(action);
        } else if (form.group == 22) {
            texte->addAction(action);
        }
        // Held by the window as well, so that every shortcut works without a menu being open.
        addAction(action);
    }
}

// Both toolbars go into docks_[0], so that dock and the image strips must already exist. Row 0
// puts the menu bar above the command toolbar on row 1.
void THauptfenster::BuildToolbars() {
    // The menus open in the kit's own pop-up windows.
    SetPopupFactory(&KitPopupFactory());
    // Keys no toolbar of another active window takes go on to this window's toolbars.
    SetShortCutMainForm(this);
    // When an image list changes, the window refreshes the action icons and redistributes the
    // gutter pictures.
    connect(bildStreifen_.imageList.get(), &TTKCustomImageList::Changed, this,
            &THauptfenster::AktionsBilderSetzen);
    connect(bildStreifen_.gutterImages.get(), &TTKCustomImageList::Changed, this,
            &THauptfenster::GutterBilderVerteilen);
    // Gives each toolbar the same setup: a fixed caption, no close button, always visible, the
    // shared image list, and the first dock.
    const auto leiste = [this](const char* name, const QString& caption, int row) {
        auto* toolbar = new TTKXToolbar(this);
        toolbar->setObjectName(name);
        toolbar->SetCaption(caption);
        toolbar->SetDockRow(row);
        toolbar->SetCloseButton(false);
        toolbar->SetHideWhenInactive(false);
        toolbar->SetImages(bildStreifen_.imageList.get());
        toolbar->SetParent(docks_[0]);
        return toolbar;
    };
    menue_ = leiste("MenueBar", Tr("Menü"), 0);
    // The menu bar stretches across the dock and wraps its items into more rows when it is too
    // narrow.
    menue_->SetMenuBar(true);
    menue_->SetStretch(true);
    menue_->SetShrinkMode(tbsmWrap);
    befehlsleiste_ = leiste("ToolBar", Tr("Befehlsleiste"), 1);
    // Sets the options to this one bit. The text-position handler later adds or removes only the
    // image-above-caption bit and keeps this one.
    befehlsleiste_->SetOptions(OptionBit(tboShowHint));
}

// Requires BuildActions and BuildToolbars to have run, since it resolves action names and fills
// menue_ and befehlsleiste_. Each item is bound to the action it names.
void THauptfenster::BuildMenus() {
    const auto add = [this](TTKCustomItem* parent, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // Only the first character is tested, so an entry starting with '-' becomes a
            // separator; no action name begins that way.
            if (*name == '-') {
                parent->AddNew<TTKXSeparatorItem>();
            } else {
                parent->AddNew<TTKXItem>()->SetAction(Action(name));
            }
        }
    };
    // Adds a translated submenu and returns it, so further submenus can be nested inside it, as
    // Pactor is inside Verbindung.
    const auto menu = [this](TTKCustomItem* parent, const char* caption) {
        return parent->AddNew<TTKXSubmenuItem>(Tr(caption));
    };
    TTKCustomItem* root = menue_->Items();
    add(menu(root, "&Datei"), {"ActionSend", "ActionSave", "ActionStop", "-", "ActionEnd"});
    TTKXSubmenuItem* verbindung = menu(root, "Verbind&ung");
    add(verbindung, {"ActionConnect", "ActionDisconnect", "-", "ActionLocalEcho", "-"});
    TTKXSubmenuItem* pactor = menu(verbindung, "&Pactor");
    // The named submenu can be found again later by its object name.
    pactor->setObjectName("MenuConnectPactor");
    add(pactor, {"ActionPactorChangeover", "ActionPactorBreakin"});
    add(menu(root, "&Bearbeiten"), {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete",
                                    "-", "ActionClearConsole"});
    TTKXSubmenuItem* ansicht = menu(root, "&Ansicht");
    add(ansicht, {"ActionDeviceStatus"});
    // These submenus take their entries from the same arrays as LeisteLaden and Gewaehlt, so the
    // menu order matches the stored configuration values.
    add(menu(ansicht, "&Befehlsleiste"), {kTextAktionen[0], kTextAktionen[1], kTextAktionen[2]});
    add(menu(ansicht, "&Schema"), {kThemaAktionen[0], kThemaAktionen[1], kThemaAktionen[2]});
    add(menu(root, "E&xtras"), {"ActionSettings", "ActionLanguage"});
    add(menu(root, "Stati&onen"), {"ActionStationenDatenbank", "ActionStationenDatenbankReparieren"});
    add(menu(root, "&Hilfe"), {"ActionHelpContents", "ActionHelpFirstSteps", "-", "ActionHelpInfo"});

    // The command toolbar uses the same "-" convention for separators. Each item gets the object
    // name "Item" plus the action's name, for example "ItemActionConnect".
    for (const char* name : {"ActionConnect", "ActionDisconnect", "-", "ActionSend", "ActionSave",
                             "ActionStop", "-", "ActionSettings", "ActionStationenDatenbank"}) {
        if (*name == '-') {
            befehlsleiste_->Items()->AddNew<TTKXSeparatorItem>();
            continue;
        }
        QAction* action = Action(name);
        auto* item = befehlsleiste_->Items()->AddNew<TTKXItem>();
        item->setObjectName(QStringLiteral("Item") + action->objectName());
        item->SetAction(action);
        // The toolbar shows the caption proper, without the menu's dots.
        item->SetCaption(action->property("Caption").toString());
    }
}

// Must follow BuildMenus. It walks every command-toolbar item and derives a key sequence from the
// item's caption. Items with no resulting sequence are skipped unchanged. The others get the
// shortcut, and their hint is extended to show it.
void THauptfenster::BuildAccelerators() {
    TTKCustomItem* items = befehlsleiste_->Items();
    for (int index = 0; index < items->Count(); ++index) {
        TTKCustomItem* item = items->Items(index);
        const QKeySequence shortcut = ToolbarAccelerator(item->Caption());
        if (shortcut.isEmpty()) {
            continue;
        }
        item->SetShortCut(shortcut);
        item->SetHint(ToolbarAcceleratorHint(item->Hint(), shortcut));
    }
}

// Restores the toolbar positions first, then picks the theme and the text form by triggering their
// actions. Triggering has an effect only through the handlers that ThemaUndTextVerbinden connects,
// so those must be connected before this call. With a null config, only the positions are loaded.
void THauptfenster::LeisteLaden(const TConfig* config) {
    try {
        tbRegLoadPositions(*this, Hive::CurrentUser, kLeistenSchluessel);
    } catch (const std::exception& error) {
        // A damaged key leaves the toolbars where the window put them.
        DebOutObj("THauptfenster", "Create", std::string("FEHLER: Toolbar: ") + error.what());
    }
    if (config == nullptr) {
        return;
    }
    // For example, a stored text value of 5 is outside the range 0 to 2 and triggers
    // ActionToolbarNoText. A stored theme value of 1 triggers ActionDesignOfficeXP.
    const auto choose = [this](const std::array<const char*, 3>& names, int value) {
        // A value outside the three choices takes the first, as a missing one does.
        Action(names[value >= 0 && value < 3 ? static_cast<std::size_t>(value) : 0])->trigger();
    };
    choose(kThemaAktionen, config->GetToolbarTheme());
    choose(kTextAktionen, config->GetToolbarText());
}

// Mirrors LeisteLaden: it stores the checked indexes of the same arrays and writes the positions
// under the same key, so values saved here read back the same way.
void THauptfenster::LeisteSpeichern(TConfig& config) {
    config.SetToolbarTheme(Gewaehlt(*this, kThemaAktionen));
    config.SetToolbarText(Gewaehlt(*this, kTextAktionen));
    tbRegSavePositions(*this, Hive::CurrentUser, kLeistenSchluessel);
}

void THauptfenster::ThemaUndTextVerbinden() {
    // Each handler captures its own index by value, and that index selects the theme name at the
    // same position in kThemaNamen.
    for (std::size_t index = 0; index < kThemaAktionen.size(); ++index) {
        connect(Action(kThemaAktionen[index]), &QAction::triggered, this,
                [this, index] { themaSchalter_->SetTheme(QString::fromLatin1(kThemaNamen[index])); });
    }
    for (std::size_t index = 0; index < kTextAktionen.size(); ++index) {
        connect(Action(kTextAktionen[index]), &QAction::triggered, this, [this, index] {
            // Icons only, text beside the icon, or text below it.
            const TTKItemOptions textUnten = OptionBit(tboImageAboveCaption);
            // Index 0 uses the default mode and clears the below bit. Index 1 shows image and text
            // with the bit cleared, which puts the text to the right. Index 2 shows image and text
            // with the bit set, which puts the text below.
            const TTKItemDisplayMode mode =
                index == 0 ? TTKItemDisplayMode::nbdmDefault : TTKItemDisplayMode::nbdmImageAndText;
            // The option change and every item's mode change happen between BeginUpdate and
            // EndUpdate, so they are applied as one batch.
            befehlsleiste_->BeginUpdate();
            befehlsleiste_->SetOptions(index == 2 ? befehlsleiste_->Options() | textUnten
                                                  : befehlsleiste_->Options() & ~textUnten);
            TTKCustomItem* items = befehlsleiste_->Items();
            for (int item = 0; item < items->Count(); ++item) {
                items->Items(item)->SetDisplayMode(mode);
            }
            befehlsleiste_->EndUpdate();
        });
    }
}

} // namespace quarn
