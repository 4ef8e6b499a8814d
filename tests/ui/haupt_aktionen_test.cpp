// The main window's actions, menus and command toolbar on the offscreen platform, with the program's
// real channels and dialogs.
#include "connections/automation/AutomationHub.h"
#include "console/ConsoleU.h"
#include "controls/Button97.h"
#include "controls/NumEditU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/AutomationStartMode.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/GlobalU.h"
#include "foundation/LanguageDialogs.h"
#include "platform/Registry.h"
#include "stations/StationenDatenbankU.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXSwitcher.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/BefehlConnectU.h"
#include "ui/BefehlU.h"
#include "ui/Hauptfenster.h"
#include "ui/HilfeU.h"
#include "ui/ToolbarAccelerator.h"

#include "../toolbars/items/LoopDriver.h"
#include "support/RunEvents.h"
#include "support/TempDir.h"
#include "toolbars/items/TTKMenuLoop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quarn {
namespace {

const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

// Answers every modal window that comes up, once each, and keeps the message boxes' texts as
// "text / caption". The answer runs from a timer, so it must not open a modal window itself: it posts
// what it does when that would.
class Antworten {
public:
    // The answer has to run from a timer because each dialog's exec() starts its own event loop
    // and the test's next line only runs once that dialog has closed. The timer keeps firing
    // inside that nested loop. Since it starts here, an Antworten must exist before the action
    // that opens the dialog.
    explicit Antworten(std::function<void(QWidget&)> answer) : answer_(std::move(answer)) {
        // The lambda captures this. timer_ is declared last, so it is destroyed first and stops
        // before answer_ and meldungen go away.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Comparing with last_ keeps a dialog that stays up across ticks, for instance while a
            // posted answer is still pending, from being answered twice. Because last_ is a
            // QPointer, a deleted dialog reads as null, so a new dialog is answered even if it
            // reuses the old one's address.
            if (!modal || modal == last_) {
                return;
            }
            last_ = modal;
            // Only TDlgMessage boxes are recorded. Other modal windows are answered but leave no
            // entry.
            if (const auto* box = qobject_cast<TDlgMessage*>(modal)) {
                // For example "Ausgabefenster löschen? / Quarn": the label text, " / ", then the
                // window title.
                meldungen.push_back(box->Label()->text() + " / " + box->windowTitle());
            }
            answer_(*modal);
        });
        // Every 10 ms, both in the test's own loop and in any nested modal loop.
        timer_.start(10);
    }
    // Public so a test can compare it after the action that opened the boxes has returned.
    std::vector<QString> meldungen;

private:
    std::function<void(QWidget&)> answer_;
    // A QPointer, so a dialog that has been deleted compares as null rather than as a stale
    // address.
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Clicks the message box's button with this caption.
std::function<void(QWidget&)> Klicke(const QString& caption) {
    // Assumes the modal window is a TDlgMessage. Tests only use this where a message box is the
    // one modal window that comes up.
    return [caption](QWidget& modal) {
        auto& box = static_cast<TDlgMessage&>(modal);
        for (QPushButton* button : box.Buttons()) {
            // remove('&') strips the accelerator mark from the returned copy, so a button
            // captioned "&Ja" matches "Ja".
            if (button->text().remove('&') == caption) {
                button->click();
                return;
            }
        }
        // With no matching button the failure is recorded and the box is rejected, so its modal
        // loop still ends and the test goes on.
        ADD_FAILURE() << "no button " << caption.toStdString();
        box.reject();
    };
}

// Writes a DWORD under the toolbar key of the current-user hive. Windows constructed afterwards
// read these values, as the last test shows.
void SetToolbarWert(const char* name, std::uint32_t value) {
    RegistryStore::Instance().WriteDWord(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn\\Toolbar", name,
                                         value);
}

