#pragma once

#include "toolbars/TKXUtils.h"
#include "toolbars/docks/TTKDockTypes.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class QPainter;
class QWidget;

namespace quarn {

class TTKCustomImageList;

// ---- View types: what a themed container is, as one word of flags ----
namespace tvt {
inline constexpr std::uint32_t Toolbar = 0x1000;
inline constexpr std::uint32_t NormalToolbar = 0x1001;
inline constexpr std::uint32_t MenuBar = 0x1002;
inline constexpr std::uint32_t Popup = 0x2000;
inline constexpr std::uint32_t PopupMenu = 0x2001;
inline constexpr std::uint32_t ListBox = 0x2002;
inline constexpr std::uint32_t ToolboxPopup = 0x2004;
inline constexpr std::uint32_t ChevronMenu = 0x2008;
inline constexpr std::uint32_t Panel = 0x4000;
inline constexpr std::uint32_t Floating = 0x0800;
inline constexpr std::uint32_t Resizable = 0x0400;
inline constexpr std::uint32_t ItemsOpaque = 0x0200;
} // namespace tvt

inline bool IsMenuBar(std::uint32_t viewType) {
    return (viewType & tvt::MenuBar) == tvt::MenuBar;
}
// A toolbar whose items paint their own opaque faces.
inline bool ItemsOpaque(std::uint32_t viewType) {
    return (viewType & (tvt::Toolbar | tvt::ItemsOpaque)) == (tvt::Toolbar | tvt::ItemsOpaque);
}

// ---- Item options of the item information ----
namespace tio {
inline constexpr std::uint32_t ToolbarStyle = 0x01;
inline constexpr std::uint32_t EditItem = 0x02; // the item is an edit box
inline constexpr std::uint32_t HasSubmenu = 0x04;
inline constexpr std::uint32_t Combo = 0x08;
inline constexpr std::uint32_t DesignMode = 0x10;
} // namespace tio

// Hover kinds.
inline constexpr std::uint8_t HoverNone = 0;
inline constexpr std::uint8_t HoverDisabled = 1;
inline constexpr std::uint8_t HoverEnabled = 2;

// Split parts of a split item.
inline constexpr std::uint8_t SplitWhole = 0;
inline constexpr std::uint8_t SplitMain = 2;
inline constexpr std::uint8_t SplitArrow = 3;

// The state bits of a caption, derived from the item information.
namespace tis {
inline constexpr int Disabled = 1;
inline constexpr int Hot = 2;
inline constexpr int Pushed = 4;
inline constexpr int Selected = 8;
} // namespace tis

// Close-button states of the window records (shown, hot, pressed; 3 = shown and hot, 5 = shown and pressed).
namespace tcb {
inline constexpr int Shown = 1;
inline constexpr int Hot = 2;
inline constexpr int Pressed = 4;
} // namespace tcb

// Parts of a floating window's non-client area to paint.
namespace tfp {
inline constexpr int Border = 1;
inline constexpr int Caption = 2;
inline constexpr int CloseButton = 4;
} // namespace tfp

// Element ids of ElementMargins.
inline constexpr int ElementButton = 1;
inline constexpr int ElementStatusPanel = 3;

// Pop-up shadow kinds.
inline constexpr int ShadowNone = 0;
inline constexpr int ShadowSystem = 1;
inline constexpr int ShadowOwnExceptOwner = 2;
inline constexpr int ShadowOwn = 3;

// State-part kinds and flags of DrawStatePart.
inline constexpr int StatePartCheckBox = 1;
inline constexpr int StatePartRadio = 2;
namespace tsp {
inline constexpr int Checked = 1;
inline constexpr int Mixed = 2;
inline constexpr int Disabled = 4;
inline constexpr int Hot = 8;
inline constexpr int Pressed = 16;
} // namespace tsp

// Status-bar part kinds.
inline constexpr int StatusBar = 0;
inline constexpr int StatusPanel = 1;
inline constexpr int StatusPanelWithGrip = 2;
inline constexpr int StatusGrip = 3;

// MDI caption-button kinds (the system's caption-button kinds).
inline constexpr int MdiClose = 0;
inline constexpr int MdiMinimize = 1;
inline constexpr int MdiMaximize = 2;
inline constexpr int MdiRestore = 3;

// Page-scroll button directions.
inline constexpr int PageScrollUp = 1;
inline constexpr int PageScrollDown = 2;
inline constexpr int PageScrollLeft = 3;
inline constexpr int PageScrollRight = 4;

// Edit-button state word.
namespace teb {
inline constexpr int Disabled = 1;
inline constexpr int Hot = 2;
inline constexpr int Pressed = 4;
} // namespace teb

// Integer metric indices.
namespace tim {
inline constexpr int SplitBtnWidth = 10;
inline constexpr int DropdownArrowWidth = 20;
inline constexpr int DropdownArrowMargin = 21;
inline constexpr int ImageTextSpace = 30;
inline constexpr int MenuLeftMargin = 31;
inline constexpr int MenuImageTextSpace = 32;
inline constexpr int MenuLeftCaptionMargin = 33;
inline constexpr int MenuRightCaptionMargin = 34;
inline constexpr int MenuSeparatorSize = 35;
inline constexpr int MenuMdiDW = 36;
inline constexpr int MenuMdiDH = 37;
inline constexpr int TbSeparatorSize = 50;
inline constexpr int EditFrameWidth = 60;
inline constexpr int EditTextMarginHorz = 61;
inline constexpr int EditTextMarginVert = 62;
inline constexpr int EditButtonSpace = 64;
inline constexpr int EditMenuMiddleWidth = 65;
} // namespace tim

// Boolean metric indices.
namespace tbm {
inline constexpr int SubmenuOverlapsParent = 1;
inline constexpr int UsesVisualStyles = 2;
inline constexpr int Flag3 = 3;
} // namespace tbm

// What the themed viewer tells the theme about one item before every call.
struct TTKXItemInfo {
    std::uint32_t ViewType = 0;
    std::uint32_t ItemOptions = 0; // tio flags
    std::uint8_t Enabled = 0;
    std::uint8_t Pushed = 0;
    std::uint8_t HoverKind = 0; // HoverNone, HoverDisabled, HoverEnabled
    std::uint8_t Selected = 0;  // checked
    std::uint8_t ImageShown = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::uint8_t IsVertical = 0;
    std::uint8_t ComboPart = 0; // SplitWhole, SplitMain, SplitArrow
    std::uint8_t IsPopupParent = 0;
    std::int32_t PopupMargin = 0;
};

// The tis bits of an item: 1 disabled, 2 hot, 4 pushed, 8 selected.
int ItemStateBits(const TTKXItemInfo& info);

// What a docked themed toolbar tells the theme to paint its non-client area.
struct TTKXWindowInfo {
    QWidget* WindowHandle = nullptr;
    std::uint32_t ViewType = 0;
    bool IsVertical = false; // docked in a vertical dock
    bool AllowDrag = false;
    TTKBorderStyle BorderStyle = TTKBorderStyle::bsNone;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TTKDragHandleStyle DragHandleStyle = dhDouble;
    int CloseButtonState = 0; // 0, or tcb bits with Shown
    QPoint BorderSize;        // the theme's ViewBorder for the view type
};

// What a themed pop-up tells the theme to paint its frame.
struct TTKXPopupInfo {
    QWidget* WindowHandle = nullptr;
    std::uint32_t ViewType = 0;
    QRect ParentRect; // the owning item in the pop-up window's coordinates, or empty
};

// What a floating window parent tells the theme to paint its non-client area.
struct TTKXFloatingWindowInfo {
    QWidget* WindowHandle = nullptr;  // the floating form
    QWidget* ToolbarHandle = nullptr; // the toolbar inside
    std::uint32_t ViewType = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    bool ShowCaption = false;
    QPoint FloatingBorderSize;
    int CloseButtonState = 0; // 0, or tcb bits with Shown
    int RedrawPart = 0;       // tfp bits
    QString Caption;
    bool Active = false;
};

// What a panel-kind window tells the theme to paint its frame and small caption.
struct TTKXPanelInfo {
    std::uint32_t ViewType = 0;
    bool IsVertical = false; // caption at the left rather than on top
    QPoint BorderSize;
    bool ShowCaption = false;
    int CloseButtonState = 0; // tcb bits
    QString Caption;
};

// The edit part of an edit item: the widths and teb state words of its two buttons.
struct TTKXEditInfo {
    int LeftBtnWidth = 0;
    int RightBtnWidth = 0;
    int LeftBtnState = 0;
    int RightBtnState = 0;
};

// Margins in the order left, right, top, bottom.
struct TTKXMargins {
    int LeftWidth = 0;
    int RightWidth = 0;
    int TopHeight = 0;
    int BottomHeight = 0;
};

// The painter of every themed toolbar, menu bar, pop-up, floating window and status bar. One object
// exists at a time (the nexus' current theme); it is made again after every system change.
class TTKXTheme {
public:
    TTKXTheme();
    virtual ~TTKXTheme();
    TTKXTheme(const TTKXTheme&) = delete;
    TTKXTheme& operator=(const TTKXTheme&) = delete;

