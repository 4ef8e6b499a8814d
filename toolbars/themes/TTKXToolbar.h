#pragma once

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/themes/TTKXTheme.h"

namespace quarn {

enum TTKXItemTransparency : std::uint8_t { itAuto = 0, itEnable = 1, itDisable = 2 };

// The view of a themed toolbar.
class TTKXToolbarView : public TTKToolbarView {
    Q_OBJECT
public:
    using TTKToolbarView::TTKToolbarView;
};

// A toolbar painted by the current theme: it answers its view type and effective colour to the themed
// viewers inside, lets the theme paint its background and docked frame, and follows theme changes.
class TTKXToolbar : public TTKCustomToolbar {
    Q_OBJECT
public:
    explicit TTKXToolbar(QWidget* parent = nullptr);
    ~TTKXToolbar() override;

    TTKXItemTransparency ItemTransparency() const { return itemTransparency_; }
    void SetItemTransparency(TTKXItemTransparency value);

    // Color, or for clNone: the parent's effective colour on a plain form, else the theme's view colour.
    TColor EffectiveColor() const;
    // The view-type flags (tvt) the toolbar answers to 1261.
    std::uint32_t ViewType() const;
    // The docked frame's record for the theme.
    TTKXWindowInfo WindowInfo() const;

    QSize FloatingBorderSize() const override;
    void PaintDockedNonClient(QPainter& painter) override;
    TTKFloatingWindowParent* CreateFloatParent(QWidget& form) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ThemeChanged();
    void PaintContent(QPainter& painter, const QRect& clip);

    TTKXItemTransparency itemTransparency_ = itAuto;
};

// The floating form of a themed window: the theme paints its whole frame.
class TTKXFloatingWindowParent : public TTKFloatingWindowParent {
    Q_OBJECT
public:
    using TTKFloatingWindowParent::TTKFloatingWindowParent;
    TTKXFloatingWindowInfo WindowInfo() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quarn
