#pragma once

#include "toolbars/items/TTKView.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace quarn {

struct TTKSubmenuRequest;

// The view of a pop-up window: it draws in the window's font.
class TTKPopupView : public TTKView {
    Q_OBJECT
public:
    using TTKView::TTKView;
    QFont ViewFont() const override;
    void FitWindowToContent(int width, int height) override;
};

class TTKPopupWindow;

// 0x062A: what a pop-up window tells itself about its showing, registered with Qt under that number. To
// the first stage the window may answer that it refuses the open animation; then it is shown at once.
inline constexpr int TTK_POPUPSHOWING = 0x062A;
enum class TTKPopupShowing : std::uint8_t {
    AnimationStart = 1,
    AnimationEnded = 2,
    ShownWithoutAnimation = 3
};
QEvent::Type PopupShowingEventType();
class TTKPopupShowingEvent : public QEvent {
public:
    explicit TTKPopupShowingEvent(TTKPopupShowing stage);
    const TTKPopupShowing Stage;
    bool Refused = false;
};

// The maker of a pop-up window's view: the window owns it and it draws into the window's Content().
using TTKPopupViewClass = std::unique_ptr<TTKPopupView> (*)(TTKPopupWindow& window, TTKView* parentView,
                                                            TTKCustomItem* item, bool customizing);

// A frameless top-level window that shows one pop-up view of an item's children. The window manager
// neither places nor activates it: the kit places it itself and keeps the keyboard where it was. A
// toolbar-style view (a chevron's) is shown on button face, as on its toolbar.
class TTKPopupWindow : public QWidget {
    Q_OBJECT
public:
    // The frame drawn around the view on every side.
    static constexpr int kFrame = 3;

    TTKPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing);
    // A window that shows its own kind of view (a chevron's pop-up shows the hidden items of the toolbar
    // that is its parent view).
    TTKPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing, TTKPopupViewClass viewClass);
    ~TTKPopupWindow() override;

    // The base class as an item's PopupWindowClass names it.
    static std::unique_ptr<TTKPopupWindow> Create(TTKView* parentView, TTKCustomItem* item, bool customizing);

    TTKPopupView& View() const { return *view_; }
    // The view's client area inside the frame.
    QWidget& Content() const { return *content_; }
    // The application's window the pop-up belongs to (the active one when the menu opened, not a
    // pop-up); null when there was none.
    QWidget* OwnerWindow() const { return owner_; }

protected:
    static std::unique_ptr<TTKPopupView> CreateView(TTKPopupWindow& window, TTKView* parentView,
                                                    TTKCustomItem* item, bool customizing);

    void paintEvent(QPaintEvent* event) override;
    // Tells the window when it has been shown without animation and when an animation ended.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* content_;
    TTKPopupView* view_;
    QPointer<QWidget> owner_;
};

// The plain pop-up frame over the whole window: a shadow-coloured line outside, two lines of the window
// colour inside.
void PaintFlatPopupFrame(QWidget& window);

// Creates the pop-up window of `item`'s children for a submenu request, places it beside its parent
// viewer (or at the request's point) on the monitor and shows it; the caller owns the window.
TTKPopupWindow* ShowSubmenuWindow(TTKCustomItem& item, const TTKSubmenuRequest& request);

// Shows a pop-up window through `show` with the "MenuPopup" sound, when the sound scheme names one: the
// first time in the process the window is shown and painted before the sound starts, later the sound
// starts first.
void ShowWithPopupSound(QWidget& window, const std::function<void()>& show);

} // namespace quarn
