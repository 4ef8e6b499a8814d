/*
 * Implements the themed toolbar and its floating form. The constructor gives the base toolbar
 * factories for the themed view, chevron and root item, registers with the nexus, and filters the
 * content widget's events so it can take over that widget's painting. The toolbar answers the
 * theme's custom-event queries for view type and colour. A theme change freezes updates when it
 * begins and, when it ends, re-measures, relays out and repaints. Painting is split three ways:
 * the toolbar widget paints the docked frame ring and a flat client fill, the content widget
 * paints the themed background and items, and the floating parent paints the caption frame.
 */
#include "toolbars/themes/TTKXToolbar.h"

#include "toolbars/docks/TTKDock.h"
#include "toolbars/themes/TTKXChevron.h"
#include "toolbars/themes/TTKXItems.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace quarn {

TTKXToolbar::TTKXToolbar(QWidget* parent)
    : TTKCustomToolbar(
          parent,
          [](TTKCustomToolbar& toolbar, TTKCustomItem* root, QWidget* content) {
              // Each factory returns a themed subclass, so the base toolbar builds themed parts
              // through its own base types.
              return static_cast<TTKToolbarView*>(new TTKXToolbarView(toolbar, root, content));
          },
          [](TTKCustomToolbar& toolbar) -> std::unique_ptr<TTKChevronItem> {
              return std::make_unique<TTKXChevronItem>(toolbar);
          },
          [](TTKCustomToolbar& toolbar) -> std::unique_ptr<TTKRootItem> {
              return std::make_unique<TTKXRootItem>(&toolbar);
          }) {
    // clNone means the toolbar has no colour of its own, so EffectiveColor falls back to the
    // parent's, the shared or the theme's colour.
    SetColor(clNone);
    Content()->installEventFilter(this);
    TTKXNexus::Instance().AddToolbar(this);
}

TTKXToolbar::~TTKXToolbar() {
    // Existing may return null, which is checked, so a toolbar destroyed without a nexus skips
    // unregistering.
    if (TTKXNexus* nexus = TTKXNexus::Existing()) {
        nexus->RemoveToolbar(this);
    }
}

void TTKXToolbar::SetItemTransparency(TTKXItemTransparency value) {
    // Only a real change repaints. Both the frame and the content depend on ViewType, which reads
    // this value.
    if (value == itemTransparency_) {
        return;
    }
    itemTransparency_ = value;
    update();
    Content()->update();
}

TColor TTKXToolbar::EffectiveColor() const {
    if (Color() != clNone) {
        return Color();
    }
    // A toolbar placed directly on a form takes its parent's effective background. With no parent
    // it uses the shared toolbar colour. Docked or floating toolbars use the theme's colour for
    // their view type.
    if (!Docked() && !Floating()) {
        QWidget* parent = parentWidget();
        if (parent == nullptr) {
            return KitShared().ToolbarColor;
        }
        return GetEffectiveColor(parent, FromQColor(parent->palette().color(parent->backgroundRole())));
    }
    return CurrentTheme().ViewColor(ViewType());
}

std::uint32_t TTKXToolbar::ViewType() const {
    // For example, a floating, resizable menu bar with itAuto gives 0x1002 | 0x800 | 0x400 =
    // 0x1C02. The same menu bar placed on a form gets ItemsOpaque instead, giving 0x1202.
    std::uint32_t type = MenuBar() ? tvt::MenuBar : tvt::NormalToolbar;
    if (Floating()) {
        type |= tvt::Floating;
        if (Resizable()) {
            type |= tvt::Resizable;
        }
    }
    if (itemTransparency_ == itDisable || (itemTransparency_ == itAuto && !Docked() && !Floating())) {
        type |= tvt::ItemsOpaque;
    }
    return type;
}

