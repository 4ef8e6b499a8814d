#pragma once

#include "toolbars/items/TTKView.h"

#include <QPointer>

namespace quarn {

class TTKCustomToolbar;

// The view of one toolbar: it lays the items out with the toolbar's parameters (its dock, the shrink
// mode, the floating width) and tells the toolbar its size, so the dock or the floating form can follow.
class TTKToolbarView : public TTKView {
    Q_OBJECT
public:
    TTKToolbarView(TTKCustomToolbar& toolbar, TTKCustomItem* root, QWidget* window);

    void FitWindowToContent(int width, int height) override;
    void Relayout() override;
    QFont ViewFont() const override;
    TTKCustomItem* ChevronItemOf() const override;
    // The bar's keys in a menu loop it runs: Left and Right walk it and carry an open submenu along,
    // Down (on a horizontal bar) opens, and a bar's accelerators need no Alt.
    bool HandleRootLoopKey(const QKeyEvent& event, TTKView& innermost) override;

    // Lays out and keeps the result, without the toolbar being told (it asked for it).
    void Commit();

private:
    // After the bar's selection moved: the submenu follows it, or open ones close.
    void AfterRootMove();
    bool OpenWithFirstSelected();

    QPointer<TTKCustomToolbar> toolbar_;
};

} // namespace quarn
