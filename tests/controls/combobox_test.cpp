/*
 * Tests the completing combo box, first CompletionFrom on its own, then a live box in a shown form
 * driven with QTest. The live tests cover typing, deleting, and key handling in the open list. The
 * fixture fills four entries, clears the edit text and turns on upper case, so typed lower-case
 * letters arrive as capitals. It also adds a button after the box as the next focus target.
 */
#include "controls/ComboBoxKio.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ComboBoxKio, CompletionTakesTheFirstEntryBeginningWithTheTypedTextWithoutCase) {
    const QStringList entries{"DL1ABC", "DB0ABC", "DB0XYZ"};
    // Matching ignores case and takes the first entry in list order: DL1ABC does not begin with
    // "db" but DB0ABC does, so its rest "0ABC" is returned.
    EXPECT_EQ(CompletionFrom(entries, "db"), "0ABC");
    EXPECT_EQ(CompletionFrom(entries, "DB0X"), "YZ");
    // No match and empty input give a null string, while an exact match gives an empty but
    // non-null one.
    EXPECT_TRUE(CompletionFrom(entries, "DK").isNull());
    EXPECT_TRUE(CompletionFrom(entries, "").isNull());
    EXPECT_EQ(CompletionFrom(entries, "DB0ABC"), "");
}

class ComboBoxKioTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        combo = new TComboBoxKio(&form);
        combo->addItems({"DL1ABC", "DB0ABC", "DB0XYZ", "DK0MAV"});
        combo->setEditText(QString());
        combo->SetUpperCase(true);
        next = new QPushButton("OK", &form);
        layout->addWidget(combo);
        layout->addWidget(next);
        form.show();
        form.activateWindow();
        // Keys go to the focus widget, so the form must be active before the tests type.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
    }

    QWidget form;
    TComboBoxKio* combo = nullptr;
    QPushButton* next = nullptr;
};

TEST_F(ComboBoxKioTest, TypingCompletesWithTheRestSelectedAndBackspaceDoesNotCompleteAgain) {
    QTest::keyClicks(combo, "db");
    EXPECT_EQ(combo->currentText(), "DB0ABC");
    // The completion is selected, so the next typed key replaces it.
    EXPECT_EQ(combo->lineEdit()->selectedText(), "0ABC");

    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(combo->currentText(), "DB");
    // Backspace deletes only the selected completion and does not complete the remaining "DB"
    // again.
    EXPECT_FALSE(combo->lineEdit()->hasSelectedText());

    // Typing on replaces the completion and completes anew.
    QTest::keyClicks(combo, "0x");
    EXPECT_EQ(combo->currentText(), "DB0XYZ");
    EXPECT_EQ(combo->lineEdit()->selectedText(), "YZ");
}

TEST_F(ComboBoxKioTest, OffOrWithTheCaretInsideNothingIsCompleted) {
    combo->SetComplete(false);
    QTest::keyClicks(combo, "db");
    EXPECT_EQ(combo->currentText(), "DB");

    combo->SetComplete(true);
    // With the caret at the start rather than the end, no completion is tried, so the d is simply
    // inserted in front.
    combo->lineEdit()->setCursorPosition(0);
    QTest::keyClicks(combo, "d");
    EXPECT_EQ(combo->currentText(), "DDB");
}

TEST_F(ComboBoxKioTest, OnCompleteMaySupplyTheCompletion) {
    combo->OnComplete = [](TComboBoxKio&, const QString& typed, bool& handled, QString& completion) {
        // The handler claims the keystroke only for "DK", and its completion is then inserted and
        // selected.
        handled = typed == "DK";
        completion = "7XYZ";
    };
    QTest::keyClicks(combo, "dk");
    EXPECT_EQ(combo->currentText(), "DK7XYZ");
    EXPECT_EQ(combo->lineEdit()->selectedText(), "7XYZ");
}

TEST_F(ComboBoxKioTest, DeleteInTheOpenListRemovesTheEntryAndKeepsASelection) {
    combo->setEditText("DB");
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Row 1 is DB0ABC.
    list->setCurrentIndex(combo->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "DB0XYZ");
    // The row that moved up into place becomes current; the list stays open and the edit text
    // stays as typed.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(combo->currentText(), "DB");

    // The last entry gone, the new last one is selected.
    list->setCurrentIndex(combo->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(combo->count(), 2);
    // Deleting the last row makes the new last row, 1, current.
    EXPECT_EQ(list->currentIndex().row(), 1);
}

TEST_F(ComboBoxKioTest, TabInTheOpenListClosesItAndMovesTheFocusOn) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_FALSE(list->isVisible());
    // The focus change is waited for, because it may arrive later than the key event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 30000));
}

TEST_F(ComboBoxKioTest, ALetterInTheOpenListClosesItAndGoesIntoTheEditField) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClick(list, Qt::Key_D, Qt::NoModifier);
    EXPECT_FALSE(list->isVisible());
    // The letter reaches the edit field in upper case and completes to the first entry beginning
    // with D.
    EXPECT_EQ(combo->currentText(), "DL1ABC");
}

} // namespace
} // namespace quarn
