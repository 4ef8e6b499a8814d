/*
 * Lays out, hit-tests, drives and paints a scroll bar that its owning viewer draws itself. The
 * free functions turn a bar's length, thickness, range, window and position into zone rectangles,
 * and map a dragged thumb offset back to a position. TTKXScrollBar keeps that layout in zones_ and
 * rebuilds it through Relayout whenever the bounds, range, window or position change. Presses go
 * through MouseDown, MouseMove and MouseUp: repeatTimer_ steps a held arrow or page, and
 * autoTimer_ drives an auto-scroll. Every position change passes through ChangePosition, which
 * clamps the value, relays out the bar and then calls OnChange and OnRedraw.
 */
#include "toolbars/themes/TTKXScrollBar.h"

#include "platform/SystemColor.h"
#include "toolbars/TKXUtils.h"
#include "toolbars/themes/TTKXNexus.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>

namespace quarn {

namespace {

// These are in milliseconds: the wait before a held arrow or page first repeats, then the pause
// between later repeats. RepeatElapsed switches the timer from the first value to the second.
constexpr int kFirstRepeatDelay = 500;
constexpr int kRepeatInterval = 100;

// Rounds the quotient to the nearest integer and gives 0 instead of dividing by zero. Callers pass
// 64-bit products, so products such as window * track cannot overflow int.
int RoundedDiv(long long a, long long b) {
    return b == 0 ? 0 : static_cast<int>(std::llround(static_cast<double>(a) / static_cast<double>(b)));
}

// A stretch `start`..`start + length` along the bar, full thickness across it.
QRect Along(TTKScrollBarKind kind, int start, int length, int thickness) {
    // A zero or negative length gives an empty rectangle, which the hit test and both painters
    // skip.
    if (length <= 0)
        return {};
    return kind == TTKScrollBarKind::Vertical ? QRect(0, start, thickness, length)
                                              : QRect(start, 0, length, thickness);
}

int AlongOf(TTKScrollBarKind kind, const QPoint& point) {
    return kind == TTKScrollBarKind::Vertical ? point.y() : point.x();
}

// Draws one classic arrow button: a raised or sunken face from qDrawWinButton, then a filled
// triangle. The triangle's half-width is a quarter of the button's shorter side, at least 1; a
// 16x16 button gives size 4 and a half-height of 3.
void DrawArrow(QPainter& painter, const QRect& rect, TTKScrollBarKind kind, bool forward, bool pressed,
               bool enabled) {
    if (rect.isEmpty())
        return;
    const QColor face = ColorValueToQColor(clBtnFace);
    QPalette palette;
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Light, ColorValueToQColor(clBtnHighlight));
    palette.setColor(QPalette::Shadow, ColorValueToQColor(cl3DDkShadow));
    palette.setColor(QPalette::Dark, ColorValueToQColor(0x80000010U));
    palette.setColor(QPalette::Midlight, ColorValueToQColor(0x80000016U));
    const QBrush fill(face);
    qDrawWinButton(&painter, rect, palette, pressed, &fill);
    const int size = std::max(1, std::min(rect.width(), rect.height()) / 4);
    // A pressed button moves its arrow one pixel down and right, together with the sunken face.
    QPoint centre = rect.center() + (pressed ? QPoint(1, 1) : QPoint());
    // The tip points the way the arrow scrolls.
    const int half = forward ? size / 2 + 1 : -(size / 2 + 1);
    QPolygon triangle;
    if (kind == TTKScrollBarKind::Vertical)
        triangle << QPoint(centre.x() - size, centre.y() - half)
                 << QPoint(centre.x() + size, centre.y() - half) << QPoint(centre.x(), centre.y() + half);
    else
        triangle << QPoint(centre.x() - half, centre.y() - size)
                 << QPoint(centre.x() - half, centre.y() + size) << QPoint(centre.x() + half, centre.y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorValueToQColor(enabled ? clBtnText : clGrayText));
    painter.drawPolygon(triangle);
}

} // namespace

