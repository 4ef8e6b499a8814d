// The toolbar kit's drag: one step of a smooth drag (a mouse move that finds the target dock, places the
// window and arranges the dock) with six windows in the dock. Goal: under 1 ms.
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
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
