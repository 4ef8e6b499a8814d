/*
 * Tests TDefaultParser, which turns caption markup into a node tree, together with the element
 * scanner, node enumerators and area lookups that work on that tree. Dump flattens a tree into one
 * compact string, so each case compares a single value. Cases cover tag matching, entities, link
 * numbering, dynamic nodes filled by an IDynamicNodeHandler, the kMaxDepth nesting limit and the
 * exact exception texts. Hit testing is checked by adding a rectangle to one string node by hand,
 * so no widget or font is involved.
 */
#include "controls/LinkParser.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// The tree as compact text: 'run', <B>..</B>, <link0>..</link>, <dyn0>..</dyn>, |BR|, |P|, ?tag?.
QString Dump(const TParentNode& parent) {
    QString out;
    for (const auto& child : parent.Children()) {
        // Each child is written according to its node type; "!" marks a type the dump does not
        // know, so such a case fails visibly.
        switch (child->GetNodeType()) {
        case TNodeType::String:
            // Quoting each run keeps separate runs apart: two runs show as 'a''b', one run as
            // 'ab'.
            out += u'\'' + static_cast<const TStringNode&>(*child).text + u'\'';
            break;
        case TNodeType::Style: {
            const auto& style = static_cast<const TStyleNode&>(*child);
            // Any style other than Bold or Italic is printed as U.
            const QString name = style.style == TStyle::Bold     ? "B"
                                 : style.style == TStyle::Italic ? "I"
                                                                 : "U";
            out += "<" + name + ">" + Dump(style) + "</" + name + ">";
            break;
        }
        case TNodeType::Link: {
            const auto& link = static_cast<const TLinkNode&>(*child);
            out += QString("<link%1>").arg(link.number) + Dump(link) + "</link>";
            break;
        }
        case TNodeType::Dynamic: {
            const auto& dynamic = static_cast<const TDynamicNode&>(*child);
            out += QString("<dyn%1>").arg(dynamic.number) + Dump(dynamic) + "</dyn>";
            break;
        }
        case TNodeType::Action:
            out += static_cast<const TActionNode&>(*child).action == TAction::LineBreak ? "|BR|" : "|P|";
            break;
        case TNodeType::Unknown:
            out += "?" + static_cast<const TUnknownNode&>(*child).tag + "?";
            break;
        default:
            out += "!";
        }
    }
    return out;
}

// A fresh parser on each call, so link and dynamic numbers start at 0 for every case.
QString Parsed(const QString& caption) {
    TDefaultParser parser;
    return Dump(parser.Parse(caption)->Root());
}

TEST(LinkParser, CaptionsBecomeTheirTrees) {
    const struct {
        const char* caption;
        const char* tree;
    } cases[] = {
        {"a<B>b</I>c", "'a'<B>'b'</B>'c'"}, // any end tag closes the innermost element
        {"a</B>b", "'a'"},                  // an end tag with nothing open ends the caption
        {"&lt;x&gt;", "'<x>'"},             // the two entities, and no link
        {"&LT;x&Gt;", "'&LT;x&Gt;'"},       // entities are case-sensitive
        {"<b>a</b><i>b</i><u>c</u>", "<B>'a'</B><I>'b'</I><U>'c'</U>"},
        {"<link>a</link><Link>b</Link><LINK>c</LINK>", "<link0>'a'</link><link1>'b'</link><link2>'c'</link>"},
        {"a<foo>b", "'a'?foo?'b'"}, // unknown tags stay, with the text after them
        {"a<B", "'a'<B></B>"},      // a tag never closed takes the rest as its name
        {"a<B c", "'a'?B c?"},
        {"a<x<y>b", "'a'?x<y?'b'"},     // a name runs to the next ">"
        {"a<BR>b</BR>c", "'a'|BR|'b'"}, // BR opens nothing: its end tag closes the caption
        {"x<B>a<P>b</P>c</B>d", "'x'<B>'a'|P|'b'</B>'c'"},
        {"a\r\nb\nc", "'ab\nc'"},                                       // only CR LF pairs go
        {"<B><DYNAMIC>x</DYNAMIC>y</B>z", "<B><dyn0></dyn>'x'</B>'y'"}, // DYNAMIC content is its sibling
        {"", ""},
    };
    // The caption is printed beside a failure to identify the case.
    for (const auto& c : cases) {
        EXPECT_EQ(Parsed(QString::fromUtf8(c.caption)), QString::fromUtf8(c.tree)) << c.caption;
    }
}

