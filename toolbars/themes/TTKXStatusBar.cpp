/*
 * Implements a status bar widget whose bar, panel frames, captions, images and size grip are
 * painted through the current theme. CalcLayout passes each panel's sizes to LayoutStatusPanels
 * and stores the places it returns. PlaceControls then moves any control a panel holds into its
 * place. UpdateStatusBar does the repaint, layout and placement together, and runs on resize,
 * show, font change, theme switch and a change of the system-font setting. The bar watches its
 * top-level window through an event filter, so the grip is repainted when that window's state or
 * size changes.
 */
#include "toolbars/themes/TTKXStatusBar.h"

#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXStatusBarGrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace quarn {

namespace {

// The bar takes this size when created and reports it as its size hint; the fixed vertical size
// policy keeps the height.
constexpr QSize kDefaultSize(150, 22);

// Builds the text flags for a panel's caption. These are always a single, vertically centred line
// with no prefix handling, plus the panel's horizontal alignment and ellipsis mode.
int CaptionFormat(const TTKXStatusPanel& panel) {
    int format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    switch (panel.Alignment()) {
    case TTKXStatusAlignment::Left:
        format |= DT_LEFT;
        break;
    case TTKXStatusAlignment::Right:
        format |= DT_RIGHT;
        break;
    case TTKXStatusAlignment::Center:
        format |= DT_CENTER;
        break;
    }
    switch (panel.TextTruncation()) {
    case TTKXTextTruncation::twNone:
        break;
    case TTKXTextTruncation::twEndEllipsis:
        format |= DT_END_ELLIPSIS;
        break;
    case TTKXTextTruncation::twPathEllipsis:
        format |= DT_PATH_ELLIPSIS;
        break;
    }
    return format;
}

// Shrinks the rectangle by each of the four margins on its own side.
QRect InsetBy(const QRect& rect, const TTKXMargins& margins) {
    return rect.adjusted(margins.LeftWidth, margins.TopHeight, -margins.RightWidth, -margins.BottomHeight);
}

} // namespace

