#pragma once

class QWidget;

namespace quarn {

// A control hosted on a toolbar is reached by the mouse and by the toolbar's keys, not by TAB through
// its form: it and its children lose the tab part of their focus policy while hosted, and get it back
// when the control leaves the toolbar.
void TakeOutOfTabOrder(QWidget& control);
void PutBackInTabOrder(QWidget& control);

} // namespace quarn
