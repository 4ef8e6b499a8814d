/*
 * The label parses its caption into a node tree with a parser made on first use, lays that tree
 * out by rendering it into a canvas built from the font alone, and paints by rendering the same
 * tree into a canvas on the painter. Changes to the caption, font, link style, margins, alignment
 * or width all go through LayOut, which fixes the height to the text when AutoHeight is on and the
 * alignment lets the text decide. Mouse handling keeps at most one active link, hot or clicked,
 * and repaints only that link's rectangles when its state changes. During parsing the label
 * answers, as the dynamic-node handler, with the mark-up OnDynamicTagInit supplies.
 */
#include "controls/LinkLabel.h"

#include "controls/LinkFontCanvas.h"
#include "platform/SystemColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quarn {

// Mouse tracking lets moves without a pressed button reach mouseMoveEvent for the hand cursor and
// hot links; the saved cursor is the one restored off a link.
TLinkLabel::TLinkLabel(QWidget* parent) : QWidget(parent) {
    resize(160, 17);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    savedCursor_ = cursor();
}

TLinkLabel::~TLinkLabel() = default;

std::shared_ptr<TDefaultParser> TLinkLabel::CreateParser() {
    return std::make_shared<TDefaultParser>();
}

std::shared_ptr<TDefaultRenderer> TLinkLabel::CreateRenderer() {
    return std::make_shared<TDefaultRenderer>();
}

void TLinkLabel::SetCaption(const QString& caption) {
    // An equal caption keeps the tree, the active link and the layout, and emits no
    // CaptionChanged.
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    // active_ points into the old tree, so it is cleared before that tree is freed.
    active_ = nullptr;
    tree_.reset();
    // The parser is made once, through the overridable CreateParser, and learns this label as its
    // handler so DynamicNodeSource is called during Parse.
    if (!parser_) {
        parser_ = CreateParser();
        parser_->SetDynamicNodeHandler(this);
    }
    tree_ = parser_->Parse(caption_);
    // The fresh root needs the font's styles and the text colour before it is laid out.
    CopyFontIntoRoot();
    LayOut();
    update();
    emit CaptionChanged();
}

void TLinkLabel::DynamicNodeSource(const TDynamicNode& node, QString& source) {
    // Without a handler the source stays empty, which the parser takes as a dynamic element with
    // no content.
    source.clear();
    if (OnDynamicTagInit) {
        OnDynamicTagInit(source, node.number);
    }
}

void TLinkLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    // A transparent label paints no background, so Qt must not treat it as covering its whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void TLinkLabel::SetLinkColor(std::uint32_t color) {
    if (color != linkColor_) {
        linkColor_ = color;
        update();
    }
}

void TLinkLabel::SetLinkStyle(TFontStyles styles) {
    if (styles != linkStyle_) {
        linkStyle_ = styles;
        if (tree_) {
            // The same step a font change takes: the tree's word info is cleared before laying out
            // again.
            ClearWordInfo(tree_->Root());
        }
        LayOut();
        update();
    }
}

void TLinkLabel::SetAutoHeight(bool autoHeight) {
    autoHeight_ = autoHeight;
    // Turning AutoHeight off lifts the height LayOut fixed with setFixedHeight; turning it on lets
    // LayOut fix it again.
    if (!autoHeight_) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    LayOut();
    update();
}

void TLinkLabel::SetMarginWidth(int margin) {
    marginWidth_ = margin;
    LayOut();
    update();
}

void TLinkLabel::SetMarginHeight(int margin) {
    marginHeight_ = margin;
    LayOut();
    update();
}

void TLinkLabel::SetAlign(TAlign align) {
    align_ = align;
    // These alignments leave the height to the parent, so any fixed height is lifted and LayOut no
    // longer sets one.
    if (align_ == TAlign::alLeft || align_ == TAlign::alRight || align_ == TAlign::alClient) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    LayOut();
}

void TLinkLabel::SetColor(std::uint32_t color) {
    color_ = color;
    parentColor_ = false;
    update();
}

void TLinkLabel::SetParentColor(bool parentColor) {
    parentColor_ = parentColor;
    update();
}

QColor TLinkLabel::BackgroundColor() const {
    const QWidget* parent = parentWidget();
    if (parentColor_ && parent != nullptr) {
        // Without a parent the label falls back to Color even while ParentColor is on.
        return parent->palette().color(parent->backgroundRole());
    }
    return ColorValueToQColor(color_);
}

TDefaultRenderer& TLinkLabel::Renderer() {
    if (!renderer_) {
        // The colours and style are copied on every call, so setters that neither lay out nor
        // repaint, such as SetLinkColorHot, still show at the next paint.
        renderer_ = CreateRenderer();
    }
    renderer_->linkColor = linkColor_;
    renderer_->linkColorClicked = linkColorClicked_;
    renderer_->linkColorHot = linkColorHot_;
    renderer_->linkStyle = linkStyle_;
    return *renderer_;
}

TLinkRect TLinkLabel::TextRect() const {
    // Left and top are inset by the margins, the right by the margin width; the bottom is the
    // control's own height.
    return {marginWidth_, marginHeight_, width() - marginWidth_, height()};
}

