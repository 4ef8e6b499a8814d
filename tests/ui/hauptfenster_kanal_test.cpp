// The main window on the offscreen platform: what a channel sees of it through IKanalFenster,
// and the program's singletons it builds and frees.
#include "connections/ConnectionsListU.h"
#include "connections/remote/RemoteCommandManagerU.h"
#include "console/ConsoleU.h"
#include "controls/Button97.h"
#include "devices/GeraeteU.h"
#include "devices/MonitorFrameU.h"
#include "devices/VerbindenLaeuft.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/GlobalU.h"
#include "foundation/HintWindowU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SingleInstance.h"
#include "foundation/StartupU.h"
#include "foundation/UnhandledExceptionU.h"
#include "stations/KlaengeU.h"
#include "stations/MyCallsU.h"
#include "stations/StationenDatenbankU.h"
#include "stations/TexteU.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/BildStreifen.h"
#include "ui/Hauptfenster.h"
#include "ui/KanalKnopf.h"

#include "stations/fake_verbindung.h"

#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKView.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolTip>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarn {
namespace {

const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

// Runs the event loop until `done` holds; false after 10 s.
template <class Condition> bool RunEventsUntil(Condition done) {
    // The timer starts before the first check, so the 10000 ms limit covers the whole wait,
    // including the time spent inside processEvents.
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any events run, so one that already holds returns true at
    // once without touching the event queue.
    while (!done()) {
        // Once more than 10000 ms have passed, the function gives up and returns false, leaving
        // the condition unmet for the caller to assert on.
        if (clock.elapsed() > 10000) {
            return false;
        }
        // Each pass processes pending events for at most 10 ms, so the condition is checked again
        // about every 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects queued with deleteLater are destroyed here as well, so a condition that waits on
        // a QPointer going null can become true inside this loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The trace lines written while it lives, in order.
class Trace {
public:
    // Returns a copy made under the lock, so callers can read a snapshot while the capture
    // callback keeps appending lines.
    std::vector<std::string> Lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // The index of the first line that contains `part` at or after `from`; -1 when none.
    int Find(std::string_view part, int from = 0) const {
        // Find searches that snapshot, so lines traced during the search are not seen. A `from` at
        // or past the end returns -1.
        const std::vector<std::string> lines = Lines();
        for (int i = from; i < static_cast<int>(lines.size()); ++i) {
            if (lines[static_cast<std::size_t>(i)].find(part) != std::string::npos) {
                return i;
            }
        }
        return -1;
    }

private:
    // Mutable so that the const Lines can still lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared after mutex_ and lines_, so it is built after them and destroyed before them. Its
    // callback therefore never touches a member that is already gone. Each captured line is
    // appended under the lock, in the order the lines arrive.
    ScopedTraceCapture capture_{[this](std::string_view line) {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }};
};

// Returns the item captions in toolbar order, blanks and the monitor's caption included.
std::vector<QString> Captions(const TTKCustomToolbar& toolbar) {
    std::vector<QString> captions;
    for (int index = 0; index < toolbar.Items()->Count(); ++index) {
        captions.push_back(toolbar.Items()->Items(index)->Caption());
    }
    return captions;
}

// A channel's item on the window's channel toolbar, by its name.
TKanalKnopfItem* KanalItem(const TTKCustomToolbar& toolbar, int number) {
    // "%2.2d" pads the number to two digits: 3 gives "ChannelButton03".
    const QString name = QString::asprintf("ChannelButton%2.2d", number);
    for (int index = 0; index < toolbar.Items()->Count(); ++index) {
        if (toolbar.Items()->Items(index)->objectName() == name) {
            // The first item with that name is used. The dynamic_cast yields nullptr if that item
            // is not a TKanalKnopfItem.
            return dynamic_cast<TKanalKnopfItem*>(toolbar.Items()->Items(index));
        }
    }
    return nullptr;
}

// The window's widgets alone, without the program's singletons and channels.
class HauptfensterFenster : public ::testing::Test {
protected:
    // A new window is built for each test of this fixture and destroyed after it.
    std::unique_ptr<THauptfenster> window_ = std::make_unique<THauptfenster>(kFontFile);
};

// The channel buttons on a docked toolbar of their own, as the window's channel toolbar holds them.
TEST(KanalKnopf, ChannelButtonsLineUpWithTheMonitorLastAndOneCheckedAtATime) {
    QWidget form;
    form.resize(600, 100);
    // The toolbar only gets a dock once SetParent runs below, after its shrink and hide settings
    // are in place.
    auto* dock = new TTKDock(&form, dpTop);
    dock->setGeometry(0, 0, 600, 0);
    auto* toolbar = new TTKXToolbar(&form);
    toolbar->SetShrinkMode(tbsmWrap);
    toolbar->SetHideWhenInactive(false);
    toolbar->SetParent(dock);
    std::vector<int> clicked;
    std::vector<std::unique_ptr<IKanalKnopf>> buttons;
    // Numbers 0 to 3. Number 0 is the monitor: its caption is "Monitor", and it is placed after
    // the channel buttons.
    for (int number = 0; number <= 3; ++number) {
        buttons.push_back(std::make_unique<TKanalKnopf>(*toolbar, number,
                                                        [&clicked, number] { clicked.push_back(number); }));
    }
    // Channels 1 to 3 start with nine blank characters as their caption, and the monitor, created
    // first, still comes last.
    EXPECT_EQ(Captions(*toolbar), (std::vector<QString>{"         ", "         ", "         ", "Monitor"}));
    TKanalKnopfItem* item2 = KanalItem(*toolbar, 2);
    ASSERT_NE(item2, nullptr);
    // Index 1, because channel 1 sits before it and the monitor is moved to the end.
    EXPECT_EQ(toolbar->Items()->IndexOf(item2), 1);
    EXPECT_EQ(item2->Tag(), 2);
    EXPECT_EQ(item2->GroupIndex(), 9);
    EXPECT_EQ(item2->DisplayMode(), TTKItemDisplayMode::nbdmImageAndText);
    EXPECT_FALSE(HasOption(item2->Options(), tboDefault));

    // Checking button 3 after button 2 leaves only button 3 down, so all four share one group.
    buttons[2]->SetChecked(true);
    buttons[3]->SetChecked(true);
    EXPECT_FALSE(buttons[2]->Checked());
    EXPECT_TRUE(buttons[3]->Checked());
    // The channel unchecks its button when it stops being shown.
    buttons[3]->SetChecked(false);
    EXPECT_FALSE(buttons[3]->Checked());

    // The callback captured its own number by value, so clicking item 1 records exactly 1.
    KanalItem(*toolbar, 1)->Click();
    EXPECT_EQ(clicked, std::vector<int>{1});

    // The hint is stored and read back as one string, the part before the "|" included.
    buttons[1]->SetHint("DL1ABC|verbunden mit DL1ABC");
    EXPECT_EQ(buttons[1]->Hint(), "DL1ABC|verbunden mit DL1ABC");
    buttons[1]->SetImage(2);
    EXPECT_EQ(KanalItem(*toolbar, 1)->ImageIndex(), 2);
    buttons[1]->SetCaption("DL1ABC");
    EXPECT_EQ(buttons[1]->Caption(), "DL1ABC");

    // The rectangle the hint is placed below: the button's on the screen, nothing while it is hidden.
    EXPECT_TRUE(buttons[1]->Widget().isEmpty()) << "the form is not shown yet";
    form.show();
    QApplication::processEvents();
    const QRect rect = buttons[1]->Widget();
    ASSERT_FALSE(rect.isEmpty());
    const TTKItemViewer* viewer = toolbar->View()->FindViewer(KanalItem(*toolbar, 1));
    // The expected rectangle is the viewer's bounds, moved by mapping its top-left corner from the
    // view's window to the screen.
    EXPECT_EQ(rect, QRect(toolbar->View()->Window()->mapToGlobal(viewer->BoundsRect().topLeft()),
                          viewer->BoundsRect().size()));
    // Hiding the toolbar alone is enough to make the rectangle empty again.
    toolbar->hide();
    EXPECT_TRUE(buttons[1]->Widget().isEmpty());

    // Destroying channel 2's TKanalKnopf removes its item, so the rest close up: channel 1,
    // channel 3, then the monitor.
    buttons.erase(buttons.begin() + 2);
    EXPECT_EQ(Captions(*toolbar), (std::vector<QString>{"DL1ABC", "         ", "Monitor"}));
    EXPECT_EQ(KanalItem(*toolbar, 2), nullptr);
}

// Stands in for a language library that knows the channel's words.
class KanalWoerter : public QTranslator {
public:
    // Qt's installTranslator refuses a translator that reports itself empty, so this override is
    // what lets it be installed.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        // Only the monitor's source text in the TKanal context is translated. Everything else gets
        // a null QString, and Qt then falls back to the source text.
        return QByteArray(context) == "TKanal" && QByteArray(source) == "Monitor"
                   ? QStringLiteral("Monitoring")
                   : QString();
    }
};

TEST(KanalKnopf, TheMonitorButtonSpeaksTheProgramsLanguage) {
    QWidget form;
    auto* toolbar = new TTKXToolbar(&form);
    KanalWoerter woerter;
    QCoreApplication::installTranslator(&woerter);
    // The translator is removed before the check, yet the caption stays translated, so the caption
    // is taken when the button is built.
    const TKanalKnopf monitor(*toolbar, 0, {});
    QCoreApplication::removeTranslator(&woerter);
    EXPECT_EQ(monitor.Caption().toStdString(), "Monitoring");
}

TEST_F(HauptfensterFenster, StatusPanelsAndProgressShowWhatTheChannelSets) {
    // The calls go through the IKanalFenster reference, the interface a channel uses. The checks
    // read the window's own widgets.
    IKanalFenster& fenster = *window_;
    struct Case {
        const char* what;
        std::function<void()> call;
        std::function<void()> check;
    };
    // The cases run in order and share the window. "The transfer ends" relies on the bar that the
    // earlier cases showed.
    const std::vector<Case> cases{
        {"state text", [&] { fenster.SetStatusPanel(0, "Verbunden"); },
         [&] {
             EXPECT_EQ(fenster.StatusPanel(0), "Verbunden");
             EXPECT_EQ(window_->StatusLabel(0)->Caption(), "Verbunden");
         }},
        {"own call, the last channel panel", [&] { fenster.SetStatusPanel(8, "DL1XYZ-3"); },
         [&] { EXPECT_EQ(window_->StatusLabel(8)->Caption(), "DL1XYZ-3"); }},
        {"a panel beyond the bar is ignored", [&] { fenster.SetStatusPanel(11, "x"); },
         [&] { EXPECT_EQ(fenster.StatusPanel(11), ""); }},
        {"a negative panel is ignored", [&] { fenster.SetStatusPanel(-1, "x"); },
         [&] { EXPECT_EQ(fenster.StatusPanel(-1), ""); }},
        {"a transfer shows", [&] { fenster.SetFortschritt(true, "42%", 42); },
         [&] {
             EXPECT_TRUE(window_->Fortschritt()->isVisible());
             EXPECT_TRUE(window_->FortschrittText()->isVisible());
             EXPECT_EQ(window_->FortschrittText()->text(), "42%");
             EXPECT_EQ(window_->Fortschritt()->value(), 42);
         }},
        {"an impossible percentage stays on the bar", [&] { fenster.SetFortschritt(true, "?", 250); },
         [&] { EXPECT_EQ(window_->Fortschritt()->value(), 100); }},
        {"the transfer ends", [&] { fenster.SetFortschritt(false, "", 0); },
         [&] {
             EXPECT_FALSE(window_->Fortschritt()->isVisible());
             EXPECT_FALSE(window_->FortschrittText()->isVisible());
         }},
    };
    // The window is shown first, because isVisible is false for any child of a hidden window.
    window_->show();
    EXPECT_FALSE(window_->Fortschritt()->isVisible()) << "hidden until a transfer shows";
    for (const Case& one : cases) {
        // Names the case in any failure message from its call or its check.
        SCOPED_TRACE(one.what);
        one.call();
        one.check();
    }
    // Panel 3's hint was never set through the interface, so the window sets it itself.
    EXPECT_EQ(window_->StatusLabel(3)->Hint(), "Tries");
}

TEST_F(HauptfensterFenster, TheStatusBarsElevenPanelsShareTheWidthByTheirSizesAndLimits) {
    const TTKXStatusBar& bar = *window_->Statusbar();
    // kStatusPanels is eleven, so valid panels are 0 to 10. The earlier test's panels 11 and -1
    // fall outside this range.
    ASSERT_EQ(bar.Panels().Count(), THauptfenster::kStatusPanels);
    const TTKXStatusPanel& pfad = *window_->StatusLabel(1);
    EXPECT_EQ(pfad.StretchPriority(), 1);
    EXPECT_EQ(pfad.TextTruncation(), TTKXTextTruncation::twPathEllipsis);
    EXPECT_EQ(window_->StatusLabel(7)->TextTruncation(), TTKXTextTruncation::twEndEllipsis);
    EXPECT_EQ(window_->StatusLabel(8)->Alignment(), TTKXStatusAlignment::Center);
    EXPECT_EQ(window_->StatusLabel(0)->Alignment(), TTKXStatusAlignment::Left);
    for (int index = 0; index < THauptfenster::kStatusPanels; ++index) {
        // Panels 0 to 8 have a frame; panels 9 and 10 do not.
        EXPECT_EQ(window_->StatusLabel(index)->Framed(), index < 9) << "panel " << index;
    }

    window_->show();
    // The progress bar is shown, so each width also checks where it is placed.
    window_->SetFortschritt(true, "12,5 %", 12);
    struct Case {
        int width;
        int panel1;
        bool lastShown;
        bool lastAtEnd;
    };
    // The eleven panels need 636 pixels; panel 1 takes spare width up to 270.
    for (const Case& c : {Case{800, 270, true, false}, Case{636, 135, true, true}, Case{700, 199, true, true},
                          Case{560, 135, false, false}}) {
        SCOPED_TRACE(c.width);
        window_->resize(c.width, 600);
        // The resize is laid out through events, so they are processed before any width is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(bar.width(), c.width);
        EXPECT_EQ(pfad.Width(), c.panel1);
        EXPECT_EQ(window_->StatusLabel(10)->Shown(), c.lastShown);
        EXPECT_EQ(window_->StatusLabel(10)->AtEnd(), c.lastAtEnd);
        // The device light stays in its panel, the transfer's bar inside the status bar.
        EXPECT_EQ(window_->GeraeteStatusKnopf()->geometry(), window_->StatusLabel(9)->Rect());
        // A bar with no room left has zero width and need not lie inside the status bar.
        EXPECT_TRUE(bar.rect().contains(window_->Fortschritt()->geometry()) ||
                    window_->Fortschritt()->width() == 0);
    }
    // A panel's hint shows over that panel.
    auto* statusbar = window_->findChild<QWidget*>("Statusbar");
    const QPoint ueber = window_->StatusLabel(3)->Rect().center();
    QHelpEvent help(QEvent::ToolTip, ueber, statusbar->mapToGlobal(ueber));
    QApplication::sendEvent(statusbar, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Tries");
    // Hides the tool tip so that later tests do not find it still visible.
    QToolTip::hideText();
}

TEST_F(HauptfensterFenster, TheActiveChannelsActionStatesAndStopImageReachTheActions) {
    // TKanalAktionen defaults to everything off, as the reset with TKanalAktionen{} below shows.
    // Here only copy, select-all and the two echo and umlaut flags are set.
    TKanalAktionen state;
    state.copy = true;
    state.selectAll = true;
    state.localEchoEnabled = true;
    state.localEchoChecked = true;
    state.dosUmlauteChecked = true;
    window_->SetAktionen(state);
    // Cut was not set, so it stays disabled while copy is enabled. The window follows each flag
    // separately.
    EXPECT_FALSE(window_->Action("ActionEditCut")->isEnabled());
    EXPECT_TRUE(window_->Action("ActionEditCopy")->isEnabled());
    EXPECT_TRUE(window_->Action("ActionEditSelectAll")->isEnabled());
    EXPECT_FALSE(window_->Action("ActionPactorBreakin")->isEnabled());
    EXPECT_TRUE(window_->Action("ActionLocalEcho")->isChecked());
    EXPECT_TRUE(window_->Action("ActionDosUmlauteSenden")->isChecked());
    EXPECT_FALSE(window_->Action("ActionSave")->isChecked());

    window_->SetAktionen(TKanalAktionen{});
    EXPECT_FALSE(window_->Action("ActionEditCopy")->isEnabled());
    EXPECT_FALSE(window_->Action("ActionEditSelectAll")->isEnabled());
    EXPECT_FALSE(window_->Action("ActionLocalEcho")->isChecked());

    // The image index is kept in the action's "ImageIndex" property. With 9 the action is enabled;
    // with 10, as checked below, it is disabled.
    window_->SetStopBild(9);
    EXPECT_TRUE(window_->Action("ActionStop")->isEnabled());
    EXPECT_EQ(window_->Action("ActionStop")->property("ImageIndex").toInt(), 9);
    window_->SetStopBild(10);
    EXPECT_FALSE(window_->Action("ActionStop")->isEnabled());
}

TEST_F(HauptfensterFenster, EmbeddedWidgetsFillTheirPanelAndHiddenOnesTakeNoSpace) {
    window_->show();
    // Only the embedded pair is in play: the channels' own editors step aside.
    for (QWidget* editor : window_->Panel(TKanalPanel::Eingabe)
                               ->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hides only the direct children of the input panel, so the two editors embedded below are
        // the only ones in play.
        editor->hide();
    }
    auto* hidden = new QTextEdit;
    auto* shown = new QTextEdit;
    hidden->hide();
    // The hidden editor is embedded first and the visible one second. Both end up parented to the
    // panel, but only the visible one is laid out over it.
    window_->Einbetten(TKanalPanel::Eingabe, hidden);
    window_->Einbetten(TKanalPanel::Eingabe, shown);
    // Shown only after embedding, and then events are processed, so the layout has to react to a
    // change in visibility.
    shown->show();
    QApplication::processEvents();
    QWidget* panel = window_->Panel(TKanalPanel::Eingabe);
    EXPECT_EQ(shown->parentWidget(), panel);
    EXPECT_EQ(hidden->parentWidget(), panel);
    EXPECT_EQ(shown->geometry(), panel->rect());

    // Output on top, the input below it, the monitor at the bottom.
    EXPECT_LT(window_->Panel(TKanalPanel::Ausgabe)->mapTo(window_.get(), QPoint()).y(),
              panel->mapTo(window_.get(), QPoint()).y());
    EXPECT_LT(panel->mapTo(window_.get(), QPoint()).y(),
              window_->Panel(TKanalPanel::Monitor)->mapTo(window_.get(), QPoint()).y());
}

TEST_F(HauptfensterFenster, GutterImagesStartWithNoneAndHoldTheSixMarks) {
    const std::vector<QPixmap> images = window_->GutterBilder();
    // Seven entries: index 0 is a null pixmap for "no mark", and indexes 1 to 6 are the marks.
    ASSERT_EQ(images.size(), 7u);
    EXPECT_TRUE(images[0].isNull());
    for (std::size_t index = 1; index < images.size(); ++index) {
        EXPECT_FALSE(images[index].isNull()) << index;
        EXPECT_LE(images[index].height(), 12) << "fits a console line";
    }
}

TEST_F(HauptfensterFenster, ItIsVisibleOnlyWhileShownAndNotMinimised) {
    EXPECT_FALSE(window_->IsSichtbar());
    window_->show();
    EXPECT_TRUE(window_->IsSichtbar());
    // A minimised window is still shown by Qt, yet IsSichtbar reports false.
    window_->showMinimized();
    EXPECT_FALSE(window_->IsSichtbar());
    window_->Aufmerksamkeit(); // must not fail without a desktop
}

TEST_F(HauptfensterFenster, AnActivationRequestRestoresTheWindowFromMinimised) {
    window_->showMinimized();
    // WM_AKTIVIEREN is used as a custom event type, and sendEvent delivers it synchronously, so
    // the restore has happened by the next line.
    QEvent request(static_cast<QEvent::Type>(WM_AKTIVIEREN));
    QCoreApplication::sendEvent(window_.get(), &request);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
}

TEST(HauptfensterProgramm, ShowsTheSplashAtItsStartUntilItsDelayEnds) {
    const THauptfenster window(kFontFile);
    // The splash is a named child of the window. The QPointer becomes null once Qt deletes it.
    QPointer<QWidget> splash = window.findChild<QWidget*>("DlgSplash");
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->findChild<QLabel*>("LabelStatus")->text(), "Bereit.");
    // The splash's own delay has to run through the event loop, so RunEventsUntil waits up to 10 s
    // for its deletion.
    EXPECT_TRUE(RunEventsUntil([&] { return splash.isNull(); }));
}

TEST(HauptfensterProgramm, ATerminalFontFileThatCannotBeLoadedEndsTheStartWithCode1) {
    try {
        // The constructor throws EProgrammEnde when the font cannot be loaded, so the window is
        // never built.
        const THauptfenster window(QUARN_BINARY_DIR "/bin/missing.fon");
        ADD_FAILURE() << "started without its font";
    } catch (const EProgrammEnde& end) {
        EXPECT_EQ(end.ExitCode(), 1);
        // The message names the file by its name alone, not by its full path.
        EXPECT_NE(std::string(end.what())
                      .find("Die erforderliche Datei \"missing.fon\" kann nicht geladen werden."),
                  std::string::npos)
            << end.what();
    }
    // By the time the exception leaves the constructor, the singletons built so far have been
    // freed.
    EXPECT_EQ(Config(), nullptr) << "what was built is freed";
    EXPECT_EQ(Klaenge(), nullptr);
    // Dirty stays "1" because the write of "0", which happens during a clean shutdown, was never
    // reached.
    EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Dirty"),
              "1")
        << "the next start checks the database";
}

TEST(HauptfensterProgramm, AConsoleBufferThatCannotBeOpenedEndsTheStartWithCode5AfterFreeingWhatWasBuilt) {
    // A file where the buffers' folder would go.
    std::filesystem::create_directories(AppDataFolder());
    // A regular file takes the place where the buffers' folder would be created, so opening the
    // console buffers fails.
    std::ofstream(AppDataFolder() / "Text Buffers") << "no folder";
    // Offscreen nobody could answer a message box: the operator is told on standard error.
    testing::internal::CaptureStderr();
    try {
        const THauptfenster window(kFontFile);
        ADD_FAILURE() << "started without its console buffers";
    } catch (const EProgrammEnde& end) {
        EXPECT_EQ(end.ExitCode(), 5);
    }
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        testing::HasSubstr("Quarn: Fehler beim Öffnen der Textpuffer. Bitte starten Sie Windows neu.\n"));
    // Channels, station database and configuration were built before the buffers failed, and all
    // of them are freed again.
    EXPECT_EQ(TKanaele::Instance(), nullptr);
    EXPECT_EQ(StationenDatenbank(), nullptr);
    EXPECT_EQ(Config(), nullptr);
    EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Dirty"),
              "1");
    // The next start in this process finds its buffers' folder again.
    std::filesystem::remove(AppDataFolder() / "Text Buffers");
}

