// The station window: its list, the choice of the station shown, adding and removing stations.
#include "ui/stationen/StationenDatenbankDlg.h"

#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/InterfacesU.h"
#include "platform/Codepage.h"
#include "stations/StationenDatenbankU.h"
#include "ui/stationen/StationenDatenbankEditDlg.h"
#include "ui/stationen/StationenListe.h"
#include "ui/stationen/StationenRegeln.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quarn {
namespace {

constexpr const char* kClass = "TStationenDatenbankDlg";

} // namespace

// Characters typed within QApplication::keyboardInputInterval of each other build one search text;
// after a longer pause the key starts a new one. The text is converted with QStringToCp1252 and
// handed to StationSuchen with a start row. A negative result leaves the selection as it is.
void TStationenListView::keyboardSearch(const QString& search) {
    // An empty search text or a missing model returns before the running search text or the time
    // of the last key is touched.
    if (search.isEmpty() || model() == nullptr) {
        return;
    }
    // The cast relies on the model being a TStationenListe, which is what the station window sets
    // on this view.
    const auto* liste = static_cast<const TStationenListe*>(model());
    const qint64 jetzt = QDateTime::currentMSecsSinceEpoch();
    // Example with an interval of 400 ms: keys at 1000 and 1300 continue the search. A key at 1800
    // after one at 1300 starts over. Each key moves letzteTaste_, so the gap is always measured
    // from the previous key.
    const bool weiter = !suche_.isEmpty() && jetzt - letzteTaste_ <= QApplication::keyboardInputInterval();
    letzteTaste_ = jetzt;
    suche_ = weiter ? suche_ + search : search;
    // A new search starts below the current row, so the same letter again goes on to the next station;
    // a longer prefix may keep the current one.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // With the current row at 3, a new search starts at 4 and a continued one at 3. With no
    // current row (-1), both start at 0.
    const int start = weiter ? std::max(current, 0) : current + 1;
    const int row = StationSuchen(liste->Namen(), QStringToCp1252(suche_), start);
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0));
    }
}

