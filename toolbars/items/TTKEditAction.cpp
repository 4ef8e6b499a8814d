/*
 * Stores edit-item values on an action and passes each change to the linked edit items before
 * storing it. Each setter skips an unchanged value and tells every live link while the old value
 * is still in place. Only then does it store the new value and emit changed(). A link copies the
 * new value only if its item still shows the action's old one, so a value set on the item by hand
 * survives. A new link registers with the action and copies all of the action's values into its
 * item.
 */
#include "toolbars/items/TTKEditAction.h"

#include <algorithm>

namespace quarn {

TTKEditAction::TTKEditAction(QObject* parent) : QAction(parent) {}

TTKEditAction::~TTKEditAction() = default;

template <typename Tell> void TTKEditAction::TellLinks(Tell tell) {
    // Links that have been destroyed read null and are pruned here, so the list does not grow as
    // items are relinked.
    links_.erase(std::remove(links_.begin(), links_.end(), nullptr), links_.end());
    // A copy: a told item may drop its link.
    const std::vector<QPointer<TTKEditItemActionLink>> links = links_;
    for (const QPointer<TTKEditItemActionLink>& link : links)
        if (link)
            tell(*link);
}

void TTKEditAction::SetEditCaption(const QString& value) {
    if (value == editCaption_)
        return;
    // The link still sees the old editCaption_ here, which is the value it compares against.
    TellLinks([&](TTKEditItemActionLink& link) { link.EditCaptionChanging(value); });
    editCaption_ = value;
    emit changed();
}

void TTKEditAction::SetEditOptions(TTKEditItemOptions value) {
    if (value == editOptions_)
        return;
    TellLinks([&](TTKEditItemActionLink& link) { link.EditOptionsChanging(value); });
    editOptions_ = value;
    emit changed();
}

void TTKEditAction::SetEditWidth(int value) {
    if (value == editWidth_)
        return;
    TellLinks([&](TTKEditItemActionLink& link) { link.EditWidthChanging(value); });
    editWidth_ = value;
    emit changed();
}

void TTKEditAction::SetText(const QString& value) {
    if (value == text_)
        return;
    TellLinks([&](TTKEditItemActionLink& link) { link.TextChanging(value); });
    text_ = value;
    emit changed();
}

void TTKEditAction::SetOnAcceptText(TTKEditItem::TTKAcceptTextEvent handler) {
    // No equality check, since std::function values cannot be compared: every call tells the links
    // and emits changed.
    TellLinks([&](TTKEditItemActionLink& link) { link.AcceptTextChanging(handler); });
    onAcceptText_ = std::move(handler);
    emit changed();
}

TTKEditItemActionLink::TTKEditItemActionLink(TTKEditItem& item, QAction& action)
    : TTKCustomItemActionLink(item, action), editItem_(item),
      editAction_(qobject_cast<TTKEditAction*>(&action)) {
    if (!editAction_)
        return;
    // Only a TTKEditAction registers the link and passes on edit values; any other QAction leaves
    // them as they are.
    editAction_->links_.emplace_back(this);
    // A newly linked edit action gives the item its values as well.
    item.SetEditCaption(editAction_->EditCaption());
    item.SetEditOptions(editAction_->EditOptions());
    item.SetEditWidth(editAction_->EditWidth());
    item.SetText(editAction_->Text());
    // An empty handler on the action does not clear one the item already has.
    if (editAction_->OnAcceptText())
        item.OnAcceptText = editAction_->OnAcceptText();
}

TTKEditItemActionLink::~TTKEditItemActionLink() = default;

// Each value follows only while the item still shows what the action had.
void TTKEditItemActionLink::EditCaptionChanging(const QString& value) {
    if (editAction_ && editItem_.EditCaption() == editAction_->EditCaption())
        editItem_.SetEditCaption(value);
}

void TTKEditItemActionLink::EditOptionsChanging(TTKEditItemOptions value) {
    if (editAction_ && editItem_.EditOptions() == editAction_->EditOptions())
        editItem_.SetEditOptions(value);
}

void TTKEditItemActionLink::EditWidthChanging(int value) {
    if (editAction_ && editItem_.EditWidth() == editAction_->EditWidth())
        editItem_.SetEditWidth(value);
}

void TTKEditItemActionLink::TextChanging(const QString& value) {
    if (editAction_ && editItem_.Text() == editAction_->Text())
        editItem_.SetText(value);
}

void TTKEditItemActionLink::AcceptTextChanging(const TTKEditItem::TTKAcceptTextEvent& handler) {
    // Unlike the four values, the handler is passed on whatever the item holds.
    if (editAction_)
        editItem_.OnAcceptText = handler;
}

} // namespace quarn
