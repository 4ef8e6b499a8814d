#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;

namespace quarn {

// The settings dialog of a host-mode device: port, its device path and baud rate (serial kind only) and
// the INIT and DEINIT lists. It shows and returns values; the device decides what to do with them. The
// path box offers the serial devices present, takes any typed path and follows the port choice (each
// port shows the path of the port table, or the one chosen for it here) unless the path was edited
// since, which then goes with the newly chosen port. OK checks the path, whichever it is: one that is
// not a character device is refused, a missing one is kept only when the operator confirms it; a
// refused path leaves the dialog open.
class TGeraetHostmodeDialog : public QDialog {
public:
    // `serial` adds the port and baud-rate boxes; the caption and page name follow the kind.
    TGeraetHostmodeDialog(QWidget* parent, bool serial);

    void SetWerte(int comPort, int baudrate, const std::vector<std::string>& init,
                  const std::vector<std::string>& deinit);
    // A path chosen for `comPort` and not yet in the port table.
    void SetPfad(int comPort, const std::string& path);
    // The port from the one digit at position 4 of the chosen text, 1 when it is none.
    int ComPort() const;
    // The chosen rate, 38400 when the text is not a number.
    int Baudrate() const;
    std::vector<std::string> InitListe() const;
    std::vector<std::string> DeinitListe() const;
    // The path shown for the chosen port, trimmed.
    std::string Pfad() const;

    void accept() override;

    QComboBox* AnschlussBox() const { return anschluss_; }
    QComboBox* PfadBox() const { return pfad_; }
    QComboBox* BaudrateBox() const { return baudrate_; }
    QPlainTextEdit* InitMemo() const { return init_; }

private:
    void AnschlussGewaehlt(int index);
    void PfadZeigen(const QString& path);
    // Checks the path at OK, asking or telling the operator; true when the dialog may close.
    bool PfadAnnehmen();

    QComboBox* anschluss_ = nullptr;
    QComboBox* pfad_ = nullptr;
    // The path each port stands for while the dialog is open, by index of the port box.
    std::array<QString, 8> pfade_;
    int anschlussIndex_ = 0;
    // The path last put into the box by the dialog itself, to tell an edit from it.
    QString gezeigt_;
    QComboBox* baudrate_ = nullptr;
    QPlainTextEdit* init_ = nullptr;
    QPlainTextEdit* deinit_ = nullptr;
};

} // namespace quarn
