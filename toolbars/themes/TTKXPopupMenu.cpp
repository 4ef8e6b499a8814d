/*
 * Gives the pop-up menu a newly made `TTKXRootItem` as its root.
 */
#include "toolbars/themes/TTKXPopupMenu.h"

#include "toolbars/themes/TTKXItems.h"

namespace quarn {

TTKXPopupMenu::TTKXPopupMenu(QObject* parent) : TTKPopupMenu(std::make_unique<TTKXRootItem>(), parent) {}

} // namespace quarn