// Types one key into a widget.
void Type(QWidget& widget, int key, const QString& text = {}) {
    // Press and release go through sendEvent, so both are handled before Type returns. The text is
    // what an editor inserts.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &release);
}

class HauptfensterKanaleTest : public ::testing::Test {
protected:
    // The window is shown and its events processed in the constructor, so every test starts with
    // its layout and visible channel in place.
    HauptfensterKanaleTest() {
        window_.show();
        QApplication::processEvents();
    }
    // Returns the first descendant with that object name, or nullptr if there is none.
    QWidget* Child(const char* name) const { return window_.findChild<QWidget*>(name); }

    // Built with the real font file, so the whole program starts with its singletons and channels.
    THauptfenster window_{kFontFile};
};

TEST_F(HauptfensterKanaleTest, TheMonitorIsAtTheBottomAndChannelOnesConsoleAndEditorAreShown) {
    ASSERT_NE(TKanaele::Instance(), nullptr);
    // Eight channels. With the monitor, the channel toolbar holds nine items.
    EXPECT_EQ(TKanaele::Instance()->GetAnzahl(), 8);
    EXPECT_EQ(Captions(*window_.KanalLeiste()),
              (std::vector<QString>{"         ", "         ", "         ", "         ", "         ",
                                    "         ", "         ", "         ", "Monitor"}));
    // Channel 8's button is at index 7, leaving index 8 to the monitor.
    EXPECT_EQ(window_.KanalLeiste()->Items()->IndexOf(KanalItem(*window_.KanalLeiste(), 8)), 7);

    // The consoles are named by channel number, so "Console00" is the monitor's.
    QWidget* monitor = Child("Console00");
    QWidget* console1 = Child("Console01");
    QWidget* editor1 = Child("Eingabe01");
    ASSERT_TRUE(monitor && console1 && editor1);
    EXPECT_EQ(monitor->parentWidget(), window_.Panel(TKanalPanel::Monitor));
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(console1->isVisible());
    EXPECT_TRUE(editor1->isVisible());
    // At start only channel 1's console is visible; the other channels' consoles, such as channel
    // 2's, are hidden.
    EXPECT_FALSE(Child("Console02")->isVisible());
    EXPECT_EQ(console1->geometry(), window_.Panel(TKanalPanel::Ausgabe)->rect())
        << "the shown one fills its panel";
    EXPECT_EQ(editor1->geometry(), window_.Panel(TKanalPanel::Eingabe)->rect());
    EXPECT_LT(console1->mapTo(&window_, QPoint()).y(), editor1->mapTo(&window_, QPoint()).y());
    EXPECT_LT(editor1->mapTo(&window_, QPoint()).y(), monitor->mapTo(&window_, QPoint()).y());
}

