#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>

class QPainter;

namespace quarn {

class TThemeData;

enum class TTKScrollBarKind : std::uint8_t { Horizontal, Vertical };

// The parts of a scroll bar, in the order they lie along it.
enum class TTKScrollZone : std::uint8_t { None, PrevArrow, PagePrev, Thumb, PageNext, NextArrow, Track };

// Where the parts of a scroll bar lie, in the bar's own coordinates (its bounds' top-left is 0,0).
struct TTKScrollBarZones {
    QRect prevArrow;
    QRect pagePrev;
    QRect thumb;
    QRect pageNext;
    QRect nextArrow;
    // The track when there is no thumb to drag (everything fits, or the track is too short).
    QRect emptyTrack;
    // The track's length and where it starts, along the bar.
    int trackStart = 0;
    int trackLength = 0;
    // The thumb's length along the bar; 0 without a thumb.
    int thumbLength = 0;
    // The thumb reached its least length, so the position scales over trackLength - that length.
    bool thumbAtMinimum = false;
};

inline constexpr int kScrollThumbMinimum = 8;
inline constexpr int kScrollTrackMinimum = 12;

// The highest position: never below 0, even when the window is larger than the range.
int MaxScrollPosition(int range, int window);
int ClampScrollPosition(int position, int range, int window);
// Lays out a bar `length` long and `thickness` thick.
TTKScrollBarZones LayoutScrollBar(TTKScrollBarKind kind, int length, int thickness, int range, int window,
                                  int position);
// The position that puts the thumb's start `offset` pixels into the track.
int ScrollPositionForThumbOffset(const TTKScrollBarZones& zones, int offset, int range, int window);

// A scroll bar painted by the viewer that owns it. Presses step and repeat by timers; the thumb is
// dragged; an auto-scroll steps by its own direction and interval until an end is reached.
class TTKXScrollBar : public QObject {
    Q_OBJECT
public:
    explicit TTKXScrollBar(TTKScrollBarKind kind = TTKScrollBarKind::Vertical);

    void SetBounds(const QRect& bounds);
    const QRect& Bounds() const { return bounds_; }
    TTKScrollBarKind Kind() const { return kind_; }
    int Range() const { return range_; }
    void SetRange(int range);
    // The rows shown; 0 takes the bar's own length.
    int Window() const { return window_; }
    void SetWindow(int window);
    int Position() const { return position_; }
    void SetPosition(int position);
    int Increment() const { return increment_; }
    void SetIncrement(int increment) { increment_ = increment > 0 ? increment : 1; }
    // Whether the last position change came from the user (press, drag, auto-scroll).
    bool UserChange() const { return userChange_; }

    const TTKScrollBarZones& Zones() const { return zones_; }
    // The zone under a point in the owner's coordinates.
    TTKScrollZone ZoneAt(const QPoint& point) const;
    TTKScrollZone PressedZone() const { return pressed_; }

    // A press at a point in the owner's coordinates: arrows and pages step at once and repeat, the thumb
    // follows MouseMove; true when the press hit the bar.
    bool MouseDown(const QPoint& point);
    void MouseMove(const QPoint& point);
    void MouseUp();

    // Steps of `direction` (negative up/left) every `interval` ms until an end is reached; 0 stops.
    void SetAutoScroll(int direction, int interval);
    bool AutoScrolling() const { return autoTimer_.isActive(); }
    int AutoScrollDirection() const { return autoDirection_; }
    int AutoScrollInterval() const { return autoInterval_; }

    // The parts of the visual styles while they are open, else the classic look.
    void Paint(QPainter& painter) const;

    std::function<void()> OnChange;
    std::function<void()> OnRedraw;
    // Told before each auto-scroll step; may change the direction and the interval.
    std::function<void(int& direction, int& interval)> OnAutoScroll;

private:
    void PaintStyled(QPainter& painter, const TThemeData& style, bool enabled) const;
    int EffectiveWindow() const;
    void Relayout();
    void StepBy(int delta);
    void StepPressedZone();
    void RepeatElapsed();
    void AutoElapsed();
    void ChangePosition(int position, bool byUser);

    QRect bounds_;
    TTKScrollBarKind kind_;
    int range_ = 0;
    int window_ = 0;
    int position_ = 0;
    int increment_ = 1;
    TTKScrollBarZones zones_;
    TTKScrollZone pressed_ = TTKScrollZone::None;
    QPoint pressPoint_;
    int pressPosition_ = 0;
    QPoint lastPoint_;
    bool userChange_ = false;
    QTimer repeatTimer_;
    QTimer autoTimer_;
    int autoDirection_ = 0;
    int autoInterval_ = 0;
};

} // namespace quarn
