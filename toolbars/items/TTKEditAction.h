#pragma once

#include "toolbars/items/TTKCustomItemActionLink.h"
#include "toolbars/items/TTKEditItem.h"

#include <QAction>
#include <QPointer>
#include <vector>

namespace quarn {

class TTKEditItemActionLink;

// An action that also carries what an edit item shows: a change goes first to every linked edit item
// (which takes it while it still shows the action's value), then the action tells its own change.
class TTKEditAction : public QAction {
    Q_OBJECT
public:
    explicit TTKEditAction(QObject* parent = nullptr);
    ~TTKEditAction() override;

    const QString& EditCaption() const { return editCaption_; }
    void SetEditCaption(const QString& value);
    TTKEditItemOptions EditOptions() const { return editOptions_; }
    void SetEditOptions(TTKEditItemOptions value);
    int EditWidth() const { return editWidth_; }
    void SetEditWidth(int value);
    const QString& Text() const { return text_; }
    void SetText(const QString& value);
    const TTKEditItem::TTKAcceptTextEvent& OnAcceptText() const { return onAcceptText_; }
    void SetOnAcceptText(TTKEditItem::TTKAcceptTextEvent handler);

private:
    friend class TTKEditItemActionLink;
    template <typename Tell> void TellLinks(Tell tell);

    std::vector<QPointer<TTKEditItemActionLink>> links_;
    QString editCaption_;
    TTKEditItemOptions editOptions_ = 0;
    int editWidth_ = kDefaultEditWidth;
    QString text_;
    TTKEditItem::TTKAcceptTextEvent onAcceptText_;
};

// The link of an edit item: the item's values besides, and EditCaption, EditOptions, EditWidth, Text and
// OnAcceptText of a TTKEditAction.
class TTKEditItemActionLink : public TTKCustomItemActionLink {
public:
    TTKEditItemActionLink(TTKEditItem& item, QAction& action);
    ~TTKEditItemActionLink() override;

    // The action's value is about to change from what it is now.
    void EditCaptionChanging(const QString& value);
    void EditOptionsChanging(TTKEditItemOptions value);
    void EditWidthChanging(int value);
    void TextChanging(const QString& value);
    void AcceptTextChanging(const TTKEditItem::TTKAcceptTextEvent& handler);

private:
    TTKEditItem& editItem_;
    QPointer<TTKEditAction> editAction_;
};

} // namespace quarn
