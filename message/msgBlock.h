// msgBlock: the system's message, one fixed-size value record of a client ID, a kind, a length
// and 256 content bytes, owning nothing else.
//
// The value of a message is its three header fields and its first m_length content bytes: copies
// carry exactly these and equality compares exactly these. The guard byte belongs to the object,
// not to the value: both constructors set it to '@', assignment leaves it alone, no operation
// writes it. A message is valid (invariant) when 0 <= m_length <= 256 and the guard is '@'.
//
// The accessors check nothing: content indices 0 to 255 are the caller's to keep. A length outside
// 0 to 256 can be stored; copying and comparison then touch no byte beyond the 256 content bytes.
//
// buildMsg, stringToMsgBlock, msgBlockToString and showMsg report a failure through
// Win32Utils::errorOut as fatal, which prints the report and throws; they need the console lock
// initialised. The other operations report nothing.
#ifndef MESSAGE_MSGBLOCK_H
#define MESSAGE_MSGBLOCK_H

#include "msgType.h"

#include <algorithm>
#include <cstdint>
#include <string>

class msgBlock {
public:
    static constexpr std::int32_t maxLength = 256;

    // Client ID -1, kind generic, length 0, guard and all content bytes '@'.
    msgBlock();
    // Takes other's header and other's first m_length content bytes; the bytes after them are '@',
    // and so is the guard, whatever other's guard is.
    msgBlock(const msgBlock& other);
    // Takes other's header and other's first m_length content bytes; the guard and the bytes from
    // the new length on keep their values. Assigning a message to itself changes nothing.
    msgBlock& operator=(const msgBlock& other);

    // Equal header fields and equal content bytes below the length; a negative length compares
    // the header alone.
    bool operator==(const msgBlock& other) const;
    bool operator!=(const msgBlock& other) const;

    std::int32_t& clientID() { return m_clientID; }
    const std::int32_t& clientID() const { return m_clientID; }
    msgType& type() { return m_type; }
    const msgType& type() const { return m_type; }
    std::int32_t& length() { return m_length; }
    const std::int32_t& length() const { return m_length; }
    void setLength(std::int32_t n) { m_length = n; }
    char& operator[](std::int32_t i) { return m_contents[i]; }
    const char& operator[](std::int32_t i) const { return m_contents[i]; }
    void setChar(std::int32_t i, char v) { m_contents[i] = v; }
    // The first of the 256 content bytes.
    char* contents() { return m_contents; }
    const char* contents() const { return m_contents; }
    // The body bytes that exist: the length kept within 0 to 256, so that a message of any length
    // names only bytes of its own contents.
    std::int32_t bodyLength() const { return std::clamp<std::int32_t>(m_length, 0, maxLength); }

    bool invariant() const;

    // The display name of t, or "unknown message type"; a text of static lifetime.
    static const char* msgTypeToString(msgType t);

    // A new message with the header clientID, type and length, and its first length content bytes
    // copied from data (data is not read when length is 0). A length outside 0 to 256 is reported
    // before any byte of data is read.
    static msgBlock buildMsg(std::int32_t clientID, msgType type, std::int32_t length, const char* data);
    // Puts at most 255 characters of text into m, a zero byte after them, and sets m's length to
    // their count; m's header, guard and bytes after the zero byte stay. Then tests m.
    static void stringToMsgBlock(msgBlock& m, const char* text);
    // m's first length content bytes as they are, zero bytes included. Tests m first.
    static std::string msgBlockToString(const msgBlock& m);

    // Writes the framed display of this message under title to the console in one text, then
    // tests the invariant, so a failing message is shown before it is reported.
    void showMsg(const char* title) const;

private:
    // Defined only by the tests, which need a spoilt guard byte that no operation writes.
    friend struct msgBlockTestAccess;

    std::int32_t m_clientID;
    msgType m_type;
    std::int32_t m_length;
    char m_guard;
    char m_contents[maxLength];
};

// a when a is less than b, otherwise b.
std::int32_t min(std::int32_t a, std::int32_t b);

#endif
