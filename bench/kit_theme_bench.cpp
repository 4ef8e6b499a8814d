// One themed toolbar row repainted in each theme: nine items with a 16 x 16 image and the caption below
// it (one split item, one checked, one disabled), as the toolbar paints itself on an expose. Goal: under
// 1 ms a row in each theme.
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXStripesTheme.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace quarn;

constexpr int kItems = 9;

// The hue steps by 40 degrees per index, so the nine images get hues 0 to 320, with index 8 giving
// 320.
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

// The nexus is destroyed before and after the row, so one benchmark's theme choice and style
// setting do not carry into the next.
void RepaintRow(benchmark::State& state, const char* themeName, bool styles) {
    TTKXNexus::Destroy();
    RegisterStripesTheme();
    RegisterOfficeXPTheme();
    TTKXNexus::Instance().SetEnableXPStyles(styles);
    SelectCurrentTheme(QString::fromLatin1(themeName));
    // Declared outside the inner block, so the image list outlives the form and the toolbar that
    // uses it.
    TTKCustomImageList images(16, 16);
    for (int i = 0; i < kItems; ++i) {
        images.Add(Picture(i));
    }
    {
        QWidget form;
        form.setGeometry(0, 0, 800, 100);
        // The form owns the toolbar as its Qt parent and deletes it at the block's end, before the
        // nexus is destroyed.
        auto* toolbar = new TTKXToolbar(&form);
        toolbar->SetImages(&images);
        for (int i = 0; i < kItems; ++i) {
            TTKXCustomItem* item = nullptr;
            // Item 2 is the split item, item 5 is checked and item 7 is disabled, so each of these
            // paint paths runs once per row.
            if (i == 2) {
                auto* split = toolbar->Items()->AddNew<TTKXSubmenuItem>(QStringLiteral("Senden"));
                split->SetDropdownCombo(true);
                item = split;
            } else {
                item = toolbar->Items()->AddNew<TTKXItem>(QStringLiteral("Kanal %1").arg(i));
            }
            item->SetImageIndex(i);
            item->SetDisplayMode(TTKItemDisplayMode::nbdmImageAndText);
            item->SetLayout(tbxlGlyphTop);
            item->SetChecked(i == 5);
            item->SetEnabled(i != 7);
        }
        form.show();
        // Lets the show and layout finish, so the toolbar's size is final before the target image
        // is sized from it.
        QApplication::processEvents();
        QImage target(toolbar->size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            // Each iteration paints into the same image, so only the toolbar's painting is timed.
            toolbar->render(&target);
            benchmark::DoNotOptimize(target.bits());
        }
        // The label reports whether visual styles actually opened, which can differ from the
        // requested setting, together with the row's size.
        state.SetLabel((KitShared().StylesOpen ? "visual styles, " : "classic, ") +
                       std::to_string(toolbar->width()) + "x" + std::to_string(toolbar->height()));
    }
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

void BM_OfficeXPRow(benchmark::State& state) {
    RepaintRow(state, "OfficeXP", false);
}
BENCHMARK(BM_OfficeXPRow)->Unit(benchmark::kMicrosecond);

} // namespace
