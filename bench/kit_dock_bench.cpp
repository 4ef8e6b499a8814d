// The toolbar kit's docks: one row arrangement of a dock with six windows, as the pure arrangement and as
// the dock runs it on a change of its length (asking the windows for their sizes and placing them), and
// one step of a smooth drag (a mouse move that finds the target dock, places the window and arranges the
// dock). Goal: under 1 ms each.
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDockArrange.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace quarn;

class BlockWindow : public TTKCustomDockableWindow {
public:
    BlockWindow(QSize content, QWidget* parent) : TTKCustomDockableWindow(parent), content_(content) {}
    QSize CalculateSize(bool, TTKOrientationCode, TTKDock*) override { return content_; }
    QSize BaseSize() override { return content_; }
    TTKShrinkMode ShrinkMode() const override { return tbsmChevron; }
    int MinimumLength() const override { return 40; }

private:
    QSize content_;
};

constexpr int kLengths[6] = {300, 180, 240, 120, 200, 160};

void BM_ArrangeDockRowsSix(benchmark::State& state) {
    TTKArrangeInput input;
    input.availableLength = 800;
    for (int i = 0; i < 6; ++i) {
        TTKArrangeWindow window;
        window.fullLength = kLengths[i];
        window.dockRow = i / 3;
        window.dockPos = i * 90;
        window.minLength = 40;
        window.shrinkMode = i % 2 ? tbsmChevron : tbsmNone;
        window.baseThickness = 22;
        window.presentThickness = 22;
        input.windows.push_back(window);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArrangeDockRows(input));
    }
}
BENCHMARK(BM_ArrangeDockRowsSix)->Unit(benchmark::kMicrosecond);

void BM_DockArrangeRowsSix(benchmark::State& state) {
    QWidget form;
    form.resize(800, 300);
    TTKDock dock(&form, dpTop);
    dock.setGeometry(0, 0, 800, 0);
    for (int i = 0; i < 6; ++i) {
        auto* window = new BlockWindow(QSize(kLengths[i], 22), &form);
        window->SetDockRow(i / 3);
        window->SetDockPos(i * 90);
        window->SetParent(&dock);
    }
    form.show();
    // Each step changes the dock's length, so windows wrap, shrink and move.
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        dock.resize(wide ? 800 : 450, dock.height());
        benchmark::DoNotOptimize(dock.height());
    }
}
BENCHMARK(BM_DockArrangeRowsSix)->Unit(benchmark::kMicrosecond);

void Move(QWidget& target, const QPoint& global, QEvent::Type type = QEvent::MouseMove) {
    QMouseEvent event(type, QPointF(target.mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void BM_SmoothDragStepSix(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, 800, 300);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dock = new TTKDock(&form, dpTop);
    layout->addWidget(dock);
    layout->addStretch(1);
    std::vector<BlockWindow*> windows;
    for (int i = 0; i < 6; ++i) {
        auto* window = new BlockWindow(QSize(kLengths[i], 22), &form);
        window->SetDockRow(i / 3);
        window->SetDockPos(i * 90);
        window->SetParent(dock);
        windows.push_back(window);
    }
    form.show();
    QApplication::processEvents();
    BlockWindow& dragged = *windows[3];
    const QPoint start = dragged.mapToGlobal(dragged.ClientRect().topLeft() + QPoint(5, 5));
    QTimer::singleShot(0, [&] {
        // Each step moves along the row and back, so the window is placed and the dock arranged anew.
        bool along = false;
        for (auto _ : state) {
            along = !along;
            Move(form, start + QPoint(along ? 60 : 0, 0));
        }
        Move(form, start, QEvent::MouseButtonRelease);
    });
    dragged.DragWindow(QPoint(5, 5));
}
BENCHMARK(BM_SmoothDragStepSix)->Unit(benchmark::kMicrosecond);

} // namespace
