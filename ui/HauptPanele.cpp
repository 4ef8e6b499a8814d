/*
 * Lays out the main window's client area by hand. Five stacked children (output, splitter 1, the
 * input with its gutter, splitter 2, and the monitor) take their heights from a THauptLayout and
 * are placed by Anordnen across the full width. The layout numbers change only through
 * THauptLayout's free functions: ClientHoeheSetzen on resize, Splitter1Ziehen and Splitter2Ziehen
 * while a splitter is dragged, and Splitter1HoeheSetzen and Splitter2HoeheSetzen when a splitter's
 * contents need another height. Each change is followed by Anordnen. A THauptSplitter reports both
 * drags and changes in its contents back to its THauptPanele.
 */
#include "ui/HauptPanele.h"

#include "foundation/ProgramGlobals.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/themes/TTKXToolbar.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quarn {

// A splitter panel: a dock for a toolbar that is dragged up and down with the left button, lit while it
// moves.
class THauptSplitter : public QFrame {
public:
    // All three ways a splitter's contents can change height lead to SplitterHoeheGeaendert: the
    // dock's resize callback, adding or removing a child, and a layout request. Some of these fire
    // during construction, before the panel has stored this splitter.
    THauptSplitter(const char* name, const char* dockName, THauptPanele& panele)
        : QFrame(&panele), panele_(panele) {
        setObjectName(name);
        setCursor(Qt::SizeVerCursor);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        // The 2-pixel margins above and below leave a grip strip even when the dock is empty.
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(0);
        dock_ = new TTKDock(this, dpTop);
        dock_->setObjectName(dockName);
        dock_->SetBackgroundOnToolbars(false);
        // A wrapped toolbar's new row makes the dock thicker; the splitter follows.
        dock_->OnResize = [this](TTKDock*) { panele_.SplitterHoeheGeaendert(); };
        layout->addWidget(dock_);
    }

    TTKDock* Dock() const { return dock_; }

    // At least the splitter minimum; else what its toolbar needs.
    int Hoehe() const { return std::max(THauptLayout::kSplitterMin, layout()->sizeHint().height()); }

protected:
    // The anchor is a screen coordinate because the splitter itself moves during the drag, which
    // would shift any coordinate measured inside it.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        anker_ = event->globalPosition().toPoint().y();
        ziehen_ = true;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
        setPalette(palette);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!ziehen_) {
            return;
        }
        const int y = event->globalPosition().toPoint().y();
        const int vorher = pos().y();
        // Example: the anchor is 100 and the mouse is at 130, so dy is 30. If a panel reaches its
        // minimum after 10 pixels, the anchor becomes 110, and the next event with the mouse still
        // at 130 asks for 20.
        panele_.Ziehen(*this, y - anker_);
        // The anchor moves only as far as the splitter did, so a drag past a limit does not pile up.
        anker_ += pos().y() - vorher;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !ziehen_) {
            return;
        }
        ziehen_ = false;
        // An empty palette undoes the highlight set on the press.
        setPalette(QPalette());
    }
    void childEvent(QChildEvent* event) override {
        QFrame::childEvent(event);
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
            panele_.SplitterHoeheGeaendert();
        }
    }
    // Qt posts LayoutRequest when the layout's size hint may have changed, for example when the
    // dock grows, so the splitter is measured again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            panele_.SplitterHoeheGeaendert();
        }
        return QFrame::event(event);
    }

private:
    THauptPanele& panele_;
    TTKDock* dock_ = nullptr;
    int anker_ = 0;
    bool ziehen_ = false;
};