// 99 stands for a missing value and lies outside the stored range 0 to 2. The last test also
// writes 99 itself, so reading 99 back means the window wrote nothing at its end.
std::uint32_t ToolbarWert(const char* name) {
    return RegistryStore::Instance()
        .ReadDWord(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn\\Toolbar", name)
        .value_or(99);
}

// The object names of an item's children (their actions'), "-" for a separator and "caption>" before a
// submenu's items.
std::vector<std::string> Eintraege(const TTKCustomItem& parent) {
    // Recurses once per submenu level, and each level prefixes its children with two more spaces.
    // For example, the connection menu yields "&Pactor>", then "  ActionPactorChangeover".
    std::vector<std::string> names;
    for (int index = 0; index < parent.Count(); ++index) {
        const TTKCustomItem& item = *parent.Items(index);
        if ((item.StyleBits() & tbis::Separator) != 0) {
            names.emplace_back("-");
        } else if (item.Count() > 0 || item.Action() == nullptr) {
            names.push_back(item.Caption().toStdString() + ">");
            for (const std::string& name : Eintraege(item)) {
                names.push_back("  " + name);
            }
        } else {
            names.push_back(item.Action()->objectName().toStdString());
        }
    }
    return names;
}

// The command toolbar's item for an action.
TTKCustomItem* LeistenEintrag(const THauptfenster& window, const char* action) {
    // Searches only the toolbar's top level and compares action pointers. It returns null when no
    // item carries the action, so callers assert before using the result.
    TTKCustomItem* items = window.Befehlsleiste()->Items();
    for (int index = 0; index < items->Count(); ++index) {
        if (items->Items(index)->Action() == window.Action(action)) {
            return items->Items(index);
        }
    }
    return nullptr;
}

// The toolbar's text mode as the configuration keeps it: 0 icons only, 1 text right, 2 text below; -1 when
// the items do not agree.
int TextModus(const TTKXToolbar& toolbar) {
    // The image-above-caption option decides between text below and text to the right. The items'
    // display mode decides whether any text shows at all.
    const bool unten = HasOption(toolbar.Options(), tboImageAboveCaption);
    const TTKCustomItem* items = toolbar.Items();
    // Precondition: the toolbar has at least one item, because item 0 gives the mode the others
    // must match.
    const TTKItemDisplayMode mode = items->Items(0)->DisplayMode();
    for (int index = 0; index < items->Count(); ++index) {
        // A single item in another mode makes the whole toolbar read as -1.
        if (items->Items(index)->DisplayMode() != mode) {
            return -1;
        }
    }
    // Default mode with the image-above option set is no state the configuration keeps, so it
    // reads as -1.
    if (mode == TTKItemDisplayMode::nbdmDefault) {
        return unten ? -1 : 0;
    }
    // For example, every item in nbdmImageAndText with the option set gives 2, and without the
    // option gives 1. Any other mode gives -1.
    return mode == TTKItemDisplayMode::nbdmImageAndText ? (unten ? 2 : 1) : -1;
}

TEST(ToolbarAccelerator, TheLetterAfterTheAmpersandWithAltUnlessTheAmpersandEndsTheCaption) {
    const struct {
        const char* caption;
        const char* shortcut;
    } cases[] = {
        {"&Verbinden", "Alt+V"},
        {"Se&nden", "Alt+N"},
        {"Abb&rechen", "Alt+R"},
        {"Stat&ionen", "Alt+I"},
        {"Lö&schen", "Alt+S"},
        {"&äpfel", "Alt+Ä"},
        {"Verbinden", ""},
        {"Ende&", ""},
        {"&", ""},
        {"", ""},
        {"A&&B", ""},
        {"A && &Bild", "Alt+B"},
        {"Zwei&tes &X", "Alt+T"},
        {"Leer& x", ""},
    };
    // The cases show the rules. The letter after the first single ampersand gives Alt plus that
    // letter upper-cased ("&äpfel" gives Alt+Ä). A doubled ampersand is literal ("A&&B" gives
    // nothing, "A && &Bild" gives Alt+B). Only the first mark counts ("Zwei&tes &X" gives Alt+T).
    // A trailing mark, or one before a space, gives no key.
    for (const auto& c : cases) {
        EXPECT_EQ(ToolbarAccelerator(QString::fromUtf8(c.caption)).toString(QKeySequence::NativeText),
                  QString::fromUtf8(c.shortcut))
            << c.caption;
    }
    // The hint appends the key in parentheses. An empty key sequence leaves the caption alone.
    EXPECT_EQ(ToolbarAcceleratorHint("Verbinden", QKeySequence("Alt+V")), "Verbinden (Alt+V)");
    EXPECT_EQ(ToolbarAcceleratorHint("Verbinden", QKeySequence()), "Verbinden");
}

class HauptAktionenTest : public ::testing::Test {
protected:
    // Each test gets a fresh window that is shown and active. processEvents lets the show and the
    // activation be handled before the test body runs, and the focus, shortcut and edit tests
    // depend on the active window.
    HauptAktionenTest() {
        window_.show();
        QApplication::setActiveWindow(&window_);
        QApplication::processEvents();
    }
    // EXPECT rather than ASSERT because gtest's ASSERT needs a void function. A missing action
    // records a failure and returns null.
    QAction* Action(const char* name) const {
        QAction* action = window_.Action(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // A member initializer, so the window exists before the constructor body shows it.
    THauptfenster window_{kFontFile};
};

TEST_F(HauptAktionenTest, TheActionsCarryTheirCaptionsShortcutsImagesAndFirstStates) {
    const struct {
        const char* name;
        const char* menuText;
        const char* shortcut;
        int image;
        bool enabled;
    } cases[] = {
        {"ActionConnect", "&Verbinden...", "", 0, true},
        {"ActionDisconnect", "&Trennen", "", 1, true},
        {"ActionSend", "Se&nden", "", 2, true},
        {"ActionEnd", "&Beenden", "", -1, true},
        {"ActionLocalEcho", "Lokales &Echo", "Ctrl+E", -1, false},
        {"ActionPactorChangeover", "&ChangeOver", "Ctrl+Y", -1, false},
        {"ActionPactorBreakin", "&BreakIn", "Ctrl+B", -1, false},
        {"ActionEditDelete", "&Löschen", "Del", 16, true},
        {"ActionEditSelectAll", "&Alles markieren", "Ctrl+A", -1, true}, // the input editor has the focus
        {"ActionHint", "", "Ctrl+H", -1, true},
        {"ActionBoxRun", "Befehle absenden", "", 20, true},
        {"ActionSettings", "&Einstellungen...", "", 5, true},
        {"ActionLanguage", "&Sprache...", "", 6, true},
        {"ActionStationenDatenbank", "Stat&ionen", "", 11, true},
        {"ActionHelpFirstSteps", "&Erste Schritte...", "", -1, true},
        {"ActionHelpInfo", "I&nfo...", "", -1, true},
        {"ActionToolbarTextBottom", "Text &unten", "", -1, true},
        {"ActionMakro", "&Makros", "", -1, true},
        {"ActionStationenHinzufuegen", "&Hinzufügen...", "", -1, true},
    };
    // An image index of -1 stands for no icon, which is why the icon is expected to be null
    // exactly when the index is negative. Shortcuts are compared in PortableText, so "Ctrl+E" does
    // not depend on the platform's spelling.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QAction* action = Action(c.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.menuText));
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), c.shortcut);
        EXPECT_EQ(action->property("ImageIndex").toInt(), c.image);
        EXPECT_EQ(action->icon().isNull(), c.image < 0);
        EXPECT_EQ(action->isEnabled(), c.enabled);
    }
    // The toolbar shows the caption proper: "Verbinden", not the menu's "Verbinden...".
    EXPECT_EQ(LeistenEintrag(window_, "ActionConnect")->Caption(), "&Verbinden");
}

