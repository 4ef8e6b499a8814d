// A dialog opened from the settings window gives the activation back to the settings window when it
// closes, whatever its parent: the device's own dialog has the main window as its parent, and the keys
// typed next must not reach the main window. Offscreen for the rules, under Xvfb with openbox for what the
// window manager makes of a closing dialog.
#include "EinstellungenTestHilfen.h"

#include "console/RichEditQuarnU.h"
#include "foundation/GlobalU.h"
#include "platform/Registry.h"
#include "support/RunEvents.h"
#include "support/WindowManagerSession.h"
#include "ui/Hauptfenster.h"
#include "ui/einstellungen/EinstellungenGeraete.h"
#include "ui/einstellungen/EinstellungenU.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>
#include <filesystem>

namespace quarn {
namespace {

using test::RunEventsUntil;

// Font file handed to the main window. It is taken from the build tree.
const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
// The device set's key under LocalMachine. Subkey "\\0" names the class of the first device.
constexpr const char* kGeraeteKey = "\\Software\\Velmoor\\Quarn\\Geraete";

// A device whose own settings are a real dialog with "OK" as its default button, on the parent it is given.
class DialogGeraet : public test::EinstellGeraet {
public:
    std::string KlassenName() const override { return "TGeraetDialogTest"; }
    int EinstellungenSeite(QWidget* parent) override {
        QDialog dialog(parent);
        // The tests recognise the dialog by this object name.
        dialog.setObjectName(QStringLiteral("GeraetDialog"));
        dialog.setWindowTitle(QStringLiteral("Testgerät"));
        // The button box and the layout are children of the dialog and end with it when the stack
        // object goes out of scope.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        (new QVBoxLayout(&dialog))->addWidget(buttons);
        dialog.resize(260, 120);
        // exec blocks in a nested event loop until OK or Cancel, and its accepted or rejected code
        // is returned to the page.
        return dialog.exec();
    }
};

// Counts the keys the window gets.
class TastenZaehler : public QObject {
public:
    int tasten = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            ++tasten;
        }
        // Deferring to the base class returns false, so the counted key still reaches its target.
        return QObject::eventFilter(watched, event);
    }
};

// Each test gets one dialog device at slot 0 and an active main window.
class EinstellungenFokus : public ::testing::Test {
protected:
    EinstellungenFokus() {
        // The static local runs the registration once per process, though gtest builds this
        // fixture anew for each test.
        static const bool registriert = [] {
            RegistriereGeraet({"TGeraetDialogTest", "Testger\xE4t", [] { return std::make_shared<DialogGeraet>(); }});
            return true;
        }();
        (void)registriert;
        RegistryStore& store = RegistryStore::Instance();
        store.DeleteKey(Hive::LocalMachine, kGeraeteKey);
        // The default value of slot 0 names the device class, so the main window builds one
        // DialogGeraet from it.
        store.WriteString(Hive::LocalMachine, std::string(kGeraeteKey) + "\\0", "", "TGeraetDialogTest");
        window_ = std::make_unique<THauptfenster>(kFontFile);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(Aktiv(window_.get()));
    }
    // The window goes first, then its device key is cleared. The quit event is reset for the next
    // test's devices, as in the settings tests.
    ~EinstellungenFokus() override {
        window_.reset();
        RegistryStore::Instance().DeleteKey(Hive::LocalMachine, kGeraeteKey);
        QuitEvent().Reset();
    }

    // The settings window, active, on its Geräte page.
    TEinstellungenForm& GeraeteOeffnen() {
        // Triggering the action creates or shows the settings window. Switching to tab 1 is what
        // creates the Geräte page.
        window_->Action("ActionSettings")->trigger();
        auto* form = qobject_cast<TEinstellungenForm*>(window_->EinstellungenFenster());
        EXPECT_NE(form, nullptr);
        form->activateWindow();
        EXPECT_TRUE(Aktiv(form));
        form->Tabs().setCurrentIndex(1);
        return *form;
    }
    // This assumes page 1 exists, which GeraeteOeffnen's tab switch ensures.
    static TEinstellungenGeraete& Geraete(TEinstellungenForm& form) {
        return *dynamic_cast<TEinstellungenGeraete*>(form.Seite(1));
    }
    // The check pumps events until the widget is the application's active window and returns
    // whether that happened.
    static bool Aktiv(QWidget* fenster) {
        return RunEventsUntil([fenster] { return QApplication::activeWindow() == fenster; });
    }

    std::unique_ptr<THauptfenster> window_;
};

