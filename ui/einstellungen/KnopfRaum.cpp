/*
 * Sets a button's minimum width to its caption's width, without the mnemonic "&", plus four
 * average character widths.
 */
#include "ui/einstellungen/KnopfRaum.h"

#include <QFontMetrics>
#include <QPushButton>

namespace quarn {

void BeschriftungRaumGeben(QPushButton& knopf) {
    const QFontMetrics metrics = knopf.fontMetrics();
    knopf.setMinimumWidth(metrics.horizontalAdvance(QString(knopf.text()).remove('&')) +
                          4 * metrics.averageCharWidth());
}

} // namespace quarn
