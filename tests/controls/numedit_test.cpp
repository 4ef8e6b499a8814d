/*
 * Tests the whole-number edits TIntegerEdit and TCardinalEdit and the free functions behind them.
 * Every change, whether a typed key, backspace, delete, paste or cut, is first turned into the
 * text it would leave. That text is kept only if AcceptableNumberText holds for the edit's kind.
 * The tests check these functions on their own, then the widgets through keys, the clipboard and
 * focus changes, and finally FormatWholeNumber patterns. Bounds clamp only while Validate is on,
 * and only when the focus leaves, not while typing.
 */
#include "controls/NumEditU.h"
#include "controls/WholeNumberFormat.h"
#include "foundation/DlgMessageU.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// TEditText is built as text, selection start, selection length and caret. A typed character
// replaces the selection or goes in at the caret. A sign is allowed only as the first character,
// and a lone sign is accepted. Integer reaches down to -2147483648, while Cardinal refuses any
// sign.
TEST(NumberFilter, TypedCharactersAreJudgedByTheTextTheyWouldLeave) {
    const struct {
        const char* text;
        int caret;
        int selectionStart;
        int selectionLength;
        char16_t typed;
        TNumberKind kind;
        const char* result; // nullptr: refused
    } cases[] = {
        {"", 0, 0, 0, u'-', TNumberKind::Integer, "-"},
        {"", 0, 0, 0, u'+', TNumberKind::Integer, "+"},
        {"", 0, 0, 0, u'-', TNumberKind::Cardinal, nullptr},
        {"", 0, 0, 0, u'+', TNumberKind::Cardinal, nullptr},
        {"5", 1, 1, 0, u'-', TNumberKind::Integer, nullptr},         // "5-"
        {"214748364", 9, 9, 0, u'8', TNumberKind::Integer, nullptr}, // 2147483648 is beyond 32 bits
        {"214748364", 9, 9, 0, u'7', TNumberKind::Cardinal, "2147483647"},
        {"-214748364", 10, 10, 0, u'8', TNumberKind::Integer, "-2147483648"},
        {"12", 1, 1, 0, u'a', TNumberKind::Integer, nullptr},
        {"12", 1, 1, 0, u' ', TNumberKind::Integer, nullptr},
        {"12", 1, 1, 0, u'\u0663', TNumberKind::Integer, nullptr}, // a digit, but not a decimal one
        {"123", 3, 0, 3, u'-', TNumberKind::Integer, "-"},         // over the selection
        {"123", 1, 1, 0, u'9', TNumberKind::Cardinal, "1923"},
    };
    for (const auto& c : cases) {
        const TEditText edit{QString(c.text), c.selectionStart, c.selectionLength, c.caret};
        // A refused character may give no prospective text at all, so acceptance needs both a
        // value and an acceptable one.
        const std::optional<QString> prospective = ProspectiveTextForChar(edit, QChar(c.typed), c.kind);
        const bool accepted = prospective && AcceptableNumberText(*prospective, c.kind);
        // char() cuts non-ASCII characters, so the failure message shows them garbled; the check
        // itself is unaffected.
        EXPECT_EQ(accepted, c.result != nullptr) << c.text << " + " << char(c.typed);
        if (accepted && c.result) {
            EXPECT_EQ(*prospective, QString(c.result));
        }
    }
}

// An edit's text with the caret, and a selection from the caret on when a length is given.
TEditText Edit(const char* text, int caret, int selectionLength = 0) {
    // The selection, when given, starts at the caret.
    return {QString(text), caret, selectionLength, caret};
}

TEST(NumberFilter, RemovingAndInsertingKeepANumber) {
    EXPECT_EQ(ProspectiveTextForBackspace(Edit("5", 1)), "");
    EXPECT_EQ(ProspectiveTextForDelete(Edit("5", 0)), "");
    EXPECT_EQ(ProspectiveTextForBackspace(Edit("-5", 1)), "5");
    // Backspace or delete with a selection removes only the selection. Backspace at position 0
    // leaves the text unchanged.
    EXPECT_EQ(ProspectiveTextForBackspace(Edit("123", 1, 1)), "13") << "a selection goes whole";
    EXPECT_EQ(ProspectiveTextForDelete(Edit("123", 1, 1)), "13");
    EXPECT_EQ(ProspectiveTextForBackspace(Edit("12", 0)), "12");
    // Without its sign the smallest number does not fit.
    EXPECT_FALSE(
        AcceptableNumberText(ProspectiveTextForDelete(Edit("-2147483648", 0)), TNumberKind::Integer));
    EXPECT_FALSE(
        AcceptableNumberText(ProspectiveTextForInsert(Edit("3456", 1, 2), "12a"), TNumberKind::Integer));
    // "12" replaces the selected "45" of "3456".
    EXPECT_EQ(ProspectiveTextForInsert(Edit("3456", 1, 2), "12"), "3126");
    // NumberTextValue refuses a leading space, a lone sign and, for Cardinal, any negative value.
    EXPECT_EQ(NumberTextValue("-17", TNumberKind::Integer), -17);
    EXPECT_EQ(NumberTextValue("-17", TNumberKind::Cardinal), std::nullopt);
    EXPECT_EQ(NumberTextValue(" 5", TNumberKind::Integer), std::nullopt);
    EXPECT_EQ(NumberTextValue("-", TNumberKind::Integer), std::nullopt);
}

