// The station window's pages: "Allgemein" and "Passwörter" filled from and stored to the station shown,
// and the hosts of the editor pages.
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/InterfacesU.h"
#include "platform/Codepage.h"
#include "stations/MyCallsU.h"
#include "stations/StationenDatenbankU.h"
#include "ui/stationen/StationenDatenbankDlg.h"
#include "ui/stationen/StationenDatenbankPasswortDlg.h"
#include "ui/stationen/StationenRegeln.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarn {
namespace {

// Tag passed to DebOutObj; it matches the one in the window's other source file.
constexpr const char* kClass = "TStationenDatenbankDlg";
// Column 0 of each password row keeps the full stream name under this role, so editing and
// removing use the stream name as stored rather than rebuild it from the shown columns.
constexpr int kStreamRolle = Qt::UserRole;

// QT_TRANSLATE_NOOP only marks the texts for translation; Tr translates them when the combo is
// filled. Their order is the combo's row order, which FirewallAnzeige and RegelAusAuswahl work
// with.
const char* const kRegeln[] = {QT_TRANSLATE_NOOP("TStationenDatenbankDlg", "annehmen"),
                               QT_TRANSLATE_NOOP("TStationenDatenbankDlg", "ignorieren"),
                               QT_TRANSLATE_NOOP("TStationenDatenbankDlg", "abweisen")};

// Copies the calls of the program's own-call list. If MyCalls gives none, the result is empty.
std::vector<std::string> ProgrammRufzeichen() {
    std::vector<std::string> calls;
    if (const std::shared_ptr<TMyCalls> myCalls = MyCalls()) {
        for (const TMyCall& call : myCalls->Kopie()) {
            calls.push_back(call.GetCall());
        }
    }
    return calls;
}

} // namespace

// The widgets made here are kept in members, which Zeigen fills from the station and Speichern
// reads back.
QWidget* TStationenDatenbankDlg::AllgemeinBauen() {
    auto* seite = new QWidget;
    seite->setObjectName("AllgemeinSeite");
    nameEdit_ = new QLineEdit(seite);
    nameEdit_->setObjectName("NameEdit");
    typCombobox_ = new QComboBox(seite);
    typCombobox_->setObjectName("TypCombobox");
    for (int kind = static_cast<int>(TStationType::st_first); kind <= static_cast<int>(TStationType::st_last);
         ++kind) {
        typCombobox_->addItem(StationTypeName(kind));
    }
    notizenMemo_ = new QPlainTextEdit(seite);
    notizenMemo_->setObjectName("NotizenMemo");
    firewallCheckbox_ = new QCheckBox(Tr("Firewall"), seite);
    firewallCheckbox_->setObjectName("FirewallCheckbox");
    firewallLabel_ = new QLabel(Tr("Ankommende Verbindungen:"), seite);
    firewallCombobox_ = new QComboBox(seite);
    firewallCombobox_->setObjectName("FirewallCombobox");
    for (const char* regel : kRegeln) {
        firewallCombobox_->addItem(Tr(regel));
    }
    firewallLabel_->setBuddy(firewallCombobox_);
    // clicked fires only on user clicks, not on the setChecked in Zeigen, so FirewallGeklickt runs
    // only when the user toggles the box.
    connect(firewallCheckbox_, &QCheckBox::clicked, this,
            [this](bool checked) { FirewallGeklickt(checked); });

    auto* nameLabel = new QLabel(Tr("&Name"), seite);
    nameLabel->setBuddy(nameEdit_);
    auto* typLabel = new QLabel(Tr("&Typ"), seite);
    typLabel->setBuddy(typCombobox_);
    auto* notizenLabel = new QLabel(Tr("Notizen"), seite);
    auto* felder = new QGridLayout;
    felder->addWidget(nameLabel, 0, 0);
    felder->addWidget(nameEdit_, 0, 1);
    felder->addWidget(typLabel, 1, 0);
    felder->addWidget(typCombobox_, 1, 1);
    auto* firewallZeile = new QHBoxLayout;
    firewallZeile->addWidget(firewallCheckbox_);
    firewallZeile->addSpacing(12);
    firewallZeile->addWidget(firewallLabel_);
    firewallZeile->addWidget(firewallCombobox_, 1);
    auto* layout = new QVBoxLayout(seite);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(felder);
    layout->addWidget(notizenLabel);
    layout->addWidget(notizenMemo_, 1);
    layout->addLayout(firewallZeile);
    return seite;
}