void TLinkLabel::CopyFontIntoRoot() {
    if (!tree_) {
        return;
    }
    const QFont& labelFont = font();
    TFontStyles styles = 0;
    // The font's flags become root styles; a bold italic font gives fsBold | fsItalic.
    styles |= labelFont.bold() ? fsBold : 0;
    styles |= labelFont.italic() ? fsItalic : 0;
    styles |= labelFont.underline() ? fsUnderline : 0;
    styles |= labelFont.strikeOut() ? fsStrikeOut : 0;
    tree_->Root().styles = styles;
    tree_->Root().color = QColorToColorValue(palette().color(foregroundRole()));
}

void TLinkLabel::Render(TLinkCanvas& canvas) {
    Renderer().RenderTree(canvas, TextRect(), *tree_);
}

int TLinkLabel::TextHeight() const {
    // Before the first layout no renderer exists and the height is 0.
    return renderer_ ? renderer_->TextHeight() : 0;
}

void TLinkLabel::LayOut() {
    // The width is recorded even without a tree, so resizeEvent does not lay out again for the
    // same width.
    laidOutWidth_ = width();
    if (!tree_) {
        return;
    }
    // The base font carries no styles of its own: the root's styles hold them.
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    TFontCanvas measuring(plain);
    Render(measuring);
    const bool followsText =
        align_ == TAlign::alNone || align_ == TAlign::alTop || align_ == TAlign::alBottom;
    if (autoHeight_ && followsText) {
        // With text reaching 30 px down and a margin of 4, the height is fixed at 34, giving the
        // text a bottom margin equal to the top one.
        setFixedHeight(renderer_->TextHeight() + marginHeight_);
    }
}

void TLinkLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!transparent_) {
        painter.fillRect(rect(), BackgroundColor());
    }
    if (!tree_) {
        return;
    }
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    // The canvas gets the painter and the region to redraw, with the same plain font LayOut
    // measured with.
    TFontCanvas canvas(plain, &painter, event->region());
    Render(canvas);
}

void TLinkLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a width change wraps the text differently; a height change, including the one LayOut
    // makes, leaves the width equal, so it does not lay out again.
    if (width() != laidOutWidth_) {
        LayOut();
    }
}

void TLinkLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && tree_) {
        CopyFontIntoRoot();
        ClearWordInfo(tree_->Root());
        LayOut();
        update();
    }
    if (event->type() == QEvent::PaletteChange && tree_) {
        // A palette change only recolours the root; the layout stays as it is.
        CopyFontIntoRoot();
        update();
    }
}

TLinkNode* TLinkLabel::LinkAt(QPoint point) const {
    return tree_ ? tree_->Root().LinkAtPoint(point) : nullptr;
}

void TLinkLabel::UpdateLink(const TLinkNode& link) {
    for (const TLinkRect& rect : link.Rects()) {
        // Each link rectangle is repainted from its top-left to its bottom-right corner.
        update(QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom)));
    }
}

void TLinkLabel::SetLinkState(TLinkNode& link, TLinkState state) {
    // The same link already in that state needs no repaint.
    if (&link == active_ && link.state == state) {
        return;
    }
    // Only one link is active: the previous one returns to normal and is repainted first.
    ReturnActiveToNormal();
    link.state = state;
    active_ = &link;
    UpdateLink(link);
}

void TLinkLabel::ReturnActiveToNormal() {
    if (active_ == nullptr) {
        return;
    }
    active_->state = TLinkState::Normal;
    UpdateLink(*active_);
    active_ = nullptr;
}

void TLinkLabel::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    TLinkNode* link = LinkAt(event->position().toPoint());
    if (link != nullptr) {
        setCursor(Qt::PointingHandCursor);
        // A clicked link stays clicked while the pointer moves, so moving over or off links does
        // not reset it before release.
        if (hotLinks_ && !ActiveIsClicked()) {
            SetLinkState(*link, TLinkState::Hot);
        }
        return;
    }
    setCursor(savedCursor_);
    if (hotLinks_ && !ActiveIsClicked()) {
        ReturnActiveToNormal();
    }
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (TLinkNode* link = LinkAt(event->position().toPoint())) {
        SetLinkState(*link, TLinkState::Clicked);
    }
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const TLinkNode* link = LinkAt(event->position().toPoint())) {
        // Number and text are copied first, since a handler may give a new caption and free this
        // node.
        const int number = link->number;
        const QString text = link->Text();
        ReturnActiveToNormal();
        // A handler may give the label a new caption or close its window.
        QPointer<TLinkLabel> alive(this);
        emit LinkClick(number, text);
        // If the label was destroyed in the handler, its members must not be touched; a new
        // caption has already cleared active_, so the reset below does nothing.
        if (!alive) {
            return;
        }
    }
    // A release off any link still ends a click that began on one.
    ReturnActiveToNormal();
}

void TLinkLabel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving resets a hot link; a clicked one waits for the release.
    if (hotLinks_ && !ActiveIsClicked()) {
        ReturnActiveToNormal();
    }
}

} // namespace quarn
