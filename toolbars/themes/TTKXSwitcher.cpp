/*
 * Wraps the process-wide theme notifier in a per-form object. Each switcher registers itself with
 * the nexus when constructed and unregisters when destroyed, and a file-local counter tracks how
 * many are alive. The theme and style getters and setters forward to the nexus's shared state, so
 * every switcher reads and writes the same values. Theme notifications arrive as custom events and
 * are passed on to the optional callbacks.
 */
#include "toolbars/themes/TTKXSwitcher.h"

namespace quarn {

namespace {

// The constructor raises this and the destructor lowers it, so LiveCount reports the switchers
// that exist right now.
int liveSwitchers = 0;

} // namespace

TTKXSwitcher::TTKXSwitcher(QObject* parent) : QObject(parent) {
    ++liveSwitchers;
    TTKXNexus::Instance().AddNotifies(this);
}

TTKXSwitcher::~TTKXSwitcher() {
    TTKXNexus::Instance().RemoveNotifies(this);
    --liveSwitchers;
}

int TTKXSwitcher::LiveCount() {
    return liveSwitchers;
}

QString TTKXSwitcher::Theme() const {
    return CurrentThemeName();
}

void TTKXSwitcher::SetTheme(const QString& name) {
    SelectCurrentTheme(name);
}

bool TTKXSwitcher::EnableXPStyles() const {
    return TTKXNexus::Instance().EnableXPStyles();
}

void TTKXSwitcher::SetEnableXPStyles(bool value) {
    TTKXNexus& nexus = TTKXNexus::Instance();
    // The nexus setter runs only when the value really changes, so setting the current value again
    // does nothing.
    if (nexus.EnableXPStyles() != value)
        nexus.SetEnableXPStyles(value);
}

TFlatMenuStyle TTKXSwitcher::FlatMenuStyle() const {
    return TTKXNexus::Instance().FlatMenuStyle();
}

void TTKXSwitcher::SetFlatMenuStyle(TFlatMenuStyle value) {
    TTKXNexus::Instance().SetFlatMenuStyle(value);
}

bool TTKXSwitcher::event(QEvent* event) {
    // Both theme events are consumed even when no callback is set, so they never reach
    // QObject::event.
    if (event->type() == ThemeEventType(TKX_THEMESWITCHED)) {
        if (OnThemeChange)
            OnThemeChange(this);
        return true;
    }
    if (event->type() == ThemeEventType(TKX_COLORSCHANGED)) {
        if (OnSysColorChange)
            OnSysColorChange(this);
        return true;
    }
    return QObject::event(event);
}

} // namespace quarn
