// The record itself: a new message, the invariant, kind names, min, copies and comparison.
#include "messageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>

// The tests cast numbers such as 9, -1 and INT32_MIN to msgType, so the type has to hold every
// signed 32-bit value.
static_assert(std::is_same_v<std::underlying_type_t<msgType>, std::int32_t>);
// On a message that is not const, both accessors give a reference to the field itself; the tests
// assign through clientID() to change a message in place.
static_assert(std::is_same_v<decltype(std::declval<msgBlock&>().clientID()), std::int32_t&>);
static_assert(std::is_same_v<decltype(std::declval<msgBlock&>().length()), std::int32_t&>);

namespace {

TEST(MsgBlockRecord, NewMessage)
{
    msgBlock m;
    EXPECT_EQ(m.clientID(), -1);
    EXPECT_EQ(m.type(), generic);
    EXPECT_EQ(m.length(), 0);
    EXPECT_EQ(msgBlockTestAccess::guard(m), '@');
    EXPECT_EQ(allContents(m), std::string(256, '@'));
    EXPECT_TRUE(m.invariant());
    EXPECT_STREQ(msgBlock::msgTypeToString(m.type()), "generic");
}

// With the guard directly in front of byte 0, a write one byte before the contents changes the
// guard, and invariant() then fails. Moving or padding either field would lose that.
TEST(MsgBlockRecord, GuardLiesJustBeforeTheContents)
{
    msgBlock m;
    EXPECT_EQ(&msgBlockTestAccess::guard(m) + 1, m.contents());
    EXPECT_EQ(&m[0], m.contents());
    EXPECT_EQ(&m[255], m.contents() + 255);
}

TEST(MsgBlockRecord, Invariant)
{
    struct Case {
        std::int32_t length;
        char guard;
        std::int32_t clientID;
        std::int32_t type;
        bool valid;
    };
    // Both ends of the range are valid: 0 and 256 pass, -1 and 257 fail. The two guard failures
    // have valid lengths, so each rests on the guard alone.
    const Case cases[] = {
        {-1, '@', 0, generic, false},
        {0, '@', 0, generic, true},
        {256, '@', 0, generic, true},
        {257, '@', 0, generic, false},
        {INT32_MIN, '@', 0, generic, false},
        {10, '#', 0, generic, false},
        {0, '\0', 0, generic, false},
        {10, '@', INT32_MIN, 9, true},  // neither the client ID nor the type is tested
        {10, '@', -1, -1, true},
    };
    for (const Case& c : cases) {
        // The guard is printed as a number because the '\0' case would otherwise put a zero byte
        // into the trace.
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", guard " << int(c.guard)
                                        << ", type " << c.type);
        msgBlock m;
        m.setLength(c.length);
        msgBlockTestAccess::guard(m) = c.guard;
        m.clientID() = c.clientID;
        m.type() = static_cast<msgType>(c.type);
        EXPECT_EQ(m.invariant(), c.valid);
    }
}

