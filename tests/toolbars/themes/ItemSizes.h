#pragma once

// Themed items measured as their viewers measure themselves, in a menu font that does not follow the
// machine's fonts.
#include "../TTKFakeSettings.h"

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKView.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace quarn::test {

class TFixedFontSettings : public TTKFakeSettings {
public:
    QFont MenuFont() const override {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        return font;
    }
};

// The size the item's viewer in `view` measures in the view's font; empty, and a failure, when the view
// has no viewer for the item.
inline QSize MeasureItem(const TTKCustomItem* item, TTKView& view) {
    TTKItemViewer* viewer = view.FindViewer(item);
    EXPECT_NE(viewer, nullptr);
    if (viewer == nullptr) {
        return {};
    }
    int width = 0;
    int height = 0;
    viewer->MeasureSize(QFontMetrics(view.ViewFont()), width, height);
    return {width, height};
}

} // namespace quarn::test