TTKXCustomStatusBar::TTKXCustomStatusBar(QWidget* parent)
    : QWidget(parent), panels_(std::make_unique<TTKXStatusPanels>(this)) {
    resize(kDefaultSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    // Every pixel is painted from the theme's bar part on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bar is registered here and unregistered in the destructor, so theme events reach event()
    // only while the bar lives.
    TTKXNexus::Instance().AddNotifies(this);
    WatchWindow();
}

TTKXCustomStatusBar::~TTKXCustomStatusBar() {
    TTKXNexus::Instance().RemoveNotifies(this);
    // The panels go before the children, so a control they hold is still alive to be raised.
    panels_.reset();
}

// Copies the panels from value into the bar's own collection; the collection object itself stays
// the same.
void TTKXCustomStatusBar::SetPanels(const TTKXStatusPanels& value) {
    panels_->Assign(value);
}

// Only one image list is followed at a time: the old connections are dropped before new ones are
// made. Any change to the new list, or its destruction, repaints the bar, and setting the same
// list again does nothing.
void TTKXCustomStatusBar::SetImages(TTKCustomImageList* value) {
    if (images_ == value)
        return;
    disconnect(imagesChanged_);
    disconnect(imagesDestroyed_);
    images_ = value;
    if (value) {
        imagesChanged_ = connect(value, &TTKCustomImageList::Changed, this, [this] { update(); });
        imagesDestroyed_ = connect(value, &QObject::destroyed, this, [this] { update(); });
    }
    update();
}

void TTKXCustomStatusBar::SetSizeGrip(bool value) {
    if (sizeGrip_ == value)
        return;
    sizeGrip_ = value;
    update();
}

void TTKXCustomStatusBar::SetUseSystemFont(bool value) {
    if (useSystemFont_ == value)
        return;
    useSystemFont_ = value;
    UpdateStatusBar();
}

// The panel is added between BeginUpdate and EndUpdate. If taking the control throws, the panel is
// deleted again and the update is closed before the exception goes on, so no half-made panel
// remains.
TTKXStatusPanel& TTKXCustomStatusBar::InsertControl(QWidget* control) {
    panels_->BeginUpdate();
    TTKXStatusPanel& panel = panels_->Add();
    try {
        panel.SetControl(control);
    } catch (...) {
        panels_->Delete(panel.Index());
        panels_->EndUpdate();
        throw;
    }
    panels_->EndUpdate();
    return panel;
}

// A control that no panel holds is ignored.
void TTKXCustomStatusBar::RemoveControl(QWidget* control) {
    if (TTKXStatusPanel* panel = panels_->PanelOfControl(control))
        panels_->Delete(panel->Index());
}

// Returns the first shown panel, in index order, whose rectangle holds the point; hidden panels
// never match.
TTKXStatusPanel* TTKXCustomStatusBar::PanelAtPoint(const QPoint& point) const {
    for (int i = 0; i < panels_->Count(); ++i) {
        TTKXStatusPanel& panel = panels_->Items(i);
        if (panel.Shown() && panel.Rect().contains(point))
            return &panel;
    }
    return nullptr;
}

QRect TTKXCustomStatusBar::GripRect() const {
    return StatusGripRect(rect(), KitSettings().ScrollBarWidth());
}

// A bar that is itself the top-level window has no grip. Otherwise StatusGripShown decides from
// four things: sizeGrip_, whether the window is neither minimized, maximized nor full screen, and
// the global bottom-right corners of the bar and of the window.
bool TTKXCustomStatusBar::GripShown() const {
    const QWidget* form = window();
    if (form == this)
        return false;
    const bool normal =
        (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
    return StatusGripShown(sizeGrip_, normal, mapToGlobal(rect().bottomRight()),
                           form->mapToGlobal(form->rect().bottomRight()));
}

// The layout must come before PlaceControls, which reads each panel's place and the margins that
// CalcLayout refreshed.
void TTKXCustomStatusBar::UpdateStatusBar() {
    update();
    CalcLayout();
    PlaceControls();
}

QSize TTKXCustomStatusBar::sizeHint() const {
    return kDefaultSize;
}

// A framed panel loses the theme's panel margins first, and OnAdjustContentRect may then change
// the rectangle further.
void TTKXCustomStatusBar::AdjustContentRect(TTKXStatusPanel& panel, QRect& rect) {
    if (panel.Framed())
        rect = InsetBy(rect, margins_);
    if (OnAdjustContentRect)
        OnAdjustContentRect(this, &panel, rect);
}

void TTKXCustomStatusBar::PanelFont(TTKXStatusPanel& panel, QFont& font) {
    if (OnPanelFont)
        OnPanelFont(this, &panel, font);
}

void TTKXCustomStatusBar::PanelClick(TTKXStatusPanel& panel) {
    if (OnPanelClick)
        OnPanelClick(this, &panel);
}

void TTKXCustomStatusBar::PanelDblClick(TTKXStatusPanel& panel) {
    if (OnPanelDblClick)
        OnPanelDblClick(this, &panel);
}

// An image is drawn only when the panel's index lies within the list. For a disabled panel, the
// disabled list supplies the image when it has that index; otherwise the style greys the normal
// image. The caption goes into the text place that PlaceStatusContent leaves beside the image.
void TTKXCustomStatusBar::DrawPanel(QPainter& painter, TTKXStatusPanel& panel, const QRect& rect) {
    const bool withImage = images_ && panel.ImageIndex() >= 0 && panel.ImageIndex() < images_->Count();
    const QSize imageSize = withImage ? QSize(images_->Width(), images_->Height()) : QSize();
    const TTKXStatusContentPlace place = PlaceStatusContent(rect, imageSize, panel.Alignment());
    if (withImage) {
        QPixmap image = images_->Image(panel.ImageIndex());
        if (!panel.Enabled()) {
            const TTKCustomImageList* disabled = images_->DisabledImages();
            if (disabled && panel.ImageIndex() < disabled->Count()) {
                image = disabled->Image(panel.ImageIndex());
            } else {
                QStyleOption option;
                option.initFrom(this);
                image = style()->generatedIconPixmap(QIcon::Disabled, image, &option);
            }
        }
        painter.drawPixmap(place.image.topLeft(), image);
    }
    if (panel.Caption().isEmpty())
        return;
    TTKXItemInfo info;
    info.Enabled = panel.Enabled() ? 1 : 0;
    CurrentTheme().DrawCaption(painter, place.text, false, CaptionFormat(panel), panel.Caption(), info);
}

// With no panels, nothing is laid out and the margins are not refreshed. The places are read back
// by the same index as the sizes, so LayoutStatusPanels must return one place per panel.
void TTKXCustomStatusBar::CalcLayout() {
    if (panels_->Count() == 0)
        return;
    margins_ = CurrentTheme().ElementMargins(ElementStatusPanel);
    std::vector<TTKXStatusPanelSizes> sizes;
    sizes.reserve(static_cast<std::size_t>(panels_->Count()));
    for (int i = 0; i < panels_->Count(); ++i)
        sizes.push_back(panels_->Items(i).Sizes());
    const std::vector<TTKXStatusPanelPlace> places = LayoutStatusPanels(sizes, rect());
    for (int i = 0; i < panels_->Count(); ++i)
        panels_->Items(i).SetPlace(places[static_cast<std::size_t>(i)]);
}

// A hidden panel's control is shrunk to an empty rectangle rather than hidden. A shown panel's
// control gets the panel's rectangle, inset by the margins when the panel is framed.
void TTKXCustomStatusBar::PlaceControls() {
    for (int i = 0; i < panels_->Count(); ++i) {
        const TTKXStatusPanel& panel = panels_->Items(i);
        QWidget* control = panel.Control();
        if (!control)
            continue;
        if (!panel.Shown()) {
            control->setGeometry(QRect(0, 0, 0, 0));
            continue;
        }
        control->setGeometry(panel.Framed() ? InsetBy(panel.Rect(), margins_) : panel.Rect());
    }
}

// Moves the event filter to the current top-level window. Nothing happens while that window is
// unchanged, and a bar that is itself the window watches nothing.
void TTKXCustomStatusBar::WatchWindow() {
    QWidget* form = window();
    if (form == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = form != this ? form : nullptr;
    if (watchedWindow_)
        watchedWindow_->installEventFilter(this);
}

// The event always goes on to the base class, so the filter never swallows it.
bool TTKXCustomStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // The grip comes and goes with the window's state and size.
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize))
        update(GripRect());
    return QWidget::eventFilter(watched, event);
}

