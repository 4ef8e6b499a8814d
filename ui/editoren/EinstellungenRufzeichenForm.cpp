/*
 * Builds the modal dialog for one own call sign: a line edit, sixteen SSID check boxes, Alle/Keine
 * and OK/Abbrechen. Every text edit or box toggle reruns OkPruefen, which enables OK only when
 * RufzeichenEingabe accepts the Cp1252 text together with the checked boxes. Zeigen loads a
 * TMyCall into the widgets. accept checks Einwand and then the host's Annehmen on a scratch call.
 * Run copies the entry into the caller's call only after the dialog was accepted.
 */
#include "ui/editoren/EinstellungenRufzeichenForm.h"

#include "foundation/DlgMessageU.h"
#include "foundation/ZielPfad.h"
#include "platform/Codepage.h"
#include "stations/MyCallsU.h"
#include "ui/BefehlConnectU.h"
#include "ui/editoren/RufzeichenRegel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

TEinstellungenRufzeichenForm::TEinstellungenRufzeichenForm(QWidget* owner) : TFormKio(owner) {
    setWindowTitle(Tr("Eigenes Rufzeichen"));
    rufzeichenEdit_ = new QLineEdit(this);
    rufzeichenEdit_->setObjectName(QStringLiteral("RufzeichenEdit"));
    auto* rufzeichenLabel = new QLabel(Tr("Rufzeichen"), this);
    rufzeichenLabel->setBuddy(rufzeichenEdit_);

    ssidPanel_ = new QGroupBox(Tr("SSIDs"), this);
    ssidPanel_->setObjectName(QStringLiteral("SsidPanel"));
    auto* ssidLayout = new QGridLayout(ssidPanel_);
    // The boxes are laid out in two rows of eight, so SSID 11 lands at row 1, column 3. One-digit
    // SSIDs get two leading spaces ("  -5" against "-12").
    for (int ssid = 0; ssid < 16; ++ssid) {
        const QString caption =
            ssid < 10 ? QStringLiteral("  -%1").arg(ssid) : QStringLiteral("-%1").arg(ssid);
        auto* box = new QCheckBox(caption, ssidPanel_);
        box->setProperty("tag", ssid);
        ssidLayout->addWidget(box, ssid / 8, ssid % 8);
        // Angekreuzt, Zeigen, SsidBox and the Alle/Keine lambdas dereference every entry of
        // boxes_, so all sixteen must exist before any of them runs.
        boxes_[static_cast<std::size_t>(ssid)] = box;
        connect(box, &QCheckBox::toggled, this, &TEinstellungenRufzeichenForm::OkPruefen);
    }
    alleButton_ = new QPushButton(Tr("&Alle"), this);
    keineButton_ = new QPushButton(Tr("&Keine"), this);
    okButton_ = new QPushButton(Tr("OK"), this);
    okButton_->setDefault(true);
    auto* abbrechenButton = new QPushButton(Tr("Abbrechen"), this);

    auto* editLayout = new QHBoxLayout;
    editLayout->addWidget(rufzeichenLabel);
    editLayout->addWidget(rufzeichenEdit_, 1);
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->addWidget(alleButton_);
    buttonLayout->addWidget(keineButton_);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(okButton_);
    buttonLayout->addWidget(abbrechenButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(editLayout);
    layout->addWidget(ssidPanel_);
    layout->addLayout(buttonLayout);

    connect(rufzeichenEdit_, &QLineEdit::textChanged, this, &TEinstellungenRufzeichenForm::TextGeaendert);
    connect(alleButton_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : boxes_) {
            box->setChecked(true);
        }
    });
    connect(keineButton_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : boxes_) {
            box->setChecked(false);
        }
    });
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(abbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
    Loaded();
    GroesseFestlegen();
    // This comes last because OkPruefen reads the edit and every box, so OK starts in the state
    // that matches the empty field.
    OkPruefen();
}

std::array<bool, 16> TEinstellungenRufzeichenForm::Angekreuzt() const {
    std::array<bool, 16> checked{};
    for (std::size_t ssid = 0; ssid < boxes_.size(); ++ssid) {
        checked[ssid] = boxes_[ssid]->isChecked();
    }
    return checked;
}

