// The framed display of a message.
#include "consoleTexts.h"
#include "messageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const std::string showMsgFailure = consoleTexts::invariantFailure("showMsg");
const std::string rule(45, '=');

// The whole display for the given values, as composed.
std::string display(const std::string& title, const std::string& clientID, const std::string& type,
                    const std::string& length, const std::string& contents)
{
    // This must keep the layout of showMsg character for character, the spaces that align the
    // equals signs included. The length is passed separately from the contents, so a message whose
    // length does not match its shown bytes can be described too.
    return "\n " + rule + "\n  " + title +
           "\n  client ID        = " + clientID +
           "\n  message type     = " + type +
           "\n  message length   = " + length +
           "\n  message contents = " + contents + "\n " + rule + "\n";
}

TEST(ShowMsg, TheRequestDisplayInOneWrite)
{
    const msgBlock m = makeMsg(0, send_file, "CSocket.cpp");
    ConsoleCapture console;
    m.showMsg("sending to server");

    // The text is written out in full and not made with display(), so a mistake shared by that
    // helper and showMsg would still be found here.
    const std::string expected =
        "\n ============================================="
        "\n  sending to server"
        "\n  client ID        = 0"
        "\n  message type     = send_file"
        "\n  message length   = 11"
        "\n  message contents = CSocket.cpp"
        "\n"
        " =============================================\n";
    // The size guards the literal itself: the two rule lines take 47 characters each with their
    // spaces and line breaks, and the five lines between them with the last line break take 132.
    EXPECT_EQ(expected.size(), 226u);
    EXPECT_EQ(console.text(), expected);
    EXPECT_EQ(console.writes(), 1);
    EXPECT_EQ(console.flushes(), 1);
}

TEST(ShowMsg, Displays)
{
    struct Case {
        const char* name;
        const char* title;
        msgBlock message;
        std::string shown;
    };
    const msgBlock fresh;
    msgBlock unknownType = makeMsg(5, file_data, "x");
    // The type is changed after building; 9 is the first number without a name.
    unknownType.type() = static_cast<msgType>(9);
    const std::string all(256, 'w');

    // A null title must show as an empty title line. In the zero byte case the length line still
    // says 5, but the text ends after "ab" and the closing rule is missing, so display() cannot
    // make that expectation.
    const Case cases[] = {
        {"length 0", "sending to server", makeMsg(0, done, ""),
         display("sending to server", "0", "done", "0", "")},
        {"new message", "t", fresh, display("t", "-1", "generic", "0", "")},
        {"unknown type", "t", unknownType, display("t", "5", "unknown message type", "1", "x")},
        {"all 256 bytes", "t", makeMsg(1, shutDownServer, all), display("t", "1", "shutDownServer", "256", all)},
        // The console takes the text up to its first zero byte.
        {"zero byte in the contents", "t", makeMsg(0, file_data, std::string("ab\0cd", 5)),
         "\n " + rule + "\n  t\n  client ID        = 0\n  message type     = file_data"
                        "\n  message length   = 5\n  message contents = ab"},
        {"no title", nullptr, makeMsg(0, done, ""), display("", "0", "done", "0", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        c.message.showMsg(c.title);
        EXPECT_EQ(console.text(), c.shown);
        EXPECT_EQ(console.writes(), 1);
    }
}

TEST(ShowMsg, InvalidMessageIsShownThenReported)
{
    struct Case {
        const char* name;
        std::int32_t length;
        char guard;
        std::string shown;
    };
    const std::string all(256, 'v');
    // The length line shows the number as stored, even -1 or 300, while the bytes shown are
    // limited to between 0 and 256.
    const Case cases[] = {
        {"spoilt guard", 3, '#', display("t", "0", "file_data", "3", "vvv")},
        {"negative length", -1, '@', display("t", "0", "file_data", "-1", "")},
        {"length above 256", 300, '@', display("t", "0", "file_data", "300", all)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All 256 bytes are 'v', so the number of letters shown tells how many bytes showMsg took:
        // 3, none or 256.
        msgBlock m = makeMsg(0, file_data, all);
        m.setLength(c.length);
        msgBlockTestAccess::guard(m) = c.guard;
        ConsoleCapture console;
        bool threw = false;
        try {
            m.showMsg("t");
        } catch (const char*) {
            // The report ends in a thrown const char*. It is caught here while the capture is
            // still open, so one console holds both the display and the report and can count their
            // writes.
            threw = true;
        }
        EXPECT_TRUE(threw);
        // The order matters: the faulty message is shown in full before the report, so the check
        // comes after the display.
        EXPECT_EQ(console.text(), c.shown + reported(showMsgFailure));
        EXPECT_EQ(console.writes(), 2);  // the display, then the report
    }
}

}  // namespace
