// CSocket's byte loops under injected failures and short transfers: where each call starts, how
// failed calls are counted, paused after and given up on, and how a receive ends the process.
#include "consoleTexts.h"
#include "fault.h"
#include "socketTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

struct CSocketTestAccess {
    static std::int32_t sendBytes(CSocket& s, const char* buffer, std::int32_t count)
    {
        return s.sendBytes(buffer, count);
    }
    static std::int32_t recvBytes(CSocket& s, char* buffer, std::int32_t count) { return s.recvBytes(buffer, count); }
};

namespace {

using fault::Fn;
using namespace consoleTexts;

// One send or recv call: where it started in the buffer of the transfer's first call, the bytes it
// asked for, and what it returned (-1 for a failed call).
using Call = std::tuple<std::ptrdiff_t, std::size_t, long>;

// A loopback connection with the injection reset, Sleep returning at once, and the test's own
// peer calls kept out of the counts and records.
class Injected : public Connection {
protected:
    void SetUp() override
    {
        Connection::SetUp();
        fault::reset();
        fault::skipSleeps();
    }
    void TearDown() override { fault::reset(); }

    void peerSends(const std::string& bytes)
    {
        fault::Bypass invisible;
        Connection::peerSends(bytes);
    }
    std::string peerReceives(std::size_t count)
    {
        fault::Bypass invisible;
        return Connection::peerReceives(count);
    }

