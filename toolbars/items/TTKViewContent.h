#pragma once

#include <QPalette>
#include <QWidget>

namespace quarn {

class TTKView;

// The inside of a pop-up's frame: the window its view draws into, so that viewer rectangles are its own
// coordinates. It paints the view over the palette's `fill` colour.
class TTKViewContent : public QWidget {
public:
    TTKViewContent(QWidget* parent, QPalette::ColorRole fill);
    void SetView(TTKView* view) { view_ = view; }
    TTKView* View() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole fill_;
    TTKView* view_ = nullptr;
};

} // namespace quarn
