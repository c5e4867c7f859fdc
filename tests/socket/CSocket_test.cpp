// CSocket over real loopback connections: messages out and back, the bodies that recvMsg takes or
// leaves, sendMsg's failures, the listener's peek, and a peer that closes mid-record.
#include "consoleTexts.h"
#include "socketTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

using namespace consoleTexts;

// Drives CSocket with sock on the accepted end and the test on the other, where it sends raw bytes
// or uses a second CSocket. Expected bytes come from hex or record, so the two directions are also
// held to the wire format and not only to each other. Tables whose cases close the connection call
// reconnect, because a finished pair cannot serve another case. Calls that end in a fatal report
// run inside consoleOfFatal, and the connection is read afterwards to see which bytes were sent or
// consumed.
const char* const peekTitle = "listener peeking at new client's  message";

using Transfers = Connection;

TEST_F(Transfers, EveryLengthClassGoesOutAndComesBackEqual)
{
    CSocket peer;
    peer.attach(pair.client);
    const std::string body = pattern(256);
    // The lengths cover an empty body, both limits (0 and 256) and their neighbours 1 and 255.
    // Type 4294967295 and client ID INT32_MIN must travel as they are: only the length is held to
    // a range.
    const struct {
        std::int32_t clientID;
        std::uint32_t type;
        std::int32_t length;
    } cases[] = {
        {0, done, 0}, {0, file_data, 1}, {0, send_file, 11}, {1, file_data, 255},
        {0, file_data, 256}, {-1, 9, 3}, {INT32_MIN, 4294967295u, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const msgBlock m =
            makeMsg(c.clientID, static_cast<msgType>(c.type), body.substr(0, static_cast<std::size_t>(c.length)));
        EXPECT_EQ(peer.sendMsg(m), 12 + c.length);

        // Filling all 256 content bytes with 'x' makes a receive that writes too far visible:
        // after a 3-byte body, the other 253 bytes must still be 'x'.
        msgBlock received = makeMsg(5, generic, std::string(256, 'x'));
        EXPECT_EQ(sock.recvMsg(received), 12 + c.length);
        EXPECT_EQ(received, m);
        EXPECT_EQ(allContents(received).substr(static_cast<std::size_t>(c.length)),
                  std::string(256 - static_cast<std::size_t>(c.length), 'x'));

        // The message goes back with its stale 'x' tail, which must not reach the wire: the
        // returned count is again 12 + length.
        EXPECT_EQ(sock.sendMsg(received), 12 + c.length);
        msgBlock back;
        EXPECT_EQ(peer.recvMsg(back), 12 + c.length);
        EXPECT_EQ(back, m);
    }
}

TEST_F(Transfers, SendMsgPutsExactlyTheRecordsOnTheWire)
{
    // The result counts header and body: 12 + 11 = 23 here, 12 + 9 = 21 for the next name.
    EXPECT_EQ(sock.sendMsg(request("CSocket.cpp")), 23);
    EXPECT_EQ(sock.sendMsg(request("CSocket.h")), 21);
    EXPECT_EQ(sock.sendMsg(msgBlock::buildMsg(0, done, 0, nullptr)), 12);
    EXPECT_EQ(everythingSent(), hex("00 00 00 00 02 00 00 00 0B 00 00 00") + "CSocket.cpp" +
                                    hex("00 00 00 00 02 00 00 00 09 00 00 00") + "CSocket.h" + doneRecord);
}

TEST_F(Transfers, RecvMsgTakesExactlyOneRecord)
{
    for (const std::int32_t length : {0, 1, 256}) {
        SCOPED_TRACE(length);
        reconnect();
        const std::string body = pattern(static_cast<std::size_t>(length));
        // The record, then a done that must still be whole for the next receive.
        peerSends(record(4, file_data, length, body) + doneRecord);
        // Closing after sending lets a receive that asks for too much meet the end of the
        // connection instead of blocking the test.
        peerCloses();

        msgBlock m;
        EXPECT_EQ(sock.recvMsg(m), 12 + length);
        EXPECT_EQ(m, makeMsg(4, file_data, body));

        msgBlock next;
        EXPECT_EQ(sock.recvMsg(next), 12);
        EXPECT_EQ(next, msgBlock::buildMsg(0, done, 0, nullptr));
    }
}

TEST_F(Transfers, ABadReceivedLengthTakesNoBodyByte)
{
    // These are the nearest lengths outside 0 to 256, one on each side.
    for (const std::int32_t length : {257, -1}) {
        SCOPED_TRACE(length);
        reconnect();

        peerSends(record(3, end_file, length, "xyz"));
        peerCloses();
        msgBlock m = makeMsg(9, file_data, "old text");
        const std::string before = allContents(m);

        EXPECT_EQ(consoleOfFatal([&] { sock.recvMsg(m); }), reported(invariantFailure("unpack")));
        // The header fields are stored before the length is checked, so after the failure m holds
        // the new header, bad length included, over its old contents.
        EXPECT_EQ(m.clientID(), 3);
        EXPECT_EQ(m.type(), end_file);
        EXPECT_EQ(m.length(), length);
        EXPECT_EQ(allContents(m), before);
        // Asking for 100 bytes shows that exactly the three body bytes remain; the peer's close
        // ends the wait.
        EXPECT_EQ(leftOnTheConnection(100), "xyz");
    }
}

TEST_F(Transfers, SendMsgFailures)
{
    struct Case {
        const char* name;
        msgBlock message;
        char guard;
        std::string onTheWire;  // before the done sent after it
        std::string report;
    };
    // The failures strike at different moments. With -1 a header with length 0 goes out, and with
    // a spoilt guard the whole record does, before sendMsg reports. With 257 pack reports first
    // and nothing is sent.
    const Case cases[] = {
        {"a negative length", withLength(makeMsg(0, file_data, "abc"), -1), '@',
         hex("00 00 00 00 05 00 00 00 00 00 00 00"), invariantFailure("sendMsg")},
        {"a spoilt guard", makeMsg(0, file_data, "abc"), '#', hex("00 00 00 00 05 00 00 00 03 00 00 00") + "abc",
         invariantFailure("sendMsg")},
        {"a length above 256", withLength(makeMsg(0, file_data, pattern(256)), 257), '@', "", invariantFailure("pack")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reconnect();
        msgBlock m = c.message;
        msgBlockTestAccess::guard(m) = c.guard;
        EXPECT_EQ(consoleOfFatal([&] { sock.sendMsg(m); }), reported(c.report));
        EXPECT_EQ(m.length(), c.message.length());
        // A done after the failure shows that the socket still works and that no stray byte lies
        // between the two records.
        sock.sendMsg(msgBlock::buildMsg(0, done, 0, nullptr));
        EXPECT_EQ(everythingSent(), c.onTheWire + doneRecord);
    }
}

// ---- peekForShutDown

using Peek = Connection;

TEST_F(Peek, AShutDownRequestIsSeenAndLeftForRecvMsg)
{
    const msgBlock shutDown = msgBlock::buildMsg(1, shutDownServer, 0, nullptr);
    peerSends(hex("01 00 00 00 08 00 00 00 00 00 00 00") + doneRecord);

    ConsoleCapture console;
    EXPECT_TRUE(sock.peekForShutDown());
    EXPECT_EQ(console.text(), display(shutDown, peekTitle));

    // Receiving the same 12 bytes proves that the peek did not consume them.
    msgBlock m;
    EXPECT_EQ(sock.recvMsg(m), 12);
    EXPECT_EQ(m, shutDown);
}

TEST_F(Peek, OtherRecordsAreLeftOnTheConnection)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool shutDown;
        std::string shown;  // empty: nothing is shown
    };
    // The 5-byte stub is shorter than the 12-byte header, so there is no type to judge: the answer
    // is false and nothing is shown.
    const Case cases[] = {
        {"done", doneRecord, false, display(msgBlock::buildMsg(0, done, 0, nullptr), peekTitle)},
        {"a request", record(0, send_file, 9, "CSocket.h"), false, display(request("CSocket.h"), peekTitle)},
        {"a 5-byte stub", hex("01 00 00 00 08"), false, ""},
        // Only what has arrived is unpacked: the length is cut to the body bytes peeked.
        {"a shutDownServer whose body is still on its way", record(1, shutDownServer, 10, "abc"), true,
         display(makeMsg(1, shutDownServer, "abc"), peekTitle)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reconnect();

        peerSends(c.bytes);
        peerCloses();
        ConsoleCapture console;
        EXPECT_EQ(sock.peekForShutDown(), c.shutDown);
        EXPECT_EQ(console.text(), c.shown);
        // The cut length belongs to the peeked message only: the record on the connection still
        // says 10, so a later receive expects the whole body.
        EXPECT_EQ(leftOnTheConnection(300), c.bytes);
    }
}

TEST_F(Peek, NothingWaitingAndThePeerGone)
{
    peerCloses();
    ConsoleCapture console;
    // An ended connection is just "no request" to the peek, whereas recvMsg ends the process in
    // the same situation.
    EXPECT_FALSE(sock.peekForShutDown());
    EXPECT_EQ(console.text(), "");
}

TEST_F(Peek, ABadLengthIsReportedByUnpack)
{
    peerSends(record(1, shutDownServer, 300, "abc"));
    // Length 300 is reported, not cut to the 3 bytes that have arrived.
    EXPECT_EQ(consoleOfFatal([&] { sock.peekForShutDown(); }), reported(invariantFailure("unpack")));
    // The count is exactly 12 + 3 because the peer is still open here; asking for more would wait.
    EXPECT_EQ(leftOnTheConnection(15), record(1, shutDownServer, 300, "abc"));
}

// ---- the peer closes the connection

using PeerCloses = Connection;

TEST_F(PeerCloses, TheReceivingProcessEndsWithTheClearLine)
{
    const struct {
        const char* name;
        std::string sent;
    } cases[] = {
        {"before the header", ""},
        {"mid-header", hex("00 00 00 00 05")},
        {"mid-body", record(0, file_data, 10, "abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peerSends(c.sent);
        peerCloses();
        // recvMsg ends the process, so it runs in a death test's child. The expected text is
        // matched against standard error, hence the rerouted console.
        EXPECT_EXIT(
            {
                routeConsoleToStderr();
                msgBlock m;
                sock.recvMsg(m);
            },
            testing::ExitedWithCode(1), serverClosed);
        reconnect();
    }
}

}  // namespace
