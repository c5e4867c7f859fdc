// The wire record in memory: the bytes pack writes, what unpack reads back, the header readers and
// the 8-byte bucket of blobToType and typeToBlob.
#include "blob.h"
#include "consoleTexts.h"
#include "socketTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using consoleTexts::invariantFailure;

// Checks the record format on plain buffers. A record is three little-endian 32-bit fields, client
// ID, type and length, followed by the body, so 12 to 268 bytes. Good messages pass through
// packedAlone and unpackExactly, which watch how far pack writes and unpack reads. Failing ones
// run inside consoleOfFatal, and the tests then look at what was already stored when the report
// came. The last tests go down to the readers and to the bucket functions that move single fields.
const char untouched = '\xEE';

// Packs m into a larger buffer and returns the record; pack must write nothing behind it.
std::string packedAlone(const msgBlock& m)
{
    // The buffer is 16 bytes longer than the largest record, so even behind a full one there are
    // marker bytes that a stray write would change.
    std::string buffer(CSocket::maxRecordSize + 16, untouched);
    const std::int32_t n = CSocket::pack(&buffer[0], 272, m);
    EXPECT_GE(n, CSocket::headerSize);
    EXPECT_LE(n, CSocket::maxRecordSize);
    const auto end = static_cast<std::size_t>(n);
    EXPECT_EQ(buffer.substr(end), std::string(buffer.size() - end, untouched)) << "pack wrote behind its record";
    return buffer.substr(0, end);
}

// Unpacks from a heap copy of exactly the record's bytes, so that a read behind them is caught
// by AddressSanitizer.
std::int32_t unpackExactly(const std::string& bytes, msgBlock& m)
{
    const std::vector<char> exact(bytes.begin(), bytes.end());
    return CSocket::unpack(exact.data(), 272, m);
}

// Takes the type as a plain number, so that values can be tested for which msgType need not have a
// name.
msgBlock withType(std::int32_t clientID, std::uint32_t type)
{
    msgBlock m;
    m.clientID() = clientID;
    m.type() = static_cast<msgType>(type);
    m.setLength(0);
    return m;
}

// ---- pack

