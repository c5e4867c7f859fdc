// The console writer, trace lines and error reports. The console lock is the program's
// (fileclient_test's CONSOLE_LOCK).
#include "ConsoleCapture.h"
#include "Win32Utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Runs the Win32Utils console functions against a ConsoleCapture, which keeps the text and counts
// writes and flushes. The fixture gives each of its tests a new capture, and the loops clear it
// before each case, so expectations cover one call's output at a time where that matters. The
// thread test stands outside the fixture because it needs a capture that takes the text character
// by character.
class Console : public ::testing::Test {
protected:
    ConsoleCapture console;
};

TEST_F(Console, ConsoleOutWritesTheTextUpToItsNulAndFlushes)
{
    Win32Utils::consoleOut("one\ntwo");
    Win32Utils::consoleOut("");
    EXPECT_EQ(console.text(), "one\ntwo");
    // The empty text adds nothing to the output but still flushes, hence two.
    EXPECT_EQ(console.flushes(), 2);
}

struct TraceCase {
    const char* leading;
    std::int32_t value;
    const char* trailing;
    const char* expected;
};

TEST_F(Console, TraceComposesOneLine)
{
    // trace puts a newline and two blanks before the leading text. A leading text with its own
    // newline, as in the last case, therefore leaves a line of two blanks above it.
    const TraceCase cases[] = {
        {"", 7, "", "\n  7"},
        {"", 0, "", "\n  0"},
        {"", -12, "", "\n  -12"},
        {"  --- wrote ", 2048, " bytes ---\n", "\n    --- wrote 2048 bytes ---\n"},
        {"\n  --- sendMsg failed after ", 100, " attempts ---\n", "\n  \n  --- sendMsg failed after 100 attempts ---\n"},
    };
    for (const TraceCase& c : cases) {
        console.clear();
        Win32Utils::trace(c.leading, c.value, c.trailing);
        EXPECT_EQ(console.text(), c.expected) << c.leading << c.value;
        // A single write means the parts are joined first, so no other thread's text can land
        // between them.
        EXPECT_EQ(console.writes(), 1);
    }
}

TEST_F(Console, TraceOfAText)
{
    Win32Utils::trace("[", "text", "]");
    EXPECT_EQ(console.text(), "\n  [text]");
}

TEST_F(Console, ErrorOutWithTheFlagClearPrintsAndReturns)
{
    Win32Utils::errorOut("can't connect to server", false);
    Win32Utils::consoleOut("next");
    // No newline follows the report, so the next text continues on the same line.
    EXPECT_EQ(console.text(), "\n    can't connect to server" "next");
}

TEST_F(Console, ErrorOutWithTheFlagSetFlushesTheWholeReportThenThrowsOneStaticText)
{
    const char* thrown[2] = {nullptr, nullptr};
    for (const char*& caught : thrown) {
        console.clear();
        try {
            Win32Utils::errorOut("\n  --- deQ on empty Q ---\n", true);
        } catch (const char* text) {
            caught = text;
            // A line of four blanks, then the text's own line.
            EXPECT_EQ(console.text(), "\n    \n  --- deQ on empty Q ---\n");
            EXPECT_EQ(console.flushes(), 1);
        }
    }
    // If errorOut returned without throwing, the catch block would be skipped unnoticed; the null
    // pointer reveals it.
    ASSERT_NE(thrown[0], nullptr);
    EXPECT_STREQ(thrown[0], "\n --- Win32Utils::errorOut(...) ---\n");
    // The same address both times: the thrown text outlives the call, and the catcher has nothing
    // to free.
    EXPECT_EQ(thrown[0], thrown[1]);
}

// Standard output takes each text a character at a time here: only the console lock keeps the
// two threads' texts apart.
TEST(ConsoleThreads, TextsOfTwoThreadsReachStandardOutputWhole)
{
    const std::string a = "\n<" + std::string(100, 'a') + ">";
    // Both texts are 103 characters long, so the check below can cut the output into equal pieces.
    const std::string b = "\n<" + std::string(100, 'b') + ">";
    const int rounds = 100;
    ConsoleCapture console(ConsoleCapture::Takes::characterByCharacter);
    {
        auto writer = [rounds](const std::string& text) {
            for (int i = 0; i < rounds; ++i)
                Win32Utils::consoleOut(text.c_str());
        };
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();
    }
    const std::string out = console.text();

    // 100 * (103 + 103) = 20600 characters; a wrong total would make the cutting pointless, so the
    // test stops here.
    ASSERT_EQ(out.size(), rounds * (a.size() + b.size()));
    int seenA = 0;
    int seenB = 0;
    for (std::size_t at = 0; at < out.size(); at += a.size()) {
        const std::string piece = out.substr(at, a.size());
        if (piece == a)
            ++seenA;
        else if (piece == b)
            ++seenB;
        else
            FAIL() << "a text was broken at offset " << at;
    }
    EXPECT_EQ(seenA, rounds);
    EXPECT_EQ(seenB, rounds);
}

}  // namespace
