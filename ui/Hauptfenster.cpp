// The main window's widgets and the seam the channels reach them through.
#include "ui/Hauptfenster.h"

#include "console/ConsoleU.h"
#include "controls/Button97.h"
#include "devices/GeraeteStatusU.h"
#include "foundation/ConfigU.h"
#include "foundation/DebOutU.h"
#include "foundation/HintWindowU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/ProzentText.h"
#include "foundation/QuarnException.h"
#include "foundation/SingleInstance.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "ui/HauptPanele.h"
#include "ui/HilfeU.h"
#include "ui/KanalKnopf.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quarn {
namespace {

// Class name passed to the debug output and to the exception that Panel raises.
constexpr const char* kClass = "THauptfenster";

// Size, hint, alignment and shortening of each status-bar panel, left to right.
struct StatusPanelForm {
    int size;
    const char* caption;
    // Untranslated text run through Tr; an empty hint leaves the panel without one.
    const char* hint;
    TTKXStatusAlignment alignment;
    TTKXTextTruncation truncation;
    bool framed;
};
constexpr auto kLeft = TTKXStatusAlignment::Left;
constexpr auto kCentre = TTKXStatusAlignment::Center;
constexpr auto kWhole = TTKXTextTruncation::twNone;
// Eleven rows, one per panel index: 1 shortens paths in the middle, 7 shortens at the end, 9 is
// unframed and hosts the device button, and 10 is unframed and marks where the transfer display
// starts.
constexpr std::array<StatusPanelForm, THauptfenster::kStatusPanels> kStatusPanelForms{{
    {102, "", "", kLeft, kWhole, true},
    {135, "", "", kLeft, TTKXTextTruncation::twPathEllipsis, true},
    {70, "", QT_TRANSLATE_NOOP("THauptfenster", "eff. Baud"), kCentre, kWhole, true},
    {27, "T", QT_TRANSLATE_NOOP("THauptfenster", "Tries"), kCentre, kWhole, true},
    {27, "U", QT_TRANSLATE_NOOP("THauptfenster", "Unacked Frames"), kCentre, kWhole, true},
    {33, "F", QT_TRANSLATE_NOOP("THauptfenster", "Frack [100ms]"), kCentre, kWhole, true},
    {22, "M", QT_TRANSLATE_NOOP("THauptfenster", "MaxFrame"), kCentre, kWhole, true},
    {67, "S", QT_TRANSLATE_NOOP("THauptfenster", "ax25-Status"), kCentre, TTKXTextTruncation::twEndEllipsis,
     true},
    {67, "MYCALL", QT_TRANSLATE_NOOP("THauptfenster", "Eigenes Rufzeichen"), kCentre, kWhole, true},
    {19, "", "", kLeft, kWhole, false},
    {67, "", "", kLeft, kWhole, false},
}};
// Panel 1 is the only one that stretches, and never beyond this many pixels.
constexpr int kStatusPanel1Max = 270;
// The transfer bar takes the space left after its label, capped at this width.
constexpr int kFortschrittMaxBreite = 160;

// Each dock gets the window as its Qt parent, so the window owns and deletes it.
TTKDock* MakeDock(const char* name, TTKDockPosition position, QWidget* parent) {
    auto* dock = new TTKDock(parent, position);
    dock->setObjectName(name);
    dock->SetBackgroundOnToolbars(false);
    return dock;
}

} // namespace

