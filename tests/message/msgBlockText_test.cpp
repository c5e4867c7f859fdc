// Building a message from parts and converting its contents from and to text.
#include "consoleTexts.h"
#include "messageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using consoleTexts::invariantFailure;

// Each expected text is made from the name of the function under test and is compared with the
// whole console output, so extra output fails a test as well.
const std::string stringToMsgBlockFailure = invariantFailure("stringToMsgBlock");
const std::string msgBlockToStringFailure = invariantFailure("msgBlockToString");
const std::string buildMsgFailure = invariantFailure("buildMsg");

// ---- stringToMsgBlock

TEST(StringToMsgBlock, ALongerNameThenAShorterOne)
{
    // The empty message leaves '@' in the contents. Eleven characters and their zero byte then
    // take 12 of the 256 bytes, and 244 stay '@'.
    msgBlock m = makeMsg(0, send_file, "");
    msgBlock::stringToMsgBlock(m, "CSocket.cpp");
    EXPECT_EQ(m.length(), 11);
    EXPECT_EQ(allContents(m), std::string("CSocket.cpp\0", 12) + std::string(244, '@'));
    EXPECT_EQ(m.clientID(), 0);
    EXPECT_EQ(m.type(), send_file);

    // The second call works on the same message, so whatever the shorter name does not overwrite
    // shows up as a remainder of the first.
    msgBlock::stringToMsgBlock(m, "CSocket.h");
    EXPECT_EQ(m.length(), 9);
    // Bytes 10 and 11 still hold the longer name's last character and its zero byte.
    EXPECT_EQ(allContents(m), std::string("CSocket.h\0p\0", 12) + std::string(244, '@'));
    EXPECT_EQ(m.clientID(), 0);
    EXPECT_EQ(m.type(), send_file);
    EXPECT_TRUE(m.invariant());
}

TEST(StringToMsgBlock, TextLengths)
{
    struct Case {
        std::size_t size;
        std::int32_t length;
    };
    // The zero byte needs a place within the 256 bytes, so at most 255 characters are kept: 255
    // fits whole, while 256 and 300 are both cut to 255.
    const Case cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text;
        for (std::size_t i = 0; i < c.size; ++i)
            text.push_back(static_cast<char>('a' + i % 26));

        msgBlock m = makeMsg(42, file_data, "");
        msgBlock::stringToMsgBlock(m, text.c_str());
        EXPECT_EQ(m.length(), c.length);
        EXPECT_EQ(std::string(m.contents(), static_cast<std::size_t>(c.length)), text.substr(0, c.length));
        // The zero byte lies just behind the counted text and is not part of the length. For the
        // longest text it is byte 255, the last one.
        EXPECT_EQ(m[c.length], '\0');
        // Everything behind the zero byte must be untouched: a length of 254 leaves one '@', and a
        // length of 255 leaves none.
        EXPECT_EQ(allContents(m).substr(static_cast<std::size_t>(c.length) + 1),
                  std::string(static_cast<std::size_t>(255 - c.length), '@'));
        EXPECT_EQ(m.clientID(), 42);
        EXPECT_EQ(m.type(), file_data);
        EXPECT_EQ(msgBlockTestAccess::guard(m), '@');
    }
}

TEST(StringToMsgBlock, NoTextIsAnEmptyText)
{
    // A new message holds only '@', so the single zero byte at the front proves that a null text
    // is stored just as "" would be.
    msgBlock m;
    msgBlock::stringToMsgBlock(m, nullptr);
    EXPECT_EQ(m.length(), 0);
    EXPECT_EQ(allContents(m), std::string(1, '\0') + std::string(255, '@'));
}

TEST(StringToMsgBlock, SpoiltGuardIsReportedAfterTheTextIsIn)
{
    msgBlock m = makeMsg(0, send_file, "0123456789");
    // The guard is spoilt before the call, and the length stays valid, so the guard alone causes
    // the report.
    msgBlockTestAccess::guard(m) = '#';
    EXPECT_EQ(consoleOfFatal([&] { msgBlock::stringToMsgBlock(m, "abc"); }),
              reported(stringToMsgBlockFailure));
    EXPECT_EQ(m.length(), 3);
    // The new text and its zero byte replace "0123", and "456789" remains. The literal is split
    // because "\0456789" would be read as the octal escape \045 followed by "6789".
    EXPECT_EQ(allContents(m), std::string("abc\0" "456789", 10) + std::string(246, '@'));
}

// ---- msgBlockToString

