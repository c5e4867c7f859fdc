// The server's side of receive_fuzz: an input read as the bytes that a server sends, framed into the
// records that the client takes, and handed to the client's recv calls.
//
// The client ends a reply in one of three ways: at a done; at a header whose length lies outside 0
// to 256 (a fatal report); or, when the server closes the connection (mid-record or after its last
// record), by ending the process. A fuzz target must live on, so a reply
// is fed only up to the first of these: the whole records up to and including the first done; the
// header of a bad length; or, where the input ends first, its whole records followed by a done of
// the feed's own, as though the server had finished there. Nothing of the input after that point
// is fed.
//
// The program is linked with --wrap for recv and for the look (ioctlsocket) and the wait (select)
// before it, so the client's every recv reaches the feed, which hands over the fed bytes in order:
// as many as asked for, or at most chunk bytes a call when chunk is not 0. The look finds the fed
// bytes not yet taken; a wait, which only a look that finds none leads to, is a finding. A recv for a byte past the fed ones, or on another socket, is a finding: the
// client would be reading past what it was sent.
#ifndef TESTS_FUZZ_REPLYFEED_H
#define TESTS_FUZZ_REPLYFEED_H

#include "msgType.h"
#include "platform.h"

#include <cstddef>
#include <string>
#include <vector>

struct FedMessage {
    msgType type;
    std::string body;
};

struct ServerReply {
    enum class Ending { done, badLength, inputEnded };
    Ending ending = Ending::inputEnded;
    // The messages that reach the client's queue, in order; they end with a done, also when that
    // done is the feed's own, or stands for the end of the reply after a bad length.
    std::vector<FedMessage> messages;
    // The bytes that recv hands over, in order.
    std::string fed;
};

ServerReply frameReply(const char* bytes, std::size_t size);

namespace replyFeed {

// The socket that the client's connection is given; no such socket is opened.
constexpr SOCKET connection = 1000;

// From now on recv hands over bytes, chunk at most a call (0: as many as asked for).
void start(const std::string& bytes, std::size_t chunk);
// The bytes handed over, and the recv calls made, since start.
std::size_t taken();
std::size_t calls();

}  // namespace replyFeed

#endif