// Insert, Delete and F2 without modifiers call their handler when one is set. They are accepted
// even when no handler is set, so QListView never gets them. Any other key, and these keys with a
// modifier, go to QListView, which sends typed text to keyboardSearch.
void TStationenListView::keyPressEvent(QKeyEvent* event) {
    const auto weitergeben = [event](const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
        event->accept();
    };
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Insert:
            return weitergeben(onInsert);
        case Qt::Key_Delete:
            return weitergeben(onDelete);
        case Qt::Key_F2:
            // A station's call names its storage: it cannot be edited in place.
            return weitergeben(onF2);
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

// The page order decides the indices of seitenInhalt_ and the order in which EditorBauen fills
// editoren_. SeitenAktiv and Speichern find the editors by that position, so the tabs must stay in
// step with them. Selecting the first row triggers the first Zeigen through currentChanged.
TStationenDatenbankDlg::TStationenDatenbankDlg(TStationenDatenbank& datenbank, TStationenDlgUmgebung umgebung,
                                               QWidget* owner)
    : TFormKio(owner, Qt::Window), datenbank_(datenbank), umgebung_(std::move(umgebung)) {
    setObjectName("StationenDatenbankDlg");
    setWindowTitle(Tr("Stationen-Datenbank"));
    setModal(false);

    // The list is a copy of the database's calls taken once, when the window opens.
    std::vector<std::string> namen;
    datenbank_.GetRufzeichenListe(namen);
    liste_ = new TStationenListe(std::move(namen), this);
    listView_ = new TStationenListView(this);
    listView_->setObjectName("RufzeichenListView");
    listView_->setUniformItemSizes(true);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setModel(liste_);
    // The list keys reach the same actions as the buttons; F2 only sounds the warning.
    listView_->onInsert = [this] { Hinzufuegen(); };
    listView_->onDelete = [this] { Entfernen(); };
    listView_->onF2 = [this] { Piepen(); };
    // Every change of the current row goes through AktuelleGeaendert, which stores the station
    // shown before showing the next.
    connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { AktuelleGeaendert(current); });
    auto* listenKopf = new QLabel(Tr("Stationen"), this);
    listenKopf->setObjectName("StationenKopf");
    listenKopf->setFrameShape(QFrame::StyledPanel);
    listenKopf->setMargin(2);

    hinzufuegenButton_ = new QPushButton(Tr("&Hinzuf."), this);
    hinzufuegenButton_->setObjectName("HinzufuegenButton");
    entfernenButton_ = new QPushButton(Tr("&Entf."), this);
    entfernenButton_->setObjectName("EntfernenButton");
    schliessenButton_ = new QPushButton(Tr("&Schließen"), this);
    schliessenButton_->setObjectName("SchliessenButton");
    // Enter in the list or a field presses no button.
    for (QPushButton* button : {hinzufuegenButton_, entfernenButton_, schliessenButton_}) {
        button->setAutoDefault(false);
    }
    connect(hinzufuegenButton_, &QPushButton::clicked, this, [this] { Hinzufuegen(); });
    connect(entfernenButton_, &QPushButton::clicked, this, [this] { Entfernen(); });
    connect(schliessenButton_, &QPushButton::clicked, this, [this] { Schliessen(); });

    kopf_ = new QLabel(this);
    kopf_->setObjectName("KopfLabel");
    QFont fett = kopf_->font();
    fett.setBold(true);
    kopf_->setFont(fett);
    seiten_ = new QTabWidget(this);
    seiten_->setObjectName("PageControl");
    seiten_->addTab(AllgemeinBauen(), Tr("Allgemein"));
    seiten_->addTab(PasswoerterBauen(), Tr("Passwörter"));
    seiten_->addTab(EditorBauen(TStationenSeite::Texte), Tr("Texte"));
    seiten_->addTab(EditorBauen(TStationenSeite::Fernsteuerung), Tr("Fernsteuerung"));
    seiten_->addTab(EditorBauen(TStationenSeite::Klaenge), Tr("Klänge"));
    // The page widgets are kept by tab index so SeitenAktiv and Seite can reach them directly.
    for (int index = 0; index < kSeitenAnzahl; ++index) {
        seitenInhalt_[static_cast<std::size_t>(index)] = seiten_->widget(index);
    }

    // Ctrl+Tab walks the pages also while the list has the focus.
    for (const QKeySequence& vor : {QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        connect(new QShortcut(vor, this), &QShortcut::activated, this, [this] { SeiteWechseln(1); });
    }
    // Both sequences are registered because Shift+Tab may be reported either with Key_Backtab or
    // with Key_Tab.
    for (const QKeySequence& zurueck : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
        connect(new QShortcut(zurueck, this), &QShortcut::activated, this, [this] { SeiteWechseln(-1); });
    }

    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    links->addWidget(listenKopf);
    links->addWidget(listView_, 1);
    auto* listenKnoepfe = new QHBoxLayout;
    listenKnoepfe->setContentsMargins(0, 6, 0, 0);
    listenKnoepfe->addWidget(hinzufuegenButton_);
    listenKnoepfe->addWidget(entfernenButton_);
    links->addLayout(listenKnoepfe);
    auto* rechts = new QVBoxLayout;
    rechts->addWidget(kopf_);
    rechts->addWidget(seiten_, 1);
    auto* schliessenZeile = new QHBoxLayout;
    schliessenZeile->addStretch();
    schliessenZeile->addWidget(schliessenButton_);
    rechts->addLayout(schliessenZeile);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(links, 0);
    layout->addLayout(rechts, 1);
    // The list keeps 150 pixels; the stretch factor 1 gives every other pixel of width to the
    // right-hand side.
    listView_->setFixedWidth(150);
    resize(640, 460);
    Loaded();

    // An empty database shows the "no station" header with greyed pages instead of selecting a
    // row.
    if (liste_->rowCount() > 0) {
        Auswaehlen(0);
    } else {
        KeineStationZeigen();
    }
    listView_->setFocus();
}

TStationenDatenbankDlg::~TStationenDatenbankDlg() = default;

// The sound from the environment is used if one is given; otherwise the platform beep.
void TStationenDatenbankDlg::Piepen() const {
    if (umgebung_.piepen) {
        umgebung_.piepen();
    } else {
        QApplication::beep();
    }
}

// Rows outside the list are ignored. setCurrentIndex emits currentChanged only when the row
// actually changes, so choosing the row already current neither stores nor reloads.
void TStationenDatenbankDlg::Auswaehlen(int row) {
    if (row < 0 || row >= liste_->rowCount()) {
        return;
    }
    const QModelIndex index = liste_->index(row, 0);
    listView_->setCurrentIndex(index);
    listView_->scrollTo(index);
}

// Speichern runs first and drops eintrag_, so edits are written to the old station before Zeigen
// overwrites the fields. An invalid index leaves no station shown and the pages greyed.
void TStationenDatenbankDlg::AktuelleGeaendert(const QModelIndex& current) {
    Speichern();
    if (!current.isValid()) {
        gezeigt_.clear();
        SeitenAktiv(false);
        return;
    }
    Zeigen(liste_->Name(current.row()));
}

// Adding count keeps the sum positive before the modulo. With 5 pages, from page 0 a step of -1
// gives (0 - 1 + 5) % 5 = 4, and from page 4 a step of +1 gives 0.
void TStationenDatenbankDlg::SeiteWechseln(int schritt) {
    const int count = seiten_->count();
    seiten_->setCurrentIndex((seiten_->currentIndex() + schritt + count) % count);
}

// The callback runs inside the edit dialog's accept. An empty return lets the dialog close; any
// text keeps it open and shows that text as the reason.
void TStationenDatenbankDlg::Hinzufuegen() {
    TStationenDatenbankEditDlg dialog(this);
    dialog.SetAnlegen([this](const std::string& call) -> QString {
        DebOutObj(kClass, "HinzufuegenClick", call);
        // The list is what the window saw when it opened: a station made since (a remote "//name",
        // another window) must be found, not emptied by creating it again.
        if (datenbank_.GetEintrag(call)) {
            return {};
        }
        // A non-empty objection from NamenEinwand refuses the call before anything is created.
        if (QString einwand = NamenEinwand(call, call); !einwand.isEmpty()) {
            return einwand;
        }
        if (!datenbank_.CreateEintrag(call)) {
            return Tr("Die Stationen-Datenbank nimmt keine Änderung an.");
        }
        return {};
    });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::optional<std::string> call = dialog.Rufzeichen();
    if (!call) {
        return;
    }
    const int row = liste_->Einfuegen(*call);
    // The row is already current, so Auswaehlen would not emit currentChanged. Storing and showing
    // are therefore done here by hand.
    if (listView_->currentIndex().row() == row) {
        // Already the current row (it may have been gone and is made again): shown afresh.
        Speichern();
        Zeigen(*call);
    } else {
        Auswaehlen(row);
    }
    listView_->setFocus();
}

// Asks for confirmation, then deletes the current station from the database and removes its row.
// The row after it is selected next, or the new last row.
void TStationenDatenbankDlg::Entfernen() {
    const QModelIndex current = listView_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    if (TDlgMessage::Run(Tr("Entfernen"), Tr("Station wirklich entfernen?"), mbYes | mbNo, this) != mrYes) {
        return;
    }
    const int row = current.row();
    const std::string call = liste_->Name(row);
    // The entry is dropped without Speichern, so edits to the station being removed are not
    // written.
    eintrag_.reset();
    // Refused while some connection holds the station: it stays. One gone already leaves only its row.
    if (!datenbank_.DeleteEintrag(call) && datenbank_.GetEintrag(call)) {
        Piepen();
        Zeigen(call);
        return;
    }
    // eintrag_ is already empty here, so a current-row change caused by removing the row stores
    // nothing.
    gezeigt_.clear();
    liste_->Entfernen(row);
    if (liste_->rowCount() == 0) {
        KeineStationZeigen();
        return;
    }
    // The same row number now holds the next station. Example: with 5 rows and row 4 removed, 4
    // rows remain and min(4, 3) selects row 3.
    Auswaehlen(std::min(row, liste_->rowCount() - 1));
}

void TStationenDatenbankDlg::KeineStationZeigen() {
    SeitenAktiv(false);
    kopf_->setText(Tr("Die Datenbank enthält keine Station."));
}

// The station shown is stored before the window closes.
void TStationenDatenbankDlg::Schliessen() {
    Speichern();
    close();
}

} // namespace quarn
