/*
 * Builds the command pop-up's four buttons and wires each to its TBefehlAktionen callback. Connect
 * and remote first mark that a window follows, close the pop-up and then run their action.
 * Disconnect runs its action before closing. done, which every close passes through, reports
 * zurueck only when no window was marked, so the owner gets at most one of the two notices per
 * close. Typed letters click the buttons, so keys and clicks take the same path.
 */
#include "ui/BefehlU.h"

#include "ui/BefehlRemoteU.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

TDlgBefehl::TDlgBefehl(TBefehlAktionen aktionen, QWidget* owner)
    : TFormKio(owner), aktionen_(std::move(aktionen)) {
    setWindowTitle(Tr("Befehl"));
    connectBtn_ = new QPushButton(Tr("Verbinden (&C)"), this);
    connectBtn_->setObjectName("ConnectBtn");
    disconnectBtn_ = new QPushButton(Tr("Trennen (&D)"), this);
    disconnectBtn_->setObjectName("DisconnectBtn");
    remoteBtn_ = new QPushButton(Tr("&//"), this);
    remoteBtn_->setObjectName("RemoteBtn");
    remoteBtn_->setEnabled(false);
    abbruchBtn_ = new QPushButton(Tr("Abbrechen"), this);
    abbruchBtn_->setObjectName("AbbruchBtn");

    auto* layout = new QVBoxLayout(this);
    for (QPushButton* b : {connectBtn_, disconnectBtn_, remoteBtn_, abbruchBtn_}) {
        // With auto-default off, Enter does not press whichever button has the focus.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }

    connect(connectBtn_, &QPushButton::clicked, this, [this] {
        FensterFolgt();
        // Closing before the action lets the next dialog open without the pop-up beneath it.
        reject();
        if (aktionen_.verbinden)
            aktionen_.verbinden();
    });
    connect(disconnectBtn_, &QPushButton::clicked, this, [this] {
        if (aktionen_.trennen)
            aktionen_.trennen();
        reject();
    });
    connect(remoteBtn_, &QPushButton::clicked, this, [this] {
        FensterFolgt();
        reject();
        if (aktionen_.fernsteuern) {
            aktionen_.fernsteuern();
            return;
        }
        // Without a callback, the remote dialog runs modal over the pop-up's owner while the
        // pop-up is already rejected.
        TDlgBefehlRemote remote(parentWidget());
        remote.exec();
    });
    connect(abbruchBtn_, &QPushButton::clicked, this, &QDialog::reject);
    Loaded();
    GroesseFestlegen();
}

void TDlgBefehl::FensterFolgt() {
    fensterFolgt_ = true;
    if (aktionen_.fensterFolgt)
        aktionen_.fensterFolgt(*this);
}

void TDlgBefehl::done(int result) {
    // fensterFolgt_ keeps zurueck away after connect or remote. isVisible keeps a done on a hidden
    // pop-up from reporting.
    if (!fensterFolgt_ && isVisible() && aktionen_.zurueck)
        aktionen_.zurueck(*this);
    TFormKio::done(result);
}

void TDlgBefehl::keyPressEvent(QKeyEvent* event) {
    // Uppercased, so "c" and "C" both connect.
    const QString text = event->text().toUpper();
    if (text == "C" || text == "V") {
        connectBtn_->click();
    } else if (text == "D" || text == "T") {
        disconnectBtn_->click();
    } else if (text == "/") {
        remoteBtn_->click();
    } else {
        TFormKio::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace quarn
