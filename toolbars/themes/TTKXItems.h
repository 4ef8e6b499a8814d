#pragma once

#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QFont>
#include <functional>

namespace quarn {

class TTKItemViewer;

enum TTKXFontSize : std::uint8_t { tbxfNormal = 0, tbxfSmaller = 1, tbxfLarger = 2 };
enum TTKXItemLayout : std::uint8_t { tbxlAuto = 0, tbxlGlyphLeft = 1, tbxlGlyphTop = 2 };

// The themed item: it chooses the themed viewer and carries what that viewer lays out by.
class TTKXCustomItem : public TTKCustomItem {
    Q_OBJECT
public:
    // Called after the kit has set the caption font; `state` holds the tis bits.
    using TAdjustFontEvent =
        std::function<void(TTKCustomItem* item, TTKItemViewer* viewer, int state, QFont& font)>;
    // Called after the image is drawn; the rectangle is the image's, moved by the theme's ImageOffset.
    using TDrawImageEvent = std::function<void(TTKCustomItem* item, TTKItemViewer* viewer, QPainter& canvas,
                                               const QRect& imageRect, const QPoint& imageOffset, int state)>;

    TTKXCustomItem() = default;
    explicit TTKXCustomItem(const QString& caption) { SetCaption(caption); }

    TTKXFontSize FontSize() const { return fontSize_; }
    void SetFontSize(TTKXFontSize value);
    TTKXItemLayout Layout() const { return layout_; }
    void SetLayout(TTKXItemLayout value);
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int value);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    bool Stretch() const { return (StyleBits() & tbis::Stretch) != 0; }
    void SetStretch(bool value);

    TAdjustFontEvent OnAdjustFont;
    TDrawImageEvent OnDrawImage;

    TTKItemViewerClass ViewerClass(const TTKView& view) const override;
    TTKPopupWindowClass PopupWindowClass() const override;
    // Where the theme asks for it, the pop-up overlaps its parent item by one pixel.
    TTKPopupPlace PlacePopup(const TTKPopupPlacement& placement, QPoint start) const override;

private:
    TTKXFontSize fontSize_ = tbxfNormal;
    TTKXItemLayout layout_ = tbxlAuto;
    int minHeight_ = 0;
    int minWidth_ = 0;
};

class TTKXItem : public TTKXCustomItem {
    Q_OBJECT
public:
    using TTKXCustomItem::TTKXCustomItem;
};

class TTKXSubmenuItem : public TTKXCustomItem {
    Q_OBJECT
public:
    TTKXSubmenuItem();
    explicit TTKXSubmenuItem(const QString& caption);

    bool AlwaysSelectFirst() const { return (StyleBits() & tbis::DontSelectFirst) == 0; }
    void SetAlwaysSelectFirst(bool value);
    // A split item: the button part clicks, the arrow part opens the submenu.
    bool DropdownCombo() const { return (StyleBits() & tbis::Combo) != 0; }
    void SetDropdownCombo(bool value);
    bool ToolBoxPopup() const { return toolBoxPopup_; }
    void SetToolBoxPopup(bool value) { toolBoxPopup_ = value; }

private:
    bool toolBoxPopup_ = false;
};

class TTKXSeparatorItem : public TTKSeparatorItem {
    Q_OBJECT
public:
    // -1 takes the theme's separator size.
    int Size() const { return size_; }
    void SetSize(int value);
    TTKItemViewerClass ViewerClass(const TTKView& view) const override;

private:
    int size_ = -1;
};

// The root of a themed menu: its children open in themed pop-ups.
class TTKXRootItem : public TTKRootItem {
    Q_OBJECT
public:
    using TTKRootItem::TTKRootItem;
    TTKPopupWindowClass PopupWindowClass() const override;
};

} // namespace quarn
