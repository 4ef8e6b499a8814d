/*
 * Checks the rule for the own call sign and the settings form built on it. RufzeichenEingabe turns
 * the typed text and the sixteen SSID boxes into a call in capitals with sorted SSIDs, or into
 * nothing when the input is not valid. The form follows the same rule: a dash with a number turns
 * the box panel off, and the OK button and Uebernehmen follow whether the input is valid. A call
 * longer than six characters is refused with a message, and the dialog stays open with the text as
 * typed. The last test saves a screenshot of a filled form.
 */
#include "controls/Screenshot.h"
#include "einstellungen/EinstellungenTestHilfen.h"
#include "stations/MyCallsU.h"
#include "ui/editoren/EinstellungenRufzeichenForm.h"
#include "ui/editoren/RufzeichenRegel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Sixteen flags, one per SSID 0 to 15, with the listed ones set; each index must lie in that
// range.
std::array<bool, 16> Boxes(std::initializer_list<int> checked) {
    std::array<bool, 16> boxes{};
    for (int ssid : checked) {
        boxes[static_cast<std::size_t>(ssid)] = true;
    }
    return boxes;
}

TEST(RufzeichenRegelTest, OkFollowsTheTextAndTheBoxes) {
    struct Fall {
        const char* text;
        std::array<bool, 16> boxes;
        bool ok;
        std::string call;
        std::vector<int> ssids;
    };
    // Without a dash, the checked boxes give the SSIDs, sorted ({5, 0} yields {0, 5}), and at
    // least one box is needed. With a dash, only a number from 0 to 15 right after it counts, and
    // the boxes are ignored: {1, 2} with "-5" gives {5}. Surrounding spaces go and letters become
    // capitals.
    const Fall faelle[] = {
        {"ab", Boxes({0}), false, "", {}},
        {"DL1ABC", Boxes({}), false, "", {}},
        {"DL1ABC", Boxes({5, 0}), true, "DL1ABC", {0, 5}},
        {" dl1abc ", Boxes({15}), true, "DL1ABC", {15}},
        {"dl1abc-5", Boxes({}), true, "DL1ABC", {5}}, // the boxes are disabled then
        {"DL1ABC-5", Boxes({1, 2}), true, "DL1ABC", {5}},
        {"DL1ABC-0", Boxes({}), true, "DL1ABC", {0}},
        {"DL1ABC-15", Boxes({}), true, "DL1ABC", {15}},
        {"DL1ABC-16", Boxes({}), false, "", {}},
        {"DL1ABC-", Boxes({0}), false, "", {}},
        {"DL1ABC-x", Boxes({0}), false, "", {}},
        {"DL1ABC--5", Boxes({0}), false, "", {}},
        {"DL1ABC-5-1", Boxes({0}), false, "", {}},
        {"DL1/ABC", Boxes({0}), false, "", {}},
        {"DL1ÄBC", Boxes({0}), false, "", {}},
        {"-15", Boxes({}), false, "", {}}, // no call before the SSID
    };
    for (const Fall& fall : faelle) {
        const auto eingabe = RufzeichenEingabe(fall.text, fall.boxes);
        ASSERT_EQ(eingabe.has_value(), fall.ok) << fall.text;
        if (eingabe) {
            EXPECT_EQ(eingabe->call, fall.call) << fall.text;
            EXPECT_EQ(eingabe->ssids, fall.ssids) << fall.text;
        }
    }
}

class EigenesRufzeichenTest : public ::testing::Test {
protected:
    TEinstellungenRufzeichenForm form;
};

