// msgType: the nine kinds of message. Its underlying type is a signed 32-bit integer, so a kind
// is 32 bits wide on every platform and a value read from a peer's record may be any 32-bit
// value, one of the nine kinds or not.
//
// msgTypeNames holds each kind's display name, spelled like the kind, at the kind's value.
#ifndef MESSAGE_MSGTYPE_H
#define MESSAGE_MSGTYPE_H

#include <cstdint>

enum msgType : std::int32_t {
    disconnect = 0,
    generic = 1,
    send_file = 2,
    listening = 3,
    done = 4,
    file_data = 5,
    file_error = 6,
    end_file = 7,
    shutDownServer = 8
};

constexpr int msgTypeCount = 9;

extern const char* const msgTypeNames[msgTypeCount];

static_assert(sizeof(msgType) == 4, "a message kind is 32 bits wide");

#endif
