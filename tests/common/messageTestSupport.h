// Test helpers for messages: build one with given contents, reach the guard byte, which no
// operation writes, and run an operation that must report a fatal failure through errorOut.
#ifndef TESTS_COMMON_MESSAGETESTSUPPORT_H
#define TESTS_COMMON_MESSAGETESTSUPPORT_H

#include "ConsoleCapture.h"
#include "msgBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct msgBlockTestAccess {
    static char& guard(msgBlock& m) { return m.m_guard; }
    static char guard(const msgBlock& m) { return m.m_guard; }
};

// A message with the given header and contents; the bytes after them stay '@'.
inline msgBlock makeMsg(std::int32_t clientID, msgType type, const std::string& contents)
{
    msgBlock m;
    m.clientID() = clientID;
    m.type() = type;
    m.setLength(static_cast<std::int32_t>(contents.size()));
    for (std::size_t i = 0; i < contents.size(); ++i)
        m.setChar(static_cast<std::int32_t>(i), contents[i]);
    return m;
}

// All 256 content bytes, to see which ones an operation changed.
inline std::string allContents(const msgBlock& m)
{
    return std::string(m.contents(), msgBlock::maxLength);
}

// What errorOut puts on the console for a report.
inline std::string reported(const std::string& text)
{
    return "\n    " + text;
}

// Runs op, which must throw errorOut's character string, and returns what reached the console.
template <typename Operation>
std::string consoleOfFatal(Operation op)
{
    ConsoleCapture console;
    bool threw = false;
    try {
        op();
    } catch (const char*) {
        threw = true;
    }
    EXPECT_TRUE(threw) << "no character-string exception";
    return console.text();
}

#endif
