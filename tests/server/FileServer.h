// FileServer: the test file server. Listens on 127.0.0.1 (ServerOptions::port) and takes one
// connection at a time, in the order they come:
// - a connection whose first record is shutDownServer: that record is taken, the connection is read
//   until the client closes it, and the server ends;
// - any other: one conversation (Conversation.h), answered as the options say; then the next.
// For every connection it keeps every byte that it took from the client, so that a test can
// compare them with what the client should have sent.
//
// Needs the console lock initialised and Winsock started: the peek at each new connection shows
// the peeked record on the console. Runs on the caller's thread (listen, then serve) or on a thread
// of its own (start, then stop or wait). Native only: it uses the POSIX listener calls.
#ifndef TESTS_SERVER_FILESERVER_H
#define TESTS_SERVER_FILESERVER_H

#include "ServerOptions.h"
#include "platform.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FileServer {
public:
    explicit FileServer(ServerOptions options);
    // Stops a server that still runs.
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Binds and listens. While the port is in use by another program, waits and tries again, for
    // up to bindPatience seconds; false (with a line on standard error) when it could not.
    bool listen(int bindPatience = 120);
    // Takes connections until a shutDownServer request (or, with refuseSecond, after one
    // conversation), then closes the listener. Needs listen first.
    void serve();

    // listen, then serve on a thread of its own; false when listen failed.
    bool start(int bindPatience = 120);
    // Waits until the serving thread has ended on its own.
    void wait();
    // Ends a running serving thread once it is back at its listener: connects and asks it to shut
    // down; that request is not kept among the connections. Then waits for it.
    void stop();

    // The port listened on (the ephemeral one when the options asked for port 0).
    unsigned short port() const { return m_port; }
    // The bytes taken from each connection so far, in the order the connections were accepted.
    std::vector<std::string> connections() const;

private:
    void closeListener();

    const ServerOptions m_options;
    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_lock;
    std::vector<std::string> m_connections;
};

// The client ID of the shutDownServer request with which stop ends the server.
constexpr std::int32_t stopRequestClientID = -7;

#endif