TEST(MsgBlockRecord, KindNames)
{
    // The numbers 0 to 8 have names, and 9 is the first without one. Values far outside, negative
    // ones included, must give the fallback text and not be used as an index unchecked.
    const struct {
        std::int32_t value;
        const char* name;
    } cases[] = {
        {0, "disconnect"},      {1, "generic"},
        {2, "send_file"},       {3, "listening"},
        {4, "done"},            {5, "file_data"},
        {6, "file_error"},      {7, "end_file"},
        {8, "shutDownServer"},  {9, "unknown message type"},
        {-1, "unknown message type"},  {256, "unknown message type"},
        {INT32_MIN, "unknown message type"},  {INT32_MAX, "unknown message type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(msgBlock::msgTypeToString(static_cast<msgType>(c.value)), c.name);
    }
    // The name table and the function must agree for every number below msgTypeCount. A new kind
    // numbered 9 also needs its row in the cases above changed.
    for (int v = 0; v < msgTypeCount; ++v)
        EXPECT_STREQ(msgTypeNames[v], msgBlock::msgTypeToString(static_cast<msgType>(v)));
}

TEST(MsgBlockRecord, Min)
{
    // The pair of extremes would catch a min that compares by subtracting, since INT32_MAX -
    // INT32_MIN does not fit in 32 bits.
    const struct {
        std::int32_t a, b, result;
    } cases[] = {{255, 300, 255}, {255, 10, 10}, {5, 5, 5}, {-1, 0, -1}, {INT32_MAX, INT32_MIN, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(min(c.a, c.b), c.result) << c.a << ", " << c.b;
}

// ---- copies

TEST(MsgBlockCopy, CopyConstructorTakesTheValueAndGivesItsOwnGuard)
{
    msgBlock source = makeMsg(7, file_data, "abc");
    // Bytes 3 to 255 lie beyond the length of 3. They get a mark different from the '@' of a new
    // message, so a copy that carried them would show it.
    for (std::int32_t i = 3; i < 256; ++i)
        source[i] = 'x';
    msgBlockTestAccess::guard(source) = '#';

    const msgBlock copy(source);
    EXPECT_EQ(copy.clientID(), 7);
    EXPECT_EQ(copy.type(), file_data);
    EXPECT_EQ(copy.length(), 3);
    // Only the three counted bytes are carried over; the other 253 hold the fill of a new message,
    // not the source's 'x'.
    EXPECT_EQ(allContents(copy), "abc" + std::string(253, '@'));
    EXPECT_EQ(msgBlockTestAccess::guard(copy), '@');
    EXPECT_TRUE(copy.invariant());
    // The two are equal although their guards and 253 of their content bytes differ, because none
    // of those belong to the value.
    EXPECT_TRUE(copy == source);
}

TEST(MsgBlockCopy, CopyConstructorOutsideTheValidLengths)
{
    msgBlock negative = makeMsg(3, done, "abc");
    // The length is spoilt after building, so the bytes "abc" are present and could wrongly be
    // carried over.
    negative.setLength(-5);
    const msgBlock negativeCopy(negative);
    EXPECT_EQ(negativeCopy.clientID(), 3);
    EXPECT_EQ(negativeCopy.type(), done);
    // An invalid length is copied as it is, neither corrected nor reported. The copy therefore
    // fails invariant() just as its source does.
    EXPECT_EQ(negativeCopy.length(), -5);
    EXPECT_EQ(allContents(negativeCopy), std::string(256, '@'));  // no content bytes carried

    msgBlock tooLong = makeMsg(3, done, std::string(256, 'z'));
    // The number of bytes to copy has to be limited to 256 while the stored length stays 300;
    // copying 300 would read past the contents.
    tooLong.setLength(300);
    const msgBlock tooLongCopy(tooLong);  // takes the 256 bytes there are, and no more
    EXPECT_EQ(tooLongCopy.length(), 300);
    EXPECT_EQ(allContents(tooLongCopy), std::string(256, 'z'));
    EXPECT_TRUE(tooLongCopy == tooLong);
}

TEST(MsgBlockCopy, SelfAssignmentChangesNothing)
{
    msgBlock m = makeMsg(9, end_file, "self");
    // Byte 200 lies outside the four-byte value and the guard is spoilt. A self-assignment that
    // reset the message first would lose one or the other.
    m[200] = 'q';
    msgBlockTestAccess::guard(m) = '#';
    const std::string before = allContents(m);

    msgBlock& same = m;
    // The address shows that assignment returns the target itself and not a copy.
    EXPECT_EQ(&(m = same), &m);
    EXPECT_EQ(m.clientID(), 9);
    EXPECT_EQ(m.type(), end_file);
    EXPECT_EQ(m.length(), 4);
    EXPECT_EQ(allContents(m), before);
    EXPECT_EQ(msgBlockTestAccess::guard(m), '#');
}

TEST(MsgBlockCopy, AssignmentTakesTheValueAndKeepsTheRest)
{
    // The target's old text is longer than the new one and its guard is marked, so what assignment
    // leaves alone can be seen.
    msgBlock target = makeMsg(1, file_data, "0123456789");
    msgBlockTestAccess::guard(target) = '#';
    msgBlock source = makeMsg(0, send_file, "abc");
    source[5] = 'x';  // beyond the source's length: not part of its value
    msgBlockTestAccess::guard(source) = '!';

    EXPECT_EQ(&(target = source), &target);
    EXPECT_EQ(target.clientID(), 0);
    EXPECT_EQ(target.type(), send_file);
    EXPECT_EQ(target.length(), 3);
    // "abc" replaces "012" and the old "3456789" stays, followed by 246 '@'. Byte 5 is still '5',
    // not the source's 'x'. Unlike the copy constructor, assignment does not refill the rest with
    // '@'.
    EXPECT_EQ(allContents(target), "abc3456789" + std::string(246, '@'));
    EXPECT_EQ(msgBlockTestAccess::guard(target), '#');  // neither copied nor reset
    EXPECT_TRUE(target == source);
}

TEST(MsgBlockCopy, AssignmentOutsideTheValidLengths)
{
    msgBlock target = makeMsg(1, file_data, "0123456789");
    msgBlock negative = makeMsg(2, done, "abc");
    negative.setLength(-1);
    // A length of -1 is taken over but brings no bytes, so the target keeps its ten digits.
    target = negative;
    EXPECT_EQ(target.clientID(), 2);
    EXPECT_EQ(target.length(), -1);
    EXPECT_EQ(allContents(target), "0123456789" + std::string(246, '@'));

    msgBlock tooLong = makeMsg(3, done, std::string(256, 'z'));
    // Even the largest length must copy just the 256 bytes there are.
    tooLong.setLength(INT32_MAX);
    target = tooLong;
    EXPECT_EQ(target.length(), INT32_MAX);
    EXPECT_EQ(allContents(target), std::string(256, 'z'));
}

// ---- comparison

TEST(MsgBlockCompare, EqualityIsOverTheValueOnly)
{
    struct Case {
        const char* name;
        void (*change)(msgBlock&);
        bool equal;
    };
    // The value of "hello" is bytes 0 to 4, so a change at byte 5 or 255 does not count and one at
    // byte 4 does. Setting the length to 4 leaves all the bytes alike, so there the length alone
    // makes the difference.
    const Case cases[] = {
        {"nothing", [](msgBlock&) {}, true},
        {"byte at the length", [](msgBlock& m) { m[5] = 'x'; }, true},
        {"last byte", [](msgBlock& m) { m[255] = 'x'; }, true},
        {"guard", [](msgBlock& m) { msgBlockTestAccess::guard(m) = '#'; }, true},
        {"client ID", [](msgBlock& m) { m.clientID() = 4; }, false},
        {"type", [](msgBlock& m) { m.type() = done; }, false},
        {"length", [](msgBlock& m) { m.setLength(4); }, false},
        {"first byte", [](msgBlock& m) { m[0] = 'x'; }, false},
        {"last byte of the value", [](msgBlock& m) { m[4] = 'x'; }, false},
        {"a zero byte in the value", [](msgBlock& m) { m[2] = '\0'; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const msgBlock a = makeMsg(3, file_data, "hello");
        msgBlock b = makeMsg(3, file_data, "hello");
        c.change(b);
        // Both orders and both operators are tried, so that equality is symmetric and != stays its
        // exact opposite.
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(b != a, !c.equal);
    }
}

TEST(MsgBlockCompare, LengthsOutsideTheValidRange)
{
    struct Case {
        const char* name;
        std::int32_t length;
        void (*change)(msgBlock&);
        bool equal;
    };
    // A negative length means that no content bytes are compared, so only the client ID, type and
    // length count. A length of 300 means that all 256 bytes are compared, byte 255 included.
    const Case cases[] = {
        {"equal negative lengths, different bytes", -1, [](msgBlock& m) { m[0] = 'x'; }, true},
        {"equal negative lengths, different client IDs", -1, [](msgBlock& m) { m.clientID() = 4; }, false},
        {"equal negative lengths, different types", INT32_MIN, [](msgBlock& m) { m.type() = done; }, false},
        {"above 256, equal bytes", 300, [](msgBlock&) {}, true},
        {"above 256, different last byte", 300, [](msgBlock& m) { m[255] = 'x'; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgBlock a = makeMsg(3, file_data, "hello");
        a.setLength(c.length);
        // The copy takes over the invalid length. For a negative one it carries no bytes, so b
        // holds '@' where a holds "hello", and the two must still be equal.
        msgBlock b(a);
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

}  // namespace