// Each case opens a modal from the Geräte page, answers it, then requires the settings window to
// be active again. One modal is parented to the main window, the other to the page.
TEST_F(EinstellungenFokus, EveryDialogOpenedFromTheSettingsHandsTheActivationBack) {
    TEinstellungenForm& form = GeraeteOeffnen();
    TEinstellungenGeraete& seite = Geraete(form);
    const struct {
        const char* name;
        std::function<void()> oeffnen;
        std::function<void(QWidget&)> antwort;
    } faelle[] = {
        {"the device's dialog on the main window", [&seite] { seite.Eigenschaften(); },
         [](QWidget& modal) {
             EXPECT_EQ(modal.objectName(), "GeraetDialog");
             static_cast<QDialog&>(modal).accept();
         }},
        {"a question on the page", [&seite] { seite.Entfernen(); },
         [](QWidget& modal) { test::Klicke(modal, QStringLiteral("Nein")); }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The answer applies only to the modal opened in this iteration. It ends with the loop
        // body.
        test::Antworten antworten(fall.antwort);
        fall.oeffnen();
        EXPECT_TRUE(Aktiv(&form)) << "active: "
                                  << (QApplication::activeWindow()
                                          ? QApplication::activeWindow()->objectName().toStdString()
                                          : std::string("none"));
    }
}

// A dialog parented to and opened from the main window must not hand activation to the settings
// window when it closes.
TEST_F(EinstellungenFokus, ADialogOfTheMainWindowLeavesTheSettingsAlone) {
    TEinstellungenForm& form = GeraeteOeffnen();
    window_->activateWindow();
    ASSERT_TRUE(Aktiv(window_.get()));
    test::Antworten antworten([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
    QDialog dialog(window_.get());
    dialog.exec();
    // Events from the close are flushed before the active window is checked.
    QApplication::processEvents();
    EXPECT_NE(QApplication::activeWindow(), &form);
}

// The input line is given text and focus so its edit commands would be live. Then keys are typed
// into the settings window. No main-window action may fire, the text must stay "abc", and no menu
// may open.
TEST_F(EinstellungenFokus, KeysTypedIntoTheSettingsRunNoCommandOfTheMainWindow) {
    // The main window's input line has text and the focus: its edit commands are enabled.
    TRichEditQuarn* eingabe = nullptr;
    // If several editors are visible, the last one found is used.
    for (TRichEditQuarn* editor : window_->findChildren<TRichEditQuarn*>()) {
        if (editor->isVisible()) {
            eingabe = editor;
        }
    }
    ASSERT_NE(eingabe, nullptr);
    eingabe->setFocus();
    eingabe->setPlainText(QStringLiteral("abc"));
    TEinstellungenForm& form = GeraeteOeffnen();
    std::vector<std::string> ausgeloest;
    // Only actions with a shortcut can be reached by a key, so only these are watched, each
    // logging its object name.
    for (QAction* action : window_->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty()) {
            QObject::connect(action, &QAction::triggered, [&ausgeloest, action] {
                ausgeloest.push_back(action->objectName().toStdString());
            });
        }
    }
    const QKeyCombination tasten[] = {Qt::Key_Delete,
                                     Qt::ControlModifier | Qt::Key_A,
                                     Qt::ControlModifier | Qt::Key_C,
                                     Qt::ControlModifier | Qt::Key_V,
                                     Qt::ControlModifier | Qt::Key_X,
                                     Qt::ControlModifier | Qt::Key_E,
                                     Qt::ControlModifier | Qt::Key_H,
                                     Qt::ControlModifier | Qt::Key_Y,
                                     Qt::ControlModifier | Qt::Key_B,
                                     Qt::Key_F2,
                                     Qt::Key_F12,
                                     Qt::AltModifier | Qt::Key_D};
    for (const QKeyCombination taste : tasten) {
        // The key goes to the settings window's QWindow, so Qt delivers it as it would a platform
        // key, through focus and shortcut handling.
        QTest::keyClick(form.windowHandle(), taste.key(), taste.keyboardModifiers());
        QApplication::processEvents();
    }
    EXPECT_EQ(ausgeloest, std::vector<std::string>{});
    EXPECT_EQ(eingabe->toPlainText(), "abc");
    EXPECT_EQ(QApplication::activeWindow(), &form);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of the main window opened";
}

// Under a window manager: "Eigenschaften", the device's dialog closed with Enter, then a key: it goes to
// the settings window, and nothing reaches the main window's input line.
TEST_F(EinstellungenFokus, UnderOpenboxKeysAfterTheDeviceDialogStayInTheSettings) {
    // The test needs a window manager. The check is made by this macro.
    QUARN_UNDER_WINDOW_MANAGER();
    TEinstellungenForm& form = GeraeteOeffnen();
    TastenZaehler zaehler;
    // The filter on the QWindow counts the keys that reach the settings window.
    form.windowHandle()->installEventFilter(&zaehler);
    bool gezeigt = false;
    // Eigenschaften blocks in the dialog's exec, so Enter has to be scheduled before it. The zero
    // timer fires inside that nested loop.
    QTimer::singleShot(0, &form, [&] {
        // Enter in the device's dialog, once it has the keyboard.
        gezeigt = RunEventsUntil([] {
            return QApplication::activeWindow() &&
                   QApplication::activeWindow()->objectName() == QLatin1String("GeraetDialog");
        });
        // xdotool sends a real X key, so openbox decides which window has the keyboard.
        test::Xdotool({"key", "Return"});
    });
    // This returns only after the dialog has been closed by the Return sent above.
    Geraete(form).Eigenschaften();
    ASSERT_TRUE(gezeigt) << "the device's dialog never became the active window";
    EXPECT_TRUE(Aktiv(&form)) << "active: "
                              << (QApplication::activeWindow()
                                      ? QApplication::activeWindow()->objectName().toStdString()
                                      : std::string("none"));
    // One more real key, which must land in the settings window and not in the main window's input
    // line.
    ASSERT_TRUE(test::Xdotool({"type", "x"}));
    EXPECT_TRUE(RunEventsUntil([&zaehler] { return zaehler.tasten > 0; })) << "the settings got no key";
    for (const TRichEditQuarn* eingabe : window_->findChildren<TRichEditQuarn*>()) {
        EXPECT_EQ(eingabe->toPlainText(), "");
    }
    // Return closed only the device's dialog, and the settings window is the same object.
    EXPECT_EQ(window_->EinstellungenFenster(), &form);

    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    // Window 0 grabs the whole screen, so the picture shows how openbox stacked both windows.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/einstellungen-nach-geraetedialog-openbox.png")));
}

} // namespace
} // namespace quarn
