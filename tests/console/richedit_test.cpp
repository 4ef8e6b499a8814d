/*
 * Drives the console input editor with synthetic key, clipboard and context-menu events, then
 * checks what it sends through OnSendText and the text, cursor and colours it keeps. The fixture
 * collects every sent line in `sent` and sets the sent and new-text colours in SetUp, so each test
 * starts from an empty editor with known colours. Key sends a press and a release, Type turns each
 * character into such a pair, and ColourAt reads the foreground of a block's first fragment. A
 * last test runs without the fixture: it loads a font file and saves a picture of the editor.
 */
#include "console/RichEditQuarnU.h"
#include "platform/FontFile.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quarn {
namespace {

// Exposes the paste and drop check that the control asks before taking data.
class Editor : public TRichEditQuarn {
public:
    using TRichEditQuarn::canInsertFromMimeData;
};

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.OnSendText = [this](TRichEditQuarn&, const std::string& text) { sent.push_back(text); };
        editor.SetColorSentText(QColor(0xC0, 0, 0));
        editor.SetColorNewText(Qt::black);
    }

    // Press and release both go through sendEvent so the editor sees a whole keystroke; `text` is
    // what the event reports as typed, and it is what gets inserted.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&editor, &release);
    }
    void Type(const QString& text) {
        for (const QChar c : text) {
            // Letters map to a key code by their offset from A, so 'd' becomes Qt::Key_A + 3,
            // Qt::Key_D. Every other character, digits included, is sent as Key_Space but still
            // carries itself as text.
            Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, Qt::NoModifier, c);
        }
    }
    QColor ColourAt(int block) const {
        // Only the block's first fragment is read, so a block whose runs differ in colour reports
        // the colour of its start.
        const QTextBlock b = editor.document()->findBlockByNumber(block);
        return b.begin().fragment().charFormat().foreground().color();
    }

    Editor editor;
    std::vector<std::string> sent;
};

TEST_F(RichEditTest, EnterOnTheLastLineSendsItWithCrAndOpensANewLine) {
    Type("abc");
    // Enter at the end of the last line sends the line with a trailing CR and moves to a fresh
    // line; the sent line takes the sent colour, and later typing keeps the new-text colour.
    Key(Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<std::string>{"abc\r"});
    EXPECT_EQ(editor.toPlainText(), "abc\n");
    EXPECT_EQ(editor.textCursor().blockNumber(), 1);
    EXPECT_EQ(ColourAt(0), QColor(0xC0, 0, 0));
    Type("de");
    EXPECT_EQ(ColourAt(1), QColor(Qt::black)) << "new text keeps the new-text colour";
    Key(Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter too
    EXPECT_EQ(sent.back(), "de\r");
}

TEST_F(RichEditTest, EnterOnAnEarlierLineSendsItAgainWithoutInsertingALine) {
    editor.setPlainText("first\nsecond\nthird");
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(2); // inside "first"
    editor.setTextCursor(cursor);
    Key(Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<std::string>{"first\r"});
    EXPECT_EQ(editor.toPlainText(), "first\nsecond\nthird");
    // The whole of "first" is sent although the cursor was at 2, and the cursor lands after
    // "first\n", six characters in.
    EXPECT_EQ(editor.textCursor().position(), 6) << "start of the next line";
}

TEST_F(RichEditTest, ModifiersOfEnter) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
    };
    // Shift and Alt send like plain Enter, Ctrl with Shift sends the line without its CR, and Ctrl
    // alone sends nothing.
    const Case cases[] = {
        {Qt::ShiftModifier, {"x\r"}},
        {Qt::ControlModifier | Qt::ShiftModifier, {"x"}},
        {Qt::ControlModifier, {}},
        {Qt::AltModifier, {"x\r"}},
    };
    for (const Case& c : cases) {
        // Editor and list are cleared for each case, so each expectation sees only that case's one
        // line.
        editor.clear();
        sent.clear();
        Type("x");
        Key(Qt::Key_Return, c.modifiers);
        EXPECT_EQ(sent, c.expected) << c.modifiers.toInt();
    }
    editor.clear();
    sent.clear();
    Key(Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<std::string>{"\r"}) << "an empty line is sent too";
}

