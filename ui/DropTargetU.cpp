// The main window's drop target: Qt's drag events of the window in place of the system's drop target.
#include "ui/DropTargetU.h"

#include "console/ConsoleU.h"
#include "console/DragSource.h"
#include "console/RichEditQuarnU.h"
#include "devices/channel/KanaeleU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/InterfacesU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <atomic>

namespace quarn {
namespace {

constexpr const char* kUnit = "DropTargetU";
constexpr const char* kClass = "TDropTarget";

// Holds the one live target. The constructor claims it with a compare-and-swap, so a second
// instance fails the assertion, and the destructor clears it again.
std::atomic<TDropTarget*> instance{nullptr};

// False for an empty pointer as well as for a channel that reports it is not connected.
bool IsVerbunden(const std::shared_ptr<IKanal>& kanal) {
    return kanal && kanal->IsVerbunden();
}

std::filesystem::path LokalerPfad(const QUrl& url) {
    // Full UTF-8 paths: no length limit and no code page on the way.
    return std::filesystem::path(url.toLocalFile().toStdString());
}

// A name the wizard can open: an absolute path to something there that may be read. A relative path
// means nothing here, whatever folder the dragging program was in.
bool Lesbar(const std::filesystem::path& datei) {
    const QFileInfo info(QString::fromStdString(datei.string()));
    return datei.is_absolute() && info.exists() && info.isReadable();
}

} // namespace

// The answer's first member says whether to take the drop, and the second names a channel button
// for the hover timer. Over button 3 of a disconnected channel the answer is {false, 3}: the drop
// is refused, but resting there still switches to that channel. A button number of zero or below
// gets the default answer.
TDropAntwort DropEntscheiden(const TDropLage& lage) {
    switch (lage.ort) {
    case TDropOrt::KanalKnopf:
        if (lage.knopf <= 0) {
            return {};
        }
        return {lage.knopfVerbunden, lage.knopf};
    case TDropOrt::Konsole:
    case TDropOrt::Eingabe:
        return {lage.aktuellVerbunden, std::nullopt};
    case TDropOrt::Anderswo:
        return {};
    }
    // Reached only with a value outside the enumeration; every named place returns inside the
    // switch.
    return {};
}

// Files win over text. Text is read only when no local file came with the drag, so a file drag
// that also offers its paths as plain text yields only the files. Non-local URLs are collected for
// the trace but never become text.
TDropInhalt DropInhaltLesen(const QMimeData& daten) {
    TDropInhalt inhalt;
    // A console's own text drag offers its text as a scrap file as well: its text is meant.
    if (daten.hasUrls() && !IsOwnDrag(daten)) {
        for (const QUrl& url : daten.urls()) {
            if (url.isLocalFile()) {
                inhalt.dateien.push_back(LokalerPfad(url));
            } else {
                inhalt.fremdeUrls.push_back(url.toString());
            }
        }
    }
    // Qt counts URLs as text too; a link alone is no text here.
    const QStringList formats = daten.formats();
    // Matches the bare "text/plain" or one with parameters such as "text/plain;charset=utf-8". A
    // drag carrying only "text/uri-list" therefore gives no text.
    const bool text = std::any_of(formats.begin(), formats.end(), [](const QString& format) {
        return format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"));
    });
    if (inhalt.dateien.empty() && text) {
        inhalt.text = QStringToCp1252(daten.text());
    }
    return inhalt;
}

// Runs on the GUI thread only, with one target at a time. Both timers are single-shot: the hover
// timer fires after the pointer rests kSchwebeMs on one button, and the drop timer hands the
// content over kUebergabeMs after the drop.
TDropTarget::TDropTarget(IDropFenster& fenster) : fenster_(fenster) {
    QUARN_ASSERT(IsGuiThread(), kUnit);
    TDropTarget* expected = nullptr;
    QUARN_ASSERT(instance.compare_exchange_strong(expected, this), kUnit);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kSchwebeMs);
    connect(&hoverTimer_, &QTimer::timeout, this, &TDropTarget::SchwebeTick);
    dropTimer_.setSingleShot(true);
    dropTimer_.setInterval(kUebergabeMs);
    connect(&dropTimer_, &QTimer::timeout, this, &TDropTarget::UebergabeTick);
    QWidget& window = fenster_.DropFenster();
    window.setAcceptDrops(true);
    // With the filter on the window, the window's drag events reach eventFilter before the window
    // itself.
    window.installEventFilter(this);
    DebOutObj(kClass, "AfterConstruction", "Drop: Registered successfully.");
}

