// The themes' painting of one toolbar row: the background and nine items (frame, 16 x 16 image and the
// caption below it), one hot, one pushed, one checked and one disabled, as a themed toolbar repaints
// it. Goal: under 1 ms a row in each theme.
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXClassicDraw.h"
#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStripesTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace quarn;

constexpr int kItems = 9;
constexpr int kItemWidth = 44;
constexpr int kItemHeight = 40;

QPixmap Picture(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv(index * 40 % 360, 200, 200));
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 13, 13);
    painter.end();
    return QPixmap::fromImage(image);
}

void PaintRow(TTKXTheme& theme, QPainter& painter, const TTKCustomImageList& images) {
    const std::uint32_t viewType = tvt::NormalToolbar;
    const QRect client(0, 0, kItems * kItemWidth, kItemHeight);
    theme.DrawBackground(painter, QRect(), viewType, false, theme.ViewColor(viewType), client, client);
    painter.setFont(QApplication::font());
    for (int i = 0; i < kItems; ++i) {
        TTKXItemInfo info;
        info.ViewType = viewType;
        info.ItemOptions = tio::ToolbarStyle;
        info.Enabled = i == 7 ? 0 : 1;
        info.HoverKind = i == 2 ? HoverEnabled : HoverNone;
        info.Pushed = i == 4 ? 1 : 0;
        info.Selected = i == 5 ? 1 : 0;
        info.ImageShown = 1;
        info.ImageWidth = 16;
        info.ImageHeight = 16;
        const QRect item(i * kItemWidth, 0, kItemWidth, kItemHeight);
        theme.DrawButton(painter, item, info);
        const QRect content = item.adjusted(2, 2, -2, -2);
        const QPoint offset = theme.ImageOffset(info, &images);
        theme.DrawImage(
            painter,
            QRect(content.left() + (content.width() - 16) / 2, content.top() + 2, 16, 16).translated(offset),
            i, images, info);
        theme.DrawCaption(
            painter, QRect(content.left(), content.top() + 20, content.width(), content.height() - 20), false,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX, QStringLiteral("Kanal"), info);
    }
}

void RepaintRow(benchmark::State& state, const char* themeName, bool styles) {
    TTKXNexus::Destroy();
    RegisterDefaultTheme();
    RegisterStripesTheme();
    TTKXNexus::Instance().SetEnableXPStyles(styles);
    SelectCurrentTheme(QString::fromLatin1(themeName));
    TTKCustomImageList images(16, 16);
    for (int i = 0; i < kItems; ++i) {
        images.Add(Picture(i));
    }
    QImage target(kItems * kItemWidth, kItemHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        PaintRow(CurrentTheme(), painter, images);
        painter.end();
        benchmark::DoNotOptimize(target.bits());
    }
    state.SetLabel(KitShared().StylesOpen ? "visual styles" : "classic");
    TTKXNexus::Destroy();
}

void BM_DefaultClassicRow(benchmark::State& state) {
    RepaintRow(state, "Default", false);
}
BENCHMARK(BM_DefaultClassicRow)->Unit(benchmark::kMicrosecond);

void BM_DefaultStyledRow(benchmark::State& state) {
    RepaintRow(state, "Default", true);
}
BENCHMARK(BM_DefaultStyledRow)->Unit(benchmark::kMicrosecond);

void BM_StripesRow(benchmark::State& state) {
    RepaintRow(state, "Stripes", false);
}
BENCHMARK(BM_StripesRow)->Unit(benchmark::kMicrosecond);

} // namespace
