/*
 * Paints a pop-up's inside. With no view set it draws nothing; otherwise it fills the whole widget
 * with the fill role's colour and then lets the view paint over it.
 */
#include "toolbars/items/TTKViewContent.h"

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKView.h"

#include <QPainter>

namespace quarn {

TTKViewContent::TTKViewContent(QWidget* parent, QPalette::ColorRole fill) : QWidget(parent), fill_(fill) {}

void TTKViewContent::paintEvent(QPaintEvent*) {
    if (!view_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(fill_));
    view_->Paint(painter);
}

} // namespace quarn