// A theme switch redoes the whole layout, while a colour change only repaints. A tooltip shows the
// hint of the panel under the pointer and stays while the pointer is in that panel's rectangle;
// over a panel without a hint, any tooltip is hidden.
bool TTKXCustomStatusBar::event(QEvent* event) {
    if (event->type() == ThemeEventType(TKX_THEMESWITCHED)) {
        UpdateStatusBar();
        return true;
    }
    if (event->type() == ThemeEventType(TKX_COLORSCHANGED)) {
        update();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TTKXStatusPanel* panel = PanelAtPoint(help->pos());
        if (panel && !panel->Hint().isEmpty())
            QToolTip::showText(help->globalPos(), panel->Hint(), this, panel->Rect());
        else
            QToolTip::hideText();
        return true;
    }
    // A change of parent can change the top-level window, so the filter follows it.
    if (event->type() == QEvent::ParentChange)
        WatchWindow();
    return QWidget::event(event);
}

void TTKXCustomStatusBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        UpdateStatusBar();
    QWidget::changeEvent(event);
}

// The bar part covers the whole rectangle first, which WA_OpaquePaintEvent depends on. Only shown
// panels that meet the dirty area are drawn. Each gets its frame (the grip variant for the end
// panel), the menu or widget font as adjusted by OnPanelFont, and a clip to its rectangle. The
// grip is drawn last, on top.
void TTKXCustomStatusBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    TTKXTheme& theme = CurrentTheme();
    theme.DrawStatusBarPart(painter, rect(), StatusBar);
    for (int i = 0; i < panels_->Count(); ++i) {
        TTKXStatusPanel& panel = panels_->Items(i);
        if (!panel.Shown() || !event->rect().intersects(panel.Rect()))
            continue;
        if (panel.Framed())
            theme.DrawStatusBarPart(painter, panel.Rect(), panel.AtEnd() ? StatusPanelWithGrip : StatusPanel);
        QFont panelFont = useSystemFont_ ? KitSettings().MenuFont() : font();
        QRect content = panel.Rect();
        AdjustContentRect(panel, content);
        PanelFont(panel, panelFont);
        painter.save();
        painter.setFont(panelFont);
        painter.setClipRect(panel.Rect());
        DrawPanel(painter, panel, content);
        painter.restore();
    }
    if (GripShown())
        theme.DrawStatusBarPart(painter, GripRect(), StatusGrip);
}

void TTKXCustomStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateStatusBar();
}

void TTKXCustomStatusBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moved away from the window's corner or into it: the grip goes or comes.
    update(GripRect());
}

void TTKXCustomStatusBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    WatchWindow();
    UpdateStatusBar();
}

// A left press on a shown grip starts a window resize and does not count as a panel press. Any
// other left press arms pressed_ for the release.
void TTKXCustomStatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (GripShown() && GripRect().contains(event->position().toPoint())) {
        pressed_ = false;
        ResizeWindowByGrip(*window(), event->globalPosition().toPoint());
        return;
    }
    pressed_ = true;
}

// A click fires only for a release that follows an armed press and lands on a panel inside the
// bar.
void TTKXCustomStatusBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    const QPoint point = event->position().toPoint();
    if (!rect().contains(point))
        return;
    if (TTKXStatusPanel* panel = PanelAtPoint(point))
        PanelClick(*panel);
}

// A double-click clears the armed press, so the release that follows does not also count as a
// click.
void TTKXCustomStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pressed_ = false;
    if (TTKXStatusPanel* panel = PanelAtPoint(event->position().toPoint()))
        PanelDblClick(*panel);
}

// The diagonal resize cursor appears only over a shown grip; elsewhere the cursor is reset.
void TTKXCustomStatusBar::mouseMoveEvent(QMouseEvent* event) {
    if (GripShown() && GripRect().contains(event->position().toPoint()))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

} // namespace quarn