TTKXWindowInfo TTKXToolbar::WindowInfo() const {
    TTKXWindowInfo info;
    info.WindowHandle = const_cast<TTKXToolbar*>(this);
    info.ViewType = ViewType();
    const TTKDock* dock = CurrentDock();
    info.IsVertical = dock != nullptr && dock->IsVertical();
    info.AllowDrag = dock != nullptr && dock->AllowDrag();
    info.BorderStyle = BorderStyle();
    info.DragHandleStyle = DragHandleStyle();
    // The close button is shown only in docks that allow dragging. Pressed needs both down and
    // hover, so a press held after the pointer leaves the button leaves Pressed unset.
    if (CloseButtonWhenDocked() && info.AllowDrag) {
        info.CloseButtonState = tcb::Shown;
        if (CloseButtonHover()) {
            info.CloseButtonState |= tcb::Hot;
        }
        if (CloseButtonDown() && CloseButtonHover()) {
            info.CloseButtonState |= tcb::Pressed;
        }
    }
    info.BorderSize = CurrentTheme().ViewBorder(info.ViewType);
    // The theme's client counts the handle strip in: the border runs round the whole window.
    info.ClientWidth = std::max(0, width() - 2 * info.BorderSize.x());
    info.ClientHeight = std::max(0, height() - 2 * info.BorderSize.y());
    return info;
}

QSize TTKXToolbar::FloatingBorderSize() const {
    // Floating is added so the border is the floating one even while the toolbar is docked.
    const QPoint border = CurrentTheme().ViewBorder(ViewType() | tvt::Floating);
    return {border.x(), border.y()};
}

void TTKXToolbar::PaintDockedNonClient(QPainter& painter) {
    TTKDock* dock = CurrentDock();
    if (!Docked() || dock == nullptr) {
        return;
    }
    // The ring outside the client (the handle strip counts as ring here) first takes the toolbar's
    // colour or the dock's background, then the theme paints border, handle and close button over it.
    const QRegion ring = QRegion(rect()) - QRegion(ClientRect());
    painter.save();
    painter.setClipRegion(ring);
    // Translating by -pos() moves the painter into the dock's coordinates, so the dock background
    // lines up with the dock's own painting. Without it the ring would show a shifted pattern.
    if (dock->PaintsBackgroundOnToolbars()) {
        painter.translate(-pos());
        dock->Background()->Paint(painter, dock->ClientRect());
        painter.translate(pos());
    } else {
        painter.fillRect(rect(), ToQColor(EffectiveColor()));
    }
    // The brush is left holding the effective colour when DrawToolbarNonClient runs.
    painter.setBrush(ToQColor(EffectiveColor()));
    CurrentTheme().DrawToolbarNonClient(painter, WindowInfo());
    painter.restore();
}

TTKFloatingWindowParent* TTKXToolbar::CreateFloatParent(QWidget& form) {
    return new TTKXFloatingWindowParent(*this, form);
}

bool TTKXToolbar::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == ThemeEventType(TKX_GETVIEWTYPE)) {
        static_cast<TTKXViewTypeEvent*>(event)->Result = ViewType();
        return true;
    }
    if (type == ThemeEventType(TKX_GETCOLOR)) {
        auto* colorEvent = static_cast<TTKXColorEvent*>(event);
        colorEvent->Result = EffectiveColor();
        colorEvent->Handled = true;
        return true;
    }
    if (type == ThemeEventType(TKX_THEMECHANGING)) {
        // This BeginUpdate is matched by the EndUpdate in ThemeChanged, so the changing and
        // changed events must arrive in that order.
        BeginUpdate();
        return true;
    }
    if (type == ThemeEventType(TKX_THEMECHANGED)) {
        ThemeChanged();
        return true;
    }
    return TTKCustomToolbar::event(event);
}

void TTKXToolbar::ThemeChanged() {
    // Every viewer measures itself again under the new theme.
    View()->MarkLayoutStale();
    EndUpdate();
    // Child controls take the toolbar's colour as their parent's.
    QPalette palette = Content()->palette();
    palette.setColor(QPalette::Window, ToQColor(EffectiveColor()));
    Content()->setPalette(palette);
    // The relayout happens after the view is marked stale and updates resume, so sizes come from
    // the new theme. The floating form then fits itself to the new toolbar size.
    RelayoutFromView();
    if (Floating() && FloatParent() != nullptr) {
        FloatParent()->FitToWindow();
        FloatParent()->update();
    }
    update();
    Content()->update();
    // Hosted controls repaint so they pick up the new palette colour.
    for (QWidget* control : HostedControls()) {
        control->update();
    }
}

