#include "controls/UxTheme.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionTitleBar>
#include <QStyleOptionToolBar>
#include <QStyleOptionToolButton>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <qdrawutil.h>

namespace quarn {

class TThemeData {
public:
    TThemeData(const QWidget* window, TThemeClass themeClass) : window_(window), class_(themeClass) {}
    const QWidget* Window() const { return window_; }
    TThemeClass Class() const { return class_; }

    // How far below the top of its rectangle the style starts the group-box frame (some styles leave
    // room for a caption above it); the frame is moved up by that much so it runs through the caption.
    int GroupFrameOffset(QStyle& style) const {
        if (!groupFrameOffset_) {
            const int height =
                64 + 4 * QFontMetrics(window_ ? window_->font() : QApplication::font()).height();
            QStyleOptionFrame option;
            option.lineWidth = 1;
            groupFrameOffset_ = std::max(0, FirstPaintedRow(Probe(style, QStyle::PE_FrameGroupBox, option,
                                                                  QSize(64, height), nullptr)));
        }
        return *groupFrameOffset_;
    }

    // Whether the style frames a status-bar item at all: some (Fusion) leave it bare, and a panel
    // without its frame melts into the bar.
    bool StyleFramesStatusItems(QStyle& style) const {
        if (!framesStatusItems_) {
            QStyleOption option;
            framesStatusItems_ = FirstPaintedRow(Probe(style, QStyle::PE_FrameStatusBarItem, option,
                                                       QSize(16, 16), window_)) >= 0;
        }
        return *framesStatusItems_;
    }

private:
    // What the style paints of the primitive on a transparent image of that size.
    QImage Probe(QStyle& style, QStyle::PrimitiveElement element, QStyleOption& option, QSize size,
                 const QWidget* widget) const {
        QImage probe(size, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QPainter painter(&probe);
        if (window_) {
            option.initFrom(window_);
        }
        option.rect = probe.rect();
        style.drawPrimitive(element, &option, &painter, widget);
        painter.end();
        return probe;
    }

    // The first row with a pixel painted, -1 when nothing was.
    static int FirstPaintedRow(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    return y;
                }
            }
        }
        return -1;
    }

    mutable std::optional<int> groupFrameOffset_;
    mutable std::optional<bool> framesStatusItems_;
    QPointer<const QWidget> window_;
    TThemeClass class_;
};

void TThemeDataClose::operator()(TThemeData* data) const {
    delete data;
}

namespace {

QStyle* StyleFor(const QWidget* window) {
    return window != nullptr ? window->style() : QApplication::style();
}

void InitOption(QStyleOption& option, const TThemeData& theme, int part, int state, const QRect& rect) {
    const QWidget* window = theme.Window();
    if (window != nullptr) {
        option.initFrom(window);
    }
    option.rect = rect;
    // The window's own hover and focus are not the element's: the part and state say what is drawn.
    const QStyle::State mapped = ThemeStyleState(theme.Class(), part, state);
    const bool enabled = (mapped & QStyle::State_Enabled) && (window == nullptr || window->isEnabled());
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Sunken |
                      QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange | QStyle::State_Enabled);
    // A window part is active or inactive by its state, not by the window it is drawn for.
    if (theme.Class() == TThemeClass::Window) {
        option.state &= ~QStyle::State_Active;
    }
    option.state |= mapped & ~QStyle::State_Enabled;
    if (enabled) {
        option.state |= QStyle::State_Enabled;
    } else {
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
}

// The four states of a push-like element in their order: normal, hot, pressed, disabled.
QStyle::State FourStates(int index) {
    switch (index) {
    case 1:
        return QStyle::State_Enabled | QStyle::State_MouseOver;
    case 2:
        return QStyle::State_Enabled | QStyle::State_Sunken;
    case 3:
        return QStyle::State_None;
    default:
        return QStyle::State_Enabled;
    }
}

// Edits and tab items: normal, hot, selected, disabled, focused (states 1 to 5).
QStyle::State NormalHotSelectedDisabledFocused(int state) {
    switch (state) {
    case 2:
        return QStyle::State_Enabled | QStyle::State_MouseOver;
    case 3:
        return QStyle::State_Enabled | QStyle::State_Selected;
    case 4:
        return QStyle::State_None;
    case 5:
        return QStyle::State_Enabled | QStyle::State_HasFocus;
    default:
        return QStyle::State_Enabled;
    }
}

// Radio buttons and check boxes: groups of four states, unchecked, checked and (check boxes) mixed.
QStyle::State IndicatorState(int state) {
    const int group = (state - 1) / 4;
    const QStyle::State mark = group == 0   ? QStyle::State_Off
                               : group == 1 ? QStyle::State_On
                                            : QStyle::State_NoChange;
    return FourStates((state - 1) % 4) | mark;
}

void DrawPushButton(QStyle& style, QPainter& painter, const TThemeData& theme, int state, const QRect& rect) {
    QStyleOptionButton option;
    InitOption(option, theme, 1, state, rect);
    if (!(option.state & QStyle::State_Sunken)) {
        option.state |= QStyle::State_Raised;
    }
    if (state == 5) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    style.drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, theme.Window());
}

void DrawButtonClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                     const QRect& rect) {
    switch (part) {
    case 1:
        DrawPushButton(style, painter, theme, state, rect);
        return;
    case 2:
    case 3: {
        QStyleOptionButton option;
        InitOption(option, theme, part, state, rect);
        style.drawPrimitive(part == 2 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                            &option, &painter, theme.Window());
        return;
    }
    case BP_GROUPBOX: {
        QStyleOptionFrame option;
        InitOption(option, theme, part, state, rect.adjusted(0, -theme.GroupFrameOffset(style), 0, 0));
        option.lineWidth = 1;
        option.midLineWidth = 0;
        painter.setClipRect(rect, Qt::IntersectClip);
        style.drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, nullptr);
        return;
    }
    case 5: {
        QStyleOptionButton option;
        InitOption(option, theme, part, state, rect);
        style.drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, theme.Window());
        return;
    }
    default:
        return;
    }
}

void DrawPane(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
              const QRect& rect) {
    QStyleOptionTabWidgetFrame option;
    InitOption(option, theme, part, state, rect);
    option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, theme.Window());
    option.shape = QTabBar::RoundedNorth;
    style.drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, theme.Window());
}

void DrawStatus(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                const QRect& rect) {
    QStyleOption option;
    InitOption(option, theme, part, state, rect);
    if (part == 3) {
        style.drawControl(QStyle::CE_SizeGrip, &option, &painter, theme.Window());
        return;
    }
    if (part == 1 || part == 2) {
        // A pane: the style's frame of a status-bar item, or a thin sunken one where the style has none.
        if (theme.StyleFramesStatusItems(style)) {
            style.drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &painter, theme.Window());
        } else {
            qDrawShadeRect(&painter, rect, option.palette, true, 1, 0, nullptr);
        }
        return;
    }
    // The bar itself: styles draw at most its edge, so its face is filled first.
    painter.fillRect(rect, option.palette.brush(QPalette::Window));
    style.drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, theme.Window());
}

void DrawToolbarButton(QStyle& style, QPainter& painter, const TThemeData& theme, int state,
                       const QRect& rect) {
    QStyleOptionToolButton option;
    InitOption(option, theme, 1, state, rect);
    option.state |= QStyle::State_AutoRaise;
    // A tool-bar button at rest is flat: nothing of it shows but its content.
    if (!(option.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On))) {
        return;
    }
    option.state |= QStyle::State_Raised;
    style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, theme.Window());
}

// A separator between tool-bar buttons: the style's separator of a horizontal bar draws a vertical line.
void DrawToolbarSeparator(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                          const QRect& rect) {
    QStyleOption option;
    InitOption(option, theme, part, state, rect);
    if (part == TP_SEPARATOR) {
        option.state |= QStyle::State_Horizontal;
    }
    style.drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, theme.Window());
}

void DrawToolbarClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                      const QRect& rect) {
    if (part == TP_SEPARATOR || part == TP_SEPARATORVERT) {
        DrawToolbarSeparator(style, painter, theme, part, state, rect);
        return;
    }
    DrawToolbarButton(style, painter, theme, state, rect);
}

// The grippers are the style's tool-bar handle (a horizontal bar's for RP_GRIPPER); the band its panel.
void DrawRebarClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                    const QRect& rect) {
    if (part == RP_GRIPPER || part == RP_GRIPPERVERT) {
        QStyleOption option;
        InitOption(option, theme, part, state, rect);
        if (part == RP_GRIPPER) {
            option.state |= QStyle::State_Horizontal;
        }
        style.drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, theme.Window());
        return;
    }
    QStyleOptionToolBar option;
    InitOption(option, theme, part, state, rect);
    style.drawPrimitive(QStyle::PE_PanelToolBar, &option, &painter, theme.Window());
}

