#pragma once

#include "toolbars/items/TTKPopupWindow.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QPointer>
#include <memory>

namespace quarn {

class TShadows;

// The view type of the pop-up that shows `item`'s children: 0x2004 for an edit item or a tool-box
// submenu, 0x2002 for a submenu that holds a single list item, else 0x2001.
std::uint32_t PopupViewTypeFor(const TTKCustomItem* item);

// What every themed pop-up shares: its answers to the theme's questions (view type and colour; false
// for any other event), its frame around the content, and the content's background under the view.
bool AnswerThemeQuery(QEvent& event, std::uint32_t viewType);
void PaintThemedPopupFrame(QWidget& window, const QWidget& content, const TTKXPopupInfo& info);
void PaintThemedPopupContent(QWidget& content, TTKView& view, std::uint32_t viewType, const QRect& dirty);

// The view of a themed pop-up: the window's frame is as thick as the theme's border.
class TTKXPopupView : public TTKPopupView {
    Q_OBJECT
public:
    using TTKPopupView::TTKPopupView;
    void FitWindowToContent(int width, int height) override;
};

// A pop-up painted by the current theme: frame, background and, where the theme asks, its own shadow.
class TTKXPopupWindow : public TTKPopupWindow {
    Q_OBJECT
public:
    TTKXPopupWindow(TTKView* parentView, TTKCustomItem* item, bool customizing);
    ~TTKXPopupWindow() override;
    static std::unique_ptr<TTKPopupWindow> Create(TTKView* parentView, TTKCustomItem* item, bool customizing);

    std::uint32_t ViewType() const { return viewType_; }
    TTKXPopupInfo PopupInfo() const;
    // The shadow strips shown now (none for the window manager's shadow).
    const TShadows* Shadows() const { return shadows_.get(); }
    // The answer to the start of the open animation.
    bool RefusesOpenAnimation() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildShadow();

    std::uint32_t viewType_;
    // The owning toolbar-style item on the screen, or empty.
    QRect ownerScreenRect_;
    std::unique_ptr<TShadows> shadows_;
};

} // namespace quarn
