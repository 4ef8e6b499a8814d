#pragma once

#include "toolbars/docks/TTKCustomDockableWindow.h"

#include <QPainter>
#include <QSize>
#include <QString>
#include <algorithm>

namespace quarn::test {

// A dockable window of a fixed content size, painted as a plain box. With `columns` set it is a grid of
// that many equal buttons, which snaps to 6, 3, 2 or 1 columns while resized floating and keeps the
// column count as its "FloatRightX", as a toolbar keeps its floating width.
class DragFakeWindow : public TTKCustomDockableWindow {
public:
    DragFakeWindow(QWidget* parent, const QString& name, QSize content)
        : TTKCustomDockableWindow(parent), content_(content) {
        setObjectName(name);
        resize(content);
    }

    static constexpr int kButton = 20;

    // The button grid: `buttons` of kButton pixels, in as many columns as fit.
    void MakeGrid(int buttons) {
        buttons_ = buttons;
        columns_ = buttons;
        content_ = GridSize(columns_);
    }
    int Columns() const { return columns_; }
    int savedFloatRightX = 0;
    int readFloatRightX = -1;

    QSize CalculateSize(bool, TTKOrientationCode orientation, TTKDock*) override {
        if (buttons_ > 0 && orientation == ocVerticalDock) {
            return GridSize(1);
        }
        return content_;
    }
    QSize BaseSize() override { return content_; }

    void ResizingTrack(int, QRect& rect) override {
        if (buttons_ == 0) {
            return;
        }
        const QSize around = FrameAround();
        int columns = 1;
        for (const int candidate : {6, 3, 2, 1}) {
            if (candidate <= buttons_ && candidate * kButton + around.width() <= rect.width()) {
                columns = candidate;
                break;
            }
        }
        columns_ = columns;
        content_ = GridSize(columns);
        rect.setSize(content_ + around);
    }

    void WritingPositionData(const TTKPositionCallbacks& callbacks) override {
        callbacks.writeInt(objectName().toStdString(), "FloatRightX", savedFloatRightX);
    }
    void ReadingPositionData(const TTKPositionCallbacks& callbacks) override {
        readFloatRightX = callbacks.readInt(objectName().toStdString(), "FloatRightX", 0);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        TTKCustomDockableWindow::paintEvent(event);
        QPainter painter(this);
        const QRect client = ClientRect();
        painter.fillRect(client, QColor(0xC0, 0xD0, 0xE0));
        if (buttons_ > 0) {
            for (int i = 0; i < buttons_; ++i) {
                const QRect button(client.left() + (i % columns_) * kButton,
                                   client.top() + (i / columns_) * kButton, kButton - 1, kButton - 1);
                painter.drawRect(button.adjusted(1, 1, -1, -1));
            }
        }
    }

private:
    QSize GridSize(int columns) const {
        const int rows = (buttons_ + columns - 1) / columns;
        return QSize(columns * kButton, rows * kButton);
    }
    // The floating form's frame around the content.
    QSize FrameAround() const {
        const QWidget* form = parentWidget();
        return form ? form->size() - size() : QSize();
    }

    QSize content_;
    int buttons_ = 0;
    int columns_ = 0;
};

} // namespace quarn::test
