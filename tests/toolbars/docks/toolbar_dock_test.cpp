// Toolbars in real docks and floating: the dock shrinks a chevron toolbar, a wrapping one breaks into
// rows across its dock, and a floating one is resized in steps of whole layouts.
#include "FourDocks.h"
#include "TTKFakeSettings.h"
#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItems.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

const char* const kCaptions[] = {"Verbinden", "Trennen", "Senden", "Empfangen", "Monitor", "Stationen",
                                 "Texte",     "Makros",  "Hilfe",  "Ende",      "Kanal",   "Suchen"};

class ToolbarDock : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("MainForm"));
        form->setGeometry(100, 100, 640, 420);
    }

    TTKDock* MakeDock(TTKDockPosition position, const QRect& geometry, const char* name) {
        auto* dock = new TTKDock(form.get(), position);
        dock->setObjectName(QLatin1String(name));
        dock->setGeometry(geometry);
        dock->show();
        return dock;
    }

    // A toolbar of `count` captioned buttons, on the form until it is docked or floated.
    TTKToolbar* MakeToolbar(const char* name, int count, TTKShrinkMode mode = tbsmChevron) {
        auto* toolbar = new TTKToolbar(form.get());
        toolbar->setObjectName(QLatin1String(name));
        toolbar->SetShrinkMode(mode);
        toolbar->SetHideWhenInactive(false);
        for (int i = 0; i < count; ++i) {
            if (i == 4)
                toolbar->Items()->AddNew<TTKSeparatorItem>();
            toolbar->Items()->AddNew<TTKItem>(QString::fromLatin1(kCaptions[i % 12]));
        }
        return toolbar;
    }

    test::ScopedFakeSettings settings;
    std::unique_ptr<QWidget> form;
};

TEST_F(ToolbarDock, ADockTooShortHidesTheLastButtonsBehindTheChevron) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 300, 0), "TKDock1");
    TTKToolbar* toolbar = MakeToolbar("ToolBar", 8);
    const int fullLength = toolbar->BaseSize().width();
    ASSERT_GT(fullLength, 400);
    toolbar->SetParent(dock);
    form->show();

    EXPECT_EQ(toolbar->width(), 300);
    const TTKToolbarView& view = *toolbar->View();
    const TTKItemViewer* chevron = view.FindViewer(toolbar->ChevronItem());
    ASSERT_TRUE(chevron->Shown());
    EXPECT_LE(chevron->BoundsRect().right(), toolbar->ClientRect().width() - 1);
    int hidden = 0;
    for (int i = 0; i < view.ViewerCount(); ++i) {
        const TTKItemViewer* viewer = view.Viewers(i);
        if (viewer->OffEdge()) {
            ++hidden;
        } else if (viewer->Shown() && viewer != chevron) {
            EXPECT_LE(viewer->BoundsRect().right(), chevron->BoundsRect().left());
        }
    }
    EXPECT_GT(hidden, 0);
    // The dock keeps at least the first button, the frame and room for the chevron.
    const TTKItemViewer* first = view.FindViewer(toolbar->Items()->Items(0));
    EXPECT_EQ(toolbar->MinimumLength(), first->BoundsRect().width() + toolbar->NonClientSize().width() + 12);

    // A wider dock gives every button back.
    dock->setGeometry(0, 0, 620, dock->height());
    dock->ArrangeRows();
    EXPECT_FALSE(view.FindViewer(toolbar->ChevronItem())->Shown());
    EXPECT_EQ(toolbar->width(), fullLength + toolbar->NonClientSize().width());
}

TEST_F(ToolbarDock, AWrappingToolbarBreaksIntoRowsAcrossItsDock) {
    TTKDock* dock = MakeDock(dpTop, QRect(0, 0, 260, 0), "TKDock1");
    TTKToolbar* toolbar = MakeToolbar("ChannelToolbar", 8, tbsmWrap);
    toolbar->SetParent(dock);
    form->show();

    const TTKToolbarView& view = *toolbar->View();
    EXPECT_GE(view.RowCount(), 2);
    EXPECT_LE(toolbar->width(), 260);
    EXPECT_FALSE(view.FindViewer(toolbar->ChevronItem())->Shown());
    for (int i = 0; i < view.ViewerCount(); ++i)
        EXPECT_FALSE(view.Viewers(i)->OffEdge());
    // The row is as thick as the wrapped toolbar plus the dock's four pixels.
    EXPECT_EQ(dock->height(), view.TotalSize().height() + toolbar->NonClientSize().height());
}

