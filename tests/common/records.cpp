// Messages and wire records as the tests write them.
#include "records.h"

#include "CSocket.h"
#include "ConsoleCapture.h"

#include <cstdlib>

// strtoul skips the blanks before each number and moves end past its digits, so "01 00 FF" gives
// three bytes. The digits of a byte must stand apart: "0100" is one number, 0x100, of which only
// the low byte 0 is kept.
std::string hex(const char* dump)
{
    std::string bytes;
    char* end = nullptr;
    for (const char* p = dump; *p != '\0'; p = end) {
        const unsigned long value = std::strtoul(p, &end, 16);
        // Nothing was read, as at trailing blanks; without this exit p would never advance.
        if (end == p)
            break;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

std::string record(std::int32_t clientID, std::uint32_t type, std::int32_t length, const std::string& body)
{
    // length goes into the header as given, not taken from body, so the two may disagree.
    return le32(static_cast<std::uint32_t>(clientID)) + le32(type) + le32(static_cast<std::uint32_t>(length)) + body;
}

msgBlock request(const char* name)
{
    msgBlock m = msgBlock::buildMsg(0, send_file, 0, nullptr);
    msgBlock::stringToMsgBlock(m, name);
    return m;
}

std::string pattern(std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((i * 7 + 1) % 251));
    return bytes;
}

std::string packed(const msgBlock& m)
{
    char bytes[CSocket::maxRecordSize];
    // The size that pack returns bounds the string, so zero bytes in the record are kept.
    return std::string(bytes, static_cast<std::size_t>(CSocket::pack(bytes, sizeof bytes, m)));
}

std::string display(const msgBlock& m, const char* title)
{
    ConsoleCapture console;
    m.showMsg(title);
    return console.text();
}
