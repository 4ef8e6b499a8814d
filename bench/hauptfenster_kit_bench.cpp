// The main window on the toolbar kit, running on the offscreen platform in a private home: the full
// repaint of the window with every toolbar and the status bar in each of the three looks (goal under
// 5 ms), a press on "&Datei" until its pop-up's first paint (goal under a 60 Hz frame, 16 ms), and what
// the kit keeps running while idle with every menu closed (application-wide event filters, timers,
// threads and the process's CPU over a second; goal 0).
#include "bench/BenchHome.h"
#include "foundation/QuarnApplication.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKShortCutFilter.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKView.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXSwitcher.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/Hauptfenster.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

THauptfenster* gFenster = nullptr;

// Runs the GUI loop until `done` holds or `limitMs` have passed.
template <typename Done> bool Laufen(Done done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::vector<TTKPopupWindow*> OffenePopups() {
    std::vector<TTKPopupWindow*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<TTKPopupWindow*>(widget); popup && popup->isVisible())
            popups.push_back(popup);
    return popups;
}

// The offscreen platform activates every window shown, a pop-up as well; a real one keeps the main window
// active, which takes it back here.
void Aktivieren() {
    QApplication::setActiveWindow(gFenster);
    Laufen([] { return QApplication::activeWindow() == gFenster; }, 1000);
}

bool ThemaWaehlen(const char* aktion, const char* thema) {
    gFenster->Action(aktion)->trigger();
    return Laufen([&] { return gFenster->ThemaSchalter().Theme() == QLatin1String(thema); }, 2000);
}

void BM_FullRepaint(benchmark::State& state, const char* aktion, const char* thema) {
    if (!ThemaWaehlen(aktion, thema)) {
        state.SkipWithError("the theme did not change");
        return;
    }
    QCoreApplication::processEvents();
    int leisten = 0;
    for (const TTKXToolbar* leiste : gFenster->findChildren<TTKXToolbar*>())
        leisten += leiste->isVisible() ? 1 : 0;
    QPixmap bild(gFenster->size());
    for (auto _ : state) {
        // render() paints every child into the pixmap as a repaint of the whole window would.
        gFenster->render(&bild);
        benchmark::DoNotOptimize(bild.cacheKey());
    }
    state.counters["toolbars"] = leisten;
    state.counters["statusbar"] =
        gFenster->Statusbar() != nullptr && gFenster->Statusbar()->isVisible() ? 1 : 0;
    state.counters["width"] = gFenster->width();
    state.counters["height"] = gFenster->height();
}
BENCHMARK_CAPTURE(BM_FullRepaint, Default, "ActionDesignStandard", "Default")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, OfficeXP, "ActionDesignOfficeXP", "OfficeXP")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, Stripes, "ActionDesignStripes", "Stripes")->Unit(benchmark::kMillisecond);

// Notes the first paint of any pop-up window's widget and which menu that pop-up shows.
class PopupPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted || !watched->isWidgetType())
            return false;
        if (auto* popup = qobject_cast<TTKPopupWindow*>(static_cast<QWidget*>(watched)->window())) {
            painted = true;
            at = Clock::now();
            shown = popup->View().ShownItem();
        }
        return false;
    }
    bool painted = false;
    Clock::time_point at;
    const TTKCustomItem* shown = nullptr;
};

// A key as the window's focus widget gets it; the menu loop takes it from there. The target may go with
// the press (a pop-up closed by Escape), so the release is sent only while it lives.
void Taste(Qt::Key key) {
    QPointer<QWidget> ziel = QApplication::focusWidget();
    if (ziel.isNull())
        ziel = gFenster;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(ziel, &press);
    if (ziel.isNull())
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(ziel, &release);
}

void Maus(QWidget* ziel, QEvent::Type type, const QPoint& lokal) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(lokal), QPointF(ziel->mapToGlobal(lokal)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(ziel, &event);
}

// Closes whatever the press opened: Escape until the menu loop has ended and no pop-up is shown.
void Schliessen() {
    for (int i = 0; i < 5 && (LoopCaptureDepth() > 0 || !OffenePopups().empty()); ++i)
        Taste(Qt::Key_Escape);
}

