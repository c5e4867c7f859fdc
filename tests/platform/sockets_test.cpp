// After WSAStartup, a send on a connection that the peer has reset fails with SOCKET_ERROR and
// leaves the process running. What a receive finds before it is made: select waits for bytes or
// the connection's end and times out without them; FIONREAD counts the bytes waiting.
#include "Loopback.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Sockets, SendToAPeerThatHasGoneFailsInsteadOfEndingTheProcess)
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);  // only WSAStartup may keep the process alive
#endif
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    {
        Loopback pair;
        ASSERT_TRUE(pair.open());
        linger reset{};
        reset.l_onoff = 1;
        reset.l_linger = 0;  // close with a reset, not an orderly end
        ASSERT_EQ(setsockopt(pair.server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset),
                  0);
        closesocket(pair.server);
        pair.server = INVALID_SOCKET;

        // Here recv fails once the reset has arrived. Where the close arrives as an orderly end
        // instead (as under Wine), recv gives 0 and the peer's reply to the first byte sent resets it.
        char byte = 0;
        EXPECT_NE(recv(pair.client, &byte, 1, 0), 1);
        int result = 0;
        for (int tries = 0; tries < 100 && result != SOCKET_ERROR; ++tries)
            result = static_cast<int>(send(pair.client, "x", 1, 0));
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(send(pair.client, "x", 1, 0), SOCKET_ERROR);
    }
    EXPECT_EQ(WSACleanup(), 0);
}

// Whether select finds s readable within the wait.
bool readableWithin(SOCKET s, timeval wait)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    return select(static_cast<int>(s) + 1, &readable, nullptr, nullptr, &wait) == 1;
}

const timeval tenMilliseconds = {0, 10000};
const timeval tenSeconds = {10, 0};

u_long bytesWaiting(SOCKET s)
{
    u_long waiting = 99;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
    return waiting;
}

TEST(Sockets, SelectAndFionreadSeeWhatAReceiveWouldFind)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    {
        Loopback pair;
        ASSERT_TRUE(pair.open());
        EXPECT_FALSE(readableWithin(pair.client, tenMilliseconds)) << "nothing has been sent";
        EXPECT_EQ(bytesWaiting(pair.client), 0u);

        ASSERT_EQ(send(pair.server, "abc", 3, 0), 3);
        EXPECT_TRUE(readableWithin(pair.client, tenSeconds));
        EXPECT_EQ(bytesWaiting(pair.client), 3u);
        EXPECT_EQ(Loopback::receive(pair.client, 3), "abc");

        closesocket(pair.server);
        pair.server = INVALID_SOCKET;
        EXPECT_TRUE(readableWithin(pair.client, tenSeconds)) << "the end is there to be received";
        EXPECT_EQ(bytesWaiting(pair.client), 0u);
        char byte = 0;
        EXPECT_EQ(recv(pair.client, &byte, 1, 0), 0);
    }
    EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