TEST(Pack, RecordsByteForByte)
{
    struct Case {
        const char* name;
        msgBlock message;
        std::string bytes;
        char guard;
    };
    // A negative length is written as 0 and no body follows, so -1 and INT32_MIN both give a bare
    // 12-byte header. The guard is not part of the record, and a spoilt one does not stop pack. A
    // new message packs as client ID -1, type 1, length 0.
    const Case cases[] = {
        {"request for the implementation file", request("CSocket.cpp"),
         hex("00 00 00 00 02 00 00 00 0B 00 00 00") + "CSocket.cpp", '@'},
        {"request for the header file", request("CSocket.h"), hex("00 00 00 00 02 00 00 00 09 00 00 00") + "CSocket.h",
         '@'},
        {"done", msgBlock::buildMsg(0, done, 0, nullptr), hex("00 00 00 00 04 00 00 00 00 00 00 00"), '@'},
        {"disconnect", msgBlock::buildMsg(0, disconnect, 0, nullptr), std::string(12, '\0'), '@'},
        {"shutDownServer", msgBlock::buildMsg(1, shutDownServer, 0, nullptr),
         hex("01 00 00 00 08 00 00 00 00 00 00 00"), '@'},
        {"a new message", msgBlock(), hex("FF FF FF FF 01 00 00 00 00 00 00 00"), '@'},
        {"a negative length goes out as 0", withLength(makeMsg(3, file_data, "abc"), -1),
         hex("03 00 00 00 05 00 00 00 00 00 00 00"), '@'},
        {"the most negative length", withLength(makeMsg(3, file_data, "abc"), INT32_MIN),
         hex("03 00 00 00 05 00 00 00 00 00 00 00"), '@'},
        {"type 9", withType(0, 9), hex("00 00 00 00 09 00 00 00 00 00 00 00"), '@'},
        {"type 4294967295", withType(INT32_MIN, 4294967295u), hex("00 00 00 80 FF FF FF FF 00 00 00 00"), '@'},
        {"a spoilt guard is not the copy's", makeMsg(7, end_file, "xy"),
         hex("07 00 00 00 07 00 00 00 02 00 00 00") + "xy", '#'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgBlock m = c.message;
        msgBlockTestAccess::guard(m) = c.guard;
        EXPECT_EQ(packedAlone(m), c.bytes);
        EXPECT_EQ(m.length(), c.message.length()) << "pack works on a copy";
    }
}

TEST(Pack, ALengthAbove256IsReportedBeforeAnyContentByte)
{
    // 257 is the first length too large; with INT32_MAX, adding the 12 header bytes would overflow
    // a 32-bit int.
    for (const std::int32_t length : {257, INT32_MAX}) {
        SCOPED_TRACE(length);
        msgBlock m = makeMsg(0, file_data, pattern(256));
        // The length is changed only after makeMsg has filled all 256 content bytes, so the
        // contents are valid and the length alone is wrong.
        m.setLength(length);
        std::string buffer(CSocket::maxRecordSize + 16, untouched);
        EXPECT_EQ(consoleOfFatal([&] { CSocket::pack(&buffer[0], 272, m); }), reported(invariantFailure("pack")));
        // The header is already in the buffer when pack reports, with the bad length in it. A
        // caller must not take a written header as a sign of success.
        EXPECT_EQ(buffer.substr(0, 12), record(0, file_data, length));
        EXPECT_EQ(buffer.substr(12), std::string(buffer.size() - 12, untouched));
    }
}

// ---- unpack

TEST(Unpack, EveryValidLengthComesBackEqual)
{
    const std::string body = pattern(256);
    for (std::int32_t length = 0; length <= 256; ++length) {
        SCOPED_TRACE(length);
        // Each round gets its own client ID, from -7 for length 0 to 255993 for length 256, and
        // the type runs through 0 to 10, so a field left over from another round cannot pass.
        const msgBlock sent = makeMsg(length * 1000 - 7, static_cast<msgType>(length % 11),
                                      body.substr(0, static_cast<std::size_t>(length)));
        const std::string bytes = packedAlone(sent);
        ASSERT_EQ(bytes.size(), 12u + static_cast<std::size_t>(length));

        msgBlock received;
        EXPECT_EQ(unpackExactly(bytes, received), 12 + length);
        EXPECT_EQ(received, sent);
        // unpack copies only length bytes: behind the body a new message keeps its '@' filling,
        // 253 of them for length 3 and none for 256.
        EXPECT_EQ(allContents(received).substr(static_cast<std::size_t>(length)),
                  std::string(256 - static_cast<std::size_t>(length), '@'));
        EXPECT_EQ(msgBlockTestAccess::guard(received), '@');
    }
}

TEST(Unpack, Length256Is268Bytes)
{
    const msgBlock sent = makeMsg(0, file_data, pattern(256));
    const std::string bytes = packedAlone(sent);
    // 256 is the one valid length that needs the second byte of its field (00 01 00 00), so a
    // length read or written as a single byte would fail here.
    EXPECT_EQ(bytes, hex("00 00 00 00 05 00 00 00 00 01 00 00") + pattern(256));
    msgBlock received;
    EXPECT_EQ(unpackExactly(bytes, received), 268);
    EXPECT_EQ(received, sent);
}

TEST(Unpack, TypeAndClientIDPassUnchanged)
{
    // The values sit at the edges of the 32-bit range, where a signed and unsigned mix-up would
    // show: 00 00 00 80 is INT32_MIN as a client ID but 0x80000000 as a type.
    const struct {
        std::string bytes;
        std::int32_t clientID;
        std::uint32_t type;
    } cases[] = {
        {hex("FF FF FF FF 09 00 00 00 00 00 00 00"), -1, 9},
        {hex("00 00 00 80 FF FF FF FF 00 00 00 00"), INT32_MIN, 4294967295u},
        {hex("FF FF FF 7F 00 00 00 80 00 00 00 00"), INT32_MAX, 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        msgBlock m;
        EXPECT_EQ(unpackExactly(c.bytes, m), 12);
        EXPECT_EQ(m.clientID(), c.clientID);
        EXPECT_EQ(static_cast<std::uint32_t>(m.type()), c.type);
        EXPECT_EQ(m.length(), 0);
        EXPECT_EQ(packedAlone(m), c.bytes);
    }
}

TEST(Unpack, AFailingMessageIsReportedBeforeAnyContentByte)
{
    struct Case {
        const char* name;
        std::int32_t length;
        char guard;
    };
    // The guard case has the valid length 3, so only the guard can cause its report.
    const Case cases[] = {
        {"length 257", 257, '@'},
        {"length -1", -1, '@'},
        {"the most negative length", INT32_MIN, '@'},
        {"the largest length", INT32_MAX, '@'},
        {"a spoilt guard", 3, '#'},
    };
    // 300 bytes are really there, more than a message can hold, so a copy made before the check
    // would leave visible 'Z's in the contents.
    const std::string body = std::string(300, 'Z');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgBlock m = makeMsg(9, file_data, "old text");
        msgBlockTestAccess::guard(m) = c.guard;
        const std::string before = allContents(m);
        const std::string bytes = record(42, 77, c.length, body);

        EXPECT_EQ(consoleOfFatal([&] { CSocket::unpack(bytes.data(), 272, m); }), reported(invariantFailure("unpack")));
        // Client ID, type and length are overwritten before the check, while contents and guard
        // stay. After a failure the message is therefore a mix of new header and old text.
        EXPECT_EQ(m.clientID(), 42);
        EXPECT_EQ(static_cast<std::int32_t>(m.type()), 77);
        EXPECT_EQ(m.length(), c.length);
        EXPECT_EQ(allContents(m), before);
        EXPECT_EQ(msgBlockTestAccess::guard(m), c.guard);
    }
}

TEST(Unpack, TwoRecordsInOneBuffer)
{
    const std::string first = record(0, file_data, 3, "abc");
    const std::string second = record(0, end_file, 5, "vwxyz");
    const std::string bytes = first + second;

    msgBlock m;
    // The returned size is the offset of the next record: 12 + 3 = 15 here, then 12 + 5 = 17 for
    // the second.
    EXPECT_EQ(CSocket::unpack(bytes.data(), 272, m), 15);
    EXPECT_EQ(m, makeMsg(0, file_data, "abc"));
    EXPECT_EQ(allContents(m), "abc" + std::string(253, '@')) << "nothing of the second record was read";

    msgBlock next;
    EXPECT_EQ(CSocket::unpack(bytes.data() + 15, 272, next), 17);
    EXPECT_EQ(next, makeMsg(0, end_file, "vwxyz"));
}

TEST(Unpack, AShorterBodyOverALongerOne)
{
    msgBlock m = request("CSocket.cpp");
    EXPECT_EQ(unpackExactly(record(0, send_file, 3, "abc"), m), 15);
    EXPECT_EQ(m.length(), 3);
    // unpack neither clears the rest nor adds a terminator: "abc" over "CSocket.cpp" leaves
    // "abccket.cpp" and its old NUL. Only length() tells where the body ends.
    EXPECT_EQ(allContents(m), std::string("abccket.cpp\0", 12) + std::string(244, '@'));
}

// ---- the readers and the bucket

TEST(Readers, EachReadsOneFieldOfAHeaderOnly)
{
    // The heap copy holds exactly the 12 header bytes, so AddressSanitizer catches a reader that
    // looks further.
    const std::vector<char> header = [] {
        const std::string bytes = hex("0A 00 00 00 07 00 00 00 00 01 00 00");
        return std::vector<char>(bytes.begin(), bytes.end());
    }();
    const char* start = header.data();

    std::int32_t clientID = -5;
    EXPECT_EQ(CSocket::readClientID(start, clientID), start + 4);
    EXPECT_EQ(clientID, 10);

    msgType type = generic;
    // Each reader is given the start of the record, not of its own field, and returns the position
    // just behind that field: 4, 8 and 12.
    EXPECT_EQ(CSocket::readMsgType(start, type), start + 8);
    EXPECT_EQ(type, end_file);

    std::int32_t length = -5;
    EXPECT_EQ(CSocket::readMsgLength(start, length), start + 12);
    EXPECT_EQ(length, 256);

    // Reading into the message's own fields: each reader sets its field and no other.
    msgBlock m;
    CSocket::readMsgType(start, m.type());
    EXPECT_EQ(m.clientID(), -1);
    EXPECT_EQ(m.type(), end_file);
    EXPECT_EQ(m.length(), 0);
}

// At 12 bytes it is 4 bytes wider than the bucket.
struct Wide {
    char bytes[12];
};

TEST(Bucket, EightBytesFitInMemoryOrder)
{
    // The ninth byte is a marker that shows whether typeToBlob writes more than the 8 bytes of the
    // value.
    char field[9] = {0, 0, 0, 0, 0, 0, 0, 0, untouched};
    const std::uint64_t value = 0x0807060504030201u;
    EXPECT_EQ(typeToBlob(field, value), field + 8);
    EXPECT_EQ(std::string(field, 9), hex("01 02 03 04 05 06 07 08") + untouched);

    std::uint64_t back = 0;
    EXPECT_EQ(blobToType(static_cast<const char*>(field), back), field + 8);
    EXPECT_EQ(back, value);
}

TEST(Bucket, AWiderFieldOverrunsIt)
{
    const std::string overrun = reported("overran bucket size in blobToType");

    const std::string source(12, 'w');
    Wide read{};
    // On the reading side the report comes before the variable is touched, so it keeps its zeros.
    EXPECT_EQ(consoleOfFatal([&] { blobToType(source.data(), read); }), overrun);
    EXPECT_EQ(std::string(read.bytes, 12), std::string(12, '\0')) << "the variable is not set";

    Wide written{};
    for (char& b : written.bytes)
        b = 'v';
    std::string target(12, untouched);
    EXPECT_EQ(consoleOfFatal([&] { typeToBlob(&target[0], written); }), overrun);
    // Writing differs from reading: the first 8 bytes are already in the target when the overrun
    // is reported, so a failed write leaves a partial field behind.
    EXPECT_EQ(target, std::string(8, 'v') + std::string(4, untouched)) << "nothing is written past the bucket";
}

}  // namespace
