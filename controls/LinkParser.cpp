/*
 * The enumerator cuts a caption into start tags, end tags and text runs, keeping one scanned
 * element so a peek and the following pop scan once. The parser walks these recursively: each
 * start tag becomes a node through NodeForTag, and a parent node within the depth limit takes the
 * elements up to the next end tag as children; text runs become string nodes with &lt; and &gt;
 * decoded. A dynamic tag's content is parsed from its handler's source into a separate tree whose
 * top nodes move under the dynamic node, sharing the counters so numbering goes on.
 */
#include "controls/LinkParser.h"

namespace quarn {

TElementEnumerator::TElementEnumerator(QString text) : text_(std::move(text)) {
    // Only CR LF pairs go; a lone CR or LF stays in the text.
    text_.remove(QStringLiteral("\r\n"));
}

const TElement& TElementEnumerator::Scan() {
    // cachedAt_ starts at -1, so the first call scans; a pop moves position_ past it, so the next
    // call scans anew.
    if (cachedAt_ == position_) {
        return cached_;
    }
    if (IsEndReached()) {
        // Callers check IsEndReached before asking for an element.
        throw EParserError("TElementEnumerator.GetNextElement: No more elements to return");
    }
    qsizetype nameStart = position_;
    if (text_.at(position_) == u'<') {
        // For "</b>" at 0 the name starts at 2, the '>' is at 3, the name is "b" and the element
        // ends at 4.
        const bool endTag = position_ + 1 < text_.size() && text_.at(position_ + 1) == u'/';
        cached_.kind = endTag ? TElementKind::EndTag : TElementKind::StartTag;
        nameStart = position_ + (endTag ? 2 : 1);
        const qsizetype close = text_.indexOf(u'>', nameStart);
        // A tag that is never closed takes the rest of the text as its name.
        const qsizetype nameEnd = close < 0 ? text_.size() : close;
        cached_.text = text_.mid(nameStart, nameEnd - nameStart);
        cachedEnd_ = close < 0 ? text_.size() : close + 1;
    } else {
        cached_.kind = TElementKind::Text;
        const qsizetype next = text_.indexOf(u'<', position_);
        // For "ab<i>" the run is "ab", ending at 2 where the tag begins.
        cachedEnd_ = next < 0 ? text_.size() : next;
        cached_.text = text_.mid(position_, cachedEnd_ - position_);
    }
    cachedAt_ = position_;
    return cached_;
}

const TElement& TElementEnumerator::PeekNextElement() {
    return Scan();
}

TElement TElementEnumerator::PopNextElement() {
    TElement element = Scan();
    position_ = cachedEnd_;
    return element;
}

std::unique_ptr<TNodeTree> TDefaultParser::Parse(const QString& text) {
    Counters counters;
    // Fresh counters each Parse, so the first link of every caption is number 0.
    return ParseTree(text, counters, 0);
}

std::unique_ptr<TNodeTree> TDefaultParser::ParseTree(const QString& text, Counters& counters, int depth) {
    auto tree = std::make_unique<TNodeTree>();
    TElementEnumerator elements(text);
    ParseNode(elements, tree->Root(), counters, depth);
    return tree;
}

void TDefaultParser::ParseNode(TElementEnumerator& elements, TParentNode& parent, Counters& counters,
                               int depth) {
    // Any end tag ends the current parent, whatever its name: "<b>x</i>y" puts x in the bold node
    // and y beside it.
    while (!elements.IsEndReached() && elements.PeekNextElement().kind != TElementKind::EndTag) {
        const TElement element = elements.PopNextElement();
        std::unique_ptr<TNode> node;
        if (element.kind == TElementKind::StartTag) {
            node = NodeForTag(element.text, counters, depth + 1);
        } else if (element.kind == TElementKind::Text) {
            QString text = element.text;
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
            text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            node = std::make_unique<TStringNode>(std::move(text));
        } else {
            throw EParserError("TDefaultParser.ParseNode: Unsupported state");
        }
        TNode& added = parent.Add(std::move(node));
        // A dynamic node's content comes from its source only: mark-up written inside it stays beside it.
        const bool opens = element.kind == TElementKind::StartTag &&
                           added.GetNodeType() != TNodeType::Dynamic && depth + 1 < kMaxDepth;
        if (opens) {
            // A node that is not a TParentNode opens nothing either, so what follows its start tag
            // is its sibling.
            if (auto* child = dynamic_cast<TParentNode*>(&added)) {
                ParseNode(elements, *child, counters, depth + 1);
            }
        }
    }
    if (!elements.IsEndReached()) {
        // This takes the end tag that stopped the loop, so the caller goes on after it.
        elements.PopNextElement();
    }
}

std::unique_ptr<TNode> TDefaultParser::NodeForTag(const QString& name, Counters& counters, int depth) {
    // Tag names match in any case, "<link>" as "<LINK>"; an unknown node keeps the name as
    // written.
    const QString tag = name.toUpper();
    if (tag == u"B") {
        return std::make_unique<TStyleNode>(TStyle::Bold);
    }
    if (tag == u"I") {
        return std::make_unique<TStyleNode>(TStyle::Italic);
    }
    if (tag == u"U") {
        return std::make_unique<TStyleNode>(TStyle::Underline);
    }
    if (tag == u"LINK") {
        // Post-increment: the first link gets 0, the next 1.
        return std::make_unique<TLinkNode>(counters.links++);
    }
    if (tag == u"BR") {
        return std::make_unique<TActionNode>(TAction::LineBreak);
    }
    if (tag == u"P") {
        return std::make_unique<TActionNode>(TAction::ParagraphBreak);
    }
    if (tag == u"DYNAMIC") {
        auto dynamic = std::make_unique<TDynamicNode>(counters.dynamics++);
        if (handler_ != nullptr && depth < kMaxDepth) {
            QString source;
            handler_->DynamicNodeSource(*dynamic, source);
            if (!source.isEmpty()) {
                // The source's links and dynamic nodes go on with this caption's numbers.
                std::unique_ptr<TNodeTree> content = ParseTree(source, counters, depth);
                // The top nodes move from the temporary root into the dynamic node; the emptied
                // tree is freed on return.
                for (auto& child : content->Root().TakeChildren()) {
                    dynamic->Add(std::move(child));
                }
            }
        }
        return dynamic;
    }
    return std::make_unique<TUnknownNode>(name);
}

} // namespace quarn
