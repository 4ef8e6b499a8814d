#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace quarn {

class TTKCustomDockableWindow;
class TTKDock;

enum TTKDockPosition : std::uint8_t { dpTop = 0, dpBottom = 1, dpLeft = 2, dpRight = 3 };

// A set of dock positions, one bit each (1 << position).
using TTKDockableTo = std::uint8_t;
constexpr TTKDockableTo DockableToBit(TTKDockPosition position) {
    return static_cast<TTKDockableTo>(1u << position);
}
inline constexpr TTKDockableTo kDockableToAll = 0x0F;

// A set of bound lines of a dock, one bit each.
enum TTKDockBoundLine : std::uint8_t { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TTKDockBoundLines = std::uint8_t;

enum TTKDockMode : std::uint8_t { dmCanFloat = 0, dmCannotFloat = 1, dmCannotFloatOrChangeDocks = 2 };
enum TTKDragHandleStyle : std::uint8_t { dhDouble = 0, dhNone = 1, dhSingle = 2 };
enum TTKFloatingMode : std::uint8_t { fmOnTopOfParentForm = 0, fmOnTopOfAllForms = 1 };
enum TTKShrinkMode : std::uint8_t { tbsmNone = 0, tbsmWrap = 1, tbsmChevron = 2 };
enum class TTKBorderStyle : std::uint8_t { bsNone = 0, bsSingle = 1 };

// The classic frame widths of a floating tool window, sizing and fixed: the floating form draws its frame
// itself, so docks and themes count with these.
inline constexpr int kFloatingSizingFrame = 4;
inline constexpr int kFloatingFixedFrame = 3;
constexpr int FloatingFrameWidth(bool resizable) {
    return resizable ? kFloatingSizingFrame : kFloatingFixedFrame;
}

// What a size is calculated for.
enum TTKOrientationCode : std::uint8_t {
    ocNotDocked = 0,
    ocFloating = 1,
    ocHorizontalDock = 2, // top or bottom
    ocVerticalDock = 3,   // left or right
};

// The two window styles of a dockable window (both set by default).
enum TTKDockableWindowStyle : std::uint8_t {
    dwsResizeEightCorner = 1,
    dwsResizeClipCursor = 2,
};

// Hit-test answers: the system's codes for the client and the sizing borders, and the kit's own three.
enum TTKHitCode : int {
    htNowhere = 0,
    htClient = 1,
    htLeft = 10,
    htRight = 11,
    htTop = 12,
    htTopLeft = 13,
    htTopRight = 14,
    htBottom = 15,
    htBottomLeft = 16,
    htBottomRight = 17,
    htDragHandle = 2000,
    htCloseButton = 2001,
    htFloatingCaption = 2002,
};

constexpr bool IsSizingHitCode(int code) {
    return code >= htLeft && code <= htBottomRight;
}

// Drag-handle metrics, by close button when docked and handle style.
int DragHandleWidth(bool closeButtonWhenDocked, TTKDragHandleStyle style);
int DragHandleGripOffset(bool closeButtonWhenDocked, TTKDragHandleStyle style);

// The kit's texts for docks and floating windows.
inline constexpr const char* kTextNoParentWindow = "Control '%1' has no parent window";

// The store a form's saved positions go through: section = window name, identifier = value name.
// Texts are Windows-1252 bytes.
struct TTKPositionCallbacks {
    std::function<int(const std::string& section, const std::string& ident, int defaultValue)> readInt;
    std::function<std::string(const std::string& section, const std::string& ident,
                              const std::string& defaultValue)>
        readString;
    std::function<void(const std::string& section, const std::string& ident, int value)> writeInt;
    std::function<void(const std::string& section, const std::string& ident, const std::string& value)>
        writeString;
};

// Events.
using TTKDockableNotifyEvent = std::function<void(TTKCustomDockableWindow* sender)>;
using TTKDockableCloseQueryEvent = std::function<void(TTKCustomDockableWindow* sender, bool& canClose)>;
using TTKDockChangingEvent =
    std::function<void(TTKCustomDockableWindow* sender, bool floating, TTKDock* newDock)>;
using TTKInsertRemoveEvent =
    std::function<void(TTKDock* sender, bool inserting, TTKCustomDockableWindow* bar)>;
using TTKRequestDockEvent = std::function<void(TTKDock* sender, TTKCustomDockableWindow* bar, bool& accept)>;

} // namespace quarn