    // The recorded calls of fn, which must all have been made on sock's socket with flags 0.
    std::vector<Call> callsOf(Fn fn) const
    {
        const std::vector<fault::Transfer> transfers = fault::transfers(fn);
        std::vector<Call> calls;
        for (const fault::Transfer& t : transfers) {
            EXPECT_EQ(t.target, static_cast<std::intptr_t>(pair.server));
            EXPECT_EQ(t.flags, 0);
            calls.emplace_back(static_cast<const char*>(t.buffer) - static_cast<const char*>(transfers.front().buffer),
                               t.length, t.result);
        }
        return calls;
    }
};

std::vector<std::uint32_t> pauses(std::size_t count)
{
    return std::vector<std::uint32_t>(count, 50);
}

// How a failed send call fails: with SOCKET_ERROR, or by moving nothing while bytes remain.
enum class Failure { error, nothingMoved };

// Fails the nth call from now of fn in the given way.
void failCall(Fn fn, unsigned long nth, Failure how = Failure::error)
{
    if (how == Failure::error)
        fault::fail(fn, nth);
    else
        fault::limit(fn, nth, 0);
}

// Plans every call of fn from the next on to move at most one byte, and the listed ones to fail.
void oneByteCallsFailingAt(Fn fn, const std::vector<unsigned long>& failing, Failure how = Failure::error)
{
    fault::limit(fn, 1, 1, fault::forever);
    for (unsigned long nth : failing)
        failCall(fn, nth, how);
}

// Every other call from first on, count of them.
std::vector<unsigned long> everyOther(unsigned long first, unsigned long count)
{
    std::vector<unsigned long> nths;
    for (unsigned long i = 0; i < count; ++i)
        nths.push_back(first + 2 * i);
    return nths;
}

// At process exit, writes what the receive calls returned, the closesocket calls and the pauses
// to standard error, where a death test can match them.
void reportAtExit()
{
    std::string text = "\nrecv results:";
    for (const fault::Transfer& t : fault::transfers(Fn::recv))
        text += " " + std::to_string(t.result);
    text += "; closesocket calls: " + std::to_string(fault::calls(Fn::closesocket));
    text += "; pauses: " + std::to_string(fault::sleeps().size()) + "\n";
    std::fputs(text.c_str(), stderr);
}

// Plans nothing; from now on counts afresh and reports at exit.
void watchUntilExit()
{
    routeConsoleToStderr();
    fault::reset();
    fault::skipSleeps();
    std::atexit(reportAtExit);
}

// ---- sending

TEST_F(Injected, ACountOfZeroOrLessMakesNoCall)
{
    char buffer[16] = {};
    for (const std::int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(CSocketTestAccess::sendBytes(sock, buffer, count), count);
        EXPECT_EQ(CSocketTestAccess::recvBytes(sock, buffer, count), count);
    }
    EXPECT_EQ(fault::calls(Fn::send), 0u);
    EXPECT_EQ(fault::calls(Fn::recv), 0u);
}

TEST_F(Injected, ThreePartialSends)
{
    fault::limit(Fn::send, 1, 5);
    fault::limit(Fn::send, 2, 7);
    ASSERT_EQ(sock.sendMsg(request("CSocket.cpp")), 23);
    EXPECT_EQ(callsOf(Fn::send), (std::vector<Call>{{0, 23, 5}, {5, 18, 7}, {12, 11, 11}}));
    EXPECT_TRUE(fault::sleeps().empty());
    EXPECT_EQ(peerReceives(23), record(0, send_file, 11, "CSocket.cpp"));
}

TEST_F(Injected, AFailedSendOffersTheSameBytesAgain)
{
    const struct {
        Failure how;
        long result;
    } cases[] = {{Failure::error, -1}, {Failure::nothingMoved, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        fault::reset();
        fault::skipSleeps();
        fault::limit(Fn::send, 1, 5);
        failCall(Fn::send, 2, c.how);
        ASSERT_EQ(sock.sendMsg(request("CSocket.cpp")), 23);
        EXPECT_EQ(callsOf(Fn::send), (std::vector<Call>{{0, 23, 5}, {5, 18, c.result}, {5, 18, 18}}));
        EXPECT_EQ(fault::sleeps(), pauses(1));
        EXPECT_EQ(peerReceives(23), record(0, send_file, 11, "CSocket.cpp"));
    }
}

TEST_F(Injected, NinetyNineFailedSendsAmongSuccessfulOnesComplete)
{
    const msgBlock m = makeMsg(0, file_data, pattern(256));
    // Two transfers, each with 99 failures: the second counts from 0 again.
    for (int transfer = 0; transfer < 2; ++transfer) {
        SCOPED_TRACE(transfer);
        oneByteCallsFailingAt(Fn::send, everyOther(1, 99));
        ASSERT_EQ(sock.sendMsg(m), 268);
        EXPECT_EQ(peerReceives(268), record(0, file_data, 256, pattern(256)));
    }
    EXPECT_EQ(fault::sleeps(), pauses(2 * 99));
}

TEST_F(Injected, TheHundredthFailedSendGivesUp)
{
    const struct {
        const char* name;
        Failure how;
        char guard;
        std::string console;
    } cases[] = {
        {"a valid message", Failure::error, '@', sendGiveUp},
        {"sends that move nothing", Failure::nothingMoved, '@', sendGiveUp},
        {"a spoilt guard is still tested", Failure::error, '#', sendGiveUp + reported(invariantFailure("sendMsg"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fault::reset();
        fault::skipSleeps();
        msgBlock m = makeMsg(0, file_data, pattern(256));
        msgBlockTestAccess::guard(m) = c.guard;
        // Failures at the odd calls up to 199; the 99 calls between them move a byte each.
        oneByteCallsFailingAt(Fn::send, everyOther(1, 100), c.how);

        ConsoleCapture console;
        std::int32_t sent = -1;
        bool threw = false;
        try {
            sent = sock.sendMsg(m);
        } catch (const char*) {
            threw = true;
        }
        EXPECT_EQ(console.text(), c.console);
        EXPECT_EQ(threw, c.guard != '@');
        if (!threw) {
            EXPECT_EQ(sent, 99);
        }
        ASSERT_EQ(fault::calls(Fn::send), 199u);
        EXPECT_EQ(fault::sleeps(), pauses(100));
        EXPECT_EQ(peerReceives(99), record(0, file_data, 256, pattern(256)).substr(0, 99));

        // The next transfer counts its failures from 0.
        fault::fail(Fn::send, 1);
        ASSERT_EQ(sock.sendMsg(msgBlock::buildMsg(0, done, 0, nullptr)), 12);
        EXPECT_EQ(peerReceives(12), doneRecord);
    }
}

// ---- receiving

// The two ways a receive call fails: recv gives SOCKET_ERROR, or the wait for the call's first byte
// times out, and then no recv is made. Either is planned by the call's number in the transfer.
// Bytes already waiting are taken without a wait, so for the second the look at them fails.
const struct ReceiveFailure {
    const char* name;
    Fn fn;
} receiveFailures[] = {{"recv fails", Fn::recv}, {"the wait times out", Fn::select}};

// Restarts the injection for one way of failing.
void startInjection(const ReceiveFailure& failure)
{
    fault::reset();
    fault::skipSleeps();
    if (failure.fn == Fn::select)
        fault::fail(Fn::ioctlsocket, 1, fault::forever);
}

TEST_F(Injected, AFailedReceiveAsksForTheSameBytesAgain)
{
    for (const ReceiveFailure& failure : receiveFailures) {
        SCOPED_TRACE(failure.name);
        startInjection(failure);
        peerSends(record(0, send_file, 11, "CSocket.cpp"));
        fault::limit(Fn::recv, 1, 5);
        fault::fail(failure.fn, 2);
        msgBlock m;
        EXPECT_EQ(sock.recvMsg(m), 23);
        EXPECT_EQ(m, makeMsg(0, send_file, "CSocket.cpp"));
        std::vector<Call> calls = {{0, 12, 5}, {5, 7, 7}, {12, 11, 11}};
        if (failure.fn == Fn::recv) {
            calls.insert(calls.begin() + 1, Call{5, 7, -1});
            EXPECT_EQ(fault::calls(Fn::select), 0u) << "bytes already waiting need no wait";
        }
        EXPECT_EQ(callsOf(Fn::recv), calls);
        EXPECT_EQ(fault::sleeps(), pauses(1));
    }
}

TEST_F(Injected, NineFailedReceivesInEachTransferComplete)
{
    for (const ReceiveFailure& failure : receiveFailures) {
        SCOPED_TRACE(failure.name);
        startInjection(failure);
        peerSends(record(6, file_data, 256, pattern(256)));
        // Header: failures at the odd calls 1 to 17, a byte at each call between and after them,
        // so the header is in at call 21. Body: failures at every other call from 22 to 38.
        fault::limit(Fn::recv, 1, 1, fault::forever);
        for (unsigned long nth : everyOther(1, 9))
            fault::fail(failure.fn, nth);
        for (unsigned long nth : everyOther(22, 9))
            fault::fail(failure.fn, nth);

        msgBlock m;
        EXPECT_EQ(sock.recvMsg(m), 268);
        EXPECT_EQ(m, makeMsg(6, file_data, pattern(256)));
        EXPECT_EQ(fault::sleeps(), pauses(18));
    }
}

TEST_F(Injected, TheTenthFailedReceiveEndsTheProcess)
{
    peerSends(doneRecord);
    for (const ReceiveFailure& failure : receiveFailures) {
        SCOPED_TRACE(failure.name);
        const std::string results = failure.fn == Fn::recv ? " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1" : "";
        EXPECT_EXIT(
            {
                watchUntilExit();
                startInjection(failure);
                fault::fail(failure.fn, 1, fault::forever);
                msgBlock m;
                sock.recvMsg(m);
            },
            testing::ExitedWithCode(1),
            std::string(receiveGiveUp) + "\nrecv results:" + results + "; closesocket calls: 1; pauses: 10\n");
    }
}

TEST_F(Injected, APeerThatClosesEndsTheProcessWithNoFurtherReceive)
{
    const struct {
        const char* name;
        std::string sent;
        const char* results;
    } cases[] = {
        {"mid-header", hex("00 00 00 00 05"), "5 0"},
        {"mid-body", record(0, file_data, 10, "abc"), "12 3 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peerSends(c.sent);
        peerCloses();
        const std::string expected = std::string(serverClosed) +
                                     "\nrecv results: " + c.results + "; closesocket calls: 1; pauses: 0\n";
        EXPECT_EXIT(
            {
                watchUntilExit();
                msgBlock m;
                sock.recvMsg(m);
            },
            testing::ExitedWithCode(1), expected);
        reconnect();
    }
}

// ---- the peek, creating and closing

TEST_F(Injected, AFailedPeekAnswersFalseAndShowsNothing)
{
    peerSends(record(1, shutDownServer, 0));
    peerCloses();
    fault::fail(Fn::recv, 1);
    {
        ConsoleCapture console;
        EXPECT_FALSE(sock.peekForShutDown());
        EXPECT_EQ(console.text(), "");
    }
    const std::vector<fault::Transfer> peek = fault::transfers(Fn::recv);
    ASSERT_EQ(peek.size(), 1u);
    EXPECT_EQ(peek[0].flags, MSG_PEEK);
    EXPECT_EQ(peek[0].length, 272u);

    msgBlock m;
    EXPECT_EQ(sock.recvMsg(m), 12);
    EXPECT_EQ(m, msgBlock::buildMsg(1, shutDownServer, 0, nullptr));
}

TEST(CreateAndClose, ARefusedSocketIsReportedAndAFailedCloseIgnored)
{
    fault::Guard guard;
    CSocket s;
    fault::fail(Fn::socket, 1);
    EXPECT_EQ(consoleOfFatal([&] { s.create(); }), reported("can't create socket"));

    s.create();
    fault::fail(Fn::closesocket, 1);
    ConsoleCapture console;
    s.close();
    s.close();  // the refused close left the socket open
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(fault::calls(Fn::socket), 2u);
    EXPECT_EQ(fault::calls(Fn::closesocket), 2u);
}

}  // namespace