void DrawEdit(QStyle& style, QPainter& painter, const TThemeData& theme, int state, const QRect& rect) {
    QStyleOptionFrame option;
    InitOption(option, theme, 1, state, rect);
    option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, theme.Window());
    if (state == 6) {
        option.state |= QStyle::State_ReadOnly;
    }
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, theme.Window());
}

// Caption buttons: the style's title-bar glyph on a tool-button face that shows when hot or pressed.
void DrawCaptionButton(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                       const QRect& rect) {
    QStyle::StandardPixmap glyph = QStyle::SP_TitleBarCloseButton;
    switch (part) {
    case WP_CLOSEBUTTON:
    case WP_SMALLCLOSEBUTTON:
    case WP_MDICLOSEBUTTON:
        break;
    case WP_MINBUTTON:
    case WP_MDIMINBUTTON:
        glyph = QStyle::SP_TitleBarMinButton;
        break;
    case WP_MAXBUTTON:
        glyph = QStyle::SP_TitleBarMaxButton;
        break;
    case WP_RESTOREBUTTON:
    case WP_MDIRESTOREBUTTON:
        glyph = QStyle::SP_TitleBarNormalButton;
        break;
    default:
        return;
    }
    QStyleOptionToolButton option;
    InitOption(option, theme, part, state, rect);
    option.state |= QStyle::State_AutoRaise | QStyle::State_Raised;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken)) {
        style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, theme.Window());
    }
    const int side = std::max(1, std::min(rect.width(), rect.height()) - 4);
    QRect place(0, 0, side, side);
    place.moveCenter(rect.center());
    if (option.state & QStyle::State_Sunken) {
        place.translate(1, 1);
    }
    const QIcon icon = style.standardIcon(glyph, &option, theme.Window());
    icon.paint(&painter, place, Qt::AlignCenter,
               (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
}

// The small caption's bar and the sides of a tool window's frame. A side is drawn as that side of the
// style's window frame: the frame is laid round a rectangle reaching far inwards and clipped to the side.
void DrawWindowClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                     const QRect& rect) {
    if (part == WP_SMALLCAPTION) {
        QStyleOptionTitleBar option;
        InitOption(option, theme, part, state, rect);
        option.subControls = QStyle::SC_TitleBarLabel;
        option.activeSubControls = QStyle::SC_None;
        option.titleBarFlags = Qt::Tool;
        // Styles read the active state from the title bar's own state word, as a sub-window sets it.
        option.titleBarState =
            (option.state & QStyle::State_Active) ? int(Qt::WindowActive) | int(QStyle::State_Active) : 0;
        style.drawComplexControl(QStyle::CC_TitleBar, &option, &painter, theme.Window());
        return;
    }
    if (part == WP_SMALLFRAMELEFT || part == WP_SMALLFRAMERIGHT || part == WP_SMALLFRAMEBOTTOM) {
        constexpr int kFar = 4096;
        QStyleOptionFrame option;
        // The sides run between caption and bottom: only the straight part of the frame falls on them.
        const QRect frame = part == WP_SMALLFRAMELEFT    ? rect.adjusted(0, -kFar, kFar, kFar)
                            : part == WP_SMALLFRAMERIGHT ? rect.adjusted(-kFar, -kFar, 0, kFar)
                                                         : rect.adjusted(0, -kFar, 0, 0);
        InitOption(option, theme, part, state, frame);
        option.lineWidth = part == WP_SMALLFRAMEBOTTOM ? rect.height() : rect.width();
        option.midLineWidth = 0;
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.fillRect(rect, option.palette.brush(QPalette::Window));
        style.drawPrimitive(QStyle::PE_FrameWindow, &option, &painter, theme.Window());
        return;
    }
    DrawCaptionButton(style, painter, theme, part, state, rect);
}

// Part 0 the box with its edit field, part 1 the drop-down button: a button face and the down arrow.
void DrawComboBoxClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                       const QRect& rect) {
    if (part == 0) {
        QStyleOptionComboBox option;
        InitOption(option, theme, part, state, rect);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
        style.drawComplexControl(QStyle::CC_ComboBox, &option, &painter, theme.Window());
        return;
    }
    if (part != CP_DROPDOWNBUTTON) {
        return;
    }
    QStyleOptionButton face;
    InitOption(face, theme, part, state, rect);
    if (!(face.state & QStyle::State_Sunken)) {
        face.state |= QStyle::State_Raised;
    }
    style.drawPrimitive(QStyle::PE_PanelButtonBevel, &face, &painter, theme.Window());
    QStyleOption arrow = face;
    const int side = std::max(1, std::min(rect.width(), rect.height()) / 2);
    arrow.rect = QRect(0, 0, side, side);
    arrow.rect.moveCenter(rect.center());
    style.drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, theme.Window());
}