TEST(MsgBlockToString, GivesTheValueBytesAsStored)
{
    // Zero bytes at the start, in the middle and at the end show that the length decides where the
    // string ends, not a terminator. With 256 bytes in use there is no room for a terminator at
    // all. The explicit sizes are needed because a std::string made from a bare literal stops at
    // its first zero byte.
    const std::string cases[] = {
        "",
        "CSocket.cpp",
        std::string("\0a\0\0b\0", 6),
        std::string(256, '\0'),
        std::string(256, 'k'),
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents.size());
        msgBlock m = makeMsg(0, file_data, contents);
        EXPECT_EQ(msgBlock::msgBlockToString(m), contents);
    }
}

TEST(MsgBlockToString, InvalidMessagesAreReported)
{
    struct Case {
        std::int32_t length;
        char guard;
    };
    // 257 and -1 lie just outside the valid range of 0 to 256. The last case has a valid length,
    // so only its guard can cause the report.
    const Case cases[] = {{-1, '@'}, {257, '@'}, {INT32_MAX, '@'}, {5, '#'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        msgBlock m = makeMsg(0, file_data, "abcde");
        // The message is built valid and spoilt afterwards; the five stored bytes stay the same in
        // every case.
        m.setLength(c.length);
        msgBlockTestAccess::guard(m) = c.guard;
        EXPECT_EQ(consoleOfFatal([&] { msgBlock::msgBlockToString(m); }), reported(msgBlockToStringFailure));
    }
}

// ---- buildMsg

TEST(BuildMsg, LengthZeroReadsNoData)
{
    const msgBlock m = msgBlock::buildMsg(0, done, 0, nullptr);  // a read of the data would crash
    EXPECT_EQ(m.clientID(), 0);
    EXPECT_EQ(m.type(), done);
    EXPECT_EQ(m.length(), 0);
    // All 256 bytes keep their '@': for length 0 not even a terminating zero byte is written.
    EXPECT_EQ(allContents(m), std::string(256, '@'));
    EXPECT_EQ(msgBlockTestAccess::guard(m), '@');
}

TEST(BuildMsg, CopiesTheDataBytesAndAddsNothing)
{
    // The bytes run from 255 down to 0, so each byte value occurs once and none equals its own
    // index. A byte lost, moved or altered by sign shows in the comparison.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(255 - i));
    // Client ID -7 and type 99, which has no name, must be stored as given: buildMsg checks the
    // length and the data pointer, not these two.
    const struct {
        std::int32_t clientID;
        msgType type;
        std::string data;
    } cases[] = {
        {0, send_file, "CSocket.cpp"},
        {1, shutDownServer, std::string("\0\0x", 3)},
        {-7, static_cast<msgType>(99), all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        const std::int32_t length = static_cast<std::int32_t>(c.data.size());
        // Exactly length bytes, so a read beyond them is caught in the sanitizer build.
        const std::vector<char> data(c.data.begin(), c.data.end());
        const msgBlock m = msgBlock::buildMsg(c.clientID, c.type, length, data.data());
        EXPECT_EQ(m.clientID(), c.clientID);
        EXPECT_EQ(m.type(), c.type);
        EXPECT_EQ(m.length(), length);
        // The first byte behind the data is still '@', which is where a terminator would show. For
        // 256 data bytes this remainder is empty.
        EXPECT_EQ(allContents(m), c.data + std::string(256 - c.data.size(), '@'));
        EXPECT_TRUE(m.invariant());
    }
}

TEST(BuildMsg, BadLengthIsReportedBeforeAnyByteIsRead)
{
    // No data at all: reading a byte would crash before the report.
    for (const std::int32_t length : {257, -1, INT32_MIN, INT32_MAX}) {
        // 257 and -1 are the nearest lengths outside 0 to 256, and the two extremes would show a
        // check that overflows.
        SCOPED_TRACE(length);
        EXPECT_EQ(consoleOfFatal([&] { msgBlock::buildMsg(0, file_data, length, nullptr); }),
                  reported(buildMsgFailure));
    }
}

// Length 5 is valid, so the null pointer is the only cause of the report. A null pointer is
// accepted with length 0 alone, as LengthZeroReadsNoData shows.
TEST(BuildMsg, NoDataForAPositiveLengthIsReported)
{
    EXPECT_EQ(consoleOfFatal([] { msgBlock::buildMsg(0, file_data, 5, nullptr); }), reported(buildMsgFailure));
}

}  // namespace
