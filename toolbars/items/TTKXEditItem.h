#pragma once

#include "toolbars/items/TTKEditItem.h"

#include <QChar>
#include <functional>

namespace quarn {

// The themed edit item: a masked or read-only box that tells each change while typing.
class TTKXEditItem : public TTKEditItem {
    Q_OBJECT
public:
    using TTKXEditChange = std::function<void(TTKXEditItem* sender, const QString& text)>;

    TTKXEditItem();

    // 0: the text is shown as it is.
    QChar PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(QChar value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    TTKXEditChange OnChange;

    TTKItemViewerClass ViewerClass(const TTKView& view) const override;
    void DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit) override;

private:
    QChar passwordChar_;
    bool readOnly_ = false;
};

// The themed edit item's box. Until the themed layer draws it, it paints as the plain box does, with the
// text masked by the item's PasswordChar.
class TTKXEditItemViewer : public TTKEditItemViewer {
public:
    using TTKEditItemViewer::TTKEditItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

protected:
    QString ShownText() const override;
    const char* ViewerClassName() const override { return "TTKXEditItemViewer"; }
};

} // namespace quarn
