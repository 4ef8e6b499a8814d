#pragma once

#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDockTypes.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKFrameHitTest.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace quarn {

class TTKDock;
class TTKFloatingWindowParent;

// The base of every dockable window (the toolbars). It is in one of three states: docked (its parent is a
// TTKDock), floating (its parent is its own TTKFloatingWindowParent) or plain (any other parent).
// SetParent is the one way between them. Docked, the window keeps its frame (border, drag handle, close
// button) inside its own rectangle; ClientRect is the part inside, where the content lives.
class TTKCustomDockableWindow : public QWidget {
    Q_OBJECT
public:
    explicit TTKCustomDockableWindow(QWidget* parent = nullptr);
    ~TTKCustomDockableWindow() override;
    TTKCustomDockableWindow(const TTKCustomDockableWindow&) = delete;
    TTKCustomDockableWindow& operator=(const TTKCustomDockableWindow&) = delete;

    // Properties.
    // Floating, a press on the window makes its form the active window.
    bool ActivateParent() const { return activateParent_; }
    void SetActivateParent(bool value) { activateParent_ = value; }
    bool AutoResize() const { return autoResize_; }
    void SetAutoResize(bool value);
    TTKBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TTKBorderStyle value);
    bool CloseButton() const { return closeButton_; }
    void SetCloseButton(bool value);
    bool CloseButtonWhenDocked() const { return closeButtonWhenDocked_; }
    void SetCloseButtonWhenDocked(bool value);
    TTKDock* CurrentDock() const { return currentDock_; }
    void SetCurrentDock(TTKDock* dock);
    TTKDock* DefaultDock() const { return defaultDock_; }
    void SetDefaultDock(TTKDock* value) { defaultDock_ = value; }
    TTKDockableTo DockableTo() const { return dockableTo_; }
    void SetDockableTo(TTKDockableTo value) { dockableTo_ = value; }
    TTKDockMode DockMode() const { return dockMode_; }
    void SetDockMode(TTKDockMode value) { dockMode_ = value; }
    int DockPos() const { return dockPos_; }
    void SetDockPos(int value);
    int DockRow() const { return dockRow_; }
    // A negative row is read as 0.
    void SetDockRow(int value);
    TTKDragHandleStyle DragHandleStyle() const { return dragHandleStyle_; }
    void SetDragHandleStyle(TTKDragHandleStyle value);
    TTKFloatingMode FloatingMode() const { return floatingMode_; }
    void SetFloatingMode(TTKFloatingMode value);
    bool FullSize() const { return fullSize_; }
    void SetFullSize(bool value);
    bool HideWhenInactive() const { return hideWhenInactive_; }
    void SetHideWhenInactive(bool value);
    TTKDock* LastDock() const { return lastDock_; }
    void SetLastDock(TTKDock* value);
    bool Resizable() const { return resizable_; }
    void SetResizable(bool value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool SmoothDrag() const { return smoothDrag_; }
    void SetSmoothDrag(bool value) { smoothDrag_ = value; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool UseLastDock() const { return useLastDock_; }
    void SetUseLastDock(bool value);
    std::uint32_t Color() const { return color_; }
    void SetColor(std::uint32_t value);
    // The caption shown on the floating form (the window title).
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& value);
    // The wish to be seen; the window shows when it also is not hidden for a moment (a parent change),
    // and, floating, when its form and the application allow it. QWidget::show and hide set the wish.
    bool Visible() const { return visibleWish_; }
    void setVisible(bool visible) override;

    // Forms whose docks the window may also dock to.
    std::vector<QPointer<QWidget>>& ExtraDockForms() { return extraDockForms_; }

    // Events.
    TTKDockableNotifyEvent OnClose;
    TTKDockableCloseQueryEvent OnCloseQuery;
    TTKDockableNotifyEvent OnDockChanged;
    TTKDockChangingEvent OnDockChanging;
    TTKDockChangingEvent OnDockChangingHidden;
    TTKDockableNotifyEvent OnMove;
    TTKDockableNotifyEvent OnRecreated;
    TTKDockableNotifyEvent OnRecreating;
    TTKDockableNotifyEvent OnResize;
    TTKDockableNotifyEvent OnVisibleChanged;

    // State.
    bool Docked() const { return docked_; }
    bool Floating() const { return floating_; }
    TTKFloatingWindowParent* FloatParent() const;
    // The floating position: the floating form's top-left in screen pixels.
    QPoint FloatingPosition() const { return floatingPosition_; }
    void SetFloatingPosition(const QPoint& value);
    int EffectiveRow() const { return effectiveRow_; }
    int EffectivePos() const { return effectivePos_; }
    void SetEffectivePlace(int row, int pos);
    // The length along the row after shrinking; 0 for the full length.
    int CurrentSize() const { return currentSize_; }
    int LastRowSize() const { return lastRowSize_; }
    void SetLastRowSize(int value) { lastRowSize_ = value; }
    // Set while a drop between rows asks for a row of its own before the others, for one arrangement.
    bool OpenRowBefore() const { return openRowBefore_; }
    void SetOpenRowBefore(bool value) { openRowBefore_ = value; }
    std::uint8_t DockableWindowStyles() const { return windowStyles_; }
    void SetDockableWindowStyles(std::uint8_t value) { windowStyles_ = value; }
    // Set by a smooth drag while it moves the window between docks and floating: the floating form and
    // LastDock stay as they are meanwhile.
    bool DraggingSmoothly() const { return draggingSmoothly_; }
    void SetDraggingSmoothly(bool value) { draggingSmoothly_ = value; }
    // Whether the window may be dragged now: docked in a dock that allows it, or floating.
    bool CanDrag() const;
    bool CloseButtonHover() const { return closeButtonHover_; }
    bool CloseButtonDown() const { return closeButtonDown_; }
    void SetCloseButtonState(bool hover, bool down);

    // Docking.
    // Docks (a TTKDock), floats (the window's floating form) or undocks (any other parent), keeping the
    // window and its contents. On failure the previous state is restored and the error passes on.
    void SetParent(QWidget* newParent);
    // Floating on or off; raises EInvalidOperation when the window has no form.
    void SetFloating(bool value);
    // Moves the floating form into the work area of its monitor when it misses it entirely, or always.
    void KeepOnScreen(bool always = false);
    // Asks the content for its size and applies it (the dock arranges a docked window's place).
    void Arrange();
    // The form the window belongs to: its top-level, or the floating form's owning form.
    QWidget* OwningForm() const;
    // Shows or hides the widget (and a floating form) as the visibility rules say.
    void UpdateVisibility();
    // The visibility rules for the state the window is in.
    bool ShouldBeVisible() const;
    // Leaves every dock's lists so no dock asks the window for sizes any more. A derived window whose
    // content goes before this base calls it first thing in its destructor.
    void DetachFromDocks();
    // Told by the application's activation hook: whether the application is the active one.
    void ApplicationActivationChanged(bool active);
    void AddHidden();
    void RemoveHidden();
    int HiddenCount() const { return hidden_; }
    void DisableArrange() { ++disableArrange_; }
    void EnableArrange();

    // The frame.
    // The docked frame inside the window's rectangle (client rectangle, close button).
    TTKFrameGeometry DockedFrame() const;
    QRect ClientRect() const;
    // The kit's hit test of the window: htClient, htDragHandle or htCloseButton when docked.
    int HitTest(const QPoint& point) const;

    // What pressing the frame starts; the dragging unit carries them out.
    void DragWindow(const QPoint& clientPoint);
    void SizeFloatingWindow(int edge);
    void ToggleDockedFloating();
    void CloseWindow();
    // Follows the held close button until release; closes when released over it.
    void TrackCloseButton();

    // Own virtual slots, in order.
    // 1. The frame's size on each axis: 4 and 4 plus the drag handle docked in an AllowDrag dock; else 0.
    virtual QSize NonClientSize() const;
    // 2. Whether a client point lies on a visible child control that is not one of the window's parts.
    virtual bool IsPointOverChild(const QPoint& clientPoint) const;
    // 3. The client size the content needs for `orientation` in `targetDock`; with `apply` it is taken.
    virtual QSize CalculateSize(bool apply, TTKOrientationCode orientation, TTKDock* targetDock) = 0;
    // 4. Paints the docked frame.
    virtual void PaintDockedNonClient(QPainter& painter);
    // 5. The client size at full length.
    virtual QSize BaseSize() = 0;
    // 6. The docked close button's square, window coordinates; empty without one.
    virtual QRect CloseButtonRect() const;
    // 7. The shortest length along the row.
    virtual int MinimumLength() const { return 0; }
    // 8. The smallest and largest client size while floating; 0 means no limit.
    virtual void FloatingMinMaxSize(QSize& minSize, QSize& maxSize) const;
    // 9. How the window shrinks along a row.
    virtual TTKShrinkMode ShrinkMode() const { return tbsmNone; }
    // 10. Told after each Arrange; no work here.
    virtual void ArrangeDone() {}
    // 11. The floating form's border on each side.
    virtual QSize FloatingBorderSize() const;

    // Dynamic notifications, in the order they are called.
    virtual void BeforeParentChange(bool toFloating, TTKDock* newDock);
    virtual void ResizingStarting(int edge);
    virtual void ResizingFinished(int edge);
    // May change the proposed floating form rectangle (screen coordinates).
    virtual void ResizingTrack(int edge, QRect& rect);
    virtual void ResizeApplying(const QRect& rect);
    virtual void ResizeApplied(const QRect& rect);
    virtual void ReadingPositionData(const TTKPositionCallbacks& callbacks);
    virtual void ReadPositionDataDone(const TTKPositionCallbacks& callbacks);
    virtual void WritingPositionData(const TTKPositionCallbacks& callbacks);
    // The floating form made for `form` (a themed window brings its own); the form owns it as a child.
    virtual TTKFloatingWindowParent* CreateFloatParent(QWidget& form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TTKDock;
    friend class TTKFloatingWindowParent;

    void CreateFloatParentIfNeeded(QWidget* form);
    void ApplyPlace(const QRect& rect);
    void DockDestroying(TTKDock* dock);
    void FloatParentDestroying(TTKFloatingWindowParent* form);
    void SetWidgetVisible(bool visible);
    void PaintClient(QPainter& painter);

    bool activateParent_ = true;
    bool autoResize_ = true;
    TTKBorderStyle borderStyle_ = TTKBorderStyle::bsSingle;
    bool closeButton_ = true;
    bool closeButtonWhenDocked_ = false;
    QPointer<TTKDock> currentDock_;
    QPointer<TTKDock> defaultDock_;
    TTKDockableTo dockableTo_ = kDockableToAll;
    TTKDockMode dockMode_ = dmCanFloat;
    int dockPos_ = -1;
    int dockRow_ = 0;
    TTKDragHandleStyle dragHandleStyle_ = dhSingle;
    TTKFloatingMode floatingMode_ = fmOnTopOfParentForm;
    bool fullSize_ = false;
    bool hideWhenInactive_ = true;
    QPointer<TTKDock> lastDock_;
    bool resizable_ = true;
    bool showCaption_ = true;
    bool smoothDrag_ = true;
    bool stretch_ = false;
    bool useLastDock_ = true;
    std::uint32_t color_ = 0x8000000F;
    bool visibleWish_ = true;

    bool docked_ = false;
    bool floating_ = false;
    QPoint floatingPosition_;
    int effectiveRow_ = -1;
    int effectivePos_ = 0;
    int currentSize_ = 0;
    int lastRowSize_ = 0;
    int hidden_ = 0;
    int disableArrange_ = 0;
    int updatingBounds_ = 0;
    int disableOnMove_ = 0;
    bool arrangeNeeded_ = false;
    bool openRowBefore_ = false;
    bool closeButtonHover_ = false;
    bool closeButtonDown_ = false;
    // Owned by the form it floats over (a child of it), so it goes with the form.
    QPointer<TTKFloatingWindowParent> floatParent_;
    std::uint8_t windowStyles_ = dwsResizeEightCorner | dwsResizeClipCursor;
    std::vector<QPointer<QWidget>> extraDockForms_;
    bool changingParent_ = false;
    bool applyingVisibility_ = false;
    bool draggingSmoothly_ = false;
    bool applicationActive_ = false;
};

} // namespace quarn
