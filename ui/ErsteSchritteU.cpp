/*
 * Shows a first-steps note: a tooltip-coloured panel holding HTML from a resource, in a tool
 * window that stays on top. The window takes its width from kGroesse or its minimum width and its
 * height from the text, then parks at the bottom-right of the primary screen's work area. The
 * window manager's frame often arrives only after showing, so show, move and resize events measure
 * the frame and re-place the window until the operator drags it. Closing runs the owner's callback
 * once and deletes the window.
 */
#include "ui/ErsteSchritteU.h"

#include "controls/PanelKio.h"
#include "foundation/FormKioU.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quarn {

// Work area (0, 0, 1920, 1040) and size 190×357 give (1730, 683).
QPoint ErsteSchritteOrt(const QRect& arbeitsflaeche, const QSize& groesse) {
    return {arbeitsflaeche.x() + arbeitsflaeche.width() - groesse.width(),
            arbeitsflaeche.y() + arbeitsflaeche.height() - groesse.height()};
}

TErsteSchritte::TErsteSchritte(QWidget* owner, std::function<void()> geschlossen)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), geschlossen_(std::move(geschlossen)) {
    setObjectName("ErsteSchritte");
    setWindowTitle(Tr("Quarn - Erste Schritte"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A note beside the work: it does not take the focus from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    // Colours come from the application palette's tooltip roles, so the note looks like a tooltip.
    const QPalette tooltip = QGuiApplication::palette();
    panel_ = new TPanelKio(this);
    panel_->setObjectName("Panel");
    panel_->SetBevelOuter(TBevelCut::bvNone);
    panel_->SetBorderWidth(4);
    QPalette panelFarben = panel_->palette();
    panelFarben.setColor(QPalette::Window, tooltip.color(QPalette::ToolTipBase));
    panel_->setPalette(panelFarben);

    text_ = new QTextBrowser(panel_);
    text_->setObjectName("RichEdit");
    text_->setFrameShape(QFrame::NoFrame);
    text_->setOpenExternalLinks(true);
    QPalette textFarben = text_->palette();
    textFarben.setColor(QPalette::Base, tooltip.color(QPalette::ToolTipBase));
    textFarben.setColor(QPalette::Text, tooltip.color(QPalette::ToolTipText));
    text_->setPalette(textFarben);
    // A missing resource leaves the text empty, with no error.
    QFile seite(QStringLiteral(":/ErsteSchritte"));
    if (seite.open(QIODevice::ReadOnly)) {
        text_->setHtml(QString::fromUtf8(seite.readAll()));
    }

    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(6, 6, 2, 6);
    panelLayout->addWidget(text_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);

    TitelPlatzSichern(*this);
    // The wider of kGroesse's width and the minimum width in force at this point.
    const int breite = std::max(kGroesse.width(), minimumWidth());
    resize(breite, kGroesse.height());
    // The first resize fixes the width that HoeheFuerText measures at, since it reads width().
    resize(breite, HoeheFuerText());
    // Placed by inner size first; the frame is added once the window manager reports it.
    Platzieren(size());
}

int TErsteSchritte::HoeheFuerText() const {
    // The text at the width it gets, with what the window puts around it; no taller than the screen.
    const QMargins um = layout()->contentsMargins() + panel_->contentsMargins() +
                        panel_->layout()->contentsMargins();
    const int rand = text_->frameWidth() * 2;
    QTextDocument messung;
    messung.setDefaultFont(text_->document()->defaultFont());
    messung.setDocumentMargin(text_->document()->documentMargin());
    messung.setHtml(text_->toHtml());
    messung.setTextWidth(width() - um.left() - um.right() - rand);
    // Rounded up so the last line of text is not cut off.
    const int hoehe = static_cast<int>(std::ceil(messung.size().height())) + rand + um.top() + um.bottom();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the measured height is its own limit.
    const int hoechstens = screen != nullptr ? screen->availableGeometry().height() - kTitelReserve : hoehe;
    // The upper bound never falls below the lower, as std::clamp requires. With 1040 available the
    // limit is 1000: text of 1200 gives 1000, and text of 200 gives 357.
    return std::clamp(hoehe, kGroesse.height(), std::max(kGroesse.height(), hoechstens));
}

void TErsteSchritte::Platzieren(const QSize& aussen) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(ErsteSchritteOrt(screen->availableGeometry(), aussen));
    }
}

// The gap between frame and client geometry on each side, which is zero before the window manager
// has framed the window.
QMargins TErsteSchritte::Rahmen() const {
    const QRect aussen = frameGeometry();
    const QRect innen = geometry();
    return {innen.left() - aussen.left(), innen.top() - aussen.top(), aussen.right() - innen.right(),
            aussen.bottom() - innen.bottom()};
}

void TErsteSchritte::RahmenGeaendert(const QMargins& rahmen) {
    // Stops once the operator has moved the window, and when the frame is unchanged, so the move
    // made here does not place the window again.
    if (bewegt_ || platziertMit_ == rahmen) {
        return;
    }
    platziertMit_ = rahmen;
    Platzieren(size().grownBy(rahmen));
}

void TErsteSchritte::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the program's own show places the window. It sets platziertMit_, without which move and
    // resize events do nothing.
    if (!event->spontaneous()) {
        RahmenGeaendert(Rahmen());
    }
}

// The window manager puts its frame on after the window was mapped and moves the window into it: each
// move or resize tells whether the frame is known by now.
void TErsteSchritte::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (platziertMit_) {
        RahmenGeaendert(Rahmen());
    }
}

void TErsteSchritte::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (platziertMit_) {
        RahmenGeaendert(Rahmen());
    }
}

void TErsteSchritte::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        TitelPlatzSichern(*this);
    }
}

void TErsteSchritte::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && geschlossen_) {
        // Once only: a window closed twice tells its owner once.
        std::exchange(geschlossen_, nullptr)();
    }
}

void TErsteSchritte::mousePressEvent(QMouseEvent* event) {
    // True only when the press starts a drag of the window.
    if (ziehen_.Druck(*event)) {
        // Where the operator puts it, it stays.
        bewegt_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TErsteSchritte::mouseMoveEvent(QMouseEvent* event) {
    if (!ziehen_.Bewegung(*event)) {
        QWidget::mouseMoveEvent(event);
    }
}

void TErsteSchritte::mouseReleaseEvent(QMouseEvent* event) {
    if (!ziehen_.Loslassen(*event)) {
        QWidget::mouseReleaseEvent(event);
    }
}

} // namespace quarn
