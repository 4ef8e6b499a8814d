#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

namespace quarn {

// ---- The strips' geometry and look, without windows ----

// Rounded ends of a strip; a horizontal strip starts at its left, a vertical one at its top.
inline constexpr int kShadowStartRounded = 1;
inline constexpr int kShadowEndRounded = 2;

// The themed pop-ups' shadow: four pixels thick at a quarter opacity.
inline constexpr int kPopupShadowSize = 4;
inline constexpr int kPopupShadowOpacity = 64;

// 0: a solid strip in the button-shadow colour; 1: a translucent window the compositor blends;
// 2: the screen under the strip, grabbed before it shows, blended with the shadow.
enum class TShadowStyle { Solid = 0, Layered = 1, Blended = 2 };

struct TShadowStrip {
    QRect bounds;
    bool horizontal = false;
    int edges = 0;

    bool operator==(const TShadowStrip&) const = default;
};

// The strips around a pop-up (`popup`) and the window it belongs to (`owner`, may be empty: a pop-up of
// its own), `size` pixels thick. Rectangles that overlap both ways get none; empty strips are left out.
std::vector<TShadowStrip> ShadowStrips(const QRect& popup, const QRect& owner, int size);

// A strip's picture: black, only the coverage set, fading away from the window it belongs to; rounded
// ends fade round a corner.
QImage ShadowBuffer(const QSize& size, bool horizontal, int edges);

// The screen pixels under a strip darkened by its picture at the given opacity (0..255).
QImage BlendShadow(const QImage& screen, const QImage& buffer, int opacity);

// The look the shadows can have: solid in low colour and where nobody can blend (offscreen), else
// translucent windows when a compositor runs, else blended with a grab of the screen.
TShadowStyle ShadowStyleFor(bool lowColor, bool headless, bool compositing);
// Solid shadows are half as thick.
int ShadowSizeFor(int size, TShadowStyle style);

// ---- The windows ----

// One strip: a frameless top-level that never takes the focus and lets the mouse through.
class TShadow : public QWidget {
public:
    TShadow(const QRect& bounds, int edges, int opacity, TShadowStyle style);

    TShadowStyle Style() const { return style_; }
    int Opacity() const { return opacity_; }
    int Edges() const { return edges_; }
    const QImage& Buffer() const { return buffer_; }
    // Makes the strip's picture; for the blended style also takes the screen under the strip, so call
    // it before the strip shows.
    void Prepare();
    // Shows the strip just below `window` without activating anything.
    void ShowBehind(QWidget* window);

protected:
    virtual QImage FillBuffer() const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    int edges_;
    int opacity_;
    TShadowStyle style_;
    QImage buffer_;
    QImage blended_;
};

class THorzShadow : public TShadow {
public:
    using TShadow::TShadow;

protected:
    QImage FillBuffer() const override;
};

class TVertShadow : public TShadow {
public:
    using TShadow::TShadow;

protected:
    QImage FillBuffer() const override;
};

// The shadow of one pop-up: up to three vertical and three horizontal strips, made when the pop-up
// shows and freed with this object. Free the old set before making one for a moved pop-up: the blended
// look grabs the screen as it is.
class TShadows {
public:
    TShadows(const QRect& popup, const QRect& owner, int size, int opacity, bool lowColor);
    ~TShadows();
    TShadows(const TShadows&) = delete;
    TShadows& operator=(const TShadows&) = delete;

    void ShowBehind(QWidget* window);
    int Count() const { return static_cast<int>(strips_.size()); }
    const TShadow& Strip(int index) const { return *strips_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<TShadow>> strips_;
};

} // namespace quarn