int MaxScrollPosition(int range, int window) {
    return std::max(0, range - window);
}

int ClampScrollPosition(int position, int range, int window) {
    return std::clamp(position, 0, MaxScrollPosition(range, window));
}

TTKScrollBarZones LayoutScrollBar(TTKScrollBarKind kind, int length, int thickness, int range, int window,
                                  int position) {
    TTKScrollBarZones zones;
    length = std::max(0, length);
    // Each arrow is as long as the bar is thick, unless two such arrows would not fit. In that
    // case each arrow takes half of the length less 2: a length of 30 and a thickness of 17 give
    // arrows of 14 and a track of 2.
    int arrow = thickness;
    if (2 * arrow > length)
        arrow = std::max(0, (length - 2) / 2);
    zones.prevArrow = Along(kind, 0, arrow, thickness);
    zones.nextArrow = Along(kind, length - arrow, arrow, thickness);
    zones.trackStart = arrow;
    zones.trackLength = std::max(0, length - 2 * arrow);
    const int track = zones.trackLength;
    // There is no thumb when everything fits, when the range is empty, or when the track is no
    // longer than kScrollTrackMinimum. The whole track is then a single emptyTrack zone.
    if (range <= window || track <= kScrollTrackMinimum || range <= 0) {
        zones.emptyTrack = Along(kind, arrow, track, thickness);
        return zones;
    }
    position = ClampScrollPosition(position, range, window);
    // The thumb takes the window's share of the track. For example, window 100, range 400 and
    // track 200 give a thumb of 50 that starts at position * 200 / 400.
    int thumb = RoundedDiv(static_cast<long long>(window) * track, range);
    int start = 0;
    // A thumb shorter than the minimum is stretched to it. Its start is then scaled over track -
    // thumb by position / (range - window), so the highest position still puts the thumb at the
    // far end. For example, range 1000, window 10 and track 200 give a thumb of 8, and position
    // 990 gives a start of 192.
    if (thumb < kScrollThumbMinimum) {
        thumb = kScrollThumbMinimum;
        zones.thumbAtMinimum = true;
        start = RoundedDiv(static_cast<long long>(position) * (track - thumb), range - window);
    } else {
        start = RoundedDiv(static_cast<long long>(position) * track, range);
    }
    // Rounding can push the start past the end, so the clamp keeps the whole thumb inside the
    // track.
    start = std::clamp(start, 0, track - thumb);
    zones.thumbLength = thumb;
    // The page zones fill the track before and after the thumb; either one is empty when the thumb
    // touches that end.
    zones.pagePrev = Along(kind, arrow, start, thickness);
    zones.thumb = Along(kind, arrow + start, thumb, thickness);
    zones.pageNext = Along(kind, arrow + start + thumb, track - start - thumb, thickness);
    return zones;
}

// Reverses the thumb placement of LayoutScrollBar, with the same scaling for a minimum-length
// thumb, and gives 0 when there is no thumb. For example, track 200, thumb 50 and range 400 turn
// offset 75 into position 150.
int ScrollPositionForThumbOffset(const TTKScrollBarZones& zones, int offset, int range, int window) {
    if (zones.thumbLength == 0)
        return 0;
    const int free = zones.trackLength - zones.thumbLength;
    offset = std::clamp(offset, 0, free);
    const int position = zones.thumbAtMinimum
                             ? RoundedDiv(static_cast<long long>(offset) * (range - window), free)
                             : RoundedDiv(static_cast<long long>(offset) * range, zones.trackLength);
    return ClampScrollPosition(position, range, window);
}

