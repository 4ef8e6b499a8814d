/*
 * A single process-wide nexus holds the registered theme factories, the current theme, the shared
 * screen and colour flags, and the toolbars and components to notify. Instance builds it on first
 * use: it registers the default theme, opens the style handles and selects that theme. Selecting a
 * theme creates it, then sends the kit's notices as Qt custom events. Palette, platform-theme,
 * style and screen changes reach it through its application event filter and screen signals. It
 * then recreates the current theme and recomputes the shared colours. GetViewType and
 * GetEffectiveColor ask a target by sending a query event that the receiver fills in.
 */
#include "toolbars/themes/TTKXNexus.h"

#include "foundation/DebOutU.h"
#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXDefaultTheme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <map>

namespace quarn {
namespace {

// This name is registered for the built-in theme and selected when the nexus is created.
constexpr const char* kDefaultName = "Default";

// This is a function-local slot. Destroy empties it, and a later Instance call builds a fresh
// nexus with the default theme again.
std::unique_ptr<TTKXNexus>& NexusSlot() {
    static std::unique_ptr<TTKXNexus> nexus;
    return nexus;
}

int& ScreenDepthOverride() {
    static int depth = 0;
    return depth;
}

// A positive override from SetScreenDepthForTest wins. Without a GUI application or a primary
// screen the depth counts as 32, so LowColor stays false.
int CurrentScreenDepth() {
    if (ScreenDepthOverride() > 0) {
        return ScreenDepthOverride();
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 32;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 32 : screen->depth();
}

// The Qt event types of the kit's theme messages, registered under their own numbers so nothing else
// takes them.
QEvent::Type RegisteredType(int message) {
    // The pop-up's showing notice belongs to the pop-up window, which registers it.
    if (message == TKX_ANIMATIONREFUSED) {
        return PopupShowingEventType();
    }
    // The map keeps each message on the type it first got. registerEventType takes the message as
    // a hint and may give another number when that one is taken.
    static std::map<int, QEvent::Type> types;
    const auto found = types.find(message);
    if (found != types.end()) {
        return found->second;
    }
    const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(message));
    types.emplace(message, type);
    return type;
}

// QPointer nulls itself when its object is destroyed; this drops those entries before a notice
// goes out.
template <typename Pointer> void DropDead(std::vector<QPointer<Pointer>>& list) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const QPointer<Pointer>& p) { return p.isNull(); }),
        list.end());
}

template <typename Pointer> void SendToAll(const std::vector<QPointer<Pointer>>& list, int message) {
    // A receiver may unregister (or register another) while it handles the notice: walk a copy.
    const std::vector<QPointer<Pointer>> copy = list;
    for (const QPointer<Pointer>& target : copy) {
        // This is checked again because an earlier receiver in the copy may have deleted this one.
        if (!target.isNull()) {
            TTKXNotifyEvent event(message);
            QCoreApplication::sendEvent(target.data(), &event);
        }
    }
}

} // namespace

// ---- Events ----

QEvent::Type ThemeEventType(int message) {
    return RegisteredType(message);
}

TTKXNotifyEvent::TTKXNotifyEvent(int message) : QEvent(ThemeEventType(message)) {}

TTKXViewTypeEvent::TTKXViewTypeEvent() : QEvent(ThemeEventType(TKX_GETVIEWTYPE)) {}

TTKXColorEvent::TTKXColorEvent() : QEvent(ThemeEventType(TKX_GETCOLOR)) {}

// The result is whatever the receiver writes into the event; a null target gives 0.
std::uint32_t GetViewType(QObject* target) {
    if (target == nullptr) {
        return 0;
    }
    TTKXViewTypeEvent event;
    QCoreApplication::sendEvent(target, &event);
    return event.Result;
}

// The fallback is used for a null target, or when no receiver marks the event handled.
TColor GetEffectiveColor(QObject* target, TColor fallback) {
    if (target == nullptr) {
        return fallback;
    }
    TTKXColorEvent event;
    QCoreApplication::sendEvent(target, &event);
    return event.Handled ? event.Result : fallback;
}

// ---- The nexus ----

TTKXNexus& TTKXNexus::Instance() {
    std::unique_ptr<TTKXNexus>& slot = NexusSlot();
    if (!slot) {
        slot.reset(new TTKXNexus());
        // The default theme is registered before it is selected. The handles are opened before
        // selection so that UpdateColors already sees StylesOpen.
        slot->RegisterTheme(&MakeTheme<TTKXDefaultTheme>, kDefaultName);
        slot->OpenStyleHandles();
        slot->SelectTheme(kDefaultName);
    }
    return *slot;
}

TTKXNexus* TTKXNexus::Existing() {
    return NexusSlot().get();
}

void TTKXNexus::Destroy() {
    NexusSlot().reset();
}

