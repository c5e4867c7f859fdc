// Helpers for the socket tests: wire records written out byte by byte, and a loopback connection
// whose accepted end belongs to a CSocket while the test plays the peer on the other end.
#ifndef TESTS_SOCKET_SOCKETTESTSUPPORT_H
#define TESTS_SOCKET_SOCKETTESTSUPPORT_H

#include "CSocket.h"
#include "Loopback.h"
#include "messageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Bytes written as in a hex dump: hex("01 00 FF").
inline std::string hex(const char* dump)
{
    std::string bytes;
    char* end = nullptr;
    for (const char* p = dump; *p != '\0'; p = end) {
        const unsigned long value = std::strtoul(p, &end, 16);
        if (end == p)
            break;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// A 32-bit value least significant byte first.
inline std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

// A record as the peer writes it: the header's three fields and whatever body bytes follow.
inline std::string record(std::int32_t clientID, std::uint32_t type, std::int32_t length, const std::string& body = "")
{
    return le32(static_cast<std::uint32_t>(clientID)) + le32(type) + le32(static_cast<std::uint32_t>(length)) + body;
}

// The request for one file, made as the client makes it: the name followed by a zero byte that
// is not part of the message.
inline msgBlock request(const char* name)
{
    msgBlock m = msgBlock::buildMsg(0, send_file, 0, nullptr);
    msgBlock::stringToMsgBlock(m, name);
    return m;
}

// 256 content bytes that differ from their neighbours and from the '@' fill.
inline std::string pattern(std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((i * 7 + 1) % 251));
    return bytes;
}

inline msgBlock withLength(msgBlock m, std::int32_t length)
{
    m.setLength(length);
    return m;
}

// What showMsg puts on the console for m under title.
inline std::string display(const msgBlock& m, const char* title)
{
    ConsoleCapture console;
    m.showMsg(title);
    return console.text();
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