QWidget* TStationenDatenbankDlg::PasswoerterBauen() {
    auto* seite = new QWidget;
    seite->setObjectName("PasswoerterSeite");
    passwortListview_ = new QTreeWidget(seite);
    passwortListview_->setObjectName("PasswortListview");
    passwortListview_->setRootIsDecorated(false);
    passwortListview_->setUniformRowHeights(true);
    passwortListview_->setHeaderLabels({Tr("Eigenes Rufzeichen"), Tr("Benutzer/Sysop"), Tr("Verfahren")});
    passwortListview_->header()->setStretchLastSection(true);
    passwortListview_->setColumnWidth(0, 130);
    passwortListview_->setColumnWidth(1, 110);
    // A double-click edits the row clicked, which is then the current item that PasswortBearbeiten
    // reads.
    connect(passwortListview_, &QTreeWidget::itemDoubleClicked, this, [this] { PasswortBearbeiten(); });

    auto* hinzufuegen = new QPushButton(Tr("Hin&zufügen"), seite);
    hinzufuegen->setObjectName("PasswortHinzufuegenButton");
    auto* entfernen = new QPushButton(Tr("Ent&fernen"), seite);
    entfernen->setObjectName("PasswortEntfernenButton");
    auto* bearbeiten = new QPushButton(Tr("&Bearbeiten"), seite);
    bearbeiten->setObjectName("PasswortBearbeitenButton");
    // Enter inside the page presses none of these buttons.
    for (QPushButton* button : {hinzufuegen, entfernen, bearbeiten}) {
        button->setAutoDefault(false);
    }
    connect(hinzufuegen, &QPushButton::clicked, this, [this] { PasswortHinzufuegen(); });
    connect(entfernen, &QPushButton::clicked, this, [this] { PasswortEntfernen(); });
    connect(bearbeiten, &QPushButton::clicked, this, [this] { PasswortBearbeiten(); });
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(hinzufuegen);
    knoepfe->addWidget(entfernen);
    knoepfe->addWidget(bearbeiten);
    auto* layout = new QVBoxLayout(seite);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(passwortListview_, 1);
    layout->addLayout(knoepfe);
    return seite;
}

// Each call appends exactly one entry to editoren_, null when there is no editor, so positions in
// editoren_ follow the call order. A host without an editor stays an empty page.
QWidget* TStationenDatenbankDlg::EditorBauen(TStationenSeite slot) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    // The editor's controls sit a little in from the page's edge.
    layout->setContentsMargins(6, 3, 6, 7);
    // An empty factory yields no editor for any slot.
    std::unique_ptr<IStationenSeite> editor = umgebung_.seiten ? umgebung_.seiten(slot) : nullptr;
    if (editor && editor->Page()) {
        layout->addWidget(editor->Page());
    } else {
        // An editor without a page is dropped, so it never receives LoadStation or Apply.
        editor.reset();
    }
    editoren_.push_back(std::move(editor));
    return host;
}

// The environment's rule wins. Otherwise the settings' rule is used; without settings, the Accept
// value.
int TStationenDatenbankDlg::GlobaleRegel() const {
    if (umgebung_.globaleRegel) {
        return umgebung_.globaleRegel();
    }
    const TConfig* config = Config();
    return config ? config->GetIncomingConnects() : static_cast<int>(TIncomingConnects::Accept);
}

