// After WSAStartup, a send on a connection that the peer has reset fails with SOCKET_ERROR and
// leaves the process running.
#include "Loopback.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Sockets, sendToAPeerThatHasGoneFailsInsteadOfEndingTheProcess)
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

}  // namespace