TEST(LinkParser, LinksAreNumberedPerCaption) {
    TDefaultParser parser;
    const QString caption = "<link>a</link> <link>b</link> <link>c</link>";
    EXPECT_EQ(Dump(parser.Parse(caption)->Root()),
              "<link0>'a'</link>' '<link1>'b'</link>' '<link2>'c'</link>");
    // A second parse with the same parser must start link numbers at 0 again. The string-list
    // overload joins its items with nothing between them: {"ab", "cd"} gives 'abcd'.
    EXPECT_EQ(Dump(parser.Parse(caption)->Root()),
              "<link0>'a'</link>' '<link1>'b'</link>' '<link2>'c'</link>");
    EXPECT_EQ(Dump(parser.Parse(QStringList{"ab", "cd"})->Root()), "'abcd'");
}

// Answers in the order asked, so that a wrong number cannot make it recurse.
class SourcesInTurn : public IDynamicNodeHandler {
public:
    QStringList sources;
    QList<int> asked;
    // The source must arrive empty. The i-th call gets the i-th source, whatever number the node
    // carries, and an empty one once the list runs out.
    void DynamicNodeSource(const TDynamicNode& node, QString& source) override {
        EXPECT_TRUE(source.isEmpty());
        source = asked.size() < sources.size() ? sources[asked.size()] : QString();
        asked.append(node.number);
    }
};

// Links inside dynamic sources keep counting from the caption: a is 0, s 1, t 2 and b 3. Dynamic
// nodes are numbered 0 and 1 in the order asked. The second DYNAMIC, from the first source, nests
// inside dyn0. Children()[1] is dyn0, whose Parent must be the root.
TEST(LinkParser, DynamicSourceContinuesTheCaptionsNumbers) {
    SourcesInTurn handler;
    handler.sources = {"<link>s</link><DYNAMIC>", "<link>t</link>"};
    TDefaultParser parser;
    parser.SetDynamicNodeHandler(&handler);
    const auto tree = parser.Parse(QString("<link>a</link><DYNAMIC><link>b</link>"));
    EXPECT_EQ(Dump(tree->Root()),
              "<link0>'a'</link><dyn0><link1>'s'</link><dyn1><link2>'t'</link></dyn></dyn><link3>'b'</link>");
    EXPECT_EQ(handler.asked, (QList<int>{0, 1}));
    EXPECT_EQ(tree->Root().Children()[1]->Parent(), &tree->Root());
}

// How many elements deep the tree goes below its root, counted without recursing.
int Depth(const TParentNode& root) {
    int depth = 0;
    const TParentNode* deepest = &root;
    // At each level the last child that is a parent is followed, so one path is measured:
    // <B>x</B><I><U>y</U></I> gives 2 through the I.
    for (;;) {
        const TParentNode* inner = nullptr;
        for (const auto& child : deepest->Children()) {
            if (const auto* parent = dynamic_cast<const TParentNode*>(child.get())) {
                inner = parent;
            }
        }
        if (inner == nullptr) {
            return depth;
        }
        deepest = inner;
        ++depth;
    }
}

TEST(LinkParser, NestingDeeperThanTheLimitOpensNothing) {
    const int limit = TDefaultParser::kMaxDepth;
    // limit - 1 nested bold tags must all survive.
    const QString fits = QString("<b>").repeated(limit - 1) + "x" + QString("</b>").repeated(limit - 1);
    TDefaultParser parser;
    EXPECT_EQ(Depth(parser.Parse(fits)->Root()), limit - 1) << "nesting within the limit is kept";
    // Were kMaxDepth 3, "<b><b><b>x</b>y" would give <B><B><B></B>'x'</B>'y'</B>. The third tag
    // stays empty, 'x' becomes its sibling, and the end tag closes the second bold.
    EXPECT_EQ(Parsed(QString("<b>").repeated(limit) + "x</b>y"),
              QString("<B>").repeated(limit - 1) + "<B></B>'x'</B>'y'" + QString("</B>").repeated(limit - 2))
        << "the first tag past the limit is an empty sibling of what follows";
    // Far more open tags than a thread's stack holds frames for.
    const auto deep = parser.Parse(QString("<link>").repeated(200000) + "tief");
    // 200000 open links must still parse, with the depth capped at the limit and the inner text
    // kept.
    EXPECT_EQ(Depth(deep->Root()), limit);
    EXPECT_EQ(deep->Root().Text(), "tief");
}

class AlwaysAnotherDynamic : public IDynamicNodeHandler {
public:
    int asked = 0;
    // Every source brings another DYNAMIC, so only the depth limit ends the expansion. Each level
    // adds one 'a'.
    void DynamicNodeSource(const TDynamicNode&, QString& source) override {
        ++asked;
        source = "a<DYNAMIC>";
    }
};

TEST(LinkParser, ADynamicSourceThatBringsItselfAgainEnds) {
    AlwaysAnotherDynamic handler;
    TDefaultParser parser;
    parser.SetDynamicNodeHandler(&handler);
    const auto tree = parser.Parse(QString("<DYNAMIC>"));
    // The dynamic node at the deepest level is not asked any more.
    EXPECT_EQ(handler.asked, TDefaultParser::kMaxDepth - 1);
    EXPECT_EQ(Depth(tree->Root()), TDefaultParser::kMaxDepth);
    EXPECT_EQ(tree->Root().Text(), QString("a").repeated(TDefaultParser::kMaxDepth - 1));
}

