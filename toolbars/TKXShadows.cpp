/*
 * Turns the strip layout into real top-level windows. TShadows picks the style for the platform
 * and makes one horizontal or vertical TShadow per strip. It prepares each strip before any is
 * shown; ShowBehind then shows them and raises the pop-up above them. A strip paints either a flat
 * colour, its coverage image for the compositor, or a darkened copy of the screen it grabbed in
 * Prepare.
 */
#include "toolbars/TKXShadows.h"

#include "foundation/ProgramGlobals.h"
#include "platform/CompositingManager.h"
#include "toolbars/TKXUtils.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace quarn {
namespace {

// The screen under a rectangle as it looks now; black where no screen can say.
QImage GrabScreenUnder(const QRect& bounds) {
    // Uses the screen holding the rectangle's centre, else the primary one. A grab of another
    // size, such as a failed one, is replaced by black, which blending leaves black.
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    QImage grabbed;
    if (screen != nullptr) {
        // grabWindow(0) takes coordinates relative to the screen, so its top-left is subtracted.
        const QPoint origin = bounds.topLeft() - screen->geometry().topLeft();
        grabbed = screen->grabWindow(0, origin.x(), origin.y(), bounds.width(), bounds.height()).toImage();
    }
    if (grabbed.size() != bounds.size()) {
        grabbed = QImage(bounds.size(), QImage::Format_RGB32);
        grabbed.fill(Qt::black);
    }
    return grabbed;
}

} // namespace

TShadow::TShadow(const QRect& bounds, int edges, int opacity, TShadowStyle style)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      edges_(edges), opacity_(opacity), style_(style) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The translucent style needs an alpha channel for the compositor. The other styles paint
    // every pixel themselves, so Qt need not clear the background first.
    if (style_ == TShadowStyle::Layered) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    setGeometry(bounds);
}

void TShadow::Prepare() {
    // FillBuffer is virtual and would not reach the subclass from the constructor, so the picture
    // is made here.
    buffer_ = FillBuffer();
    if (style_ == TShadowStyle::Blended) {
        blended_ = BlendShadow(GrabScreenUnder(geometry()), buffer_, opacity_);
    }
}

void TShadow::ShowBehind(QWidget* window) {
    show();
    if (window != nullptr && window->isVisible()) {
        window->raise();
    }
}

void TShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (style_) {
    case TShadowStyle::Solid:
        painter.fillRect(rect(), ToQColor(clBtnShadow));
        break;
    case TShadowStyle::Layered:
        // Source mode clears the window to full transparency. The picture is then laid over it at
        // opacity / 255, so 64 gives about a quarter.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(opacity_ / 255.0);
        painter.drawImage(0, 0, buffer_);
        break;
    case TShadowStyle::Blended:
        painter.drawImage(0, 0, blended_);
        break;
    }
}

QImage THorzShadow::FillBuffer() const {
    return ShadowBuffer(size(), true, Edges());
}

QImage TVertShadow::FillBuffer() const {
    return ShadowBuffer(size(), false, Edges());
}

TShadows::TShadows(const QRect& popup, const QRect& owner, int size, int opacity, bool lowColor) {
    const TShadowStyle style = ShadowStyleFor(lowColor, HeadlessPlatform(), CompositingManagerRunning());
    for (const TShadowStrip& strip : ShadowStrips(popup, owner, ShadowSizeFor(size, style))) {
        std::unique_ptr<TShadow> shadow;
        if (strip.horizontal) {
            shadow = std::make_unique<THorzShadow>(strip.bounds, strip.edges, opacity, style);
        } else {
            shadow = std::make_unique<TVertShadow>(strip.bounds, strip.edges, opacity, style);
        }
        // Every strip is prepared, and so grabs the screen, before any strip shows; no grab
        // contains another strip.
        shadow->Prepare();
        strips_.push_back(std::move(shadow));
    }
}

TShadows::~TShadows() = default;

void TShadows::ShowBehind(QWidget* window) {
    for (const auto& strip : strips_) {
        strip->show();
    }
    // Raising the window once all strips show keeps the pop-up above its shadow.
    if (window != nullptr && window->isVisible()) {
        window->raise();
    }
}

} // namespace quarn