TEST_F(HauptAktionenTest, TheMenuBarAndTheCommandToolbarHoldTheirActionsInOrder) {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> menus;
    const TTKCustomItem& bar = *window_.Menue()->Items();
    for (int index = 0; index < bar.Count(); ++index) {
        titles.push_back(bar.Items(index)->Caption().toStdString());
        menus.push_back(Eintraege(*bar.Items(index)));
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(titles,
              (Names{"&Datei", "Verbind&ung", "&Bearbeiten", "&Ansicht", "E&xtras", "Stati&onen", "&Hilfe"}));
    // ASSERT, so the indexing below stays inside the seven menus.
    ASSERT_EQ(menus.size(), 7u);
    EXPECT_EQ(menus[0], (Names{"ActionSend", "ActionSave", "ActionStop", "-", "ActionEnd"}));
    EXPECT_EQ(menus[1], (Names{"ActionConnect", "ActionDisconnect", "-", "ActionLocalEcho", "-", "&Pactor>",
                               "  ActionPactorChangeover", "  ActionPactorBreakin"}));
    EXPECT_EQ(menus[2], (Names{"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete", "-",
                               "ActionClearConsole"}));
    EXPECT_EQ(menus[3], (Names{"ActionDeviceStatus", "&Befehlsleiste>", "  ActionToolbarNoText",
                               "  ActionToolbarTextRight", "  ActionToolbarTextBottom", "&Schema>",
                               "  ActionDesignStandard", "  ActionDesignOfficeXP", "  ActionDesignStripes"}));
    EXPECT_EQ(menus[4], (Names{"ActionSettings", "ActionLanguage"}));
    EXPECT_EQ(menus[5], (Names{"ActionStationenDatenbank", "ActionStationenDatenbankReparieren"}));
    EXPECT_EQ(menus[6], (Names{"ActionHelpContents", "ActionHelpFirstSteps", "-", "ActionHelpInfo"}));
    // Index 5 of the connection menu counts separators as items: Connect 0, Disconnect 1,
    // separator 2, LocalEcho 3, separator 4, so 5 is the Pactor submenu.
    EXPECT_EQ(window_.Menue()->Items()->Items(1)->Items(5)->objectName(), "MenuConnectPactor");

    // The command toolbar has no submenus, so its list is flat.
    EXPECT_EQ(Eintraege(*window_.Befehlsleiste()->Items()),
              (Names{"ActionConnect", "ActionDisconnect", "-", "ActionSend", "ActionSave", "ActionStop", "-",
                     "ActionSettings", "ActionStationenDatenbank"}));
}

TEST_F(HauptAktionenTest, ToolbarItemsTakeAltAndTheirMarkedLetterWithTheKeyInTheirHint) {
    const struct {
        const char* name;
        const char* key;
        const char* hint;
    } cases[] = {
        {"ActionConnect", "Alt+V", "Verbinden (Alt+V)"},
        {"ActionDisconnect", "Alt+T", "Trennen (Alt+T)"},
        {"ActionSend", "Alt+N", "Senden (Alt+N)"},
        {"ActionSave", "Alt+S", "Speichern (Alt+S)"},
        {"ActionStop", "Alt+R", "Abbrechen (Alt+R)"},
        {"ActionSettings", "Alt+E", "Einstellungen (Alt+E)"},
        {"ActionStationenDatenbank", "Alt+I", "Stationen (Alt+I)"},
    };
    // Each key comes from the caption's marked letter through ToolbarAccelerator, for example
    // "Se&nden" gives Alt+N. The hint is the caption without its mark plus that key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTKCustomItem* item = LeistenEintrag(window_, c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ShortCut().toString(QKeySequence::PortableText), c.key);
        EXPECT_EQ(item->Hint(), c.hint);
        // The key belongs to the toolbar item only. The action keeps no shortcut, so the menu does
        // not list it.
        EXPECT_TRUE(Action(c.name)->shortcut().isEmpty()) << "the menu shows no toolbar key";
    }
    // The key runs its action, but not while the action is disabled.
    int sent = 0;
    QObject::connect(Action("ActionSend"), &QAction::triggered, [&sent] { ++sent; });
    const QKeyCombination altN(Qt::AltModifier, Qt::Key_N);
    // A true return means the toolbar took the key.
    EXPECT_TRUE(window_.Befehlsleiste()->HandleShortCutKey(altN));
    EXPECT_EQ(sent, 1);
    Action("ActionSend")->setEnabled(false);
    // The return value is not checked here: only that a disabled action is not triggered.
    window_.Befehlsleiste()->HandleShortCutKey(altN);
    EXPECT_EQ(sent, 1);
}

