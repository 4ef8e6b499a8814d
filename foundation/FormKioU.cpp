/*
 * Fits the program's dialogs to the desktop. It picks a dialog font family from the machine's font
 * substitutes, and it works out how wide a window must be to show its whole title, raising the
 * window's minimum width to match. TFormKio applies both once in Loaded(), and keeps room for the
 * title again on each title change.
 */
#include "foundation/FormKioU.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <algorithm>

namespace quarn {
namespace {

constexpr const char* kFontSubstitutes = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
constexpr const char* kShellDlg2 = "MS Shell Dlg 2";

} // namespace

QString ChooseDialogFontFamily(const QString& family, const RegistryStore& store) {
    // Without a substitute entry of that name, every family passes through unchanged.
    if (!store.ValueType(Hive::LocalMachine, kFontSubstitutes, kShellDlg2)) {
        return family;
    }
    if (family.compare("MS Shell Dlg", Qt::CaseInsensitive) == 0 ||
        family.compare("MS Sans Serif", Qt::CaseInsensitive) == 0) {
        return kShellDlg2;
    }
    return family;
}

void ApplyDialogFont(QWidget& form, const RegistryStore& store) {
    const QString family = ChooseDialogFontFamily(form.font().family(), store);
    if (family != form.font().family()) {
        QFont font = form.font();
        font.setFamily(family);
        form.setFont(font);
    }
}

int TitelBreite(const QWidget& fenster) {
    if (!fenster.isWindow() || fenster.windowFlags().testFlag(Qt::FramelessWindowHint) ||
        fenster.windowTitle().isEmpty()) {
        return 0;
    }
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and three buttons, each about as wide as the bar is high, the gaps between them and the
    // frame's edges; a window manager may draw its title a little larger than the application font.
    const int knopf = metrics.height() + 8;
    // Title width gets a tenth added as margin. For example, a font height of 16 gives knopf = 24,
    // and a title advance of 200 gives 220 + 120 + 16 = 356.
    return metrics.horizontalAdvance(fenster.windowTitle()) * 11 / 10 + 5 * knopf + 16;
}

void TitelPlatzSichern(QWidget& fenster) {
    const int breite = TitelBreite(fenster);
    if (breite <= fenster.minimumWidth()) {
        return;
    }
    // A fixed-width window (minimum equal to maximum) stays fixed at the new width. Otherwise the
    // maximum is raised only when it falls below the new minimum.
    const bool fest = fenster.minimumWidth() == fenster.maximumWidth();
    fenster.setMinimumWidth(breite);
    if (fest || fenster.maximumWidth() < breite) {
        fenster.setMaximumWidth(breite);
    }
}

TFormKio::TFormKio(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {}

void TFormKio::Loaded() {
    ApplyDialogFont(*this);
    TitelPlatzSichern(*this);
}

void TFormKio::GroesseFestlegen() {
    const int breite = std::max(sizeHint().width(), TitelBreite(*this));
    // The height is asked at the chosen width, so content that wraps gets the height it needs
    // there.
    const int hoehe = std::max(sizeHint().height(), hasHeightForWidth() ? heightForWidth(breite) : 0);
    setFixedSize(breite, hoehe);
}

void TFormKio::changeEvent(QEvent* event) {
    // The base class handles the event first; only a title change can alter the width needed.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        TitelPlatzSichern(*this);
    }
}

} // namespace quarn
