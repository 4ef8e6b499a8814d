/*
 * Builds the settings page for the receive folder and the folder readable by remote control, each
 * shown as a label, an edit and a browse button, and stores the changed folders on Apply. The
 * constructor reads both folders from a TOrdner and shows them through OrdnerAnzeige, and Apply
 * compares each edit with that same form to tell an untouched edit from a changed one. A browse
 * button runs Waehlen, which writes the chosen folder back into its edit. Apply runs Pruefen on
 * each changed edit and stores only those that pass, so a refused folder keeps its stored value.
 */
#include "ui/einstellungen/EinstellungenDateien.h"

#include "controls/BrowseFolderU.h"
#include "controls/GroupboxKio.h"
#include "foundation/DlgMessageU.h"
#include "foundation/OrdnerU.h"
#include "platform/FileSystem.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

// Strips trailing slashes but keeps at least one character, so "/data/in//" becomes "/data/in" and
// "/" stays "/".
QString OrdnerAnzeige(const std::filesystem::path& folder) {
    QString text = QString::fromStdString(folder.string());
    while (text.size() > 1 && text.endsWith('/')) {
        text.chop(1);
    }
    return text;
}

TEinstellungenDateien::TEinstellungenDateien(QWidget* parent) : TTabForm(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* gruppe = new TGroupboxKio(this);
    gruppe->setTitle(Tr("Ordner"));
    auto* raster = new QGridLayout(gruppe);
    const TOrdner ordner;
    // Builds one grid row: the label in column 0 with the edit as its buddy, so its mnemonic
    // focuses the edit; the edit in column 1; and in column 2 a button as wide as "..." plus 16
    // pixels. edit and button are references, so the caller's member pointers get set.
    const auto zeile = [&](int row, const QString& label, const std::filesystem::path& folder,
                           QLineEdit*& edit, QPushButton*& button, const QString& title) {
        auto* beschriftung = new QLabel(label, gruppe);
        edit = new QLineEdit(OrdnerAnzeige(folder), gruppe);
        beschriftung->setBuddy(edit);
        button = new QPushButton(QStringLiteral("..."), gruppe);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
        raster->addWidget(beschriftung, row, 0);
        raster->addWidget(edit, row, 1);
        raster->addWidget(button, row, 2);
        // The click lambda captures a copy of the pointer, not the reference parameter, which
        // would dangle once zeile returns.
        QLineEdit* target = edit;
        connect(button, &QPushButton::clicked, this, [this, target, title] { Waehlen(target, title); });
    };
    zeile(0, Tr("&Empfang"), ordner.GetEmpfang(), empfang_, empfangWaehlen_,
          Tr("Ordner für empfangene Dateien:"));
    zeile(1, Tr("&Fernst."), ordner.GetRemote(), fernst_, fernstWaehlen_,
          Tr("Ordner für per Fernsteuerung lesbare Dateien:"));
    layout->addWidget(gruppe);
    // Kept for its place on the page; the transfer progress has no window of its own.
    fortschritt_ = new QCheckBox(Tr("Eigenes Fenster für Übertragungsfortschritt"), this);
    fortschritt_->setEnabled(false);
    layout->addWidget(fortschritt_);
    layout->addStretch(1);
}

void TEinstellungenDateien::Waehlen(QLineEdit* edit, const QString& title) {
    TBrowseFolderDlg dialog(this);
    dialog.SetParent(window());
    dialog.SetTitle(title);
    dialog.SetSelection(edit->text());
    if (dialog.Execute()) {
        // Only an accepted dialog changes the edit, and the selection goes through OrdnerAnzeige
        // so it has the same form the constructor and Apply use.
        edit->setText(OrdnerAnzeige(dialog.Selection().toStdString()));
    }
}

bool TEinstellungenDateien::Pruefen(const QLineEdit* edit) {
    const QString text = edit->text();
    const QFileInfo info(text);
    // An empty text, a relative path and a path that is not an existing directory all get the same
    // message.
    if (text.isEmpty() || !info.isAbsolute() || !info.isDir()) {
        TDlgMessage::Run(QStringLiteral("Quarn"), Tr("Der Ordner \"%1\" existiert nicht.").arg(text), mbOK,
                         window());
        return false;
    }
    // Received files are written there; a folder that takes none would fail the next transfer.
    if (!FolderWritable(text.toStdString())) {
        TDlgMessage::Run(QStringLiteral("Quarn"),
                         Tr("In den Ordner \"%1\" kann nicht geschrieben werden.").arg(text), mbOK, window());
        return false;
    }
    return true;
}

void TEinstellungenDateien::Apply() {
    TOrdner ordner;
    // An untouched edit is left alone, so a default folder not made yet is not refused every time.
    if (empfang_->text() != OrdnerAnzeige(ordner.GetEmpfang()) && Pruefen(empfang_)) {
        ordner.SetEmpfang(empfang_->text().toStdString());
    }
    // Pruefen runs only when the text differs, because of the short-circuiting &&; each edit is
    // checked on its own, so a refused receive folder does not stop the remote folder from being
    // stored.
    if (fernst_->text() != OrdnerAnzeige(ordner.GetRemote()) && Pruefen(fernst_)) {
        ordner.SetRemote(fernst_->text().toStdString());
    }
}

} // namespace quarn
