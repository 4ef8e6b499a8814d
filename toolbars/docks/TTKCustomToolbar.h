#pragma once

#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKToolbarSizes.h"
#include "toolbars/items/TTKItemTypes.h"

#include <QKeyCombination>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class TTKChevronItem;
class TTKControlItem;
class TTKCustomImageList;
class TTKCustomItem;
class TTKFloatingSnap;
class TTKRootItem;
class TTKToolbarView;
struct TTKMenuLoopStart;

// The toolbar control: a dockable window that shows the children of its root item through a toolbar
// view, acts as a menu bar when asked, hides items behind a chevron or wraps them into rows when space is
// short, and handles the shortcut keys of its items for its form.
//
// The items and hosted controls live in the content widget, which covers the client rectangle inside
// the window's frame; viewer rectangles are its coordinates.
class TTKCustomToolbar : public TTKCustomDockableWindow {
    Q_OBJECT
public:
    // Told a key before the items look for it; setting `handled` ends the search.
    using TShortCutEvent = std::function<void(TTKCustomToolbar* sender, QKeyCombination key, bool& handled)>;

    explicit TTKCustomToolbar(QWidget* parent = nullptr);
    ~TTKCustomToolbar() override;

    TTKRootItem* Items() const { return root_.get(); }
    TTKChevronItem* ChevronItem() const { return chevron_.get(); }
    TTKToolbarView* View() const { return view_; }
    QWidget* Content() const { return content_; }

    // Properties.
    bool MenuBar() const { return menuBar_; }
    void SetMenuBar(bool value);
    bool ProcessShortCuts() const { return processShortCuts_; }
    void SetProcessShortCuts(bool value);
    TTKShrinkMode ShrinkMode() const override { return shrinkMode_; }
    void SetShrinkMode(TTKShrinkMode value);
    bool SystemFont() const { return systemFont_; }
    void SetSystemFont(bool value);
    int FloatingWidth() const { return floatingWidth_; }
    // 0 (or below) lays a floating toolbar out in one row.
    void SetFloatingWidth(int value);
    TShortCutEvent OnShortCut;
    // The root item's submenu images, LinkSubitems and Options.
    TTKCustomImageList* Images() const;
    void SetImages(TTKCustomImageList* value);
    TTKCustomItem* LinkSubitems() const;
    void SetLinkSubitems(TTKCustomItem* value);
    TTKItemOptions Options() const;
    void SetOptions(TTKItemOptions value);
    // The chevron's hint; stored with the layout only when it is not the default text.
    QString ChevronHint() const;
    void SetChevronHint(const QString& value);
    bool ChevronHintStored() const;

    void BeginUpdate();
    void EndUpdate();
    // Hosts a control on the toolbar with a control item at the end. A hosted control (with its
    // children) takes no part in its form's tab order while it is on the toolbar.
    TTKControlItem* InsertControl(QWidget* control);
    // The controls hosted by shown control items.
    std::vector<QWidget*> HostedControls() const;

    // Keyboard.
    // Opens the item whose accelerator `key` is (none: the first item, for Alt or F10 alone) and runs the
    // menu loop; true when an item was found.
    bool OpenByKeyboard(QChar key, bool primaryOnly);
    // The menu key (Alt alone, F10, or Alt with a character) for a menu bar; true when handled.
    bool KeyMenu(QChar key);
    // Alt pressed: a menu bar shows its accelerators.
    void AltPressed();
    // Alt let go after another key: the accelerators hide again.
    void AltReleased();
    // Alt with a character offered to a toolbar that is not a menu bar.
    bool DialogChar(QChar key);
    // OnShortCut, then the items' shortcuts.
    bool HandleShortCutKey(QKeyCombination key);
    // Whether the toolbar takes part in its form's keys at all.
    bool RegisteredForShortCuts() const { return registered_; }

    // Sizes asked by the dockable window.
    QSize CalculateSize(bool apply, TTKOrientationCode orientation, TTKDock* targetDock) override;
    QSize BaseSize() override;
    int MinimumLength() const override;
    bool IsPointOverChild(const QPoint& clientPoint) const override;

    // Floating resize: the sizes are collected at the start, the drag snaps to them, the end keeps the
    // width chosen.
    std::vector<TTKFloatingSize> CollectFloatingSizes();
    void ResizingStarting(int edge) override;
    void ResizingTrack(int edge, QRect& rect) override;
    void ResizeApplying(const QRect& rect) override;
    void ResizingFinished(int edge) override;

    // Saved positions: "FloatRightX" is the floating width.
    void ReadingPositionData(const TTKPositionCallbacks& callbacks) override;
    void WritingPositionData(const TTKPositionCallbacks& callbacks) override;

    // Lays the view out for where the toolbar sits now, keeps it and sizes the window (the view asks for
    // it after its items changed).
    void RelayoutFromView();
    void ViewContentSized(const QSize& size);
    void ArrangeDone() override;

    // The mouse on the content.
    void ContentPressed(const QPoint& point, Qt::MouseButton button, bool doubleClick);
    void ContentMoved(const QPoint& point);
    void ContentLeft();

protected:
    // The maker of the toolbar's view: a themed toolbar brings its own.
    using TTKToolbarViewClass = TTKToolbarView* (*)(TTKCustomToolbar& toolbar, TTKCustomItem* root,
                                                    QWidget* content);
    // The maker of the toolbar's chevron likewise.
    using TTKChevronItemClass = std::unique_ptr<TTKChevronItem> (*)(TTKCustomToolbar& toolbar);
    // And of its root item, whose kind chooses the pop-ups its items open in.
    using TTKRootItemClass = std::unique_ptr<TTKRootItem> (*)(TTKCustomToolbar& toolbar);
    TTKCustomToolbar(QWidget* parent, TTKToolbarViewClass viewClass, TTKChevronItemClass chevronClass,
                     TTKRootItemClass rootClass);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TTKToolbarPlacement PlacementFor(TTKOrientationCode orientation, TTKDock* targetDock) const;
    TTKToolbarLayoutParams CurrentParams() const;
    TTKOrientationCode CurrentOrientation() const;
    // Lays the view out with `params` and keeps it.
    void CommitLayout(const TTKToolbarLayoutParams& params);
    // Lays the view out again when where the toolbar sits asks for other parameters than the last layout.
    void FollowPlacement();
    void PlaceContent();
    void UpdateShortCutRegistration();
    void RunLoop(const TTKMenuLoopStart& start);
    void RecomputeHot(const QPoint& contentPoint);
    // The hot item's long hint on the status line of the toolbar's window.
    void ShowStatusHint();

    std::unique_ptr<TTKRootItem> root_;
    std::unique_ptr<TTKChevronItem> chevron_;
    QWidget* content_ = nullptr;
    TTKToolbarView* view_ = nullptr;

    bool menuBar_ = false;
    bool processShortCuts_ = false;
    TTKShrinkMode shrinkMode_ = tbsmChevron;
    bool systemFont_ = true;
    int floatingWidth_ = 0;

    // The parameters of the last layout kept.
    TTKToolbarLayoutParams committed_;
    int layoutNesting_ = 0;
    bool registered_ = false;
    bool inLoop_ = false;
    // The status-line hint sent last.
    QString statusHint_;

    // The floating resize in progress.
    std::unique_ptr<TTKFloatingSnap> snap_;
};

// The published toolbar.
class TTKToolbar : public TTKCustomToolbar {
    Q_OBJECT
public:
    using TTKCustomToolbar::TTKCustomToolbar;
};

} // namespace quarn
