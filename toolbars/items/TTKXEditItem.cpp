/*
 * Extends the edit item with a mask character, read-only editing and a per-keystroke callback.
 * ViewerClass swaps the plain box's factory for the themed one, so views build TTKXEditItemViewer,
 * whose shown text is masked. DoBeginEdit sets up the line edit before handing it to the base.
 */
#include "toolbars/items/TTKXEditItem.h"

#include <QLineEdit>

namespace quarn {

TTKXEditItem::TTKXEditItem() = default;

void TTKXEditItem::SetPasswordChar(QChar value) {
    if (value == passwordChar_)
        return;
    passwordChar_ = value;
    NotifyChange(false);
}

TTKItemViewerClass TTKXEditItem::ViewerClass(const TTKView& view) const {
    const TTKItemViewerClass plain = TTKEditItem::ViewerClass(view);
    // Any other class the base picks is kept as it is.
    return plain == &TTKEditItemViewer::Create ? &TTKXEditItemViewer::Create : plain;
}

void TTKXEditItem::DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit) {
    // The line edit masks with its own character; the box shows PasswordChar when not editing.
    if (!passwordChar_.isNull())
        edit.setEchoMode(QLineEdit::Password);
    edit.setReadOnly(readOnly_);
    // textEdited is emitted for user edits only and not for programmatic setText, so OnChange
    // reports typing.
    QObject::connect(&edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (OnChange)
            OnChange(this, text);
    });
    TTKEditItem::DoBeginEdit(viewer, edit);
}

std::unique_ptr<TTKItemViewer> TTKXEditItemViewer::Create(TTKView& view, TTKCustomItem& item) {
    auto viewer = std::make_unique<TTKXEditItemViewer>(view, item);
    viewer->SetClass(&TTKXEditItemViewer::Create);
    return viewer;
}

QString TTKXEditItemViewer::ShownText() const {
    const auto& item = static_cast<const TTKXEditItem&>(Item());
    const QString text = TTKEditItemViewer::ShownText();
    // The mask follows the real text's length: "abc" with PasswordChar '*' shows "***".
    return item.PasswordChar().isNull() ? text : QString(text.size(), item.PasswordChar());
}

} // namespace quarn
