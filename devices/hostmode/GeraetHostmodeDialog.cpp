/*
 * Qt settings dialog for host-mode devices. The port, path and baud-rate boxes exist only for the
 * serial kind, so methods test anschluss_ or pfad_ before using them. pfade_ holds one path per
 * port, filled from SerialPortPath at construction and changed by SetPfad or by operator edits.
 * gezeigt_ records the last path the dialog placed itself, which AnschlussGewaehlt compares
 * against to recognise an edit. The INIT and DEINIT memos convert between QString and Windows-1252
 * std::string line by line.
 */
#include "devices/hostmode/GeraetHostmodeDialog.h"

#include "devices/hostmode/GeraetHostmodeSerialU.h"
#include "foundation/DlgMessageU.h"
#include "platform/Codepage.h"
#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quarn {

namespace {

// Each line is converted from Windows-1252 and the lines are joined with newlines.
QString MemoText(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) {
        list << Cp1252ToQString(line);
    }
    return list.join('\n');
}

// Trailing empty lines are dropped but inner ones are kept, e.g. "A\n\nB\n\n" gives {"A", "",
// "B"}.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QStringList list = memo->toPlainText().split('\n');
    for (const QString& line : list) {
        lines.push_back(QStringToCp1252(line));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace

TGeraetHostmodeDialog::TGeraetHostmodeDialog(QWidget* parent, bool serial) : QDialog(parent) {
    const QString kind = serial ? QStringLiteral("Hostmode") : QStringLiteral("TFWin");
    setWindowTitle(kind + QStringLiteral(" - Eigenschaften"));
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    if (serial) {
        anschluss_ = new QComboBox(page);
        for (int n = 1; n <= TGeraetHostmodeSerial::kComPorts; ++n) {
            anschluss_->addItem(QStringLiteral("COM%1").arg(n));
        }
        // Guarantees one pfade_ slot per port entry, so port index n-1 is always in range.
        static_assert(std::tuple_size_v<decltype(pfade_)> == TGeraetHostmodeSerial::kComPorts);
        for (int n = 1; n <= TGeraetHostmodeSerial::kComPorts; ++n) {
            pfade_[static_cast<std::size_t>(n - 1)] = QString::fromStdString(SerialPortPath(n));
        }
        pfad_ = new QComboBox(page);
        pfad_->setObjectName(QStringLiteral("Pfad"));
        pfad_->setEditable(true);
        // A typed path stays as the current text but is never added to the list of present
        // devices.
        pfad_->setInsertPolicy(QComboBox::NoInsert);
        pfad_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        pfad_->setMinimumContentsLength(40);
        for (const std::string& device : SerialDevicesPresent()) {
            pfad_->addItem(QString::fromStdString(device));
        }
        // Shows the path of port 1, which matches index 0 of the port box.
        PfadZeigen(pfade_[0]);
        baudrate_ = new QComboBox(page);
        for (const int rate : TGeraetHostmodeSerial::kBaudraten) {
            baudrate_->addItem(QString::number(rate));
        }
        form->addRow(tr("&Anschluss"), anschluss_);
        form->addRow(tr("&Pfad:"), pfad_);
        form->addRow(tr("&Baudrate"), baudrate_);
        // Connected last, because adding the first item emits currentIndexChanged and that must
        // not reach AnschlussGewaehlt while the dialog is being built.
        connect(anschluss_, &QComboBox::currentIndexChanged, this, &TGeraetHostmodeDialog::AnschlussGewaehlt);
    }
    init_ = new QPlainTextEdit(page);
    deinit_ = new QPlainTextEdit(page);
    form->addRow(tr("&Initialisierung"), init_);
    form->addRow(tr("&Deinitialisierung"), deinit_);
    tabs->addTab(page, kind);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void TGeraetHostmodeDialog::SetWerte(int comPort, int baudrate, const std::vector<std::string>& init,
                                     const std::vector<std::string>& deinit) {
    if (anschluss_) {
        // An unknown port makes findText return -1, so COM1 is chosen; the explicit PfadZeigen
        // also covers the case where the index did not change and no signal was sent.
        anschluss_->setCurrentIndex(std::max(0, anschluss_->findText(QStringLiteral("COM%1").arg(comPort))));
        PfadZeigen(pfade_[static_cast<std::size_t>(anschluss_->currentIndex())]);
        // An unknown rate falls back to the first entry.
        baudrate_->setCurrentIndex(std::max(0, baudrate_->findText(QString::number(baudrate))));
    }
    init_->setPlainText(MemoText(init));
    deinit_->setPlainText(MemoText(deinit));
}

// Ignored for the non-serial kind and for out-of-range ports; the box changes only when that port
// is the one currently chosen.
void TGeraetHostmodeDialog::SetPfad(int comPort, const std::string& path) {
    if (!anschluss_ || comPort < 1 || comPort > TGeraetHostmodeSerial::kComPorts) {
        return;
    }
    pfade_[static_cast<std::size_t>(comPort - 1)] = QString::fromStdString(path);
    if (anschluss_->currentIndex() == comPort - 1) {
        PfadZeigen(QString::fromStdString(path));
    }
}

void TGeraetHostmodeDialog::AnschlussGewaehlt(int index) {
    if (index < 0 || index >= TGeraetHostmodeSerial::kComPorts) {
        return;
    }
    // A path typed or pasted before the port was chosen is meant for the port chosen now: it stays in
    // the box and the port left keeps its own. An unchanged path follows the port.
    const QString shown = pfad_->currentText().trimmed();
    anschlussIndex_ = index;
    // E.g. port 1 shows "/dev/a", the operator types "/dev/b" and picks port 2: pfade_[1] becomes
    // "/dev/b", the box keeps it, and pfade_[0] stays "/dev/a".
    if (shown != gezeigt_) {
        pfade_[static_cast<std::size_t>(index)] = shown;
        gezeigt_ = shown;
        return;
    }
    PfadZeigen(pfade_[static_cast<std::size_t>(index)]);
}

void TGeraetHostmodeDialog::PfadZeigen(const QString& path) {
    // Stored trimmed, because AnschlussGewaehlt compares trimmed text.
    gezeigt_ = path.trimmed();
    pfad_->setCurrentText(path);
    // A long name shows its beginning, where the folder tells what kind of name it is.
    pfad_->lineEdit()->setCursorPosition(0);
}

std::string TGeraetHostmodeDialog::Pfad() const {
    return pfad_ ? pfad_->currentText().trimmed().toStdString() : std::string();
}

// The non-serial kind has no path, so it closes without a check.
void TGeraetHostmodeDialog::accept() {
    if (pfad_ && !PfadAnnehmen()) {
        pfad_->setFocus();
        return;
    }
    QDialog::accept();
}

// A Missing check on an empty path only reports the error. A missing named path asks Yes or No,
// with No as the default, and is accepted only on Yes.
bool TGeraetHostmodeDialog::PfadAnnehmen() {
    const std::string path = Pfad();
    const SerialPathCheck check = CheckSerialPath(path);
    if (check.ok()) {
        return true;
    }
    const QString name = QString::fromStdString(path);
    if (check.result == SerialPathCheck::Result::NotSerialLine) {
        TDlgMessage::Run(windowTitle(), tr("\"%1\" ist keine serielle Schnittstelle.").arg(name), mbOK, this);
        return false;
    }
    if (check.result != SerialPathCheck::Result::Missing) {
        TDlgMessage::Run(windowTitle(),
                         tr("\"%1\" ist keine Schnittstelle (kein zeichenorientiertes Gerät).").arg(name),
                         mbOK, this);
        return false;
    }
    const QString missing = tr("Die Schnittstelle \"%1\" gibt es nicht: %2")
                                .arg(name, QString::fromStdString(SystemErrorText(check.error)));
    if (path.empty()) {
        TDlgMessage::Run(windowTitle(), missing, mbOK, this);
        return false;
    }
    // An adapter that is unplugged just now may keep its path, when the operator says so.
    return TDlgMessage::Run(windowTitle(),
                            missing + QStringLiteral("\n\n") +
                                tr("Trotzdem übernehmen (für einen Adapter, der später eingesteckt wird)?"),
                            mbYes | mbNo | mbDefaultNo, this) == mrYes;
}

int TGeraetHostmodeDialog::ComPort() const {
    const QString text = anschluss_ ? anschluss_->currentText() : QString();
    // Reads the single digit at index 3, e.g. "COM5" gives 5. The eight ports all have one digit,
    // and the non-serial kind gives 1.
    return text.size() >= 4 && text[3].isDigit() ? text[3].digitValue() : 1;
}

int TGeraetHostmodeDialog::Baudrate() const {
    bool ok = false;
    const int rate = baudrate_ ? baudrate_->currentText().toInt(&ok) : 0;
    // Without a rate box the conversion fails and 38400 is returned.
    return ok ? rate : 38400;
}

std::vector<std::string> TGeraetHostmodeDialog::InitListe() const {
    return MemoLines(init_);
}

std::vector<std::string> TGeraetHostmodeDialog::DeinitListe() const {
    return MemoLines(deinit_);
}

} // namespace quarn
