#pragma once

#include "toolbars/themes/TTKXNexus.h"

#include <QObject>
#include <QString>
#include <functional>

namespace quarn {

// The component through which a form picks the current theme by name and hears of theme and colour
// changes. Every switcher writes the same process-wide settings of the theme notifier.
class TTKXSwitcher : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTKXSwitcher* sender)>;

    explicit TTKXSwitcher(QObject* parent = nullptr);
    ~TTKXSwitcher() override;

    // The current theme's name; an unknown name selects "Default".
    QString Theme() const;
    void SetTheme(const QString& name);
    bool EnableXPStyles() const;
    void SetEnableXPStyles(bool value);
    TFlatMenuStyle FlatMenuStyle() const;
    void SetFlatMenuStyle(TFlatMenuStyle value);

    // After the theme changed.
    TNotifyEvent OnThemeChange;
    // After the shared colours changed.
    TNotifyEvent OnSysColorChange;

    // How many switchers live.
    static int LiveCount();

protected:
    bool event(QEvent* event) override;
};

} // namespace quarn
