// ServerConnection: whole records through CSocket, the rest raw.
#include "ServerConnection.h"

#include <utility>

// Reads whole records through a CSocket and passes the bytes it takes off the connection to a
// sink. receive first calls waitForRecord, which only peeks, and lets recvMsg take the record once
// header and body have both arrived. sendRaw and drain bypass the record format and use the same
// socket through m_handle, so they share one byte stream with the CSocket.
ServerConnection::ServerConnection(SOCKET s, Sink received) : m_handle(s), m_received(std::move(received))
{
    m_socket.attach(s);
}

ServerConnection::~ServerConnection()
{
    close();
}

ServerConnection::Next ServerConnection::waitForRecord()
{
    char record[CSocket::maxRecordSize];
    // A peek that waits for all it asks for returns fewer bytes only when the connection has ended.
    auto peeked = recv(m_handle, record, CSocket::headerSize, MSG_PEEK | MSG_WAITALL);
    if (peeked < CSocket::headerSize)
        return Next::ended;
    std::int32_t length = 0;
    CSocket::readMsgLength(record, length);
    if (length < 0 || length > msgBlock::maxLength)
        return Next::badLength;
    if (length > 0) {
        // The first peek took nothing, so this one starts at the header again: a body of 11 bytes
        // asks for 12 + 11 = 23.
        peeked = recv(m_handle, record, static_cast<std::size_t>(CSocket::headerSize + length), MSG_PEEK | MSG_WAITALL);
        if (peeked < CSocket::headerSize + length)
            return Next::ended;
    }
    return Next::record;
}

bool ServerConnection::receive(msgBlock& m)
{
    if (waitForRecord() != Next::record)
        return false;
    m_socket.recvMsg(m);
    char record[CSocket::maxRecordSize];
    // recvMsg yields a msgBlock rather than raw bytes, so the record is packed again for the sink.
    const std::int32_t size = CSocket::pack(record, sizeof record, m);
    m_received(record, static_cast<std::size_t>(size));
    return true;
}

bool ServerConnection::isShutDownRequest()
{
    char header[CSocket::headerSize];
    if (recv(m_handle, header, sizeof header, MSG_PEEK | MSG_WAITALL) < CSocket::headerSize)
        return false;
    try {
        return m_socket.peekForShutDown();
    } catch (...) {
        return false;  // a header with a bad length: reported by the peek, and no request
    }
}

bool ServerConnection::send(const msgBlock& m)
{
    return m_socket.sendMsg(m) == CSocket::headerSize + m.length();
}

bool ServerConnection::sendRaw(const char* bytes, std::size_t count)
{
    std::size_t sent = 0;
    while (sent < count) {
        // send may accept only part of what it is offered, so each call starts after the bytes
        // already gone.
        const auto n = ::send(m_handle, bytes + sent, count - sent, 0);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ServerConnection::drain()
{
    char bytes[4096];
    for (;;) {
        const auto n = recv(m_handle, bytes, sizeof bytes, 0);
        if (n <= 0)
            return;
        m_received(bytes, static_cast<std::size_t>(n));
    }
}

void ServerConnection::close()
{
    // The flag lets the destructor follow an explicit close without closing the socket a second
    // time.
    if (m_open)
        m_socket.close();
    m_open = false;
}