TEST_F(RichEditTest, ControlLettersTabAndDown) {
    Type("a");
    // Ctrl+Shift with a letter inserts its caret notation, here ^G, instead of the raw control
    // byte.
    Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "\x07");
    EXPECT_EQ(editor.toPlainText(), "a^G");
    Key(Qt::Key_B, Qt::ControlModifier, "\x02"); // used up
    Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    // Ctrl+B, Ctrl+Z and Tab all leave the text as it was.
    EXPECT_EQ(editor.toPlainText(), "a^G");
    Key(Qt::Key_A, Qt::ControlModifier, "\x01"); // the control's own select all
    EXPECT_EQ(editor.textCursor().selectedText(), "a^G");
    editor.moveCursor(QTextCursor::End);
    // Down on the last line appends an empty line and moves onto it without sending anything.
    Key(Qt::Key_Down);
    EXPECT_EQ(editor.toPlainText(), "a^G\n");
    EXPECT_EQ(editor.textCursor().blockNumber(), 1);
    EXPECT_TRUE(sent.empty());
}

TEST_F(RichEditTest, ShiftTabMovesTheFocusBack) {
    QWidget form;
    auto* before = new QLineEdit(&form);
    auto* input = new TRichEditQuarn(&form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(before);
    layout->addWidget(input);
    form.show();
    // The form must be the active window, or setFocus would not give the editor the focus.
    QApplication::setActiveWindow(&form);
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(input, &tab);
    EXPECT_TRUE(input->hasFocus()) << "Tab does nothing";
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(input, &backtab);
    // Backtab hands the focus to the line edit laid out before the editor and inserts nothing.
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(input->toPlainText(), "");
}

TEST_F(RichEditTest, PasteTakesPlainTextOnlyAndObjectsAreRefused) {
    auto formatted = std::make_unique<QMimeData>();
    formatted->setHtml("<b>fett</b> und <i>schräg</i>");
    formatted->setText(QString::fromUtf8("fett und schräg \u20ac \u0416"));
    // QClipboard takes ownership of the mime data, hence the release.
    QApplication::clipboard()->setMimeData(formatted.release());
    Key(Qt::Key_V, Qt::ControlModifier, "\x16");
    // Only the plain-text part is pasted, without the HTML bold and italic; ä and € are kept, and
    // the last character arrives as '?'.
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("fett und schräg € ?"));
    EXPECT_FALSE(editor.textCursor().charFormat().font().bold());
    Key(Qt::Key_Return);
    // The sent line is in a single-byte encoding: ä and € each become one byte, and the CR
    // follows.
    EXPECT_EQ(sent, std::vector<std::string>{"fett und schr\xE4g \x80 ?\r"});

    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    // Data that holds only an image is refused for paste and drop.
    EXPECT_FALSE(editor.canInsertFromMimeData(&image));
}

TEST_F(RichEditTest, ASecondContextMenuWhileOneIsShownIsDropped) {
    int shown = 0;
    // The handler sends a second context-menu event while the first is still being handled; that
    // nested event must not reach the handler, so `shown` stays 1.
    editor.OnContextPopup = [&](TRichEditQuarn& sender, const QPoint& position, bool& handled) {
        ++shown;
        EXPECT_EQ(position, QPoint(5, 6));
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(7, 8), QPoint(7, 8));
        QApplication::sendEvent(sender.viewport(), &again);
        handled = true;
    };
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(5, 6));
    QApplication::sendEvent(editor.viewport(), &click);
    EXPECT_EQ(shown, 1);
    QContextMenuEvent later(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(5, 6));
    // Once the first handler has returned, a new menu request is served again.
    QApplication::sendEvent(editor.viewport(), &later);
    EXPECT_EQ(shown, 2);
}

