#pragma once

#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/themes/TTKXStatusBarPanels.h"
#include "toolbars/themes/TTKXTheme.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

namespace quarn {

// The themed status bar: panels laid out by size, view priority and stretch priority, painted through
// the current theme, each able to hold a control. It hears of theme changes from the theme notifier.
//
// Windows' hit test becomes the cursor and the press: over the size grip the cursor is the diagonal
// resize cursor, and a press there resizes the window by its bottom-right corner. It is 22 pixels high
// and fixed in height; the form's layout puts it along its bottom edge.
class TTKXCustomStatusBar : public QWidget {
    Q_OBJECT
public:
    using TPanelEvent = std::function<void(TTKXCustomStatusBar* sender, TTKXStatusPanel* panel)>;
    using TAdjustContentRectEvent =
        std::function<void(TTKXCustomStatusBar* sender, TTKXStatusPanel* panel, QRect& rect)>;
    using TPanelFontEvent =
        std::function<void(TTKXCustomStatusBar* sender, TTKXStatusPanel* panel, QFont& font)>;

    explicit TTKXCustomStatusBar(QWidget* parent = nullptr);
    ~TTKXCustomStatusBar() override;

    TTKXStatusPanels& Panels() { return *panels_; }
    const TTKXStatusPanels& Panels() const { return *panels_; }
    // Takes a copy of the panels.
    void SetPanels(const TTKXStatusPanels& value);
    TTKCustomImageList* Images() const { return images_; }
    void SetImages(TTKCustomImageList* value);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool value);
    bool UseSystemFont() const { return useSystemFont_; }
    void SetUseSystemFont(bool value);
    // The theme's margins of a framed panel's content, fetched with each layout.
    const TTKXMargins& PanelMargins() const { return margins_; }

    TPanelEvent OnPanelClick;
    TPanelEvent OnPanelDblClick;
    TAdjustContentRectEvent OnAdjustContentRect;
    TPanelFontEvent OnPanelFont;

    // Hosts a control in a new panel at the end; the control becomes the bar's child.
    TTKXStatusPanel& InsertControl(QWidget* control);
    // Frees the panel holding the control; the control stays where it is.
    void RemoveControl(QWidget* control);

    // The shown panel whose rectangle holds the point; null when none does.
    TTKXStatusPanel* PanelAtPoint(const QPoint& point) const;
    // The size grip's rectangle, whether it shows or not.
    QRect GripRect() const;
    bool GripShown() const;

    // Invalidates, lays out and places the panel controls.
    virtual void UpdateStatusBar();

    QSize sizeHint() const override;

protected:
    // The content rectangle of a panel: inset by the margins when framed, then OnAdjustContentRect.
    virtual void AdjustContentRect(TTKXStatusPanel& panel, QRect& rect);
    virtual void PanelFont(TTKXStatusPanel& panel, QFont& font);
    virtual void PanelClick(TTKXStatusPanel& panel);
    virtual void PanelDblClick(TTKXStatusPanel& panel);
    virtual void DrawPanel(QPainter& painter, TTKXStatusPanel& panel, const QRect& rect);
    virtual void CalcLayout();

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    void WatchWindow();
    void GripPressed();

    std::unique_ptr<TTKXStatusPanels> panels_;
    QPointer<TTKCustomImageList> images_;
    QMetaObject::Connection imagesChanged_;
    QMetaObject::Connection imagesDestroyed_;
    TTKXMargins margins_;
    bool sizeGrip_ = true;
    bool useSystemFont_ = false;
    bool pressed_ = false;
    QPointer<QWidget> watchedWindow_;
};

// The status bar with its properties published.
class TTKXStatusBar : public TTKXCustomStatusBar {
    Q_OBJECT
public:
    using TTKXCustomStatusBar::TTKXCustomStatusBar;
};

} // namespace quarn