    // The registered name it was created under.
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    // Prepares the theme after creation and after each system colour, display or style change.
    virtual void Setup() = 0;

    virtual QPoint ImageOffset(const TTKXItemInfo& itemInfo, const TTKCustomImageList* imageList) const = 0;
    virtual TColor ItemColor(const TTKXItemInfo& itemInfo) const = 0;
    virtual TColor ButtonColor(const TTKXItemInfo& itemInfo) const = 0;
    virtual TTKXMargins ElementMargins(int elementId) const = 0;
    virtual int PopupShadowKind() const = 0;
    virtual QPoint ViewBorder(std::uint32_t viewType) const = 0;
    virtual TColor ViewColor(std::uint32_t viewType) const = 0;
    virtual TTKXMargins ViewMargins(std::uint32_t viewType) const = 0;

    // `dockRect`: the dock's client rectangle in the window's coordinates, empty when not docked.
    virtual void DrawBackground(QPainter& canvas, const QRect& dockRect, std::uint32_t viewType,
                                bool dockBackgroundPainted, TColor color, const QRect& clientRect,
                                const QRect& clipRect) = 0;
    virtual void DrawButton(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    // `format`: DrawText flags (DT_* below).
    virtual void DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format,
                             const QString& text, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawCheckMark(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawChevron(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawEditFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo,
                               const TTKXEditInfo& editInfo) = 0;
    // `buttonState`: teb bits.
    virtual void DrawEditButton(QPainter& canvas, const QRect& rect, int buttonType, int buttonState,
                                const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawFloatingBorder(QPainter& canvas, const QRect& rect, const TTKXPanelInfo& panelInfo) = 0;
    virtual void DrawDropDownArrow(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawFloatingCaption(QPainter& canvas, const QRect& rect,
                                     const TTKXFloatingWindowInfo& windowInfo) = 0;
    virtual void DrawItemFrame(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawImage(QPainter& canvas, const QRect& rect, int imageIndex,
                           const TTKCustomImageList& imageList, const TTKXItemInfo& itemInfo) = 0;
    // `buttonKind`: MdiClose .. MdiRestore; the state is the item information's.
    virtual void DrawMDIButton(QPainter& canvas, const QRect& rect, int buttonKind,
                               const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawMenuItem(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawHighlight(QPainter& canvas, const QRect& rect, const TTKXItemInfo& itemInfo) = 0;
    // `buttonType`: PageScrollUp .. PageScrollRight.
    virtual void DrawPageScrollButton(QPainter& canvas, const QRect& rect, int buttonType, bool hot) = 0;
    virtual void DrawPopupFrame(QPainter& canvas, const QRect& rect, const TTKXPopupInfo& popupInfo) = 0;
    virtual void DrawSeparator(QPainter& canvas, const QRect& rect, bool vertical, bool horizontalLine,
                               const TTKXItemInfo& itemInfo) = 0;
    virtual void DrawToolbarNonClient(QPainter& canvas, const TTKXWindowInfo& windowInfo) = 0;
    // `partKind`: StatePartCheckBox or StatePartRadio; `flags`: tsp bits.
    virtual void DrawStatePart(QPainter& canvas, const QRect& rect, int partKind, int flags) = 0;
    // `partKind`: StatusBar .. StatusGrip.
    virtual void DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) = 0;
    // A size in pixels, -1 for an unknown index.
    virtual int IntegerMetric(int index) const = 0;
    // False for an unknown index.
    virtual bool BooleanMetric(int index) const = 0;

    // ---- Non-virtual helpers ----

    // (0, 0) to the client width and the small caption height less 1; optionally moved by the border
    // size and without the close-button square.
    QRect FloatingCaptionRect(const TTKXFloatingWindowInfo& windowInfo, bool addBorder,
                              bool withoutCloseButton) const;
    // The square at the right end of the caption.
    QRect FloatingCloseButtonRect(const TTKXFloatingWindowInfo& windowInfo, bool addBorder) const;
    // A square of the docked handle width less 1 at the window's leading corner.
    QRect DockedCloseButtonRect(const TTKXWindowInfo& windowInfo) const;
    // The drag handle's strip along the leading edge inside the border, less the close button's square.
    QRect DockedHandleStrip(const TTKXWindowInfo& windowInfo) const;
    // 9, 0, 6 without and 14, 14, 14 with a close button (dhDouble, dhNone, dhSingle).
    static int HandleSize(const TTKXWindowInfo& windowInfo);

private:
    QString name_;
};

// The maker of one registered theme class.
using TTKXThemeClass = std::unique_ptr<TTKXTheme> (*)();

template <typename Theme> std::unique_ptr<TTKXTheme> MakeTheme() {
    return std::make_unique<Theme>();
}

// ---- DrawText flags and their Qt mapping ----
inline constexpr int DT_TOP = 0x0000;
inline constexpr int DT_LEFT = 0x0000;
inline constexpr int DT_CENTER = 0x0001;
inline constexpr int DT_RIGHT = 0x0002;
inline constexpr int DT_VCENTER = 0x0004;
inline constexpr int DT_BOTTOM = 0x0008;
inline constexpr int DT_WORDBREAK = 0x0010;
inline constexpr int DT_SINGLELINE = 0x0020;
inline constexpr int DT_EXPANDTABS = 0x0040;
inline constexpr int DT_NOCLIP = 0x0100;
inline constexpr int DT_CALCRECT = 0x0400;
inline constexpr int DT_NOPREFIX = 0x0800;
inline constexpr int DT_PATH_ELLIPSIS = 0x4000;
inline constexpr int DT_END_ELLIPSIS = 0x8000;
inline constexpr int DT_HIDEPREFIX = 0x100000;

} // namespace quarn