// The repeat timer keeps firing once started, and MouseDown sets its first interval on each press.
// Both timers report through lambdas to RepeatElapsed and AutoElapsed.
TTKXScrollBar::TTKXScrollBar(TTKScrollBarKind kind) : kind_(kind) {
    repeatTimer_.setSingleShot(false);
    connect(&repeatTimer_, &QTimer::timeout, this, [this] { RepeatElapsed(); });
    connect(&autoTimer_, &QTimer::timeout, this, [this] { AutoElapsed(); });
}

void TTKXScrollBar::SetBounds(const QRect& bounds) {
    bounds_ = bounds;
    Relayout();
}

// A negative range counts as 0. The position is clamped again against the new maximum, and that
// change is recorded as not coming from the user.
void TTKXScrollBar::SetRange(int range) {
    range_ = std::max(0, range);
    ChangePosition(position_, false);
    Relayout();
}

void TTKXScrollBar::SetWindow(int window) {
    window_ = std::max(0, window);
    ChangePosition(position_, false);
    Relayout();
}

void TTKXScrollBar::SetPosition(int position) {
    ChangePosition(position, false);
}

// A window of 0 means the bar's own pixel length along its axis, so paging and clamping then use
// that length.
int TTKXScrollBar::EffectiveWindow() const {
    if (window_ > 0)
        return window_;
    return kind_ == TTKScrollBarKind::Vertical ? bounds_.height() : bounds_.width();
}

// The layout length is the bar's extent along its axis, and the thickness is its extent across it.
void TTKXScrollBar::Relayout() {
    const bool vertical = kind_ == TTKScrollBarKind::Vertical;
    zones_ =
        LayoutScrollBar(kind_, vertical ? bounds_.height() : bounds_.width(),
                        vertical ? bounds_.width() : bounds_.height(), range_, EffectiveWindow(), position_);
}

// Every position change ends here. When the clamped value equals the current one, nothing happens:
// OnChange is not called and userChange_ keeps its old value. Otherwise the layout is rebuilt
// before the callbacks run, so they see the new zones.
void TTKXScrollBar::ChangePosition(int position, bool byUser) {
    const int clamped = ClampScrollPosition(position, range_, EffectiveWindow());
    if (clamped == position_)
        return;
    position_ = clamped;
    userChange_ = byUser;
    Relayout();
    if (OnChange)
        OnChange();
    if (OnRedraw)
        OnRedraw();
}

// The point is first made local to the bounds, and a point outside them hits nothing. The zones
// are then tried in a fixed order, and an empty rectangle matches nothing.
TTKScrollZone TTKXScrollBar::ZoneAt(const QPoint& point) const {
    const QPoint local = point - bounds_.topLeft();
    if (!QRect(QPoint(), bounds_.size()).contains(local))
        return TTKScrollZone::None;
    const std::pair<const QRect*, TTKScrollZone> zones[] = {
        {&zones_.prevArrow, TTKScrollZone::PrevArrow}, {&zones_.nextArrow, TTKScrollZone::NextArrow},
        {&zones_.thumb, TTKScrollZone::Thumb},         {&zones_.pagePrev, TTKScrollZone::PagePrev},
        {&zones_.pageNext, TTKScrollZone::PageNext},   {&zones_.emptyTrack, TTKScrollZone::Track}};
    for (const auto& [rect, zone] : zones)
        if (rect->contains(local))
            return zone;
    return TTKScrollZone::None;
}

void TTKXScrollBar::StepBy(int delta) {
    ChangePosition(position_ + delta, true);
}

// Arrows step by the increment and pages by the effective window; a press on the thumb or the
// empty track does nothing here.
void TTKXScrollBar::StepPressedZone() {
    switch (pressed_) {
    case TTKScrollZone::PrevArrow:
        StepBy(-increment_);
        break;
    case TTKScrollZone::NextArrow:
        StepBy(increment_);
        break;
    case TTKScrollZone::PagePrev:
        StepBy(-EffectiveWindow());
        break;
    case TTKScrollZone::PageNext:
        StepBy(EffectiveWindow());
        break;
    default:
        break;
    }
}