void BM_PressToPopup(benchmark::State& state) {
    if (!ThemaWaehlen("ActionDesignStandard", "Default")) {
        state.SkipWithError("the theme did not change");
        return;
    }
    TTKXToolbar& menue = *gFenster->Menue();
    const TTKCustomItem* datei = nullptr;
    for (int i = 0; i < menue.Items()->Count(); ++i)
        if (menue.Items()->Items(i)->Caption() == QLatin1String("&Datei"))
            datei = menue.Items()->Items(i);
    if (datei == nullptr || menue.View()->FindViewer(datei) == nullptr) {
        state.SkipWithError("no \"&Datei\" on the menu bar");
        return;
    }
    const QPoint mitte = menue.View()->FindViewer(datei)->BoundsRect().center();
    PopupPaint paint;
    qApp->installEventFilter(&paint);
    // The press runs the menu loop in its own event loop. Inside it this timer's first tick after the
    // pop-up's first paint event ends the measurement (the paint pass is through by then) and closes it.
    bool gemessen = false;
    Clock::time_point fertig;
    QTimer schliesser;
    schliesser.setInterval(0);
    QObject::connect(&schliesser, &QTimer::timeout, [&] {
        if (!paint.painted)
            return;
        if (!gemessen) {
            gemessen = true;
            fertig = Clock::now();
        }
        Schliessen();
    });
    int falsch = 0;
    bool fehler = false;
    double paintStart = 0;
    for (auto _ : state) {
        paint.painted = false;
        gemessen = false;
        schliesser.start();
        const Clock::time_point start = Clock::now();
        Maus(menue.Content(), QEvent::MouseButtonPress, mitte);
        if (!Laufen([&] { return gemessen; }, 2000)) {
            fehler = true;
            schliesser.stop();
            Schliessen();
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fertig - start).count());
        paintStart += std::chrono::duration<double, std::milli>(paint.at - start).count();
        falsch += paint.shown == datei ? 0 : 1;
        Schliessen();
        schliesser.stop();
        Maus(menue.Content(), QEvent::MouseButtonRelease, mitte);
        Schliessen();
        Laufen([] { return LoopCaptureDepth() == 0 && OffenePopups().empty(); }, 2000);
        Aktivieren();
    }
    qApp->removeEventFilter(&paint);
    if (fehler)
        state.SkipWithError("the pop-up was not painted within 2 s");
    else if (falsch > 0)
        state.SkipWithError("a pop-up other than \"&Datei\"'s was painted");
    else if (LoopCaptureDepth() != 0 || !OffenePopups().empty())
        state.SkipWithError("the pop-up did not close");
    state.counters["paint_start_ms"] = benchmark::Counter(paintStart, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PressToPopup)->Unit(benchmark::kMillisecond)->UseManualTime();

// The kit's objects: those whose class, or an owner's class, is one of the kit's (TTK...).
bool VomKit(const QObject* object) {
    for (; object != nullptr; object = object->parent())
        if (QByteArray(object->metaObject()->className()).contains("::TTK"))
            return true;
    return false;
}

void TimerZaehlen(const QObject* object, int& kit, int& alle) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const int anzahl = static_cast<int>(dispatcher->registeredTimers(const_cast<QObject*>(object)).size());
    alle += anzahl;
    if (VomKit(object))
        kit += anzahl;
    for (const QObject* child : object->children())
        TimerZaehlen(child, kit, alle);
}

std::string ThreadName(const std::filesystem::path& task) {
    std::ifstream comm(task / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

int Threads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Threads without a name of their own besides the main one: a std::thread, as the kit's pop-up
// animation starts, carries the process's name; the program's and Qt's own threads are named.
int UnbenannteThreads() {
    const std::string main = ThreadName("/proc/self/task/" + std::to_string(::getpid()));
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        count += ThreadName(entry.path()) == main ? 1 : 0;
    return count - 1;
}

double CpuSekunden() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Not a timing: the counters tell what runs while the window idles with every menu closed.
void BM_IdleKit(benchmark::State& state) {
    Schliessen();
    Aktivieren();
    Laufen([] { return LoopCaptureDepth() == 0 && OffenePopups().empty(); }, 2000);
    double cpu = 0;
    for (auto _ : state) {
        const double vorher = CpuSekunden();
        QEventLoop ruhe;
        QTimer::singleShot(1000, &ruhe, &QEventLoop::quit);
        ruhe.exec();
        cpu = CpuSekunden() - vorher;
    }
    int kitTimer = 0;
    int alleTimer = 0;
    TimerZaehlen(qApp, kitTimer, alleTimer);
    for (const QWidget* widget : QApplication::topLevelWidgets())
        TimerZaehlen(widget, kitTimer, alleTimer);
    if (const TTKXNexus* nexus = TTKXNexus::Existing(); nexus != nullptr && nexus->parent() == nullptr)
        TimerZaehlen(nexus, kitTimer, alleTimer);
    // The application-wide filters the kit may hold: the menu loop's, the theme hub's and the
    // shortcut keys' (the last two stay for the program's life and run on every event, but cost
    // nothing while no event comes).
    const int loopFilter = LoopCaptureDepth() > 0 ? 1 : 0;
    const int nexusFilter = TTKXNexus::Existing() != nullptr ? 1 : 0;
    const int shortcutFilter = ShortCutFilterInstalled() ? 1 : 0;
    state.counters["menu_loops"] = loopFilter;
    state.counters["open_popups"] = static_cast<double>(OffenePopups().size());
    state.counters["app_filters_nexus"] = nexusFilter;
    state.counters["app_filters_shortcut"] = shortcutFilter;
    state.counters["kit_timers"] = kitTimer;
    // The window's own: the input line's blinking cursor (500 ms) is the one timer seen while idle.
    state.counters["all_timers"] = alleTimer;
    state.counters["threads"] = Threads();
    state.counters["unnamed_threads"] = UnbenannteThreads();
    state.counters["cpu_ms_per_s"] = cpu * 1000.0;
}
BENCHMARK(BM_IdleKit)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const quarn::bench::BenchHome home("hauptfenster_kit_bench");
    quarn::TQuarnApplication application(argc, argv);
    {
        const int threadsVorher = Threads();
        auto fenster = std::make_unique<quarn::THauptfenster>(QUARN_FONT_FILE);
        gFenster = fenster.get();
        fenster->resize(1024, 768);
        fenster->show();
        Aktivieren();
        Laufen([] { return false; }, 300); // the first layout and paints
        std::printf("threads before the window: %d\n", threadsVorher);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        gFenster = nullptr;
    }
    return 0;
}