TEST_F(HauptAktionenTest, EditActionsDoNothingWhileAnotherWindowIsActive) {
    // The monitor copies its selection without having the focus.
    const std::shared_ptr<TKanal> monitor = TKanaele::Instance()->GetTKanal(0);
    TConsole& console = *monitor->GetConsole();
    console.Write("Monitorzeile");
    console.SetCaretRow(console.GetCursorRow());
    QKeyEvent shiftEnd(QEvent::KeyPress, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&console, &shiftEnd);
    ASSERT_EQ(console.GetSelectedText(), "Monitorzeile");
    // Copy works on the context channel, so the monitor has to become it before the copy is tried.
    TKanaele::Instance()->SetKontextKanal(monitor);

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_NE(QApplication::activeWindow(), &window_);
    // A known clipboard text, so an unchanged clipboard shows that the copy did nothing while
    // another window was active.
    QApplication::clipboard()->setText("vorher");
    Action("ActionEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "vorher");

    QApplication::setActiveWindow(&window_);
    Action("ActionEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Monitorzeile");
}

TEST_F(HauptAktionenTest, EditKeysInAnotherWindowReachItsFocusedField) {
    // A dialog's fields, as the connect dialog and the settings pages have them.
    QWidget dialog;
    dialog.setGeometry(650, 100, 300, 100);
    auto* station = new QLineEdit(&dialog);
    // TIntegerEdit is held as a QLineEdit* in the cases below, so it is treated as a line edit
    // here. Moving it down keeps it clear of the first field.
    auto* zeilen = new TIntegerEdit(&dialog);
    zeilen->move(0, 40);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Waits until the dialog really is active, because the key clicks below go through its window
    // handle.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    int mainWindowEdits = 0;
    // Counts any edit action of the main window that fires. It must stay 0 while the dialog is
    // active, because the dialog's keys belong to its focused field.
    for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete"}) {
        QObject::connect(Action(name), &QAction::triggered, [&mainWindowEdits] { ++mainWindowEdits; });
    }
    struct Case {
        const char* name;
        QLineEdit* field;
        const char* before;
        const char* clipboard;
        Qt::Key key;
        const char* after;
        const char* clipboardAfter;
    };
    const Case cases[] = {
        {"paste a call", station, "", "DB0ECH", Qt::Key_V, "DB0ECH", "DB0ECH"},
        {"copy", station, "DL1ABC", "", Qt::Key_C, "DL1ABC", "DL1ABC"},
        {"cut", station, "DL1ABC", "", Qt::Key_X, "", "DL1ABC"},
        {"paste a number", zeilen, "", "250", Qt::Key_V, "250", "250"},
        {"a text without a number is not pasted", zeilen, "25", "DB0ECH", Qt::Key_V, "25", "DB0ECH"},
        {"cut a number", zeilen, "250", "", Qt::Key_X, "", "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.field->setText(QString::fromLatin1(c.before));
        // Selecting all makes copy and cut act on the whole text, and makes paste replace it.
        c.field->selectAll();
        c.field->setFocus();
        ASSERT_TRUE(test::RunEventsUntil([&] { return c.field->hasFocus(); }));
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        // The key goes to the window handle, not the widget, so it passes through the same
        // shortcut dispatch a real key press would.
        QTest::keyClick(dialog.windowHandle(), c.key, Qt::ControlModifier);
        EXPECT_EQ(c.field->text().toStdString(), c.after);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboardAfter);
    }
    EXPECT_EQ(mainWindowEdits, 0);

    // Paste into the numeric field with nothing on the clipboard says so.
    Antworten answers([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
    QApplication::clipboard()->clear();
    zeilen->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(answers.meldungen, std::vector<QString>{"No text on the Clipboard / Information"});

    // Back in the main window the keys are the edit actions' again.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // Eingabe01 is the main window's input editor. One paste there fires ActionEditPaste once,
    // which raises the counter from 0 to 1.
    window_.findChild<QWidget*>("Eingabe01")->setFocus();
    ASSERT_TRUE(test::RunEventsUntil([&] { return window_.findChild<QWidget*>("Eingabe01")->hasFocus(); }));
    QTest::keyClick(window_.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mainWindowEdits, 1);
}

TEST_F(HauptAktionenTest, CommandKeysWinOverTheInputLinesOwnUseOfThem) {
    QWidget* editor = window_.findChild<QWidget*>("Eingabe01");
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(&window_);
    editor->setFocus();
    ASSERT_TRUE(test::RunEventsUntil([&] { return editor->hasFocus(); }));
    // As on a Pactor link: the channel offers change-over and break-in.
    TKanalAktionen pactor;
    pactor.pactor = true;
    window_.SetAktionen(pactor);
    int changeOvers = 0;
    QObject::connect(Action("ActionPactorChangeover"), &QAction::triggered, [&] { ++changeOvers; });

    // Ctrl+Y is also the editor's redo.
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(changeOvers, 1);

    // A disabled command leaves the key to the editor.
    window_.SetAktionen(TKanalAktionen{});
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(changeOvers, 1);
}

TEST_F(HauptAktionenTest, EscapeOpensTheCommandPopUpWhoseLettersReachTheDialogs) {
    QWidget* editor = window_.findChild<QWidget*>("Eingabe01");
    ASSERT_NE(editor, nullptr);
    int disconnects = 0;
    QObject::connect(Action("ActionDisconnect"), &QAction::triggered, [&disconnects] { ++disconnects; });
    // Over both passes: "c" opens the connect dialog and leaves the disconnect count at 0, then
    // "t" triggers disconnect once. The count is not reset between passes, which is why it reads 1
    // after the second.
    for (const char* letter : {"c", "t"}) {
        SCOPED_TRACE(letter);
        std::vector<std::string> shown;
        // A new Antworten for each pass, so last_ starts empty and the command pop-up is answered
        // again.
        const Antworten answers([&](QWidget& modal) {
            if (dynamic_cast<TDlgBefehl*>(&modal)) {
                shown.emplace_back("Befehl");
                // Qt's letter key codes run in order, so for example 't' gives Key_A + 19, which
                // is Key_T.
                const int key = Qt::Key_A + (letter[0] - 'a');
                // The letter is posted rather than sent, because the timer slot must not open a
                // modal window itself. "c" opens the connect dialog, which is then answered on a
                // later tick from inside its own loop.
                QCoreApplication::postEvent(&modal,
                                            new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, letter));
            } else if (auto* connect = dynamic_cast<TDlgBefehlConnect*>(&modal)) {
                shown.emplace_back(connect->windowTitle().toStdString());
                // Rejecting the connect dialog keeps any connection from being made. Its title
                // "Verbinden" is recorded in shown.
                connect->reject();
            }
        });
        QApplication::setActiveWindow(&window_);
        editor->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(editor->hasFocus());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent returns true only if the editor, or a filter on it, accepted the key.
        EXPECT_TRUE(QCoreApplication::sendEvent(editor, &escape)) << "the key is consumed";
        if (letter[0] == 'c') {
            EXPECT_EQ(shown, (std::vector<std::string>{"Befehl", "Verbinden"}));
            EXPECT_EQ(disconnects, 0);
        } else {
            EXPECT_EQ(shown, (std::vector<std::string>{"Befehl"}));
            EXPECT_EQ(disconnects, 1);
        }
    }
}

TEST_F(HauptAktionenTest, ClearingTheOutputAsksFirst) {
    // Channel 1's console. Its cursor row is taken after writing "Text", so that row's used length
    // is 4 before clearing.
    TConsole& console = *TKanaele::Instance()->GetTKanal(1)->GetConsole();
    console.Write("Text");
    const int row = console.GetCursorRow();
    // "Nein" comes first: it must leave the 4 characters in place, which "Ja" would already have
    // cleared.
    for (const char* answer : {"Nein", "Ja"}) {
        Antworten answers(Klicke(answer));
        Action("ActionClearConsole")->trigger();
        ASSERT_EQ(answers.meldungen, std::vector<QString>{"Ausgabefenster löschen? / Quarn"});
        EXPECT_EQ(console.Buffer().UsedLength(row), QString(answer) == "Nein" ? 4 : 0) << answer;
    }
}

TEST_F(HauptAktionenTest, RepairingTheDatabaseIsAskedForAndKeptForTheNextStart) {
    // Starts from false, so only the "Ok" answer can make the flag true. "Abbrechen" comes first
    // so that its false result is not left over from "Ok".
    Config()->SetForceDatabaseCheck(false);
    for (const char* answer : {"Abbrechen", "Ok"}) {
        Antworten answers(Klicke(answer));
        Action("ActionStationenDatenbankReparieren")->trigger();
        ASSERT_EQ(answers.meldungen,
                  std::vector<QString>{
                      "Die Datenbank wird beim nächsten Start von Quarn repariert und optimiert. / Quarn"});
        EXPECT_EQ(Config()->GetForceDatabaseCheck(), QString(answer) == "Ok");
    }
}

TEST_F(HauptAktionenTest, TheStationsCommandOpensOneWindowThatGoesBeforeTheDatabase) {
    QAction* action = Action("ActionStationenDatenbank");
    action->trigger();
    QPointer<QWidget> fenster = window_.StationenFenster();
    ASSERT_NE(fenster, nullptr);
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_EQ(fenster->windowTitle(), "Stationen-Datenbank");
    // A second trigger brings up the same window rather than a new one.
    action->trigger();
    EXPECT_EQ(window_.StationenFenster(), fenster.data());

    fenster->close();
    // The window goes through event processing after close, so the test waits until its QPointer
    // turns null. The accessor then returns null as well.
    EXPECT_TRUE(test::RunEventsUntil([&fenster] { return fenster.isNull(); }));
    EXPECT_EQ(window_.StationenFenster(), nullptr);

    action->trigger();
    fenster = window_.StationenFenster();
    ASSERT_NE(fenster, nullptr);
    // Ending the session deletes the stations window at once and leaves no station database.
    window_.SitzungsEnde();
    EXPECT_TRUE(fenster.isNull());
    EXPECT_EQ(StationenDatenbank(), nullptr);
}

TEST_F(HauptAktionenTest, TheDatabaseCheckAtTheNextStartIsShownInItsOwnWindowFirst) {
    // Records each window of the check as it is shown, and whether it was painted then.
    struct Beobachter : QObject {
        // Returns false so every event still reaches its receiver. The filter only notes a paint
        // of the check's progress window.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->objectName() == "StationenDatenbankProgressForm") {
                gemalt = true;
            }
            return false;
        }
        bool gemalt = false;
    } beobachter;
    Config()->SetForceDatabaseCheck(true);
    // The fixture's session ends first, so the second window below starts on its own. With the
    // flag set, that window's construction runs the database check.
    window_.SitzungsEnde();
    // Installed on the application, so it sees events of every object, including the progress
    // window made during construction.
    qApp->installEventFilter(&beobachter);
    {
        const THauptfenster neuerStart{kFontFile};
        // The progress window was painted before the constructor returned, and the check cleared
        // its flag.
        EXPECT_TRUE(beobachter.gemalt);
        EXPECT_FALSE(Config()->GetForceDatabaseCheck());
    }
    qApp->removeEventFilter(&beobachter);
}

