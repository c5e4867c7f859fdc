// CClientSocket: the client's connection, a CSocket that can connect to a server.
//
// Like CSocket it has no destructor: the owner closes the socket, also after a failed connect.
#ifndef CLIENT_CCLIENTSOCKET_H
#define CLIENT_CCLIENTSOCKET_H

#include "CSocket.h"

#include <string>

class CClientSocket : public CSocket {
public:
    // Connects the socket that create made to an IPv4 address in dotted form and a port in host
    // byte order, waiting as long as the platform's connect does. On failure it reports
    // "can't connect to server" without throwing and returns false; the socket stays open. A text
    // that is not an address is such a failure, and no connection is attempted for it.
    bool connect(const std::string& address, unsigned short port);
};

#endif
