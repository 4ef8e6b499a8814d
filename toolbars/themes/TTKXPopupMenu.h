#pragma once

#include "toolbars/items/TTKPopupMenu.h"

namespace quarn {

// A context menu whose items open in themed pop-up windows: a pop-up menu with a themed root.
class TTKXPopupMenu : public TTKPopupMenu {
    Q_OBJECT
public:
    explicit TTKXPopupMenu(QObject* parent = nullptr);
};

} // namespace quarn
