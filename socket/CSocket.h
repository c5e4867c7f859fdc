// CSocket: one TCP connection that carries whole messages as wire records (msgBlob), and the
// codec between a msgBlock and its record.
//
// The record: client ID, type and length N, each 32 bits little-endian at offsets 0, 4 and 8,
// then exactly N content bytes (0 <= N <= 256); 12 to 268 bytes, nothing between records.
//
// The object holds the socket handle and nothing of the connection's state. It has no destructor:
// the owner calls close, and only recvBytes closes on its own, before it ends the process. Use:
// construct, create (or attach), transfers, close. One thread at a time; no lock is taken.
//
// Transfers retry failed platform calls with a 50 ms pause after each: a send gives up at the
// 100th failed call of one transfer, reports it on the console and returns the bytes sent before;
// a receive ends the process with status 1 at its 10th failed call, and at once when the peer has
// closed the connection. A receive call waits at most 3 s for its first byte: one that gets none
// in that time has failed, so a server that stays silent for about half a minute ends the run.
// Failed checks are reported through Win32Utils::errorOut, which throws; the console lock must be
// initialised and Winsock started.
#ifndef SOCKET_CSOCKET_H
#define SOCKET_CSOCKET_H

#include "msgBlock.h"
#include "platform.h"

#include <cstdint>

class CSocket {
public:
    static constexpr std::int32_t headerSize = 12;
    static constexpr std::int32_t maxRecordSize = headerSize + msgBlock::maxLength;

    // No socket yet: create or attach gives it one.
    CSocket();

    // A new TCP socket; "can't create socket" is reported when Winsock refuses one.
    void create();
    // Adopts s, a socket made elsewhere (a listener's accepted connection); nothing else happens.
    void attach(SOCKET s);

    // Sends m as one record; m is not changed. Reported: a length above 256 before anything is
    // sent; a negative length goes out as 0; then, after the record has gone, a message that
    // fails its invariant. Returns the bytes sent: 12 + N, or fewer when the send gave up.
    std::int32_t sendMsg(const msgBlock& m);
    // Receives one record into m: the header, then the body only for a length from 1 to 256. A
    // length outside 0 to 256 is reported with no body byte taken off the connection; m then holds
    // the received header and its old contents. Returns 12 + N.
    std::int32_t recvMsg(msgBlock& m);
    // For a listener: whether the next waiting record is a shutDownServer request. The bytes stay
    // on the connection. The peeked message is shown on the console; with fewer than 12 bytes
    // waiting, or a failed peek, the answer is false and nothing is shown. A body that has only
    // partly arrived is shown as far as it has come, with the length cut to it.
    bool peekForShutDown();
    // Closes the socket; a failure is ignored. The handle keeps its value.
    void close();

    // The codec. Each works on the caller's memory only.
    // The readers take record, the start of a record, store one of its fields in their second
    // argument (clientID, type or length) and return the position just behind that field; they read
    // the header's 12 bytes at most.
    static const char* readClientID(const char* record, std::int32_t& clientID);
    static const char* readMsgType(const char* record, msgType& type);
    static const char* readMsgLength(const char* record, std::int32_t& length);
    // Writes m as a record at the start of blob, which must hold 12 + N bytes; size is not
    // consulted. Works on the copy: a negative length is written as 0, and a length above 256 is
    // reported once the header is written, before any content byte is copied. Returns 12 + N.
    static std::int32_t pack(char* blob, std::int32_t size, msgBlock m);
    // Reads the record at the start of blob into m's header and first N content bytes; reads 12 + N
    // bytes and nothing behind them; size is not consulted. When m then fails its invariant (a
    // length outside 0 to 256, a spoilt guard) it is reported before any content byte is copied.
    // m's guard and content bytes from N on are left alone. Returns 12 + N.
    static std::int32_t unpack(const char* blob, std::int32_t size, msgBlock& m);

private:
    // Defined only by the tests, which drive the byte loops directly.
    friend struct CSocketTestAccess;

    // Move count bytes out of buffer (sendBytes) or into it (recvBytes), going on from the first
    // byte not yet moved after every call. A count of 0 or less makes no platform call and is
    // returned as it is.
    // sendBytes returns count, or the bytes sent before it gave up.
    std::int32_t sendBytes(const char* buffer, std::int32_t count);
    // recvBytes returns count; otherwise it does not return.
    std::int32_t recvBytes(char* buffer, std::int32_t count);

protected:
    // The fields in order; a derived connection (CClientSocket) connects m_sock itself.
    std::uint8_t m_flag;
    SOCKET m_sock;
    std::int32_t m_maxSendTries;
    std::int32_t m_maxRecvTries;
};

#endif
