/*
 * A test dockable window that tells the dock arranging code its content size, its minimum length
 * and its shrink mode, all set by the test, and records in `calls` each parent change it is told
 * of. Painting fills the client area and writes the object name across it.
 */
#pragma once

#include "toolbars/docks/TTKCustomDockableWindow.h"

#include <QPainter>
#include <string>
#include <vector>

namespace quarn::test {

// A dockable window whose content is a block of fixed size, painted in one colour with its name.
class FakeDockableWindow : public TTKCustomDockableWindow {
public:
    explicit FakeDockableWindow(QSize content, QWidget* parent = nullptr,
                                QColor fill = QColor(0x4A, 0x7A, 0xB8))
        : TTKCustomDockableWindow(parent), content_(content), fill_(fill) {}

    int minimumLength = 0;
    TTKShrinkMode shrinkMode = tbsmNone;
    std::vector<std::string> calls;

    QSize CalculateSize(bool, TTKOrientationCode orientation, TTKDock*) override {
        // Asked for a vertical dock it answers the content on its side: content 80 x 20 gives 20 x
        // 80.
        return orientation == ocVerticalDock ? content_.transposed() : content_;
    }
    // Goes by the dock it sits in now, not by an orientation passed in; with no dock it is the
    // content as given.
    QSize BaseSize() override { return docked_vertical() ? content_.transposed() : content_; }
    int MinimumLength() const override { return minimumLength; }
    TTKShrinkMode ShrinkMode() const override { return shrinkMode; }
    void BeforeParentChange(bool toFloating, TTKDock* newDock) override {
        // Yields, for example, "before parent change not floating to TKDock2"; with no new dock
        // the entry ends at the floating word.
        calls.push_back(std::string("before parent change ") + (toFloating ? "floating" : "not floating") +
                        (newDock ? " to " + newDock->objectName().toStdString() : std::string()));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        TTKCustomDockableWindow::paintEvent(event);
        QPainter painter(this);
        const QRect client = ClientRect().adjusted(1, 1, -1, -1);
        painter.fillRect(client, fill_);
        painter.setPen(Qt::white);
        // A client taller than wide is taken as lying in a vertical dock, so the name is turned a
        // quarter about the centre and drawn in a rectangle of swapped sides.
        if (client.height() > client.width()) {
            // Reading downwards, as in a vertical dock.
            painter.translate(client.center());
            painter.rotate(90);
            painter.drawText(
                QRect(-client.height() / 2, -client.width() / 2, client.height(), client.width()),
                Qt::AlignCenter, objectName());
            return;
        }
        painter.drawText(client, Qt::AlignCenter, objectName());
    }

private:
    bool docked_vertical() const { return CurrentDock() && CurrentDock()->IsVertical(); }

    QSize content_;
    QColor fill_;
};

} // namespace quarn::test
