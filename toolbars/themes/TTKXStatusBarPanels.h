#pragma once

#include "toolbars/themes/TTKXStatusLayout.h"

#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace quarn {

class TTKXCustomStatusBar;
class TTKXStatusPanels;

// One panel of a status bar. A change of a layout property (Size, MaxSize, ViewPriority,
// StretchPriority, Control) lays the bar out again; any other change repaints it.
class TTKXStatusPanel {
public:
    explicit TTKXStatusPanel(TTKXStatusPanels& collection);
    ~TTKXStatusPanel();
    TTKXStatusPanel(const TTKXStatusPanel&) = delete;
    TTKXStatusPanel& operator=(const TTKXStatusPanel&) = delete;

    // Takes every property of `source`, its control too.
    void Assign(const TTKXStatusPanel& source);

    TTKXStatusPanels& Collection() const { return *collection_; }
    int Index() const;
    // The caption, else "[ ", the control's name and " ]".
    QString DisplayName() const;

    TTKXStatusAlignment Alignment() const { return alignment_; }
    void SetAlignment(TTKXStatusAlignment value);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value);
    QWidget* Control() const { return control_; }
    // Raises EInvalidOperation "Can't insert own parent" for the bar or one of its parents; a control
    // held by another panel of the bar leaves that panel first. The control becomes the bar's child.
    void SetControl(QWidget* value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Framed() const { return framed_; }
    void SetFramed(bool value);
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& value) { hint_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int MaxSize() const { return sizes_.maxSize; }
    void SetMaxSize(int value);
    int Size() const { return sizes_.size; }
    void SetSize(int value);
    int StretchPriority() const { return sizes_.stretchPriority; }
    void SetStretchPriority(int value);
    int Tag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }
    TTKXTextTruncation TextTruncation() const { return textTruncation_; }
    void SetTextTruncation(TTKXTextTruncation value);
    int ViewPriority() const { return sizes_.viewPriority; }
    void SetViewPriority(int value);

    const TTKXStatusPanelSizes& Sizes() const { return sizes_; }

    // The last layout's results.
    int Width() const { return place_.width; }
    bool Shown() const { return place_.shown; }
    bool AtEnd() const { return place_.atEnd; }
    QRect Rect() const { return place_.rect; }
    void SetPlace(const TTKXStatusPanelPlace& place) { place_ = place; }

private:
    void LayoutChanged();
    void Changed();
    // Only what is drawn inside the panel's place changed.
    void ContentChanged();
    void ForgetControl();

    TTKXStatusPanels* collection_;
    TTKXStatusAlignment alignment_ = TTKXStatusAlignment::Left;
    QString caption_;
    QPointer<QWidget> control_;
    QMetaObject::Connection controlDestroyed_;
    bool enabled_ = true;
    bool framed_ = true;
    QString hint_;
    int imageIndex_ = -1;
    int tag_ = 0;
    TTKXTextTruncation textTruncation_ = TTKXTextTruncation::twNone;
    TTKXStatusPanelSizes sizes_;
    TTKXStatusPanelPlace place_;
};

// The panels of a status bar in collection (left to right) order.
class TTKXStatusPanels {
public:
    // `bar` may be null for a collection that belongs to no bar.
    explicit TTKXStatusPanels(TTKXCustomStatusBar* bar) : bar_(bar) {}
    ~TTKXStatusPanels();
    TTKXStatusPanels(const TTKXStatusPanels&) = delete;
    TTKXStatusPanels& operator=(const TTKXStatusPanels&) = delete;

    TTKXCustomStatusBar* Bar() const { return bar_; }
    int Count() const { return static_cast<int>(panels_.size()); }
    TTKXStatusPanel& Items(int index) const;
    TTKXStatusPanel& Add();
    TTKXStatusPanel& Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TTKXStatusPanel& panel) const;
    // The panel holding `control`; null when none does.
    TTKXStatusPanel* PanelOfControl(const QWidget* control) const;
    // As many panels as `source`, each taking its counterpart's properties.
    void Assign(const TTKXStatusPanels& source);

    void BeginUpdate();
    void EndUpdate();
    // The bar lays out again (`layout`) or repaints, unless an update is pending.
    void Changed(bool layout);
    // The bar repaints the place of `panel` alone, unless an update is pending.
    void Changed(const TTKXStatusPanel& panel);

private:
    TTKXCustomStatusBar* bar_;
    std::vector<std::unique_ptr<TTKXStatusPanel>> panels_;
    int updateCount_ = 0;
    bool pendingLayout_ = false;
    bool pendingPaint_ = false;
};

} // namespace quarn
