#pragma once

#include "toolbars/items/TTKEditItem.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QChar>
#include <functional>

namespace quarn {

// The themed edit item: a masked or read-only box that tells each change while typing; the current
// theme sizes and paints it.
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
    TTKPopupWindowClass PopupWindowClass() const override;
    void DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit) override;

private:
    QChar passwordChar_;
    bool readOnly_ = false;
};

// The themed edit item's box. It edits as the plain box does; its size comes from the theme's metrics
// and the theme paints its caption and frame. What it tells the theme about its item is the themed
// viewers' record (ThemedItemInfo), marked as an edit item.
//
// In menus, from the left: the margin (metric 31), the image column with its space (32) where the theme
// answers one, the caption's margin (33), the caption, the gap before the box (64), the box (EditWidth)
// and the right margin (34). Inside the box the frame (60) and the text margins (61 across, 62 up and
// down) surround the text.
class TTKXEditItemViewer : public TTKEditItemViewer {
public:
    using TTKEditItemViewer::TTKEditItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
    QRect EditBoxRect() const override;

    // The theme's record of the item, with the edit-item mark.
    TTKXItemInfo ItemInfo(bool selected, bool pushed) const;
    // Where the text goes inside `box`: within the theme's frame and text margins.
    static QRect TextRectIn(const QRect& box);

protected:
    QString ShownText() const override;
    const char* ViewerClassName() const override { return "TTKXEditItemViewer"; }

private:
    // The box within `area` (the viewer's bounds placed anywhere).
    QRect BoxIn(const QRect& area) const;

    // The caption's part from the left edge to the box, as last measured; 0 on toolbars.
    int captionPartWidth_ = 0;
};

} // namespace quarn
