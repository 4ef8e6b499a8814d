#pragma once

#include "toolbars/docks/TTKChevronItem.h"
#include "toolbars/themes/TTKXTheme.h"

namespace quarn {

// The pop-up of a themed toolbar's hidden items: view type 0x2008, frame and background by the theme.
class TTKXChevronPopupWindow : public TTKPopupWindow {
    Q_OBJECT
public:
    TTKXChevronPopupWindow(TTKView& sourceView, const QRect& chevronScreenRect);
    TTKXPopupInfo PopupInfo() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect chevronScreenRect_;
};

// The chevron of a themed toolbar: the theme paints it and its pop-up.
class TTKXChevronItem : public TTKChevronItem {
    Q_OBJECT
public:
    using TTKChevronItem::TTKChevronItem;
    TTKItemViewerClass ViewerClass(const TTKView& view) const override;

protected:
    std::unique_ptr<TTKPopupWindow> CreatePopupWindow(TTKView& sourceView) override;
};

} // namespace quarn