TEST_F(RichEditTest, LineBoundsAndTextRange) {
    editor.setPlainText(QString::fromUtf8("eins\nzwei drei\nÄ"));
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(7);
    editor.setTextCursor(cursor);
    // Position 7 lies inside "zwei drei", which starts after "eins\n" at 5 and has nine
    // characters, so its end is 14.
    EXPECT_EQ(editor.LineStart(), 5);
    EXPECT_EQ(editor.LineEnd(), 14);
    // GetTextRange writes each line break as CR LF and Ä as one byte; the 16 characters are the
    // whole text.
    EXPECT_EQ(editor.GetTextRange(0, 16), "eins\r\nzwei drei\r\n\xC4");
    // An end past the text is cut to the text's end; position 9 is the space before "drei".
    EXPECT_EQ(editor.GetTextRange(9, 100), " drei\r\n\xC4");
    // A start after the end gives an empty string.
    EXPECT_EQ(editor.GetTextRange(4, 2), "");
}

// Counts the palette changes a widget gets.
class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning false passes every event on unchanged; only palette changes are counted.
        count += event->type() == QEvent::PaletteChange ? 1 : 0;
        return false;
    }
};

// Sending a line leaves the editor's colours as they are once the selection shows in its colours: a
// palette change repaints the whole editor and its scroll bars.
TEST_F(RichEditTest, SendingALineKeepsThePaletteOnceTheSelectionShows) {
    // The first send sets the palette so the selection shows in the default highlight colour. The
    // filter is attached only after that, so the three later sends must cause no palette change at
    // all.
    Type("abc");
    Key(Qt::Key_Return);
    const QPalette shown = editor.palette();
    EXPECT_EQ(shown.color(QPalette::Active, QPalette::Highlight),
              QPalette().color(QPalette::Active, QPalette::Highlight));
    const PaletteChanges changes(editor);
    for (const char* line : {"de", "fgh", "ij"}) {
        Type(line);
        Key(Qt::Key_Return);
    }
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(editor.palette(), shown);
    // One line sent before the filter, plus three after it.
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(RichEditTest, NewTextColourRecoloursEverything) {
    Type("abc");
    Key(Qt::Key_Return);
    // Changing the new-text colour recolours the sent line too, and it leaves the cursor at the
    // end with no selection.
    editor.SetColorNewText(Qt::blue);
    EXPECT_EQ(ColourAt(0), QColor(Qt::blue));
    // characterCount includes the closing paragraph separator, so one less is the last cursor
    // position.
    EXPECT_EQ(editor.textCursor().position(), editor.document()->characterCount() - 1);
    EXPECT_FALSE(editor.textCursor().hasSelection());
}

TEST(RichEditScreenshot, InputEditorWithSentAndNewLines) {
    const std::filesystem::path fontFile = QUARN_BINARY_DIR "/bin/quarn.fon";
    ASSERT_EQ(AddFontResource(fontFile), 6);
    {
        TRichEditQuarn editor;
        editor.setFont(TerminalFont("08x12"));
        editor.resize(420, 120);
        editor.SetColorSentText(QColor(0xC0, 0, 0));
        editor.SetColorNewText(Qt::black);
        std::vector<std::string> sent;
        editor.OnSendText = [&](TRichEditQuarn&, const std::string& text) { sent.push_back(text); };
        editor.show();
        for (const char* line : {"c db0xyz", "Hallo Günter, 73 de DL1ABC", "//dir"}) {
            editor.insertPlainText(QString::fromUtf8(line));
            // Only a key press is sent here, with no release, and it carries CR as its text.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QApplication::sendEvent(&editor, &enter);
        }
        editor.insertPlainText(QString::fromUtf8("Äpfel und Öl, noch nicht gesendet"));
        ASSERT_EQ(sent.size(), 3u);
        // The screenshot folder is created first, because saving into a missing folder fails.
        QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots");
        EXPECT_TRUE(editor.grab().save(QUARN_BINARY_DIR "/tests/screenshots/richedit_input.png"));
    }
    EXPECT_TRUE(RemoveFontResource(fontFile));
}

} // namespace
} // namespace quarn