// The fields are created in declaration order, so window_ exists before the two edits are created
// with it as their parent. processEvents lets the show and the focus take effect before a test
// starts.
class NumEditTest : public ::testing::Test {
protected:
    NumEditTest() {
        auto* layout = new QFormLayout(&window_);
        layout->addRow("Integer", integer_);
        layout->addRow("Cardinal", cardinal_);
        window_.show();
        integer_->setFocus();
        QApplication::processEvents();
    }
    QWidget window_;
    TIntegerEdit* integer_ = new TIntegerEdit(&window_);
    TCardinalEdit* cardinal_ = new TCardinalEdit(&window_);
};

// 40000 stays while typing and is clamped to 30000 only when the focus moves away. An empty text
// reads as 0, while a lone "-" reads as the lower bound of 500.
TEST_F(NumEditTest, AValidatedValueIsClampedWhenTheFocusLeaves) {
    integer_->SetMinValue(500);
    integer_->SetMaxValue(30000);
    integer_->SetValidate(true);
    integer_->clear();
    EXPECT_EQ(integer_->Value(), 0) << "an empty text";
    QTest::keyClicks(integer_, "40000");
    EXPECT_EQ(integer_->text(), "40000");
    cardinal_->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(integer_->text(), "30000");
    EXPECT_EQ(integer_->Value(), 30000);
    integer_->setText("-");
    EXPECT_EQ(integer_->Value(), 500) << "no number: the lower bound";
}

TEST_F(NumEditTest, KeysThatWouldSpoilTheNumberAreDropped) {
    cardinal_->setFocus();
    // Each refused key drops only that key: the cardinal keeps the digits "123".
    QTest::keyClicks(cardinal_, "1-2a+3");
    EXPECT_EQ(cardinal_->text(), "123");
    integer_->clear();
    QTest::keyClicks(integer_, "5-");
    EXPECT_EQ(integer_->text(), "5");
    QTest::keyClick(integer_, Qt::Key_Backspace);
    EXPECT_EQ(integer_->text(), "");
    // Deleting the sign of the smallest value is refused, because the rest would overflow.
    integer_->setText("-2147483648");
    integer_->setCursorPosition(0);
    QTest::keyClick(integer_, Qt::Key_Delete);
    EXPECT_EQ(integer_->text(), "-2147483648");
    // The whole insert is refused, so no "7" gets in either.
    integer_->insert("7x"); // a drop or the context menu's paste
    EXPECT_EQ(integer_->text(), "-2147483648");
}

// A paste goes through the same check as typing, and a single bad character refuses it all. A cut
// removes the selection and fills the clipboard only when the rest stays acceptable. "-" alone is
// accepted.
TEST_F(NumEditTest, PasteCutAndCopyGoThroughTheSameRule) {
    QClipboard* clipboard = QApplication::clipboard();
    integer_->setText("3456");
    integer_->setSelection(1, 2);
    clipboard->setText("12a");
    QTest::keyClick(integer_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(integer_->text(), "3456");
    clipboard->setText("12");
    QTest::keyClick(integer_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(integer_->text(), "3126");

    integer_->setText("-5");
    integer_->setSelection(1, 1);
    QTest::keyClick(integer_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(integer_->text(), "-");
    EXPECT_EQ(clipboard->text(), "5");
    integer_->setText("-2147483648");
    integer_->setSelection(0, 1);
    QTest::keyClick(integer_, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(integer_->text(), "-2147483648") << "what is left would be no number";
    // The refused cut kept the selection on the sign, so the copy that follows takes "-".
    QTest::keyClick(integer_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "-");
}

TEST_F(NumEditTest, PastingFromAnEmptyClipboardSaysSo) {
    QApplication::clipboard()->clear();
    integer_->setText("7");
    QString shown;
    // The message box runs its own modal loop, so keyClick does not return until the box closes.
    // The zero-time timer fires inside that loop, reads the box's label and rejects the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TDlgMessage*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->findChild<QLabel*>() ? box->Label()->text() : QString();
        box->reject();
    });
    QTest::keyClick(integer_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown, "No text on the Clipboard");
    EXPECT_EQ(integer_->text(), "7");
}

TEST_F(NumEditTest, TheContextMenuIsNoLeavingAndItsCopyTakesTheSelection) {
    integer_->SetMinValue(500);
    integer_->SetMaxValue(30000);
    integer_->SetValidate(true);
    integer_->clear();
    QTest::keyClicks(integer_, "40000");
    integer_->setSelection(0, 2);
    ASSERT_EQ(QApplication::focusWidget(), integer_);
    // The unique_ptr owns the menu and deletes it when the test ends.
    const std::unique_ptr<QMenu> menu(integer_->createStandardContextMenu());
    menu->popup(integer_->mapToGlobal(QPoint(5, 5)));
    QApplication::processEvents();
    // Opening the menu must not count as leaving, so the value is not clamped yet and the
    // selection survives.
    EXPECT_EQ(integer_->text(), "40000") << "not clamped while the menu is open";
    EXPECT_EQ(integer_->selectedText(), "40");
    QAction* copy = nullptr;
    // The action is found by its text; if several match, the last one is used.
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith("&Copy")) {
            copy = action;
        }
    }
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    menu->close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), "40");
    cardinal_->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(integer_->text(), "30000") << "leaving it still clamps";
}

