// Building a message from parts, and converting between a message's contents and text.
#include "msgBlock.h"

#include "Win32Utils.h"

#include <cstring>

namespace {
// Room for the zero byte that ends the copied text inside the 256 content bytes.
const std::int32_t maxTextLength = msgBlock::maxLength - 1;
}  // namespace

msgBlock msgBlock::buildMsg(std::int32_t clientID, msgType type, std::int32_t length, const char* data)
{
    msgBlock m;
    m.m_clientID = clientID;
    m.m_type = type;
    m.m_length = length;
    // Tested before any byte is read; no data for a positive length is a failure too.
    if (!m.invariant() || (length > 0 && data == nullptr))
        Win32Utils::errorOut("\n  ---- message fails invariant test in buildMsg ---\n", true);
    if (length > 0)
        std::memcpy(m.m_contents, data, static_cast<std::size_t>(length));
    return m;
}

void msgBlock::stringToMsgBlock(msgBlock& m, const char* text)
{
    if (text == nullptr)
        text = "";  // no text is taken as an empty one
    // The text is measured no further than one character past the cap.
    std::int32_t counted = 0;
    while (counted <= maxTextLength && text[counted] != '\0')
        ++counted;
    const std::int32_t length = min(maxTextLength, counted);
    m.m_length = length;
    std::memcpy(m.m_contents, text, static_cast<std::size_t>(length));
    m.m_contents[length] = '\0';
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in stringToMsgBlock ---\n", true);
}

std::string msgBlock::msgBlockToString(const msgBlock& m)
{
    if (!m.invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in msgBlockToString ---\n", true);
    return std::string(m.m_contents, static_cast<std::size_t>(m.m_length));
}