// Arrows (up, down, left, right in groups of four states), thumbs and the tracks before and after them,
// each drawn as that piece of a whole scroll bar of the style: the bar is laid so that the piece falls on
// the rectangle, and only the piece is painted.
void DrawScrollBarClass(QStyle& style, QPainter& painter, const TThemeData& theme, int part, int state,
                        const QRect& rect) {
    QStyleOptionSlider option;
    InitOption(option, theme, part, state, rect);
    QStyle::SubControls controls = QStyle::SC_ScrollBarSlider;
    QStyle::SubControl anchor = QStyle::SC_ScrollBarGroove;
    bool vertical = true;
    switch (part) {
    case SBP_ARROWBTN: {
        const int direction = (state - 1) / 4;
        vertical = direction < 2;
        anchor = direction == 0 || direction == 2 ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
        controls = anchor;
        break;
    }
    case SBP_THUMBBTNHORZ:
    case SBP_THUMBBTNVERT:
        vertical = part == SBP_THUMBBTNVERT;
        break;
    case SBP_LOWERTRACKHORZ:
    case SBP_LOWERTRACKVERT:
        vertical = part == SBP_LOWERTRACKVERT;
        controls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarSubPage;
        break;
    case SBP_UPPERTRACKHORZ:
    case SBP_UPPERTRACKVERT:
        vertical = part == SBP_UPPERTRACKVERT;
        controls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage;
        break;
    default:
        return;
    }
    option.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    if (vertical) {
        option.state &= ~QStyle::State_Horizontal;
    } else {
        option.state |= QStyle::State_Horizontal;
    }
    // Nothing to scroll: the thumb fills the whole track.
    option.minimum = 0;
    option.maximum = 0;
    option.pageStep = 1;
    const int thickness = vertical ? rect.width() : rect.height();
    const int length = vertical ? rect.height() : rect.width();
    // A bar long enough for its arrows and the piece, laid at the origin (styles place the pieces of a
    // scroll bar from there); the painter then maps the piece onto the rectangle.
    const int barLength = length + 4 * thickness;
    option.rect = vertical ? QRect(0, 0, thickness, barLength) : QRect(0, 0, barLength, thickness);
    QRect piece = style.subControlRect(QStyle::CC_ScrollBar, &option, anchor, theme.Window());
    if (anchor == QStyle::SC_ScrollBarGroove) {
        // The track takes what the arrows leave: shorten the bar by what it has too much.
        const int surplus = (vertical ? piece.height() : piece.width()) - length;
        option.rect =
            vertical ? option.rect.adjusted(0, 0, 0, -surplus) : option.rect.adjusted(0, 0, -surplus, 0);
        piece = style.subControlRect(QStyle::CC_ScrollBar, &option, anchor, theme.Window());
    }
    option.subControls = controls;
    option.activeSubControls =
        (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken)) ? controls : QStyle::SC_None;
    if (piece.isEmpty()) {
        return;
    }
    painter.setClipRect(rect, Qt::IntersectClip);
    // The style's arrows keep its own length: they are stretched to the rectangle.
    painter.translate(rect.topLeft());
    painter.scale(static_cast<qreal>(rect.width()) / piece.width(),
                  static_cast<qreal>(rect.height()) / piece.height());
    painter.translate(-piece.topLeft());
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, theme.Window());
}

} // namespace

