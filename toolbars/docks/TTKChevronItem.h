#pragma once

#include "toolbars/items/TTKCustomItem.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKView.h"

#include <QPointer>
#include <QWidget>

namespace quarn {

class TTKChevronPopupWindow;
class TTKCustomToolbar;

// The chevron at the end of a toolbar that had to hide items: its pop-up shows what did not fit, as
// buttons. It is not in the item tree; its LinkSubitems is the toolbar's root item.
class TTKChevronItem : public TTKCustomItem {
    Q_OBJECT
public:
    explicit TTKChevronItem(TTKCustomToolbar& toolbar);

    TTKCustomToolbar* Toolbar() const { return toolbar_; }
    TTKView* HiddenItemsSourceView() const override;
    TTKItemViewerClass ViewerClass(const TTKView& view) const override;
    // Opens the pop-up of the toolbar's hidden items below (or beside) the chevron.
    QWidget* ShowSubmenu(const TTKSubmenuRequest& request) override;

protected:
    // The window of the hidden items (a themed chevron brings its own).
    virtual std::unique_ptr<TTKChevronPopupWindow> CreatePopupWindow(TTKView& sourceView);

private:
    QPointer<TTKCustomToolbar> toolbar_;
};

// Paints the chevron: a double arrow, framed while hot or pressed, embossed while nothing useful is
// hidden.
class TTKChevronItemViewer : public TTKItemViewer {
public:
    using TTKItemViewer::TTKItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
};

// The view of a chevron pop-up: the toolbar's items that are off its edge (and the separators between
// them), laid out as buttons.
class TTKChevronPopupView : public TTKView {
    Q_OBJECT
public:
    TTKChevronPopupView(QObject* owner, TTKView& sourceView, QWidget* window);
    QFont ViewFont() const override;
    void FitWindowToContent(int width, int height) override;

protected:
    bool ViewerWanted(const TTKItemViewer& viewer) const override;

private:
    QPointer<TTKView> source_;
};

// The frameless window of a chevron pop-up, placed and shown as the kit's pop-ups are.
class TTKChevronPopupWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrame = 3;

    explicit TTKChevronPopupWindow(TTKView& sourceView);
    TTKChevronPopupView& View() const { return *view_; }
    QWidget& Content() const { return *content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    TTKChevronPopupView* view_;
};

} // namespace quarn
