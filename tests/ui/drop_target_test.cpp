// Files and texts dragged onto the main window: the rule at a point, what a drop brings, and the window on
// the offscreen platform fed with drag events as the platform delivers them.
#include "console/DragSource.h"
#include "devices/channel/KanaeleU.h"
#include "devices/channel/KanalU.h"
#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "ui/DateiSendenDlgU.h"
#include "ui/DropTargetU.h"
#include "ui/Hauptfenster.h"

#include "stations/fake_verbindung.h"
#include "support/RunEvents.h"
#include "support/TempDir.h"

#include "toolbars/themes/TTKXToolbar.h"
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quarn {
namespace {

using test::RunEventsUntil;

// Font file handed to every main window built here; the macro and the suffix are joined by
// string-literal concatenation.
const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

// Table-driven check of the pure rule. For a channel button, the third field of TDropLage decides
// acceptance, and the button's number becomes the hover channel only when it is above 0. For the
// console and the input editor, the fourth field decides and no hover channel is named. Any other
// place refuses. E.g. {KanalKnopf, 3, false, true} gives {false, 3}: refused, yet channel 3 is
// still named.
TEST(DropEntscheiden, TheButtonsChannelOrTheCurrentOneDecides) {
    struct Case {
        const char* what;
        TDropLage lage;
        TDropAntwort erwartet;
    };
    const std::vector<Case> cases{
        {"button of an unconnected channel: no drop, but it chooses",
         {TDropOrt::KanalKnopf, 3, false, true},
         {false, 3}},
        {"button of a connected channel", {TDropOrt::KanalKnopf, 3, true, false}, {true, 3}},
        {"the monitor's button neither takes nor chooses",
         {TDropOrt::KanalKnopf, 0, true, true},
         {false, {}}},
        {"a button below 0 likewise", {TDropOrt::KanalKnopf, -1, true, true}, {false, {}}},
        {"console, current channel connected", {TDropOrt::Konsole, 0, false, true}, {true, {}}},
        {"console, current channel not connected", {TDropOrt::Konsole, 0, false, false}, {false, {}}},
        {"input editor, current channel connected", {TDropOrt::Eingabe, 0, false, true}, {true, {}}},
        {"input editor, current channel not connected", {TDropOrt::Eingabe, 0, false, false}, {false, {}}},
        {"anywhere else", {TDropOrt::Anderswo, 0, true, true}, {false, {}}},
    };
    for (const Case& one : cases) {
        // Puts the case's description into every failure reported in this iteration.
        SCOPED_TRACE(one.what);
        const TDropAntwort antwort = DropEntscheiden(one.lage);
        EXPECT_EQ(antwort.annehmen, one.erwartet.annehmen);
        EXPECT_EQ(antwort.schwebeKanal, one.erwartet.schwebeKanal);
    }
}

// Builds drag data as a drop would bring it: URLs only for a non-empty list, and text only for a
// non-null QString, so the default argument leaves the text format absent rather than empty.
std::unique_ptr<QMimeData> Daten(const std::vector<QUrl>& urls, const QString& text = {}) {
    auto daten = std::make_unique<QMimeData>();
    if (!urls.empty()) {
        daten->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    }
    if (!text.isNull()) {
        daten->setText(text);
    }
    return daten;
}

TEST(DropInhaltLesen, LocalFilesFirstThenTextAsWindows1252) {
    // 5 characters for "/tmp/", 150 + 1 + 146 for the folder, slash and name, and 4 for ".txt"
    // give 306, so any length cap on the paths would show.
    const std::string lang = "/tmp/" + std::string(150, 'a') + "/" + std::string(146, 'b') + ".txt";
    ASSERT_EQ(lang.size(), 306U);
    // Two local files (one long, one with umlauts and a space), one web URL and a text: the local
    // files land in dateien in their order, the web URL in fremdeUrls, and the text is not taken.
    const auto dateien =
        Daten({QUrl::fromLocalFile(QString::fromStdString(lang)),
               QUrl::fromLocalFile(QString::fromUtf8("/tmp/Grüße ä.txt")), QUrl("https://example.org/x.zip")},
              "auch Text");
    const TDropInhalt mitDateien = DropInhaltLesen(*dateien);
    EXPECT_EQ(mitDateien.dateien,
              (std::vector<std::filesystem::path>{lang, std::filesystem::path("/tmp/Grüße ä.txt")}))
        << "full UTF-8 paths, nothing cut";
    EXPECT_EQ(mitDateien.fremdeUrls, std::vector<QString>{"https://example.org/x.zip"});
    EXPECT_FALSE(mitDateien.text) << "files win over text";

    // Text alone comes back as Windows-1252 bytes: ü is 0xFC, ß is 0xDF and the euro sign is 0x80.
    const TDropInhalt text = DropInhaltLesen(*Daten({}, QString::fromUtf8("Grüße €")));
    EXPECT_TRUE(text.dateien.empty());
    EXPECT_EQ(text.text, std::string("Gr\xFC\xDF"
                                     "e \x80"));

    // Only a non-local URL: no files and no text, just the URL noted in fremdeUrls.
    const TDropInhalt fremd = DropInhaltLesen(*Daten({QUrl("https://example.org/x.zip")}));
    EXPECT_TRUE(fremd.dateien.empty());
    EXPECT_FALSE(fremd.text);
    EXPECT_EQ(fremd.fremdeUrls.size(), 1U);

    // A console's text drag offers its text as a scrap file too: its text is meant.
    TDragTextSource eigene;
    eigene.SetText("vom Monitor");
    const std::unique_ptr<QMimeData> eigeneDaten = eigene.MakeDataObject();
    // The data really carries a URL, so the check below shows that this source's text wins over
    // its scrap file.
    ASSERT_TRUE(eigeneDaten->hasUrls());
    const TDropInhalt eigenerText = DropInhaltLesen(*eigeneDaten);
    EXPECT_TRUE(eigenerText.dateien.empty());
    EXPECT_EQ(eigenerText.text, std::string("vom Monitor"));
}

// The trace lines written while it lives.
class Trace {
public:
    // Linear scan under the lock: true when any line captured so far contains part as a substring.
    bool Has(std::string_view part) const {
        const std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    // mutable so the const Has can lock it; it guards lines_ between the capture callback and Has.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last, so it is built after mutex_ and lines_ and destroyed before them: the
    // callback never reaches a member that is already gone.
    ScopedTraceCapture capture_{[this](std::string_view line) {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }};
};

TEST(DropTargetFenster, RegisteredAtTheStartAndRevokedAtTheEnd) {
    // Created before the window so the registration line written by its constructor is captured;
    // SitzungsEnde must then unregister, clear the singleton and stop drops while the window still
    // exists.
    const Trace trace;
    THauptfenster window(kFontFile);
    EXPECT_TRUE(trace.Has("Drop: Registered successfully."));
    EXPECT_NE(TDropTarget::Instance(), nullptr);
    EXPECT_TRUE(window.acceptDrops());
    window.SitzungsEnde();
    EXPECT_TRUE(trace.Has("Revoke Drag & Drop"));
    EXPECT_EQ(TDropTarget::Instance(), nullptr);
    EXPECT_FALSE(window.acceptDrops());
}

// The drags here offer copy and move; the helpers count a move or a drop as taken only when the
// target picks copy.
constexpr Qt::DropActions kAngebot = Qt::CopyAction | Qt::MoveAction;

// Fixture with a shown main window. Its helpers send a drag's enter, moves, leave and drop
// straight to a widget with sendEvent, and drin_ remembers whether the current drag has had its
// enter yet.
class DropTargetTest : public ::testing::Test {
protected:
    DropTargetTest() {
        // Wide enough for every channel's button.
        window_.resize(1400, 700);
        // Showing the window and processing events lays out the toolbars, so button rectangles
        // exist before any test reads them.
        window_.show();
        QCoreApplication::processEvents();
        // The URL needs only the path; the file itself is written on the next line, before any
        // test drops it.
        dateien_ = Daten({QUrl::fromLocalFile(QString::fromStdString((ordner_ / "a.txt").string()))});
        std::ofstream(ordner_ / "a.txt") << "a";
    }
    // Verbinden may have given channel 1 a fake connection. It is cleared here in the body, while
    // window_ and its channels still exist, because the members are destroyed only after this
    // body.
    ~DropTargetTest() override {
        if (TKanaele* kanaele = TKanaele::Instance()) {
            if (const auto kanal = kanaele->GetTKanal(1)) {
                kanal->SetVerbindung(nullptr);
            }
        }
    }

    QWidget* Child(const QString& name) const { return window_.findChild<QWidget*>(name); }
    QPoint Mitte(const QWidget* widget) const { return widget->mapTo(&window_, widget->rect().center()); }
    // The middle of a channel's button on the channel toolbar, in the window.
    QPoint Knopf(int number) const {
        // The button's rectangle is in global coordinates, hence mapFromGlobal; an empty one would
        // give a meaningless point, so it is flagged with the channel number.
        const QRect rect = TKanaele::Instance()->GetTKanal(number)->GetKnopf()->Widget();
        EXPECT_FALSE(rect.isEmpty()) << number;
        return window_.mapFromGlobal(rect.center());
    }
    QPoint Konsole() const { return Mitte(Child("Console01")); }

    // A move over the window at `point`, after the enter the first time; true when a copy is allowed.
    // Qt sends the moves and the drop to the widget that took the enter, whichever receives them.
    bool Ueber(QPoint point, const QMimeData& daten, QWidget* ziel = nullptr) {
        ziel = ziel ? ziel : &window_;
        // The enter goes out once per drag and later calls send moves only, as a real drag does.
        if (!drin_) {
            QDragEnterEvent enter(point, kAngebot, &daten, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(ziel, &enter);
            EXPECT_TRUE(enter.isAccepted()) << "moves follow only an accepted enter";
            drin_ = true;
        }
        QDragMoveEvent move(point, kAngebot, &daten, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ziel, &move);
        // Both acceptance and the chosen action count: an accepted move that picked anything but
        // copy still yields false.
        return move.isAccepted() && move.dropAction() == Qt::CopyAction;
    }
    void Verlassen(QWidget* ziel = nullptr) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(ziel ? ziel : &window_, &leave);
        // The next Ueber starts a new drag with a fresh enter.
        drin_ = false;
    }
    // The drop; true when it was taken, as a copy.
    bool Fallen(QPoint point, const QMimeData& daten, QWidget* ziel = nullptr) {
        // Qt hands a drop only to the widget that took the drag's enter.
        if (!drin_) {
            // Its result is ignored on purpose: the drop is sent even when the moves were refused,
            // since a drop can follow a refused cursor.
            Ueber(point, daten, ziel);
        }
        QDropEvent drop(point, kAngebot, &daten, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ziel ? ziel : &window_, &drop);
        drin_ = false;
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }
    // Number of the channel the window currently shows; each test starts at channel 1.
    int Aktuell() const { return TKanaele::Instance()->GetAktuellNr(); }
    void Verbinden(int number) {
        // After this, drops are taken on that channel's button and, while the channel is current,
        // on the console.
        TKanaele::Instance()->GetTKanal(number)->SetVerbindung(
            std::make_shared<test::FakeVerbindung>("DB0ECH"));
    }
    // The first file-send wizard among the window's children, or null while none has opened.
    TDateiSendenDlg* Assistent() const { return window_.findChild<TDateiSendenDlg*>(); }
    // Precondition: the wizard is open, since Assistent() is dereferenced without a check.
    std::vector<std::filesystem::path> Gelistet() const {
        std::vector<std::filesystem::path> namen;
        for (const TDateiSendenEintrag& eintrag : Assistent()->Eintraege()) {
            namen.push_back(eintrag.name);
        }
        return namen;
    }

    // Declared before window_, so the folder exists before the window is built and is removed only
    // after the window is gone.
    test::TempDir ordner_;
    THauptfenster window_{kFontFile};
    std::unique_ptr<QMimeData> dateien_;
    bool drin_ = false;
};

TEST_F(DropTargetTest, RestingOverAnUnconnectedChannelsButtonRefusesTheDropButChoosesTheChannel) {
    // Channel 3 is unconnected: the move is refused, yet after the pause the window switches to
    // it, and not at once.
    ASSERT_EQ(Aktuell(), 1);
    EXPECT_FALSE(Ueber(Knopf(3), *dateien_));
    EXPECT_EQ(Aktuell(), 1) << "not before the pause";
    EXPECT_TRUE(RunEventsUntil([&] { return Aktuell() == 3; }));

    // A connected channel's button takes the drop as well.
    Verbinden(1);
    // With channel 1 connected its button accepts, and resting on it chooses channel 1 again.
    EXPECT_TRUE(Ueber(Knopf(1), *dateien_));
    EXPECT_TRUE(RunEventsUntil([&] { return Aktuell() == 1; }));
}

TEST_F(DropTargetTest, TheMonitorsButtonNeitherTakesNorChooses) {
    Verbinden(1);
    // The hover on 3 starts a pause; moving onto the monitor's button (0) cancels it. Waiting
    // twice the pause then shows no late choice and no running timer.
    EXPECT_FALSE(Ueber(Knopf(3), *dateien_));
    // Moved on to the monitor before the pause ended: channel 3 is not chosen either.
    EXPECT_FALSE(Ueber(Knopf(0), *dateien_));
    QTest::qWait(2 * TDropTarget::kSchwebeMs);
    EXPECT_EQ(Aktuell(), 1);
    EXPECT_FALSE(TDropTarget::Instance()->SchwebeLaeuft());
}

TEST_F(DropTargetTest, LeavingOrDroppingBeforeThePauseEndsChoosesNothing) {
    // Leaving cancels the pause on 3, and the drop on 4 cancels the one on 4, so no channel stays
    // remembered.
    EXPECT_FALSE(Ueber(Knopf(3), *dateien_));
    Verlassen();
    EXPECT_FALSE(Ueber(Knopf(4), *dateien_));
    Fallen(Knopf(4), *dateien_);
    QTest::qWait(2 * TDropTarget::kSchwebeMs);
    EXPECT_EQ(Aktuell(), 1);
    EXPECT_FALSE(TDropTarget::Instance()->GemerkterKanal());
}

TEST_F(DropTargetTest, ComingBackToAButtonAfterAPauseElsewhereChoosesIt) {
    // The console ends the pause on 3 before it runs out; a second hover on 3 starts a full new
    // pause, which then chooses it.
    EXPECT_FALSE(Ueber(Knopf(3), *dateien_));
    EXPECT_FALSE(Ueber(Konsole(), *dateien_));
    QTest::qWait(2 * TDropTarget::kSchwebeMs);
    EXPECT_EQ(Aktuell(), 1);
    EXPECT_FALSE(Ueber(Knopf(3), *dateien_));
    EXPECT_TRUE(RunEventsUntil([&] { return Aktuell() == 3; }));
}

TEST_F(DropTargetTest, AChannelGoneWhileTheDragRestsOnItsButtonIsNotChosen) {
    // Channel 5 disappears while its pause runs; when the pause ends, nothing beyond the two
    // remaining channels may be current.
    EXPECT_FALSE(Ueber(Knopf(5), *dateien_));
    TKanaele::Instance()->SetAnzahl(2);
    ASSERT_EQ(TKanaele::Instance()->GetAnzahl(), 2);
    QTest::qWait(2 * TDropTarget::kSchwebeMs);
    EXPECT_LE(Aktuell(), 2);
    // The drag goes on over what is there now.
    EXPECT_FALSE(Ueber(Konsole(), *dateien_));
}

TEST_F(DropTargetTest, AConsoleTakesTheDropOnlyWhileTheCurrentChannelIsConnected) {
    // Channel 1 is current and unconnected, so the console refuses; once it is connected, the
    // console accepts.
    EXPECT_FALSE(Ueber(Konsole(), *dateien_));
    Verbinden(1);
    EXPECT_TRUE(Ueber(Konsole(), *dateien_));
    EXPECT_FALSE(Ueber(Mitte(window_.Befehlsleiste()), *dateien_)) << "the command toolbar takes nothing";
}

TEST_F(DropTargetTest, DroppedFilesReachTheWizardWithTheirFullPathsAfterTheDropReturned) {
    // One path of more than 300 characters and one with an umlaut; a text beside them is not taken.
    const std::filesystem::path tief = ordner_ / std::string(150, 'a');
    std::filesystem::create_directories(tief);
    const std::filesystem::path lang = tief / (std::string(150, 'b') + ".txt");
    const std::filesystem::path umlaut = ordner_ / "Grüße ä.txt";
    ASSERT_GT(lang.string().size(), 300U);
    std::ofstream(lang) << "lang";
    std::ofstream(umlaut) << "umlaut";
    const auto daten = Daten({QUrl::fromLocalFile(QString::fromStdString(lang.string())),
                              QUrl::fromLocalFile(QString::fromStdString(umlaut.string()))},
                             "Text daneben");

    Verbinden(1);
    EXPECT_TRUE(Ueber(Konsole(), *daten));
    EXPECT_TRUE(Fallen(Konsole(), *daten));
    // The drop returns first and the wizard opens on a later turn of the event loop, so right
    // after the drop there is none.
    EXPECT_EQ(Assistent(), nullptr) << "not while the drop is handled";
    ASSERT_TRUE(RunEventsUntil([&] { return Assistent() != nullptr; }));
    // Both full paths arrive in the order they were dragged; the text beside them is not listed.
    EXPECT_EQ(Gelistet(), (std::vector<std::filesystem::path>{lang, umlaut}));
}

TEST_F(DropTargetTest, ADropRefusedByTheCursorStillGoesToTheCurrentChannel) {
    // The current channel is not connected: the wizard decides what it can do.
    const auto text = Daten({}, QString::fromUtf8("Grüße € aus dem Editor"));
    // The cursor is refused because channel 1 is unconnected, but the drop itself is taken and its
    // text reaches the wizard's memo unchanged.
    EXPECT_FALSE(Ueber(Konsole(), *text));
    EXPECT_TRUE(Fallen(Konsole(), *text));
    ASSERT_TRUE(RunEventsUntil([&] { return Assistent() != nullptr; }));
    EXPECT_EQ(Assistent()->TextMemo()->toPlainText(), QString::fromUtf8("Grüße € aus dem Editor"));
}

TEST_F(DropTargetTest, ADropOfNothingTakableOpensNothing) {
    const auto fremd = Daten({QUrl("https://example.org/datei.zip")});
    // Nothing local and no text: the drop is refused, and waiting five hand-over periods shows
    // that no deferred wizard appears either.
    EXPECT_FALSE(Fallen(Konsole(), *fremd));
    QTest::qWait(5 * TDropTarget::kUebergabeMs);
    EXPECT_EQ(Assistent(), nullptr);
}

// A relative name or one gone since the drag began is told, and only what can be read is sent.
TEST_F(DropTargetTest, AFileThatCannotBeReadIsNamedAndOpensNoEmptyWizard) {
    const std::filesystem::path weg = ordner_ / "weg.txt";
    const auto url = [](const std::filesystem::path& datei) {
        return QUrl::fromLocalFile(QString::fromStdString(datei.string()));
    };
    std::vector<QString> meldungen;
    QTimer antworten;
    // Polls every 5 ms for a modal TDlgMessage, records its text and closes it with the default
    // button, so the drop handling is not left waiting.
    QObject::connect(&antworten, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TDlgMessage*>(QApplication::activeModalWidget())) {
            meldungen.push_back(box->Label()->text());
            box->DefaultButton()->click();
        }
    });
    antworten.start(5);

    // A relative path and a missing file: the drop is taken, yet both names end up in one message,
    // one per line, and no wizard opens.
    const auto unlesbar = Daten({url("relativ.txt"), url(weg)});
    EXPECT_TRUE(Fallen(Konsole(), *unlesbar));
    ASSERT_TRUE(RunEventsUntil([&] { return !meldungen.empty(); }));
    // Waits past the hand-over so that a late wizard would still be seen.
    QTest::qWait(5 * TDropTarget::kUebergabeMs);
    EXPECT_EQ(meldungen,
              std::vector<QString>{"Die Datei \"relativ.txt\" kann nicht gelesen werden.\n"
                                   "Die Datei \"" +
                                   QString::fromStdString(weg.string()) + "\" kann nicht gelesen werden."});
    EXPECT_EQ(Assistent(), nullptr);

    meldungen.clear();
    // One missing and one readable file: one message, and the wizard lists only the readable file.
    const auto gemischt = Daten({url(weg), url(ordner_ / "a.txt")});
    EXPECT_TRUE(Fallen(Konsole(), *gemischt));
    ASSERT_TRUE(RunEventsUntil([&] { return Assistent() != nullptr; }));
    EXPECT_EQ(meldungen.size(), 1U);
    EXPECT_EQ(Gelistet(), std::vector<std::filesystem::path>{ordner_ / "a.txt"});
}

TEST_F(DropTargetTest, AFolderIsWalkedAndAPipeIsNotSent) {
    std::filesystem::create_directories(ordner_ / "Ordner");
    std::ofstream(ordner_ / "Ordner" / "innen.txt") << "innen";
    const std::filesystem::path pipe = ordner_ / "pipe";
    // Creates a named pipe with mode 0600; a result of 0 means it was created.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto daten = Daten({QUrl::fromLocalFile(QString::fromStdString((ordner_ / "Ordner").string())),
                              QUrl::fromLocalFile(QString::fromStdString(pipe.string()))});
    // The folder is replaced by the file inside it, and the pipe is left out.
    EXPECT_TRUE(Fallen(Konsole(), *daten));
    ASSERT_TRUE(RunEventsUntil([&] { return Assistent() != nullptr; }));
    EXPECT_EQ(Gelistet(), std::vector<std::filesystem::path>{ordner_ / "Ordner" / "innen.txt"});
}