TEST_F(HauptAktionenTest, TheLanguageCommandShowsTheChooserAndTellsThatAChangeNeedsARestart) {
    const char* kKey = "\\Software\\Velmoor\\Quarn";
    for (const char* stored : {"DE", "EN"}) {
        SCOPED_TRACE(stored);
        RegistryStore::Instance().WriteString(Hive::CurrentUser, kKey, "Sprache", stored);
        std::vector<std::string> shown;
        // The chooser is tested first, so it is answered through its OK button rather than by the
        // general dialog branch.
        const Antworten answers([&shown](QWidget& modal) {
            if (auto* chooser = dynamic_cast<TSprachenForm*>(&modal)) {
                shown.push_back("chooser " + chooser->SelectedCode());
                chooser->OkButton()->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(&modal)) {
                shown.push_back(dialog->objectName().toStdString());
                dialog->accept();
            }
        });
        Action("ActionLanguage")->trigger();
        // The language in use is preselected; a choice other than the stored one takes effect next time.
        std::vector<std::string> expected{"chooser DE"};
        if (std::string(stored) == "EN") {
            expected.emplace_back("SprachenNeustartForm");
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::CurrentUser, kKey, "Sprache"), "DE");
    }
}

TEST_F(HauptAktionenTest, TheDeviceLightOpensAndClosesTheDeviceStatusWindow) {
    TButton97* light = window_.GeraeteStatusKnopf();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->objectName(), "StatusbarDeviceIcon");
    EXPECT_EQ(window_.StatusLabel(9)->Control(), light) << "on panel 9";
    EXPECT_EQ(light->parentWidget(), window_.findChild<QWidget*>("Statusbar"));
    EXPECT_EQ(light->Action(), Action("ActionDeviceStatus"));
    EXPECT_EQ(light->DisplayMode(), TButtonDisplayMode::dmGlyphOnly);
    EXPECT_FALSE(light->Glyph().isNull());
    // Wide enough for panel 9: the bar lays its panels out once it shows, the light takes its panel's place.
    window_.resize(800, 600);
    window_.show();
    EXPECT_EQ(light->geometry(), window_.StatusLabel(9)->Rect());
    QTest::mouseClick(light, Qt::LeftButton);
    QPointer<QWidget> status = window_.GeraeteStatusFenster();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(Action("ActionDeviceStatus")->isChecked());
    EXPECT_FALSE(light->Down()) << "a light is no grouped button: it does not stay down";
    // A second click deletes the window at once: its QPointer is null right after the click.
    QTest::mouseClick(light, Qt::LeftButton);
    EXPECT_TRUE(status.isNull());
    EXPECT_FALSE(Action("ActionDeviceStatus")->isChecked());

    // Closed from its own frame it goes as well.
    Action("ActionDeviceStatus")->trigger();
    status = window_.GeraeteStatusFenster();
    ASSERT_TRUE(status);
    status->close();
    // Closing from the frame leaves a deferred delete, so posted DeferredDelete events are run
    // before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
    EXPECT_FALSE(Action("ActionDeviceStatus")->isChecked());

    // Left open, it goes before the device set it shows.
    Action("ActionDeviceStatus")->trigger();
    status = window_.GeraeteStatusFenster();
    // Ending the session deletes a status window that is still open.
    window_.SitzungsEnde();
    EXPECT_TRUE(status.isNull());
}