TTKXNexus::TTKXNexus() {
    // The screen flags are set before any theme exists. The application-wide filter lets
    // eventFilter see palette, theme and style notices sent to any object.
    UpdateScreenFlags();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(gui, &QGuiApplication::primaryScreenChanged, this, [this] { DisplayChanged(); });
            connect(gui, &QGuiApplication::screenAdded, this, [this] { DisplayChanged(); });
            connect(gui, &QGuiApplication::screenRemoved, this, [this] { DisplayChanged(); });
        }
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        QApplication::style() != nullptr) {
        // The current style name is recorded so that a StyleChange carrying the same style is
        // ignored later.
        lastStyleName_ = QApplication::style()->name();
    }
}

TTKXNexus::~TTKXNexus() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void TTKXNexus::RegisterTheme(TTKXThemeClass themeClass, const QString& name) {
    // Names are cut to 255 characters and duplicates are kept. CreateCurrentTheme searches from
    // the back, so the last theme registered under a name wins.
    themes_.push_back({themeClass, name.left(255)});
}

std::vector<QString> TTKXNexus::ThemeNames() const {
    std::vector<QString> names;
    names.reserve(themes_.size());
    for (const ThemeRecord& record : themes_) {
        names.push_back(record.name);
    }
    return names;
}

void TTKXNexus::SelectTheme(const QString& name) {
    CreateCurrentTheme(name);
    // The toolbar colours depend on whether the theme paints with the visual styles; components hear of
    // it only when that changed them.
    UpdateColors(true);
}

void TTKXNexus::CreateCurrentTheme(const QString& name) {
    if (themes_.empty()) {
        return;
    }
    // Matching ignores case, so "default" finds "Default". An unknown name falls back to the first
    // registered theme.
    const ThemeRecord* chosen = &themes_.front();
    for (auto record = themes_.rbegin(); record != themes_.rend(); ++record) {
        if (record->name.compare(name, Qt::CaseInsensitive) == 0) {
            chosen = &*record;
            break;
        }
    }
    // Make and set up the new theme while the old one still paints: a theme that fails leaves the old
    // one current rather than none.
    std::unique_ptr<TTKXTheme> created;
    try {
        created = chosen->themeClass();
        created->SetName(chosen->name);
        created->Setup();
    } catch (const std::exception& error) {
        DebOutObjFmt("TTKXNexus", "SelectTheme", "theme \"%s\" failed: %s", chosen->name.toUtf8().constData(),
                     error.what());
        return;
    }
    RebuildDrawingResources();
    // The old theme is replaced only after the new one set up without throwing. themeName_
    // therefore names the theme that is actually current.
    theme_ = std::move(created);
    themeName_ = chosen->name;

    // Every notice goes out after the new theme is current, in this order: toolbars hear CHANGING,
    // components hear SWITCHED, then toolbars hear CHANGED.
    DropDead(toolbars_);
    DropDead(notifies_);
    SendToAll(toolbars_, TKX_THEMECHANGING);
    SendToAll(notifies_, TKX_THEMESWITCHED);
    SendToAll(toolbars_, TKX_THEMECHANGED);
}

void TTKXNexus::SetEnableXPStyles(bool enable) {
    if (enable == enableXPStyles_) {
        return;
    }
    enableXPStyles_ = enable;
    // The handles are reopened so StylesOpen reflects the new setting before the theme is
    // recreated.
    CloseStyleHandles();
    OpenStyleHandles();
    ReselectAfterSystemChange();
}

void TTKXNexus::SetFlatMenuStyle(TFlatMenuStyle style) {
    if (style == flatMenuStyle_) {
        return;
    }
    flatMenuStyle_ = style;
    ReselectAfterSystemChange();
}

// This returns null when styles are disabled, when there is no QApplication, or when theming is
// inactive.
const TThemeData* TTKXNexus::StyleHandle(TThemedElement element) const {
    if (!shared_.StylesOpen || !styles_) {
        return nullptr;
    }
    return styles_->ThemeHandle(element);
}

void TTKXNexus::AddToolbar(QWidget* toolbar) {
    // Registering the same toolbar twice keeps one entry. Removal erases every matching entry.
    if (std::find(toolbars_.begin(), toolbars_.end(), toolbar) == toolbars_.end()) {
        toolbars_.emplace_back(toolbar);
    }
}

void TTKXNexus::RemoveToolbar(QWidget* toolbar) {
    toolbars_.erase(std::remove(toolbars_.begin(), toolbars_.end(), toolbar), toolbars_.end());
}

void TTKXNexus::AddNotifies(QObject* component) {
    if (std::find(notifies_.begin(), notifies_.end(), component) == notifies_.end()) {
        notifies_.emplace_back(component);
    }
}

void TTKXNexus::RemoveNotifies(QObject* component) {
    notifies_.erase(std::remove(notifies_.begin(), notifies_.end(), component), notifies_.end());
}

void TTKXNexus::SystemColorsChanged() {
    UpdateScreenFlags();
    ReselectAfterSystemChange();
}

void TTKXNexus::DisplayChanged() {
    UpdateScreenFlags();
    ReselectAfterSystemChange();
}

void TTKXNexus::StyleChanged() {
    CloseStyleHandles();
    OpenStyleHandles();
    UpdateScreenFlags();
    ReselectAfterSystemChange();
}

