// The framed console display of a message.
#include "msgBlock.h"

#include "Win32Utils.h"

#include <sstream>

namespace {
const char* const rule = "=============================================";  // 45 equals signs
const char* const streamFailure = "\n  --- strstream ctor failure in showMsg(...) ---\n";
}  // namespace

void msgBlock::showMsg(const char* title) const
{
    std::ostringstream text;
    if (!text.good())
        Win32Utils::errorOut(streamFailure, true);
    // Each label is 22 characters, its new line included, so the values line up.
    text << "\n " << rule
         << "\n  " << (title != nullptr ? title : "")
         << "\n  client ID        = " << m_clientID
         << "\n  message type     = " << msgTypeToString(m_type)
         << "\n  message length   = " << m_length
         << "\n  message contents = ";
    // The bytes as stored, zero bytes included, and none beyond the 256.
    text.write(m_contents, bodyLength());
    text << "\n"
         << " " << rule << "\n";
    // A display that could not be composed whole is not shown in part.
    if (!text.good())
        Win32Utils::errorOut(streamFailure, true);
    // The console takes the text up to its first zero byte, which may lie inside the contents.
    Win32Utils::consoleOut(text.str().c_str());
    if (!invariant())
        Win32Utils::errorOut("\n  ---- message fails invariant test in showMsg ---\n", true);
}