TEST_F(HauptAktionenTest, TheDeviceLightShowsReadyAndNotReadyInItsGlyphAndHint) {
    TButton97* light = window_.GeraeteStatusKnopf();
    auto* statusbar = window_.findChild<QWidget*>("Statusbar");
    ASSERT_NE(statusbar, nullptr);
    // With no device configured the light starts in the ready state. Its glyph and a grab of the
    // bar are kept for comparison.
    ASSERT_EQ(light->toolTip(), "Alle Geräte sind bereit") << "no device configured";
    const QImage ready = light->Glyph();
    const QImage readyShot = statusbar->grab().toImage();

    // true selects the not-ready state, as the tooltip shows. false restores the very same glyph
    // image.
    window_.SetGeraeteStatus(true);
    EXPECT_NE(light->Glyph(), ready);
    EXPECT_EQ(light->NumGlyphs(), 1);
    EXPECT_EQ(light->toolTip(), "Ein Gerät ist nicht bereit");
    const QImage notReadyShot = statusbar->grab().toImage();
    window_.SetGeraeteStatus(false);
    EXPECT_EQ(light->Glyph(), ready);
    EXPECT_EQ(light->toolTip(), "Alle Geräte sind bereit");

    // Both states one above the other.
    QImage both(readyShot.width(), readyShot.height() + notReadyShot.height() + 4, QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, readyShot);
    painter.drawImage(0, readyShot.height() + 4, notReadyShot);
    painter.end();
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    // mkpath creates any missing folders and returns true if the folder already exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(both.save(folder + "statusbar_device_icon.png"));
}

TEST_F(HauptAktionenTest, TheHelpPageOpensInOneWindowThatClosesWithTheMainWindow) {
    const test::TempDir dir;
    const std::filesystem::path page = dir / "quarn.html";
    // The temporary ofstream is flushed and closed at the end of this statement, before the window
    // is pointed at the page.
    std::ofstream(page) << "<html><body><h1>Hilfe</h1><p>Tasten F1 bis F10</p></body></html>";
    window_.SetHilfeDatei(page);
    Action("ActionHelpContents")->trigger();
    THilfeFenster* hilfe = window_.HilfeFenster();
    ASSERT_NE(hilfe, nullptr);
    EXPECT_TRUE(hilfe->isVisible());
    EXPECT_TRUE(hilfe->isWindow());
    EXPECT_TRUE(hilfe->Browser()->toPlainText().contains("Tasten F1 bis F10"));
    // Closing only hides the help window. The next trigger shows the same instance again.
    hilfe->close();
    Action("ActionHelpContents")->trigger();
    EXPECT_EQ(window_.HilfeFenster(), hilfe) << "one instance";
    EXPECT_TRUE(hilfe->isVisible());

    // Closing the main window returns true and hides the help window with it.
    EXPECT_TRUE(window_.close());
    EXPECT_FALSE(hilfe->isVisible());
}