void TTKXNexus::SetScreenDepthForTest(int bitsPerPixel) {
    ScreenDepthOverride() = bitsPerPixel;
}

bool TTKXNexus::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Palette changes are counted only when sent to the application object, not to each widget.
    if (type == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        SystemColorsChanged();
    } else if (type == QEvent::ThemeChange && !themeChangePending_) {
        // The platform theme's notice reaches every window: answer it once, after they all had it.
        themeChangePending_ = true;
        // The queued call runs after the current burst of ThemeChange events. The pending flag
        // makes all of them yield one StyleChanged.
        QMetaObject::invokeMethod(
            this,
            [this] {
                themeChangePending_ = false;
                StyleChanged();
            },
            Qt::QueuedConnection);
    } else if (type == QEvent::StyleChange &&
               qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
               QApplication::style() != nullptr && QApplication::style()->name() != lastStyleName_) {
        // Qt tells every widget about a new application style; the first notice is enough.
        lastStyleName_ = QApplication::style()->name();
        StyleChanged();
    }
    // The filter always returns false, so every event still reaches its target.
    return false;
}

void TTKXNexus::ReselectAfterSystemChange() {
    // Made anew, and the colours follow the system even when the theme could not be made again.
    CreateCurrentTheme(themeName_);
    UpdateColors();
}

void TTKXNexus::UpdateScreenFlags() {
    // A depth below 12 bits counts as low colour: 8-bit does, 16-bit does not.
    shared_.LowColor = CurrentScreenDepth() < 12;
    // Only the RGB bytes are compared, so any face colour with all three at 255 counts as white.
    shared_.WhiteFace = (ResolveColor(clBtnFace) & 0xFFFFFFU) == 0xFFFFFFU;
    shared_.LowColorOrWhite = shared_.LowColor || shared_.WhiteFace;
}

void TTKXNexus::OpenStyleHandles() {
    if (!enableXPStyles_ || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        shared_.StylesOpen = false;
        return;
    }
    styles_ = std::make_unique<TThemeServices>();
    shared_.StylesOpen = styles_->ThemingActive();
}

void TTKXNexus::CloseStyleHandles() {
    styles_.reset();
    shared_.StylesOpen = false;
}

void TTKXNexus::UpdateColors(bool onlyWhenChanged) {
    // The snapshot is taken after any screen-flag update, so the comparison below only sees what
    // this call changed.
    const TTKXSharedColors before = shared_;
    shared_.ToolbarColor = clBtnFace;
    shared_.ToolbarTextColor = clBtnText;
    const TThemeData* toolbarStyle = StyleHandle(TThemedElement::teToolBar);
    if (toolbarStyle != nullptr && theme_ && theme_->BooleanMetric(tbm::UsesVisualStyles)) {
        // The style fills toolbars with the window colour of the application's palette.
        const QPalette palette = QApplication::palette();
        shared_.ToolbarColor = FromQColor(palette.color(QPalette::Window));
        shared_.ToolbarTextColor = FromQColor(palette.color(QPalette::WindowText));
    }
    // With system flat menus on, FlatMenus holds unless the style is fmsDisable; with them off,
    // only fmsEnable turns it on. For example, system flat off plus fmsEnable gives pop-ups
    // clWindow and clWindowText.
    const bool systemFlat = KitSettings().FlatMenusOn();
    if (systemFlat) {
        shared_.FlatMenus = flatMenuStyle_ != fmsDisable;
        // Non-flat pop-ups under system flat menus take the toolbar colours computed above.
        shared_.PopupColor = shared_.FlatMenus ? clMenu : shared_.ToolbarColor;
        shared_.PopupTextColor = shared_.FlatMenus ? clMenuText : shared_.ToolbarTextColor;
    } else {
        shared_.FlatMenus = flatMenuStyle_ == fmsEnable;
        shared_.PopupColor = shared_.FlatMenus ? clWindow : clMenu;
        shared_.PopupTextColor = shared_.FlatMenus ? clWindowText : clMenuText;
    }
    // SelectTheme passes true, so switching between themes with identical colours sends no
    // TKX_COLORSCHANGED.
    if (onlyWhenChanged && shared_ == before) {
        return;
    }
    DropDead(notifies_);
    SendToAll(notifies_, TKX_COLORSCHANGED);
}

// ---- The unit's interface ----

void RegisterTheme(TTKXThemeClass themeClass, const QString& name) {
    // Each free function goes through Instance, so the first call to any of them creates the nexus
    // and its default theme.
    TTKXNexus::Instance().RegisterTheme(themeClass, name);
}

void SelectCurrentTheme(const QString& name) {
    TTKXNexus::Instance().SelectTheme(name);
}

QString CurrentThemeName() {
    return TTKXNexus::Instance().CurrentThemeName();
}

TTKXTheme& CurrentTheme() {
    return TTKXNexus::Instance().CurrentTheme();
}

const TTKXSharedColors& KitShared() {
    return TTKXNexus::Instance().Shared();
}

} // namespace quarn