QStyle::State ThemeStyleState(TThemeClass themeClass, int part, int state) {
    switch (themeClass) {
    case TThemeClass::Button:
        switch (part) {
        case 1:
            return state == 5 ? QStyle::State_Enabled | QStyle::State_HasFocus : FourStates(state - 1);
        case 2:
        case 3:
            return IndicatorState(state);
        case BP_GROUPBOX:
            return state == GBS_DISABLED ? QStyle::State_None : QStyle::State_Enabled;
        default:
            return QStyle::State_Enabled;
        }
    case TThemeClass::Edit:
        return NormalHotSelectedDisabledFocused(state);
    case TThemeClass::Toolbar:
        if (state == 5) {
            return QStyle::State_Enabled | QStyle::State_On;
        }
        if (state == 6) {
            return QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver;
        }
        return FourStates(state - 1);
    case TThemeClass::Tab:
        if (part <= 8) {
            return NormalHotSelectedDisabledFocused(state);
        }
        return QStyle::State_Enabled;
    case TThemeClass::ComboBox:
        return FourStates(state - 1);
    case TThemeClass::ScrollBar:
        return FourStates(part == SBP_ARROWBTN ? (state - 1) % 4 : state - 1);
    case TThemeClass::Window:
        if (part == WP_SMALLCAPTION || part == WP_SMALLFRAMELEFT || part == WP_SMALLFRAMERIGHT ||
            part == WP_SMALLFRAMEBOTTOM) {
            // Caption and frame: 1 active, 2 inactive.
            return state == 2 ? QStyle::State_Enabled : QStyle::State_Enabled | QStyle::State_Active;
        }
        return FourStates(state - 1);
    case TThemeClass::Rebar:
    case TThemeClass::Status:
        return QStyle::State_Enabled;
    }
    return QStyle::State_Enabled;
}

bool IsThemeActive() {
    const QStyle* style = QApplication::style();
    return style != nullptr && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

HTHEME OpenThemeData(const QWidget* window, const QString& classList) {
    if (!IsThemeActive()) {
        return nullptr;
    }
    for (const QString& name : classList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        static constexpr std::pair<const char*, TThemeClass> kDrawable[] = {
            {"button", TThemeClass::Button},
            {"combobox", TThemeClass::ComboBox},
            {"edit", TThemeClass::Edit},
            {"rebar", TThemeClass::Rebar},
            {"scrollbar", TThemeClass::ScrollBar},
            {"status", TThemeClass::Status},
            {"tab", TThemeClass::Tab},
            {"toolbar", TThemeClass::Toolbar},
            {"window", TThemeClass::Window}};
        const QString trimmed = name.trimmed();
        for (const auto& [className, themeClass] : kDrawable) {
            if (trimmed.compare(QLatin1String(className), Qt::CaseInsensitive) == 0) {
                return HTHEME(new TThemeData(window, themeClass));
            }
        }
    }
    return nullptr;
}

void CloseThemeData(HTHEME& theme) {
    theme.reset();
}

void DrawThemeBackground(const TThemeData& theme, QPainter& painter, int part, int state, const QRect& rect,
                         const QRect* clip) {
    QStyle& style = *StyleFor(theme.Window());
    painter.save();
    if (clip != nullptr) {
        painter.setClipRect(*clip, Qt::IntersectClip);
    }
    switch (theme.Class()) {
    case TThemeClass::Button:
        DrawButtonClass(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::Edit:
        DrawEdit(style, painter, theme, state, rect);
        break;
    case TThemeClass::Rebar:
        DrawRebarClass(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::Status:
        DrawStatus(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::Tab:
        if (part == 9 || part == TABP_BODY) {
            DrawPane(style, painter, theme, part, state, rect);
        }
        break;
    case TThemeClass::Toolbar:
        DrawToolbarClass(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::ComboBox:
        DrawComboBoxClass(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::ScrollBar:
        DrawScrollBarClass(style, painter, theme, part, state, rect);
        break;
    case TThemeClass::Window:
        DrawWindowClass(style, painter, theme, part, state, rect);
        break;
    }
    painter.restore();
}

QRect GetThemeBackgroundContentRect(const TThemeData& theme, int part, int state, const QRect& bounds) {
    QStyle& style = *StyleFor(theme.Window());
    if (theme.Class() == TThemeClass::Button && part == 1) {
        QStyleOptionButton option;
        InitOption(option, theme, part, state, bounds);
        return style.subElementRect(QStyle::SE_PushButtonContents, &option, theme.Window());
    }
    const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, theme.Window());
    return bounds.adjusted(frame, frame, -frame, -frame);
}

void DrawThemeEdge(const TThemeData& theme, QPainter& painter, int part, int state, const QRect& rect,
                   int edge) {
    QStyleOption option;
    InitOption(option, theme, part, state, rect);
    qDrawShadePanel(&painter, rect, option.palette, edge == EDGE_SUNKEN, 1);
}

void DrawThemeText(const TThemeData& theme, QPainter& painter, int part, int state, const QString& text,
                   const QRect& rect) {
    QStyleOption option;
    InitOption(option, theme, part, state, rect);
    StyleFor(theme.Window())
        ->drawItemText(&painter, rect,
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                       option.palette, option.state & QStyle::State_Enabled, text, QPalette::WindowText);
}

} // namespace quarn
