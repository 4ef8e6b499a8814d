// The toolbar kit's menus: a mouse press on a toolbar's submenu item until the pop-up's first paint has
// run (the menu loop started, the window made, laid out, placed, shown, exposed and its view painted;
// the menu animation off), and the layout of a 40-item pop-up, with the view's measuring and alone. A
// frame at 60 Hz is 16 ms.
#include "platform/Registry.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/items/TTKLayout.h"
#include "toolbars/items/TTKMenuLoop.h"
#include "toolbars/items/TTKPopupSeam.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

// Qt's answers, but without the menu animation and with a registry store of the run's own, so the sound
// scheme the pop-ups look up is never the user's.
class BenchSettings : public TTKQtSettings {
public:
    explicit BenchSettings(const std::filesystem::path& folder) : store_(folder) {}
    bool MenuAnimationOn() const override { return false; }
    RegistryStore& Store() const override { return store_; }

private:
    mutable RegistryStore store_;
};

// The bench's settings for one benchmark, in a folder removed at its end.
class ScopedBenchSettings {
public:
    ScopedBenchSettings()
        : folder_(std::filesystem::temp_directory_path() / ("kit_menu_bench." + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        previous_ = SetKitSettings(std::make_unique<BenchSettings>(folder_));
    }
    ~ScopedBenchSettings() {
        SetKitSettings(std::move(previous_));
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScopedBenchSettings(const ScopedBenchSettings&) = delete;
    ScopedBenchSettings& operator=(const ScopedBenchSettings&) = delete;

private:
    std::filesystem::path folder_;
    std::unique_ptr<TTKSettings> previous_;
};

// An item that opens its children as a submenu.
class MenuItem : public TTKItem {
public:
    explicit MenuItem(const QString& caption) : TTKItem(caption) {
        SetStyleBits(StyleBits() | tbis::Submenu);
    }
};

void Fill(TTKCustomItem& root, int count) {
    for (int i = 0; i < count; ++i) {
        auto* item = root.AddNew<TTKItem>(QStringLiteral("&Eintrag %1\tStrg+%2").arg(i).arg(i % 10));
        if (i % 8 == 7)
            root.AddNew<TTKSeparatorItem>();
        item->SetEnabled(i % 5 != 3);
    }
}

std::vector<QWidget*> OpenPopups() {
    std::vector<QWidget*> popups;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TTKPopupWindow*>(widget) && widget->isVisible())
            popups.push_back(widget);
    return popups;
}

// Stamps the end of the first paint of a pop-up's view. A paint event arrives at the filter before the
// widget paints, so the filter lets the widget paint first and takes the time after it.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted || forwarding || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* popup = qobject_cast<TTKPopupWindow*>(widget->window());
        if (!popup || widget != &popup->Content())
            return false;
        forwarding = true;
        QCoreApplication::sendEvent(widget, event);
        forwarding = false;
        at = Clock::now();
        painted = true;
        shown = popup->View().ShownItem();
        return true;
    }
    bool painted = false;
    bool forwarding = false;
    Clock::time_point at;
    const TTKCustomItem* shown = nullptr;
};

void SendKey(QWidget& target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

void SendMouse(QWidget& target, QEvent::Type type, const QPoint& local) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(local), QPointF(target.mapToGlobal(local)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// The press runs the menu loop in its own event loop until the loop ends, so a timer inside that loop
// ends it once the pop-up has painted; the time taken is the press's until the paint's end.
void BM_PressToFirstPaint(benchmark::State& state) {
    const ScopedBenchSettings settings;
    SetPopupFactory(&KitPopupFactory());
    QWidget form;
    form.setGeometry(100, 100, 500, 300);
    TTKToolbar toolbar(&form);
    auto* file = toolbar.Items()->AddNew<MenuItem>(QStringLiteral("&Datei"));
    Fill(*file, 12);
    toolbar.Items()
        ->AddNew<MenuItem>(QStringLiteral("&Bearbeiten"))
        ->AddNew<TTKItem>(QStringLiteral("&Kopieren"));
    toolbar.setGeometry(0, 0, 500, 24);
    form.show();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    QWidget& content = *toolbar.Content();
    const QPoint onFile = toolbar.View()->FindViewer(file)->BoundsRect().center();

    FirstPaint paint;
    qApp->installEventFilter(&paint);
    Clock::time_point start;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // A pop-up that never paints must not keep the run waiting.
        if (!paint.painted && Clock::now() - start < std::chrono::seconds(2))
            return;
        // Escape closes the submenu, the second one the bar's loop.
        for (int i = 0; i < 3 && LoopCaptureDepth() > 0; ++i)
            SendKey(content, Qt::Key_Escape);
    });
    int missed = 0;
    for (auto _ : state) {
        paint.painted = false;
        closer.start();
        start = Clock::now();
        SendMouse(content, QEvent::MouseButtonPress, onFile);
        closer.stop();
        if (!paint.painted || paint.shown != file) {
            ++missed;
            state.SetIterationTime(0);
            continue;
        }
        state.SetIterationTime(std::chrono::duration<double>(paint.at - start).count());
        SendMouse(content, QEvent::MouseButtonRelease, onFile);
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&paint);
    SetPopupFactory(nullptr);
    if (missed > 0)
        state.SkipWithError("a press ended without \"&Datei\"'s pop-up being painted");
    else if (LoopCaptureDepth() != 0 || !OpenPopups().empty())
        state.SkipWithError("the pop-up did not close");
}
BENCHMARK(BM_PressToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ViewLayout40(benchmark::State& state) {
    const ScopedBenchSettings settings;
    TTKRootItem root;
    Fill(root, 40);
    QWidget window;
    TTKView view(nullptr, nullptr, &root, &window, false, false, false);
    for (auto _ : state) {
        view.MarkLayoutStale();
        view.ValidatePositions();
        benchmark::DoNotOptimize(view.TotalSize());
    }
}
BENCHMARK(BM_ViewLayout40)->Unit(benchmark::kMicrosecond);

void BM_ComputeLayout40(benchmark::State& state) {
    TTKLayoutInput in;
    in.popup = true;
    in.largestHeight = 600;
    for (int i = 0; i < 40; ++i) {
        TTKLayoutEntry e;
        e.size = QSize(120 + i % 7 * 9, 20);
        in.entries.push_back(e);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeLayout(in).size);
}
BENCHMARK(BM_ComputeLayout40)->Unit(benchmark::kMicrosecond);

} // namespace
