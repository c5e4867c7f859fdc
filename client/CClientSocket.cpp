// CClientSocket::connect.
#include "CClientSocket.h"

#include "Win32Utils.h"

#include <cstring>

bool CClientSocket::connect(const std::string& address, unsigned short port)
{
    sockaddr_in server;
    std::memset(&server, 0, sizeof server);
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = inet_addr(address.c_str());

    // inet_addr gives all ones for a text it cannot read; that broadcast address is never a server.
    const bool readable = server.sin_addr.s_addr != INADDR_NONE;
    if (!readable
        || ::connect(m_sock, reinterpret_cast<const sockaddr*>(&server), sizeof server) == SOCKET_ERROR) {
        Win32Utils::errorOut("can't connect to server", false);
        return false;
    }
    return true;
}
