/*
 * Keeps a status bar's panels and turns each property change into the least work for the bar. A
 * layout property asks the bar for UpdateStatusBar, while a caption or enabled change repaints
 * only that panel's rectangle, and any other change repaints the whole bar. BeginUpdate and
 * EndUpdate nest, and while any are open, changes only set pending flags. The outermost EndUpdate
 * sends a single notice. A control is held by one panel at a time and is parented to the bar.
 */
#include "toolbars/themes/TTKXStatusBarPanels.h"

#include "controls/ButtonGlyph.h"
#include "toolbars/themes/TTKXStatusBar.h"

#include <algorithm>

namespace quarn {

namespace {

constexpr const char* kTextInsertOwnParent = "Can't insert own parent";

// Priorities are held to 0..255, so 300 becomes 255 and -5 becomes 0.
int ByteValue(int value) {
    return std::clamp(value, 0, 255);
}

} // namespace

TTKXStatusPanel::TTKXStatusPanel(TTKXStatusPanels& collection) : collection_(&collection) {}

TTKXStatusPanel::~TTKXStatusPanel() {
    // The destroyed handler captures this panel, so it is cut before the panel goes.
    QObject::disconnect(controlDestroyed_);
    // A control that outlives its panel comes to the front, where it was put before the bar took it.
    if (control_)
        control_->raise();
}

void TTKXStatusPanel::Assign(const TTKXStatusPanel& source) {
    // The dozen setters each notify, and the bracket merges them into one layout or repaint at
    // EndUpdate.
    collection_->BeginUpdate();
    SetAlignment(source.alignment_);
    SetCaption(source.caption_);
    // Taking the source's control also takes it out of the panel that held it when that panel is
    // in this collection or in the bar that parents the control.
    SetControl(source.control_);
    SetEnabled(source.enabled_);
    SetFramed(source.framed_);
    SetHint(source.hint_);
    SetImageIndex(source.imageIndex_);
    SetMaxSize(source.sizes_.maxSize);
    SetSize(source.sizes_.size);
    SetStretchPriority(source.sizes_.stretchPriority);
    SetTag(source.tag_);
    SetTextTruncation(source.textTruncation_);
    SetViewPriority(source.sizes_.viewPriority);
    collection_->EndUpdate();
}

int TTKXStatusPanel::Index() const {
    return collection_->IndexOf(*this);
}

QString TTKXStatusPanel::DisplayName() const {
    if (!caption_.isEmpty())
        return caption_;
    // With an empty caption, a control named "edit1" gives "[ edit1 ]", and no control gives "[
    // ]".
    return QStringLiteral("[ ") + (control_ ? control_->objectName() : QString()) + QStringLiteral(" ]");
}

void TTKXStatusPanel::SetAlignment(TTKXStatusAlignment value) {
    if (alignment_ == value)
        return;
    alignment_ = value;
    Changed();
}

void TTKXStatusPanel::SetCaption(const QString& value) {
    if (caption_ == value)
        return;
    caption_ = value;
    ContentChanged();
}

void TTKXStatusPanel::SetControl(QWidget* value) {
    if (control_ == value)
        return;
    TTKXCustomStatusBar* bar = collection_->Bar();
    if (value && bar) {
        // The walk starts at the bar itself, so the bar and each of its ancestors are refused;
        // parenting one of them to the bar would make it its own ancestor.
        for (const QWidget* w = bar; w; w = w->parentWidget()) {
            if (w == value)
                throw EInvalidOperation(kTextInsertOwnParent);
        }
    }
    collection_->BeginUpdate();
    if (value) {
        // ForgetControl only drops the pointer and the destroyed connection; the widget is claimed
        // below.
        if (TTKXStatusPanel* holder = collection_->PanelOfControl(value))
            holder->ForgetControl();
        // A control is in one panel at a time, also across bars.
        auto* otherBar = qobject_cast<TTKXCustomStatusBar*>(value->parentWidget());
        if (otherBar && otherBar != bar) {
            if (TTKXStatusPanel* holder = otherBar->Panels().PanelOfControl(value))
                holder->SetControl(nullptr);
        }
    }
    // The previous control is released the same way; it is neither reparented nor hidden here.
    ForgetControl();
    control_ = value;
    if (value) {
        // A collection with no bar only records the pointer.
        if (bar && value->parentWidget() != bar) {
            value->setParent(bar);
            value->show();
        }
        // If the control is deleted, the panel clears it and lays the bar out again. The stored
        // connection lets ForgetControl and the destructor cut it.
        controlDestroyed_ = QObject::connect(value, &QObject::destroyed, [this] {
            control_ = nullptr;
            LayoutChanged();
        });
    }
    // Inside the BeginUpdate above, this only marks a layout as pending, and EndUpdate sends it
    // once.
    LayoutChanged();
    collection_->EndUpdate();
}

void TTKXStatusPanel::ForgetControl() {
    if (!control_)
        return;
    QObject::disconnect(controlDestroyed_);
    control_ = nullptr;
    LayoutChanged();
}

void TTKXStatusPanel::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    ContentChanged();
}

void TTKXStatusPanel::SetFramed(bool value) {
    if (framed_ == value)
        return;
    framed_ = value;
    Changed();
}

void TTKXStatusPanel::SetImageIndex(int value) {
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    const TTKXCustomStatusBar* bar = collection_->Bar();
    // Without an image list, no image is drawn, so a new index changes nothing visible.
    if (bar && bar->Images())
        Changed();
}

