// Text onto a connection: the "^" escapes, the pieces of 256 bytes, the echo rules and the
// station identification line.
#include "VerbindungTestFixture.h"
#include "connections/VerbindungSenden.h"

#include <gtest/gtest.h>

namespace quarn::test {
namespace {

// Pops pieces until the queue reports empty and returns them in the order the queue yields them,
// so a test can compare a whole queue at once and leave it empty.
std::vector<std::string> Drain(TStringQueue& queue) {
    std::vector<std::string> pieces;
    while (!queue.IsEmpty()) {
        pieces.push_back(queue.PopString());
    }
    return pieces;
}

// One case of the table below: the text as given to CaretEscapes and the exact bytes it must
// produce.
struct EscapeCase {
    std::string text;
    std::string sent;
};

// A caret before a letter or "@" becomes that control byte in either case, "^^" becomes one caret,
// and "^$" takes one or two hexadecimal digits; anything else stays as written. Escapes are read
// left to right and the output is not scanned again: "^^^M" gives "^" from the first pair and then
// "\r", while "^^M" gives "^M".
TEST(CaretEscapesTest, RewritesEscapesAndLeavesEverythingElse) {
    const std::vector<EscapeCase> cases = {
        {"^M", "\r"},
        {"^m", "\r"},
        {"^^", "^"},
        {"^^M", "^M"},
        {"^@", std::string(1, '\0')},
        {"^Z", "\x1A"},
        {"^$1B", "\x1B"},
        {"^$ff", "\xFF"},
        {"^$7", "\x07"},  // the text ends after one digit
        {"^$1G", "^$1G"}, // no hexadecimal number
        {"^$", "^$"},     // at the very end
        {"^[", "^["},     // not an escape
        {"^", "^"},       // a lone caret at the end
        {"a^Mb^$0D", "a\rb\r"},
        {"^^^M", "^\r"},
    };
    // The text is streamed into the failure message so a failing row of the table can be told
    // apart.
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(CaretEscapes(c.text), c.sent) << "text " << c.text;
    }
}

// The version is cut at its first blank or dash, so "2.3.1 beta" and "2.3.1-dev 7" both give
// "2.3.1"; the second argument chooses between "-D" and "-D?".
TEST(SidZeileTest, VersionUpToTheFirstBlankOrDashAndFeatures) {
    EXPECT_EQ(SidZeile("2.3.1 beta", true), "{Quarn-2.3.1-D}\r");
    EXPECT_EQ(SidZeile("2.3.1-dev 7", false), "{Quarn-2.3.1-D?}\r");
    EXPECT_EQ(SidZeile("2.3", true), "{Quarn-2.3-D}\r");
}

using VerbindungSendenTest = VerbindungFixture;

// With the last flag false the text goes onto the transmit queue; 600 bytes split as 256 + 256 +
// 88.
TEST_F(VerbindungSendenTest, TextIsCutIntoPiecesOf256Bytes) {
    const auto connection = Make();
    connection->SendeText(std::string(600, 'x'), false, false, false, false);
    const auto pieces = Drain(connection->GetTransmitQueue());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 256u);
    EXPECT_EQ(pieces[1].size(), 256u);
    EXPECT_EQ(pieces[2].size(), 88u);

    // An empty text adds no piece at all, not even an empty one, to the typed text queue.
    connection->SendeText("", true, false, false, true);
    EXPECT_TRUE(connection->GetTypedTextQueue().IsEmpty());
}

// The string is built with an explicit length of 5 so its NUL byte is kept; with the third flag
// off the "^M" in it is not rewritten either.
TEST_F(VerbindungSendenTest, BinaryBytesPassUnchangedWithoutEscapes) {
    const auto connection = Make();
    const std::string data("a\0^M\xFF", 5);
    connection->SendeText(data, false, false, false, true);
    EXPECT_EQ(Drain(connection->GetTypedTextQueue()), std::vector<std::string>{data});
}

// Only "one" has both the call's echo flag and local echo on: "two" lacks the flag and "three"
// lacks local echo. All three still reach the typed queue, and the echo shows the text after its
// escapes were rewritten, "one\r".
TEST_F(VerbindungSendenTest, EchoNeedsBothTheRequestAndLocalEcho) {
    const auto connection = Make();
    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);

    connection->SetLocalEcho(true);
    connection->SendeText("one^M", true, true, false, true);
    connection->SendeText("two", false, false, false, true);
    connection->SetLocalEcho(false);
    connection->SendeText("three", true, false, false, true);

    EXPECT_TRUE(channel->Has("Gesendet one\r"));
    EXPECT_FALSE(channel->Has("Gesendet two"));
    EXPECT_FALSE(channel->Has("Gesendet three"));
    EXPECT_EQ(Drain(connection->GetTypedTextQueue()), (std::vector<std::string>{"one\r", "two", "three"}));
}