TEST_F(EigenesRufzeichenTest, ADashSwitchesTheBoxesOffAndTheSsidAfterItAloneCounts) {
    form.Zeigen(TMyCall("DL1ABC", {0, 2}));
    EXPECT_TRUE(form.SsidBox(2).isChecked());
    EXPECT_TRUE(form.OkButton().isEnabled());

    QPushButton* keine = nullptr;
    QPushButton* alle = nullptr;
    // The conditional picks the pointer to assign: keine, alle or, for any other button, the loop
    // variable itself, so other buttons change nothing.
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        (button->text() == QStringLiteral("&Keine")  ? keine
         : button->text() == QStringLiteral("&Alle") ? alle
                                                     : button) = button;
    }
    ASSERT_TRUE(keine && alle);
    keine->click();
    // No box checked and no dash, so OK goes off.
    EXPECT_FALSE(form.OkButton().isEnabled());

    form.RufzeichenEdit().clear();
    // Typed in lower case and shown in capitals; the dash switches off the box panel and Alle.
    QTest::keyClicks(&form.RufzeichenEdit(), QStringLiteral("dl1abc-5"));
    EXPECT_EQ(form.RufzeichenEdit().text(), QStringLiteral("DL1ABC-5"));
    EXPECT_FALSE(form.findChild<QGroupBox*>(QStringLiteral("SsidPanel"))->isEnabled());
    EXPECT_FALSE(alle->isEnabled());
    EXPECT_TRUE(form.OkButton().isEnabled());
    TMyCall call("XX0XX", {1});
    ASSERT_TRUE(form.Uebernehmen(call));
    EXPECT_EQ(call.GetCall(), "DL1ABC");
    EXPECT_EQ(call.GetSSIDs(), std::vector<int>{5});

    // "-51" lies outside 0 to 15: OK goes off, and Uebernehmen fails without touching call.
    QTest::keyClick(&form.RufzeichenEdit(), Qt::Key_1); // "-51"
    EXPECT_FALSE(form.OkButton().isEnabled());
    EXPECT_FALSE(form.Uebernehmen(call));
    EXPECT_EQ(call.GetSSIDs(), std::vector<int>{5});

    // Three backspaces remove "1", "5" and "-", so the boxes decide again, and they are still all
    // unchecked.
    QTest::keyClick(&form.RufzeichenEdit(), Qt::Key_Backspace);
    QTest::keyClick(&form.RufzeichenEdit(), Qt::Key_Backspace);
    QTest::keyClick(&form.RufzeichenEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(form.findChild<QGroupBox*>(QStringLiteral("SsidPanel"))->isEnabled());
    EXPECT_FALSE(form.OkButton().isEnabled()); // no box checked
    alle->click();
    EXPECT_TRUE(form.OkButton().isEnabled());
    ASSERT_TRUE(form.Uebernehmen(call));
    // Alle checked all sixteen boxes.
    EXPECT_EQ(call.GetSSIDs().size(), 16u);
}

// AX.25 carries six characters of a call; the connect dialog refuses more, and so does this one.
TEST_F(EigenesRufzeichenTest, ACallLongerThanSixCharactersIsRefusedAndTheDialogKeepsIt) {
    // The six-character limit counts the call before any dash, so "DL1ABCD-5" is refused as
    // "DL1ABCD".
    const std::pair<const char*, QString> faelle[] = {
        {"DL1ABCDEFG", "Das Rufzeichen DL1ABCDEFG ist länger als sechs Zeichen."},
        {"DL1ABCD-5", "Das Rufzeichen DL1ABCD ist länger als sechs Zeichen."},
    };
    for (const auto& [text, meldung] : faelle) {
        form.Zeigen(TMyCall("DL1ABC", {0}));
        form.RufzeichenEdit().setText(text);
        form.open();
        // Answers the message box with Ok and records its text; the form must then stay open with
        // the text as typed and must refuse Uebernehmen.
        test::Antworten antworten([](QWidget& modal) { test::Klicke(modal, "Ok"); });
        form.OkButton().click();
        EXPECT_EQ(antworten.meldungen, std::vector<QString>{meldung}) << text;
        EXPECT_TRUE(form.isVisible()) << text;
        EXPECT_EQ(form.RufzeichenEdit().text(), text);
        TMyCall call("XX0XX", {1});
        EXPECT_FALSE(form.Uebernehmen(call)) << text;
        EXPECT_EQ(call.GetCall(), "XX0XX");
        form.reject();
    }

    // The valid call, left unchanged, closes the dialog as accepted.
    form.Zeigen(TMyCall("DL1ABC", {0}));
    form.open();
    form.OkButton().click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(EigenesRufzeichenTest, Screenshot) {
    form.Zeigen(TMyCall("DL1ABC", {0, 1, 2, 5, 7, 8}));
    form.show();
    EXPECT_TRUE(test::SaveScreenshot(form, QStringLiteral("eigenes_rufzeichen.png")));
}

} // namespace
} // namespace quarn
