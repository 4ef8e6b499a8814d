#pragma once

#include "controls/ThemeServicesU.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace quarn {

enum TFlatMenuStyle : std::uint8_t { fmsAuto = 0, fmsEnable = 1, fmsDisable = 2 };

// ---- The private messages to themed controls, sent synchronously (QCoreApplication::sendEvent) ----
inline constexpr int TKX_THEMECHANGING = 1257;      // toolbars: a theme change begins
inline constexpr int TKX_THEMECHANGED = 1258;       // toolbars: a theme change ended
inline constexpr int TKX_THEMESWITCHED = 1259;      // components: the theme changed
inline constexpr int TKX_COLORSCHANGED = 1260;      // components: shared colours changed
inline constexpr int TKX_GETVIEWTYPE = 1261;        // any themed container: answer the view-type flags
inline constexpr int TKX_GETCOLOR = 1262;           // any themed container: answer the effective colour
inline constexpr int TKX_ANIMATIONREFUSED = 0x062A; // a pop-up's showing (TTKPopupShowingEvent)

// The Qt event type of one of the numbers above (registered with Qt under that number).
QEvent::Type ThemeEventType(int message);

// A notice without an answer (1257 to 1260).
class TTKXNotifyEvent : public QEvent {
public:
    explicit TTKXNotifyEvent(int message);
};

// 1261: the receiver answers its view-type flags.
class TTKXViewTypeEvent : public QEvent {
public:
    TTKXViewTypeEvent();
    std::uint32_t Result = 0;
};

// 1262: the receiver answers its effective colour and sets Handled.
class TTKXColorEvent : public QEvent {
public:
    TTKXColorEvent();
    TColor Result = clNone;
    bool Handled = false;
};

// The view type a widget answers to 1261 (0 when it does not answer).
std::uint32_t GetViewType(QObject* target);
// The effective colour a widget answers to 1262; a widget that does not answer is taken at
// `fallback` (its own colour).
TColor GetEffectiveColor(QObject* target, TColor fallback);

// What the nexus computes from the system and the themes read.
struct TTKXSharedColors {
    bool LowColor = false;  // bits per pixel below 12
    bool WhiteFace = false; // clBtnFace is pure white
    bool LowColorOrWhite = false;
    TColor ToolbarColor = clBtnFace;
    TColor ToolbarTextColor = clBtnText;
    TColor PopupColor = clMenu;
    TColor PopupTextColor = clMenuText;
    bool FlatMenus = false;
    bool StylesOpen = false; // the visual-style handles are open

    bool operator==(const TTKXSharedColors&) const = default;
};

// One per process: the registered themes, the current theme, the shared colours and the lists of
// themed toolbars and components to tell about changes.
class TTKXNexus : public QObject {
public:
    // Made on first use; "Default" is registered and selected by then.
    static TTKXNexus& Instance();
    // Frees the instance (the last themed unit's end; tests).
    static void Destroy();
    // The instance when there is one, without making it (for those that leave late).
    static TTKXNexus* Existing();
    ~TTKXNexus() override;

    // Appends a theme. The nexus registers "Default" itself when it is made, so that one is first and
    // the fallback for names nobody registered; a later registration of a name wins its selection.
    void RegisterTheme(TTKXThemeClass themeClass, const QString& name);
    // Names in registration order.
    std::vector<QString> ThemeNames() const;
    void SelectTheme(const QString& name);

    TTKXTheme& CurrentTheme() const { return *theme_; }
    const QString& CurrentThemeName() const { return themeName_; }

    bool EnableXPStyles() const { return enableXPStyles_; }
    void SetEnableXPStyles(bool enable);
    TFlatMenuStyle FlatMenuStyle() const { return flatMenuStyle_; }
    void SetFlatMenuStyle(TFlatMenuStyle style);

    const TTKXSharedColors& Shared() const { return shared_; }
    // The handle of a visual-style class while the handles are open, else null.
    const TThemeData* StyleHandle(TThemedElement element) const;

    void AddToolbar(QWidget* toolbar);
    void RemoveToolbar(QWidget* toolbar);
    void AddNotifies(QObject* component);
    void RemoveNotifies(QObject* component);

    // The system's notices (the palette, the screen and its depth, the style).
    void SystemColorsChanged();
    void DisplayChanged();
    void StyleChanged();

    // The screen's bits per pixel; tests set it (0: the primary screen's depth). Whether the system
    // draws flat menus is KitSettings().FlatMenusOn().
    static void SetScreenDepthForTest(int bitsPerPixel);

    TTKXNexus(const TTKXNexus&) = delete;
    TTKXNexus& operator=(const TTKXNexus&) = delete;

private:
    TTKXNexus();
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct ThemeRecord {
        TTKXThemeClass themeClass;
        QString name;
    };

    // Makes the named theme current and tells the toolbars and components; the shared colours are the
    // caller's.
    void CreateCurrentTheme(const QString& name);
    // Recomputes the shared colours and tells every component; with `onlyWhenChanged` only when a colour
    // or flag changed.
    void UpdateColors(bool onlyWhenChanged = false);
    void UpdateScreenFlags();
    void OpenStyleHandles();
    void CloseStyleHandles();
    void ReselectAfterSystemChange();

    std::vector<ThemeRecord> themes_;
    std::vector<QPointer<QWidget>> toolbars_;
    std::vector<QPointer<QObject>> notifies_;
    std::unique_ptr<TTKXTheme> theme_;
    QString themeName_;
    bool enableXPStyles_ = true;
    TFlatMenuStyle flatMenuStyle_ = fmsAuto;
    TTKXSharedColors shared_;
    std::unique_ptr<TThemeServices> styles_;
    QString lastStyleName_;
    bool themeChangePending_ = false;
};

// ---- The unit's interface ----
void RegisterTheme(TTKXThemeClass themeClass, const QString& name);
void SelectCurrentTheme(const QString& name);
QString CurrentThemeName();
// The current theme of the nexus.
TTKXTheme& CurrentTheme();
// The shared colours of the nexus.
const TTKXSharedColors& KitShared();

} // namespace quarn