// Undoes the constructor's steps, so the window behind fenster_ must still exist here.
TDropTarget::~TDropTarget() {
    QWidget& window = fenster_.DropFenster();
    window.removeEventFilter(this);
    window.setAcceptDrops(false);
    instance.store(nullptr);
}

TDropTarget* TDropTarget::Instance() {
    return instance.load();
}

// Events for other objects pass on untouched. The window's four drag events are consumed by
// returning true, so the window's own handlers never see them.
bool TDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &fenster_.DropFenster()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
        DragEnter(*static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        DragOver(*static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        DragLeave();
        return true;
    case QEvent::Drop:
        Drop(*static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

void TDropTarget::DragEnter(QDragEnterEvent& event) {
    DebOutObj(kClass, "DragEnter", "");
    // Taken as proposed, or Qt sends no moves; the first move decides.
    event.acceptProposedAction();
}

// Buttons are checked first, in screen coordinates, and win over any widget beneath them.
// Otherwise the walk climbs from the innermost widget under the point, so a viewport or scrollbar
// inside a console still counts as the console. The nearest console or input editor decides;
// finding neither leaves the default place. aktuellVerbunden is filled only outside buttons, and
// without a TKanaele instance every flag is false.
TDropLage TDropTarget::LageBei(const QPoint& position) const {
    TDropLage lage;
    const TKanaele* kanaele = TKanaele::Instance();
    QWidget& window = fenster_.DropFenster();
    if (const std::optional<int> knopf = fenster_.KanalKnopfBei(window.mapToGlobal(position))) {
        lage.ort = TDropOrt::KanalKnopf;
        lage.knopf = *knopf;
        lage.knopfVerbunden = kanaele && IsVerbunden(kanaele->GetKanal(*knopf));
        return lage;
    }
    for (const QWidget* w = window.childAt(position); w != nullptr && w != &window; w = w->parentWidget()) {
        if (qobject_cast<const TConsole*>(w)) {
            lage.ort = TDropOrt::Konsole;
            break;
        }
        if (qobject_cast<const TRichEditQuarn*>(w)) {
            lage.ort = TDropOrt::Eingabe;
            break;
        }
    }
    lage.aktuellVerbunden = kanaele && IsVerbunden(kanaele->GetAktuell());
    return lage;
}

// Runs on every move. The hover timer restarts only when the button under the pointer changes, so
// jitter on one button does not delay the switch. Over button 2, then 2 again (no restart), then 4
// (restart), then the console (stopped).
void TDropTarget::DragOver(QDragMoveEvent& event) {
    const TDropAntwort antwort = DropEntscheiden(LageBei(event.position().toPoint()));
    if (!antwort.schwebeKanal) {
        SchwebeStoppen();
    } else if (antwort.schwebeKanal != gemerkt_) {
        gemerkt_ = antwort.schwebeKanal;
        hoverTimer_.start();
    }
    if (antwort.annehmen) {
        // A refused drop on the same drag can still become accepted on a later move, since each
        // move sets both action and acceptance anew.
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
    }
}

void TDropTarget::DragLeave() {
    DebOutObj(kClass, "DragLeave", "");
    SchwebeStoppen();
}

// Clearing gemerkt_ turns a tick already queued into a no-op, and lets the next move over the same
// button start the timer again.
void TDropTarget::SchwebeStoppen() {
    hoverTimer_.stop();
    gemerkt_.reset();
}

void TDropTarget::SchwebeTick() {
    // The channel stays remembered while the drag rests there, so that it is chosen once.
    if (!gemerkt_) {
        return;
    }
    // Copied before processEvents, because pending events may run DragLeave and reset gemerkt_.
    const int number = *gemerkt_;
    const QPointer<TDropTarget> self(this);
    // Pending events run first; they may destroy this target, which the QPointer then shows as
    // null.
    QCoreApplication::processEvents();
    if (!self) {
        return;
    }
    // The channel count may have been lowered meanwhile.
    const TKanaele* kanaele = TKanaele::Instance();
    // A number above the current count is forgotten instead of clicked.
    if (kanaele == nullptr || number > kanaele->GetAnzahl()) {
        gemerkt_.reset();
        return;
    }
    fenster_.KanalKnopfKlicken(number);
    QCoreApplication::processEvents();
}

// The window is raised and activated before the content is read, even for a drop that is then
// refused.
void TDropTarget::Drop(QDropEvent& event) {
    SchwebeStoppen();
    QWidget& window = fenster_.DropFenster();
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.raise();
    window.activateWindow();

    const QMimeData* daten = event.mimeData();
    if (daten == nullptr) {
        event.ignore();
        return;
    }
    for (const QString& format : daten->formats()) {
        DebOutObj(kClass, "Drop", "Format = '" + format.toStdString() + "'");
    }
    TDropInhalt inhalt = DropInhaltLesen(*daten);
    for (const QString& url : inhalt.fremdeUrls) {
        DebOutObj(kClass, "Drop", "Keine lokale Datei = '" + url.toStdString() + "'");
    }
    // art_ alone decides which of text_ and dateien_ is sent. A second drop before the timer fires
    // replaces the first and restarts the timer.
    art_ = TArt::Nichts;
    if (!inhalt.dateien.empty()) {
        art_ = TArt::Dateien;
        DebOutObj(kClass, "Drop", "Anzahl = " + std::to_string(inhalt.dateien.size()));
        for (const std::filesystem::path& datei : inhalt.dateien) {
            DebOutObj(kClass, "Drop", "Datei = '" + datei.string() + "'");
        }
        dateien_ = std::move(inhalt.dateien);
    } else if (inhalt.text) {
        art_ = TArt::Text;
        DebOutObj(kClass, "Drop", "Text = '" + Cp1252ToUtf8(*inhalt.text) + "'");
        text_ = std::move(*inhalt.text);
    }
    if (art_ == TArt::Nichts) {
        event.ignore();
        return;
    }
    // Always a copy: a file manager deletes what was moved.
    event.setDropAction(Qt::CopyAction);
    event.accept();
    // The channel opens a wizard, which must not run inside the drag's own handling.
    dropTimer_.start();
}

// Takes the content out of the members before sending. Everything goes to the channel that is
// current when the timer fires; without one, the content is dropped.
void TDropTarget::UebergabeTick() {
    const TArt art = art_;
    art_ = TArt::Nichts;
    std::string text = std::move(text_);
    std::vector<std::filesystem::path> dateien = std::move(dateien_);
    // Moved-from containers are valid but unspecified, so they are emptied explicitly.
    text_.clear();
    dateien_.clear();
    const TKanaele* kanaele = TKanaele::Instance();
    const std::shared_ptr<IKanal> kanal = kanaele ? kanaele->GetAktuell() : nullptr;
    if (!kanal) {
        return;
    }
    if (art == TArt::Text) {
        kanal->SendenText(text);
        return;
    }
    if (art != TArt::Dateien) {
        return;
    }
    // Keeps readable files first in dropped order and returns where the unreadable ones start: [a,
    // x, b] with x unreadable becomes [a, b, x], with the result pointing at x.
    const auto unlesbar = std::stable_partition(dateien.begin(), dateien.end(), Lesbar);
    if (unlesbar != dateien.end()) {
        QStringList zeilen;
        for (auto datei = unlesbar; datei != dateien.end(); ++datei) {
            DebOutObj(kClass, "Drop", "Nicht lesbar = '" + datei->string() + "'");
            zeilen << QCoreApplication::translate("TDropTarget",
                                                  "Die Datei \"%1\" kann nicht gelesen werden.")
                          .arg(QString::fromStdString(datei->string()));
        }
        dateien.erase(unlesbar, dateien.end());
        // One modal message lists every unreadable file, one per line. The readable rest is sent
        // after it closes.
        TDlgMessage::Run(QStringLiteral("Quarn"), zeilen.join('\n'), mbOK, &fenster_.DropFenster());
    }
    // Nothing left to send opens no empty wizard.
    if (!dateien.empty()) {
        kanal->SendenDateien(dateien);
    }
}

} // namespace quarn