// Peek returns the next element without consuming it, and Pop then returns that same element. A
// start tag's text is its name without the angle brackets. After "<y>" the input is used up.
TEST(LinkParser, ScannerPeeksAndPopsTheSameElement) {
    TElementEnumerator elements("ab</x><y>");
    EXPECT_EQ(elements.PeekNextElement().text, "ab");
    const TElement text = elements.PopNextElement();
    EXPECT_EQ(text.kind, TElementKind::Text);
    EXPECT_EQ(elements.PopNextElement().kind, TElementKind::EndTag);
    const TElement start = elements.PopNextElement();
    EXPECT_EQ(start.kind, TElementKind::StartTag);
    EXPECT_EQ(start.text, "y");
    EXPECT_TRUE(elements.IsEndReached());
}

// A TAreaNode subclass of no known kind, used to make GetNodeType raise its error.
class StrangeArea : public TAreaNode {};

TEST(LinkNodes, ErrorsCarryTheirTexts) {
    // Runs the action and returns the exception's class name and message joined by ": ", or
    // "nothing raised".
    const auto message = [](const auto& action) -> std::string {
        try {
            action();
        } catch (const Exception& e) {
            return e.className() + ": " + e.what();
        }
        return "nothing raised";
    };
    TElementEnumerator empty("");
    // Pop and Peek on empty input report the same GetNextElement message.
    EXPECT_EQ(message([&] { empty.PopNextElement(); }),
              "EParserError: TElementEnumerator.GetNextElement: No more elements to return");
    EXPECT_EQ(message([&] { empty.PeekNextElement(); }),
              "EParserError: TElementEnumerator.GetNextElement: No more elements to return");
    TRootNode root;
    TTopLevelNodeEnumerator none(root, TNodeType::Link);
    EXPECT_EQ(message([&] { none.NextNode(); }), "ENodeError: No more nodes to return");
    TRectEnumerator rects({});
    EXPECT_EQ(message([&] { rects.NextRect(); }), "ENodeError: No more records to return");
    TStringNode text("ab");
    EXPECT_EQ(message([&] { text.GetWordInfo(0); }),
              "ENodeError: TStringNode.GetWordInfo: Index out of bounds");
    StrangeArea strange;
    EXPECT_EQ(message([&] { strange.GetNodeType(); }), "ENodeError: TNode.GetNodeType: Unknown class");
}

TEST(LinkNodes, AreasFindTheirTextAndTheirDeepestNodeAtAPoint) {
    TDefaultParser parser;
    const auto tree = parser.Parse(QString("x<B>a<link>b<I>c</I></link></B><link>d</link>"));
    TRootNode& root = tree->Root();
    EXPECT_EQ(root.Text(), "xabcd");
    auto* bold = static_cast<TAreaNode*>(root.FindFirst(TNodeType::Style));
    auto* first = static_cast<TLinkNode*>(root.FindFirst(TNodeType::Link));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "bc");
    // The italic run of the first link sits at 10..20 x 0..5, edges included.
    auto* italic = static_cast<TAreaNode*>(first->FindFirst(TNodeType::Style));
    // Only the 'c' run gets a rect, so every point lookup below reaches the tree through that
    // single run.
    static_cast<TStringNode&>(*italic->Children()[0]).AddRect({10, 0, 20, 5});
    // NodeAtPoint returns the deepest node of the asked type over the point. Edges count, so (20,
    // 5) hits and (21, 5) misses.
    EXPECT_EQ(root.NodeAtPoint({20, 5}, TNodeType::Link), first);
    EXPECT_EQ(root.NodeAtPoint({20, 5}, TNodeType::Style), italic) << "the deepest style node";
    EXPECT_NE(root.NodeAtPoint({20, 5}, TNodeType::Style), bold);
    EXPECT_EQ(root.NodeAtPoint({21, 5}, TNodeType::Link), nullptr);
    EXPECT_TRUE(root.ClassPointIn({10, 0}, TNodeType::Link));
    root.CacheLinkRects();
    // Only link0 has a rect, so the cache holds one entry even though the caption has two links.
    ASSERT_EQ(root.CachedLinkRects().size(), 1u);
    EXPECT_EQ(root.LinkAtPoint({15, 3}), first);
    TTopLevelNodeEnumerator links(root, TNodeType::Link);
    int count = 0;
    // The enumerator yields both links in caption order, including link0 inside the bold node, so
    // their numbers run 0 and 1.
    while (links.HasMoreNodes()) {
        EXPECT_EQ(static_cast<TLinkNode&>(links.NextNode()).number, count++);
    }
    EXPECT_EQ(count, 2);
}

} // namespace
} // namespace quarn