void TEinstellungenRufzeichenForm::TextGeaendert() {
    // The field holds upper case only, as the call is stored.
    const QString upper = rufzeichenEdit_->text().toUpper();
    if (upper != rufzeichenEdit_->text()) {
        // setText moves the cursor to the end, so the position is saved and restored. The blocker
        // keeps this setText from firing textChanged and re-entering this slot.
        const int cursor = rufzeichenEdit_->cursorPosition();
        const QSignalBlocker blocker(rufzeichenEdit_);
        rufzeichenEdit_->setText(upper);
        rufzeichenEdit_->setCursorPosition(cursor);
    }
    // Any '-' in the text, as in "DL1ABC-7", disables the SSID panel and both bulk buttons. The
    // boxes keep their checked state.
    const bool ssidsWaehlbar = !upper.contains(QLatin1Char('-'));
    ssidPanel_->setEnabled(ssidsWaehlbar);
    alleButton_->setEnabled(ssidsWaehlbar);
    keineButton_->setEnabled(ssidsWaehlbar);
    OkPruefen();
}

void TEinstellungenRufzeichenForm::OkPruefen() {
    okButton_->setEnabled(
        RufzeichenEingabe(QStringToCp1252(rufzeichenEdit_->text()), Angekreuzt()).has_value());
}

void TEinstellungenRufzeichenForm::Zeigen(const TMyCall& call) {
    // All boxes are cleared first, so none from an earlier call stay checked. Each stored SSID is
    // used as an index into boxes_, so it must lie in 0..15.
    for (QCheckBox* box : boxes_) {
        box->setChecked(false);
    }
    for (int ssid : call.GetSSIDs()) {
        boxes_[static_cast<std::size_t>(ssid)]->setChecked(true);
    }
    rufzeichenEdit_->setText(Cp1252ToQString(call.GetCall()));
    // Called explicitly because setText emits no textChanged when the text is unchanged. Without
    // this, the panel state and OK would not follow the newly set boxes.
    TextGeaendert();
}

QString TEinstellungenRufzeichenForm::Einwand() const {
    // An entry that RufzeichenEingabe rejects has no objection here. OK is disabled for it, and
    // Uebernehmen refuses it on its own.
    const auto eingabe = RufzeichenEingabe(QStringToCp1252(rufzeichenEdit_->text()), Angekreuzt());
    // The connect dialog's rule: what it would refuse as a destination cannot be our own call either.
    return eingabe ? PfadFehlertext(PfadPruefen(eingabe->call)) : QString();
}

bool TEinstellungenRufzeichenForm::Uebernehmen(TMyCall& call) const {
    // The entry is parsed again from the widgets rather than cached. The call is changed only when
    // both the parse and Einwand pass.
    const auto eingabe = RufzeichenEingabe(QStringToCp1252(rufzeichenEdit_->text()), Angekreuzt());
    if (!eingabe || !Einwand().isEmpty()) {
        return false;
    }
    call.SetCall(eingabe->call);
    call.SetSSIDs(eingabe->ssids);
    return true;
}

void TEinstellungenRufzeichenForm::accept() {
    if (const QString einwand = Einwand(); !einwand.isEmpty()) {
        TDlgMessage::Run(windowTitle(), einwand, mbOK, this);
        rufzeichenEdit_->setFocus();
        return;
    }
    // The entry goes into a scratch call first, so Annehmen can refuse it without touching the
    // caller's call. Any refusal returns and keeps the dialog open.
    TMyCall probe;
    if (!Uebernehmen(probe) || !Annehmen(probe)) {
        return;
    }
    TFormKio::accept();
}

bool TEinstellungenRufzeichenForm::Run(TMyCall& call) {
    Zeigen(call);
    // The && short-circuits: after Abbrechen, Uebernehmen never runs and the call stays untouched.
    return exec() == QDialog::Accepted && Uebernehmen(call);
}

} // namespace quarn