// The twenty words come to 130 characters (ten of 6 and ten of 7), longer than one line, so
// wrapping must put a CR at or before column 78 while the text still fits one piece of 256 bytes.
TEST_F(VerbindungSendenTest, WrapBreaksLongLinesAt78Columns) {
    const auto connection = Make();
    std::string words;
    for (int i = 0; i < 20; ++i) {
        words += "word" + std::to_string(i) + " ";
    }
    connection->SendeText(words, false, false, true, false);
    const auto pieces = Drain(connection->GetTransmitQueue());
    ASSERT_EQ(pieces.size(), 1u);
    const std::string& sent = pieces[0];
    const auto firstBreak = sent.find('\r');
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_LE(firstBreak, 78u);
}

// SendTextLine adds the CR itself, and SendText queues "^M" as two plain characters, so neither
// rewrites escapes.
TEST_F(VerbindungSendenTest, SendTextLineAppendsCrAndGoesOntoTheTypedQueue) {
    const auto connection = Make();
    connection->SendTextLine("dir");
    connection->SendText("^M");
    EXPECT_EQ(Drain(connection->GetTypedTextQueue()), (std::vector<std::string>{"dir\r", "^M"}));
}

// With HideSentSID off, SID puts one line onto the typed queue, equal to SidZeile for this version
// with false, and echoes it.
TEST_F(VerbindungSendenTest, SidOfAnUnknownStationIsEchoedUnlessHidden) {
    const auto connection = Make();
    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    connection->Set_Call("DB0ABC");

    config.SetHideSentSID(false);
    connection->SID();
    const auto pieces = Drain(connection->GetTypedTextQueue());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], SidZeile(ProgramVersion(), false));
    EXPECT_TRUE(channel->Has("Gesendet " + pieces[0]));

    // With HideSentSID on, a second SID adds no echo: the count of echoed identification lines
    // stays at the one from before.
    config.SetHideSentSID(true);
    connection->SID();
    const auto lines = channel->Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Gesendet {", 0) == 0; }),
              1);
}

// The bound covers both queues together: three mebibytes by SendText plus one mebibyte less one
// byte onto the transmit queue plus "z" come to 3 * 1048576 + 1048575 + 1 = 4194304 bytes, which
// the check below compares with kSendLimitBytes.
TEST_F(VerbindungSendenTest, TextForASilentLinkIsBoundedEveryWayItComesAndFreedWhenTheLinkEnds) {
    const auto connection = Make();
    const auto channel = std::make_shared<RecordingKanal>();
    connection->SetKanal(channel);
    connection->SetLocalEcho(false);
    const std::string mebibyte(1024 * 1024, 'x');
    // Automation and handlers fill the link up to its bound, nothing beyond.
    for (int i = 0; i < 3; ++i) {
        connection->SendText(mebibyte);
    }
    connection->SendeText(std::string(mebibyte.size() - 1, 'y'), true, false, false, false);
    connection->SendText("z"); // the last byte that fits
    // Even a line that is only "" needs one byte for its CR, so once the bound is reached
    // SendTextLine throws as SendText does.
    EXPECT_THROW(connection->SendTextLine(""), ESendepufferVoll);
    EXPECT_THROW(connection->SendText("z"), ESendepufferVoll);
    EXPECT_EQ(connection->GetTypedTextQueue().Bytes() + connection->GetTransmitQueue().Bytes(),
              TVerbindung::kSendLimitBytes);

    // A typed line that does not fit is not lost silently: the channel says so.
    connection->SendeText("dir", true, true, false, true);
    // The notice counts the three characters of "dir" that were not queued, and the byte total is
    // still exactly the bound.
    EXPECT_TRUE(channel->Has("Notify 3 Sendepuffer voll: 3 Zeichen nicht gesendet."));
    EXPECT_EQ(connection->GetTypedTextQueue().Bytes() + connection->GetTransmitQueue().Bytes(),
              TVerbindung::kSendLimitBytes);

    // As the link drains there is room again.
    connection->GetTypedTextQueue().PopString();
    // Popping one typed piece frees enough room for the five bytes of "again".
    EXPECT_NO_THROW(connection->SendText("again"));

    // Release empties both queues, so their byte counts return to zero.
    connection->Release();
    EXPECT_EQ(connection->GetTypedTextQueue().Bytes(), 0u);
    EXPECT_EQ(connection->GetTransmitQueue().Bytes(), 0u);
    EXPECT_TRUE(connection->GetTypedTextQueue().IsEmpty());
}

} // namespace
} // namespace quarn::test