TEST_F(ToolbarDock, AFloatingToolbarResizesInStepsOfWholeLayouts) {
    TTKToolbar* toolbar = MakeToolbar("Floating", 6);
    form->show();
    toolbar->SetFloatingPosition(form->pos() + QPoint(200, 150));
    toolbar->SetFloating(true);
    TTKFloatingWindowParent* floating = toolbar->FloatParent();
    ASSERT_NE(floating, nullptr);
    ASSERT_EQ(toolbar->View()->RowCount(), 1);
    EXPECT_EQ(toolbar->size(), toolbar->View()->TotalSize());

    const std::vector<TTKFloatingSize> sizes = toolbar->CollectFloatingSizes();
    ASSERT_GE(sizes.size(), 3u);
    EXPECT_EQ(sizes.front().rows, 1);
    EXPECT_EQ(sizes.back().rows, 6); // one button a row; the separator turns into a row break

    // The right edge dragged to half the width: the largest layout not wider than that.
    const QRect start = floating->geometry();
    toolbar->ResizingStarting(1);
    QRect wanted = start;
    wanted.setWidth(start.width() / 2);
    QRect snapped = wanted;
    toolbar->ResizingTrack(1, snapped);
    EXPECT_EQ(snapped.topLeft(), start.topLeft());
    EXPECT_LE(snapped.width(), wanted.width());
    const auto match = std::find_if(sizes.begin(), sizes.end(), [&](const TTKFloatingSize& s) {
        return floating->FormSizeFor(s.size) == snapped.size();
    });
    ASSERT_NE(match, sizes.end());
    toolbar->ResizeApplying(snapped);
    toolbar->ResizingFinished(1);
    EXPECT_EQ(toolbar->FloatingWidth(), match->floatingWidth);
    EXPECT_EQ(toolbar->View()->RowCount(), match->rows);
    EXPECT_EQ(toolbar->size(), match->size);
}

// Four docks around a work area with real toolbars: a menu bar, a toolbar shrunk to its chevron, a
// wrapped one in the left dock, and a floating one drawn where it floats.
TEST_F(ToolbarDock, Screenshot) {
    settings->keyboardCues = false;
    const auto [top, left, right, bottom, work] = test::BuildFourDocks(*form);
    form->show();
    QApplication::processEvents();

    auto* menu = new TTKToolbar(form.get());
    menu->setObjectName(QStringLiteral("MenueBar"));
    menu->SetMenuBar(true);
    menu->SetStretch(true);
    menu->SetDragHandleStyle(dhNone);
    for (const char* caption : {"&Datei", "&Bearbeiten", "&Ansicht", "&Kanal", "E&xtras", "&Hilfe"})
        menu->Items()->AddNew<TTKItem>(QString::fromUtf8(caption));
    menu->SetParent(top);

    TTKToolbar* tools = MakeToolbar("ToolBar", 12);
    tools->SetDockRow(1);
    tools->SetParent(top);
    TTKToolbar* wrapped = MakeToolbar("Wrapped", 7, tbsmWrap);
    wrapped->SetParent(left);
    TTKToolbar* small = MakeToolbar("Right", 2);
    small->SetParent(right);
    TTKToolbar* status = MakeToolbar("Bottom", 3);
    status->SetParent(bottom);
    TTKToolbar* floating = MakeToolbar("Floating", 6);
    floating->SetCaption(QStringLiteral("Werkzeuge"));
    floating->SetFloatingWidth(floating->CollectFloatingSizes().at(1).floatingWidth);
    floating->SetFloatingPosition(form->pos() + QPoint(260, 200));
    floating->SetFloating(true);
    QApplication::processEvents();

    EXPECT_TRUE(tools->View()->FindViewer(tools->ChevronItem())->Shown());
    EXPECT_GE(wrapped->View()->RowCount(), 2);
    EXPECT_EQ(floating->View()->RowCount(), 2);

    QImage image = form->grab().toImage();
    {
        QPainter painter(&image);
        TTKFloatingWindowParent* floatForm = floating->FloatParent();
        painter.drawPixmap(floatForm->pos() - form->pos(), floatForm->grab());
    }
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(image.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-docks-base.png")));
}

} // namespace
} // namespace quarn
