// converse: the test server's side of one client conversation on an accepted connection.
//
// Reads the client's records up to and including its done (the client sends every request before
// it reads anything), then sends the ReplyStream for the send_file requests among them, misbehaving
// as the options say, then takes whatever the client sends until it closes the connection. A
// connection that ends, or brings a bad header, before the client's done gets no answer. The
// connection is closed on return; with closeAfter it is closed at the cut, with nothing read after.
#ifndef TESTS_SERVER_CONVERSATION_H
#define TESTS_SERVER_CONVERSATION_H

#include "ServerConnection.h"
#include "ServerOptions.h"

#include <atomic>

// stopping: when it becomes true, no further record is sent.
void converse(ServerConnection& connection, const ServerOptions& options, const std::atomic<bool>& stopping);

#endif