// Sets the window's vertical layout. BuildStatusBar later appends the status bar through layout(),
// so it must run after this. The four docks exist before BuildToolbars is called.
void THauptfenster::BuildDocks() {
    auto* fenster = new QVBoxLayout(this);
    fenster->setContentsMargins(0, 0, 0, 0);
    fenster->setSpacing(0);
    docks_[0] = MakeDock("TKDock1", dpTop, this);
    docks_[1] = MakeDock("TKDock2", dpLeft, this);
    docks_[2] = MakeDock("TKDock3", dpRight, this);
    docks_[3] = MakeDock("TKDock4", dpBottom, this);
    BuildToolbars();
    fenster->addWidget(docks_[0]);

    auto* mitte = new QHBoxLayout;
    mitte->setSpacing(0);
    panele_ = new THauptPanele(this);
    mitte->addWidget(docks_[1]);
    // Stretch 1 gives the channel panels all spare width between the side docks.
    mitte->addWidget(panele_, 1);
    mitte->addWidget(docks_[2]);
    fenster->addLayout(mitte, 1);
    fenster->addWidget(docks_[3]);

    // The channel toolbar goes into no dock here; the panels take it through SetKanalLeiste. Its
    // images come from the channel-state strip that BilderLaden refills.
    kanalLeiste_ = new TTKXToolbar(this);
    kanalLeiste_->setObjectName("ChannelToolbar");
    kanalLeiste_->SetCaption(Tr("Kanäle"));
    kanalLeiste_->SetImages(bildStreifen_.channelStateImages.get());
    kanalLeiste_->SetShrinkMode(tbsmWrap);
    kanalLeiste_->SetCloseButton(false);
    kanalLeiste_->SetHideWhenInactive(false);
    panele_->SetKanalLeiste(*kanalLeiste_);
}

void THauptfenster::BuildStatusBar() {
    statusbar_ = new TTKXStatusBar(this);
    statusbar_->setObjectName("Statusbar");
    TTKXStatusPanels& panels = statusbar_->Panels();
    // Adds and settings between BeginUpdate and EndUpdate are applied together.
    panels.BeginUpdate();
    for (const StatusPanelForm& form : kStatusPanelForms) {
        TTKXStatusPanel& panel = panels.Add();
        panel.SetSize(form.size);
        panel.SetCaption(QString::fromLatin1(form.caption));
        // Tr is called only for a non-empty hint.
        if (*form.hint != '\0') {
            panel.SetHint(Tr(form.hint));
        }
        panel.SetAlignment(form.alignment);
        panel.SetTextTruncation(form.truncation);
        panel.SetFramed(form.framed);
    }
    // Panel 1 is the one with the path ellipsis.
    panels.Items(1).SetMaxSize(kStatusPanel1Max);
    panels.Items(1).SetStretchPriority(1);
    // The device light: a button on panel 9 that opens and closes the device-status window.
    geraeteStatusKnopf_ = new TButton97(statusbar_);
    geraeteStatusKnopf_->setObjectName("StatusbarDeviceIcon");
    geraeteStatusKnopf_->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
    geraeteStatusKnopf_->SetLayout(TButtonLayout::blGlyphTop);
    geraeteStatusKnopf_->SetOpaque(false);
    geraeteStatusKnopf_->SetSpacing(0);
    // The button becomes panel 9's control.
    panels.Items(9).SetControl(geraeteStatusKnopf_);
    panels.EndUpdate();
    // The transfer's label and bar sit on the bar without a panel of their own (FortschrittPlatzieren).
    progressLabel_ = new QLabel(ProzentText(0.0), statusbar_);
    progressLabel_->setObjectName("ProgressLabel");
    progressLabel_->setAlignment(Qt::AlignCenter);
    progressBar_ = new QProgressBar(statusbar_);
    progressBar_->setObjectName("Progressbar");
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    // Both stay hidden until SetFortschritt is called with visible true.
    progressLabel_->hide();
    progressBar_->hide();
    layout()->addWidget(statusbar_);
}

// Example: the last panel is hidden, panels up to 8 are shown with panel 8 ending at 499, and the
// grip starts at 700. links is then 500 and the space is 200 wide. A label hint of 50 gives the
// label 50 px and the bar min(160, 150) = 150 px. If links lies past the grip, both get width 0.
void THauptfenster::FortschrittPlatzieren() {
    // From the unused last panel on to the grip: the label as wide as its text, the bar the rest.
    const TTKXStatusPanel& letztes = statusbar_->Panels().Items(kStatusPanels - 1);
    int links = 0;
    if (letztes.Shown()) {
        links = letztes.Rect().left();
    } else {
        // The scan runs over panels 0 to 9 and keeps the right edge of the last one shown.
        for (int index = 0; index < kStatusPanels - 1; ++index) {
            const TTKXStatusPanel& panel = statusbar_->Panels().Items(index);
            if (panel.Shown()) {
                links = panel.Rect().right() + 1;
            }
        }
    }
    const int rechts = statusbar_->GripRect().left();
    const QRect platz(links, kStatusPanelTop, std::max(0, rechts - links),
                      statusbar_->height() - kStatusPanelTop);
    const int textBreite = std::min(platz.width(), progressLabel_->sizeHint().width());
    progressLabel_->setGeometry(platz.left(), platz.top(), textBreite, platz.height());
    const int balkenBreite = std::min(kFortschrittMaxBreite, platz.width() - textBreite);
    // The bar sits 3 px inside the label's height at top and bottom.
    progressBar_->setGeometry(platz.left() + textBreite, platz.top() + 3, std::max(0, balkenBreite),
                              platz.height() - 6);
}

