/*
 * In multi-line mode the check box draws its indicator at the top left and wraps the caption to
 * the right of it, and reports height-for-width so a layout gives it the lines its width needs.
 * IndicatorRect, TextLeft and TextRect make the geometry that the size hints, heightForWidth and
 * paintEvent all use, so measuring and painting agree; both the indicator and the caption move
 * down by Ueberhang(). With MultiLine off, every override hands over to QCheckBox.
 */
#include "controls/MultiCheckBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace quarn {

namespace {

// The same flags measure and draw the caption, so the measured height matches what is painted.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;
// The widest a caption goes before it wraps when nothing else fixes the width.
constexpr int kPreferredTextWidth = 240;

} // namespace

TMultiCheckBox::TMultiCheckBox(QWidget* parent) : QCheckBox(parent) {
    // Calling the setter, not just the member default, puts the height-for-width size policy in
    // place.
    SetMultiLine(true);
}

TMultiCheckBox::TMultiCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    SetMultiLine(true);
}

void TMultiCheckBox::SetMultiLine(bool multiLine) {
    multiLine_ = multiLine;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(multiLine);
    // A fixed height would hold the caption to the lines of its preferred width.
    policy.setVerticalPolicy(multiLine ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QRect TMultiCheckBox::IndicatorRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // At the top, level with the first line of the caption.
    const int lineHeight = fontMetrics().height();
    return QRect(0, Ueberhang() + std::max(0, (lineHeight - h) / 2), w, h);
}

int TMultiCheckBox::TextLeft() const {
    // The caption starts after the indicator and the style's label spacing.
    return IndicatorRect().width() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

int TMultiCheckBox::Ueberhang() const {
    // Marks above capitals ("Ö") may reach above the font's ascent, where the widget's top would cut them.
    const QFontMetrics metrics = fontMetrics();
    // The tight top is negative above the baseline: a top of -14 with an ascent of 12 gives 2; a
    // caption within the ascent gives 0.
    return std::max(0, -metrics.tightBoundingRect(text()).top() - metrics.ascent());
}

QRect TMultiCheckBox::TextRect(int width) const {
    const int left = TextLeft();
    const QRect bounds =
        fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - left), 0x7FFF), kTextFlags, text());
    const int oben = Ueberhang();
    return QRect(left, oben, bounds.width(), bounds.height());
}

QSize TMultiCheckBox::sizeHint() const {
    if (!multiLine_) {
        return QCheckBox::sizeHint();
    }
    // With TextLeft 20 and a caption 400 px wide, the hint is min(422, 260) = 260, wrapped at that
    // width.
    const int full = TextLeft() + fontMetrics().horizontalAdvance(text()) + 2;
    const int width = std::min(full, TextLeft() + kPreferredTextWidth);
    return QSize(width, heightForWidth(width));
}

QSize TMultiCheckBox::minimumSizeHint() const {
    if (!multiLine_) {
        return QCheckBox::minimumSizeHint();
    }
    // At least the indicator's height and room for about eight average characters.
    return QSize(TextLeft() + fontMetrics().averageCharWidth() * 8, IndicatorRect().bottom() + 1);
}

int TMultiCheckBox::heightForWidth(int width) const {
    if (!multiLine_) {
        return QCheckBox::heightForWidth(width);
    }
    // The taller of the indicator and the wrapped caption.
    return std::max(IndicatorRect().bottom() + 1, TextRect(width).bottom() + 1);
}

bool TMultiCheckBox::hitButton(const QPoint& pos) const {
    // The whole widget, every caption line included, toggles on a click.
    return multiLine_ ? rect().contains(pos) : QCheckBox::hitButton(pos);
}

void TMultiCheckBox::paintEvent(QPaintEvent* event) {
    if (!multiLine_) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = IndicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    const QRect textRect = TextRect(width());
    style()->drawItemText(&painter, textRect, kTextFlags, palette(), isEnabled(), text(),
                          QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the caption, one pixel wider on each side.
        focus.rect = textRect.adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace quarn
