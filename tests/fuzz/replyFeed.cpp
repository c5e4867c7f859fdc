// frameReply, and the wrapped recv that hands the fed bytes to the client.
#include "replyFeed.h"

#include "CSocket.h"
#include "fuzzCheck.h"
#include "msgBlock.h"
#include "recordField.h"

#include <algorithm>
#include <cstdint>

namespace {

// The done that ends a reply whose input ended first: client ID 0, type done, length 0.
const char doneRecord[CSocket::headerSize] = {0, 0, 0, 0, done, 0, 0, 0, 0, 0, 0, 0};

// The feed; one input at a time, on the fuzzer's thread.
std::string feedBytes;
std::size_t feedChunk = 0;
std::size_t feedPosition = 0;
std::size_t feedCalls = 0;

}  // namespace

ServerReply frameReply(const char* bytes, std::size_t size)
{
    const auto header = static_cast<std::size_t>(CSocket::headerSize);
    ServerReply reply;
    std::size_t offset = 0;
    while (size - offset >= header) {
        const char* record = bytes + offset;
        const auto type = static_cast<msgType>(recordField(record + 4));
        const std::int32_t length = recordField(record + 8);
        if (length < 0 || length > msgBlock::maxLength) {
            reply.ending = ServerReply::Ending::badLength;
            reply.fed.append(record, header);
            reply.messages.push_back({done, std::string()});
            return reply;
        }
        const std::size_t whole = header + static_cast<std::size_t>(length);
        if (size - offset < whole)
            break;
        reply.fed.append(record, whole);
        reply.messages.push_back({type, std::string(record + header, static_cast<std::size_t>(length))});
        offset += whole;
        if (type == done) {
            reply.ending = ServerReply::Ending::done;
            return reply;
        }
    }
    reply.fed.append(doneRecord, header);
    reply.messages.push_back({done, std::string()});
    return reply;
}

namespace replyFeed {

void start(const std::string& bytes, std::size_t chunk)
{
    feedBytes = bytes;
    feedChunk = chunk;
    feedPosition = 0;
    feedCalls = 0;
}

std::size_t taken()
{
    return feedPosition;
}

std::size_t calls()
{
    return feedCalls;
}

}  // namespace replyFeed

// The look at the bytes waiting before each receive call: the fed bytes not yet taken.
extern "C" int __wrap_ioctlsocket(SOCKET s, long command, u_long* argument)
{
    fuzzCheck(s == replyFeed::connection && command == FIONREAD, "the client counts the bytes on its connection");
    *argument = static_cast<u_long>(feedBytes.size() - feedPosition);
    return 0;
}

// The wait that follows when none are waiting: the client would wait for a byte past those fed.
extern "C" int __wrap_select(int /*count*/, fd_set* /*readable*/, fd_set* /*writable*/, fd_set* /*failed*/,
                             timeval* /*timeout*/)
{
    fuzzCheck(false, "the client waits for no byte past what the server sent");
    return 0;
}

extern "C" ssize_t __wrap_recv(SOCKET s, void* buffer, std::size_t length, int flags)
{
    ++feedCalls;
    fuzzCheck(s == replyFeed::connection, "recv on the client's connection");
    fuzzCheck(flags == 0, "the client's recv takes the bytes off the connection");
    fuzzCheck(length > 0, "the client asks for at least one byte");
    fuzzCheck(feedPosition < feedBytes.size(), "the client reads no byte past what the server sent");
    std::size_t count = std::min(length, feedBytes.size() - feedPosition);
    if (feedChunk != 0)
        count = std::min(count, feedChunk);
    std::copy_n(feedBytes.data() + feedPosition, count, static_cast<char*>(buffer));
    feedPosition += count;
    return static_cast<ssize_t>(count);
}