// pressPosition_ keeps the thumb's start within the track at the moment of the press, and
// MouseMove adds the drag distance to it. A press on the thumb or the empty track only redraws. An
// arrow or page press steps at once, then starts the repeat timer with the longer first delay.
bool TTKXScrollBar::MouseDown(const QPoint& point) {
    const TTKScrollZone zone = ZoneAt(point);
    if (zone == TTKScrollZone::None)
        return false;
    pressed_ = zone;
    pressPoint_ = point;
    lastPoint_ = point;
    pressPosition_ = AlongOf(kind_, zones_.thumb.topLeft()) - zones_.trackStart;
    if (zone == TTKScrollZone::Thumb || zone == TTKScrollZone::Track) {
        if (OnRedraw)
            OnRedraw();
        return true;
    }
    StepPressedZone();
    repeatTimer_.start(kFirstRepeatDelay);
    if (OnRedraw)
        OnRedraw();
    return true;
}

// The new offset is the thumb's start at the press plus the pointer's travel along the bar: a
// thumb at 40 dragged 15 pixels gives 55. While another zone is pressed, the point is only stored
// in lastPoint_ for the repeat check.
void TTKXScrollBar::MouseMove(const QPoint& point) {
    lastPoint_ = point;
    if (pressed_ != TTKScrollZone::Thumb)
        return;
    const int offset = pressPosition_ + AlongOf(kind_, point) - AlongOf(kind_, pressPoint_);
    ChangePosition(ScrollPositionForThumbOffset(zones_, offset, range_, EffectiveWindow()), true);
}

// The repeat timer is stopped even when nothing was pressed, and the auto-scroll timer keeps
// running.
void TTKXScrollBar::MouseUp() {
    repeatTimer_.stop();
    if (pressed_ == TTKScrollZone::None)
        return;
    pressed_ = TTKScrollZone::None;
    if (OnRedraw)
        OnRedraw();
}

// After the first, longer delay, each further repeat comes at kRepeatInterval.
void TTKXScrollBar::RepeatElapsed() {
    repeatTimer_.setInterval(kRepeatInterval);
    // Only while the press stays in its zone; the page zones move as the thumb does.
    if (ZoneAt(lastPoint_) == pressed_)
        StepPressedZone();
}

// A zero direction or a non-positive interval stops auto-scrolling and clears the interval, but
// the direction is stored in every case. The timer is not restarted when it already runs at the
// same interval, so repeated calls do not reset its timing.
void TTKXScrollBar::SetAutoScroll(int direction, int interval) {
    autoDirection_ = direction;
    if (direction == 0 || interval <= 0) {
        autoTimer_.stop();
        autoInterval_ = 0;
        return;
    }
    if (autoTimer_.isActive() && autoInterval_ == interval)
        return;
    autoInterval_ = interval;
    autoTimer_.start(interval);
}

// OnAutoScroll may rewrite the direction and the interval through its references, and any change
// is applied through SetAutoScroll before the step. Each step moves by direction * increment_.
// Auto-scrolling stops once the position reaches 0 or the highest position.
void TTKXScrollBar::AutoElapsed() {
    int direction = autoDirection_;
    int interval = autoInterval_;
    if (OnAutoScroll)
        OnAutoScroll(direction, interval);
    if (direction != autoDirection_ || interval != autoInterval_)
        SetAutoScroll(direction, interval);
    if (direction == 0)
        return;
    StepBy(direction * increment_);
    if ((direction < 0 && position_ == 0) ||
        (direction > 0 && position_ == MaxScrollPosition(range_, EffectiveWindow())))
        SetAutoScroll(0, 0);
}

