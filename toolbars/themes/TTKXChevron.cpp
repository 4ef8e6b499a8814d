/*
 * Gives themed toolbars a chevron whose pop-up the theme draws. When the pop-up is made, the
 * chevron item finds its own viewer in the source view and passes that viewer's screen rectangle.
 * The pop-up turns the rectangle back into its own coordinates for PopupInfo and paints its frame
 * through the theme. Through an event filter, it also paints its content widget in place of the
 * widget's own painting.
 */
#include "toolbars/themes/TTKXChevron.h"

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/themes/TTKXItemViewer.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXPopupWindow.h"

#include <QPaintEvent>
#include <QPainter>

namespace quarn {

TTKXChevronPopupWindow::TTKXChevronPopupWindow(TTKView& sourceView, const QRect& chevronScreenRect)
    : TTKPopupWindow(&sourceView, sourceView.RootItem(), false, &TTKChevronPopupView::Create),
      chevronScreenRect_(chevronScreenRect) {
    // The filter lets eventFilter take the content's paint events.
    Content().installEventFilter(this);
}

TTKXPopupInfo TTKXChevronPopupWindow::PopupInfo() const {
    TTKXPopupInfo info;
    info.WindowHandle = const_cast<TTKXChevronPopupWindow*>(this);
    info.ViewType = tvt::ChevronMenu;
    // An empty rectangle, when no chevron viewer was found, leaves ParentRect unset.
    if (!chevronScreenRect_.isEmpty()) {
        info.ParentRect = QRect(mapFromGlobal(chevronScreenRect_.topLeft()), chevronScreenRect_.size());
    }
    return info;
}

bool TTKXChevronPopupWindow::event(QEvent* event) {
    // Theme queries for the chevron menu kind are answered here before the base sees the event.
    if (AnswerThemeQuery(*event, tvt::ChevronMenu))
        return true;
    return TTKPopupWindow::event(event);
}

void TTKXChevronPopupWindow::paintEvent(QPaintEvent*) {
    PaintThemedPopupFrame(*this, Content(), PopupInfo());
}

bool TTKXChevronPopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Content() && event->type() == QEvent::Paint) {
        PaintThemedPopupContent(Content(), View(), tvt::ChevronMenu,
                                static_cast<QPaintEvent*>(event)->rect());
        // Returning true keeps the content's own paintEvent from running.
        return true;
    }
    return TTKPopupWindow::eventFilter(watched, event);
}

TTKItemViewerClass TTKXChevronItem::ViewerClass(const TTKView&) const {
    return &TTKXChevronItemViewer::Create;
}

std::unique_ptr<TTKPopupWindow> TTKXChevronItem::CreatePopupWindow(TTKView& sourceView) {
    QRect chevron;
    for (int i = 0; i < sourceView.ViewerCount(); ++i) {
        const TTKItemViewer* viewer = sourceView.Viewers(i);
        // When the item has several viewers the last one found wins; with no window the rectangle
        // stays empty.
        if (&viewer->Item() == this && sourceView.Window() != nullptr) {
            chevron = QRect(sourceView.Window()->mapToGlobal(viewer->BoundsRect().topLeft()),
                            viewer->BoundsRect().size());
        }
    }
    return std::make_unique<TTKXChevronPopupWindow>(sourceView, chevron);
}

} // namespace quarn