TEST(WholeNumberFormat, PatternsShowTheNumber) {
    // German separators: '.' groups thousands and ',' marks decimals, as in 1.234,00.
    const TNumberSeparators german{u'.', u','};
    const struct {
        const char* pattern;
        long long value;
        const char* shown;
    } cases[] = {
        {"", -1234, "-1234"},
        {"0", 0, "0"},
        {"#", 0, ""},
        {"000", 7, "007"},
        {"#,##0", 1234567, "1.234.567"},
        {"#,##0", -1234, "-1.234"},
        {"#,##0", 999, "999"},
        {"#,##0.00", 1234, "1.234,00"},
        {"#.##", 12, "12"},
        {"0;(0)", -12, "(12)"},
        {"0;;'null'", 0, "null"},
        {"0;;", 0, "0"},
        {"'Nr. '0", -3, "Nr. -3"},
        {"0\" Zeilen\"", 25, "25 Zeilen"},
        {"00-00", 5, "00-05"},
        {"00-00", 123456, "1234-56"},
        {"0", -2147483648LL, "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWholeNumber(QString::fromUtf8(c.pattern), c.value, german),
                  QString::fromUtf8(c.shown))
            << c.pattern << " with " << c.value;
    }
}

// The format applies only to the shown text. Value reads "1 Zeilen" back as 1. Typed text stays
// plain until leaving, which clamps 250 to 100 and then formats it.
TEST_F(NumEditTest, TheValueIsShownInItsFormatString) {
    integer_->SetMinValue(1);
    integer_->SetMaxValue(100);
    integer_->SetValidate(true);
    integer_->SetFormatString("0' Zeilen'");
    EXPECT_EQ(integer_->text(), "1 Zeilen");
    EXPECT_EQ(integer_->Value(), 1) << "the shown form reads back as its number";
    EXPECT_TRUE(integer_->hasAcceptableInput());
    integer_->selectAll();
    QTest::keyClicks(integer_, "250");
    EXPECT_EQ(integer_->text(), "250");
    cardinal_->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(integer_->text(), "100 Zeilen") << "clamped and formatted on leaving";
    EXPECT_EQ(integer_->Value(), 100);
    integer_->SetFormatString("000");
    EXPECT_EQ(integer_->text(), "100");
    integer_->SetValue(7);
    EXPECT_EQ(integer_->text(), "007");
    EXPECT_EQ(integer_->Value(), 7);
}

// Negative bounds are raised to 0. SetValue is not clamped until Validate is turned on, and
// turning it on clamps 12 to the maximum of 0 at once.
TEST(NumEdit, CardinalBoundsNeverGoBelowZero) {
    TCardinalEdit edit;
    edit.SetMinValue(-5);
    edit.SetMaxValue(-1);
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 0);
    edit.SetValue(12);
    EXPECT_EQ(edit.text(), "12") << "not clamped without Validate";
    edit.SetValidate(true);
    EXPECT_EQ(edit.text(), "0");
}

// Saves a picture of the edits in four states: a bounded edit given 40000, a negative value, a
// focused cardinal with its text selected, and a disabled edit.
TEST(NumEditScreenshot, EditsWithTheirNumbers) {
    QWidget window;
    auto* layout = new QFormLayout(&window);
    auto* bounded = new TIntegerEdit(&window);
    bounded->SetMinValue(500);
    bounded->SetMaxValue(30000);
    bounded->SetValidate(true);
    bounded->SetValue(40000);
    auto* negative = new TIntegerEdit(&window);
    negative->SetValue(-42);
    auto* cardinal = new TCardinalEdit(&window);
    cardinal->SetValue(1024);
    auto* disabled = new TCardinalEdit(&window);
    disabled->SetValue(32);
    disabled->setEnabled(false);
    layout->addRow("Wartezeit (500-30000 ms):", bounded);
    layout->addRow("Korrektur:", negative);
    layout->addRow("Puffer (Bytes):", cardinal);
    layout->addRow("Gesperrt:", disabled);
    window.resize(320, window.sizeHint().height());
    window.show();
    cardinal->setFocus();
    cardinal->selectAll();
    QApplication::processEvents();
    const QString folder = QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().save(folder + "integeredit.png"));
}

} // namespace
} // namespace quarn
