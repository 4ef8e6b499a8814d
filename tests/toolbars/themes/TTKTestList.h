/*
 * Gives tests a list item of plain text rows and the viewer that draws it. TextList holds the rows
 * and an optional fixed row height, and its ViewerClass hands back TextListViewer::Create, which
 * builds a viewer bound to the item. The viewer reads the rows back through that item, sizes rows
 * by the font and paints them in the application palette's colours.
 */
#pragma once

#include "toolbars/themes/TTKXCustomList.h"

#include <QApplication>
#include <QPainter>
#include <QStringList>

namespace quarn::test {

// A list item of plain text rows, as a descendant of the list kind would make one.
class TextList : public TTKXCustomList {
public:
    // Rows are numbered from 1, so TextList(3) holds "Zeile 1" to "Zeile 3"; a count of zero or
    // below leaves the list empty.
    explicit TextList(int rows = 0) {
        for (int i = 0; i < rows; ++i)
            texts << QStringLiteral("Zeile %1").arg(i + 1);
    }
    QStringList texts;
    // Below 0: the font's height.
    int rowHeight = -1;

    int RowCount() const override { return static_cast<int>(texts.size()); }
    TTKItemViewerClass ViewerClass(const TTKView&) const override;
};

class TextListViewer : public TTKXCustomListViewer {
public:
    using TTKXCustomListViewer::TTKXCustomListViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item) {
        auto viewer = std::make_unique<TextListViewer>(view, item);
        // The viewer's class is set to this same factory, the one TextList::ViewerClass returns.
        viewer->SetClass(&TextListViewer::Create);
        return viewer;
    }
    // The static cast assumes the viewer's item is a TextList, as it is when the viewer comes from
    // TextList::ViewerClass.
    const TextList& Texts() const { return static_cast<const TextList&>(Item()); }
    int RowHeight(const QFontMetrics& metrics) const override {
        // With the default -1 and a font 13 pixels high, a row is 15 pixels high; a rowHeight of
        // zero or more is used unchanged.
        return Texts().rowHeight < 0 ? metrics.height() + 2 : Texts().rowHeight;
    }
    int MeasureRowWidth(const QFontMetrics& metrics, int row) const override {
        // Adds 8 pixels to the text's advance, of which DrawRow spends 4 as its left inset.
        return metrics.horizontalAdvance(Texts().texts.at(row)) + 8;
    }
    // In the system's colours, as the menu highlights its other items.
    void DrawRow(QPainter& painter, const QRect& rect, int row, bool selected) override {
        const QPalette palette = QApplication::palette();
        painter.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter, Texts().texts.at(row));
    }
};

inline TTKItemViewerClass TextList::ViewerClass(const TTKView&) const {
    return &TextListViewer::Create;
}

} // namespace quarn::test
