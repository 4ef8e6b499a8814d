// The dialog that asks for a new station's call sign.
#include "ui/stationen/StationenDatenbankEditDlg.h"

#include "foundation/DlgMessageU.h"
#include "platform/Codepage.h"
#include "ui/stationen/StationenRegeln.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

// "Ok" starts disabled and is enabled only while Rufzeichen yields a call. As the default button,
// it is pressed by Enter.
TStationenDatenbankEditDlg::TStationenDatenbankEditDlg(QWidget* owner) : TFormKio(owner) {
    setObjectName("StationenDatenbankEditDlg");
    setWindowTitle(Tr("Neues Rufzeichen..."));
    auto* gruppe = new QGroupBox(Tr("Rufzeichen"), this);
    rufzeichenEdit_ = new QLineEdit(gruppe);
    rufzeichenEdit_->setObjectName("RufzeichenEdit");
    auto* gruppeLayout = new QVBoxLayout(gruppe);
    gruppeLayout->addWidget(rufzeichenEdit_);

    okButton_ = new QPushButton(Tr("Ok"), this);
    okButton_->setObjectName("OkButton");
    okButton_->setDefault(true);
    auto* abbrechen = new QPushButton(Tr("Abbrechen"), this);
    abbrechen->setObjectName("AbbrechenButton");
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(rufzeichenEdit_, &QLineEdit::textChanged, this,
            [this] { okButton_->setEnabled(Rufzeichen().has_value()); });
    okButton_->setEnabled(false);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(okButton_);
    knoepfe->addWidget(abbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gruppe);
    layout->addLayout(knoepfe);
    setMinimumWidth(260);
    Loaded();
    GroesseFestlegen();
}

// The call is checked again, so a blank input never closes the dialog. The anlegen_ callback then
// gets the normalized call. A non-empty reason is shown, focus returns to the edit with the input
// kept, and the dialog stays open.
void TStationenDatenbankEditDlg::accept() {
    const std::optional<std::string> call = Rufzeichen();
    if (!call) {
        return;
    }
    if (anlegen_) {
        if (const QString grund = anlegen_(*call); !grund.isEmpty()) {
            TDlgMessage::Run(
                Tr("Stationen-Datenbank"),
                Tr("Die Station \"%1\" kann nicht angelegt werden.").arg(Cp1252ToQString(*call)) + '\n' +
                    grund,
                mbOK, this);
            rufzeichenEdit_->setFocus();
            return;
        }
    }
    TFormKio::accept();
}

// The normalizing is done by NeuesRufzeichen on the edit's current text.
std::optional<std::string> TStationenDatenbankEditDlg::Rufzeichen() const {
    return NeuesRufzeichen(rufzeichenEdit_->text());
}

} // namespace quarn
