// The main window on the offscreen platform with the program's real singletons and channels.
#include "controls/ThemeManagerU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanaeleU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/StartupU.h"
#include "platform/Registry.h"
#include "stations/KlaengeU.h"
#include "stations/StationenDatenbankU.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/HauptPanele.h"
#include "ui/Hauptfenster.h"

#include "toolbars/docks/TTKDock.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarn {
namespace {

// The window's constructor loads this font; the missing-font test below shows that a file which
// cannot be found ends the start with an EProgrammEnde instead.
const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

// Reads the "Dirty" value the program keeps for the current user. The tests expect "0" after a
// clean end and "1" after an aborted start; a missing value reads as empty and matches neither.
std::string DirtyGespeichert() {
    return RegistryStore::Instance()
        .ReadString(Hive::CurrentUser, "\\Software\\Velmoor\\Quarn", "Dirty")
        .value_or("");
}

// Counts the trace lines that contain a text while it lives.
class TraceCount {
public:
    // The text is matched as a substring anywhere in each trace line, so one line counts once
    // however often the text occurs in it.
    explicit TraceCount(std::string part) : part_(std::move(part)) {}
    int Count() const {
        // Takes the same lock as the capture callback below, so a count read while lines are still
        // being captured is consistent.
        const std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::string part_;
    // Mutable so that the const Count() can lock it.
    mutable std::mutex mutex_;
    int count_ = 0;
    // Declared last on purpose: members are built in declaration order, so part_, mutex_ and
    // count_ exist before capturing starts. They are destroyed in reverse order, so the capture
    // ends before the state its callback touches goes away.
    ScopedTraceCapture capture_{[this](std::string_view line) {
        if (line.find(part_) != std::string_view::npos) {
            const std::lock_guard lock(mutex_);
            ++count_;
        }
    }};
};

TEST(Hauptfenster, SessionEndAndDestructionFreeTheProgramOnce) {
    // Declared before the window so it outlives window.reset() and still counts the teardown trace
    // written there.
    const TraceCount ends("QuarnDestroy: begin...");
    auto window = std::make_unique<THauptfenster>(kFontFile);
    ASSERT_NE(Config(), nullptr);
    // Dirty while the program runs; only a clean end stores it as "0".
    EXPECT_TRUE(Config()->GetDirty());
    EXPECT_NE(TKanaele::Instance(), nullptr);
    EXPECT_NE(TGeraete::Instance(), nullptr);
    EXPECT_NE(StationenDatenbank(), nullptr);
    EXPECT_TRUE(window->IsGestartet());

    // The session end alone must free the singletons and store Dirty as "0", before the window
    // object itself is destroyed.
    window->SitzungsEnde();
    EXPECT_EQ(Config(), nullptr);
    EXPECT_EQ(TKanaele::Instance(), nullptr);
    EXPECT_EQ(StationenDatenbank(), nullptr);
    EXPECT_EQ(DirtyGespeichert(), "0");
    window.reset();
    // Exactly one "begin" line: destroying the window after SitzungsEnde must not run the program
    // teardown a second time.
    EXPECT_EQ(ends.Count(), 1);
    EXPECT_EQ(DirtyGespeichert(), "0");
}

TEST(Hauptfenster, AMissingFontEndsTheStartBeforeTheLoopWithDirtyKept) {
    try {
        // The constructor must throw; ADD_FAILURE is reached only if it returns normally.
        const THauptfenster window(QUARN_BINARY_DIR "/bin/missing.fon");
        ADD_FAILURE() << "started without its font";
    } catch (const EProgrammEnde& end) {
        EXPECT_EQ(end.ExitCode(), kExitFailure);
        // The message names the missing file in double quotes, which is what the search looks for.
        EXPECT_NE(std::string(end.what()).find("\"missing.fon\""), std::string::npos) << end.what();
    }
    // An aborted start leaves no singleton behind, and Dirty stays "1" because no clean end ran to
    // write "0".
    EXPECT_EQ(Config(), nullptr);
    EXPECT_EQ(Klaenge(), nullptr);
    EXPECT_EQ(DirtyGespeichert(), "1");
}

TEST(Hauptfenster, TheFirstStepsWindowIsFreedAtTheEndUnlessItWentBefore) {
    // Both cases run in turn: the first-steps window still open when the main window goes, and
    // already closed and deleted before that.
    for (const bool schonWeg : {false, true}) {
        auto window = std::make_unique<THauptfenster>(kFontFile);
        // It frees itself on close, as the first-steps window does.
        auto* fenster = new QWidget;
        // With WA_DeleteOnClose, close() posts a DeferredDelete instead of deleting at once.
        fenster->setAttribute(Qt::WA_DeleteOnClose);
        fenster->show();
        // QPointer turns null when the widget is deleted, so the test can see the deletion without
        // touching a dangling pointer.
        const QPointer<QWidget> ersteSchritte = fenster;
        window->SetErsteSchritte(fenster);
        if (schonWeg) {
            fenster->close();
            // No event loop runs here, so the posted deferred delete is delivered by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(ersteSchritte.isNull());
        }
        window.reset();
        // Any delete the window posts while being destroyed is delivered here; in both cases the
        // widget must then be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ersteSchritte.isNull()) << schonWeg;
    }
}

TEST(Hauptfenster, StationChangesReachTheDiskAtTheEnd) {
    {
        // The inner scope ends this window's run, which must write the new station to disk.
        const THauptfenster window(kFontFile);
        ASSERT_TRUE(StationenDatenbank()->CreateEintrag("DL1ABC"));
    }
    // A second start reads the database back from disk, so the station is found only if the first
    // run stored it.
    const THauptfenster again(kFontFile);
    EXPECT_NE(StationenDatenbank()->GetEintrag("DL1ABC"), nullptr);
}

class HauptfensterKanaele : public ::testing::Test {
protected:
    // The window is shown at 800×700 and events are processed, so layout and geometry have settled
    // before each test starts.
    HauptfensterKanaele() {
        window_.resize(800, 700);
        window_.show();
        QApplication::processEvents();
    }
    // Looks up a descendant by objectName; returns nullptr if none has that name.
    QWidget* Child(const char* name) const { return window_.findChild<QWidget*>(name); }
    // Maps the widget's origin into window coordinates, so widgets with different parents can be
    // compared by height.
    int Y(const QWidget* widget) const { return widget->mapTo(&window_, QPoint()).y(); }