// All five pages take the new state first; the editor hosts without an editor are then greyed
// again. The +2 skips the Allgemein and Passwörter pages. Example: editoren_[1] empty greys
// seitenInhalt_[3].
void TStationenDatenbankDlg::SeitenAktiv(bool aktiv) {
    for (QWidget* seite : seitenInhalt_) {
        seite->setEnabled(aktiv);
    }
    // A slot without its editor stays an empty, greyed page.
    for (std::size_t slot = 0; slot < editoren_.size(); ++slot) {
        if (!editoren_[slot]) {
            seitenInhalt_[slot + 2]->setEnabled(false);
        }
    }
}

// Writes the Allgemein fields and each editor's changes into the station shown, then drops
// eintrag_. A second call before the next Zeigen therefore stores nothing. editoren_ is indexed
// here by the slot's enum value, which must match the order EditorBauen was called in.
void TStationenDatenbankDlg::Speichern() {
    if (!eintrag_) {
        return;
    }
    eintrag_->SetName(QStringToCp1252(nameEdit_->text()));
    eintrag_->SetNotizen(NotizenZumSpeichern(notizenMemo_->toPlainText()));
    eintrag_->SetTyp(TypAusAuswahl(typCombobox_->currentIndex()));
    eintrag_->SetFirewall(RegelAusAuswahl(firewallCheckbox_->isChecked(), firewallCombobox_->currentIndex()));
    for (const TStationenSeite slot :
         {TStationenSeite::Klaenge, TStationenSeite::Texte, TStationenSeite::Fernsteuerung}) {
        if (const auto& editor = editoren_[static_cast<std::size_t>(slot)]) {
            editor->Apply();
        }
    }
    // Releases this window's reference to the entry; Zeigen fetches a fresh one.
    eintrag_.reset();
}

// Fetches the entry anew on every call, so each display reads the database's current values. A
// station that is gone keeps its call in gezeigt_ and the header, but its fields are cleared and
// its pages greyed.
void TStationenDatenbankDlg::Zeigen(const std::string& call) {
    eintrag_.reset();
    gezeigt_ = call;
    kopf_->setText(Tr("Einstellungen für %1:").arg(Cp1252ToQString(call)));
    eintrag_ = datenbank_.GetEintrag(call);
    if (!eintrag_) {
        // Gone since the list was made: nothing to fill from, and nothing is stored for it.
        Piepen();
        DebOutObj(kClass, "RufzeichenListViewSelectItem", "Fehler.");
        nameEdit_->clear();
        notizenMemo_->clear();
        passwortListview_->clear();
        SeitenAktiv(false);
        return;
    }
    SeitenAktiv(true);
    nameEdit_->setText(Cp1252ToQString(eintrag_->GetName()));
    notizenMemo_->setPlainText(NotizenZumZeigen(eintrag_->GetNotizen()));
    typCombobox_->setCurrentIndex(static_cast<int>(TypAusAuswahl(static_cast<int>(eintrag_->GetTyp()))));
    // FirewallAnzeige takes the station's rule and the global rule. It returns whether the station
    // has its own rule and which combo row to show.
    const TFirewallAnzeige anzeige = FirewallAnzeige(eintrag_->GetFirewall(), GlobaleRegel());
    firewallCheckbox_->setChecked(anzeige.eigeneRegel);
    firewallLabel_->setEnabled(anzeige.eigeneRegel);
    firewallCombobox_->setEnabled(anzeige.eigeneRegel);
    firewallCombobox_->setCurrentIndex(anzeige.zeile);
    // Every editor present loads the same call, so all pages show one station.
    for (const auto& editor : editoren_) {
        if (editor) {
            editor->LoadStation(call);
        }
    }
    PasswoerterFuellen();
}

