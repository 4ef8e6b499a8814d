#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace quarn {

// Gives the activation back to a window when a dialog opened from it closes. The window manager
// activates the closed dialog's parent, which need not be the window the dialog came from: a dialog
// opened from the settings window with the main window as its parent would leave the keys with the main
// window behind the settings. Dialogs opened from such a dialog hand back to it in turn.
class TAktivierungZurueck : public QObject {
public:
    explicit TAktivierungZurueck(QWidget& fenster);
    ~TAktivierungZurueck() override;
    TAktivierungZurueck(const TAktivierungZurueck&) = delete;
    TAktivierungZurueck& operator=(const TAktivierungZurueck&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window itself or a dialog opened from it, directly or through another.
    bool VonHier(const QWidget* fenster) const;
    void Gezeigt(QWidget& dialog);
    void Verborgen(QWidget& dialog);

    QWidget& fenster_;
    // Each dialog opened from here with the window it was opened from.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> geoeffnet_;
};

} // namespace quarn