TEST_F(HauptAktionenTest, AMissingHelpPageIsToldWithItsName) {
    const test::TempDir dir;
    window_.SetHilfeDatei(dir / "fehlt.html");
    Antworten answers(Klicke("Ok"));
    Action("ActionHelpContents")->trigger();
    EXPECT_EQ(
        answers.meldungen,
        std::vector<QString>{"Die Datei \"fehlt.html\" wurde nicht gefunden oder ist ungültig / Quarn"});
    ASSERT_NE(window_.HilfeFenster(), nullptr);
    EXPECT_FALSE(window_.HilfeFenster()->isVisible());
}

TEST_F(HauptAktionenTest, TheBuildPutsTheHelpPageBesideTheProgram) {
    window_.SetHilfeDatei(QUARN_BINARY_DIR "/bin/quarn.html");
    Action("ActionHelpContents")->trigger();
    THilfeFenster* hilfe = window_.HilfeFenster();
    ASSERT_NE(hilfe, nullptr);
    ASSERT_TRUE(hilfe->isVisible());
    const QString text = hilfe->Browser()->toPlainText();
    for (const char* part : {"Kanalleiste", "F12", "Esc", "Eigenes Rufzeichen", "Hostmode - Eigenschaften"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    // Lets the window finish layout and painting before it is grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(hilfe->grab().save(QUARN_BINARY_DIR "/tests/screenshots/help_window.png"));
}

// The page describes the program as it is: its device kinds as the settings offer them, set-up in its own
// windows (not in its settings files), its channel count on the settings' first page, its toolbar and
// looks, its send-file wizard and its automation service under the names the program uses.
TEST(HilfeSeiteTest, TheHelpPageNamesWhatTheProgramHas) {
    std::ifstream in(QUARN_BINARY_DIR "/bin/quarn.html", std::ios::binary);
    ASSERT_TRUE(in);
    // Reads the whole file as bytes and decodes it as UTF-8, so umlauts compare as QString text.
    const QString page = QString::fromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));

    // Every device kind the program offers is named as "Gerät hinzufügen" lists it.
    for (const TGeraetKlasse& kind : RegistrierteGeraete()) {
        // Kinds come from RegistrierteGeraete(), so a newly registered device kind must also be
        // named on the page, in quotes.
        EXPECT_TRUE(page.contains("\"" + QString::fromStdString(kind.typName) + "\"")) << kind.typName;
    }
    // Text of registry export files, such as "dword:", must not appear on the page.
    for (const char* file : {"HKLM.reg", "HKCU.reg", "@=", "dword:"}) {
        EXPECT_FALSE(page.contains(QString::fromUtf8(file))) << file;
    }

    EXPECT_FALSE(page.contains("acht Verbindungskanäle"));
    EXPECT_TRUE(page.contains("1 bis 40 Verbindungskanäle"));
    EXPECT_FALSE(page.contains("\"Channels\""));
    for (const char* part : {"\"Kanäle\"", "Eine Änderung gilt sofort", "<td>Einstellungen</td>",
                             "<td>Stationen</td>", "\"Ansicht\" &gt; \"Schema\"", "\"Stripes\""}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_TRUE(page.contains("id=\"senden\""));
    // The names come from the program's own constants, so the page has to follow any change to
    // them.
    EXPECT_TRUE(page.contains(QString::fromUtf8(kAutomationBusName)));
    EXPECT_TRUE(page.contains(QString::fromUtf8(kAutomationRoot)));
}

TEST_F(HauptAktionenTest, TheProgramComingToTheFrontActivatesTheCurrentChannelAgain) {
    // Trace lines may come from any thread.
    std::mutex mutex;
    std::vector<std::string> trace;
    // Trace lines may arrive from other threads while the test runs, so each append takes the
    // mutex.
    const ScopedTraceCapture capture([&](std::string_view line) {
        const std::lock_guard lock(mutex);
        trace.emplace_back(line);
    });
    TKanaele& kanaele = *TKanaele::Instance();
    kanaele.SetKontextKanal(kanaele.GetTKanal(0));
    // Emitting the application's signal directly stands in for the platform changing the
    // application state.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(kanaele.GetKontextKanal(), kanaele.GetTKanal(0)) << "going to the back changes nothing";
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(kanaele.GetKontextKanal(), kanaele.GetAktuell()) << "the active channel takes the context";
    // Held until the test ends, so no late trace line can change the vector while it is being
    // searched.
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("ApplicationActivate") != std::string::npos;
    }));
}

