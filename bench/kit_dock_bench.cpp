// The toolbar kit's docks: one row arrangement of a dock with six windows, as the pure arrangement and as
// the dock runs it on a change of its length (asking the windows for their sizes and placing them).
// Goal: under 1 ms each.
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDockArrange.h"

#include <QWidget>
#include <benchmark/benchmark.h>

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

} // namespace