// Unlike SetStatusPanel, this does no range check on index.
const TTKXStatusPanel* THauptfenster::StatusLabel(int index) const {
    return &statusbar_->Panels().Items(index);
}

// Any value outside the three panels reaches the throw.
QWidget* THauptfenster::Panel(TKanalPanel panel) const {
    switch (panel) {
    case TKanalPanel::Monitor:
        return panele_->Monitor();
    case TKanalPanel::Ausgabe:
        return panele_->Ausgabe();
    case TKanalPanel::Eingabe:
        return panele_->Eingabe();
    }
    throw QuarnException(kClass, "Panel", "unknown panel");
}

void THauptfenster::Einbetten(TKanalPanel panel, QWidget* widget) {
    QWidget* target = Panel(panel);
    // Masking out the window-type flags turns a top-level widget into a plain child of the panel
    // before it joins the panel's layout.
    widget->setParent(target, widget->windowFlags() & ~Qt::WindowType_Mask);
    target->layout()->addWidget(widget);
}

void THauptfenster::KanalLeisteBeginUpdate() {
    kanalLeiste_->BeginUpdate();
}

void THauptfenster::KanalLeisteEndUpdate() {
    kanalLeiste_->EndUpdate();
}

// Each button is built on the channel toolbar and takes ownership of the click handler.
std::unique_ptr<IKanalKnopf> THauptfenster::KanalKnopfErzeugen(int number, std::function<void()> onClick) {
    return std::make_unique<TKanalKnopf>(*kanalLeiste_, number, std::move(onClick));
}

// An index outside 0 to 10 is logged and ignored; StatusPanel returns an empty string for it.
void THauptfenster::SetStatusPanel(int index, const QString& text) {
    if (index < 0 || index >= kStatusPanels) {
        DebOutObjFmt(kClass, "SetStatusPanel", "FEHLER: no panel %d", index);
        return;
    }
    statusbar_->Panels().Items(index).SetCaption(text);
}

QString THauptfenster::StatusPanel(int index) const {
    if (index < 0 || index >= kStatusPanels) {
        return {};
    }
    return statusbar_->Panels().Items(index).Caption();
}

// When hidden, the label text and bar value keep their last values. When shown, percent is clamped
// (130 becomes 100, -5 becomes 0), and placement is redone because the label's width follows its
// text.
void THauptfenster::SetFortschritt(bool visible, const QString& label, int percent) {
    progressLabel_->setVisible(visible);
    progressBar_->setVisible(visible);
    if (visible) {
        progressLabel_->setText(label);
        progressBar_->setValue(std::clamp(percent, 0, 100));
        FortschrittPlatzieren();
    }
}

// Changeover and break-in share one flag. Local echo's enabled state and check mark come from
// separate fields.
void THauptfenster::SetAktionen(const TKanalAktionen& state) {
    const auto set = [this](const char* name, bool enabled) { Action(name)->setEnabled(enabled); };
    set("ActionEditCut", state.cut);
    set("ActionEditCopy", state.copy);
    set("ActionEditPaste", state.paste);
    set("ActionEditDelete", state.del);
    set("ActionEditSelectAll", state.selectAll);
    set("ActionPactorChangeover", state.pactor);
    set("ActionPactorBreakin", state.pactor);
    set("ActionLocalEcho", state.localEchoEnabled);
    Action("ActionLocalEcho")->setChecked(state.localEchoChecked);
    // Capture and the DOS display are offered on every channel; only their marks follow the channel.
    for (const char* always : {"ActionSave", "ActionDosUmlauteAnzeigen", "ActionDosUmlauteSenden"}) {
        set(always, true);
    }
    Action("ActionSave")->setChecked(state.captureChecked);
    Action("ActionDosUmlauteAnzeigen")->setChecked(state.showDosChecked);
    Action("ActionDosUmlauteSenden")->setChecked(state.dosUmlauteChecked);
}

