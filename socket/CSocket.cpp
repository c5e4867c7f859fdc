// CSocket: the byte loops with their retry limits, the message transfers, the listener's peek and
// the codec between msgBlock and its wire record.
#include "CSocket.h"

#include "Win32Utils.h"
#include "blob.h"
#include "receiveWait.h"

#include <cstdlib>
#include <cstring>

static_assert(sizeof(std::int32_t) == 4 && sizeof(msgType) == 4, "the header fields are 32 bits wide");

namespace {

// The record buffers of sendMsg and recvMsg, and the size they hand to pack and unpack (which do
// not consult it); the peek buffer. All hold a whole record.
constexpr int transferBufferSize = 528;
constexpr std::int32_t blobSize = 272;
constexpr int peekBufferSize = 272;
static_assert(blobSize >= CSocket::maxRecordSize && peekBufferSize >= CSocket::maxRecordSize,
              "a buffer holds a whole record");

constexpr std::int32_t lengthOffset = 8;  // of the length field in a record
constexpr DWORD retryPause = 50;          // milliseconds after each failed call

}  // namespace

CSocket::CSocket() : m_flag(0), m_sock(INVALID_SOCKET), m_maxSendTries(100), m_maxRecvTries(10)
{
}

void CSocket::create()
{
    m_sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_sock == INVALID_SOCKET)
        Win32Utils::errorOut("can't create socket", true);
}

void CSocket::attach(SOCKET s)
{
    m_sock = s;
}

void CSocket::close()
{
    closesocket(m_sock);
}

std::int32_t CSocket::sendBytes(const char* buffer, std::int32_t count)
{
    std::int32_t remaining = count;
    std::int32_t position = 0;
    std::int32_t failures = 0;
    while (remaining > 0) {
        const auto sent = send(m_sock, buffer + position, remaining, 0);
        // A send that moves nothing while bytes remain fails like SOCKET_ERROR does.
        if (sent == SOCKET_ERROR || sent == 0) {
            Sleep(retryPause);
            if (++failures >= m_maxSendTries) {
                Win32Utils::trace("\n  --- sendMsg failed after ", m_maxSendTries, " attempts ---\n");
                return count - remaining;
            }
            continue;
        }
        remaining -= static_cast<std::int32_t>(sent);
        position += static_cast<std::int32_t>(sent);
    }
    return count;
}

std::int32_t CSocket::recvBytes(char* buffer, std::int32_t count)
{
    std::int32_t remaining = count;
    std::int32_t position = 0;
    std::int32_t failures = 0;
    while (remaining > 0) {
        // A call that finds nothing within the wait fails like one that gives SOCKET_ERROR.
        const auto received = bytesArrive(m_sock) ? recv(m_sock, buffer + position, remaining, 0) : SOCKET_ERROR;
        if (received == SOCKET_ERROR) {
            Sleep(retryPause);
            if (++failures >= m_maxRecvTries) {
                Win32Utils::trace("\n  --- recvMsg failed after ", m_maxRecvTries, " attempts ---\n");
                close();
                std::exit(1);
            }
            continue;
        }
        if (received == 0) {
            // The peer has closed the connection: the missing bytes can never come.
            Win32Utils::consoleOut("\n  --- server closed the connection ---\n");
            close();
            std::exit(1);
        }
        remaining -= static_cast<std::int32_t>(received);
        position += static_cast<std::int32_t>(received);
    }
    return count;
}

std::int32_t CSocket::sendMsg(const msgBlock& m)
{
    char blob[transferBufferSize];
    const std::int32_t recordSize = pack(blob, blobSize, m);
    const std::int32_t sent = sendBytes(blob, recordSize);
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in sendMsg ---\n", true);
    return sent;
}

std::int32_t CSocket::recvMsg(msgBlock& m)
{
    char blob[transferBufferSize];
    std::int32_t received = recvBytes(blob, headerSize);
    readClientID(blob, m.clientID());
    readMsgType(blob, m.type());
    readMsgLength(blob, m.length());
    if (1 <= m.length() && m.length() <= msgBlock::maxLength)
        received += recvBytes(blob + headerSize, m.length());
    unpack(blob, blobSize, m);
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in recvMsg ---\n", true);
    return received;
}

bool CSocket::peekForShutDown()
{
    msgBlock m;
    char blob[peekBufferSize];
    const auto peeked = recv(m_sock, blob, peekBufferSize, MSG_PEEK);
    // Only the bytes the peek filled are interpreted: without a whole header there is nothing to say.
    if (peeked == SOCKET_ERROR || peeked < headerSize)
        return false;
    const auto body = static_cast<std::int32_t>(peeked) - headerSize;
    std::int32_t length = 0;
    readMsgLength(blob, length);
    // A body still on its way is unpacked as far as it has come; a bad length is left for unpack
    // to report.
    if (0 <= length && length <= msgBlock::maxLength && body < length)
        typeToBlob(blob + lengthOffset, body);
    unpack(blob, blobSize, m);
    m.showMsg("listener peeking at new client's  message");
    return m.type() == shutDownServer;
}

// ---- the codec

const char* CSocket::readClientID(const char* record, std::int32_t& clientID)
{
    return blobToType(record, clientID);
}

const char* CSocket::readMsgType(const char* record, msgType& type)
{
    std::int32_t clientID = 0;
    return blobToType(readClientID(record, clientID), type);
}

const char* CSocket::readMsgLength(const char* record, std::int32_t& length)
{
    msgType type = generic;
    return blobToType(readMsgType(record, type), length);
}

std::int32_t CSocket::pack(char* blob, std::int32_t /*size*/, msgBlock m)
{
    char* position = typeToBlob(blob, m.clientID());
    position = typeToBlob(position, m.type());
    if (m.length() < 0)
        m.setLength(0);
    position = typeToBlob(position, m.length());
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in pack ---\n", true);
    std::memcpy(position, m.contents(), static_cast<std::size_t>(m.length()));
    return headerSize + m.length();
}

std::int32_t CSocket::unpack(const char* blob, std::int32_t /*size*/, msgBlock& m)
{
    readClientID(blob, m.clientID());
    readMsgType(blob, m.type());
    const char* content = readMsgLength(blob, m.length());
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in unpack ---\n", true);
    std::memcpy(m.contents(), content, static_cast<std::size_t>(m.length()));
    return headerSize + m.length();
}