TEST_F(DropTargetTest, TheInputEditorKeepsTextAndHandsFileListsToTheWindow) {
    auto* editor = qobject_cast<QTextEdit*>(Child("Eingabe01"));
    ASSERT_NE(editor, nullptr);
    // Events go to the viewport, the widget that takes a text edit's drags, with its own centre as
    // the point.
    QWidget* viewport = editor->viewport();
    const QPoint mitte = viewport->rect().center();

    const auto text = Daten({}, "Hallo");
    // Text is the editor's own: it accepts and inserts it with no channel connected.
    EXPECT_TRUE(Ueber(mitte, *text, viewport)) << "the editor's own";
    Fallen(mitte, *text, viewport);
    EXPECT_TRUE(editor->toPlainText().contains("Hallo"));

    Verbinden(1);
    // File URLs with channel 1 connected: the editor passes them to the window's wizard instead of
    // inserting anything.
    EXPECT_TRUE(Ueber(mitte, *dateien_, viewport));
    EXPECT_TRUE(Fallen(mitte, *dateien_, viewport));
    ASSERT_TRUE(RunEventsUntil([&] { return Assistent() != nullptr; }));
    EXPECT_EQ(Gelistet(), std::vector<std::filesystem::path>{ordner_ / "a.txt"});
    EXPECT_FALSE(editor->toPlainText().contains("a.txt")) << "no path typed into the editor";
}

} // namespace
} // namespace quarn
