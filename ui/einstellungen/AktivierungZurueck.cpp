#include "ui/einstellungen/AktivierungZurueck.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace quarn {

namespace {

// A window that takes the activation when shown: pop-ups, tool and hint windows never do.
bool IstDialog(const QWidget& widget) {
    const Qt::WindowType typ = widget.windowType();
    return widget.isWindow() && (typ == Qt::Dialog || typ == Qt::Window) &&
           !widget.testAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace

TAktivierungZurueck::TAktivierungZurueck(QWidget& fenster) : fenster_(fenster) {
    qApp->installEventFilter(this);
}

TAktivierungZurueck::~TAktivierungZurueck() {
    qApp->removeEventFilter(this);
}

bool TAktivierungZurueck::VonHier(const QWidget* fenster) const {
    if (fenster == &fenster_) {
        return true;
    }
    return std::any_of(geoeffnet_.begin(), geoeffnet_.end(),
                       [fenster](const auto& eintrag) { return eintrag.first == fenster; });
}

bool TAktivierungZurueck::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type typ = event->type();
    if ((typ == QEvent::Show || typ == QEvent::Hide) && watched->isWidgetType() && watched != &fenster_) {
        auto& widget = static_cast<QWidget&>(*watched);
        if (IstDialog(widget)) {
            if (typ == QEvent::Show) {
                Gezeigt(widget);
            } else {
                Verborgen(widget);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TAktivierungZurueck::Gezeigt(QWidget& dialog) {
    // Opened from here when what was active as it came up is ours.
    if (VonHier(&dialog) || !VonHier(QApplication::activeWindow())) {
        return;
    }
    geoeffnet_.emplace_back(&dialog, QApplication::activeWindow());
}

void TAktivierungZurueck::Verborgen(QWidget& dialog) {
    const auto eintrag = std::find_if(geoeffnet_.begin(), geoeffnet_.end(),
                                      [&dialog](const auto& e) { return e.first == &dialog; });
    if (eintrag == geoeffnet_.end()) {
        return;
    }
    const QPointer<QWidget> zurueck = eintrag->second;
    // A dialog that goes while the operator works in another window of the program or elsewhere keeps
    // out of the way; one that goes while the activation is with it, or with the window it came from,
    // hands it back.
    const QWidget* aktiv = QApplication::activeWindow();
    const bool zurueckgeben = aktiv == nullptr || VonHier(aktiv);
    geoeffnet_.erase(eintrag);
    // Forgotten entries of dialogs that went without a hide.
    std::erase_if(geoeffnet_, [](const auto& e) { return e.first.isNull() || e.second.isNull(); });
    if (zurueck && zurueckgeben) {
        // Once the dialog has gone: while it goes, its modality still holds the window back, and an
        // activation of the dialog still on its way is overtaken.
        QMetaObject::invokeMethod(
            zurueck,
            [zurueck] {
                if (zurueck->isVisible()) {
                    zurueck->activateWindow();
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace quarn