// The state index is group * 4 plus a state: 1 for normal, 3 for pressed, 4 for disabled; the hot
// state is never chosen. The arrow groups used are 0 and 1 for a vertical bar and 2 and 3 for a
// horizontal one.
void TTKXScrollBar::PaintStyled(QPainter& painter, const TThemeData& style, bool enabled) const {
    const bool vertical = kind_ == TTKScrollBarKind::Vertical;
    // State within a group of four: normal, hot, pressed, disabled.
    const auto within = [enabled](bool pressed) { return !enabled ? 4 : pressed ? 3 : 1; };
    const auto arrow = [&](const QRect& rect, int group, TTKScrollZone zone) {
        if (!rect.isEmpty())
            DrawThemeBackground(style, painter, SBP_ARROWBTN, group * 4 + within(pressed_ == zone), rect);
    };
    arrow(zones_.prevArrow, vertical ? 0 : 2, TTKScrollZone::PrevArrow);
    arrow(zones_.nextArrow, vertical ? 1 : 3, TTKScrollZone::NextArrow);
    // The page-previous zone and the empty track use the lower track part, and the page-next zone
    // uses the upper part. The thumb gets its state by the same pressed and disabled rule.
    const int lower = vertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ;
    const int upper = vertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ;
    const auto track = [&](const QRect& rect, int part, TTKScrollZone zone) {
        if (!rect.isEmpty())
            DrawThemeBackground(style, painter, part, within(pressed_ == zone), rect);
    };
    track(zones_.pagePrev, lower, TTKScrollZone::PagePrev);
    track(zones_.pageNext, upper, TTKScrollZone::PageNext);
    track(zones_.emptyTrack, lower, TTKScrollZone::Track);
    track(zones_.thumb, vertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, TTKScrollZone::Thumb);
}

// Painting happens in bar coordinates, hence the translate to the bounds' top-left and the restore
// on both paths. The bar looks disabled whenever the whole range fits in the window.
void TTKXScrollBar::Paint(QPainter& painter) const {
    painter.save();
    painter.translate(bounds_.topLeft());
    const bool enabled = range_ > EffectiveWindow();
    // With visual styles the style's own scroll-bar parts.
    if (const TThemeData* style = TTKXNexus::Instance().StyleHandle(TThemedElement::teScrollBar)) {
        PaintStyled(painter, *style, enabled);
        painter.restore();
        return;
    }
    // Without a style handle, the bar is drawn in the classic look. The arrows are drawn buttons,
    // and the track is filled light with a dotted overlay that is darker on a pressed page. The
    // thumb is a raised button.
    DrawArrow(painter, zones_.prevArrow, kind_, false, pressed_ == TTKScrollZone::PrevArrow, enabled);
    DrawArrow(painter, zones_.nextArrow, kind_, true, pressed_ == TTKScrollZone::NextArrow, enabled);
    const QColor light = ColorValueToQColor(clBtnHighlight);
    auto track = [&](const QRect& rect, bool pressed) {
        if (rect.isEmpty())
            return;
        painter.fillRect(rect, light);
        painter.fillRect(rect,
                         QBrush(ColorValueToQColor(pressed ? cl3DDkShadow : clScrollBar), Qt::Dense4Pattern));
    };
    track(zones_.pagePrev, pressed_ == TTKScrollZone::PagePrev);
    track(zones_.pageNext, pressed_ == TTKScrollZone::PageNext);
    track(zones_.emptyTrack, false);
    if (!zones_.thumb.isEmpty()) {
        QPalette palette;
        palette.setColor(QPalette::Button, ColorValueToQColor(clBtnFace));
        palette.setColor(QPalette::Light, light);
        palette.setColor(QPalette::Shadow, ColorValueToQColor(cl3DDkShadow));
        palette.setColor(QPalette::Dark, ColorValueToQColor(0x80000010U));
        palette.setColor(QPalette::Midlight, ColorValueToQColor(0x80000016U));
        const QBrush fill(ColorValueToQColor(clBtnFace));
        qDrawWinButton(&painter, zones_.thumb, palette, false, &fill);
    }
    painter.restore();
}

} // namespace quarn