TEST_F(HauptfensterKanaleTest, AChannelButtonShowsItsChannelWhoseEditorTakesTypedText) {
    TKanalKnopfItem* button3 = KanalItem(*window_.KanalLeiste(), 3);
    ASSERT_NE(button3, nullptr);
    button3->Click();
    QApplication::processEvents();
    // The click makes channel 3 the current one once the events have run.
    EXPECT_EQ(TKanaele::Instance()->GetAktuellNr(), 3);
    // One channel button down at a time.
    EXPECT_TRUE(button3->Checked());
    EXPECT_FALSE(KanalItem(*window_.KanalLeiste(), 1)->Checked());
    EXPECT_FALSE(Child("Console01")->isVisible());
    EXPECT_TRUE(Child("Console03")->isVisible());

    auto* editor = qobject_cast<QTextEdit*>(Child("Eingabe03"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    for (const QChar letter : QString("cq de dl1xyz")) {
        // The editor inserts each event's text, which is the character itself. A space is sent
        // with Key_Space.
        Type(*editor, letter == ' ' ? Qt::Key_Space : Qt::Key_A + (letter.unicode() - 'a'), letter);
    }
    EXPECT_EQ(editor->toPlainText(), "cq de dl1xyz");
}

TEST_F(HauptfensterKanaleTest, KeysGoToTheCurrentChannelFirst) {
    // Focus changes only take effect in the active window, so it is made active first, even
    // offscreen.
    QApplication::setActiveWindow(&window_);
    auto* console = Child("Console01");
    auto* editor = qobject_cast<QTextEdit*>(Child("Eingabe01"));
    ASSERT_NE(console, nullptr);
    ASSERT_NE(editor, nullptr);
    console->setFocus();
    // Focus is set through events, so the test waits for it rather than checking at once.
    ASSERT_TRUE(RunEventsUntil([&] { return console->hasFocus(); }));

    // Tab on the console is the channel's: the editor gets the focus.
    Type(*console, Qt::Key_Tab);
    EXPECT_TRUE(RunEventsUntil([&] { return editor->hasFocus(); }));

    // Ctrl+Shift+1 comes as "!" with the "1" key's scan code: the first text macro goes into the editor.
    Texte()->SaveGlobal(4, "Erster Text");
    // After the modifiers come the native scan code, the native virtual key and the native
    // modifiers. The scan code ties the event to the digit key even though its text is "!".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 0, 0, "!");
    QCoreApplication::sendEvent(editor, &press);
    EXPECT_EQ(editor->toPlainText(), "Erster Text");
}

TEST_F(HauptfensterKanaleTest, CtrlHShowsTheCurrentChannelsHintBelowItsButton) {
    auto connection = std::make_shared<test::FakeVerbindung>("DB0ABC");
    // The path shows up in the hint text checked below.
    connection->path = "DB0ABC DB0XYZ";
    TKanaele::Instance()->GetTKanal(1)->SetVerbindung(connection);
    // Triggering the action is the same as pressing Ctrl+H.
    window_.Action("ActionHint")->trigger();
    // In the program's own hint window, not Qt's tool tip.
    const IHintWindow* hint = ChannelHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->HintShown());
    EXPECT_FALSE(QToolTip::isVisible());
    // "Unbekannt" follows because the station database has no entry for the connected station.
    EXPECT_THAT(hint->HintText().toStdString(), testing::HasSubstr("DB0ABC DB0XYZ\nName: Unbekannt"));
    // Ctrl+H again closes the old hint before the channel shows its own again.
    window_.Action("ActionHint")->trigger();
    const auto shown = [] {
        int count = 0;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            // Counts the visible top-level widgets named "THintWindowKio". Exactly one after the
            // second trigger means the first hint was closed.
            count += w->objectName() == "THintWindowKio" && w->isVisible() ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(shown(), 1);
    CloseChannelHint();
    EXPECT_EQ(shown(), 0);
    // Removes the fake connection, so the channel is no longer connected when the fixture's window
    // is destroyed.
    TKanaele::Instance()->GetTKanal(1)->SetVerbindung(nullptr);
}

TEST_F(HauptfensterKanaleTest, TheWindowStaysOpenWhileAConnectWaitsForItsDeviceAndSaysSo) {
    const auto hinweise = [&] {
        std::vector<TDlgMessage*> shown;
        for (TDlgMessage* box : window_.findChildren<TDlgMessage*>()) {
            if (box->isVisible()) {
                shown.push_back(box);
            }
        }
        return shown;
    };
    {
        // While this marker exists, a connect counts as pending and the window refuses to close.
        const TVerbindenMarke pending(nullptr);
        EXPECT_FALSE(window_.close());
        EXPECT_TRUE(window_.isVisible());
        // A second try does not stack a second notice.
        EXPECT_FALSE(window_.close());
        const std::vector<TDlgMessage*> shown = hinweise();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->windowTitle(), "Quarn");
        EXPECT_TRUE(shown[0]->Label()->text().startsWith("Ein Verbindungsaufbau läuft noch."));
        // Dismisses the notice while the marker still exists. The marker is destroyed when the
        // block ends.
        shown[0]->DefaultButton()->click();
    }
    // The notice may be deleted later rather than at once, so the test waits until no visible one
    // is left.
    EXPECT_TRUE(RunEventsUntil([&] { return hinweise().empty(); }));
    // With the marker gone and the notice closed, close succeeds.
    EXPECT_TRUE(window_.close());
}

QImage Bild(const QPixmap& pixmap) {
    // Converting to ARGB32 lets the comparisons look at pixels alone, whatever format each pixmap
    // happens to use.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// HighColor switched in the running window: the command toolbar paints the other set and the channels'
// consoles hold the other gutter marks, both through the lists the window keeps, not new ones.
TEST_F(HauptfensterKanaleTest, HighColorSwitchesTheCommandToolbarsAndTheGuttersPicturesInPlace) {
    window_.resize(800, 700);
    QApplication::processEvents();
    TTKXToolbar& toolbar = *window_.Befehlsleiste();
    // The pointer is kept, so the test can check that the toolbar still uses this list after each
    // switch.
    const TTKCustomImageList* held = window_.BildStreifen().imageList.get();
    ASSERT_EQ(toolbar.Images(), held);
    const TTKCustomItem* connect = nullptr;
    for (int index = 0; index < toolbar.Items()->Count(); ++index) {
        if (toolbar.Items()->Items(index)->Action() == window_.Action("ActionConnect")) {
            connect = toolbar.Items()->Items(index);
        }
    }
    ASSERT_NE(connect, nullptr);
    const TTKItemViewer* viewer = toolbar.View()->FindViewer(connect);
    ASSERT_NE(viewer, nullptr);
    // Grabs the Connect button's area from the toolbar's content widget, so the images compare
    // what is actually painted.
    const auto button = [&] { return toolbar.Content()->grab(viewer->BoundsRect()).toImage(); };
    auto* console = window_.findChild<TConsole*>("Console01");
    ASSERT_NE(console, nullptr);

    const bool before = window_.Echtfarben();
    const QImage buttonBefore = button();
    // Switches to the other setting and then back again. The second pass must match the first
    // picture again.
    for (const bool highColor : {!before, before}) {
        SCOPED_TRACE(highColor);
        Config()->SetHighColor(highColor);
        // BilderLaden applies the new setting to the running window.
        window_.BilderLaden();
        QApplication::processEvents();
        ASSERT_EQ(window_.Echtfarben(), highColor);
        EXPECT_EQ(toolbar.Images(), held) << "the toolbar keeps the window's list";
        // The button's picture matches the one taken before exactly when the setting is back to
        // its starting value.
        EXPECT_EQ(button() == buttonBefore, highColor == before);
        // A fresh set is loaded for the same setting and used as the reference for the list the
        // window keeps.
        const TBildStreifen expected = LoadImageStrips(highColor);
        EXPECT_EQ(Bild(held->Image(0)), Bild(expected.imageList->Image(0)));
        const std::vector<QPixmap>& marks = console->GutterImages();
        // The console holds kGutterBilder marks, and the first one is null.
        ASSERT_EQ(marks.size(), static_cast<std::size_t>(kGutterBilder));
        EXPECT_TRUE(marks[0].isNull());
        for (int index = 1; index < kGutterBilder; ++index) {
            EXPECT_EQ(Bild(marks[static_cast<std::size_t>(index)]), Bild(expected.gutterImages->Image(index)))
                << index;
        }
    }
}

// Pictures for a person to look at: the window with the monitor, eight channels and channel 1 connected
// to a mailbox, with received and sent text, system lines and its status bar.
TEST_F(HauptfensterKanaleTest, ScreenshotOfTheWindowWithAConnectedChannel) {
    const std::shared_ptr<TKanal> kanal = TKanaele::Instance()->GetTKanal(1);
    // Frames as a device hears them, through the monitor line format.
    const auto hear = [](std::string from, std::string to, std::uint8_t kind, std::string information) {
        TMonitorFrame frame;
        frame.from = std::move(from);
        frame.to = std::move(to);
        frame.kind = kind;
        frame.pid = 0xF0;
        frame.command = 1;
        // The poll/final bit depends on the kind, as a device would report it. The other fields
        // are the same for every frame.
        frame.pollFinal = kind == 1 ? 0 : 1;
        frame.sequence1 = 1;
        frame.sequence2 = 2;
        frame.information = std::move(information);
        TKanaele::Instance()->MonitorZeile(frame);
    };
    hear("DL1ABC", "BEACON", 10, "Hallo Welt");
    hear("DL1XYZ", "DB0ABC", 5, "");
    hear("DB0ABC", "DL1XYZ", 1, "DB0ABC (DL1XYZ)>");
    auto connection = std::make_shared<test::FakeVerbindung>("DB0ABC");
    connection->myCall = "DL1XYZ";
    connection->path = "DB0ABC";
    kanal->SetVerbindung(connection);
    // SetVerbindung attaches the connection first; Verbunden then marks the channel as connected.
    kanal->Verbunden();
    kanal->TextEmpfangen("[DP-6.0-AB1DFHM$]\rHallo, hier ist die Mailbox DB0ABC in Musterstadt.\r");
    kanal->TextEmpfangen("DB0ABC (DL1XYZ)>\r");
    kanal->TextGesendet("l\r");
    kanal->TextEmpfangen("Keine neuen Nachrichten.\rDB0ABC (DL1XYZ)>\r");
    // A long prompt line, which the channel shows in its own console along with the text above.
    kanal->Prompt("Die Datei wurde empfangen und unter dem Namen TEST.ZIP im Empfangsordner abgelegt, "
                  "bitte pruefen.",
                  0);
    kanal->SetAktiv(true);
    window_.SetFortschritt(true, "42%", 42);
    // Wide enough for the whole menu bar and the toolbar with its captions.
    window_.resize(800, 700);
    QApplication::processEvents();

    // Panel 8 holds the own call, which the channel took from the connection's myCall.
    EXPECT_EQ(window_.StatusPanel(8), "DL1XYZ") << "the channel wrote its own call";
    EXPECT_NE(window_.StatusPanel(0), "");
    // Every menu title and every toolbar button in full, the buttons with their captions.
    for (const TTKXToolbar* toolbar : {window_.Menue(), window_.Befehlsleiste()}) {
        const TTKCustomItem& items = *toolbar->Items();
        for (int index = 0; index < items.Count(); ++index) {
            const TTKItemViewer* viewer = toolbar->View()->FindViewer(items.Items(index));
            ASSERT_NE(viewer, nullptr);
            SCOPED_TRACE(items.Items(index)->Caption().toStdString());
            EXPECT_TRUE(viewer->Shown());
            EXPECT_LE(viewer->BoundsRect().right(), toolbar->Content()->width());
            // Separators have no caption, and only the command toolbar must show its captions;
            // menu titles are checked for visibility and fit alone.
            if ((items.Items(index)->StyleBits() & tbis::Separator) == 0 &&
                toolbar == window_.Befehlsleiste()) {
                EXPECT_TRUE(viewer->ShowsCaption());
            }
        }
    }
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The picture goes under the build directory's tests/screenshots folder, which is created
    // above if needed.
    EXPECT_TRUE(window_.grab().save(folder + "main_window.png"));
    // Disconnects the channel before the fixture's window is destroyed.
    kanal->Getrennt(0);
}

TEST(HauptfensterProgramm, BuildsTheSingletonsInOrderAndFreesThemInTheShutDownOrder) {
    const Trace trace;
    auto window = std::make_unique<THauptfenster>(kFontFile);
    ASSERT_NE(Config(), nullptr);
    // Set while the program runs, so an abnormal end leaves it set for the next start to see.
    EXPECT_TRUE(Config()->GetDirty()) << "set while the program runs";
    EXPECT_NE(Klaenge(), nullptr);
    EXPECT_NE(TConnectionsList::Instance(), nullptr);
    EXPECT_NE(Texte(), nullptr);
    EXPECT_NE(RemoteCommandManager(), nullptr);
    EXPECT_NE(MyCalls(), nullptr);
    EXPECT_NE(StationenDatenbank(), nullptr);
    EXPECT_NE(TKanaele::Instance(), nullptr);
    EXPECT_NE(TGeraete::Instance(), nullptr);
    EXPECT_TRUE(window->IsGestartet());
    // With no device configured, the device light's tool tip reports that all devices are ready.
    EXPECT_EQ(window->GeraeteStatusKnopf()->toolTip(), "Alle Geräte sind bereit") << "no device configured";

    // Destroying the window runs the whole shutdown, which frees every singleton checked below.
    window.reset();
    EXPECT_EQ(Config(), nullptr);
    EXPECT_EQ(Klaenge(), nullptr);
    EXPECT_EQ(TConnectionsList::Instance(), nullptr);
    EXPECT_EQ(Texte(), nullptr);
    EXPECT_EQ(RemoteCommandManager(), nullptr);
    EXPECT_EQ(MyCalls(), nullptr);
    EXPECT_EQ(StationenDatenbank(), nullptr);
    EXPECT_EQ(TKanaele::Instance(), nullptr);
    EXPECT_EQ(TGeraete::Instance(), nullptr);
    EXPECT_TRUE(QuitEvent().IsSet());

    EXPECT_EQ(trace.Find("THauptfenster.Create: StartMode: Standalone"), 0) << "the window's first line";
    int at = 0;
    // Each step is searched from where the previous one was found, so the steps must appear in
    // this order. A step that is missing or out of order makes Find return -1.
    for (const char* step :
         {"QuarnDestroy: Klaenge.Play", "QuarnDestroy: Geraete.Free", "QuarnDestroy: QuitEvent.Set",
          "QuarnDestroy: Kanaele.Free", "QuarnDestroy: MyCalls.Release",
          "QuarnDestroy: StationenDatenbank.Free", "QuarnDestroy: Texte.Free",
          "QuarnDestroy: RemoteCommandManager.Free", "QuarnDestroy: ConnectionsList.Free",
          "QuarnDestroy: Klaenge.Free", "QuarnDestroy: Dirty := 0", "QuarnDestroy: Config.Free"}) {
        at = trace.Find(step, at);
        ASSERT_GE(at, 0) << "missing or out of order: " << step;
    }
    // A clean shutdown writes "0", so the next start runs no database check.
    EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Dirty"),
              "0");
}

TEST(HauptfensterProgramm, AnUncleanPreviousRunOrAnAskedCheckRebuildsTheDatabaseFirst) {
    // Each value gets its own pass. In the second pass Dirty is already "0" from the first pass's
    // clean shutdown, so ForceDatabaseCheck alone has to trigger the check.
    for (const char* value : {"Dirty", "ForceDatabaseCheck"}) {
        SCOPED_TRACE(value);
        RegistryStore::Instance().WriteString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", value, "1");
        {
            const Trace trace;
            const THauptfenster window(kFontFile);
            EXPECT_GE(trace.Find("TStationenDatenbank.DoCheck: begin..."), 0);
            // The request is cleared once the check has run, so it leads to only one check.
            EXPECT_FALSE(Config()->GetForceDatabaseCheck()) << "asked once, done once";
        }
        const Trace trace;
        const THauptfenster window(kFontFile);
        EXPECT_EQ(trace.Find("DoCheck: begin..."), -1) << "a clean run before: no check";
    }
}

TEST(HauptfensterProgramm, AStationDatabaseThatCannotBeWrittenAtTheEndIsReportedAndCheckedNextTime) {
    std::vector<std::string> reports;
    // SetReportPresenter returns the presenter it replaces. That one is put back before the
    // asserts below.
    const TReportPresenter previous =
        SetReportPresenter([&](const std::string& header, const std::string&) { reports.push_back(header); });
    auto window = std::make_unique<THauptfenster>(kFontFile);
    // A new entry gives the database something to write when the program ends.
    ASSERT_TRUE(StationenDatenbank()->CreateEintrag("DL1ABC"));
    // The database's folder goes away under it: its last write fails.
    const std::filesystem::path folder = AppDataFolder() / "Database";
    // The folder is moved away and a file takes its name, so the database's final write fails.
    std::filesystem::rename(folder, AppDataFolder() / "Database.moved");
    std::ofstream(folder) << "no folder";

    window.reset();
    SetReportPresenter(previous);
    // Exactly one report, whose header names the shutdown step that failed.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("QuarnDestroy (StationenDatenbank.Free)"), std::string::npos) << reports[0];
    // Dirty stays "1" after the failed write, so the next start checks the database.
    EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Dirty"),
              "1");
}

} // namespace
} // namespace quarn