namespace {

constexpr int kGutterBreite = 13;

// Makes a bevel-less panel whose vertical layout has no margins or spacing, so the content placed
// in it fills it.
TPanelKio* MakePanel(const char* name, QWidget* parent) {
    auto* panel = new TPanelKio(parent);
    panel->setObjectName(name);
    panel->SetBevelOuter(TBevelCut::bvNone);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

// A colour mixed from two palette roles, `anteil` of the first.
QColor Mischen(const QColor& a, const QColor& b, double anteil) {
    // Mixes each colour channel separately and rounds the result. Example: with anteil 0.8, red
    // values 255 and 240 give 0.8·255 + 0.2·240 = 252. Alpha is not mixed.
    const auto mix = [anteil](int x, int y) {
        return static_cast<int>(std::lround(anteil * x + (1 - anteil) * y));
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

} // namespace

// The output height is not set here; it comes from the first resize. The splitters start at the
// height their contents need, the input at 90 and the monitor at 280.
THauptPanele::THauptPanele(QWidget* parent) : TPanelKio(parent) {
    setObjectName("ClientPanel");
    SetBevelOuter(TBevelCut::bvNone);
    ausgabe_ = MakePanel("AusgabePanel", this);
    splitter1_ = new THauptSplitter("ResizePanel1", "ResizeDock1", *this);
    eingabe_ = new TPanelKio(this);
    eingabe_->setObjectName("EingabePanel");
    eingabe_->SetBevelOuter(TBevelCut::bvNone);
    auto* eingabeLayout = new QHBoxLayout(eingabe_);
    eingabeLayout->setContentsMargins(0, 0, 0, 0);
    eingabeLayout->setSpacing(0);
    // The gutter beside the input editors continues the consoles' gutter, its line their edge.
    auto* gutter = new TPanelKio(eingabe_);
    gutter->setObjectName("EditorGutterPanel");
    gutter->SetBevelOuter(TBevelCut::bvNone);
    gutter->setFixedWidth(kGutterBreite);
    const QPalette system = QApplication::palette();
    // A screen of few colours cannot show the mixed shades: plain system colours there.
    const bool wenigeFarben = ColorCapability() == 0;
    QPalette gutterPalette = gutter->palette();
    gutterPalette.setColor(QPalette::Window, wenigeFarben ? system.color(QPalette::Midlight)
                                                          : Mischen(system.color(QPalette::Light),
                                                                    system.color(QPalette::Button), 0.8));
    gutter->setPalette(gutterPalette);
    auto* gutterLayout = new QHBoxLayout(gutter);
    gutterLayout->setContentsMargins(0, 0, 0, 0);
    gutterLayout->addStretch(1);
    auto* linie = new QFrame(gutter);
    linie->setObjectName("EditorGutterLine");
    linie->setFixedWidth(1);
    linie->setAutoFillBackground(true);
    QPalette linienPalette = linie->palette();
    linienPalette.setColor(QPalette::Window, wenigeFarben ? system.color(QPalette::Shadow)
                                                          : Mischen(system.color(QPalette::Dark),
                                                                    system.color(QPalette::Button), 0.6));
    linie->setPalette(linienPalette);
    gutterLayout->addWidget(linie);
    eingabeLayout->addWidget(gutter);
    eingabeInhalt_ = MakePanel("EingabeInhalt", eingabe_);
    eingabeLayout->addWidget(eingabeInhalt_, 1);
    splitter2_ = new THauptSplitter("ResizePanel2", "ResizeDock2", *this);
    monitor_ = MakePanel("MonitorPanel", this);

    // Read only after both splitters exist; until then SplitterHoeheGeaendert returns early.
    layout_.splitter1 = splitter1_->Hoehe();
    layout_.splitter2 = splitter2_->Hoehe();
    layout_.eingabe = 90;
    layout_.monitor = 280;
}

QWidget* THauptPanele::Splitter1() const {
    return splitter1_;
}

QWidget* THauptPanele::Splitter2() const {
    return splitter2_;
}

TTKDock* THauptPanele::ResizeDock1() const {
    return splitter1_->Dock();
}

TTKDock* THauptPanele::ResizeDock2() const {
    return splitter2_->Dock();
}

void THauptPanele::SetKanalLeiste(TTKXToolbar& leiste) {
    // The toolbar changes splitter 2's contents, so the splitter heights are measured again
    // straight away.
    leiste.SetParent(splitter2_->Dock());
    SplitterHoeheGeaendert();
}

void THauptPanele::GespeicherteHoehen(int monitor, int eingabe) {
    // A later call replaces any pair still pending, so only the last pair is applied.
    gespeichert_ = std::pair(monitor, eingabe);
}

void THauptPanele::Ziehen(const THauptSplitter& splitter, int dy) {
    // Any splitter other than splitter1_ is handled as splitter 2.
    if (&splitter == splitter1_) {
        Splitter1Ziehen(layout_, dy);
    } else {
        Splitter2Ziehen(layout_, dy);
    }
    Anordnen();
}

void THauptPanele::SplitterHoeheGeaendert() {
    if (splitter1_ == nullptr || splitter2_ == nullptr) {
        return; // still being built
    }
    // The panels are placed again only if a splitter height really changed, so repeated requests
    // from a splitter that keeps its height do no work.
    const THauptLayout vorher = layout_;
    Splitter1HoeheSetzen(layout_, splitter1_->Hoehe());
    Splitter2HoeheSetzen(layout_, splitter2_->Hoehe());
    if (!(layout_ == vorher)) {
        Anordnen();
    }
}

void THauptPanele::resizeEvent(QResizeEvent* event) {
    TPanelKio::resizeEvent(event);
    // The client height is set first, so the saved heights are fitted into it. They are applied
    // once only, and a zero height leaves them waiting for a later resize.
    ClientHoeheSetzen(layout_, height());
    if (gespeichert_ && height() > 0) {
        GespeicherteHoehenAnwenden(layout_, height(), gespeichert_->first, gespeichert_->second);
        gespeichert_.reset();
    }
    Anordnen();
}

// Every child spans the full width. The tops come from the layout, so the heights in layout_ must
// fit the panel's height for the five panels to touch without overlapping.
void THauptPanele::Anordnen() {
    const int breite = width();
    ausgabe_->setGeometry(0, 0, breite, layout_.ausgabe);
    splitter1_->setGeometry(0, layout_.Splitter1Oben(), breite, layout_.splitter1);
    eingabe_->setGeometry(0, layout_.EingabeOben(), breite, layout_.eingabe);
    splitter2_->setGeometry(0, layout_.Splitter2Oben(), breite, layout_.splitter2);
    monitor_->setGeometry(0, layout_.MonitorOben(), breite, layout_.monitor);
}

} // namespace quarn