TEST_F(HauptAktionenTest, TheThemeActionsSwitchTheThemeTheStatusBarPaintsBy) {
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    window_.resize(800, 600);
    window_.show();
    window_.SetStatusPanel(0, "Verbunden");
    window_.SetStatusPanel(1, "/home/quarn/mitschnitte/ein/sehr/langer/pfad/zum/mitschnitt.txt");
    auto* statusbar = window_.findChild<QWidget*>("Statusbar");
    ASSERT_NE(statusbar, nullptr);
    const struct {
        const char* action;
        const char* theme;
        const char* file;
    } cases[] = {
        {"ActionDesignOfficeXP", "OfficeXP", "hauptfenster-officexp.png"},
        {"ActionDesignStripes", "Stripes", "hauptfenster-stripes.png"},
        {"ActionDesignStandard", "Default", "hauptfenster-default.png"},
    };
    std::map<std::string, QImage> bars;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        Action(c.action)->trigger();
        EXPECT_EQ(window_.ThemaSchalter().Theme(), c.theme);
        EXPECT_EQ(TTKXNexus::Instance().CurrentThemeName(), c.theme);
        QCoreApplication::processEvents();
        const QImage bar = statusbar->grab().toImage();
        // Right of the last panel only the bar's own face shows, in every theme.
        EXPECT_EQ(bar.pixelColor(775, bar.height() / 2), statusbar->palette().color(QPalette::Window));
        bars[c.theme] = bar;
        // "Verbindung" and its "Pactor" submenu open, drawn over the window where they stand.
        bool shot = false;
        QTimer offen;
        // With interval 0 the timer also fires inside the menu loop that OpenByKeyboard starts.
        // While LoopCaptureDepth is 0 that loop has not started yet, so the slot waits for a later
        // tick.
        QObject::connect(&offen, &QTimer::timeout, [&] {
            if (LoopCaptureDepth() == 0) {
                return;
            }
            offen.stop();
            // P opens the connection menu's "&Pactor" submenu, giving two open popups.
            QTest::keyClick(window_.windowHandle(), Qt::Key_P);
            QCoreApplication::processEvents();
            const auto popups = test::OpenPopups();
            EXPECT_EQ(popups.size(), 2u);
            QPixmap bild = window_.grab();
            {
                QPainter painter(&bild);
                for (TTKPopupWindow* popup : popups) {
                    // Each popup is drawn at its global position minus the window's, so it lands
                    // where it stands over the window.
                    painter.drawPixmap(popup->mapToGlobal(QPoint()) - window_.mapToGlobal(QPoint()),
                                       popup->grab());
                }
            }
            shot = bild.save(folder + c.file);
            // Escape closes one level at a time. At most five presses are made, stopping once no
            // loop is left.
            for (int i = 0; i < 5 && LoopCaptureDepth() > 0; ++i) {
                QTest::keyClick(window_.windowHandle(), Qt::Key_Escape);
            }
        });
        offen.start(0);
        // 'u' is the marked letter of "Verbind&ung". The call returns only after the menu loop has
        // ended, which is why the shot and the closed popups can be checked right after it.
        window_.Menue()->OpenByKeyboard(QLatin1Char('u'), false);
        EXPECT_TRUE(shot);
        EXPECT_TRUE(test::OpenPopups().empty());
    }
    // Compared after all three passes, from the bar grabs kept by theme name.
    EXPECT_NE(bars["OfficeXP"], bars["Default"]) << "Office XP frames its panels its own way";
}

// No fixture here, because the registry values must be written before each window is constructed.
TEST(HauptAktionen, ToolbarThemeAndTextComeFromTheConfigurationAndGoBackAtTheEnd) {
    const struct {
        std::uint32_t theme, text;
        const char* themeName;
        int textModus;
        const char* themeAction;
        const char* textAction;
        std::uint32_t savedTheme, savedText;
    } cases[] = {
        {0, 0, "Default", 0, "ActionDesignStandard", "ActionToolbarNoText", 0, 0},
        {1, 1, "OfficeXP", 1, "ActionDesignOfficeXP", "ActionToolbarTextRight", 1, 1},
        {2, 2, "Stripes", 2, "ActionDesignStripes", "ActionToolbarTextBottom", 2, 2},
        // A value no action stands for takes the first choice.
        {7, 9, "Default", 0, "ActionDesignStandard", "ActionToolbarNoText", 0, 0},
    };
    for (const auto& c : cases) {
        // c.themeName is a const char*, and adding the std::string from to_string makes a
        // std::string.
        SCOPED_TRACE(c.themeName + std::to_string(c.theme));
        SetToolbarWert("Theme", c.theme);
        SetToolbarWert("Text", c.text);
        {
            const THauptfenster window(kFontFile);
            EXPECT_EQ(window.ThemaSchalter().Theme(), c.themeName);
            EXPECT_EQ(TextModus(*window.Befehlsleiste()), c.textModus);
            EXPECT_TRUE(window.Action(c.themeAction)->isChecked());
            EXPECT_TRUE(window.Action(c.textAction)->isChecked());
            // Writing 99 while the window is open means the values read after it is destroyed can
            // only have been written by the window at its end.
            SetToolbarWert("Theme", 99);
            SetToolbarWert("Text", 99);
        }
        EXPECT_EQ(ToolbarWert("Theme"), c.savedTheme);
        EXPECT_EQ(ToolbarWert("Text"), c.savedText);
    }
    // A choice made while running is the next start's.
    {
        // The choices below are made on a running window. After its destruction the registry holds
        // Stripes as 2 and text below as 2.
        const THauptfenster window(kFontFile);
        window.Action("ActionDesignStripes")->trigger();
        window.Action("ActionToolbarTextBottom")->trigger();
        EXPECT_FALSE(window.Action("ActionDesignStandard")->isChecked()) << "one theme at a time";
        EXPECT_EQ(window.ThemaSchalter().Theme(), "Stripes");
        EXPECT_EQ(TextModus(*window.Befehlsleiste()), 2);
    }
    EXPECT_EQ(ToolbarWert("Theme"), 2u);
    EXPECT_EQ(ToolbarWert("Text"), 2u);
}

} // namespace
} // namespace quarn
