// Helpers for the socket tests: a message with another length, the record of done, and a loopback
// connection whose accepted end belongs to a CSocket while the test plays the peer on the other end.
#ifndef TESTS_SOCKET_SOCKETTESTSUPPORT_H
#define TESTS_SOCKET_SOCKETTESTSUPPORT_H

#include "CSocket.h"
#include "Loopback.h"
#include "messageTestSupport.h"
#include "records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The record of done as the client sends it.
inline const std::string doneRecord = record(0, done, 0);

inline msgBlock withLength(msgBlock m, std::int32_t length)
{
    m.setLength(length);
    return m;
}

// A connected loopback pair on 127.0.0.1: sock holds the listener's accepted end; the test is the
// peer on the connecting end. Winsock is started for the whole program.
class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.open());
        sock.attach(pair.server);
    }

    // Closes both ends and connects a fresh pair, for the next case of a table.
    void reconnect()
    {
        for (SOCKET* end : {&pair.client, &pair.server}) {
            if (*end != INVALID_SOCKET)
                closesocket(*end);
            *end = INVALID_SOCKET;
        }
        ASSERT_TRUE(pair.open());
        sock.attach(pair.server);
    }

    // Sends all of bytes from the peer's end.
    void peerSends(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto n = send(pair.client, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            ASSERT_GT(n, 0) << "the peer could not send";
            done += static_cast<std::size_t>(n);
        }
    }
    // Receives count bytes on the peer's end, fewer when the connection ends first.
    std::string peerReceives(std::size_t count) { return Loopback::receive(pair.client, count); }
    // Closes the peer's end: the connection's orderly end reaches sock.
    void peerCloses()
    {
        closesocket(pair.client);
        pair.client = INVALID_SOCKET;
    }
    // Closes sock and returns everything the peer receives up to the connection's end: exactly
    // what sock has sent, and a test that expects more does not wait for it.
    std::string everythingSent()
    {
        sock.close();
        pair.server = INVALID_SOCKET;
        return Loopback::receive(pair.client, 4096);
    }
    // Receives on sock's own socket, behind CSocket's back, until count bytes or the end.
    std::string leftOnTheConnection(std::size_t count) { return Loopback::receive(pair.server, count); }

    Loopback pair;
    CSocket sock;
};

#endif
