/*
 * Draws a colour swatch as a hand-painted 3D push button that the left mouse button or Space
 * presses. A click asks for a new colour through ColorDialogSeam, a replaceable function whose
 * default runs a modal QColorDialog. Colours are kept as uint32 values and turned into QColor only
 * to paint or to seed the dialog. Custom colour entries such as "ColorA=hex" preload the dialog's
 * custom slots first.
 */
#include "controls/Colorbtn.h"

#include "platform/SystemColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quarn {

namespace {

QColor FromStored(std::uint32_t value) {
    return ColorValueToQColor(value);
}

std::optional<std::uint32_t> RunColorDialog(const TColorDialogRequest& request) {
    for (const QString& entry : request.customColors) {
        // Entries must trim and uppercase to a six-letter "COLOR" name before "="; anything else
        // is skipped.
        const qsizetype equals = entry.indexOf(u'=');
        const QString name = entry.left(equals).trimmed().toUpper();
        if (equals < 0 || name.size() != 6 || !name.startsWith(u"COLOR")) {
            continue;
        }
        // The name's last letter picks the slot: "ColorC=FF" puts 0xFF in slot 2; letters beyond
        // QColorDialog::customCount() are ignored.
        const int index = name[5].unicode() - u'A';
        bool ok = false;
        const std::uint32_t value = entry.mid(equals + 1).trimmed().toUInt(&ok, 16);
        if (ok && index >= 0 && index < QColorDialog::customCount()) {
            // Custom colours are static on QColorDialog, so they stay set for later dialogs too.
            QColorDialog::setCustomColor(index, FromStored(value));
        }
    }
    QColorDialog dialog(FromStored(request.color), request.parent);
    dialog.setOptions(request.options);
    // Cancel gives nullopt, leaving the button's colour unchanged.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return QColorToColorValue(dialog.selectedColor());
}

} // namespace

TColorDialogSeam& ColorDialogSeam() {
    // Initialized once; assigning to the returned reference replaces the dialog for every button.
    static TColorDialogSeam seam = RunColorDialog;
    return seam;
}

TColorButton::TColorButton(QWidget* parent) : QWidget(parent) {
    resize(45, 25);
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting holds because paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TColorButton::SetColor(std::uint32_t color) {
    color_ = color;
    update();
}

void TColorButton::SetMargin(int margin) {
    // Margins outside 0 to 2 are ignored.
    if (margin >= 0 && margin <= 2) {
        margin_ = margin;
        update();
    }
}

void TColorButton::SetPressed(bool pressed) {
    if (pressed != pressed_) {
        pressed_ = pressed;
        update();
    }
}

void TColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    const QRect area = rect();
    painter.fillRect(area, colors.color(QPalette::Button));

    // Two steps of 3D frame: outside highlight and dark shadow, inside face and shadow; pressed reversed.
    const auto edge = [&](const QRect& frame, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
    };
    const QColor light = colors.color(QPalette::Light);
    const QColor darkShadow = colors.color(QPalette::Shadow);
    const QColor face = colors.color(QPalette::Button);
    const QColor shadow = colors.color(QPalette::Dark);
    if (pressed_) {
        edge(area, darkShadow, light);
        edge(area.adjusted(1, 1, -1, -1), shadow, face);
    } else {
        edge(area, light, darkShadow);
        edge(area.adjusted(1, 1, -1, -1), face, shadow);
    }

    if (hasFocus()) {
        QRect focus = area.adjusted(3, 3, -3, -3);
        if (pressed_) {
            focus.translate(1, 1);
        }
        QPen dotted(colors.color(QPalette::WindowText));
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(focus.adjusted(0, 0, -1, -1));
    }

    // The swatch is 15 pixels smaller than the button, less twice the margin: 45x25 with margin 0
    // gives 30x10 at (7,7); margin 2 gives 34x14 at (5,5).
    const int swatchWidth = width() - 15 + 2 * margin_;
    const int swatchHeight = height() - 15 + 2 * margin_;
    if (swatchWidth > 0 && swatchHeight > 0) {
        const QRect swatch((width() - swatchWidth) / 2, (height() - swatchHeight) / 2, swatchWidth,
                           swatchHeight);
        painter.setPen(Qt::black);
        // A disabled button shows the face colour instead of its value.
        painter.setBrush(isEnabled() ? FromStored(color_) : face);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}

void TColorButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // tracking_ tells later moves and the release that the press began on this button.
    tracking_ = true;
    SetPressed(true);
}

void TColorButton::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_) {
        // Dragging out lifts the button; coming back presses it again.
        SetPressed(rect().contains(event->position().toPoint()));
    }
}

void TColorButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracking_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    tracking_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    SetPressed(false);
    // A release outside the button only lifts it, without a click.
    if (inside) {
        Click();
    }
}

void TColorButton::keyPressEvent(QKeyEvent* event) {
    // Auto-repeats are ignored, so holding Space gives one click, on release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        SetPressed(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TColorButton::keyReleaseEvent(QKeyEvent* event) {
    // Only a Space press this button saw, still pressed, leads to a click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && pressed_) {
        SetPressed(false);
        Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TColorButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Frame and swatch colours come from the palette and the enabled state, so either change
    // repaints.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        update();
    }
}

void TColorButton::Click() {
    TColorDialogRequest request;
    request.color = color_;
    request.options = options_;
    request.customColors = customColors_;
    request.parent = this;
    // The modal dialog runs its own event loop, during which the button may be deleted; the
    // QPointer notices and no member is touched afterwards.
    QPointer<TColorButton> alive(this);
    const std::optional<std::uint32_t> chosen = ColorDialogSeam()(request);
    if (!alive) {
        return;
    }
    if (chosen) {
        color_ = *chosen;
        update();
        emit ColorChange();
    }
    // Clicked is emitted even when the dialog was cancelled; ColorChange only for a chosen colour.
    emit Clicked();
}

} // namespace quarn
