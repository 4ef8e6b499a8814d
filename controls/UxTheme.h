#pragma once

#include <QRect>
#include <QString>
#include <QStyle>
#include <memory>

class QPainter;
class QWidget;

namespace quarn {

// Visual styles over the application's QStyle. A theme is active while the application style is not
// Qt's classic "Windows" style; a theme handle stands for a class the style can draw ("button",
// "combobox", "edit", "rebar", "scrollbar", "status", "tab", "toolbar", "window") and is null for any
// other class. Handles belong to one widget; the
// widget drops them on QEvent::StyleChange (the theme-changed message) and opens them again on its next
// paint.

inline constexpr int TABP_BODY = 10;
inline constexpr int BP_GROUPBOX = 4;
inline constexpr int GBS_NORMAL = 1;
inline constexpr int GBS_DISABLED = 2;
inline constexpr int EDGE_RAISED = 5;
inline constexpr int EDGE_SUNKEN = 10;

// Parts of the "window" class: the small (tool-window) caption and frame sides, caption buttons.
inline constexpr int WP_SMALLCAPTION = 2;
inline constexpr int WP_SMALLFRAMELEFT = 10;
inline constexpr int WP_SMALLFRAMERIGHT = 11;
inline constexpr int WP_SMALLFRAMEBOTTOM = 12;
inline constexpr int WP_MINBUTTON = 15;
inline constexpr int WP_MDIMINBUTTON = 16;
inline constexpr int WP_MAXBUTTON = 17;
inline constexpr int WP_CLOSEBUTTON = 18;
inline constexpr int WP_SMALLCLOSEBUTTON = 19;
inline constexpr int WP_MDICLOSEBUTTON = 20;
inline constexpr int WP_RESTOREBUTTON = 21;
inline constexpr int WP_MDIRESTOREBUTTON = 22;
// Parts of the "toolbar" class: a button, and the separators of a horizontal bar (a vertical line) and of
// a vertical bar (a horizontal line).
inline constexpr int TP_BUTTON = 1;
inline constexpr int TP_SEPARATOR = 5;
inline constexpr int TP_SEPARATORVERT = 6;
// Parts of the "rebar" class: the gripper of a horizontal and of a vertical band, and the band.
inline constexpr int RP_GRIPPER = 1;
inline constexpr int RP_GRIPPERVERT = 2;
inline constexpr int RP_BAND = 3;
// Part of the "combobox" class: its drop-down button; part 0 is the box itself.
inline constexpr int CP_DROPDOWNBUTTON = 1;
// Parts of the "scrollbar" class. The arrow states run up, down, left, right in groups of four (normal,
// hot, pressed, disabled); thumbs and tracks have those four states.
inline constexpr int SBP_ARROWBTN = 1;
inline constexpr int SBP_THUMBBTNHORZ = 2;
inline constexpr int SBP_THUMBBTNVERT = 3;
inline constexpr int SBP_LOWERTRACKHORZ = 4;
inline constexpr int SBP_UPPERTRACKHORZ = 5;
inline constexpr int SBP_LOWERTRACKVERT = 6;
inline constexpr int SBP_UPPERTRACKVERT = 7;

// The classes a handle can stand for; a part and state are read within one of them.
enum class TThemeClass { Button, ComboBox, Edit, Rebar, ScrollBar, Status, Tab, Toolbar, Window };

class TThemeData;
struct TThemeDataClose {
    void operator()(TThemeData* data) const;
};
using HTHEME = std::unique_ptr<TThemeData, TThemeDataClose>;

bool IsThemeActive();
// `classList` holds class names separated by ";", compared without case; the first one drawable wins.
HTHEME OpenThemeData(const QWidget* window, const QString& classList);
void CloseThemeData(HTHEME& theme);
void DrawThemeBackground(const TThemeData& theme, QPainter& painter, int part, int state, const QRect& rect,
                         const QRect* clip = nullptr);
// The room inside the element's borders where its content goes.
QRect GetThemeBackgroundContentRect(const TThemeData& theme, int part, int state, const QRect& bounds);
// A raised or sunken edge (EDGE_RAISED, EDGE_SUNKEN) round `rect`, in the element's colours.
void DrawThemeEdge(const TThemeData& theme, QPainter& painter, int part, int state, const QRect& rect,
                   int edge);
// One line of text in the element's text colour, as the style draws item texts.
void DrawThemeText(const TThemeData& theme, QPainter& painter, int part, int state, const QString& text,
                   const QRect& rect);

// What a part and state of a class mean to the style: hot is the mouse over it, pressed sunken, checked
// on, mixed no change, defaulted and focused the focus; every state but disabled leaves it enabled.
QStyle::State ThemeStyleState(TThemeClass themeClass, int part, int state);

} // namespace quarn
