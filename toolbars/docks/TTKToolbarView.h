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
    void MarkLayoutStale() override;
    QFont ViewFont() const override;
    TTKCustomItem* ChevronItemOf() const override;

    // Lays out and keeps the result, without the toolbar being told (it asked for it).
    void Commit();

private:
    QPointer<TTKCustomToolbar> toolbar_;
};

} // namespace quarn
