// converse: requests in, answers out, then the client's last bytes.
#include "Conversation.h"

#include "CSocket.h"
#include "ReplyStream.h"
#include "blob.h"

#include <algorithm>
#include <vector>

namespace {

enum class Outcome { completed, closed, waitForClient };

// A file_data header that announces length body bytes and is followed by none.
bool sendBadHeader(ServerConnection& connection, std::int32_t clientID, std::int32_t length)
{
    char header[CSocket::headerSize];
    const msgType type = file_data;
    char* position = typeToBlob(header, clientID);
    position = typeToBlob(position, type);
    typeToBlob(position, length);
    return connection.sendRaw(header, sizeof header);
}

// The first bytes bytes of m's record (at most all of it).
void sendFirstBytes(ServerConnection& connection, const msgBlock& m, std::int32_t bytes)
{
    char record[CSocket::maxRecordSize];
    const std::int32_t size = CSocket::pack(record, sizeof record, m);
    connection.sendRaw(record, static_cast<std::size_t>(std::clamp(bytes, 0, size)));
}

Outcome answer(ServerConnection& connection, const ServerOptions& options, const std::vector<msgBlock>& requests,
               std::int32_t doneClientID, const std::atomic<bool>& stopping)
{
    ReplyStream replies(options, requests, doneClientID);
    std::int64_t sent = 0;
    msgBlock m;
    while (replies.next(m)) {
        if (stopping.load())
            return Outcome::waitForClient;
        if (sent == options.closeAfter.records) {
            sendFirstBytes(connection, m, options.closeAfter.bytes);
            connection.close();
            return Outcome::closed;
        }
        if (sent == options.stallAfter.records) {
            sendFirstBytes(connection, m, options.stallAfter.bytes);
            return Outcome::waitForClient;
        }
        if (sent == options.badLengthAfter) {
            sendBadHeader(connection, m.clientID(), options.badLength);
            return Outcome::waitForClient;
        }
        if (!connection.send(m))
            return Outcome::waitForClient;  // the client has gone; drain finds its end
        ++sent;
    }
    return Outcome::completed;
}

}  // namespace

void converse(ServerConnection& connection, const ServerOptions& options, const std::atomic<bool>& stopping)
{
    std::vector<msgBlock> requests;
    msgBlock m;
    for (;;) {
        if (!connection.receive(m)) {
            connection.drain();  // the client ended, or sent a bad header: take what is left
            connection.close();
            return;
        }
        if (m.type() == done)
            break;
        if (m.type() == send_file)
            requests.push_back(m);
    }
    if (answer(connection, options, requests, m.clientID(), stopping) != Outcome::closed)
        connection.drain();
    connection.close();
}
