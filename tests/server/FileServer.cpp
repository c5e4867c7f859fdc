// FileServer: the listener and the order of connections.
#include "FileServer.h"

#include "CSocket.h"
#include "Conversation.h"
#include "ServerConnection.h"
#include "msgBlock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <utility>

namespace {

sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

}  // namespace

FileServer::FileServer(ServerOptions options) : m_options(std::move(options)) {}

FileServer::~FileServer()
{
    if (m_thread.joinable())
        stop();
    closeListener();
}

bool FileServer::listen(int bindPatience)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(bindPatience);
    for (;;) {
        // Close-on-exec: a client that a test starts must not hold the listener (nor, below, a
        // connection) open after the server has closed it.
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (m_listener == INVALID_SOCKET) {
            std::cerr << "fileserver: no socket: " << std::strerror(errno) << "\n";
            return false;
        }
        // Connections of an earlier run in TIME_WAIT must not keep the port.
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = loopback(m_options.port);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 8) == 0)
            break;
        const int error = errno;
        closeListener();
        if (error != EADDRINUSE || std::chrono::steady_clock::now() >= giveUp) {
            std::cerr << "fileserver: cannot listen on 127.0.0.1 port " << m_options.port << ": "
                      << std::strerror(error) << "\n";
            return false;
        }
        // Another program has the port: it is shared on this machine, so wait for it.
        Sleep(200);
    }
    sockaddr_in bound;
    socklen_t length = sizeof bound;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.sin_port);
    return true;
}

void FileServer::serve()
{
    bool first = true;
    for (;;) {
        const SOCKET s = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (s == INVALID_SOCKET) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            index = m_connections.size();
            m_connections.emplace_back();
        }
        ServerConnection connection(s, [this, index](const char* bytes, std::size_t count) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_connections[index].append(bytes, count);
        });

        if (connection.isShutDownRequest()) {
            msgBlock request;
            connection.receive(request);
            connection.drain();
            if (m_stopping.load() && request.clientID() == stopRequestClientID) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_connections.pop_back();
            }
            break;
        }
        const bool last = m_options.refuseSecond && first;
        if (last)
            closeListener();
        first = false;
        converse(connection, m_options, m_stopping);
        // A stop request waits its turn behind the connections made before it.
        if (last)
            break;
    }
    closeListener();
}

bool FileServer::start(int bindPatience)
{
    if (!listen(bindPatience))
        return false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void FileServer::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FileServer::stop()
{
    m_stopping.store(true);
    {
        // Only while our listener is open: the port may belong to another program otherwise. The
        // connection is made by the system's backlog, without the serving thread.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_listener != INVALID_SOCKET) {
            const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address = loopback(m_port);
            if (s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                // One plain send: a server that ends meanwhile resets the connection, and the
                // request is not needed then.
                char record[CSocket::maxRecordSize];
                const std::int32_t size =
                    CSocket::pack(record, sizeof record, msgBlock::buildMsg(stopRequestClientID, shutDownServer, 0, nullptr));
                send(s, record, static_cast<std::size_t>(size), 0);
            }
            if (s != INVALID_SOCKET)
                closesocket(s);
        }
    }
    wait();
}

std::vector<std::string> FileServer::connections() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_connections;
}

void FileServer::closeListener()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_listener != INVALID_SOCKET)
        closesocket(m_listener);
    m_listener = INVALID_SOCKET;
}
