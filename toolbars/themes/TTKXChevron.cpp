#include "toolbars/themes/TTKXChevron.h"

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPaintEvent>
#include <QPainter>

namespace quarn {

TTKXChevronPopupWindow::TTKXChevronPopupWindow(TTKView& sourceView, const QRect& chevronScreenRect)
    : TTKChevronPopupWindow(sourceView), chevronScreenRect_(chevronScreenRect) {
    Content().installEventFilter(this);
}

TTKXPopupInfo TTKXChevronPopupWindow::PopupInfo() const {
    TTKXPopupInfo info;
    info.WindowHandle = const_cast<TTKXChevronPopupWindow*>(this);
    info.ViewType = tvt::ChevronMenu;
    if (!chevronScreenRect_.isEmpty()) {
        info.ParentRect = QRect(mapFromGlobal(chevronScreenRect_.topLeft()), chevronScreenRect_.size());
    }
    return info;
}

bool TTKXChevronPopupWindow::event(QEvent* event) {
    if (event->type() == ThemeEventType(TKX_GETVIEWTYPE)) {
        static_cast<TTKXViewTypeEvent*>(event)->Result = tvt::ChevronMenu;
        return true;
    }
    if (event->type() == ThemeEventType(TKX_GETCOLOR)) {
        auto* colorEvent = static_cast<TTKXColorEvent*>(event);
        colorEvent->Result = CurrentTheme().ViewColor(tvt::ChevronMenu);
        colorEvent->Handled = true;
        return true;
    }
    return TTKChevronPopupWindow::event(event);
}

void TTKXChevronPopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRegion(QRegion(rect()) - QRegion(Content().geometry()));
    CurrentTheme().DrawPopupFrame(painter, rect(), PopupInfo());
}

bool TTKXChevronPopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Content() && event->type() == QEvent::Paint) {
        QPainter painter(&Content());
        TTKXTheme& theme = CurrentTheme();
        theme.DrawBackground(painter, QRect(), tvt::ChevronMenu, false, theme.ViewColor(tvt::ChevronMenu),
                             Content().rect(), static_cast<QPaintEvent*>(event)->rect());
        View().Paint(painter);
        return true;
    }
    return TTKChevronPopupWindow::eventFilter(watched, event);
}

TTKItemViewerClass TTKXChevronItem::ViewerClass(const TTKView&) const {
    return &TTKXChevronItemViewer::Create;
}

std::unique_ptr<TTKChevronPopupWindow> TTKXChevronItem::CreatePopupWindow(TTKView& sourceView) {
    QRect chevron;
    for (int i = 0; i < sourceView.ViewerCount(); ++i) {
        const TTKItemViewer* viewer = sourceView.Viewers(i);
        if (&viewer->Item() == this && sourceView.Window() != nullptr) {
            chevron = QRect(sourceView.Window()->mapToGlobal(viewer->BoundsRect().topLeft()),
                            viewer->BoundsRect().size());
        }
    }
    return std::make_unique<TTKXChevronPopupWindow>(sourceView, chevron);
}

} // namespace quarn
