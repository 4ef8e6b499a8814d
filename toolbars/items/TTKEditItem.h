#pragma once

#include "toolbars/items/TTKCustomItem.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QMouseEvent;

namespace quarn {

class TTKInputTracker;

class TTKEditItemViewer;

enum class TEditCharCase : std::uint8_t { ecNormal = 0, ecUpperCase = 1, ecLowerCase = 2 };

enum TTKEditItemOption : std::uint8_t { tboUseEditWhenVertical = 0 };
using TTKEditItemOptions = std::uint8_t;
constexpr TTKEditItemOptions EditOptionBit(TTKEditItemOption option) {
    return static_cast<TTKEditItemOptions>(1u << option);
}

inline constexpr int kDefaultEditWidth = 64;

// The text after the case rule.
QString ApplyCharCase(const QString& text, TEditCharCase charCase);

// An item with its own text box: a label and a box in menus, a box on toolbars (on vertical ones only
// with tboUseEditWhenVertical, else a plain button).
class TTKEditItem : public TTKCustomItem {
    Q_OBJECT
public:
    using TTKAcceptTextEvent = std::function<void(TTKEditItem* sender, QString& newText, bool& accept)>;
    using TTKBeginEditEvent =
        std::function<void(TTKEditItem* item, TTKEditItemViewer* viewer, QLineEdit* edit)>;

    TTKEditItem();
    ~TTKEditItem() override;

    TEditCharCase CharCase() const { return charCase_; }
    // Applies to what is typed from the next editing on.
    void SetCharCase(TEditCharCase value) { charCase_ = value; }
    const QString& EditCaption() const { return editCaption_; }
    void SetEditCaption(const QString& value);
    TTKEditItemOptions EditOptions() const { return editOptions_; }
    void SetEditOptions(TTKEditItemOptions value);
    int EditWidth() const { return editWidth_; }
    void SetEditWidth(int value);
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value < 0 ? 0 : value; }
    const QString& Text() const { return text_; }
    void SetText(const QString& value);

    TTKAcceptTextEvent OnAcceptText;
    TTKBeginEditEvent OnBeginEdit;

    TTKItemViewerClass ViewerClass(const TTKView& view) const override;
    bool ViewerClassChanged(const TTKItemViewer& viewer) const override;

    // The edit control is made and filled; the themed item adds its own settings before OnBeginEdit.
    virtual void DoBeginEdit(TTKEditItemViewer& viewer, QLineEdit& edit);
    // Asks OnAcceptText about the typed text and takes it when accepted; true when taken.
    virtual bool DoAcceptText(QString& newText);

protected:
    std::unique_ptr<TTKCustomItemActionLink> CreateActionLink(QAction& action) override;

private:
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    QString editCaption_;
    TTKEditItemOptions editOptions_ = 0;
    int editWidth_ = kDefaultEditWidth;
    int maxLength_ = 0;
    QString text_;
};

// How an editing run ended.
enum class TTKEditEnd : std::uint8_t { Cancelled = 0, Editing = 1, Tab = 2, Leaving = 4, Enter = 6 };

// The edit item's box in one view; ENTER on the selected item or a press on it starts editing in a
// line edit placed over the box.
class TTKEditItemViewer : public TTKItemViewer {
public:
    TTKEditItemViewer(TTKView& view, TTKCustomItem& item);
    ~TTKEditItemViewer() override;
    static std::unique_ptr<TTKItemViewer> Create(TTKView& view, TTKCustomItem& item);

    void MeasureSize(const QFontMetrics& metrics, int& width, int& height) override;
    void DrawViewer(QPainter& painter, const QRect& clientArea, bool selected, bool pushed,
                    bool disabledShadow) override;
    QString CaptionPart() const override;
    bool CursorAt(const QPoint& point, Qt::CursorShape& cursor) const override;
    TTKViewerInput HandleKey(int key, Qt::KeyboardModifiers shift) override;
    TTKViewerInput PressAt(Qt::KeyboardModifiers shift, int x, int y) override;
    TTKViewerInput ReleaseAt(int x, int y) override;

    TTKEditItem& EditItem() const;
    // Whether the caption is shown in front of the box: in menus only.
    bool ShowsEditCaption() const;
    // The box, in the viewer's own coordinates.
    virtual QRect EditBoxRect() const;
    // The line edit while editing, else none.
    QLineEdit* EditControl() const { return edit_.get(); }
    TTKEditEnd EndState() const { return endState_; }

    // Edits the text now; what the menu loop is to do afterwards.
    TTKViewerInput EditLoop(Qt::KeyboardModifiers shift);

protected:
    // The text shown in the box when not editing.
    virtual QString ShownText() const;
    // The class name in the line edit's object name.
    virtual const char* ViewerClassName() const { return "TTKEditItemViewer"; }

private:
    struct PressElsewhere {
        std::unique_ptr<QMouseEvent> event;
        QPointer<QObject> target;
    };
    // Where the keyboard, the mouse and the focus were before editing took them.
    struct HeldBefore {
        QPointer<QWidget> focus;
        QPointer<QWidget> mouseGrab;
        QPointer<QWidget> keyboardGrab;
    };
    // False when there was no box to edit in.
    bool RunEditing(bool& shiftTab, PressElsewhere& press);
    // The hidden line edit over the box (`rect` in the window's coordinates), holding the item's text.
    std::unique_ptr<QLineEdit> MakeEditControl(QWidget& window, const QRect& rect);
    // A key typed while editing: true when it ends editing (the state says how).
    bool EndsEditing(const QKeyEvent& key, bool& shiftTab);
    void RestoreAfterEditing(QWidget* window, const HeldBefore& before);
    void Accept();

    int captionWidth_ = 0;
    QPointer<QLineEdit> edit_;
    TTKEditEnd endState_ = TTKEditEnd::Cancelled;
    // Tells a running input loop that the viewer went; the loop then ends at once.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QPointer<TTKInputTracker> tracker_;
};

} // namespace quarn
