// ServerConnection: one accepted connection as the test server uses it, over a CSocket. Every byte
// that the server takes off the connection is handed to the received sink, in order, so that the
// sink sees exactly what the client sent up to the point where the server stopped reading.
//
// CSocket's receive ends the process when the peer has closed, so records are taken with recvMsg
// only once they are whole on the connection (waitForRecord); anything else is taken raw by drain.
// The connection owns its socket and closes it once (close, or the destructor).
#ifndef TESTS_SERVER_SERVERCONNECTION_H
#define TESTS_SERVER_SERVERCONNECTION_H

#include "CSocket.h"
#include "msgBlock.h"
#include "platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class ServerConnection {
public:
    using Sink = std::function<void(const char* bytes, std::size_t count)>;

    ServerConnection(SOCKET s, Sink received);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Blocks until the next record is whole on the connection (a header and its body). badLength
    // for a header whose length lies outside 0 to 256; ended when the client closes first.
    enum class Next { record, badLength, ended };
    Next waitForRecord();

    // Takes the next record into m once it is whole; false, with nothing taken, otherwise.
    bool receive(msgBlock& m);
    // Whether the connection's first record is a shutDownServer request, waiting for its header
    // first; the record stays on the connection. The peek shows it on the console.
    bool isShutDownRequest();

    // Sends m as one record; false when not all of it went (the client has gone).
    bool send(const msgBlock& m);
    // Sends the first count bytes of bytes as they are; false when not all went.
    bool sendRaw(const char* bytes, std::size_t count);

    // Takes every byte the client still sends, until it closes the connection.
    void drain();
    void close();

    SOCKET handle() const { return m_handle; }

private:
    SOCKET m_handle;
    CSocket m_socket;
    Sink m_received;
    bool m_open = true;
};

#endif