// ImageIndex is stored on the action so AktionsBilderSetzen can set its icon again after the image
// lists are refilled.
void THauptfenster::SetStopBild(int image) {
    stopBild_ = image;
    QAction* stop = Action("ActionStop");
    stop->setProperty("ImageIndex", image);
    stop->setIcon(QIcon(bildStreifen_.imageList->Image(image)));
    // 9 while a transfer module runs: only then is there something to stop.
    stop->setEnabled(image == 9);
}

std::vector<QPixmap> THauptfenster::GutterBilder() const {
    return GutterPixmaps(*bildStreifen_.gutterImages);
}

// Without a configuration, HighColor counts as false. The lists are refilled only when the chosen
// set differs from the current one; echtfarben_ starts true, matching LoadImageStrips(true).
void THauptfenster::BilderLaden() {
    const TConfig* config = Config();
    const bool highColor = config != nullptr && config->GetHighColor();
    const bool echtfarben = EchtfarbenBilder(ColorCapability(), highColor);
    if (echtfarben == echtfarben_) {
        return;
    }
    echtfarben_ = echtfarben;
    ReloadImageStrips(bildStreifen_, echtfarben);
}

void THauptfenster::AktionsBilderSetzen() {
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        // toInt gives 0 for a missing property, so isValid is needed to tell that case apart from
        // a real index 0.
        const int index = action->property("ImageIndex").toInt();
        if (action->property("ImageIndex").isValid() && index >= 0) {
            action->setIcon(QIcon(bildStreifen_.imageList->Image(index)));
        }
    }
}

// Every console under the window, at any depth, receives the same set of images.
void THauptfenster::GutterBilderVerteilen() {
    const std::vector<QPixmap> images = GutterBilder();
    for (TConsole* console : findChildren<TConsole*>()) {
        console->SetGutterImages(images);
    }
}

// A minimised window counts as not visible even though isVisible is true.
bool THauptfenster::IsSichtbar() const {
    return isVisible() && !isMinimized();
}

void THauptfenster::Aufmerksamkeit() {
    QApplication::alert(this);
}

// geraeteNichtBereit_ starts empty, so the first call always sets the glyph and hint, whatever the
// state.
void THauptfenster::SetGeraeteStatus(bool notReady) {
    if (geraeteNichtBereit_ == notReady) {
        return;
    }
    geraeteNichtBereit_ = notReady;
    geraeteStatusKnopf_->SetGlyph(LoadDeviceLight(notReady));
    geraeteStatusKnopf_->SetHint(notReady ? Tr("Ein Gerät ist nicht bereit|")
                                          : Tr("Alle Geräte sind bereit|"));
}

QWidget* THauptfenster::GeraeteStatusFenster() const {
    return geraeteStatus_.data();
}

THilfeFenster* THauptfenster::HilfeFenster() const {
    return hilfe_.data();
}

// The program's own activation event is consumed here. Every other event still reaches
// QWidget::event after the checks below.
bool THauptfenster::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(WM_AKTIVIEREN)) {
        Activate();
        return true;
    }
    if (event->type() == QEvent::WindowStateChange) {
        // Minimised or maximised through the window's own menu: the channel's hint has no place left.
        CloseChannelHint();
    }
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) &&
        befehlsleiste_ != nullptr) {
        // The command toolbar's Alt keys belong to this window only while it is the active one.
        befehlsleiste_->SetProcessShortCuts(event->type() == QEvent::WindowActivate);
    }
    return QWidget::event(event);
}

// Clearing only the minimised bit keeps a maximised window maximised.
void THauptfenster::Activate() {
    // Restored even from minimised, then brought to the front.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // Logs whether the window ended up visible after show.
    DebOutObj(kClass, "wmAktivieren", isVisible() ? "sichtbar." : "FEHLER: nicht sichtbar.");
}

} // namespace quarn