void TTKXStatusPanel::SetMaxSize(int value) {
    if (sizes_.maxSize == value)
        return;
    sizes_.maxSize = value;
    LayoutChanged();
}

void TTKXStatusPanel::SetSize(int value) {
    if (sizes_.size == value)
        return;
    sizes_.size = value;
    LayoutChanged();
}

void TTKXStatusPanel::SetStretchPriority(int value) {
    value = ByteValue(value);
    if (sizes_.stretchPriority == value)
        return;
    sizes_.stretchPriority = value;
    LayoutChanged();
}

void TTKXStatusPanel::SetTextTruncation(TTKXTextTruncation value) {
    if (textTruncation_ == value)
        return;
    textTruncation_ = value;
    Changed();
}

void TTKXStatusPanel::SetViewPriority(int value) {
    value = ByteValue(value);
    if (sizes_.viewPriority == value)
        return;
    sizes_.viewPriority = value;
    LayoutChanged();
}

void TTKXStatusPanel::LayoutChanged() {
    collection_->Changed(true);
}

void TTKXStatusPanel::Changed() {
    collection_->Changed(false);
}

void TTKXStatusPanel::ContentChanged() {
    collection_->Changed(*this);
}

TTKXStatusPanels::~TTKXStatusPanels() {
    // The panels' own destructors must not call back into a bar that is going.
    bar_ = nullptr;
    panels_.clear();
}

TTKXStatusPanel& TTKXStatusPanels::Items(int index) const {
    QUARN_ASSERT(index >= 0 && index < Count(), "TKXStatusBars");
    return *panels_[static_cast<std::size_t>(index)];
}

TTKXStatusPanel& TTKXStatusPanels::Add() {
    return Insert(Count());
}

TTKXStatusPanel& TTKXStatusPanels::Insert(int index) {
    // Out-of-range indexes are clamped: with 2 panels, -3 inserts at 0 and 99 appends at 2.
    index = std::clamp(index, 0, Count());
    auto it = panels_.insert(panels_.begin() + index, std::make_unique<TTKXStatusPanel>(*this));
    Changed(true);
    return **it;
}

void TTKXStatusPanels::Delete(int index) {
    QUARN_ASSERT(index >= 0 && index < Count(), "TKXStatusBars");
    // Out of the list before it goes, so nothing it triggers finds it half destroyed.
    std::unique_ptr<TTKXStatusPanel> panel = std::move(panels_[static_cast<std::size_t>(index)]);
    panels_.erase(panels_.begin() + index);
    panel.reset();
    Changed(true);
}

void TTKXStatusPanels::Clear() {
    BeginUpdate();
    // Deleting from the end avoids shifting the vector, and the update bracket turns the deletions
    // into one layout.
    while (!panels_.empty())
        Delete(Count() - 1);
    EndUpdate();
}

int TTKXStatusPanels::IndexOf(const TTKXStatusPanel& panel) const {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // Matches by identity, so a panel of another collection gives -1.
        if (panels_[i].get() == &panel)
            return static_cast<int>(i);
    }
    return -1;
}

TTKXStatusPanel* TTKXStatusPanels::PanelOfControl(const QWidget* control) const {
    if (!control)
        return nullptr;
    for (const auto& panel : panels_) {
        if (panel->Control() == control)
            return panel.get();
    }
    return nullptr;
}

void TTKXStatusPanels::Assign(const TTKXStatusPanels& source) {
    if (&source == this)
        return;
    BeginUpdate();
    // With 5 panels and a source of 3, indexes 4 and 3 go, then each of the 3 takes its
    // counterpart's properties.
    while (Count() > source.Count())
        Delete(Count() - 1);
    while (Count() < source.Count())
        Add();
    for (int i = 0; i < Count(); ++i)
        Items(i).Assign(source.Items(i));
    EndUpdate();
}

void TTKXStatusPanels::BeginUpdate() {
    ++updateCount_;
}

void TTKXStatusPanels::EndUpdate() {
    QUARN_ASSERT(updateCount_ > 0, "TKXStatusBars");
    // Only the outermost EndUpdate flushes. A size change and a caption change in one bracket give
    // a single UpdateStatusBar, since a layout outranks a repaint.
    if (--updateCount_ > 0)
        return;
    const bool layout = pendingLayout_;
    const bool paint = pendingPaint_;
    pendingLayout_ = pendingPaint_ = false;
    if (layout || paint)
        Changed(layout);
}

void TTKXStatusPanels::Changed(bool layout) {
    if (updateCount_ > 0) {
        (layout ? pendingLayout_ : pendingPaint_) = true;
        return;
    }
    // A collection with no bar, or one whose bar is going, drops the notice.
    if (!bar_)
        return;
    if (layout)
        bar_->UpdateStatusBar();
    else
        bar_->update();
}

void TTKXStatusPanels::Changed(const TTKXStatusPanel& panel) {
    if (updateCount_ > 0) {
        // A batched content change is only a pending repaint; it never asks for a layout.
        pendingPaint_ = true;
        return;
    }
    if (!bar_)
        return;
    // A caption changing with every frame repaints its panel, not the whole bar.
    if (panel.Shown())
        bar_->update(panel.Rect());
    else
        bar_->update();
}

} // namespace quarn
