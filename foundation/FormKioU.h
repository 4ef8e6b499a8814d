#pragma once

#include "platform/Registry.h"

#include <QDialog>
#include <QString>

namespace quarn {

// The dialog-font choice every form makes once it is built: when the machine's font substitutes name
// "MS Shell Dlg 2", a form font "MS Shell Dlg" or "MS Sans Serif" becomes "MS Shell Dlg 2"; otherwise
// the family stays as it is.
QString ChooseDialogFontFamily(const QString& family, const RegistryStore& store = RegistryStore::Instance());
void ApplyDialogFont(QWidget& form, const RegistryStore& store = RegistryStore::Instance());

// The least width at which a window manager's title bar shows the window's whole title beside its icon
// and buttons (drawn in the bold application font, as window managers do); 0 without a title bar.
int TitelBreite(const QWidget& fenster);
// Raises the window's minimum width to TitelBreite; never lowers it.
void TitelPlatzSichern(QWidget& fenster);

// Base of the program's forms. Each keeps room for its title, whatever it is set to. A derived form calls
// Loaded() at the end of its constructor, when its controls and font are set.
class TFormKio : public QDialog {
public:
    explicit TFormKio(QWidget* owner = nullptr, Qt::WindowFlags flags = {});

protected:
    void Loaded();
    // For a form whose content never needs more room: its size is fixed to what its layout asks (and its
    // title needs), so the window manager offers no resizing and adds no grip strip under its buttons.
    // Called after Loaded().
    void GroesseFestlegen();
    void changeEvent(QEvent* event) override;
};

} // namespace quarn
