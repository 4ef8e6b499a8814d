#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class QFontMetrics;
class QPainter;

namespace quarn {

class TTKCustomImageList;
class TTKCustomItem;
class TTKItemViewer;
class TTKView;

// What an item's ViewerClass names: the maker of its viewers. Two viewers have the same class when they
// came from the same maker.
using TTKItemViewerClass = std::unique_ptr<TTKItemViewer> (*)(TTKView& view, TTKCustomItem& item);

// What a viewer did with an input the menu loop gave it: the loop's own rules apply to a passed input.
enum class TTKViewerInput : std::uint8_t { Pass = 0, Consumed = 1, EndLoop = 2 };

// One shown item in one view: its rectangle there and the answers to size and paint requests.
class TTKItemViewer {
public:
    TTKItemViewer(TTKView& view, TTKCustomItem& item);
    virtual ~TTKItemViewer();
    TTKItemViewer(const TTKItemViewer&) = delete;
    TTKItemViewer& operator=(const TTKItemViewer&) = delete;

    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    virtual void MeasureSize(const QFontMetrics& metrics, int& width, int& height);
    virtual void DrawCaptionText(QPainter& painter, const QRect& rect, const QString& caption, int flags);
    virtual void SelectionEntered();
    // The caption up to the first TAB; the rest is the shortcut text.
    virtual QString CaptionPart() const;
    virtual bool InButtonArea(int x, int y) const;
    virtual void SelectionLeft();
    virtual void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                            bool disabledShadow);
    // The kinds that take their own input (edit box, list) answer these; points are in the viewer's
    // own coordinates (its bounds' top-left is 0,0). The base passes everything.
    virtual TTKViewerInput HandleKey(int key, Qt::KeyboardModifiers shift);
    virtual TTKViewerInput PressAt(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MoveAt(int x, int y);
    virtual TTKViewerInput ReleaseAt(int x, int y);
    virtual TTKViewerInput WheelAt(int delta, int x, int y);
    // The cursor over a point; false keeps the loop's own.
    virtual bool CursorAt(const QPoint& point, Qt::CursorShape& cursor) const;

    TTKCustomItem& Item() const { return *item_; }
    TTKView& View() const { return *view_; }
    // The maker this viewer came from.
    TTKItemViewerClass Class() const { return class_; }
    void SetClass(TTKItemViewerClass maker) { class_ = maker; }

    const QRect& BoundsRect() const { return bounds_; }
    bool Shown() const { return shown_; }
    bool OffEdge() const { return offEdge_; }
    bool Clipped() const { return clipped_; }
    bool LineSeparator() const { return lineSeparator_; }

    bool ButtonSized() const;
    bool ButtonStyled() const;
    bool TextVertical() const;
    bool ShowsImage() const;
    bool ShowsCaption() const;
    bool HasSubmenu() const;
    // Whether the mouse and the keys may select it: shown (or clipped under a scroll arrow), visible,
    // and of a selectable kind.
    bool Selectable() const;
    // The item's images, else those its view and the views above it offer for submenus.
    TTKCustomImageList* ImageList() const;

private:
    friend class TTKView;

    TTKView* view_;
    TTKCustomItem* item_;
    TTKItemViewerClass class_ = &TTKItemViewer::Create;
    QRect bounds_;
    bool shown_ = false;
    bool offEdge_ = false;
    bool clipped_ = false;
    bool lineSeparator_ = false;
};

// A separator: an etched line, or nothing when blank.
class TTKSeparatorItemViewer : public TTKItemViewer {
public:
    using TTKItemViewer::TTKItemViewer;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
};

} // namespace quarn