void TTKXToolbar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintDockedNonClient(painter);
    // Only the client part of the dirty area gets the flat colour here; the themed background and
    // items come from the content widget's paint.
    const QRect client = ClientRect() & event->rect();
    if (!client.isEmpty()) {
        painter.fillRect(client, ToQColor(EffectiveColor()));
    }
}

bool TTKXToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Content() && event->type() == QEvent::Paint) {
        QPainter painter(Content());
        PaintContent(painter, static_cast<QPaintEvent*>(event)->rect());
        // Returning true stops the content widget's own paint handling.
        return true;
    }
    return TTKCustomToolbar::eventFilter(watched, event);
}

void TTKXToolbar::PaintContent(QPainter& painter, const QRect& clip) {
    QWidget* content = Content();
    const QRect client = content->rect();
    QRect dockRect;
    bool dockPainted = false;
    TTKDock* dock = CurrentDock();
    if (Docked() && dock != nullptr) {
        // The dock's client rectangle in the content's coordinates.
        const QPoint offset = content->mapTo(dock, QPoint(0, 0));
        // Translating by -offset puts the dock's rectangle, and below that its painting, into the
        // content's coordinates.
        dockRect = dock->ClientRect().translated(-offset);
        if (dock->PaintsBackgroundOnToolbars()) {
            painter.save();
            painter.setClipRect(clip);
            painter.translate(-offset);
            dock->Background()->Paint(painter, dock->ClientRect());
            painter.restore();
            // dockPainted tells DrawBackground that the area already holds the dock's background.
            dockPainted = true;
        }
    }
    // dockRect stays empty when the toolbar is not docked, as DrawBackground expects.
    CurrentTheme().DrawBackground(painter, dockRect, ViewType(), dockPainted, EffectiveColor(), client, clip);
    // Items are painted after the background so they appear on top of it.
    View()->Paint(painter);
}

// ---- Floating form ----

TTKXFloatingWindowInfo TTKXFloatingWindowParent::WindowInfo() const {
    TTKXFloatingWindowInfo info;
    TTKCustomDockableWindow* window = DockableWindow();
    info.WindowHandle = const_cast<TTKXFloatingWindowParent*>(this);
    info.ToolbarHandle = window;
    // Without a dockable window only the two handles are set, and everything else keeps its
    // defaults, including no caption and no close button.
    if (window == nullptr) {
        return info;
    }
    info.ViewType = GetViewType(window);
    info.ClientWidth = window->width();
    info.ClientHeight = window->height();
    info.ShowCaption = window->ShowCaption();
    const QSize border = FrameMetrics().border;
    info.FloatingBorderSize = QPoint(border.width(), border.height());
    // The close button is shown only with a visible caption, and Pressed is set only while the
    // button is hovered.
    if (window->CloseButton() && window->ShowCaption()) {
        info.CloseButtonState = tcb::Shown;
        if (window->CloseButtonHover()) {
            info.CloseButtonState |= tcb::Hot;
            if (window->CloseButtonDown()) {
                info.CloseButtonState |= tcb::Pressed;
            }
        }
    }
    // Every call asks for all three parts.
    info.RedrawPart = tfp::Border | tfp::Caption | tfp::CloseButton;
    info.Caption = windowTitle();
    const QWidget* form = OwningForm();
    // The frame counts as active when either it or its owning form is the active window, so the
    // toolbar looks active along with its form.
    info.Active = isActiveWindow() || (form != nullptr && form->isActiveWindow());
    return info;
}

void TTKXFloatingWindowParent::paintEvent(QPaintEvent*) {
    TTKCustomDockableWindow* window = DockableWindow();
    if (window == nullptr) {
        return;
    }
    QPainter painter(this);
    // The brush carries the floating window's effective colour into DrawFloatingCaption, which is
    // given the whole widget rectangle.
    painter.setBrush(ToQColor(GetEffectiveColor(window, window->Color())));
    CurrentTheme().DrawFloatingCaption(painter, rect(), WindowInfo());
}

} // namespace quarn
