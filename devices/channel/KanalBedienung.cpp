// The channel's operator commands: keys, the mailbox marks, the context menu, save and capture, and
// the hints over the console and the button.
#include "console/ConsoleU.h"
#include "console/RichEditQuarnU.h"
#include "devices/channel/BoxListU.h"
#include "devices/channel/DateiUeberschreibenAnhaengenU.h"
#include "devices/channel/KanalFenster.h"
#include "devices/channel/KanalHinweis.h"
#include "devices/channel/KanalTasten.h"
#include "devices/channel/KanalU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/FileStreamKioU.h"
#include "foundation/HintWindowU.h"
#include "foundation/OrdnerU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "stations/StationenDatenbankU.h"
#include "stations/TexteU.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTextCursor>
#include <cstdio>

namespace quarn {
namespace {

// Class and unit names passed to the debug log and to the GUI-thread assertions of this file.
constexpr const char* kClass = "TKanal";
constexpr const char* kUnit = "KanalBedienung";

// Translates in the "TKanal" context, the same context the channel's other files use, so one
// translation table serves all of them.
QString Tr(const char* text) {
    return QCoreApplication::translate("TKanal", text);
}

} // namespace

void TKanal::BedienungVerbinden() {
    // The console reports its hint with the column before the row, while ConsoleHint takes the row
    // before the column, so the two are swapped here. An Outside hint always gets an empty text,
    // which shows nothing.
    console_->OnHint = [this](TConsole&, THintType type, int col, int row) {
        return type == THintType::Outside
                   ? std::string()
                   : ConsoleHint(static_cast<int>(type), row, col, QDateTime::currentDateTime());
    };
    // A click on a line's gutter toggles the read mark of that one line (first and last are both
    // the row) and asks for no refresh.
    console_->OnGutterClick = [this](TConsole&, int row) {
        if (IKanalBoxListe* liste = BoxListe()) {
            liste->MarkRead(row, row, false, true);
        }
    };
    // The custom policy makes the console emit customContextMenuRequested instead of showing its
    // own menu. The position arrives in widget coordinates and is mapped to the screen before the
    // menu opens.
    console_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(console_.get(), &QWidget::customContextMenuRequested, console_.get(),
                     [this](const QPoint& pos) { KontextMenueZeigen(true, console_->mapToGlobal(pos)); });
    // The edit actions follow the focus between console and input editor.
    QObject::connect(qApp, &QApplication::focusChanged, console_.get(), [this](QWidget*, QWidget* now) {
        // Only the active, unreleased channel publishes its actions, and only when focus lands on
        // one of its own two widgets. Focus moving anywhere else leaves the last published state
        // in place.
        if (!released_ && active_ && (now == console_.get() || now == editor_.get())) {
            EditAktionen();
        }
    });
    // Setting handled tells the editor that the popup was dealt with here.
    editor_->OnContextPopup = [this](TRichEditQuarn& sender, const QPoint& pos, bool& handled) {
        KontextMenueZeigen(false, sender.mapToGlobal(pos));
        handled = true;
    };
}

// ---- keys ------------------------------------------------------------------------------------------

void TKanal::KeyPress(int& key, unsigned shift) {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    // A released channel has no widgets left to act on, and key 0 means the key was already
    // consumed.
    if (released_ || key == 0) {
        return;
    }
    // KanalTasteDeuten decides which action a key means. It also gets whether the console holds
    // the focus, so the same key can mean different things in the console and in the editor.
    const TKanalTaste taste = KanalTasteDeuten(key, shift, console_->hasFocus());
    using enum TKanalTastenAktion;
    switch (taste.aktion) {
    // Keine returns before the key is cleared, so an unrecognised key goes on to the focused
    // widget.
    case Keine:
        return;
    case EingabeFokus:
        editor_->setFocus(Qt::TabFocusReason);
        break;
    case KonsoleEndeFokus:
        console_->ScrollToBottom();
        editor_->setFocus(Qt::OtherFocusReason);
        break;
    case BoxVorher:
        if (IKanalBoxListe* liste = BoxListe()) {
            liste->PrevBlock();
        }
        break;
    case BoxNaechste:
        if (IKanalBoxListe* liste = BoxListe()) {
            liste->NextBlock();
        }
        break;
    case BoxSenden:
        // Enter without marks still sends the (empty) command line: the mailbox takes it as a bare CR.
        BoxListe();
        BoxRun();
        break;
    case BoxLesen:
        BoxRead(true, true);
        break;
    case BoxLoeschen:
        BoxErase(true, true);
        break;
    case Piep:
        QApplication::beep();
        break;
    case ZeileHoch:
        console_->LineUp();
        break;
    case ZeileRunter:
        console_->LineDown();
        break;
    case Anfang:
        console_->ScrollToTop();
        break;
    case Ende:
        console_->ScrollToBottom();
        editor_->moveCursor(QTextCursor::End);
        break;
    case Makro:
        TextMakro(taste.makroArt, taste.einfuegen);
        break;
    case KonsoleFokus:
        console_->setFocus(Qt::BacktabFocusReason);
        break;
    case BoxListeFokus:
        if (IKanalBoxListe* liste = BoxListe()) {
            liste->GotoList();
        }
        console_->setFocus(Qt::OtherFocusReason);
        break;
    case SeiteHoch:
        console_->PageUp();
        break;
    case SeiteRunter:
        console_->PageDown();
        break;
    }
    // Every recognised action consumes the key by zeroing it, so the caller does not pass it on.
    key = 0;
}

// Expands the macro of the given kind for the current connection. With insert the text goes into
// the input editor; otherwise it is sent as one line.
void TKanal::TextMakro(int kind, bool insert) {
    TTexte* texte = Texte();
    if (texte == nullptr) {
        return;
    }
    // The connection may be null, in which case ExpandText receives nullptr.
    const std::shared_ptr<IVerbindung> connection = GetVerbindung();
    std::string text;
    texte->ExpandText(kind, connection.get(), text);
    if (insert) {
        QString shown = Cp1252ToQString(text);
        // Macro text uses CR line ends, like the text that is sent; the editor needs them as
        // newlines to show them.
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        editor_->insertPlainText(shown);
        return;
    }
    // An empty macro sends nothing: a stray key would otherwise put a blank line on the air.
    if (text.empty() || !connection || number_ == 0) {
        return;
    }
    // The monitor (channel 0) and an unconnected channel never get here. A line must end in CR to
    // be sent: "dir" becomes "dir\r", while a macro already ending in CR is left as it is.
    if (text.back() != '\r') {
        text += '\r';
    }
    TextEingegeben(text);
}

// ---- mailbox list ----------------------------------------------------------------------------------

IKanalBoxListe* TKanal::BoxListe() {
    // A released channel hands out no list, so every Box caller quietly does nothing.
    if (released_) {
        return nullptr;
    }
    // The list is built on first use and kept until BoxRun executes it. The environment may supply
    // its own factory; otherwise a TBoxList is built on this channel.
    if (!boxListe_) {
        boxListe_ = umgebung_.boxListe ? umgebung_.boxListe(*this) : std::make_unique<TBoxList>(*this);
    }
    return boxListe_.get();
}

// Gives the rows a mark command acts on: the selection's rows, or the caret's row alone when
// nothing is selected.
void TKanal::BoxZeilen(int& first, int& last) const {
    const TSelection selection = console_->Selection();
    if (selection.IsNone()) {
        first = last = console_->GetCaretRow();
        return;
    }
    // For example, a selection from row 5 to row 120 on a 100-row console gives first 5 and last
    // 99.
    first = selection.start.row;
    // A selection past the newest line ends on it.
    last = std::min(selection.end.row, console_->Rows() - 1);
}

// toggle and refresh pass straight through to the list. The key handler uses true, true and the
// context menu uses false, false.
void TKanal::BoxRead(bool toggle, bool refresh) {
    if (IKanalBoxListe* liste = BoxListe()) {
        int first = 0;
        int last = 0;
        BoxZeilen(first, last);
        liste->MarkRead(first, last, refresh, toggle);
    }
}

// Uses the same rows as BoxRead, but marks the lines for erasing.
void TKanal::BoxErase(bool toggle, bool refresh) {
    if (IKanalBoxListe* liste = BoxListe()) {
        int first = 0;
        int last = 0;
        BoxZeilen(first, last);
        liste->MarkErase(first, last, refresh, toggle);
    }
}

// Removes the marks from the same rows, with no toggle argument.
void TKanal::BoxUncheck(bool refresh) {
    if (IKanalBoxListe* liste = BoxListe()) {
        int first = 0;
        int last = 0;
        BoxZeilen(first, last);
        liste->Unmark(first, last, refresh);
    }
}

// Does nothing without a list, so Execute only runs once marks or the Enter key have created one.
void TKanal::BoxRun() {
    if (released_ || !boxListe_) {
        return;
    }
    boxListe_->Execute();
    // The list is dropped after it runs, so the next mark starts a fresh list.
    boxListe_.reset();
    editor_->setFocus(Qt::OtherFocusReason);
    console_->ScrollToBottom();
}

// ---- context menu ----------------------------------------------------------------------------------

std::unique_ptr<QMenu> TKanal::KontextMenue(bool konsole) {
    // A released channel gets an empty menu rather than none, so the caller can always exec it.
    auto menu = std::make_unique<QMenu>();
    if (released_) {
        return menu;
    }
    // Actions hold only a weak reference, so an open menu keeps no channel alive.
    const std::weak_ptr<TKanal> self = weak_from_this();
    const auto add = [&](const char* text, std::function<void(TKanal&)> work, bool enabled = true) {
        QAction* action = menu->addAction(Tr(text));
        action->setEnabled(enabled);
        // The menu may outlive a release; the action then does nothing.
        QObject::connect(action, &QAction::triggered, [self, work = std::move(work)] {
            if (const std::shared_ptr<TKanal> kanal = self.lock(); kanal && !kanal->released_) {
                work(*kanal);
            }
        });
    };
    // Mailbox entries appear only in the console of a channel numbered 1 or higher, and only when
    // its caret sits on a line the buffer calls a list line.
    if (konsole && number_ >= 1 && console_->Buffer().IsListLine(console_->GetCaretRow())) {
        add("Nachricht zum Lesen markieren", [](TKanal& k) { k.BoxRead(false, false); });
        add("Nachricht zum Löschen markieren", [](TKanal& k) { k.BoxErase(false, false); });
        add("Markierung entfernen", [](TKanal& k) { k.BoxUncheck(false); });
        add("Befehle absenden", [](TKanal& k) { k.BoxRun(); });
        menu->addSeparator();
    }
    // Cut, paste and delete exist only in the editor's menu; the console offers copy alone.
    if (!konsole) {
        add("Ausschneiden", [](TKanal& k) { k.editor_->cut(); });
    }
    // konsole is captured by value, so the copy action is fixed to the widget this menu was built
    // for.
    add("Kopieren", [konsole](TKanal& k) {
        if (konsole) {
            k.console_->CopyToClipboard();
        } else {
            k.editor_->copy();
        }
    });
    if (!konsole) {
        add("Einfügen", [](TKanal& k) { k.editor_->paste(); });
        add("Löschen", [](TKanal& k) { k.editor_->textCursor().removeSelectedText(); });
    }
    return menu;
}

void TKanal::KontextMenueZeigen(bool konsole, const QPoint& globalPos) {
    if (released_) {
        return;
    }
    // The environment learns which channel's menu is opening before the menu appears.
    if (umgebung_.kontextKanal) {
        umgebung_.kontextKanal(shared_from_this());
    }
    const std::unique_ptr<QMenu> menu = KontextMenue(konsole);
    // exec blocks until the menu closes, and the unique_ptr deletes the menu right after.
    menu->exec(globalPos);
}

// ---- save and capture ------------------------------------------------------------------------------

QString TKanal::SpeichernVorschlag() const {
    const std::shared_ptr<IVerbindung> connection = GetVerbindung();
    if (connection) {
        return Cp1252ToQString(connection->Get_Call()) + QStringLiteral(".txt");
    }
    // Without a connection the suggestion uses the channel number padded to two digits: channel 7
    // gives "Kanal07.txt".
    return Tr("Kanal%1").arg(number_, 2, 10, QLatin1Char('0')) + QStringLiteral(".txt");
}

std::filesystem::path TKanal::SpeichernDialog() {
    // Returns the chosen path, or an empty path when the operator cancels or picks nothing;
    // callers treat an empty path as "do not save".
    QFileDialog dialog(nullptr, Tr("Speichern"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({Tr("Text Dateien (*.txt)"), Tr("Alle Dateien (*)")});
    // The overwrite question is ours: it offers to append.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog starts in the receive folder.
    dialog.setDirectory(QString::fromStdString(TOrdner().GetEmpfang().string()));
    dialog.selectFile(SpeichernVorschlag());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// Works as a toggle. If a capture file is open it is closed and nothing is asked; otherwise the
// operator picks a file to save into.
void TKanal::Speichern() {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    if (released_) {
        return;
    }
    bool closed = false;
    {
        // The capture is dropped under captureLock_, the lock that SpeichernNach and Release also
        // take around capture_.
        const Locker lock(captureLock_);
        closed = static_cast<bool>(capture_);
        capture_.reset();
    }
    if (!closed) {
        if (const std::filesystem::path file = SpeichernDialog(); !file.empty()) {
            // SpeichernNach refreshes the actions and the status line itself, hence the early
            // return.
            SpeichernNach(file);
            return;
        }
    }
    // Reached after closing a capture or cancelling the dialog, so the capture checkmark and panel
    // 1 follow the new state.
    EditAktionen();
    Statuszeile();
}

// Opens a capture on file and writes the console's selected text into it. Returns whether both
// steps succeeded.
bool TKanal::SpeichernNach(const std::filesystem::path& file) {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    if (released_) {
        return false;
    }
    bool append = false;
    std::error_code error;
    // For an existing file, the form's answer decides: mrYes overwrites, mrNo appends, and any
    // other answer gives up without touching the file. An error from exists counts as a missing
    // file.
    if (std::filesystem::exists(file, error)) {
        const int answer = TDateiUeberschreibenAnhaengenForm::Fragen(
            QString::fromStdString(file.filename().string()), console_->window());
        if (answer != mrYes && answer != mrNo) {
            return false;
        }
        append = answer == mrNo;
    }
    // MitschreibenStarten opens capture_, and the file is written only when that succeeds.
    bool saved = MitschreibenStarten(file, append);
    if (saved) {
        // For example, with rows 10 to 20 selected, those lines are written and the file is
        // closed. With no selection, or one reaching the console's end, the file stays open and
        // goes on capturing.
        const std::string text = console_->GetSelectedText();
        const Locker lock(captureLock_);
        try {
            capture_->Write(text.data(), text.size());
        } catch (const std::exception& failure) {
            DebOutObj(kClass, "Speichern", std::string("FEHLER: ") + failure.what());
            saved = false;
        }
        // A saved piece of the past closes the file; otherwise it goes on capturing.
        if (!saved || (!text.empty() && !console_->SelectionToEnd())) {
            capture_.reset();
        }
    }
    if (!saved) {
        // One message covers both a file that would not open and a write that failed.
        TDlgMessage::Run(Tr("Speichern"), Tr("Datei kann nicht zum Schreiben geöffnet werden."), mbOK);
    } else {
        console_->ClearSelection();
    }
    EditAktionen();
    Statuszeile();
    return saved;
}

// ---- hints -----------------------------------------------------------------------------------------

std::string TKanal::ConsoleHint(int kind, int row, int column, const QDateTime& jetzt) {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    // Rows outside the console get no hint.
    if (released_ || row < 0 || row >= console_->Rows()) {
        return {};
    }
    std::string hint;
    // kind is the THintType as an integer. Value 0 looks up the word under the mouse as a call;
    // value 1 gives the age of the line.
    if (kind == 0) {
        // The row's cells are read as bytes, one per column, over the console's full width.
        const auto* cells = reinterpret_cast<const char*>(console_->TextPtr(0, row));
        const std::string word = RufzeichenWort(std::string_view(cells, console_->Cols()), column);
        if (!word.empty() && StationenDatenbank() != nullptr) {
            // A found entry gives its call and name on two lines, joined by CR.
            if (const auto station = StationenDatenbank()->FindEintrag(word, true)) {
                hint = station->GetRufzeichen() + '\r' + station->GetName();
            }
        }
    } else if (kind == 1) {
        // The age text is turned into Windows-1252 bytes like the other hint texts.
        hint = QStringToCp1252(ZeilenAlterHinweis(console_->Buffer().Line(row).TimeStamp(), jetzt));
    }
    if (!hint.empty()) {
        DebOutObj(kClass, "ConsoleHint", hint);
    }
    return hint;
}

void TKanal::HintZeigen() {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    if (released_) {
        return;
    }
    // Only the short form of the button's hint is shown.
    const QString text = KurzerHinweis(button_->Hint());
    const QRect knopf = button_->Widget();
    // No hint appears while the text is empty or while the button is not on screen; its rectangle
    // is then empty.
    if (text.isEmpty() || knopf.isEmpty()) {
        return;
    }
    // The hint is placed at the button's left edge, 3 pixels below its bottom edge.
    ShowChannelHint(QPoint(knopf.left(), knopf.top() + knopf.height() + 3), text, 640);
}

} // namespace quarn