    THauptfenster window_{kFontFile};
};

// A narrow window wraps the channel buttons into rows; splitter 2 grows with them and shrinks back.
TEST_F(HauptfensterKanaele, ANarrowWindowWrapsTheChannelToolbarAndSplitterTwoGrowsWithIt) {
    const TTKXToolbar& leiste = *window_.KanalLeiste();
    const THauptPanele& panele = window_.Panele();
    // Checks the invariants after each resize. The dock is exactly as tall as the toolbar's rows
    // plus its frame, and splitter 2 adds 4 pixels (a 60-pixel dock gives a 64-pixel splitter).
    // The panels sum to the panel area, and no button sticks out past the right edge.
    const auto passt = [&] {
        const int dock = panele.ResizeDock2()->height();
        EXPECT_EQ(dock, leiste.View()->TotalSize().height() + leiste.NonClientSize().height());
        EXPECT_EQ(panele.Layout().splitter2, dock + 4) << "the dock and the splitter's two edges";
        EXPECT_EQ(panele.Splitter2()->height(), panele.Layout().splitter2);
        EXPECT_EQ(panele.Layout().Summe(), panele.height());
        EXPECT_LE(leiste.geometry().right(), panele.width() - 1) << "no button off the edge";
    };
    window_.resize(1400, 700);
    QApplication::processEvents();
    ASSERT_EQ(leiste.View()->RowCount(), 1);
    passt();
    // The one-row heights are kept so the wrapped and restored layouts can be compared against
    // them.
    const int eineReihe = panele.Layout().splitter2;
    const int monitor = panele.Layout().monitor;

    // At the minimum width the buttons no longer fit on one line and must wrap.
    window_.resize(THauptfenster::kMinimum.width(), 700);
    QApplication::processEvents();
    EXPECT_GE(leiste.View()->RowCount(), 2);
    passt();
    EXPECT_GT(panele.Layout().splitter2, eineReihe);
    EXPECT_EQ(panele.Layout().monitor, monitor) << "the room comes from the output";
    for (int i = 0; i < leiste.View()->ViewerCount(); ++i) {
        EXPECT_FALSE(leiste.View()->Viewers(i)->OffEdge());
    }
    EXPECT_EQ(panele.ResizeDock1()->objectName(), "ResizeDock1");
    EXPECT_EQ(panele.ResizeDock1()->parentWidget(), panele.Splitter1());

    // Widening again must return to one row and to the exact one-row splitter height.
    window_.resize(1400, 700);
    QApplication::processEvents();
    EXPECT_EQ(leiste.View()->RowCount(), 1);
    EXPECT_EQ(panele.Layout().splitter2, eineReihe);
}

TEST_F(HauptfensterKanaele, OwnsTheMainThemeManagerWhichHasTakenInTheWindow) {
    // Found among the window's descendants by objectName, which shows that the window owns the
    // manager.
    auto* manager = dynamic_cast<TThemeManager*>(window_.findChild<QObject*>("ThemeManager"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(TThemeManager::MainManager(), manager);
    // The exact option set; any extra or missing flag fails the test.
    EXPECT_EQ(manager->Options(), toAllowNonClientArea | toAllowControls | toAllowWebContent |
                                      toSubclassButtons | toSubclassFrame | toSubclassGroupBox |
                                      toSubclassTabSheet | toSubclassSpeedButtons | toSubclassStatusBar |
                                      toSubclassTrackBar | toResetMouseCapture);
    EXPECT_TRUE(manager->IsSubclassed(window_));
}

TEST_F(HauptfensterKanaele, OutputInputAndMonitorStackWithTheChannelButtonsAboveTheMonitor) {
    QWidget* console1 = Child("Console01");
    QWidget* editor1 = Child("Eingabe01");
    QWidget* monitor = Child("Console00");
    ASSERT_TRUE(console1 && editor1 && monitor);
    EXPECT_EQ(console1->parentWidget(), window_.Panel(TKanalPanel::Ausgabe));
    EXPECT_EQ(monitor->parentWidget(), window_.Panel(TKanalPanel::Monitor));
    // Smaller y means higher up: output above input, input above the channel buttons, and those
    // above the monitor.
    EXPECT_LT(Y(console1), Y(editor1));
    EXPECT_LT(Y(editor1), Y(window_.KanalLeiste()));
    EXPECT_LT(Y(window_.KanalLeiste()), Y(monitor));
    TTKDock* dock = window_.Panele().ResizeDock2();
    EXPECT_EQ(dock->objectName(), "ResizeDock2");
    EXPECT_EQ(window_.KanalLeiste()->parentWidget(), dock);
    EXPECT_EQ(dock->parentWidget(), window_.Panele().Splitter2());
    EXPECT_FALSE(dock->BackgroundOnToolbars());
    // Splitter 2 holds the toolbar dock and must be at least as tall as the toolbar.
    EXPECT_GE(window_.Panele().Layout().splitter2, window_.KanalLeiste()->height());
    const THauptPanele& panele = window_.Panele();
    EXPECT_EQ(panele.Layout().Summe(), panele.height()) << "the panels fill the client area";
    EXPECT_EQ(Child("MenueBar")->parentWidget(), window_.Dock(0));
}

// Drags a splitter with the left button by `dy` pixels.
void Ziehen(QWidget& splitter, int dy) {
    // The press lands 1 pixel below the splitter's top, inside the splitter. Each event goes
    // through sendEvent, so it is handled synchronously before the next one is built.
    const QPoint start(10, 1);
    const QPointF global = splitter.mapToGlobal(start);
    QMouseEvent press(QEvent::MouseButtonPress, start, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&splitter, &press);
    // The target is computed globally and then mapped back, so for a large dy the local position
    // may lie far outside the splitter, as a real drag would.
    const QPointF ziel = global + QPointF(0, dy);
    // A move reports no changing button, but has the left button held in the button state; this is
    // what a drag looks like.
    QMouseEvent move(QEvent::MouseMove, splitter.mapFromGlobal(ziel), ziel, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&splitter, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, splitter.mapFromGlobal(ziel), ziel, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&splitter, &release);
}

TEST_F(HauptfensterKanaele, SplittersDraggedPastTheirLimitsStopAtThePanelMinima) {
    THauptPanele& panele = window_.Panele();
    // The total is kept to check that clamped drags only move height between panels and never
    // change the sum.
    const int summe = panele.Layout().Summe();
    // A drag of 5000 pixels upward overshoots any window, so the output panel must stop at its
    // minimum.
    Ziehen(*panele.Splitter1(), -5000);
    EXPECT_EQ(panele.Layout().ausgabe, THauptLayout::kAusgabeMin);
    EXPECT_EQ(window_.Panel(TKanalPanel::Ausgabe)->height(), THauptLayout::kAusgabeMin);
    // Pushing splitter 1 far down leaves both the input and the monitor below it at their minima.
    Ziehen(*panele.Splitter1(), 5000);
    EXPECT_EQ(panele.Layout().eingabe, THauptLayout::kEingabeMin);
    EXPECT_EQ(panele.Layout().monitor, THauptLayout::kMonitorMin);
    // Splitter 2 pushed up squeezes both panels above it to their minima while the total stays the
    // same.
    Ziehen(*panele.Splitter2(), -5000);
    EXPECT_EQ(panele.Layout().ausgabe, THauptLayout::kAusgabeMin);
    EXPECT_EQ(panele.Layout().eingabe, THauptLayout::kEingabeMin);
    EXPECT_EQ(panele.Layout().Summe(), summe);
    // The widget position must follow the layout's computed splitter position after clamping.
    EXPECT_EQ(panele.Splitter2()->y(), panele.Layout().Splitter2Oben());
    // Only the left button drags.
    const THauptLayout vorher = panele.Layout();
    // A right-button press and move, with no release needed, because nothing must have started.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(10, 1),
                      panele.Splitter2()->mapToGlobal(QPointF(10, 1)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(panele.Splitter2(), &press);
    QMouseEvent move(QEvent::MouseMove, QPoint(10, 50), panele.Splitter2()->mapToGlobal(QPointF(10, 50)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panele.Splitter2(), &move);
    EXPECT_EQ(panele.Layout(), vorher);
}

TEST_F(HauptfensterKanaele, FunctionKeysChooseTheChannelAfterTheChannelHadTheKey) {
    auto* editor = Child("Eingabe01");
    ASSERT_NE(editor, nullptr);
    // Activates the target's window, gives the target focus and processes events so focus has
    // settled before the key is sent straight to the editor.
    const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(target->window());
        target->setFocus();
        QApplication::processEvents();
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &event);
    };
    // F3 typed into channel 1's editor reaches the channel first and then selects channel 3.
    press(editor, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(TKanaele::Instance()->GetAktuellNr(), 3);
    press(Child("Eingabe03"), Qt::Key_F3, Qt::ShiftModifier); // 13 of 8 channels: nothing
    EXPECT_EQ(TKanaele::Instance()->GetAktuellNr(), 3);
    // F12 selects channel 0.
    press(Child("Eingabe03"), Qt::Key_F12, Qt::NoModifier);
    EXPECT_EQ(TKanaele::Instance()->GetAktuellNr(), 0);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(Hauptfenster, PanelHeightsComeBackAtTheNextStart) {
    THauptLayout vorher;
    {
        THauptfenster window(kFontFile);
        window.resize(800, 700);
        window.show();
        QApplication::processEvents();
        // Moves splitter 2 down 50 pixels so the stored heights differ from the defaults.
        Ziehen(*window.Panele().Splitter2(), 50);
        vorher = window.Panele().Layout();
    }
    THauptfenster window(kFontFile);
    window.resize(800, 700);
    window.show();
    QApplication::processEvents();
    // After the next start at the same size, the monitor and input heights come back as they were
    // stored.
    EXPECT_EQ(window.Panele().Layout().monitor, vorher.monitor);
    EXPECT_EQ(window.Panele().Layout().eingabe, vorher.eingabe);
}

} // namespace
} // namespace quarn