// Checking the box only enables the combo and shows a row; the station's rule is written by
// Speichern through RegelAusAuswahl. Unchecking writes None to the entry at once and shows the row
// FirewallAnzeige gives for None.
void TStationenDatenbankDlg::FirewallGeklickt(bool checked) {
    firewallLabel_->setEnabled(checked);
    firewallCombobox_->setEnabled(checked);
    if (checked) {
        const TIncomingConnects rule = eintrag_ ? eintrag_->GetFirewall() : TIncomingConnects::None;
        firewallCombobox_->setCurrentIndex(FirewallAnzeige(rule, GlobaleRegel()).zeile);
        return;
    }
    // Off means the station follows the global rule, at once.
    if (eintrag_) {
        eintrag_->SetFirewall(TIncomingConnects::None);
    }
    firewallCombobox_->setCurrentIndex(FirewallAnzeige(TIncomingConnects::None, GlobaleRegel()).zeile);
}

// Rebuilds the list from the entry's streams. Each row shows the own call, kind and method parsed
// from the stream name, and keeps the name itself under kStreamRolle. With no entry the list stays
// empty.
void TStationenDatenbankDlg::PasswoerterFuellen() {
    passwortListview_->clear();
    if (!eintrag_) {
        return;
    }
    std::vector<std::string> streams;
    datenbank_.GetPasswortListe(*eintrag_, streams);
    for (const std::string& stream : streams) {
        std::string myCall;
        TPasswortArt kind{};
        TPasswortMethode method{};
        ParsePasswortStreamName(stream, myCall, kind, method);
        auto* item = new QTreeWidgetItem(passwortListview_,
                                         {Cp1252ToQString(myCall), PasswortArtName(static_cast<int>(kind)),
                                          PasswortMethodeName(static_cast<int>(method))});
        item->setData(0, kStreamRolle, Cp1252ToQString(stream));
    }
}

// The empty old stream name tells PasswortSpeichern that a new password is being stored. The list
// is refilled after the dialog whether it was accepted or not.
void TStationenDatenbankDlg::PasswortHinzufuegen() {
    if (!eintrag_) {
        return;
    }
    TStationenDatenbankPasswortDlg dialog(
        umgebung_.eigeneRufzeichen ? umgebung_.eigeneRufzeichen() : ProgrammRufzeichen(), this);
    dialog.SetModus(TStationenDatenbankPasswortDlg::Modus::Hinzufuegen);
    // The lambda keeps a reference to dialog; that holds because it only runs inside dialog.exec.
    dialog.SetSpeichern([this, &dialog] {
        return PasswortSpeichern(*eintrag_, {}, dialog.GetMyCall(), dialog.GetArt(), dialog.GetPasswort(),
                                 dialog.GetVerfahren());
    });
    dialog.exec();
    PasswoerterFuellen();
}

void TStationenDatenbankDlg::PasswortBearbeiten() {
    const QTreeWidgetItem* item = passwortListview_->currentItem();
    if (!eintrag_ || !item) {
        return;
    }
    const std::string stream = QStringToCp1252(item->data(0, kStreamRolle).toString());
    TStationenDatenbankPasswortDlg dialog(
        umgebung_.eigeneRufzeichen ? umgebung_.eigeneRufzeichen() : ProgrammRufzeichen(), this);
    dialog.SetStreamName(stream);
    // The password field is filled from the stored stream before the dialog opens.
    dialog.SetPasswort(eintrag_->GetPasswortStream(stream));
    dialog.SetModus(TStationenDatenbankPasswortDlg::Modus::Bearbeiten);
    // stream is captured by reference and passed as the old name, so PasswortSpeichern knows which
    // stream is being edited. It outlives exec because it lives for the whole method.
    dialog.SetSpeichern([this, &dialog, &stream] {
        return PasswortSpeichern(*eintrag_, stream, dialog.GetMyCall(), dialog.GetArt(), dialog.GetPasswort(),
                                 dialog.GetVerfahren());
    });
    dialog.exec();
    PasswoerterFuellen();
}

// The stream named in the current row is deleted without asking, and the list is rebuilt.
void TStationenDatenbankDlg::PasswortEntfernen() {
    const QTreeWidgetItem* item = passwortListview_->currentItem();
    if (!eintrag_ || !item) {
        return;
    }
    eintrag_->DeleteStream(QStringToCp1252(item->data(0, kStreamRolle).toString()));
    PasswoerterFuellen();
}

} // namespace quarn
